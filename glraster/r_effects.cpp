// Temporary effects: sprites (free or attached to an edict), beams and lens flares.
#include "r_effects.h"
#include "edictdef.h"
#include "gl_state.h"
#include "r_backend.h"
#include "r_edicts.h"
#include "r_batch.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_math.h"
#include "r_sky.h"
#include "r_textures.h"
#include <GL/gl.h>
#include <cmath>
#include <cstring>

// Runs short-lived visual effects from one doubly linked list. The Temp*, Beam* and RE_LensFlare
// entry points each fill a private data block and hand it to R_AddTempEffect with an update and a
// draw callback. R_RunTempEffects then walks the list, drops what has expired, lets the update
// callback move and fade the effect, and calls the draw callback if the update allows it. Sprites
// and beams go into the shared 3D batch. Effects tied to an edict keep a raw pointer to it and
// test its free state on each update before reading its position.
static re_tempeffect_t *r_tempEffects;
static float r_beamQuad[4][5]; // s, t, x, y, z

re_tempeffect_t *R_TempEffects()
{
    return r_tempEffects;
}

// Takes ownership of data, which R_RemoveTempEffect later releases with ri.Mem_Free, so it must
// come from ri.Mem_Alloc. A negative lifetime means the effect never expires by time and goes only
// when its update returns 0 or the list is freed.
void R_AddTempEffect(float lifetime, uint8_t bloom, void *data, re_tempupdate_t update, re_tempdraw_t draw)
{
    re_tempeffect_t *e = (re_tempeffect_t *)ri.Mem_Alloc(sizeof(re_tempeffect_t));
    memset(e, 0, sizeof(*e));
    e->data = data;
    e->lifetime = lifetime;
    e->dieTime = r_frame.time + lifetime;
    e->update = update;
    e->draw = draw;
    e->bloom = bloom;
    // New effects go in at the head, so one added while R_RunTempEffects is walking towards older
    // entries is first updated on the next run.
    e->next = r_tempEffects;
    if (r_tempEffects)
        r_tempEffects->prev = e;
    r_tempEffects = e;
}

static void R_RemoveTempEffect(re_tempeffect_t *e)
{
    // No prev means e is the head, so the list pointer itself has to move on.
    if (e->prev)
        e->prev->next = e->next;
    else
        r_tempEffects = e->next;
    if (e->next)
        e->next->prev = e->prev;
    ri.Mem_Free(e->data);
    ri.Mem_Free(e);
}

void R_FreeTempEffects()
{
    // Removing the head moves r_tempEffects to the next entry, which is what ends this loop.
    while (r_tempEffects)
        R_RemoveTempEffect(r_tempEffects);
}

// Update results: 0 removes the effect, 1 draws it, and any other value keeps it alive but undrawn
// for this run.
void R_RunTempEffects()
{
    cRenderBatch *b = RB_Get3DBatch();
    re_tempeffect_t *e = r_tempEffects;
    while (e) {
        // Taken before the update because e may be freed below.
        re_tempeffect_t *next = e->next;
        // The comparison is strict, so an effect with lifetime 0 still runs while the frame time
        // equals its creation time.
        if (e->lifetime >= 0 && e->dieTime < r_frame.time) {
            R_RemoveTempEffect(e);
        } else {
            // Updates run even with r_drawEffects off, so effects keep moving, fading and ending
            // while they are not shown.
            int r = e->update(e->data);
            if (r == 0)
                R_RemoveTempEffect(e);
            else if (r == 1 && r_drawEffects && r_drawEffects->integer) {
                // The pass is set again for each effect because the batch is shared and the
                // previous effect may have chosen a different one.
                b->SetPass(e->bloom ? BATCH_PASS_MAIN | BATCH_PASS_BLOOM : BATCH_PASS_MAIN);
                e->draw(e->data);
            }
        }
        e = next;
    }
    GL_CheckError("R_RunTempEffects");
}

