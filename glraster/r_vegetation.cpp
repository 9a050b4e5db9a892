// Not built yet: vegetation. No plant is loaded.
#include "r_vegetation.h"

void LoadVegetation(const char *, int16_t, int16_t, int16_t, int) {}
void R_Vegetation_Free() {}
void R_Vegetation_FreeMap() {}
void R_Vegetation_Update() {}
void R_RenderVegetation() {}
