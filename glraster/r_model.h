// The model pool and the model rendering techniques: their GPU programs.
// Not built yet: the pool, the techniques and the "glowshell" texture loaded
// with the programs.
#pragma once
#include <cstdint>

// Handles of the model programs (0 when not loaded). vpReflect holds
// "ModelReflectATI" on the medium class's ATI pathway.
struct modelPrograms_t {
  uint32_t vpBumpDiffuseLightmap, fpBumpDiffuseLightmap;
  uint32_t vpBumpDiffuseSpecularLightmap, fpBumpDiffuseSpecularLightmap;
  uint32_t vpBumpDiffuse, fpBumpDiffuse, vpBumpDiffuseSpecular,
      fpBumpDiffuseSpecular;
  uint32_t vpReflect, fpReflect, vpLightmap;
  uint32_t vpVertexLit, vpVertexLitLightmap, vpReflectSimple;
};
extern modelPrograms_t r_modelPrograms;

void Mod_InitPool();
void Mod_ShutdownPool();
void R_ClearModelTechnique();
void Mod_LoadPrograms();
void Mod_FreePrograms();
