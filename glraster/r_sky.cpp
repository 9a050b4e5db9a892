// Not built yet: the sky. No sky is registered.
#include "r_sky.h"

bool RE_RegisterSky(const char *)
{
    return false;
}

void R_Sky_Init() {}
void R_Sky_Free() {}
void R_DrawLuminary(const float *) {}
