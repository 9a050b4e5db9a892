// OpenGL start and stop on the engine's main window.
#include "gl_init.h"
#include "gl_extensions.h"
#include "gl_state.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_main.h"
#include "r_textures.h"
#include <GL/glu.h>
#include <cctype>
#include <cstdio>
#include <cstring>

// Outlives a single start. R_InitOpenGL fills it and R_ShutdownOpenGL nulls the handles and
// extension lists, while the vendor and renderer strings stay as the first start wrote them.
glconfig_t glConfig;

// Asked for on the first start; each later start asks for what the previous one obtained.
static glwPixelFormat_t gl_pfd;
// Stays true once set, so r_displayBpp shapes the descriptor on the first start only; on later
// starts its new value reaches just the display mode change.
static bool gl_pfdFilled;
static int gl_pixelFormat;
static bool gl_reportPrinted;
static bool gl_unsupportedPrinted;

// Writes the request, not the result: R_InitOpenGL later overwrites the same record with the
// format the window really got. The memset matters because the fields not set here must read as
// zero.
static void GL_FillPixelFormat(int colorBits)
{
    memset(&gl_pfd, 0, sizeof(gl_pfd));
    gl_pfd.size = sizeof(gl_pfd);
    gl_pfd.version = 1;
    gl_pfd.flags = GLW_PFD_DOUBLEBUFFER | GLW_PFD_DRAW_TO_WINDOW | GLW_PFD_SUPPORT_OPENGL | GLW_PFD_GENERIC_ACCELERATED;
    gl_pfd.pixelType = GLW_PFD_TYPE_RGBA;
    gl_pfd.colorBits = (uint8_t)colorBits;
    gl_pfd.alphaBits = 8;
    gl_pfd.depthBits = 24;
    gl_pfd.stencilBits = 0;
}

static void R_PrintResult(bool ok)
{
    ri.Con_Printf(ok ? "success\n" : "failed\n");
}

// Gives the next lower sample count to try: halves above 8, steps down by 2 from there, and stops
// at 0. So 16 goes 8, 6, 4, 2, 0, and a count of 1 gives 0 rather than -1.
int R_NextFsaaSamples(int count)
{
    int next = count > 8 ? count / 2 : count - 2;
    return next < 0 ? 0 : next;
}

// Whether a multisample format is wanted and possible.
static bool R_CheckMultisample()
{
    // Fewer than two samples per pixel is no multisampling, so the driver is not even asked.
    if (r_fsaaSamples->integer < 2)
        return false;
    // Needs a current context, since WGL hands out extension entry points only then. This is why a
    // plain window and context are built first, even when multisampling is wanted.
    if (!GLW_GetProcAddress("wglChoosePixelFormatARB")) {
        ri.Con_Printf("...WGL_ARB_pixel_format not found\n");
        return false;
    }
    if (!R_ExtensionListed(glConfig.wglExtensions, "WGL_ARB_multisample")) {
        ri.Con_Printf("...WGL_ARB_multisample not found\n");
        return false;
    }
    // The filter hint is optional: without it the function still returns true, and r_menu_FsaaHint
    // records whether it was found.
    if (R_ExtensionListed(glConfig.extensions, "GL_NV_multisample_filter_hint")) {
        ri.Con_Printf("...using GL_NV_multisample_filter_hint\n");
        glConfig.multisampleFilterHint = true;
        glHint(GL_MULTISAMPLE_FILTER_HINT_NV, r_fsaaHint->integer > 0 ? GL_NICEST : GL_FASTEST);
        ri.Cvar_ForceSetInteger("r_menu_FsaaHint", 1);
    } else {
        ri.Con_Printf("...GL_NV_multisample_filter_hint not found\n");
        ri.Cvar_ForceSetInteger("r_menu_FsaaHint", 0);
    }
    ri.Con_Printf("...using WGL_ARB_multisample\n");
    ri.Con_Printf("...using WGL_ARB_pixel_format\n");
    return true;
}

