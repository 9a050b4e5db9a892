// The extension table walked at every OpenGL start, the hardware class rule and the choice
// of the GPU program pathway.
#include "gl_extensions.h"
#include "gl_init.h"
#include "r_main.h"
#include "r_programs.h"
#include <cctype>
#include <cstring>
#include <strings.h>

// Turns what the OpenGL driver offers into decisions the renderer can test. GL_InitExtensions
// clears glCaps and walks one row per extension; a row checks the extension list, fetches its
// entry points straight into glCaps and yields a flag. R_SetHardwareClass then weighs those flags
// against the class named in r_hardwareClass, and the resulting class picks the GPU program
// pathway. It needs a current context and the strings in glConfig, so R_InitOpenGL calls it after
// reading the extension lists and the vendor and renderer names.
re_caps_t glCaps;
uint8_t r_hwClass = HWCLASS_LOW;
// Indexed by the HWCLASS_ values, so the order must match the enum. The names are also compared
// with r_hardwareClass and written back to it.
const char *const r_hwClassNames[4] = {"unknown", "low", "medium", "high"};

// One entry point to fetch: the name asked of the driver and the place in glCaps that receives the
// pointer. A missing optional entry leaves its slot null and does not fail the row.
struct procEntry_t {
    const char *name;
    void *slot; // address of the entry-point member of glCaps
    bool required;
};
// Builds the name and the slot from the same identifier, so a member of glCaps has to be spelled
// exactly like the driver's entry point.
#define PROC(f, required) {#f, (void *)&glCaps.f, required}

