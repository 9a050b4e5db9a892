// Temporary effects: sprites, beams and lens flares that the game library starts; each is a
// node of one list, updated and recorded into the 3D batch once a frame by RE_BeginFrame.
#pragma once
#include <cstdint>

// Declares the starters for short-lived sprites, beams and lens flares, the records that hold
// their state, and the list node that carries them. A node knows its record only as an untyped
// pointer plus two callbacks, so the code walking the list needs no knowledge of the effect's
// type. RE_BeginFrame calls R_RunTempEffects after it has filled the view record, and skips it in
// a UI-only frame.
struct Edict;
struct re_texture_t;

// update: 0 remove, 1 draw, 2 keep without drawing.
typedef int (*re_tempupdate_t)(void *data);
// Gets the same untyped pointer as the update callback, so both callbacks of a node must cast it
// to the one type it was created with.
typedef void (*re_tempdraw_t)(void *data);

struct re_tempeffect_t {
    void *data;
    float dieTime;
    float lifetime; // negative: never expires by time
    re_tempupdate_t update;
    re_tempdraw_t draw;
    uint8_t bloom;
    re_tempeffect_t *next, *prev;
};

struct re_tempsprite_t {
    Edict *owner;
    int32_t attachment;
    int32_t visibilityBit;
    float origin[3];
    float angles[3];
    uint8_t hasAngles;
    float scaleX, scaleY;
    float growRate;
    float frame;
    float framerate;
    int32_t rendermode;
    float color[3];
    float alpha;
    float alphaTarget;
    float fadeSpeed;
    int32_t flags;
    // A raw pointer: if it came from the handle table, it dangles once that entry is freed or
    // cached again, so an effect must not outlive its texture.
    re_texture_t *texture;
};

struct re_beam_t {
    float start[3];
    Edict *startOwner;
    int32_t startAttachment;
    float end[3];
    Edict *endOwner;
    int32_t endAttachment;
    float width;
    float noise;
    float frame;
    float framerate;
    float phase;
    float phaseSpeed;
    float color[3];
    float alpha;
    float fadeSpeed;
    int32_t flags;
    re_texture_t *texture;
};

struct re_lensflare_t {
    Edict *owner;
    int32_t attachment;
    int32_t visibilityBit;
    float origin[3];
    float color[3];
    float alpha;
};

// Separate bits in one numbering shared by sprites and beams, so they combine with OR:
// BEAM_FADE_START | BEAM_FADE_END is 0x18. A new flag needs an unused bit.
enum {
    EFFECT_FADE_OUT = 0x1,
    EFFECT_FADE_IN = 0x2,
    EFFECT_FADE_IN_2S = 0x4,
    BEAM_FADE_START = 0x8,
    BEAM_FADE_END = 0x10,
    BEAM_SPIRAL = 0x20,
    BEAM_SPIRAL_SHRINK = 0x40,
    SPRITE_ALPHA_SPEED = 0x80,
    SPRITE_GROW = 0x100,
};

void TempSprite(const float *origin, const float *angles, float scale, float lifetime, int rendermode,
                const uint8_t *rgb, uint8_t alpha, float framerate, int flags, int16_t texture);
void TempAttachedSprite(Edict *owner, const float *angles, int visibilityBit, int attachment, float scale,
                        float lifetime, int rendermode, const uint8_t *rgb, uint8_t alpha, float framerate, int flags,
                        int16_t texture);
// The three beam starters differ in what fixes each end, a point or an entity with an attachment
// number; re_beam_t has fields for both forms at either end.
void BeamPoints(const float *start, const float *end, float width, float noise, float lifetime, const uint8_t *rgb,
                uint8_t alpha, float framerate, float phaseSpeed, int flags, int16_t texture);
void BeamPointEdict(Edict *startOwner, int startAttachment, const float *end, float width, float noise,
                    float lifetime, const uint8_t *rgb, uint8_t alpha, float framerate, float phaseSpeed, int flags,
                    int16_t texture);
void BeamEdicts(Edict *startOwner, int startAttachment, Edict *endOwner, int endAttachment, float width, float noise,
                float lifetime, const uint8_t *rgb, uint8_t alpha, float framerate, float phaseSpeed, int flags,
                int16_t texture);
void RE_LensFlare(Edict *owner, int visibilityBit, int attachment, float lifetime, const uint8_t *rgb, uint8_t alpha);

// A beam recorded into the 3D batch.
void R_DrawBeamBatch(const re_texture_t *texture, const float *start, const float *end, float width, float noise,
                     float phase, const float rgba[4], int flags, uint32_t state, int frame);
// A negative lifetime leaves the end of the effect to update returning 0.
void R_AddTempEffect(float lifetime, uint8_t bloom, void *data, re_tempupdate_t update, re_tempdraw_t draw);
void R_FreeTempEffects();
// The temporary effects' frame.
void R_RunTempEffects();
// The head of the list (newest first), for tests.
re_tempeffect_t *R_TempEffects();
