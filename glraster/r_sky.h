// The sky and the luminary.
// Not built yet.
#pragma once

bool RE_RegisterSky(const char *name);
void R_Sky_Init();
void R_Sky_Free();
// Queues the sun or moon sprite at a position (sky space) into the 3D batch.
void R_DrawLuminary(const float position[3]);