// Returns 0 for no format: fewer than 2 samples asked for, no entry point, a failed call or no
// match. It reads r_fsaaSamples afresh on each call, which lets the caller's loop lower the
// variable and simply call again.
static int R_ChooseMultisampleFormat()
{
    glwChoosePixelFormatARB_t choose = (glwChoosePixelFormatARB_t)GLW_GetProcAddress("wglChoosePixelFormatARB");
    if (r_fsaaSamples->integer < 2 || !choose)
        return 0;
    // Name and value pairs, closed by a zero name. The bit depths come from gl_pfd after
    // GLW_DescribePixelFormat has updated it, so the multisample window is asked to match the
    // plain one.
    const int attribs[] = {
        GLW_DRAW_TO_WINDOW_ARB, 1,
        GLW_SUPPORT_OPENGL_ARB, 1,
        GLW_PIXEL_TYPE_ARB, GLW_TYPE_RGBA_ARB,
        GLW_ACCELERATION_ARB, GLW_FULL_ACCELERATION_ARB,
        GLW_COLOR_BITS_ARB, gl_pfd.colorBits,
        GLW_ALPHA_BITS_ARB, gl_pfd.alphaBits,
        GLW_DEPTH_BITS_ARB, gl_pfd.depthBits,
        GLW_STENCIL_BITS_ARB, gl_pfd.stencilBits,
        GLW_DOUBLE_BUFFER_ARB, 1,
        GLW_SAMPLE_BUFFERS_ARB, 1,
        GLW_SAMPLES_ARB, r_fsaaSamples->integer,
        0, 0,
    };
    const float floatAttribs[] = {0.0f, 0.0f};
    int format = 0;
    unsigned count = 0;
    // The call can succeed and still match nothing, so the count is tested as well as the result.
    if (!choose(glConfig.dc, attribs, floatAttribs, 1, &format, &count) || count == 0)
        return 0;
    return format;
}

// The string belongs to the GL and goes with the current context; it must be fetched again once
// the context is replaced.
static const char *R_ExtensionsString()
{
    return (const char *)glGetString(GL_EXTENSIONS);
}

// Null when the driver does not offer the query. Callers accept that: R_ExtensionListed treats a
// null list as having no entries, and the driver report leaves the section out.
static const char *R_WglExtensionsString()
{
    glwGetExtensionsStringARB_t get = (glwGetExtensionsStringARB_t)GLW_GetProcAddress("wglGetExtensionsStringARB");
    return get ? get(glConfig.dc) : nullptr;
}

// Windows allow one pixel format per window: a multisample format needs a new window.
static void R_RecreateWindowForMultisample(int format)
{
    // Takes down in reverse order of building: context unbound, context deleted, DC released,
    // window destroyed. Failures on the way down are only printed, but once the old window is gone
    // there is nothing to fall back on, so failures in building the new one end in Sys_Error.
    ri.Con_Printf("...reinitializing window for %dx FSAA\n", r_fsaaSamples->integer);
    if (!GLW_MakeCurrent(nullptr, nullptr))
        ri.Con_Printf("wglMakeCurrent failed\n");
    if (!GLW_DeleteContext(glConfig.context))
        ri.Con_Printf("wglDeleteContext failed\n");
    glConfig.context = nullptr;
    if (!GLW_ReleaseDC(glConfig.dc))
        ri.Con_Printf("ReleaseDC failed\n");
    glConfig.dc = nullptr;

    glwWindowState_t state;
    memset(&state, 0, sizeof(state));
    // Has to be read while the old window still exists; the new window is created from it.
    GLW_GetWindowState(glConfig.window, &state);
    GLW_DestroyWindow(glConfig.window);
    glConfig.window = GLW_CreateWindow(ri.Cvar_GetString("r_winClassName"), &state, format, &gl_pfd);
    if (!glConfig.window)
        ri.Sys_Error("CreateWindowEx failed\n");
    // Tells CreateMainWindow about the swap: it cleared the variable's modified flag before
    // starting the renderer, and afterwards adopts the handle found here if it differs from its
    // own.
    ri.Cvar_ForceSetInteger("r_hwnd", (int)glConfig.window);

    glConfig.dc = GLW_GetDC(glConfig.window);
    if (!glConfig.dc)
        ri.Sys_Error("GetDC failed\n");
    // The format must be set before the context is created, because a WGL context takes its pixel
    // format from the DC.
    if (!GLW_SetPixelFormat(glConfig.dc, format, &gl_pfd))
        ri.Sys_Error("SetPixelFormat failed\n");
    glConfig.context = GLW_CreateContext(glConfig.dc);
    if (!glConfig.context)
        ri.Sys_Error("wglCreateContext failed\n");
    if (!GLW_MakeCurrent(glConfig.dc, glConfig.context))
        ri.Sys_Error("wglMakeCurrent failed\n");
    // The cached state described the deleted context; the new one starts from GL defaults.
    GL_ClearStateCache();
    glConfig.extensions = R_ExtensionsString();
    if (!glConfig.extensions)
        ri.Sys_Error("glGetString(GL_EXTENSIONS) failed\n");
    glConfig.wglExtensions = R_WglExtensionsString();
    gl_pixelFormat = format;
    // Read by GL_SetDefaultState, which touches the multisample switches only when this is set.
    glConfig.multisample = true;
}

