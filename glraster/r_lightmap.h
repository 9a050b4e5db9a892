// Level lightmaps and the light list.
// Not built yet.
#pragma once
#include <cstdint>

void RE_AddLight(const float origin[3], float radius, const uint8_t rgb[3]);
void R_FreeLightmap();
void R_FreeLights();
void R_RebuildLightmap_f();
