// The time-shift program.
// Not built yet: bloom and the rest of the time-shift effect.
#include "r_bloom.h"
#include "gl_extensions.h"
#include "r_programs.h"

uint32_t r_timeShiftProgram;
bool r_timeShiftShaderPath;

void R_BloomInit() {}
void R_BloomShutdown() {}
void RE_SetTimeShiftColor(const float *) {}
void R_TimeShift_Free() {}

// Decided again at every load: a video restart may have changed the pathway,
// and a flag kept from the common pathway would ask for "TimeShift" on another
// one.
void R_TimeShift_LoadProgram() {
  r_timeShiftShaderPath = r_shaderPathway == 3 && glCaps.rectangleTexture;
  if (r_timeShiftShaderPath)
    r_timeShiftProgram = R_LoadFragmentProgram("TimeShift");
}

void R_TimeShift_FreeProgram() {
  if (r_shaderPathway == 3)
    R_FreeFragmentProgram(&r_timeShiftProgram);
}
void R_BloomRender() {}
void R_DrawBloomOverlay() {}
void R_TimeShift_Draw() {}
void R_TimeShift_Register() {}
