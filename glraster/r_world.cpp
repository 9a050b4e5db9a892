// The landscape and water programs.
// Not built yet: the landscape and water. No world is loaded; its bounds are
// empty.
#include "r_world.h"
#include "gl_extensions.h"
#include "r_programs.h"
#include "r_sky.h"

worldPrograms_t r_worldPrograms;

#define WP(field) &r_worldPrograms.field
static const rProgramSlot_t worldHighPrograms[] = {
    {"WorldDecal", false, WP(vpDecal)},
    {"WorldDecal", true, WP(fpDecal)},
    {"WorldDecalLightmap", false, WP(vpDecalLightmap)},
    {"WorldDecalLightmap", true, WP(fpDecalLightmap)},
    {"WorldDetail", false, WP(vpDetail)},
    {"WorldDetail", true, WP(fpDetail)},
    {"WorldDecalDetail", false, WP(vpDecalDetail)},
    {"WorldDecalDetail", true, WP(fpDecalDetail)},
    {"WorldDecalDetailLightmap", false, WP(vpDecalDetailLightmap)},
    {"WorldDecalDetailLightmap", true, WP(fpDecalDetailLightmap)},
    {"WaterBumpEnv", false, WP(vpWaterBumpEnv)},
    {"WaterBumpEnv", true, WP(fpWaterBumpEnv)},
    {"WaterBumpEnvSpecular", false, WP(vpWaterBumpEnvSpecular)},
    {"WaterBumpEnvSpecular", true, WP(fpWaterBumpEnvSpecular)},
    {"WaterBumpEnvSurf", false, WP(vpWaterBumpEnvSurf)},
    {"WaterBumpEnvSurf", true, WP(fpWaterBumpEnvSurf)},
    {"WaterBumpEnvSurfSpecular", false, WP(vpWaterBumpEnvSurfSpecular)},
    {"WaterBumpEnvSurfSpecular", true, WP(fpWaterBumpEnvSurfSpecular)},
};
static const rProgramSlot_t worldMediumPrograms[] = {
    {"WorldDecal1", false, WP(vpDecal1)},
    {"WorldDetail1", false, WP(vpDetail1)},
    {"WorldVertexLitDecal1", false, WP(vpVertexLitDecal1)},
    {"WorldVertexLitLightmap1", false, WP(vpVertexLitLightmap1)},
    {"WorldDecal", true, WP(fpDecal)},
    {"WorldDetail", true, WP(fpDetail)},
    {"WaterBumpEnv1", false, WP(vpWaterBumpEnv1)},
    {"WaterBumpEnv1", true, WP(fpWaterBumpEnv1)},
    {"WaterSpecular", false, WP(vpWaterSpecular)},
    {"WaterSpecular", true, WP(fpWaterSpecular)},
};
static const rProgramSlot_t worldCommonPrograms[] = {
    {"WorldVertexLit", false, WP(vpVertexLit)},
    {"WorldVertexLitLightmap", false, WP(vpVertexLitLightmap)},
    {"WorldVertexLitDetail", false, WP(vpVertexLitDetail)},
};
#undef WP

#define COUNT(a) (int)(sizeof(a) / sizeof((a)[0]))

void R_World_LoadPrograms() {
  if (r_hwClass == HWCLASS_HIGH)
    R_LoadProgramSlots(worldHighPrograms, COUNT(worldHighPrograms));
  else if (r_hwClass == HWCLASS_MEDIUM)
    R_LoadProgramSlots(worldMediumPrograms, COUNT(worldMediumPrograms));
  if (glCaps.vertexProgram) {
    R_LoadProgramSlots(worldCommonPrograms, COUNT(worldCommonPrograms));
    r_worldPrograms.vpWater =
        R_LoadVertexProgram(glCaps.cubeMap ? "WaterEnv" : "Water");
  }
}

// Whatever class loaded them; a handle shared by two tables is 0 the second
// time.
void R_World_FreePrograms() {
  R_FreeProgramSlots(worldHighPrograms, COUNT(worldHighPrograms));
  R_FreeProgramSlots(worldMediumPrograms, COUNT(worldMediumPrograms));
  R_FreeProgramSlots(worldCommonPrograms, COUNT(worldCommonPrograms));
  R_FreeVertexProgram(&r_worldPrograms.vpWater);
}

void RE_RegisterWorld(const char *, const uint16_t *, const uint16_t *, int,
                      const uint16_t *, float *mins, float *maxs) {
  for (int i = 0; i < 3; i++) {
    if (mins)
      mins[i] = 0;
    if (maxs)
      maxs[i] = 0;
  }
}

void R_World_Init() {}
void R_World_Reset() {}
void R_World_Shutdown() {}
void R_World_Render()
{
    R_RenderSky();
}
void R_World_RenderWater() {}
void R_World_SelectTechnique() {}
void R_World_SelectWaterTechnique() {}

void R_World_GetCentre(float centre[2])
{
    centre[0] = 0;
    centre[1] = 0;
}
re_texture_t *r_noiseTexture;