static void R_PrintDisplayChangeFailure(int code)
{
    switch (code) {
    case GLW_DISP_CHANGE_BADPARAM: ri.Con_Printf("bad param\n"); break;
    case GLW_DISP_CHANGE_BADFLAGS: ri.Con_Printf("bad flags\n"); break;
    case GLW_DISP_CHANGE_NOTUPDATED: ri.Con_Printf("not updated\n"); break;
    case GLW_DISP_CHANGE_BADMODE: ri.Con_Printf("bad mode\n"); break;
    case GLW_DISP_CHANGE_FAILED: ri.Con_Printf("DISP_CHANGE_FAILED\n"); break;
    case GLW_DISP_CHANGE_RESTART: ri.Con_Printf("restart required\n"); break;
    default: ri.Con_Printf("unknown error %d\n", code); break;
    }
}

// Long lists go out in pieces the console takes, one name per line.
static void R_PrintExtensionList(const char *list)
{
    char piece[1024];
    size_t len = strlen(list);
    // Steps by 1023 characters, leaving one byte for the terminator: a list of 2500 goes out as
    // 1023, 1023 and 454. A name cut at a boundary still reads whole, since no line break is added
    // between pieces. The list must not be null.
    for (size_t at = 0; at < len; at += sizeof(piece) - 1) {
        size_t n = len - at < sizeof(piece) - 1 ? len - at : sizeof(piece) - 1;
        memcpy(piece, list + at, n);
        piece[n] = 0;
        for (char *p = piece; *p; p++)
            if (*p == ' ')
                *p = '\n';
        ri.Con_Printf("%s", piece);
    }
}

// Turns a null answer into a string, so the callers can hand the result straight to a %s format.
static const char *R_GetString(GLenum name)
{
    const char *s = (const char *)glGetString(name);
    return s ? s : "";
}

// Also the place where glConfig.vendor and glConfig.renderer are filled. It runs once per process,
// and R_ClassifyRenderer works on the stored renderer name at every start.
static void R_PrintDriverReport()
{
    snprintf(glConfig.vendor, sizeof(glConfig.vendor), "%s", R_GetString(GL_VENDOR));
    snprintf(glConfig.renderer, sizeof(glConfig.renderer), "%s", R_GetString(GL_RENDERER));
    ri.Con_Printf("------ OpenGL Information ------\n");
    ri.Con_Printf("GL_VENDOR: ");
    ri.Con_Printf("%s", glConfig.vendor);
    ri.Con_Printf("\nGL_RENDERER: ");
    ri.Con_Printf("%s", glConfig.renderer);
    ri.Con_Printf("\nGL_VERSION: ");
    ri.Con_Printf("%s", R_GetString(GL_VERSION));
    ri.Con_Printf("\n\nGL_EXTENSIONS:\n");
    R_PrintExtensionList(glConfig.extensions);
    if (glConfig.wglExtensions) {
        ri.Con_Printf("\nWGL_EXTENSIONS:\n");
        R_PrintExtensionList(glConfig.wglExtensions);
    }
    ri.Con_Printf("\n");
}

