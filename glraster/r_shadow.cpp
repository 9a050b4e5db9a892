// Shadow maps over two render targets. A target's context has GL state of its own, which the
// state cache does not mirror: the cache is reset on entering a target and again on leaving.
#include "r_shadow.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "mathlib.h"
#include "r_backend.h"
#include "r_edicts.h"
#include "r_frame.h"
#include "r_main.h"
#include "r_math.h"
#include "r_rendertarget.h"
#include "r_vegetation.h"
#include "r_world.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <cmath>
#include <cstring>

// Draws shadow casters as seen from the light into one or two textures, then darkens the receivers
// by projecting those textures onto them. R_Shadow_CreateTargets makes the targets,
// R_Shadow_RenderMaps fills them, and R_Shadow_Project blends them over the scene. The light's
// projection and view matrices are shared statics set while rendering the maps and read again when
// projecting, so the maps must come first. The static map is redrawn when the light or the
// vegetation changes, the dynamic one on each pass that has casters.
static RenderTarget *shadow_static, *shadow_dynamic;
static bool shadow_staticOk, shadow_dynamicOk;
static bool shadow_dynamicFailed; // not tried again until the targets are made anew
static bool shadow_dynamicDrawn;  // the dynamic map holds casters of an earlier frame
static float shadow_lastLight[3];
static double shadow_projection[16], shadow_lightView[16];
static float shadow_color[4];

RenderTarget *R_Shadow_Target(bool dynamic, bool *ok)
{
    if (ok)
        *ok = dynamic ? shadow_dynamicOk : shadow_staticOk;
    return dynamic ? shadow_dynamic : shadow_static;
}

