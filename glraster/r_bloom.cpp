// Not built yet: bloom and the time-shift effect.
#include "r_bloom.h"

void R_BloomInit() {}
void R_BloomShutdown() {}
void RE_SetTimeShiftColor(const float *) {}
void R_TimeShift_Free() {}