static int R_GetInteger(GLenum name)
{
    // A query the driver does not know raises a GL error and leaves the variable alone, so the
    // result is then 0.
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// More than a printout: it stores the texture size limits in glConfig, so it has to run at every
// start. It must follow GL_InitExtensions, because glCaps decides which limits may be queried.
static void R_PrintPixelFormat()
{
    ri.Con_Printf("Current pixel format:\n");
    ri.Con_Printf(" GL_RED_BITS = %d\n", R_GetInteger(GL_RED_BITS));
    ri.Con_Printf(" GL_GREEN_BITS = %d\n", R_GetInteger(GL_GREEN_BITS));
    ri.Con_Printf(" GL_BLUE_BITS = %d\n", R_GetInteger(GL_BLUE_BITS));
    ri.Con_Printf(" GL_ALPHA_BITS = %d\n", R_GetInteger(GL_ALPHA_BITS));
    ri.Con_Printf(" GL_ACCUM_RED_BITS = %d\n", R_GetInteger(GL_ACCUM_RED_BITS));
    ri.Con_Printf(" GL_ACCUM_GREEN_BITS = %d\n", R_GetInteger(GL_ACCUM_GREEN_BITS));
    ri.Con_Printf(" GL_ACCUM_BLUE_BITS = %d\n", R_GetInteger(GL_ACCUM_BLUE_BITS));
    ri.Con_Printf(" GL_ACCUM_ALPHA_BITS = %d\n", R_GetInteger(GL_ACCUM_ALPHA_BITS));
    ri.Con_Printf(" GL_DEPTH_BITS = %d\n", R_GetInteger(GL_DEPTH_BITS));
    ri.Con_Printf(" GL_STENCIL_BITS = %d\n", R_GetInteger(GL_STENCIL_BITS));
    ri.Con_Printf(" GL_SAMPLE_BUFFERS_ARB = %s\n", R_GetInteger(GL_SAMPLE_BUFFERS_ARB) > 0 ? "true" : "false");
    ri.Con_Printf(" GL_SAMPLES_ARB = %d\n", R_GetInteger(GL_SAMPLES_ARB));

    glConfig.maxTextureSize = R_GetInteger(GL_MAX_TEXTURE_SIZE);
    ri.Con_Printf("Max 2D texture size = %d\n", glConfig.maxTextureSize);
    if (glCaps.cubeMap) {
        glConfig.maxCubeMapTextureSize = R_GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB);
        ri.Con_Printf("Max cubemap texture size = %d\n", glConfig.maxCubeMapTextureSize);
    }
    if (glCaps.rectangleTexture) {
        glConfig.maxRectangleTextureSize = R_GetInteger(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB);
        ri.Con_Printf("Max rectangle texture size = %d\n", glConfig.maxRectangleTextureSize);
    }
}