// The target's own state, set once after creation (the target keeps it between renders).
static void Shadow_TargetState(RenderTarget *t)
{
    glScissor(0, 0, t->width, t->height);
    glViewport(0, 0, t->width, t->height);
    glClearColor(0, 0, 0, 0);
    // The targets are created without RT_ALPHA, so there is no alpha to write.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDepthMask(GL_TRUE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha at or below r_alpharef are dropped, so a cut-out texture casts the
    // shadow of its outline and not of its whole polygon.
    glAlphaFunc(GL_GREATER, r_alpharef->value);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

static bool Shadow_Create(RenderTarget **target, int size, const char *failure)
{
    *target = new RenderTarget(size, size, RT_DEPTH | RT_TEXTURE_2D | RT_MIPMAP, true);
    // A failed target is deleted and its pointer set back to null, so elsewhere a non-null pointer
    // means a target that was created.
    if (!(*target)->Create()) {
        ri.Con_Printf("%s", failure);
        R_PrintLastError();
        delete *target;
        *target = nullptr;
        return false;
    }
    // Starts the map out black, which darkens nothing when projected, so it can be used before any
    // caster is drawn.
    if ((*target)->BeginRender()) {
        Shadow_TargetState(*target);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        (*target)->EndRender();
    }
    return true;
}

static int Shadow_Size()
{
    int size = r_shadowResolution->integer;
    if (size > glConfig.maxTextureSize) {
        ri.Con_Printf("^3WARNING: Requested render target size is larger than max 2D texture size\n");
        size = glConfig.maxTextureSize;
    }
    return size;
}

static void Shadow_CreateDynamic()
{
    if (!shadow_dynamic &&
        !Shadow_Create(&shadow_dynamic, Shadow_Size(), "^3Failed to create dynamic shadow render target\n"))
        shadow_dynamicFailed = true;
    shadow_dynamicOk = shadow_dynamic != nullptr;
    shadow_dynamicDrawn = false;
}

void R_Shadow_CreateTargets()
{
    shadow_staticOk = shadow_dynamicOk = false;
    // Projecting both maps in one pass takes two texture units and the add mode, so without them
    // no map is made at all.
    if (!glCaps.texEnvCombine || !glCaps.texEnvAdd || glCaps.textureUnits < 2 || !r_shadows->integer)
        return;
    // An existing target is kept, so a new r_shadowResolution takes effect only after
    // R_Shadow_FreeTargets.
    if (!shadow_static && !Shadow_Create(&shadow_static, Shadow_Size(), "^3Failed to create static shadow render target\n"))
        return;
    shadow_staticOk = shadow_static != nullptr;
    shadow_dynamicFailed = false;
    if (r_shadows->integer >= 2)
        Shadow_CreateDynamic();
    // Far from any ordinary light position, so the next R_Shadow_RenderMaps sees a move and fills
    // the new static map.
    shadow_lastLight[0] = shadow_lastLight[1] = shadow_lastLight[2] = 999999;
}

void R_Shadow_FreeTargets()
{
    delete shadow_static;
    delete shadow_dynamic;
    shadow_static = shadow_dynamic = nullptr;
    shadow_staticOk = shadow_dynamicOk = false;
}

static void Shadow_Setup(const re_view_t *view)
{
    float half[2], centre[2];
    R_World_GetHalfSize(half);
    R_World_GetCentre(centre);
    const float light[3] = {view->lightOrigin[0] + centre[0], view->lightOrigin[1] + centre[1], view->lightOrigin[2]};
    // The light's distance from the world origin plus the larger half size: a light at (300, 0,
    // 400) with half sizes 1000 and 800 gives 500 + 1000 = 1500.
    const double farPlane = sqrt((double)light[0] * light[0] + (double)light[1] * light[1] +
                                 (double)light[2] * light[2]) +
                            (half[0] > half[1] ? half[0] : half[1]);
    // A field of 70 degrees both ways. right is 4 x tan 35, about 2.80, so m[0] and m[5] come to
    // about 1.43 whatever the near distance.
    const double nearPlane = 4, right = nearPlane * tan(35 * M_PI / 180), top = right; // square targets
    double *m = shadow_projection;
    memset(m, 0, sizeof(shadow_projection));
    m[0] = nearPlane / right;
    m[5] = nearPlane / top;
    // Column-major, as glLoadMatrixd expects. m[10] and m[14] take the near plane to depth -1 and
    // the far plane to 1, and the -1 in m[11] makes the distance in front of the light the
    // perspective divisor.
    m[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    m[11] = -1;
    m[14] = -2 * farPlane * nearPlane / (farPlane - nearPlane);
    // From the light origin towards the origin of landscape-relative space.
    float toCentre[3] = {-view->lightOrigin[0], -view->lightOrigin[1], -view->lightOrigin[2]};
    float angles[3];
    Com_VectorToAngles(toCentre, angles);
    angles[1] = 0;
    R_ViewMatrix(-angles[1], -angles[0], -angles[2], view->lightOrigin, shadow_lightView);
    // The map holds the amount of light to take away. Ambient 0.4 gives (1 - 0.4) x 0.5 = 0.3,
    // which leaves a receiver 0.7 of its colour; ambient 1 gives no shadow.
    for (int i = 0; i < 3; i++)
        shadow_color[i] = (1 - view->lightAmbient[i]) * 0.5f;
    shadow_color[3] = 1;
}

static void Shadow_RenderMap(RenderTarget *t, void (*drawCasters)(), const char *tag)
{
    // If the target cannot be entered, the map keeps its earlier contents.
    if (!t->BeginRender())
        return;
    GL_ResetStateCache();
    // The casters' drawing may have changed the state of this context since the last map, so it is
    // set again, which also picks up a changed r_alpharef.
    Shadow_TargetState(t);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(shadow_projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(shadow_lightView);
    float centre[2];
    R_World_GetCentre(centre);
    // Casters are placed in world space, while the light view is relative to the landscape centre,
    // so the centre is taken off here.
    glTranslatef(-centre[0], -centre[1], 0);
    glColor4fv(shadow_color);
    drawCasters();
    // Waits until the casters are drawn before the target is left and its image used as a texture.
    glFinish();
    t->EndRender();
    GL_ResetStateCache();
    GL_CheckError(tag);
}

static void Shadow_StaticCasters()
{
    R_DrawStaticShadowCasters();
    R_Vegetation_DrawShadows();
}

void R_Shadow_RenderMaps()
{
    if (!R_World_IsLoaded() && !R_CountShadowReceivers())
        return;
    if (!shadow_staticOk || !r_shadows->integer)
        return;
    // r_shadows raised to 2 inside a level: the dynamic map joins, the static one stays.
    if (r_shadows->integer >= 2 && !shadow_dynamic && !shadow_dynamicFailed)
        Shadow_CreateDynamic();
    const re_view_t *view = rb.ExecutingView();
    // Needed even when no map is redrawn, since R_Shadow_Project reads the matrices set here.
    Shadow_Setup(view);
    bool moved = false;
    // Compared axis by axis with a small tolerance, so rounding noise in the light origin does not
    // cause a redraw.
    for (int i = 0; i < 3; i++)
        moved |= fabsf(view->lightOrigin[i] - shadow_lastLight[i]) > 0.001f;
    if (r_vegetationChanged || moved) {
        // Cleared only when the redraw is due: the returns above leave the flag set, so a change
        // made while shadows are off is still drawn later.
        r_vegetationChanged = false;
        memcpy(shadow_lastLight, view->lightOrigin, sizeof(shadow_lastLight));
        ri.debug_printf("Updating static shadow map\n");
        Shadow_RenderMap(shadow_static, Shadow_StaticCasters, "R_RenderStaticShadowmap");
    }
    if (r_shadows->integer >= 2 && shadow_dynamicOk) {
        if (R_CountDynamicShadowCasters()) {
            Shadow_RenderMap(shadow_dynamic, R_DrawDynamicShadowCasters, "R_RenderDynamicShadowmap");
            shadow_dynamicDrawn = true;
        } else if (shadow_dynamicDrawn) {
            // The last casters left the view: their shadows must not stay frozen where they were.
            Shadow_RenderMap(shadow_dynamic, [] {}, "R_RenderDynamicShadowmap");
            shadow_dynamicDrawn = false;
        }
    }
}

// bias x projection x light view, on the current unit's texture matrix.
static void Shadow_TextureMatrix()
{
    // The last matrix multiplied is applied first: light view, projection, then the bias. After
    // the divide, positions from -1 to 1 become 0 to 1, so the middle of the light's view lands on
    // 0.5. The incoming coordinates must be relative to the landscape centre, as the light view
    // is.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0.5f, 0.5f, 0);
    glScalef(0.5f, 0.5f, 1);
    glMultMatrixd(shadow_projection);
    glMultMatrixd(shadow_lightView);
    glMatrixMode(GL_MODELVIEW);
}

static void Shadow_BindUnit(int unit, RenderTarget *t, int envMode)
{
    // The enable, the binding, the environment mode and the texture matrix all belong to the
    // active unit, so it is selected first.
    GL_SetTextureUnit(unit);
    glEnable(GL_TEXTURE_2D);
    t->Bind(GLW_FRONT_LEFT_ARB);
    GL_TexEnv(envMode);
    Shadow_TextureMatrix();
}

static void Shadow_ReleaseUnit(int unit, RenderTarget *t)
{
    GL_SetTextureUnit(unit);
    // Frees the pbuffer for the next rendering into it. The identity matrix and GL_MODULATE then
    // keep the projection from affecting later drawing on this unit.
    t->Release(GLW_FRONT_LEFT_ARB);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    GL_TexEnv(GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
}

void R_Shadow_Project()
{
    if (!R_World_IsLoaded() && !R_CountShadowReceivers())
        return;
    const int mode = r_shadows->integer;
    if (mode <= 0)
        return;
    const bool two = mode >= 2 && shadow_dynamicOk && shadow_staticOk;
    if (!two && !shadow_staticOk)
        return;
    // The receiver's colour is multiplied by 1 minus the map's. With two maps the sum counts: 0.3
    // from each makes 0.6 and leaves 0.4.
    GL_State(0x41); // blend (ZERO, ONE_MINUS_SRC_COLOR)
    // One map: the static one on unit 0. Two: the static map added on unit 1 over the dynamic.
    if (two) {
        Shadow_BindUnit(0, shadow_dynamic, GL_REPLACE);
        Shadow_BindUnit(1, shadow_static, GL_ADD);
    } else {
        Shadow_BindUnit(0, shadow_static, GL_REPLACE);
    }
    const int units = two ? 2 : 1;
    if (r_drawWorld->integer && R_World_IsLoaded())
        R_World_DrawTerrainPositions(units);
    R_DrawShadowReceivers(); // they subtract the landscape centre themselves
    // Unit 1 goes first, so that unit 0 is the active one afterwards.
    if (two)
        Shadow_ReleaseUnit(1, shadow_static);
    Shadow_ReleaseUnit(0, two ? shadow_dynamic : shadow_static);
    GL_CheckError(two ? "R_RenderShadows2" : "R_RenderShadows1");
}
