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

struct re_texture_t;

struct re_lod_t {
    int32_t firstVertex; // into the vertex pool; -1 when not loaded
    int32_t vertexCount;
    int32_t firstIndex;  // into the index pool; -1 when not loaded
    int32_t indexCount;
    int32_t triangleCount;
    uint32_t primitive;
};

// The data of a model handle.
struct re_model_t {
    char *name; // engine string copy
    float reserved[6];
    float sphereCentre[3];
    float sphereRadius;
    int32_t lodCount; // 0 when the load failed: never drawn
    float attachments[8][3];
    int32_t attachmentCount;
    re_lod_t lods[2];
};

// Fills a record whose name is set and whose LOD count is 0; false leaves it without LODs.
bool Mod_LoadModel(const char *name, re_model_t *model);
// Gives the model's pool space back (its name is released by the caller).
void Mod_FreeModel(re_model_t *model);

void Mod_InitPool();
void Mod_ShutdownPool();
void R_ClearModelTechnique();
void Mod_LoadPrograms();
void Mod_FreePrograms();
void R_SelectModelTechnique();
// Uploads the pools at the end of a registration.
void Mod_UpdateBuffers();
// The glow-shell texture of the model techniques, null until loaded.
extern re_texture_t *r_glowshellTexture;
// Draws one lit model at once (not queued): Mod_DrawModel@1 of the techniques, with a model
// matrix, an optional per-axis scale, the textures and the level of detail.
void Mod_DrawModel(const float matrix[16], const float *scale, const re_model_t *model, const re_texture_t *texture,
                   const re_texture_t *normalMap, int lod);
// Export slot 34: a model drawn at once at a placement; false when outside the frustum. A
// texture or normal map of 65535 (-1 as passed) is the built-in "default" or "default_n".
bool RE_DrawModel(const float origin[3], const float angles[3], int16_t model, int16_t texture, int16_t normalMap,
                  int lod);
