// Edict rendering: the per-frame update of the edicts' render fields, the opaque, translucent
// and bloom passes, the depth, caster and receiver passes, the debug spheres, and the sprite
// quad shared by edict sprites, temporary sprites and the sun.
#include "r_edicts.h"
#include "edictdef.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_math.h"
#include "r_model.h"
#include "r_textures.h"
#include "r_world.h"
#include <GL/glu.h>
#include <cmath>
#include <cstring>

// Turns the engine's edict list into GL draws. R_UpdateEdicts runs first and writes the matrix,
// fade, lod and visibility into each edict; the passes then read those fields and pick a mode,
// colour and Mod_ call per edict. R_BeginEdictPasses can reduce each edict to a word of flags,
// which the passes share until R_EndEdictPasses or a new list drops them. Sprites take a separate
// road: four corners are built on the CPU and drawn at once or handed to the 3D batch.
static Edict **r_edicts;
static int r_edictCount;

// The sprite quad: s, t, x, y, z per vertex.
static float r_spriteQuad[4][5];
// Kept apart from r_spriteQuad because GL's array pointers may still refer to that one after
// R_DrawSprite returns.
static float r_spriteBatchQuad[4][5];
static bool r_spriteQuadFilled, r_spriteBatchQuadFilled;

// What each edict of the list takes part in, worked out once while the back end runs (nothing
// changes the edicts then): the passes read a word per edict, not the edicts' scattered
// fields. Outside that the same words are made on the spot.
enum {
    // A null list slot gets the word 0, so this bit tells an empty slot from an edict that merely
    // has no other part.
    EP_PRESENT = 0x1,
    EP_VISIBLE = 0x2,
    EP_OPAQUE = 0x4,  // the opaque pass: rendermode 0 without a fade
    EP_MODE0 = 0x8,   // rendermode 0
    EP_EFFECTS = 0x10, // effects >= 0
    EP_MODEL = 0x20,  // modeltype 1
    EP_GLOW = 0x40,   // renderfx 4: the glow shell
    EP_CASTER = 0x80, // a dynamic shadow caster
    EP_RECEIVER = 0x100,
};
// Indexed by position in r_edicts, so the words mean nothing once the list changes.
static uint16_t r_edictPasses[MAX_EDICTS];
static bool r_edictPassesKnown;

// A null list or a negative count gives a count of 0, so the loops over the list need no check of
// their own. Cached words belong to the old list and are dropped here.
void RE_SetEdictList(Edict **list, int count)
{
    r_edicts = list;
    r_edictCount = list && count > 0 ? count : 0;
    r_edictPassesKnown = false;
}

static const re_model_t *R_EdictModel(const Edict *e)
{
    return e->model_handle == EDICT_HANDLE_NONE ? nullptr : R_GetModelByHandle(e->model_handle);
}

// Unlike the model and normal map look-ups, a missing handle gives the default texture and not
// null, so callers may use the result at once for the no-handle case.
static const re_texture_t *R_EdictTexture(const Edict *e)
{
    return e->texture_handle == EDICT_HANDLE_NONE ? &r_defaultTexture : R_GetTextureByHandle(e->texture_handle);
}

static const re_texture_t *R_EdictNormalMap(const Edict *e)
{
    return e->normalmap_handle == EDICT_HANDLE_NONE ? nullptr : R_GetTextureByHandle(e->normalmap_handle);
}

// Applies the effects by changing render_scale and render_origin in place. Running it twice on the
// same values compounds them, so it belongs in the one update per frame and not in a pass that may
// repeat.
static void R_EdictRenderFx(Edict *e)
{
    if (e->renderfx & 1) {
        // The stretch grows from 1 at renderfx_start to its cap of 2 after 0.1 seconds; 0.05
        // seconds in, the factor is 0.05 * 10 + 1 = 1.5.
        float factor = (r_frame.time - e->renderfx_start) * 10.0f + 1.0f;
        if (factor > 2.0f)
            factor = 2.0f;
        e->render_scale[1] *= factor;
        // Without this flag R_EdictScale returns null and the changed render_scale is ignored.
        e->scaled = 1;
    }
    if (e->renderfx & 2) {
        if (Com_RandomInt(0, 49) == 0) {
            // Picks axis 0 or 2, never 1, which is the axis the stretch above uses.
            int axis = Com_RandomInt(0, 1) ? 2 : 0;
            e->render_scale[axis] *= Com_RandomFloat(1.0f, 1.484f);
            e->scaled = 1;
        } else if (Com_RandomInt(0, 49) == 0) {
            e->render_origin[Com_RandomInt(0, 2)] += Com_RandomFloat(-10.0f, 10.0f);
        }
    }
}

