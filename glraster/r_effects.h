// Temporary effects: sprites, beams and lens flares.
// Not built yet.
#pragma once
#include <cstdint>

struct Edict;

void TempSprite(const float *origin, const float *angles, float scale, float lifetime, int rendermode,
                const uint8_t *rgb, uint8_t alpha, float framerate, int flags, int16_t texture);
void TempAttachedSprite(Edict *owner, const float *angles, int visibilityBit, int attachment, float scale,
                        float lifetime, int rendermode, const uint8_t *rgb, uint8_t alpha, float framerate, int flags,
                        int16_t texture);
void BeamPoints(const float *start, const float *end, float width, float noise, float lifetime, const uint8_t *rgb,
                uint8_t alpha, float framerate, float phaseSpeed, int flags, int16_t texture);
void BeamPointEdict(Edict *startOwner, int startAttachment, const float *end, float width, float noise,
                    float lifetime, const uint8_t *rgb, uint8_t alpha, float framerate, float phaseSpeed, int flags,
                    int16_t texture);
void BeamEdicts(Edict *startOwner, int startAttachment, Edict *endOwner, int endAttachment, float width, float noise,
                float lifetime, const uint8_t *rgb, uint8_t alpha, float framerate, float phaseSpeed, int flags,
                int16_t texture);
void RE_LensFlare(Edict *owner, int visibilityBit, int attachment, float lifetime, const uint8_t *rgb, uint8_t alpha);
void R_FreeTempEffects();
// The temporary effects' frame.
void R_RunTempEffects();