// Sprites and beams ask this after placing themselves: they still follow their owners, but frame,
// fade and scroll hold.
static bool R_TimeStandsStill()
{
    return r_frame.focus == 1 || r_frame.focus == 2;
}

// A null rgb gives white. Colour is multiplied by the overbright scale and alpha is not: with
// scale 0.5, a byte of 255 becomes 0.5, while alpha 255 stays 1.
static void R_EffectColor(const uint8_t *rgb, uint8_t alpha, float color[3], float *outAlpha)
{
    float scale = r_gammaState.overbrightScale;
    for (int i = 0; i < 3; i++)
        color[i] = rgb ? rgb[i] / 255.0f * scale : scale;
    *outAlpha = alpha / 255.0f;
}

// Advances an animation frame and wraps it at the texture's frame count.
static void R_AdvanceFrame(float *frame, float framerate, const re_texture_t *t)
{
    *frame += r_frame.frameTime * framerate;
    int count = t && t->frameCount > 0 ? t->frameCount : 1;
    // The negated test also catches NaN. Running past the end restarts at 0 and drops the
    // remainder: with 10 frames, 9.8 plus 0.3 gives 0, not 0.1.
    if (!(*frame >= 0) || (int)std::floor(*frame) >= count)
        *frame = 0;
}

// Never returns a negative number, which the draw functions would take as a request for the
// texture's current frame.
static int R_WholeFrame(float frame)
{
    return frame >= 0 ? (int)std::floor(frame) : 0;
}

// Attachments above 7 are reported and become -1, which R_AttachmentPoint reads as the owner's
// origin. Negative values pass through unchanged. The format needs exactly one %d.
static int R_CheckAttachment(int attachment, const char *fmt)
{
    if (attachment > 7) {
        ri.Con_Printf(fmt, attachment);
        return -1;
    }
    return attachment;
}

// The attachment must already have gone through R_CheckAttachment, since it indexes the array
// directly.
static void R_AttachmentPoint(const Edict *owner, int attachment, float out[3])
{
    memcpy(out, attachment < 0 ? owner->origin : owner->attachments[attachment], sizeof(float) * 3);
}

static bool R_OwnerFreed(const Edict *owner)
{
    return owner->free || (owner->flags & 1);
}

