// Resource handles and registration: one table of 512 entries names every texture, font,
// model and particle-system definition used from outside the renderer. Resources are made
// only between RE_BeginRegistration and RE_EndRegistration; a global pass's entries survive
// RE_FreeLevel, a level pass's do not. Registering a name that is in the table gives its
// handle, also outside a pass.
//
// Misuse of a handle (out of range, empty, of another kind, a full table, a global model
// after a level model) throws KException; misuse of registration is fatal (Sys_Error).
#pragma once
#include "rendererapi.h"

struct re_texture_t;
struct re_font_t;
struct re_model_t;
struct re_particledef_t;

enum { MAX_REF_HANDLES = 512 };

enum re_handlekind_e {
    HANDLE_FREE = 0,
    HANDLE_TEXTURE = 1,
    HANDLE_FONT = 2,
    HANDLE_MODEL = 3,
    HANDLE_PARTICLE = 4,
};

// RendererExports entries.
void RE_BeginRegistration(bool global);
int16_t RegisterTexture(const char *name, int flags);
int16_t RegisterFont(const char *name);
int16_t RE_RegisterModel(const char *name);
int16_t RE_RegisterParticle(const char *name);
void RE_EndRegistration();
int16_t RE_FindTexture(const char *name, bool required);
int16_t RE_FindModel(const char *name, bool required);
// Replaces a registered texture's image with the caller's pixels.
void R_CacheTexture(re_handle_t handle, int width, int height, int bytesPerPixel, const uint8_t *pixels, int flags);

// Inside the renderer.
re_handle_t R_AllocHandle();
void R_CacheTexture(re_handle_t handle, const char *name, bool global, int flags);
void R_CacheFont(re_handle_t handle, const char *name, bool global);
void R_CacheModel(re_handle_t handle, const char *name, bool global);
void R_CacheParticle(re_handle_t handle, const char *name, bool global);
void ValidateHandle(re_handle_t handle);
// Validated look-ups for every handle that comes from outside.
re_texture_t *R_GetTextureByHandle(re_handle_t handle);
re_font_t *R_GetFontByHandle(re_handle_t handle);
re_model_t *R_GetModelByHandle(re_handle_t handle);
re_particledef_t *R_GetParticleByHandle(re_handle_t handle);
// First entry of that kind whose name matches exactly; -1 when none.
int16_t R_FindTextureHandle(const char *name);
int16_t R_FindFontHandle(const char *name);
int16_t R_FindModelHandle(const char *name);
int16_t R_FindParticleHandle(const char *name);
// Walks the textures and fonts of the table: from *cursor, the next one's texture record,
// the cursor moved past it; null at the end (start with a cursor of 0).
re_texture_t *R_NextTexture(unsigned short *cursor);
bool IsGlobalRegistration();
bool R_IsRegistering();
// Frees every level entry, or every entry when `all`.
void R_FreeHandles(bool all);
// Advances the animated textures by the frame time (RE_BeginFrame, unless paused or in UI).
void R_AnimateTextures();
void R_AnimateTexture(re_texture_t *texture, float frameTime);
// The entry's kind (HANDLE_FREE for out-of-range handles), for checks and tests.
re_handlekind_e R_HandleKind(re_handle_t handle);
bool R_HandleIsGlobal(re_handle_t handle);
