// Edict rendering and sprite quads.
#pragma once
#include <cstdint>

struct Edict;
struct re_texture_t;

// Export slot 49: the engine's list for this frame (sorted by distance, opaque first), kept
// until the next call; the renderer never frees it.
void RE_SetEdictList(Edict **list, int count);
// While the back end runs a command buffer the passes take each edict's part from words made
// once at its start (the edicts do not change then).
void R_BeginEdictPasses();
void R_EndEdictPasses();
// Per-frame update of the edicts' render fields (RE_BeginFrame).
void R_UpdateEdicts();
// The edict pass: which 1 opaque, 2 translucent, anything else all.
void R_DrawEdicts(bool bloomPass, int which);
// Whether a visible edict belongs to a pass (which as above).
bool R_EdictInPass(const Edict *e, int which);
// The opaque models into the depth buffer only (bloom).
void R_RenderEdictsToDepthBuffer();
// Casters and receivers for the shadow maps.
void R_DrawStaticShadowCasters();
int R_CountDynamicShadowCasters();
void R_DrawDynamicShadowCasters();
int R_CountShadowReceivers();
void R_DrawShadowReceivers();

void R_Edict_DrawModel(const Edict *e);
void R_Edict_DrawModelFullbright(const Edict *e);
void R_Edict_DrawModel_Reflective(const Edict *e);
void R_Edict_DrawModel_GlowShell(const Edict *e);
void R_Edict_DrawSprite(const Edict *e);
void R_Edict_DrawModelToDepthBuffer(const Edict *e);
void R_Edict_DrawModelShadow(const Edict *e);
void R_Edict_DrawModelShadowReceive(const Edict *e);
void R_DrawEdictClipSphere(const Edict *e);
void R_DrawEdictBoundingSphere(const Edict *e);

// The sprite quad: at once (edict sprites), or into the 3D batch (temporary sprites, the sun).
// Without angles it faces the camera; a frame below 0 is the texture's current one.
void R_DrawSprite(const re_texture_t *texture, const float origin[3], const float *angles, const float scale[2],
                  int frame);
void R_DrawSpriteBatch(const re_texture_t *texture, const float origin[3], const float *angles, const float scale[2],
                       const float rgba[4], uint32_t state, int frame);