// The attached effects' first step: 0 remove, 2 hidden, 1 placed at the owner.
static int R_FollowOwner(Edict *owner, int visibilityBit, int attachment, float origin[3])
{
    // Without an owner the effect stays where it was started and counts as placed.
    if (!owner)
        return 1;
    // Tested before any other owner field, so a freed edict ends the effect and doesn't merely
    // hide it.
    if (R_OwnerFreed(owner))
        return 0;
    // The owner's effects bits switch the sprite or flare on and off. The mask keeps the shift
    // within 32 bits, so a visibilityBit of 33 tests bit 1.
    if (!owner->visible || (owner->flags & 0x80) || !(owner->effects & (int32_t)(1u << (visibilityBit & 31))))
        return 2;
    R_AttachmentPoint(owner, attachment, origin);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Sprites

static int TempSprite_Update(void *data)
{
    re_tempsprite_t *s = (re_tempsprite_t *)data;
    int r = R_FollowOwner(s->owner, s->visibilityBit, s->attachment, s->origin);
    // A hidden sprite returns here, so its animation, fade and growth pause while its lifetime
    // runs on.
    if (r != 1)
        return r;
    if (R_TimeStandsStill())
        return 1;
    float ft = r_frame.frameTime;
    R_AdvanceFrame(&s->frame, s->framerate, s->texture);
    if (s->fadeSpeed > 0) {
        s->alpha -= ft * s->fadeSpeed;
        if (s->alpha < 0) {
            s->alpha = 0;
            s->fadeSpeed = 0;
        }
    } else if (s->fadeSpeed < 0) {
        // The speed is negative here, so subtracting raises alpha. Alpha 1 over 4 seconds gives
        // -0.25, and a 0.1 second frame adds 0.025 until alphaTarget is reached.
        s->alpha -= ft * s->fadeSpeed;
        if (s->alpha > s->alphaTarget) {
            s->alpha = s->alphaTarget;
            s->fadeSpeed = 0;
        }
    } else if ((s->flags & SPRITE_ALPHA_SPEED) && s->owner) {
        // Reached only when no fade is running, since a fade owns alpha until its speed is 0.
        float speed = Vec_Length(s->owner->velocity);
        if (speed > 650)
            speed = 650;
        // Alpha runs from alphaTarget at rest to twice that at speed 650, capped at 1. With a
        // target of 0.4, speed 325 gives 975 * 0.4 / 650 = 0.6.
        float a = (speed + 650) * s->alphaTarget / 650;
        s->alpha = a > 1 ? 1 : a;
    }
    if (s->flags & SPRITE_GROW) {
        s->scaleX += ft * s->growRate;
        s->scaleY += ft * s->growRate;
    }
    return 1;
}

static void TempSprite_Draw(void *data)
{
    re_tempsprite_t *s = (re_tempsprite_t *)data;
    float scale[2] = {s->scaleX, s->scaleY};
    float rgba[4] = {s->color[0], s->color[1], s->color[2], s->alpha};
    // Rendermode 1 adds, 2 blends by alpha, and any other value draws opaque.
    uint32_t state = s->rendermode == 1   ? 0x10000000u | GLS_ADDITIVE
                     : s->rendermode == 2 ? 0x10000000u | GLS_ALPHA
                                          : 0x20000000u | GLS_OPAQUE;
    // Null angles make the quad face the camera, so hasAngles is what tells real angles of zero
    // from none given.
    R_DrawSpriteBatch(s->texture, s->origin, s->hasAngles ? s->angles : nullptr, scale, rgba, state,
                     R_WholeFrame(s->frame));
}

// Shared start for free and attached sprites. Every field not set below relies on the memset,
// including an origin of zero when none is passed.
static void R_StartTempSprite(Edict *owner, const float *origin, const float *angles, int visibilityBit,
                              int attachment, float scale, float lifetime, int rendermode, const uint8_t *rgb,
                              uint8_t alpha, float framerate, int flags, int16_t texture)
{
    re_texture_t *t = R_GetTextureByHandle((re_handle_t)texture);
    re_tempsprite_t *s = (re_tempsprite_t *)ri.Mem_Alloc(sizeof(re_tempsprite_t));
    memset(s, 0, sizeof(*s));
    s->owner = owner;
    s->attachment = attachment;
    s->visibilityBit = visibilityBit;
    if (origin)
        memcpy(s->origin, origin, sizeof(s->origin));
    if (scale <= 0)
        scale = 1;
    // Growing needs a positive lifetime to spread over; without one the sprite starts whole.
    if ((flags & SPRITE_GROW) && lifetime > 0) {
        s->scaleX = s->scaleY = 0.01f;
        // Growth adds scale / lifetime each second: scale 2 over 4 seconds grows by 0.5 a second
        // from 0.01.
        s->growRate = scale / lifetime;
    } else {
        s->scaleX = s->scaleY = scale;
        // Cleared so that the update doesn't treat the sprite as growing; flags are stored further
        // down, after this.
        flags &= ~SPRITE_GROW;
    }
    if (angles) {
        memcpy(s->angles, angles, sizeof(s->angles));
        s->hasAngles = 1;
    }
    // A negative framerate selects the texture's own rate, while 0 holds the first frame.
    s->framerate = framerate < 0 ? (float)t->frameRate : framerate;
    s->rendermode = rendermode;
    R_EffectColor(rgb, alpha, s->color, &s->alpha);
    // Must be saved before the fade-ins below set alpha to 0, because the update fades back up to
    // this value.
    s->alphaTarget = s->alpha;
    s->texture = t;
    // The first match wins: fade-out, then fade-in over the lifetime, then the fixed two-second
    // fade-in. Only the last works without a positive lifetime, since the others divide by it.
    if (lifetime > 0 && (flags & EFFECT_FADE_OUT))
        s->fadeSpeed = s->alpha / lifetime;
    else if (lifetime > 0 && (flags & EFFECT_FADE_IN)) {
        s->fadeSpeed = -s->alpha / lifetime;
        s->alpha = 0;
    } else if (flags & EFFECT_FADE_IN_2S) {
        s->fadeSpeed = -s->alpha / 2;
        s->alpha = 0;
    }
    s->flags = flags;
    R_AddTempEffect(lifetime, 1, s, TempSprite_Update, TempSprite_Draw);
}

void TempSprite(const float *origin, const float *angles, float scale, float lifetime, int rendermode,
                const uint8_t *rgb, uint8_t alpha, float framerate, int flags, int16_t texture)
{
    R_StartTempSprite(nullptr, origin, angles, 0, -1, scale, lifetime, rendermode, rgb, alpha, framerate, flags,
                      texture);
}

// The owner's origin is only the starting place; TempSprite_Update moves the sprite to the
// attachment before it is first drawn.
void TempAttachedSprite(Edict *owner, const float *angles, int visibilityBit, int attachment, float scale,
                        float lifetime, int rendermode, const uint8_t *rgb, uint8_t alpha, float framerate, int flags,
                        int16_t texture)
{
    attachment = R_CheckAttachment(attachment, "TempAttachedSprite: bad attachment %d\n");
    R_StartTempSprite(owner, owner ? owner->origin : nullptr, angles, visibilityBit, attachment, scale, lifetime,
                      rendermode, rgb, alpha, framerate, flags, texture);
}

// ---------------------------------------------------------------------------------------
// Beams

static int Beam_Update(void *data)
{
    re_beam_t *b = (re_beam_t *)data;
    Edict *owners[2] = {b->startOwner, b->endOwner};
    int attachments[2] = {b->startAttachment, b->endAttachment};
    float *points[2] = {b->start, b->end};
    for (int i = 0; i < 2; i++) {
        // An end without an owner keeps the fixed point given at the start.
        if (!owners[i])
            continue;
        // Losing either owner removes the whole beam. Unlike sprites, beams don't look at the
        // owner's visibility or effects bits.
        if (R_OwnerFreed(owners[i]))
            return 0;
        R_AttachmentPoint(owners[i], attachments[i], points[i]);
    }
    if (R_TimeStandsStill())
        return 1;
    float ft = r_frame.frameTime;
    R_AdvanceFrame(&b->frame, b->framerate, b->texture);
    b->phase += ft * b->phaseSpeed;
    if (b->fadeSpeed > 0) {
        b->alpha -= ft * b->fadeSpeed;
        if (b->alpha < 0)
            b->alpha = 0;
    } else if (b->fadeSpeed < 0) {
        b->alpha -= ft * b->fadeSpeed;
        // A fade-in is capped at 1, not at the requested alpha; its speed is set so that it
        // reaches that alpha as the lifetime ends.
        if (b->alpha > 1)
            b->alpha = 1;
    }
    return 1;
}

// Beams are drawn additively whatever their flags; the flags only shape the beam and its end
// fades.
static void Beam_Draw(void *data)
{
    re_beam_t *b = (re_beam_t *)data;
    float rgba[4] = {b->color[0], b->color[1], b->color[2], b->alpha};
    R_DrawBeamBatch(b->texture, b->start, b->end, b->width, b->noise, b->phase, rgba, b->flags,
                    0x10000000u | GLS_ADDITIVE, R_WholeFrame(b->frame));
}

// An end that has an owner may pass a null point: it stays zero until Beam_Update copies the
// owner's position, which happens before the first draw.
static void R_StartBeam(const float *start, Edict *startOwner, int startAttachment, const float *end,
                        Edict *endOwner, int endAttachment, float width, float noise, float lifetime,
                        const uint8_t *rgb, uint8_t alpha, float framerate, float phaseSpeed, int flags,
                        int16_t texture)
{
    re_texture_t *t = R_GetTextureByHandle((re_handle_t)texture);
    re_beam_t *b = (re_beam_t *)ri.Mem_Alloc(sizeof(re_beam_t));
    memset(b, 0, sizeof(*b));
    if (start)
        memcpy(b->start, start, sizeof(b->start));
    if (end)
        memcpy(b->end, end, sizeof(b->end));
    b->startOwner = startOwner;
    b->startAttachment = startOwner ? startAttachment : -1;
    b->endOwner = endOwner;
    b->endAttachment = endOwner ? endAttachment : -1;
    b->width = width;
    b->noise = noise;
    b->framerate = framerate < 0 ? (float)t->frameRate : framerate;
    b->phaseSpeed = phaseSpeed;
    R_EffectColor(rgb, alpha, b->color, &b->alpha);
    b->flags = flags;
    b->texture = t;
    // Both fades divide by the lifetime, so a beam with none, or an endless one, keeps constant
    // alpha.
    if (lifetime > 0) {
        if (flags & EFFECT_FADE_OUT)
            b->fadeSpeed = b->alpha / lifetime;
        else if (flags & EFFECT_FADE_IN) {
            // The speed comes from the full alpha, before it starts at 0.
            b->fadeSpeed = -b->alpha / lifetime;
            b->alpha = 0;
        }
    }
    R_AddTempEffect(lifetime, 1, b, Beam_Update, Beam_Draw);
}

void BeamPoints(const float *start, const float *end, float width, float noise, float lifetime, const uint8_t *rgb,
                uint8_t alpha, float framerate, float phaseSpeed, int flags, int16_t texture)
{
    R_StartBeam(start, nullptr, -1, end, nullptr, -1, width, noise, lifetime, rgb, alpha, framerate, phaseSpeed,
                flags, texture);
}

void BeamPointEdict(Edict *startOwner, int startAttachment, const float *end, float width, float noise,
                    float lifetime, const uint8_t *rgb, uint8_t alpha, float framerate, float phaseSpeed, int flags,
                    int16_t texture)
{
    startAttachment = R_CheckAttachment(startAttachment, "BeamPointEdict: bad attachment %d\n");
    R_StartBeam(nullptr, startOwner, startAttachment, end, nullptr, -1, width, noise, lifetime, rgb, alpha,
                framerate, phaseSpeed, flags, texture);
}

void BeamEdicts(Edict *startOwner, int startAttachment, Edict *endOwner, int endAttachment, float width, float noise,
                float lifetime, const uint8_t *rgb, uint8_t alpha, float framerate, float phaseSpeed, int flags,
                int16_t texture)
{
    startAttachment = R_CheckAttachment(startAttachment, "BeamPointEdict: bad start attachment %d\n");
    endAttachment = R_CheckAttachment(endAttachment, "BeamPointEdict: bad end attachment %d\n");
    R_StartBeam(nullptr, startOwner, startAttachment, nullptr, endOwner, endAttachment, width, noise, lifetime, rgb,
                alpha, framerate, phaseSpeed, flags, texture);
}

// Operand order matters: swapping a and b reverses the result, and with it the two edges of a
// beam.
static void R_Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// t runs from 0 at the start to 1 at the end. With both flags the factor peaks at 1 in the middle:
// t of 0.25 or 0.75 gives 0.5.
static float R_BeamFade(float t, int flags)
{
    bool fs = flags & BEAM_FADE_START, fe = flags & BEAM_FADE_END;
    if (fs && fe)
        return t <= 0.5f ? 2 * t : 2 * (1 - t);
    if (fs)
        return t;
    if (fe)
        return 1 - t;
    return 1;
}

// Sends one corner: the centre line point p pushed along side, with sign choosing the edge. Colour
// and texture coordinate go before the position, as in immediate mode GL.
static void R_BeamVertex(cRenderBatch *b, const float rgba[4], float factor, const float p[3], const float side[3],
                         float sign, float s, float t)
{
    // One scratch row serves every corner, so its values last only until the next call.
    float *v = r_beamQuad[0];
    v[0] = s;
    v[1] = t;
    for (int k = 0; k < 3; k++)
        v[2 + k] = p[k] + side[k] * sign;
    b->Color4fv_ScaleAlpha(rgba, factor);
    b->TexCoord2fv(v);
    b->Vertex3fv(v + 2);
}

void R_DrawBeamBatch(const re_texture_t *texture, const float *start, const float *end, float width, float noise,
                     float phase, const float rgba[4], int flags, uint32_t state, int frame)
{
    if (!texture)
        texture = &r_defaultTexture;
    int count = texture->frameCount > 0 ? texture->frameCount : 1;
    if (frame < 0)
        frame = R_WholeFrame(texture->currentFrame);
    // A frame past the end is reported and drawn as the last one, which keeps the index inside the
    // frames array.
    if (frame >= count) {
        ri.debug_printf("R_DrawBeamBatch: no such frame %d\n", frame);
        frame = count - 1;
    }
    const re_view_t *view = rb.View();
    cRenderBatch *b = RB_Get3DBatch();
    b->SetTexture(texture->frames ? texture->frames[frame] : 0);
    b->SetState(state);
    b->Begin(GL_QUADS);
    float hw = width / 2;
    float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    float len = Vec_Normalize(dir);
    // The texture repeats once per two texture heights of beam: 256 units with a height of 64
    // gives 2 repeats. A texture with no height gets 0 instead of a division by zero.
    float tRepeat = texture->height > 0 ? len * 0.5f / (float)texture->height : 0;
    bool noisy = noise > 0.001f;
    int n = 1;
    if (noisy) {
        float c = std::ceil(tRepeat);
        // A noisy beam gets one segment per started repeat, so 2.5 repeats give 3, then 6 after
        // the doubling below, or 24 for a spiral. The cap of 4096 applies before that
        // multiplication.
        n = c > 1 ? (c < 4096 ? (int)c : 4096) : 1;
    }
    if (flags & (BEAM_SPIRAL | BEAM_SPIRAL_SHRINK))
        n *= 8;
    else if (noisy)
        n *= 2;
    // A single quad faded at both ends would have alpha 0 at all four corners and show nothing.
    // Two segments add a middle point at full strength.
    if (n < 2 && (flags & BEAM_FADE_START) && (flags & BEAM_FADE_END))
        n = 2;
    if (n < 2) {
        float side[3];
        // Perpendicular to both the view direction and the beam, so the flat ribbon turns its
        // width to the viewer.
        R_Cross(view->forward, dir, side);
        Vec_Normalize(side);
        for (int k = 0; k < 3; k++)
            side[k] *= hw;
        float fe = (flags & BEAM_FADE_END) ? 0.0f : 1.0f, fs = (flags & BEAM_FADE_START) ? 0.0f : 1.0f;
        // Corners go round the quad: both at the end, then both at the start in reverse, so the
        // edges don't cross. Adding phase to t scrolls the texture along the beam.
        R_BeamVertex(b, rgba, fe, end, side, -1, 0, tRepeat + phase);
        R_BeamVertex(b, rgba, fe, end, side, 1, 1, tRepeat + phase);
        R_BeamVertex(b, rgba, fs, start, side, 1, 1, phase);
        R_BeamVertex(b, rgba, fs, start, side, -1, 0, phase);
        return;
    }
    // One axis serves the whole beam, so random noise shifts points back and forth along a single
    // line.
    float axis[3];
    R_Cross(view->forward, start, axis);
    Vec_Normalize(axis);
    float a = noise / 2;
    // The previous point on the centre line; each segment runs from q to p.
    float q[3] = {start[0], start[1], start[2]};
    for (int i = 0; i < n; i++) {
        float t0 = (float)i / n, t1 = t0 + 1.0f / n;
        float p[3];
        for (int k = 0; k < 3; k++)
            p[k] = start[k] + dir[k] * (t1 * len);
        // The last point gets no offset, so the beam lands exactly on its end.
        if (i < n - 1) {
            if (!(flags & (BEAM_SPIRAL | BEAM_SPIRAL_SHRINK))) {
                for (int k = 0; k < 3; k++)
                    p[k] += Com_RandomFloat(-a, a) * axis[k];
            } else {
                // BEAM_SPIRAL keeps the radius and wins if both flags are set. The shrinking kind
                // narrows towards the end: in segment 4 of 8, t0 is 0.5 and the radius is half of
                // a.
                float radius = (flags & BEAM_SPIRAL) ? a : (1 - t0) * a;
                // The factor is pi / 100 radians per unit, so the spiral makes a full turn every
                // 200 units; phase rotates it over time.
                float angle = t0 * len * 0.0314159265f + phase;
                for (int k = 0; k < 3; k++)
                    p[k] += view->up[k] * std::sin(angle) * radius + view->right[k] * std::cos(angle) * radius;
            }
        }
        // The side is worked out again per segment, so the ribbon keeps its width where the beam
        // bends.
        float segDir[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]}, side[3];
        Vec_Normalize(segDir);
        R_Cross(view->forward, segDir, side);
        Vec_Normalize(side);
        for (int k = 0; k < 3; k++)
            side[k] *= hw;
        float f0 = R_BeamFade(t0, flags), f1 = R_BeamFade(t1, flags);
        R_BeamVertex(b, rgba, f1, p, side, -1, 0, t1 * tRepeat + phase);
        R_BeamVertex(b, rgba, f1, p, side, 1, 1, t1 * tRepeat + phase);
        R_BeamVertex(b, rgba, f0, q, side, 1, 1, t0 * tRepeat + phase);
        R_BeamVertex(b, rgba, f0, q, side, -1, 0, t0 * tRepeat + phase);
        // The next segment starts from the displaced point, which keeps the centre line unbroken.
        memcpy(q, p, sizeof(q));
    }
}

