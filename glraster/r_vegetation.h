// Vegetation.
// Not built yet.
#pragma once
#include <cstdint>

void LoadVegetation(const char *name, int16_t model, int16_t texture, int16_t texture2, int frames);
void R_Vegetation_Free();
void R_Vegetation_FreeMap();
void R_Vegetation_Update();
void R_RenderVegetation();