// The bounding sphere of a model edict in the world.
static void R_EdictSphere(const Edict *e, const re_model_t *m, float centre[3], float *radius)
{
    float c[3];
    // The model's sphere centre is turned by the matrix, then scaled, then moved by render_origin.
    // Scaling after the move would scale the world position too.
    R_RotatePoint(m->sphereCentre, e->model_matrix, c);
    for (int i = 0; i < 3; i++)
        centre[i] = c[i] * e->uniform_scale + e->render_origin[i];
    *radius = m->sphereRadius * e->uniform_scale;
}

// Works out matrix, fade, lod, visibility and attachment points in that order. Both early returns
// leave the later fields as they were, so those are only meaningful when the edict came through to
// the frustum test.
static void R_UpdateModelEdict(Edict *e)
{
    // Built before any early return because R_DrawStaticShadowCasters draws edicts without looking
    // at visible and still needs a current matrix.
    Com_AnglesToMatrix(e->angles[2], e->angles[0], e->angles[1], e->render_origin, e->model_matrix);
    const bool never = (e->renderfx & 0x100) != 0;
    // Bit 0x100 exempts the edict from the distance limit. For the others a distance equal to the
    // end value already counts as out of range.
    if (!never && !(e->view_distance < r_actorEndFadeDist->value)) {
        e->visible = 0;
        return;
    }
    const float start = r_actorStartFadeDist->value, end = r_actorEndFadeDist->value;
    // -1 means no fade, which keeps a rendermode 0 edict in the opaque pass; any value from 0 up
    // moves it to the translucent one.
    if (never || start <= 0 || e->view_distance <= start)
        e->fade_alpha = -1.0f;
    else
        e->fade_alpha = 1.0f - (e->view_distance - start) / (end - start);
    e->lod = e->view_distance > r_actorLodDist->value ? 1 : 0;
    const re_model_t *m = R_EdictModel(e);
    if (!m) {
        e->visible = 0;
        return;
    }
    float centre[3], radius;
    R_EdictSphere(e, m, centre, &radius);
    e->visible = R_SphereInFrustum(centre, radius) ? 1 : 0;
    // The edict is taken to hold 8 attachment points; further ones in the model are ignored.
    int count = m->attachmentCount < 8 ? m->attachmentCount : 8;
    for (int i = 0; i < count; i++) {
        float p[3];
        // The scale is applied in model space, before the matrix, so the points follow a stretched
        // model.
        for (int k = 0; k < 3; k++)
            p[k] = m->attachments[i][k] * (e->scaled ? e->render_scale[k] : 1.0f);
        R_TransformPoint(p, e->model_matrix, e->attachments[i]);
    }
}