// ---------------------------------------------------------------------------------------
// Lens flares

static int LensFlare_Update(void *data)
{
    re_lensflare_t *f = (re_lensflare_t *)data;
    // Flares neither fade nor animate, so following the owner is all there is to update.
    return R_FollowOwner(f->owner, f->visibilityBit, f->attachment, f->origin);
}

static void LensFlare_Draw(void *data)
{
    re_lensflare_t *f = (re_lensflare_t *)data;
    R_DrawLensFlare(f->origin, f->color, f->alpha);
}

// Without an owner the flare sits at the zero origin, as no position is passed in. A visibilityBit
// whose effects bit is clear keeps it hidden but alive.
void RE_LensFlare(Edict *owner, int visibilityBit, int attachment, float lifetime, const uint8_t *rgb, uint8_t alpha)
{
    attachment = R_CheckAttachment(attachment, "RE_LensFlare: bad attachment %d\n");
    re_lensflare_t *f = (re_lensflare_t *)ri.Mem_Alloc(sizeof(re_lensflare_t));
    memset(f, 0, sizeof(*f));
    f->owner = owner;
    f->visibilityBit = visibilityBit;
    f->attachment = attachment;
    if (owner)
        memcpy(f->origin, owner->origin, sizeof(f->origin));
    R_EffectColor(rgb, alpha, f->color, &f->alpha);
    // The bloom argument is 0, so the batch is set to the main pass alone, unlike for sprites and
    // beams.
    R_AddTempEffect(lifetime, 0, f, LensFlare_Update, LensFlare_Draw);
}
