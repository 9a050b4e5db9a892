// The frame bracket, the camera and projection, the view record, "select" and the
// world-to-screen projection.
#include "r_frame.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "kexception.h"
#include "r_backend.h"
#include "r_bloom.h"
#include "r_draw2d.h"
#include "r_edicts.h"
#include "r_effects.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_math.h"
#include "r_model.h"
#include "r_particles.h"
#include "r_sky.h"
#include "r_vegetation.h"
#include "r_world.h"
#include "worlddesc.h"
#include <GL/glu.h>
#include <cmath>
#include <cstring>

// Runs one renderer frame between RE_BeginFrame and RE_EndFrame and holds the camera it is drawn
// with. RE_BeginFrame advances time, applies changed console variables, copies r_camera and the
// level's light into the view record, then starts particles, effects and bloom; RE_EndFrame draws
// the batches, swaps and closes the bracket. RE_SetCamera writes only to r_camera and
// r_frame.viewChanged itself, so a camera set after RE_BeginFrame reaches RE_WorldToScreen at once
// but a view record only at the next R_SetupViewRecord.
re_frame_t r_frame;
re_camera_t r_camera;

enum {
    FOCUS_PAUSED = 1,
    FOCUS_UI = 2,
};

// Depth range in world units. The ratio of 64000 to 1 spends most depth precision close to the
// eye; raising the near distance helps far surfaces more than lowering the far one.
static const double R_NEAR = 0.5;
static const double R_FAR = 32000.0;

static bool R_TimeStands(int focus)
{
    return focus == FOCUS_PAUSED || focus == FOCUS_UI;
}

// Multisampling can only be switched on a multisample pixel format.
static void R_CheckFsaa()
{
    if (!r_fsaa->modified)
        return;
    if (glConfig.multisample) {
        if (r_fsaa->integer > 0)
            glEnable(GL_MULTISAMPLE_ARB);
        else
            glDisable(GL_MULTISAMPLE_ARB);
    } else if (r_fsaa->integer > 0 && !r_fsaaSamples->latchedString) {
        // Reached when FSAA is wanted without a multisample format and no new r_fsaaSamples value
        // is latched. A count below 2 cannot give multisampling, so the message asks for a higher
        // one; otherwise the count itself is reported as unsupported.
        if (r_fsaaSamples->integer < 2)
            ri.Con_PrintfNoRedraw("Set r_fsaaSamples to the value of 2 or higher, and restart\n");
        else
            ri.Con_PrintfNoRedraw("%dx FSAA is not supported, try lower sample count\n", r_fsaaSamples->integer);
        ri.Cvar_ForceSet("r_fsaa", "0");
    }
    // Cleared after the ForceSet, so that forcing the value to 0 does not bring the check and its
    // message back next frame.
    r_fsaa->modified = 0;
}