// Returns false when a step up to reading the GL extension string fails, which lets the caller
// close the window and report it. Later failures either have a fallback, as with multisampling and
// full screen, or stop in Sys_Error.
bool R_InitOpenGL()
{
    int colorBits = ri.Cvar_GetInteger("r_displayBpp");
    if (!colorBits)
        colorBits = 32;
    if (!gl_pfdFilled) {
        GL_FillPixelFormat(colorBits);
        gl_pfdFilled = true;
    }

    // CreateMainWindow publishes its window in this variable before it starts the renderer.
    glConfig.window = (uint32_t)ri.Cvar_GetInteger("r_hwnd");
    if (!glConfig.window) {
        ri.Con_Printf("R_InitOpenGL: r_hwnd is NULL\n");
        return false;
    }
    glConfig.width = ri.Cvar_GetInteger("r_displayWidth");
    glConfig.height = ri.Cvar_GetInteger("r_displayHeight");
    glConfig.fullscreen = ri.Cvar_GetInteger("r_fullscreen") > 0;

    ri.Con_Printf("Initializing OpenGL driver\n");
    if (!glConfig.dc) {
        ri.Con_Printf("...getting DC: ");
        glConfig.dc = GLW_GetDC(glConfig.window);
        R_PrintResult(glConfig.dc != nullptr);
        if (!glConfig.dc)
            return false;
    }

    ri.Con_Printf("...choosing pixel format: ");
    gl_pixelFormat = GLW_ChoosePixelFormat(glConfig.dc, &gl_pfd);
    R_PrintResult(gl_pixelFormat != 0);
    if (!gl_pixelFormat)
        return false;
    ri.Con_Printf("...setting pixel format: ");
    bool set = GLW_SetPixelFormat(glConfig.dc, gl_pixelFormat, &gl_pfd);
    R_PrintResult(set);
    if (!set)
        return false;
    // Replaces the request with what was obtained, for the multisample choice below and for the
    // next start. A failure here is only reported.
    if (!GLW_DescribePixelFormat(glConfig.dc, gl_pixelFormat, &gl_pfd))
        ri.Con_Printf("...DescribePixelFormat failed\n");

    ri.Con_Printf("...creating GL context: ");
    glConfig.context = GLW_CreateContext(glConfig.dc);
    R_PrintResult(glConfig.context != nullptr);
    if (!glConfig.context)
        return false;
    ri.Con_Printf("...making context current: ");
    // A context that cannot be made current is of no use, so it is deleted and the pointer cleared
    // before giving up.
    if (!GLW_MakeCurrent(glConfig.dc, glConfig.context)) {
        GLW_DeleteContext(glConfig.context);
        glConfig.context = nullptr;
        ri.Con_Printf("failed\n");
        return false;
    }
    ri.Con_Printf("success\n");
    // The extension load binds through the cache before the default state resets it.
    GL_ClearStateCache();

    ri.Con_Printf("...reading GL extensions: ");
    glConfig.extensions = R_ExtensionsString();
    R_PrintResult(glConfig.extensions != nullptr);
    if (!glConfig.extensions)
        return false;
    // Unlike the GL list, this one may be missing: the start goes on, and R_CheckMultisample then
    // finds no multisample support.
    ri.Con_Printf("...reading WGL extensions: ");
    glConfig.wglExtensions = R_WglExtensionsString();
    R_PrintResult(glConfig.wglExtensions != nullptr);

    // glConfig keeps its values across restarts, so the flags of an earlier multisample start must
    // be cleared before the new check.
    glConfig.multisample = false;
    glConfig.multisampleFilterHint = false;
    if (R_CheckMultisample()) {
        int format = R_ChooseMultisampleFormat();
        // With 6 samples wanted and none supported, this tries 4, then 2, then sets 0; the chooser
        // returns 0 for that and the loop ends with the plain window kept. The lowered count stays
        // in r_fsaaSamples, so the next start begins from it.
        while (!format && r_fsaaSamples->integer > 0) {
            int count = r_fsaaSamples->integer;
            int next = R_NextFsaaSamples(count);
            if (count > 2)
                ri.Con_Printf("...%dx FSAA not supported, trying %dx...\n", count, next);
            else
                ri.Con_Printf("...%dx FSAA not supported\n...FSAA not suppored by driver, period\n", count);
            ri.Cvar_ForceSetInteger("r_fsaaSamples", next);
            format = R_ChooseMultisampleFormat();
        }
        if (format)
            R_RecreateWindowForMultisample(format);
    }

    // Done after the multisample step, because that may have replaced the window whose handle is
    // passed here.
    if (glConfig.fullscreen) {
        ri.Con_Printf("...using colorbits of %d\n", colorBits);
        ri.Con_Printf("...calling CDS: ");
        int code = GLW_ChangeDisplayMode(glConfig.window, glConfig.width, glConfig.height, colorBits);
        if (code == GLW_DISP_CHANGE_SUCCESSFUL) {
            ri.Con_Printf("success\n");
        } else {
            ri.Con_Printf(" failed, ");
            R_PrintDisplayChangeFailure(code);
            ri.Con_Printf("...restoring display settings\n");
            GLW_RestoreDisplayMode(glConfig.window);
            // The start continues without the mode change, and R_ShutdownOpenGL will not reset a
            // display mode that was never taken.
            glConfig.fullscreen = false;
        }
    }

    if (!gl_reportPrinted) {
        R_PrintDriverReport();
        gl_reportPrinted = true;
    }

    // Counts what the context really has, alpha included: 8 + 8 + 8 + 8 gives 32. It can differ
    // from the colorBits asked for above.
    glConfig.colorBits = R_GetInteger(GL_RED_BITS) + R_GetInteger(GL_GREEN_BITS) + R_GetInteger(GL_BLUE_BITS) +
                         R_GetInteger(GL_ALPHA_BITS);

    // Must come before R_PrintPixelFormat and GL_SetDefaultState, which both consult glCaps.
    GL_InitExtensions();
    R_PrintPixelFormat();

    r_textureCounters = re_texcounters_t{};

    glConfig.quadric = gluNewQuadric();
    if (!glConfig.quadric)
        ri.Sys_Error("gluNewQuadric: out of memory\n");

    R_SaveGamma();
    GL_SetDefaultState();
    R_CreateDefaultTextures();
    R_BuildGammaTables();
    R_CreateDiscTexture();

    // Comes after the driver report because it lowercases the stored name in place.
    // CreateMainWindow then uses the resulting r_renderer to pick the hardware config it executes.
    R_ClassifyRenderer(glConfig.renderer);
    return true;
}

