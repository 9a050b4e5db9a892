// Not built yet: level lightmaps. No lightmap is ever loaded, so "rebuild_lightmap" has
// nothing to do.
#include "r_lightmap.h"

unsigned r_lightmapTexture;

void RE_AddLight(const float *, float, const uint8_t *) {}
void R_FreeLightmap() {}
void R_FreeLights() {}
void R_RebuildLightmap_f() {}