// Runs before R_SetupViewRecord in the same frame, so a new projection or overbright scale is
// already in the record that frame is drawn from.
static void R_CheckChangedVariables()
{
    R_CheckFsaa();
    if (r_fsaaHint->modified) {
        if (glConfig.multisampleFilterHint)
            glHint(GL_MULTISAMPLE_FILTER_HINT_NV, r_fsaaHint->integer > 0 ? GL_NICEST : GL_FASTEST);
        r_fsaaHint->modified = 0;
    }
    if (r_textureMode->modified) {
        GL_SetTextureFilter(r_textureMode->string);
        r_textureMode->modified = 0;
    }
    if (r_textureAnisotropy->modified) {
        GL_SetAnisotropy(r_textureAnisotropy->integer);
        r_textureAnisotropy->modified = 0;
    }
    // R_BuildGammaTables clears the modified flag itself, after it has clamped the value.
    if (r_gamma->modified)
        R_BuildGammaTables();
    if (r_fov->modified) {
        // A zero angle would make the view width zero and R_SetupProjection divide by it, so 90 is
        // forced before the projection is rebuilt.
        if (r_fov->value <= 0.0f)
            ri.Cvar_ForceSetInteger("fov", 90);
        R_SetupProjection();
        r_fov->modified = 0;
    }
    Cvar *const techniqueVars[] = {r_water,    r_watersurf, r_reflections,  r_detailTextures,
                                   r_forceSinglePassShaders, r_lightmap, r_modelLighting};
    bool changed = false;
    // One changed variable reselects the world, water and model techniques together. The flags are
    // only read here, because the messages below still need to know which variable changed; they
    // are cleared together afterwards.
    for (Cvar *v : techniqueVars)
        changed = changed || v->modified;
    if (changed) {
        R_World_SelectTechnique();
        R_World_SelectWaterTechnique();
        R_SelectModelTechnique();
        if (r_modelLighting->modified && r_modelLighting->integer >= 2 && r_hwClass == HWCLASS_LOW)
            ri.Con_PrintfNoRedraw("Bumpmapping is not supported\n");
        if (r_watersurf->modified && r_hwClass < HWCLASS_HIGH)
            ri.Con_PrintfNoRedraw("Water surf effect is not supported\n");
        for (Cvar *v : techniqueVars)
            v->modified = 0;
    }
}

