// The landscape and water: their GPU programs.
// Not built yet: the landscape, water and their techniques.
#pragma once

struct re_texture_t;
#include <cstdint>

// Handles of the landscape and water programs (0 when not loaded), by hardware
// class.
struct worldPrograms_t {
  // high
  uint32_t vpDecal, fpDecal, vpDecalLightmap, fpDecalLightmap, vpDetail,
      fpDetail;
  uint32_t vpDecalDetail, fpDecalDetail, vpDecalDetailLightmap,
      fpDecalDetailLightmap;
  uint32_t vpWaterBumpEnv, fpWaterBumpEnv, vpWaterBumpEnvSpecular,
      fpWaterBumpEnvSpecular;
  uint32_t vpWaterBumpEnvSurf, fpWaterBumpEnvSurf, vpWaterBumpEnvSurfSpecular,
      fpWaterBumpEnvSurfSpecular;
  // medium; its fragment programs "WorldDecal" and "WorldDetail" go to fpDecal
  // and fpDetail
  uint32_t vpDecal1, vpDetail1, vpVertexLitDecal1, vpVertexLitLightmap1;
  uint32_t vpWaterBumpEnv1, fpWaterBumpEnv1, vpWaterSpecular, fpWaterSpecular;
  // every class with vertex programs; vpWater is "WaterEnv" with cube maps,
  // else "Water"
  uint32_t vpVertexLit, vpVertexLitLightmap, vpVertexLitDetail, vpWater;
};
extern worldPrograms_t r_worldPrograms;

void R_World_LoadPrograms();
void R_World_FreePrograms();

void RE_RegisterWorld(const char *landscape, const uint16_t textures[3],
                      const uint16_t detailMaps[3], int defaultLayer,
                      const uint16_t waterTextures[2], float *mins,
                      float *maxs);
void R_World_Init();
void R_World_Reset();
void R_World_Shutdown();
// The DrawWorld command: sky and landscape, then later the water.
void R_World_Render();
void R_World_RenderWater();
void R_World_SelectTechnique();
void R_World_SelectWaterTechnique();
// The landscape centre in x and y (0, 0 without a landscape).
void R_World_GetCentre(float centre[2]);
// The world's "noise" texture, null until loaded.
extern re_texture_t *r_noiseTexture;