// Searches with strstr, then accepts a hit only when it is bounded on both sides by a list end or
// a character up to the space. GL_EXT_texture is found inside GL_EXT_texture3D, but the following
// '3' rejects it and the search goes on. A null list, as when the WGL string could not be read,
// counts as listing nothing.
bool R_ExtensionListed(const char *list, const char *name)
{
    if (!list || !name || !*name)
        return false;
    size_t n = strlen(name);
    // Stepping over the whole hit cannot jump past a real entry: a name without spaces matches no
    // separator, so no other entry begins inside it.
    for (const char *p = list; (p = strstr(p, name)) != nullptr; p += n) {
        bool starts = p == list || (unsigned char)p[-1] <= ' ';
        // The terminating zero of the list is also below the space, which lets the last entry
        // match.
        bool ends = (unsigned char)p[n] <= ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

static bool GL_Found(const char *extension)
{
    return R_ExtensionListed(glConfig.extensions, extension);
}

// Looks every entry point up; a missing required one leaves the whole row unusable.
static bool GL_GetProcs(const char *extension, const procEntry_t *procs, size_t count)
{
    // The loop does not stop at a missing entry, so each slot is written before the result is
    // judged. An empty table succeeds, which is how GL_SimpleRow gets by with the list check
    // alone.
    bool ok = true;
    for (size_t i = 0; i < count; i++) {
        void *p = GLW_GetProcAddress(procs[i].name);
        // Copied as bytes because the slot is a function pointer of some other type, reached here
        // through a void pointer.
        memcpy(procs[i].slot, &p, sizeof(p));
        if (!p && procs[i].required)
            ok = false;
    }
    // Clearing the row keeps a half-loaded extension from looking usable to code that tests a
    // pointer for null instead of a flag.
    if (!ok) {
        ri.Con_Printf("...cannot get procs for %s\n", extension);
        for (size_t i = 0; i < count; i++)
            memset(procs[i].slot, 0, sizeof(void *));
    }
    return ok;
}

static void GL_Using(const char *extension)
{
    ri.Con_Printf("...using %s\n", extension);
}

static void GL_NotFound(const char *extension)
{
    ri.Con_Printf("...%s not found\n", extension);
}

// A row of the table: listed in `list`, with all its required entry points. Prints the
// using, not-found or cannot-get-procs line.
static bool GL_Row(const char *list, const char *extension, const procEntry_t *procs, size_t count)
{
    if (!R_ExtensionListed(list, extension)) {
        GL_NotFound(extension);
        return false;
    }
    if (!GL_GetProcs(extension, procs, count))
        return false;
    GL_Using(extension);
    return true;
}

// Takes the whole table. (With default arguments on the row above, an array argument chose
// that overload with no entry points at all.)
template <size_t N> static bool GL_Row(const char *list, const char *extension, const procEntry_t (&procs)[N])
{
    return GL_Row(list, extension, procs, N);
}

static bool GL_SimpleRow(const char *extension)
{
    return GL_Row(glConfig.extensions, extension, nullptr, 0);
}

// Leaves textureUnits at 0 on either failure, which by itself keeps the hardware class low: medium
// asks for 3 units and high for 4. The unsupported card warning comes only when the extension is
// unlisted, not when its entry points are missing.
static void GL_InitMultitexture()
{
    static const procEntry_t procs[] = {
        PROC(glMultiTexCoord2fARB, true),     PROC(glMultiTexCoord2fvARB, true),
        PROC(glMultiTexCoord3fvARB, false),   PROC(glActiveTextureARB, true),
        PROC(glClientActiveTextureARB, true),
    };
    const char *ext = "GL_ARB_multitexture";
    if (!GL_Found(ext)) {
        GL_NotFound(ext);
        R_UnsupportedCardWarning();
        return;
    }
    if (!GL_GetProcs(ext, procs, sizeof(procs) / sizeof(procs[0])))
        return;
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    glCaps.textureUnits = units;
    ri.Con_Printf("...using GL_ARB_multitexture (%d TMU)\n", glCaps.textureUnits);
}

static void GL_InitRectangleTextures()
{
    // The names are tried in order and the first one listed sets the flag; there are no entry
    // points to load.
    static const char *const names[] = {"GL_ARB_texture_rectangle", "GL_NV_texture_rectangle",
                                        "GL_EXT_texture_rectangle"};
    for (const char *name : names) {
        if (GL_Found(name)) {
            glCaps.rectangleTexture = true;
            GL_Using(name);
            return;
        }
    }
    GL_NotFound("GL_EXT_texture_rectangle");
}

// The fragment program row takes the six required entry points of the vertex program row.
static const procEntry_t programProcs[] = {
    PROC(glProgramStringARB, true),
    PROC(glBindProgramARB, true),
    PROC(glProgramLocalParameter4fARB, true),
    PROC(glProgramLocalParameter4fvARB, true),
    PROC(glGenProgramsARB, true),
    PROC(glDeleteProgramsARB, true),
    PROC(glGetProgramivARB, false),
    PROC(glGetProgramStringARB, false),
    PROC(glIsProgramARB, false),
};
// Counts the leading entries of programProcs, so the required ones must stay first in that table.
// If only fragment programs are listed, the three optional pointers remain null.
enum { PROGRAM_REQUIRED_PROCS = 6 };

static const procEntry_t atiFragmentShaderProcs[] = {
    PROC(glBindFragmentShaderATI, true),  PROC(glBeginFragmentShaderATI, true),
    PROC(glEndFragmentShaderATI, true),   PROC(glPassTexCoordATI, true),
    PROC(glSampleMapATI, true),           PROC(glColorFragmentOp1ATI, true),
    PROC(glColorFragmentOp2ATI, true),    PROC(glColorFragmentOp3ATI, true),
    PROC(glAlphaFragmentOp1ATI, true),    PROC(glAlphaFragmentOp2ATI, true),
    PROC(glAlphaFragmentOp3ATI, true),    PROC(glSetFragmentShaderConstantATI, true),
    PROC(glGenFragmentShadersATI, true),  PROC(glDeleteFragmentShaderATI, true),
};

static const procEntry_t registerCombinerProcs[] = {
    PROC(glCombinerParameterfvNV, true), PROC(glCombinerParameterivNV, true),
    PROC(glCombinerParameterfNV, true),  PROC(glCombinerParameteriNV, true),
    PROC(glCombinerInputNV, true),       PROC(glCombinerOutputNV, true),
    PROC(glFinalCombinerInputNV, true),
};

static const procEntry_t compiledVertexArrayProcs[] = {PROC(glLockArraysEXT, true), PROC(glUnlockArraysEXT, true)};
static const procEntry_t multiDrawProcs[] = {PROC(glMultiDrawElementsEXT, true)};

static const procEntry_t vertexBufferProcs[] = {
    PROC(glBindBufferARB, true),    PROC(glBufferDataARB, true),     PROC(glBufferSubDataARB, true),
    PROC(glIsBufferARB, true),      PROC(glDeleteBuffersARB, true),  PROC(glGenBuffersARB, true),
    PROC(glMapBufferARB, true),     PROC(glUnmapBufferARB, true),
};

static const procEntry_t pixelFormatProcs[] = {
    PROC(wglChoosePixelFormatARB, true),
    PROC(wglGetPixelFormatAttribivARB, true),
};
static const procEntry_t pbufferProcs[] = {
    PROC(wglCreatePbufferARB, true),  PROC(wglReleasePbufferDCARB, true), PROC(wglDestroyPbufferARB, true),
    PROC(wglQueryPbufferARB, true),   PROC(wglGetPbufferDCARB, true),
};
static const procEntry_t renderTextureProcs[] = {
    PROC(wglBindTexImageARB, true),
    PROC(wglReleaseTexImageARB, true),
    PROC(wglSetPbufferAttribARB, true),
};

// The ARB and EXT names set the same flag, so later code cannot tell which was found. Having
// neither brings the unsupported card warning.
static void GL_InitTexEnvCombine()
{
    if (GL_Found("GL_ARB_texture_env_combine")) {
        glCaps.texEnvCombine = true;
        GL_Using("GL_ARB_texture_env_combine");
    } else if (GL_Found("GL_EXT_texture_env_combine")) {
        glCaps.texEnvCombine = true;
        GL_Using("GL_EXT_texture_env_combine");
    } else {
        GL_NotFound("GL_ARB_texture_env_combine");
        GL_NotFound("GL_EXT_texture_env_combine");
        R_UnsupportedCardWarning();
    }
}

// Console output only: no flag in glCaps records the result.
static void GL_InitTexEnvCrossbar()
{
    if (GL_Found("GL_ARB_texture_env_crossbar"))
        GL_Using("GL_ARB_texture_env_crossbar");
    else if (GL_Found("GL_NV_texture_env_combine4"))
        GL_Using("GL_NV_texture_env_combine4");
    else
        GL_NotFound("GL_ARB_texture_env_crossbar/GL_NV_texture_env_combine4");
}

static void GL_InitAnisotropy()
{
    if (!GL_SimpleRow("GL_EXT_texture_filter_anisotropic"))
        return;
    // Stays 0 if the query fails, the same value as without the extension.
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max);
    // Mesa's llvmpipe filters anisotropically about a hundred times slower into a multisampled
    // window: a landscape seen at a grazing angle took seconds a frame.
    if (glConfig.multisample && strstr(glConfig.renderer, "llvmpipe")) {
        ri.Con_Printf("...not using anisotropic filtering on a multisampled llvmpipe window\n");
        max = 0;
    }
    glCaps.maxAnisotropy = max;
}

// The WGL rows, from the layer's own string; pbuffers only after the pixel format row,
// render-to-texture only after the pbuffer row.
static void GL_InitWglExtensions()
{
    // May be null when the driver gave no WGL string; the first row then reports not found and the
    // pbuffer and render-to-texture flags stay false.
    const char *wgl = glConfig.wglExtensions;
    if (!GL_Row(wgl, "WGL_ARB_pixel_format", pixelFormatProcs))
        return;
    glCaps.pbuffer = GL_Row(wgl, "WGL_ARB_pbuffer", pbufferProcs);
    if (glCaps.pbuffer)
        glCaps.renderTexture = GL_Row(wgl, "WGL_ARB_render_texture", renderTextureProcs);
}

static void GL_InitSwapControl()
{
    // Goes by the entry point alone, without looking in an extension list.
    glCaps.wglSwapIntervalEXT = (glwSwapIntervalEXT_t)GLW_GetProcAddress("wglSwapIntervalEXT");
    if (!glCaps.wglSwapIntervalEXT) {
        ri.Con_Printf("...WGL_EXT_swap_control not found\n");
        return;
    }
    ri.Con_Printf("...using WGL_EXT_swap_control\n");
    // The next buffer swap applies it.
    r_swapInterval->modified = 1;
}

// Runs at every OpenGL start. The row order matters where one result decides another: the vendor
// name comes before the ATI row, the ATI row before the NV rows, and all of them before the
// hardware class.
void GL_InitExtensions()
{
    // Entry points and flags of an earlier context must not outlive it. With r_extensions at 0
    // this cleared record is the final one, which gives the low class and pathway 0.
    memset(&glCaps, 0, sizeof(glCaps));
    if (!r_extensions->integer) {
        ri.Con_Printf("Ignoring OpenGL extensions\n");
    } else {
        ri.Con_Printf("Initializing OpenGL extensions\n");
        GL_InitMultitexture();
        glCaps.textureCompression = GL_SimpleRow("GL_ARB_texture_compression");
        glCaps.cubeMap = GL_SimpleRow("GL_ARB_texture_cube_map");
        GL_InitRectangleTextures();
        const char *ext = glConfig.extensions;
        glCaps.vertexProgram = GL_Row(ext, "GL_ARB_vertex_program", programProcs);
        glCaps.fragmentProgram = GL_Row(ext, "GL_ARB_fragment_program", programProcs, PROGRAM_REQUIRED_PROCS);
        // Lower case in place, so that the test for nvidia matches however the driver spells it.
        for (char *p = glConfig.vendor; *p; p++)
            *p = (char)tolower((unsigned char)*p);
        if (!strstr(glConfig.vendor, "nvidia"))
            glCaps.atiFragmentShader = GL_Row(ext, "GL_ATI_fragment_shader", atiFragmentShaderProcs);
        // The two fragment paths exclude each other: the NV rows are tried only when the ATI one
        // was not taken, so at most one of the two flags is set.
        if (!glCaps.atiFragmentShader) {
            glCaps.nvRegisterCombiners = GL_Row(ext, "GL_NV_register_combiners", registerCombinerProcs);
            glCaps.textureShaderNV = GL_SimpleRow("GL_NV_texture_shader");
        }
        // The class rule asks only whether one of the two exists; the pathway below asks which.
        glCaps.registerCombiners = glCaps.atiFragmentShader || glCaps.nvRegisterCombiners;
        glCaps.texEnvAdd = GL_SimpleRow("GL_ARB_texture_env_add");
        GL_InitTexEnvCombine();
        GL_InitTexEnvCrossbar();
        glCaps.edgeClamp = GL_SimpleRow("GL_EXT_texture_edge_clamp");
        GL_InitAnisotropy();
        glCaps.generateMipmap = GL_SimpleRow("GL_SGIS_generate_mipmap");
        // The result is dropped because the pointers themselves tell: a failed row leaves them
        // null.
        GL_Row(ext, "GL_EXT_compiled_vertex_array", compiledVertexArrayProcs);
        GL_Row(ext, "GL_EXT_multi_draw_arrays", multiDrawProcs);
        if (r_allowVBO->integer)
            glCaps.vertexBufferObject = GL_Row(ext, "GL_ARB_vertex_buffer_object", vertexBufferProcs);
        else
            ri.Con_Printf("...skipping GL_ARB_vertex_buffer_object\n");
        glCaps.bgra = GL_SimpleRow("GL_EXT_bgra");
        GL_InitWglExtensions();
        GL_InitSwapControl();
    }

    R_SetHardwareClass();

    // A high class card gets 3 whatever its vendor. A medium one with NV register combiners gets
    // 2, with the ATI fragment shader 1, and a low one 0.
    uint8_t pathway = 0;
    if (r_hwClass == HWCLASS_HIGH)
        pathway = 3;
    else if (r_hwClass == HWCLASS_MEDIUM)
        pathway = glCaps.atiFragmentShader ? 1 : glCaps.nvRegisterCombiners ? 2 : 0;
    glCaps.pathway = pathway;
    R_SetShaderPathway(pathway);

    // The next batch drawing re-checks its fall-backs.
    r_batchMode->modified = 1;
}

// Settles r_hwClass from what the card can do and what r_hardwareClass asks for. A request may
// lower the class but never raise it, and a refused request is written back to the cvar as the
// class really used.
void R_SetHardwareClass()
{
    // An empty, misspelt or "unknown" name matches nothing in the loop and stays unknown, which
    // means taking the best class the card reaches.
    int wanted = HWCLASS_UNKNOWN;
    for (int c = HWCLASS_LOW; c <= HWCLASS_HIGH; c++)
        if (!strcasecmp(r_hardwareClass->string, r_hwClassNames[c]))
            wanted = c;

    // High does not imply medium: it asks for neither cube maps nor register combiners. A card
    // with 8 units and both program types but no combiners is high and not medium, so a request
    // for medium ends in low below.
    bool high = glCaps.textureUnits >= 4 && glCaps.fragmentProgram && glCaps.vertexProgram;
    bool medium = glCaps.textureUnits >= 3 && glCaps.cubeMap && glCaps.vertexProgram && glCaps.registerCombiners;
    int real = high ? HWCLASS_HIGH : medium ? HWCLASS_MEDIUM : HWCLASS_LOW;

    if (wanted > real) {
        ri.Con_Printf("^3Real hardware class (%s) is lower than desired (%s)\n", r_hwClassNames[real],
                      r_hwClassNames[wanted]);
        ri.Cvar_ForceSet("r_hardwareClass", r_hwClassNames[real]);
        r_hwClass = (uint8_t)real;
    } else if (wanted == HWCLASS_UNKNOWN) {
        r_hwClass = (uint8_t)real;
    } else if (wanted == HWCLASS_MEDIUM && !medium) {
        // A high-class card may lack what the medium techniques need.
        ri.Cvar_ForceSet("r_hardwareClass", r_hwClassNames[HWCLASS_LOW]);
        r_hwClass = HWCLASS_LOW;
    } else {
        r_hwClass = (uint8_t)wanted;
    }
}
