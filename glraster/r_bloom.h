// Bloom and the time-shift effect.
// Not built yet.
#pragma once

void R_BloomInit();
void R_BloomShutdown();
void RE_SetTimeShiftColor(const float rgba[4]);
void R_TimeShift_Free();
