// Level lightmaps and the light list.
// Not built yet.
#pragma once
#include <cstdint>

// The level lightmap's GL name, 0 while none is loaded.
extern unsigned r_lightmapTexture;

void RE_AddLight(const float origin[3], float radius, const uint8_t rgb[3]);
void R_FreeLightmap();
void R_FreeLights();
void R_RebuildLightmap_f();