// Frees GL objects first, while the context is still current, then unbinds and deletes the context
// and releases the DC. The window itself is left alone; Win_Destroy takes care of that. Handles
// are nulled as they go, so a later start creates new ones.
void R_ShutdownOpenGL()
{
    ri.Con_Printf("Shutting down OpenGL subsystem\n");
    if (glConfig.quadric) {
        gluDeleteQuadric(glConfig.quadric);
        glConfig.quadric = nullptr;
    }
    R_FreeDefaultTextures();
    ri.Con_Printf("...wglMakeCurrent( NULL, NULL ): %s\n", GLW_MakeCurrent(nullptr, nullptr) ? "success" : "failed");
    if (glConfig.context) {
        ri.Con_Printf("...deleting GL context: %s\n", GLW_DeleteContext(glConfig.context) ? "success" : "failed");
        glConfig.context = nullptr;
    }
    R_RestoreGamma();
    if (glConfig.dc) {
        ri.Con_Printf("...releasing DC: %s\n", GLW_ReleaseDC(glConfig.dc) ? "success" : "failed");
        glConfig.dc = nullptr;
    }
    if (glConfig.fullscreen) {
        ri.Con_Printf("...resetting display\n");
        GLW_RestoreDisplayMode(glConfig.window);
        glConfig.fullscreen = false;
    }
    // The GL owned the extension string and its context is gone, so the pointer must not be kept.
    glConfig.extensions = nullptr;
    glConfig.wglExtensions = nullptr;
}

