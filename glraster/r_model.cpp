// The model programs.
// Not built yet: the model pool and techniques.
#include "r_model.h"
#include "gl_state.h"
#include "r_handles.h"
#include "r_math.h"
#include "r_textures.h"
#include "gl_extensions.h"
#include "r_programs.h"

modelPrograms_t r_modelPrograms;

#define MP(field) &r_modelPrograms.field
static const rProgramSlot_t modelHighPrograms[] = {
    {"ModelBumpDiffuseLightmap", false, MP(vpBumpDiffuseLightmap)},
    {"ModelBumpDiffuseLightmap", true, MP(fpBumpDiffuseLightmap)},
    {"ModelBumpDiffuseSpecularLightmap", false,
     MP(vpBumpDiffuseSpecularLightmap)},
    {"ModelBumpDiffuseSpecularLightmap", true,
     MP(fpBumpDiffuseSpecularLightmap)},
    {"ModelBumpDiffuse", false, MP(vpBumpDiffuse)},
    {"ModelBumpDiffuse", true, MP(fpBumpDiffuse)},
    {"ModelBumpDiffuseSpecular", false, MP(vpBumpDiffuseSpecular)},
    {"ModelBumpDiffuseSpecular", true, MP(fpBumpDiffuseSpecular)},
    {"ModelReflect", false, MP(vpReflect)},
    {"ModelReflect", true, MP(fpReflect)},
};
static const rProgramSlot_t modelMediumPrograms[] = {
    {"ModelBumpDiffuse", false, MP(vpBumpDiffuse)},
    {"ModelBumpDiffuseSpecular", false, MP(vpBumpDiffuseSpecular)},
    {"ModelLightmap", false, MP(vpLightmap)},
    {"ModelBumpDiffuse", true, MP(fpBumpDiffuse)},
    {"ModelBumpDiffuseSpecular", true, MP(fpBumpDiffuseSpecular)},
    {"ModelReflect", true, MP(fpReflect)},
};
static const rProgramSlot_t modelCommonPrograms[] = {
    {"ModelVertexLit", false, MP(vpVertexLit)},
    {"ModelVertexLitLightmap", false, MP(vpVertexLitLightmap)},
    {"ModelReflectSimple", false, MP(vpReflectSimple)},
};
#undef MP

#define COUNT(a) (int)(sizeof(a) / sizeof((a)[0]))

void Mod_InitPool() {}
void Mod_ShutdownPool() {}
void R_ClearModelTechnique() {}

void Mod_LoadPrograms() {
  if (r_hwClass == HWCLASS_HIGH) {
    R_LoadProgramSlots(modelHighPrograms, COUNT(modelHighPrograms));
  } else if (r_hwClass == HWCLASS_MEDIUM) {
    R_LoadProgramSlots(modelMediumPrograms, COUNT(modelMediumPrograms));
    r_modelPrograms.vpReflect = R_LoadVertexProgram(
        glCaps.pathway == 1 ? "ModelReflectATI" : "ModelReflect");
  }
  if (glCaps.vertexProgram)
    R_LoadProgramSlots(modelCommonPrograms, COUNT(modelCommonPrograms));
}

// Whatever class loaded them; a handle shared by two tables is 0 the second
// time.
void Mod_FreePrograms() {
  R_FreeProgramSlots(modelHighPrograms, COUNT(modelHighPrograms));
  R_FreeProgramSlots(modelMediumPrograms, COUNT(modelMediumPrograms));
  R_FreeProgramSlots(modelCommonPrograms, COUNT(modelCommonPrograms));
  R_FreeVertexProgram(&r_modelPrograms.vpReflect);
}
void R_SelectModelTechnique() {}

bool Mod_LoadModel(const char *, re_model_t *)
{
    return false;
}

void Mod_FreeModel(re_model_t *) {}
void Mod_UpdateBuffers() {}
re_texture_t *r_glowshellTexture;

void Mod_DrawModel(const float *, const float *, const re_model_t *, const re_texture_t *, const re_texture_t *, int) {}

// Handles arrive as signed 16-bit values; 65535 is compared unsigned, as the table stores it.
static const re_texture_t *R_ModelTexture(int16_t handle, const re_texture_t *fallback)
{
    uint16_t h = (uint16_t)handle;
    return h == 0xFFFF ? fallback : R_GetTextureByHandle(h);
}

bool RE_DrawModel(const float origin[3], const float angles[3], int16_t model, int16_t texture, int16_t normalMap,
                  int lod)
{
    const re_model_t *m = R_GetModelByHandle((re_handle_t)(uint16_t)model);
    float centre[3];
    for (int i = 0; i < 3; i++)
        centre[i] = m->sphereCentre[i] + origin[i];
    if (!R_SphereInFrustum(centre, m->sphereRadius))
        return false;
    const re_texture_t *decal = R_ModelTexture(texture, &r_defaultTexture);
    const re_texture_t *normals = R_ModelTexture(normalMap, &r_defaultNormalTexture);
    float matrix[16];
    Com_AnglesToMatrix(angles[2], angles[0], angles[1], origin, matrix);
    Mod_DrawModel(matrix, nullptr, m, decal, normals, lod);
    GL_CheckError("RE_DrawModel");
    return true;
}
