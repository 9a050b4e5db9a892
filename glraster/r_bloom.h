// Bloom and the time-shift effect. Bloom draws the glowing things into a small square in the
// top-left corner of the back buffer before the frame, reads it back, blurs it here on the
// processor and lays it additively over the finished frame. The time-shift effect refracts a
// copy of the screen through the "timeshift" texture (program path) or lays that texture
// additively over the screen.
#pragma once
#include <cstdint>

// The time-shift fragment program (0 when not loaded) and whether the effect
// takes the program path (pathway 3 with rectangle textures).
extern uint32_t r_timeShiftProgram;
extern bool r_timeShiftShaderPath;

// The bloom square's side for an r_bloom_quality value: 64, 128, 256 for 1, 2, 3, else 32.
int R_BloomSize(int quality);
// The 7 x 7 box blur of a size x size picture of bytesPerPixel (3 or 4) bytes per pixel,
// through a summed-area table (size x size x 3 sums); out is size x size RGBA, its alpha the
// OR of the three colour bytes. Pixels near the border average fewer pixels but are divided
// by 49 all the same.
void R_BloomBlur(const uint8_t *in, int bytesPerPixel, int size, uint32_t *sums, uint8_t *out);

void R_BloomInit();
void R_BloomShutdown();
// 0 before the first initialisation and after shut-down.
int R_BloomCurrentSize();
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