// Needs a current context, the size in glConfig and a filled glCaps, so it runs late in
// R_InitOpenGL.
void GL_SetDefaultState()
{
    GL_ResetStateCache();

    glClearColor(0.6f, 0.6f, 0.6f, 0.0f);
    glClearDepth(1.0);
    glColor4f(1, 1, 1, 1);
    glShadeModel(GL_SMOOTH);

    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_DITHER);
    glDisable(GL_NORMALIZE);
    glDisable(GL_AUTO_NORMAL);
    glDisable(GL_INDEX_LOGIC_OP);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);

    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a further pass over the same geometry can draw on top of the first.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // With counter-clockwise as the front and front faces culled, the triangles that show are
    // those wound clockwise on screen.
    glCullFace(GL_FRONT);
    glFrontFace(GL_CCW);

    glViewport(0, 0, glConfig.width, glConfig.height);
    glScissor(0, 0, glConfig.width, glConfig.height);
    // The test stays enabled with a rectangle covering the whole window. Since glClear obeys it
    // too, code that narrows the rectangle also narrows later clears.
    glEnable(GL_SCISSOR_TEST);

    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    if (glCaps.textureCompression)
        glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_NICEST);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is the height and top is 0, so y runs downwards: at 640 x 480, (0, 0) is the top left
    // corner and (640, 480) the bottom right.
    glOrtho(0, glConfig.width, glConfig.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glPointSize(1.0f);
    glDisable(GL_POINT_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    // Negative values pull polygons towards the viewer. Only the amount is set here; it has no
    // effect until GL_POLYGON_OFFSET_FILL is enabled.
    glPolygonOffset(-4.0f, -4.0f);
    glDisable(GL_POLYGON_OFFSET_FILL);

    GL_TexEnv(GL_MODULATE);
    GL_State(0x100);

    R_SetupProjection();

    if (glConfig.multisample) {
        if (r_fsaa->integer)
            glEnable(GL_MULTISAMPLE_ARB);
        else
            glDisable(GL_MULTISAMPLE_ARB);
        if (r_fsaaAlphaToCoverage->integer)
            glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
        else
            glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
    }

    // They stay on: the batches rely on them.
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);

    glDrawBuffer(GL_BACK);
    // Comes last because it uses the clear colour, clear depth and scissor rectangle set above.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void R_UnsupportedCardWarning()
{
    // The flag is not reset by a video restart, so the text appears once per process.
    if (gl_unsupportedPrinted)
        return;
    gl_unsupportedPrinted = true;
    ri.Con_Printf("\n\n=========================================\nYour video card is unsupported by the engine.\nMake "
                  "sure it is listed in the technical reference.\n\nThis may also happen if you have obsolete drivers "
                  "intalled.\nTry to install latest drivers for your video card.\n"
                  "=========================================\n\n");
}

// Writes into the caller's buffer, so it needs a modifiable, terminated string; a name already
// lowercased by an earlier start passes through unchanged.
void R_ClassifyRenderer(char *renderer)
{
    static const struct {
        // Two spellings to look for; b may be null. Both must be lowercase, because the name is
        // lowercased before the search.
        const char *a, *b;
        const char *family;
    } families[] = {
        {"riva tnt", nullptr, "RivaTNT"},      {"intel ", "intel(r) ", "Intel"},
        {"geforce2 mx", nullptr, "GeForce2MX"}, {"geforce4 mx", nullptr, "GeForce4MX"},
        {"geforce2", "geforce 2", "GeForce2"},  {"geforce3", "geforce 3", "GeForce3"},
        {"geforce4", "geforce 4", "GeForce4"},  {"geforcefx", "geforce fx", "GeForceFX"},
        {"geforce6", "geforce 6", "GeForce6"},  {"geforce7", "geforce 7", "GeForce7"},
        {"geforce8", "geforce 8", "GeForce8"},  {"geforce9", "geforce 9", "GeForce9"},
        {"geforce", nullptr, "GeForce"},        {"radeon", nullptr, "Radeon"},
    };
    // The cast is needed because tolower is undefined for negative values, which a plain char
    // above 127 can be.
    for (char *p = renderer; *p; p++)
        *p = (char)tolower((unsigned char)*p);
    // The first match wins, so narrow names stand before wider ones. "GeForce2 MX/AGP" becomes
    // "geforce2 mx/agp" and gives GeForce2MX; were "geforce2" listed earlier, it would give
    // GeForce2. The bare "geforce" must stay behind all the numbered families.
    for (const auto &f : families) {
        if (strstr(renderer, f.a) || (f.b && strstr(renderer, f.b))) {
            ri.Cvar_ForceSet("r_renderer", f.family);
            return;
        }
    }
    ri.debug_printf("Unknown renderer: \"%s\"\n", renderer);
    ri.Cvar_ForceSet("r_renderer", "");
}
