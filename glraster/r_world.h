// The landscape and water.
// Not built yet.
#pragma once
#include <cstdint>

void RE_RegisterWorld(const char *landscape, const uint16_t textures[3], const uint16_t detailMaps[3],
                      int defaultLayer, const uint16_t waterTextures[2], float *mins, float *maxs);
void R_World_Init();
void R_World_Reset();
void R_World_Shutdown();