// Must run before the passes of the frame, and before R_BeginEdictPasses, whose words are made
// from the fields written here. Edicts of other model types keep the visible value they came with.
void R_UpdateEdicts()
{
    for (int i = 0; i < r_edictCount; i++) {
        Edict *e = r_edicts[i];
        if (!e)
            continue;
        R_EdictRenderFx(e);
        if (e->modeltype == 1) {
            R_UpdateModelEdict(e);
        } else if (e->modeltype == 2 || e->modeltype == 3) {
            const re_texture_t *t = R_EdictTexture(e);
            // Takes the whole longer side as radius, not half of it. A 64 by 32 texture at scale 1
            // gets 64, while its unscaled corners lie about 36 units from the centre, which leaves
            // room for some stretching by render_scale.
            float radius = (float)(t->width > t->height ? t->width : t->height) * e->uniform_scale;
            e->visible = R_SphereInFrustum(e->render_origin, radius) ? 1 : 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// State and colour

static uint32_t R_ModeState(int mode)
{
    switch (mode) {
    case 0: return 0x20000000 | 0x100;
    case 1: return 0x10000000 | 0x25;
    case 2: return 0x10000000 | 0x65;
    default: return GL_GetState();
    }
}

// Reads the view of the command buffer being executed, so the lit draws take the light recorded
// with that buffer and not that of a frame still being recorded.
static const float *R_Diffuse()
{
    return rb.ExecutingView()->lightDiffuse;
}

// A tint of 0, 0, 0 stands for no tint, so an edict can't be tinted black this way.
static bool R_NoTint(const Edict *e)
{
    return !e->rendercolor[0] && !e->rendercolor[1] && !e->rendercolor[2];
}

// The lit colour in 0..255: the level light, or the tint times the light.
static void R_LitColour(const Edict *e, const float base[3], float out[3])
{
    const float *d = R_Diffuse();
    // A tint replaces the base colour and does not mix with it. Base 255 under a light of 0.5
    // gives 127.5; a tint of 100 gives 50 whatever the base.
    for (int i = 0; i < 3; i++)
        out[i] = R_NoTint(e) ? base[i] * d[i] : e->rendercolor[i] * d[i];
}

static float R_Fade(const Edict *e)
{
    return e->fade_alpha >= 0 ? e->fade_alpha : 1.0f;
}

// Colour and alpha both come in as 0 to 255 and are brought to GL's 0 to 1 here, so callers must
// not divide first.
static void R_Colour(const float rgb[3], float alpha)
{
    glColor4f(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, alpha / 255.0f);
}

// Null tells the Mod_ calls that there is no per-axis scale.
static const float *R_EdictScale(const Edict *e)
{
    return e->scaled ? e->render_scale : nullptr;
}

// Switches face culling off for edicts with bit 0x200 while the object lives. The destructor
// switches it on without asking for the earlier setting, so culling has to be on when one is made.
// The inner braces in the callers end its life before the next draw.
struct R_TwoSided {
    bool on;
    explicit R_TwoSided(const Edict *e) : on((e->renderfx & 0x200) != 0)
    {
        if (on)
            glDisable(GL_CULL_FACE);
    }
    ~R_TwoSided()
    {
        if (on)
            glEnable(GL_CULL_FACE);
    }
};

static void R_DrawAttachmentPoints(const Edict *e, const re_model_t *m)
{
    if (r_drawActors->integer < 2 || m->attachmentCount <= 0)
        return;
    // The model pass may hold work or GL state of its own, so it is flushed before this immediate
    // mode drawing changes texture and colour.
    Mod_FlushModelPass();
    R_BindTexture(&r_whiteTexture);
    glPointSize(8);
    glColor3f(0, r_gammaState.overbrightScale, 0);
    glBegin(GL_POINTS);
    for (int i = 0; i < m->attachmentCount && i < 8; i++)
        glVertex3fv(e->attachments[i]);
    glEnd();
    glPointSize(1);
}

static void R_ModelMode(const Edict *e)
{
    int mode = e->rendermode;
    // A fading rendermode 0 edict needs blending for its alpha to show, so it borrows the state of
    // mode 2.
    if (mode == 0 && e->fade_alpha >= 0)
        mode = 2;
    GL_State(R_ModeState(mode));
}

// Renderamt counts only when rendermode is not 0. With renderamt 128 and a fade of 0.5 the alpha
// is 64; in mode 0 the same fade gives 127.5.
static float R_ModelAlpha(const Edict *e)
{
    return (e->rendermode != 0 ? e->renderamt : 255) * R_Fade(e);
}

void R_Edict_DrawModel(const Edict *e)
{
    const re_model_t *m = R_EdictModel(e);
    if (!m)
        return;
    R_ModelMode(e);
    static const float white[3] = {255, 255, 255};
    float rgb[3];
    R_LitColour(e, white, rgb);
    R_Colour(rgb, R_ModelAlpha(e));
    {
        R_TwoSided twoSided(e);
        Mod_DrawModel(e->model_matrix, R_EdictScale(e), m, R_EdictTexture(e), R_EdictNormalMap(e), e->lod);
    }
    R_DrawAttachmentPoints(e, m);
    GL_CheckError("R_Edict_DrawModel");
}

void R_Edict_DrawModelFullbright(const Edict *e)
{
    const re_model_t *m = R_EdictModel(e);
    if (!m)
        return;
    R_ModelMode(e);
    float rgb[3];
    // The tint, or white, goes out without the light factor that R_LitColour would apply.
    for (int i = 0; i < 3; i++)
        rgb[i] = R_NoTint(e) ? 255.0f : e->rendercolor[i];
    R_Colour(rgb, R_ModelAlpha(e));
    {
        R_TwoSided twoSided(e);
        Mod_DrawModelFullbright(e->model_matrix, R_EdictScale(e), m, R_EdictTexture(e), e->lod);
    }
    R_DrawAttachmentPoints(e, m);
    GL_CheckError("R_Edict_DrawModelFullbright");
}

// Here a renderamt of 0 means full strength, and rendermode plays no part, unlike in R_ModelAlpha.
// Used by the shell and the reflection, which lie over the model's own draw.
static float R_ShellAlpha(const Edict *e)
{
    return (e->renderamt ? e->renderamt : 255) * R_Fade(e);
}

void R_Edict_DrawModel_GlowShell(const Edict *e)
{
    const re_model_t *m = R_EdictModel(e);
    if (!m)
        return;
    GL_State(0x10000000 | 0x25);
    // The shell's colour when the edict has no tint; a tint takes its place.
    static const float shell[3] = {255, 150, 40};
    float rgb[3];
    R_LitColour(e, shell, rgb);
    R_Colour(rgb, R_ShellAlpha(e));
    Mod_DrawModel_GlowShell(e->model_matrix, R_EdictScale(e), m,
                            r_glowshellTexture ? r_glowshellTexture : &r_defaultTexture, e->lod);
    GL_CheckError("R_Edict_DrawModel_GlowShell");
}

void R_Edict_DrawModel_Reflective(const Edict *e)
{
    const re_model_t *m = R_EdictModel(e);
    if (!m)
        return;
    GL_State(0x10000000 | 0x25);
    static const float white[3] = {255, 255, 255};
    float rgb[3];
    R_LitColour(e, white, rgb);
    R_Colour(rgb, R_ShellAlpha(e));
    {
        R_TwoSided twoSided(e);
        Mod_DrawModel_Reflection(e->model_matrix, R_EdictScale(e), m, R_EdictNormalMap(e), e->lod);
    }
    GL_CheckError("R_Edict_DrawModel_Reflective");
}

void R_Edict_DrawSprite(const Edict *e)
{
    Mod_FlushModelPass();
    GL_State(R_ModeState(e->rendermode));
    static const float white[3] = {255, 255, 255};
    float rgb[3];
    R_LitColour(e, white, rgb);
    // The distance fade is not applied to sprites; only renderamt changes their alpha, and only
    // outside rendermode 0.
    R_Colour(rgb, e->rendermode != 0 ? e->renderamt : 255);
    const float scale[2] = {e->render_scale[0], e->render_scale[1]};
    // Only modeltype 3 passes its angles and so keeps its own axis; modeltype 2 faces the camera.
    // Frame -1 asks for the texture's current frame.
    R_DrawSprite(R_EdictTexture(e), e->render_origin,
                 e->modeltype == 3 ? e->angles : nullptr, e->scaled ? scale : nullptr, -1);
    GL_CheckError("R_Edict_DrawSprite");
}

// Sets no GL state itself: R_RenderEdictsToDepthBuffer has set it for the whole loop.
void R_Edict_DrawModelToDepthBuffer(const Edict *e)
{
    const re_model_t *m = R_EdictModel(e);
    if (m)
        Mod_DrawModelToDepthBuffer(e->model_matrix, R_EdictScale(e), m, e->lod);
    GL_CheckError("R_Edict_DrawModelToDepthBuffer");
}

void R_Edict_DrawModelShadow(const Edict *e)
{
    const re_model_t *m = R_EdictModel(e);
    if (!m)
        return;
    GL_State(0x20000000 | 0x100);
    R_BindTexture(R_EdictTexture(e));
    {
        R_TwoSided twoSided(e);
        Mod_DrawModelShadows(e->model_matrix, R_EdictScale(e), m);
    }
    GL_CheckError("R_Edict_DrawModelShadow");
}

void R_Edict_DrawModelShadowReceive(const Edict *e)
{
    const re_model_t *m = R_EdictModel(e);
    if (!m)
        return;
    {
        R_TwoSided twoSided(e);
        Mod_DrawModelShadowReceiver(e->model_matrix, R_EdictScale(e), m, e->lod);
    }
    GL_CheckError("R_Edict_DrawModelShadowReceive");
}

// ---------------------------------------------------------------------------------------------
// Debug spheres

static GLUquadric *R_SphereQuadric()
{
    // Made at first use and kept for later calls, so GLU builds one object for all debug spheres.
    static GLUquadric *q;
    if (!q) {
        q = gluNewQuadric();
        gluQuadricDrawStyle(q, GLU_LINE);
        gluQuadricNormals(q, GLU_NONE);
        gluQuadricTexture(q, GL_FALSE);
    }
    return q;
}

static void R_DebugSphereState()
{
    Mod_FlushModelPass();
    GL_State(0x10000000);
    R_BindTexture(&r_whiteTexture);
}

void R_DrawEdictClipSphere(const Edict *e)
{
    if (e->collision_radius < 0.001f)
        return;
    R_DebugSphereState();
    const float s = r_gammaState.overbrightScale;
    if (e->solid == 1)
        glColor3f(s, 0, 0);
    else
        glColor3f(0, s, s);
    glPushMatrix();
    // A model's matrix already holds its position and turn. Other edicts get no matrix from the
    // update, so the same angles are applied one axis at a time, starting from origin.
    if (e->modeltype == 1) {
        glMultMatrixf(e->model_matrix);
    } else {
        glTranslatef(e->origin[0], e->origin[1], e->origin[2]);
        glRotatef(e->angles[2], 0, 0, 1);
        glRotatef(e->angles[0], 0, 1, 0);
        glRotatef(e->angles[1], 1, 0, 0);
    }
    gluSphere(R_SphereQuadric(), e->collision_radius, 20, 20);
    glPopMatrix();
    GL_CheckError("R_DrawEdictClipSphere");
}

void R_DrawEdictBoundingSphere(const Edict *e)
{
    const re_model_t *m = R_EdictModel(e);
    if (!m || m->sphereRadius < 0.001f)
        return;
    R_DebugSphereState();
    const float s = r_gammaState.overbrightScale;
    glColor3f(s, s, 0);
    // Uses the same sphere as the frustum test in R_UpdateModelEdict, so what is shown is what
    // visibility was decided on.
    float centre[3], radius;
    R_EdictSphere(e, m, centre, &radius);
    glPushMatrix();
    glTranslatef(centre[0], centre[1], centre[2]);
    gluSphere(R_SphereQuadric(), radius, 20, 20);
    glPopMatrix();
    GL_CheckError("R_DrawEdictBoundingSphere");
}

// ---------------------------------------------------------------------------------------------
// Passes

bool R_EdictInPass(const Edict *e, int which)
{
    if (!e || !e->visible)
        return false;
    // Passes 1 and 2 split the visible edicts between them without overlap. R_DrawEdicts makes the
    // same choice from the flag words, so a change to one must be made in both.
    if (which == 1)
        return e->rendermode == 0 && e->fade_alpha < 0;
    if (which == 2)
        return !(e->rendermode == 0 && e->fade_alpha < 0);
    return true;
}

static bool R_EdictPassesOn()
{
    return r_drawActors->integer != 0 && r_edicts && r_edictCount > 0;
}

// Tests the distance again besides visible; bit 0x100 lifts the limit here as it does in the
// update.
static bool R_DynamicCaster(const Edict *e)
{
    return e && e->modeltype == 1 && e->visible && (e->renderfx & 0x10) &&
           ((e->renderfx & 0x100) || e->view_distance < r_actorEndFadeDist->value);
}

static bool R_Receiver(const Edict *e)
{
    return e && e->modeltype == 1 && e->visible && (e->renderfx & 0x20);
}

// The single place where fields become flags. A field that feeds a flag must not change between
// R_BeginEdictPasses and R_EndEdictPasses, or the passes go on using the old answer.
static unsigned R_ClassifyEdict(const Edict *e)
{
    if (!e)
        return 0;
    unsigned f = EP_PRESENT;
    if (e->visible)
        f |= EP_VISIBLE;
    if (e->rendermode == 0) {
        f |= EP_MODE0;
        if (e->fade_alpha < 0)
            f |= EP_OPAQUE;
    }
    if (e->effects >= 0)
        f |= EP_EFFECTS;
    if (e->modeltype == 1)
        f |= EP_MODEL;
    if (e->renderfx & 4)
        f |= EP_GLOW;
    if (R_DynamicCaster(e))
        f |= EP_CASTER;
    if (R_Receiver(e))
        f |= EP_RECEIVER;
    return f;
}

static unsigned R_EdictPasses(int i)
{
    return r_edictPassesKnown ? r_edictPasses[i] : R_ClassifyEdict(r_edicts[i]);
}

void R_BeginEdictPasses()
{
    r_edictPassesKnown = false;
    // A list longer than the table leaves the words unknown, and R_EdictPasses then classifies
    // each edict on demand: slower, with the same result.
    if (!r_edicts || r_edictCount > MAX_EDICTS)
        return;
    for (int i = 0; i < r_edictCount; i++)
        r_edictPasses[i] = (uint16_t)R_ClassifyEdict(r_edicts[i]);
    r_edictPassesKnown = true;
}

void R_EndEdictPasses()
{
    r_edictPassesKnown = false;
}

// Draws the visible edicts of one pass in list order. Per model the base draw comes first, then
// the reflection, then the glow shell, as the last two are blended over it.
void R_DrawEdicts(bool bloomPass, int which)
{
    if (!R_EdictPassesOn())
        return;
    const bool coverage = !bloomPass && glConfig.multisample && r_fsaaAlphaToCoverage->integer > 0;
    if (coverage)
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
    Mod_BeginModelPass();
    for (int i = 0; i < r_edictCount; i++) {
        // As R_EdictInPass has it.
        const unsigned f = R_EdictPasses(i);
        if (!(f & EP_VISIBLE) || (which == 1 && !(f & EP_OPAQUE)) || (which == 2 && (f & EP_OPAQUE)))
            continue;
        const Edict *e = r_edicts[i];
        const bool model = (f & EP_MODEL) != 0;
        // In the bloom pass an edict with effects of 0 or more gives at most its glow shell; one
        // with negative effects is drawn in full.
        if (bloomPass && (f & EP_EFFECTS)) {
            if (model && (f & EP_GLOW))
                R_Edict_DrawModel_GlowShell(e);
            continue;
        }
        if (model) {
            if (e->renderfx & 0x80)
                R_Edict_DrawModelFullbright(e);
            else
                R_Edict_DrawModel(e);
            if (e->renderfx & 0x40)
                R_Edict_DrawModel_Reflective(e);
            if (e->renderfx & 4)
                R_Edict_DrawModel_GlowShell(e);
        } else if (e->modeltype == 2 || e->modeltype == 3) {
            R_Edict_DrawSprite(e);
        }
        if (!bloomPass && r_drawClipSpheres->integer && e->solid)
            R_DrawEdictClipSphere(e);
        if (model && r_drawActors->integer > 2)
            R_DrawEdictBoundingSphere(e);
    }
    // The model pass is closed before coverage is switched off, so anything it still holds is
    // drawn under the setting it was queued with.
    Mod_EndModelPass();
    if (coverage)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
}

void R_RenderEdictsToDepthBuffer()
{
    if (!R_EdictPassesOn())
        return;
    GL_State(0x100000 | 0x100);
    GL_SetTextureUnit(0);
    // Only depth is wanted, so texturing is off on unit 0 for the loop and must be switched on
    // again below for the draws that follow.
    glDisable(GL_TEXTURE_2D);
    Mod_BeginModelPass();
    const unsigned drawn = EP_VISIBLE | EP_EFFECTS | EP_MODEL;
    for (int i = 0; i < r_edictCount; i++) {
        const unsigned f = R_EdictPasses(i);
        // This test has to come before the next one: a null slot has the word 0, which also lacks
        // EP_MODE0, and would end the loop early.
        if (!(f & EP_PRESENT))
            continue;
        // The list is sorted opaque first, so the first edict with another rendermode ends the
        // work. A mode 0 edict that is fading still has this flag and does write depth.
        if (!(f & EP_MODE0))
            break;
        // All three flags are needed, so edicts with negative effects and sprites leave no depth.
        if ((f & drawn) == drawn)
            R_Edict_DrawModelToDepthBuffer(r_edicts[i]);
    }
    Mod_EndModelPass();
    glEnable(GL_TEXTURE_2D);
    GL_CheckError("R_RenderEdictsToDepthBuffer");
}

void R_DrawStaticShadowCasters()
{
    if (!R_EdictPassesOn())
        return;
    for (int i = 0; i < r_edictCount; i++) {
        const Edict *e = r_edicts[i];
        // Visibility is left out on purpose of the test: an edict outside the view still casts.
        // The fields are read directly, as no flag word covers bit 8.
        if (e && e->modeltype == 1 && (e->renderfx & 8))
            R_Edict_DrawModelShadow(e);
    }
}

// Counts by the same flag that R_DrawDynamicShadowCasters draws by, so a count of 0 means that
// call would draw nothing.
int R_CountDynamicShadowCasters()
{
    if (!R_EdictPassesOn())
        return 0;
    int n = 0;
    for (int i = 0; i < r_edictCount; i++)
        n += (R_EdictPasses(i) & EP_CASTER) != 0;
    return n;
}

void R_DrawDynamicShadowCasters()
{
    if (!R_EdictPassesOn())
        return;
    for (int i = 0; i < r_edictCount; i++)
        if (R_EdictPasses(i) & EP_CASTER)
            R_Edict_DrawModelShadow(r_edicts[i]);
}

int R_CountShadowReceivers()
{
    if (!R_EdictPassesOn())
        return 0;
    int n = 0;
    for (int i = 0; i < r_edictCount; i++)
        n += (R_EdictPasses(i) & EP_RECEIVER) != 0;
    return n;
}

void R_DrawShadowReceivers()
{
    if (!R_EdictPassesOn())
        return;
    // The maps are in landscape-relative space; the receivers' positions are world positions.
    // Every unit the receiver pass projects through (as Mod_DrawModelShadowReceiver counts them)
    // takes the offset once.
    float centre[2];
    R_World_GetCentre(centre);
    const int units = r_shadows->integer > 1 && glCaps.textureUnits >= 2 ? 2 : 1;
    // Counts down so that unit 0 is the active one when the loop ends; the loop that pops the
    // matrices does the same.
    for (int u = units - 1; u >= 0; u--) {
        GL_SetTextureUnit(u);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        // GL multiplies on the right, so the offset reaches the coordinates before the projection
        // already in the matrix. A receiver at x 1000 with the centre at 600 is looked up at 400.
        glTranslatef(-centre[0], -centre[1], 0);
    }
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < r_edictCount; i++)
        if (R_EdictPasses(i) & EP_RECEIVER)
            R_Edict_DrawModelShadowReceive(r_edicts[i]);
    for (int u = units - 1; u >= 0; u--) {
        GL_SetTextureUnit(u);
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
}

// ---------------------------------------------------------------------------------------------
// Sprite quads

static void R_FillQuadCoords(float quad[4][5])
{
    // In the corner order of R_SpriteCorners: top left, top right, bottom right, bottom left, with
    // t = 1 at the top. These never change, so each quad is filled once.
    static const float st[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; i++) {
        quad[i][0] = st[i][0];
        quad[i][1] = st[i][1];
    }
}

// The frame to show; a frame past the end is logged under the caller's name and clamped.
static int R_SpriteFrame(const re_texture_t *t, int frame, const char *message)
{
    // Frame 7 of a texture with 4 frames is logged and becomes 3. A frame count of 0 gives -1,
    // which the last line turns into 0.
    if (frame < 0)
        frame = (int)floorf(t->currentFrame);
    if (frame >= t->frameCount) {
        ri.debug_printf(message, frame);
        frame = t->frameCount - 1;
    }
    return frame < 0 ? 0 : frame;
}

static void R_SpriteCorners(const re_texture_t *t, const float *origin, const float *angles, const float *scale,
                            float quad[4][5])
{
    // Scale component 0 stretches the height and component 1 the width. A 64 by 32 texture without
    // scale gets h = 16 and w = 32, half sizes measured from the centre.
    const float h = t->height / 2.0f * (scale ? scale[0] : 1.0f);
    const float w = t->width / 2.0f * (scale ? scale[1] : 1.0f);
    float U[3], R[3];
    if (!angles) {
        memcpy(U, r_camera.up, sizeof(U));
        memcpy(R, r_camera.right, sizeof(R));
    } else {
        // With angles, the first vector they give is the quad's fixed long axis. The cross product
        // with the camera's forward vector gives a side at right angles to both, so the quad turns
        // about its axis towards the viewer.
        Com_AnglesToVectors(angles, U, nullptr, nullptr);
        const float *f = r_camera.forward;
        R[0] = f[1] * U[2] - f[2] * U[1];
        R[1] = f[2] * U[0] - f[0] * U[2];
        R[2] = f[0] * U[1] - f[1] * U[0];
        Vec_Normalize(R);
    }
    const float su[4] = {1, 1, -1, -1}, sr[4] = {-1, 1, 1, -1};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
            quad[i][2 + k] = origin[k] + U[k] * h * su[i] + R[k] * w * sr[i];
}

void R_DrawSprite(const re_texture_t *t, const float *origin, const float *angles, const float scale[2], int frame)
{
    if (!r_spriteQuadFilled) {
        R_FillQuadCoords(r_spriteQuad);
        r_spriteQuadFilled = true;
    }
    frame = R_SpriteFrame(t, frame, "R_DrawSprite: no such frame %d\n");
    R_SpriteCorners(t, origin, angles, scale, r_spriteQuad);
    // With no buffer bound, GL takes the array pointer below as an address in memory and not as an
    // offset into a buffer.
    GL_SetBuffers(0, 0);
    GL_SetTextureUnit(0);
    GL_BindTexture2D(t->frames ? t->frames[frame] : 0);
    // The format is two texture coordinates and three position values, tightly packed, which is
    // exactly the row layout of the quad.
    glInterleavedArrays(GL_T2F_V3F, 0, r_spriteQuad);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    r_frame.polygons++;
    r_frame.drawCalls++;
    if (r_showtris->integer) {
        const uint32_t state = GL_GetState();
        R_BindTexture(&r_whiteTexture);
        GL_State(0x10000 | 0x1000 | 0x100);
        // Squeezes the outline to the nearest depth so that it shows over the scene; the full
        // range and the saved state are put back afterwards.
        glDepthRange(0, 0);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        r_frame.polygons++;
        r_frame.drawCalls++;
        glDepthRange(0, 1);
        GL_State(state);
    }
    // The interleaved call switched the colour and normal arrays off and the rest of the
    // renderer expects the coordinate and vertex arrays on, as they are.
}

void R_DrawSpriteBatch(const re_texture_t *t, const float *origin, const float *angles, const float scale[2],
                       const float rgba[4], uint32_t state, int frame)
{
    if (!r_spriteBatchQuadFilled) {
        R_FillQuadCoords(r_spriteBatchQuad);
        r_spriteBatchQuadFilled = true;
    }
    frame = R_SpriteFrame(t, frame, "R_DrawSpriteBatch: no such frame %d\n");
    R_SpriteCorners(t, origin, angles, scale, r_spriteBatchQuad);
    cRenderBatch *b = RB_Get3DBatch();
    // Texture and state are set before Begin, so the four vertices belong to them. No GL call is
    // made here and the frame's draw counters are left alone.
    b->SetTexture(t->frames ? t->frames[frame] : 0);
    b->SetState(state);
    b->Begin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        b->Color4fv(rgba);
        b->TexCoord2f(r_spriteBatchQuad[i][0], r_spriteBatchQuad[i][1]);
        b->Vertex3fv(&r_spriteBatchQuad[i][2]);
    }
}