void RE_BeginFrame(int msec, int focus, bool uiOnly)
{
    // Brackets do not nest: inFrame stays set until RE_EndFrame, after a UI-only begin as well.
    if (r_frame.inFrame)
        KEXCEPTION("BeginFrame called, but already in frame rendering process");
    r_frame.startTime = ri.Sys_GetTime();
    r_frame.inFrame = true;
    r_frame.drawCalls = 0;
    r_frame.polygons = 0;
    r_frame.focus = focus;
    // Set even while time stands, so code that must freeze has to look at focus and not at
    // frameTime. A msec of 16 gives 0.016 seconds.
    r_frame.frameTime = msec * 0.001f;
    if (!R_TimeStands(focus)) {
        r_frame.time += r_frame.frameTime;
        R_AnimateTextures();
    }
    if (!uiOnly) {
        R_UpdateEdicts();
        R_Vegetation_Update();
        R_CheckChangedVariables();
    }

    rb.BeginFrame(uiOnly);
    R_ResetColorIndex();
    RE_SetColorIndex(55, 1.0f);
    // Must follow R_CheckChangedVariables, which may rewrite r_camera.projection and the
    // overbright scale that are copied here.
    R_SetupViewRecord(rb.View());

    if (uiOnly) {
        rb.Projection(true);
        rb.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // They stand still by the frame's focus themselves, and still queue their drawing.
    R_RunParticles();
    R_RunTempEffects();
    rb.Projection(false);
    if (r_bloom->integer)
        rb.Bloom();
    // The clear comes after the bloom pass, so anything that pass leaves in the colour and depth
    // buffers is wiped before the world is drawn. The overlay is issued after the clear for the
    // same reason.
    rb.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (r_bloom->integer)
        R_DrawBloomOverlay();
}

void RE_DrawWorld()
{
    rb.DrawWorld();
    // The luminary needs a loaded level that defines one; the null test on r_worldDesc must stay
    // ahead of the luminaryType test.
    if (r_nosky->value == 0.0f && r_worldDesc && r_worldDesc->luminaryType != 0 && r_drawSun->integer)
        R_DrawLuminary(r_worldDesc->lightOrigin);
}

void RE_DrawFade()
{
    R_DrawFade();
}

// The world point under the cursor, from the matrices and depth the last frame left in GL.
static void R_UnprojectCursor()
{
    double modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    float x = 0, y = 0;
    ri.IN_GetCursorPos(&x, &y);
    // Flips the cursor to GL's window coordinates, which count y from the bottom: on a 768 high
    // window, 100 becomes 668.
    y = (float)glConfig.height - y;
    // 1.0 is the far plane, so if the read yields nothing the point is still unprojected, onto
    // that plane.
    float depth = 1.0f;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glReadPixels((GLint)x, (GLint)y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    double wx, wy, wz;
    if (gluUnProject(x, y, depth, modelView, projection, viewport, &wx, &wy, &wz) == GL_TRUE)
        ri.Con_Printf("Select: x=%.2f y=%.2f z=%.2f\n", wx, wy, wz);
    else
        ri.Con_Printf("Select: failed\n");
    // Cleared on failure too, so each request is answered once.
    r_frame.selectPending = false;
}

void RE_EndFrame(bool uiOnly)
{
    if (!r_frame.inFrame)
        KEXCEPTION("EndFrame called not in frame rendering process");
    // Has to come before this frame's batches and the buffer swap, which would replace the
    // matrices and depth it reads.
    if (r_frame.selectPending)
        R_UnprojectCursor();
    R_DrawDisc();
    rb.DrawBatches();
    rb.SwapBuffers();
    rb.EndFrame(uiOnly);
    r_frame.inFrame = false;
    // A UI-only frame leaves the flag set, so the next full frame still learns that the camera
    // moved.
    if (!uiOnly)
        r_frame.viewChanged = false;
    if (r_stats->integer)
        ri.Con_PrintfNoRedraw("EndFrame: %d polys - %d draw calls [frame time %.3f sec, rendering %.3f sec]\n",
                              r_frame.polygons, r_frame.drawCalls, r_frame.frameTime,
                              (ri.Sys_GetTime() - r_frame.startTime) * 0.001);
}

// Treats r_fov as the full horizontal angle in degrees and derives the vertical one from the
// window's shape. With 90 degrees at 1024 by 768, tan(a) is 1 and tan(b) is 0.75, so right is 0.5,
// top is 0.375, m[0] is 1 and m[5] is about 1.333. m[0] works out as 1 / tan(a), so changing
// R_NEAR affects depth but not the field of view.
void R_SetupProjection()
{
    // A window without size counts as 1 by 1, which keeps the division by w valid.
    double w = glConfig.width > 0 ? glConfig.width : 1;
    double h = glConfig.height > 0 ? glConfig.height : 1;
    double a = r_fov->value * 3.14159265358979323846 / 360.0;
    double b = atan(h * tan(a) / w);
    double right = 0.5 * tan(a), left = -right;
    double top = 0.5 * tan(b), bottom = -top;
    double *m = r_camera.projection;
    memset(m, 0, sizeof(r_camera.projection));
    m[0] = 1.0 / (right - left);
    m[5] = 1.0 / (float)(top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    // With m[14] this maps the near distance to depth -1 and the far distance to +1: at eye z -0.5
    // the clip z is -0.5 and w is 0.5.
    m[10] = -(R_FAR + R_NEAR) / (R_FAR - R_NEAR);
    // Makes clip w the distance in front of the eye, the value whose sign RE_WorldToScreen tests.
    m[11] = -1.0;
    m[14] = -2.0 * R_FAR * R_NEAR / (R_FAR - R_NEAR);
    // The frustum depends on projection and camera alike, so RE_SetCamera rebuilds it as well.
    R_SetupFrustum();
}

void RE_SetCamera(const float origin[3], const float angles[3])
{
    for (int i = 0; i < 3; i++) {
        r_camera.origin[i] = origin[i];
        r_camera.angles[i] = angles[i];
    }
    R_ViewMatrix(-angles[1], -angles[0], -angles[2], origin, r_camera.modelView);
    const double *m = r_camera.modelView;
    // The matrix is stored by columns, so element 4 * i + row walks along a row, and the rows of
    // the view rotation are the camera's axes in world space. GL looks down negative z, hence the
    // minus for forward.
    for (int i = 0; i < 3; i++) {
        r_camera.right[i] = (float)m[4 * i];
        r_camera.up[i] = (float)m[4 * i + 1];
        r_camera.forward[i] = (float)-m[4 * i + 2];
    }
    R_SetupFrustum();
    r_frame.viewChanged = true;
}

// Writes three floats only; callers with a four-float target set the last one themselves.
static void R_Copy3(float *out, const float *in, float scale = 1.0f)
{
    for (int i = 0; i < 3; i++)
        out[i] = in[i] * scale;
}

void R_SetupViewRecord(re_view_t *view)
{
    static const WorldDesc none = {};
    // Without a level the record is filled from a zeroed description, so the code below needs no
    // null tests.
    const WorldDesc *w = r_worldDesc ? r_worldDesc : &none;
    R_SkyMatrix(w->skyAngle[0], w->skyAngle[1], w->skyAngle[2], r_camera.origin, r_camera.skyMatrix);

    R_Copy3(view->origin, r_camera.origin);
    R_Copy3(view->forward, r_camera.forward);
    R_Copy3(view->right, r_camera.right);
    R_Copy3(view->up, r_camera.up);
    memcpy(view->modelView, r_camera.modelView, sizeof(view->modelView));
    memcpy(view->projection, r_camera.projection, sizeof(view->projection));
    float centre[2];
    R_World_GetCentre(centre);
    R_Copy3(view->lightPosition, w->lightOrigin);
    view->lightPosition[0] += centre[0];
    view->lightPosition[1] += centre[1];
    view->lightPosition[3] = 1;
    R_Copy3(view->lightOrigin, w->lightOrigin);
    view->lightOrigin[3] = 1;
    // Darkens the light by what the gamma table's shift gives back: with one overbright bit the
    // scale is 0.5, so 0.8 is stored as 0.4 and the shift doubles it.
    float scale = r_gammaState.overbrightScale;
    R_Copy3(view->lightDiffuse, w->lightDiffuse, scale);
    view->lightDiffuse[3] = 1;
    R_Copy3(view->lightAmbient, w->lightAmbient, scale);
    view->lightAmbient[3] = 0;
    R_Copy3(view->lightLuminary, w->lightLuminary, scale);
    view->lightLuminary[3] = 1;
    R_Copy3(view->skyAngle, w->skyAngle);
    R_Copy3(view->waterOffset, w->waterOffset);
    view->time = r_frame.time;
    R_Copy3(view->waterColor, w->waterColor);
    view->waterAlpha = r_wateralpha->value;
}

void R_SetDiffuseColor()
{
    glColor4fv(rb.ExecutingView()->lightDiffuse);
}

bool RE_WorldToScreen(const float point[3], float *x, float *y)
{
    const double *mv = r_camera.modelView, *p = r_camera.projection;
    // A point behind the eye (clip w <= 0) has no place on the screen.
    double eye[4];
    for (int r = 0; r < 4; r++)
        eye[r] = mv[r] * point[0] + mv[4 + r] * point[1] + mv[8 + r] * point[2] + mv[12 + r];
    double clipW = p[3] * eye[0] + p[7] * eye[1] + p[11] * eye[2] + p[15] * eye[3];
    // Written as a negated comparison so that a NaN is rejected too. On a false return x and y are
    // left untouched.
    if (!(clipW > 0.0))
        return false;
    const GLint viewport[4] = {0, 0, glConfig.width, glConfig.height};
    double wx, wy, wz;
    // gluProject does not clip, so a point in front of the eye but beside the window still returns
    // true with coordinates outside it. The y it gives counts from the bottom.
    if (gluProject(point[0], point[1], point[2], mv, p, viewport, &wx, &wy, &wz) != GL_TRUE)
        return false;
    // Either output may be null when the caller wants only the other or just the visibility
    // answer.
    if (x)
        *x = (float)wx;
    if (y)
        *y = (float)wy;
    return true;
}

// Only notes the request; RE_EndFrame carries it out at a point where GL's matrices and depth can
// be read.
void Select_f()
{
    r_frame.selectPending = true;
}
