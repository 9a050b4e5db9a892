// The model pool and the model rendering techniques with their GPU programs.
//
// Every model lives in one global vertex pool (records of 11 floats: s, t, normal, tangent,
// position) and one index pool; a level's models sit behind the global ones.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    MAX_MODEL_VERTEX_BUFFER_SIZE = 262144,
    MAX_MODEL_INDEX_BUFFER_SIZE = 0x180000,
    MOD_VERTEX_FLOATS = 11,
    MOD_KEY_LENGTH = 29,
    MOD_MAX_PATH = 256,
};
// The key ".k2m" blocks are scrambled with (XOR, restarting at each block).
extern const char MOD_KEY[];
void Mod_Unscramble(uint8_t *data, size_t length);

// Handles of the model programs (0 when not loaded). vpReflect holds
// "ModelReflectATI" on the medium class's ATI pathway.
struct modelPrograms_t {
    uint32_t vpBumpDiffuseLightmap, fpBumpDiffuseLightmap;
    uint32_t vpBumpDiffuseSpecularLightmap, fpBumpDiffuseSpecularLightmap;
    uint32_t vpBumpDiffuse, fpBumpDiffuse, vpBumpDiffuseSpecular, fpBumpDiffuseSpecular;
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

struct modPoolState_t {
    int usedVertices, usedIndices;
    const float *vertices;
    const uint16_t *indices;
};
modPoolState_t Mod_PoolState();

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
// The sky's cube map for the reflections (null: none, no reflection technique is chosen) and
// the lightmap's world transform handed to the lightmap techniques.
void Mod_SetSkyCubemap(const re_texture_t *cubemap);
void Mod_SetLightmapVector(const float v[4]);
// What the model techniques hand their lightmap programs.
const float *Mod_LightmapVector();
// Both lit techniques are chosen (a lit draw needs both).
bool Mod_TechniquesReady();
// The LOD index a draw takes under r_himodels.
int Mod_ChooseLOD(const re_model_t *model, int lod);
// Issues the current LOD; the caller set the other arrays and the matrices.
void Mod_DrawCurrentLOD();
// A model pass: from Mod_BeginModelPass to Mod_EndModelPass the lit and depth draws keep their
// technique set up from one model to the next, so a run of models drawn the same way sets its
// state once. Between the draws only colours, render states (GL_State), face culling and the
// model entries themselves may change OpenGL state; anything else drawn inside the pass calls
// Mod_FlushModelPass first. The r_showtris and r_showTBN overlays keep nothing.
void Mod_BeginModelPass();
void Mod_FlushModelPass();
void Mod_EndModelPass();

// The draw entries, drawn at once (not queued). "matrix" is column-major model to world;
// "scale" (three floats or null) applies after it; lod 0 is the most detailed.
void Mod_DrawModel(const float matrix[16], const float *scale, const re_model_t *model, const re_texture_t *texture,
                   const re_texture_t *normalMap, int lod);
// Placed by translate(position) x rotate(yaw about Z) x scale (vegetation).
void Mod_DrawModel(const float position[3], float yaw, float scale, const re_model_t *model,
                   const re_texture_t *texture, const re_texture_t *normalMap, int lod);
void Mod_DrawModelFullbright(const float matrix[16], const float *scale, const re_model_t *model,
                             const re_texture_t *texture, int lod);
void Mod_DrawModel_GlowShell(const float matrix[16], const float *scale, const re_model_t *model,
                             const re_texture_t *shell, int lod);
void Mod_DrawModel_Reflection(const float matrix[16], const float *scale, const re_model_t *model,
                              const re_texture_t *normalMap, int lod);
void Mod_DrawModelToDepthBuffer(const float matrix[16], const float *scale, const re_model_t *model, int lod);
// Shadow casters: the least detailed LOD, the current colour, the alpha of the bound (or given) texture.
void Mod_DrawModelShadows(const float matrix[16], const float *scale, const re_model_t *model);
void Mod_DrawModelShadows(const float position[3], float yaw, float scale, const re_model_t *model,
                          const re_texture_t *texture);
// Positions as texture coordinates through the texture matrices of unit 0 (and 1 with r_shadows > 1).
void Mod_DrawModelShadowReceiver(const float matrix[16], const float *scale, const re_model_t *model, int lod);
// Export slot 34: a model drawn at once at a placement; false when outside the frustum. A
// texture or normal map of 65535 (-1 as passed) is the built-in "default" or "default_n".
bool RE_DrawModel(const float origin[3], const float angles[3], int16_t model, int16_t texture, int16_t normalMap,
                  int lod);
