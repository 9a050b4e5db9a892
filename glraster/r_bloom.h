// Bloom and the time-shift effect: the time-shift program.
// Not built yet: bloom, the time-shift texture, screen copy and drawing.
#pragma once
#include <cstdint>

// The time-shift fragment program (0 when not loaded) and whether the effect
// takes the program path (pathway 3 with rectangle textures).
extern uint32_t r_timeShiftProgram;
extern bool r_timeShiftShaderPath;

void R_BloomInit();
void R_BloomShutdown();
void RE_SetTimeShiftColor(const float rgba[4]);
void R_TimeShift_Free();
void R_TimeShift_LoadProgram();
void R_TimeShift_FreeProgram();
// The Bloom command's passes, the overlay quads queued into the 2D batch, the time-shift overlay.
void R_BloomRender();
void R_DrawBloomOverlay();
void R_TimeShift_Draw();
// After a global registration: the time-shift texture and the screen copy target.
void R_TimeShift_Register();
