// The extension table walked at every OpenGL start, the hardware class rule and the choice
// of the GPU program pathway.
#include "gl_extensions.h"
#include "gl_init.h"
#include "r_main.h"
#include "r_programs.h"
#include <cctype>
#include <cstring>
#include <strings.h>

re_caps_t glCaps;
uint8_t r_hwClass = HWCLASS_LOW;
const char *const r_hwClassNames[4] = {"unknown", "low", "medium", "high"};

struct procEntry_t {
    const char *name;
    void *slot; // address of the entry-point member of glCaps
    bool required;
};
#define PROC(f, required) {#f, (void *)&glCaps.f, required}

bool R_ExtensionListed(const char *list, const char *name)
{
    if (!list || !name || !*name)
        return false;
    size_t n = strlen(name);
    for (const char *p = list; (p = strstr(p, name)) != nullptr; p += n) {
        bool starts = p == list || (unsigned char)p[-1] <= ' ';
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

static bool WGL_Found(const char *extension)
{
    return R_ExtensionListed(glConfig.wglExtensions, extension);
}

// Looks every entry point up; a missing required one leaves the whole row unusable.
static bool GL_GetProcs(const char *extension, const procEntry_t *procs, size_t count)
{
    bool ok = true;
    for (size_t i = 0; i < count; i++) {
        void *p = GLW_GetProcAddress(procs[i].name);
        memcpy(procs[i].slot, &p, sizeof(p));
        if (!p && procs[i].required)
            ok = false;
    }
    if (!ok) {
        ri.Con_Printf("...cannot get procs for %s\n", extension);
        for (size_t i = 0; i < count; i++)
            memset(procs[i].slot, 0, sizeof(void *));
    }
    return ok;
}

template <size_t N> static bool GL_GetProcs(const char *extension, const procEntry_t (&procs)[N])
{
    return GL_GetProcs(extension, procs, N);
}

static void GL_Using(const char *extension)
{
    ri.Con_Printf("...using %s\n", extension);
}

static void GL_NotFound(const char *extension)
{
    ri.Con_Printf("...%s not found\n", extension);
}

// A row without entry points: its flag is whether the extension is listed.
static bool GL_SimpleRow(const char *extension)
{
    if (!GL_Found(extension)) {
        GL_NotFound(extension);
        return false;
    }
    GL_Using(extension);
    return true;
}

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
    if (!GL_GetProcs(ext, procs))
        return;
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    glCaps.textureUnits = units;
    ri.Con_Printf("...using GL_ARB_multitexture (%d TMU)\n", glCaps.textureUnits);
}

static void GL_InitRectangleTextures()
{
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

static const procEntry_t programProcs[] = {
    PROC(glProgramStringARB, true),
    PROC(glBindProgramARB, true),
    PROC(glProgramLocalParameter4fARB, true),
    PROC(glProgramLocalParameter4fvARB, true),
    PROC(glGenProgramsARB, true),
    PROC(glDeleteProgramsARB, true),
};

static void GL_InitVertexProgram()
{
    static const procEntry_t queries[] = {
        PROC(glGetProgramivARB, false),
        PROC(glGetProgramStringARB, false),
        PROC(glIsProgramARB, false),
    };
    const char *ext = "GL_ARB_vertex_program";
    if (!GL_Found(ext)) {
        GL_NotFound(ext);
        return;
    }
    procEntry_t procs[sizeof(programProcs) / sizeof(programProcs[0]) + 3];
    memcpy(procs, programProcs, sizeof(programProcs));
    memcpy(procs + sizeof(programProcs) / sizeof(programProcs[0]), queries, sizeof(queries));
    if (!GL_GetProcs(ext, procs))
        return;
    glCaps.vertexProgram = true;
    GL_Using(ext);
}

static void GL_InitFragmentProgram()
{
    const char *ext = "GL_ARB_fragment_program";
    if (!GL_Found(ext)) {
        GL_NotFound(ext);
        return;
    }
    if (!GL_GetProcs(ext, programProcs))
        return;
    glCaps.fragmentProgram = true;
    GL_Using(ext);
}

static void GL_InitAtiFragmentShader()
{
    static const procEntry_t procs[] = {
        PROC(glBindFragmentShaderATI, true),  PROC(glBeginFragmentShaderATI, true),
        PROC(glEndFragmentShaderATI, true),   PROC(glPassTexCoordATI, true),
        PROC(glSampleMapATI, true),           PROC(glColorFragmentOp1ATI, true),
        PROC(glColorFragmentOp2ATI, true),    PROC(glColorFragmentOp3ATI, true),
        PROC(glAlphaFragmentOp1ATI, true),    PROC(glAlphaFragmentOp2ATI, true),
        PROC(glAlphaFragmentOp3ATI, true),    PROC(glSetFragmentShaderConstantATI, true),
        PROC(glGenFragmentShadersATI, true),  PROC(glDeleteFragmentShaderATI, true),
    };
    const char *ext = "GL_ATI_fragment_shader";
    if (!GL_Found(ext)) {
        GL_NotFound(ext);
        return;
    }
    if (!GL_GetProcs(ext, procs))
        return;
    glCaps.registerCombiners = true;
    glCaps.atiFragmentShader = true;
    GL_Using(ext);
}

static void GL_InitRegisterCombiners()
{
    static const procEntry_t procs[] = {
        PROC(glCombinerParameterfvNV, true), PROC(glCombinerParameterivNV, true),
        PROC(glCombinerParameterfNV, true),  PROC(glCombinerParameteriNV, true),
        PROC(glCombinerInputNV, true),       PROC(glCombinerOutputNV, true),
        PROC(glFinalCombinerInputNV, true),
    };
    const char *ext = "GL_NV_register_combiners";
    if (!GL_Found(ext)) {
        GL_NotFound(ext);
        return;
    }
    if (!GL_GetProcs(ext, procs))
        return;
    glCaps.registerCombiners = true;
    glCaps.nvRegisterCombiners = true;
    GL_Using(ext);
}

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
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max);
    glCaps.maxAnisotropy = max;
}

static void GL_InitCompiledVertexArrays()
{
    static const procEntry_t procs[] = {PROC(glLockArraysEXT, true), PROC(glUnlockArraysEXT, true)};
    const char *ext = "GL_EXT_compiled_vertex_array";
    if (!GL_Found(ext)) {
        GL_NotFound(ext);
        return;
    }
    if (GL_GetProcs(ext, procs))
        GL_Using(ext);
}

static void GL_InitMultiDraw()
{
    static const procEntry_t procs[] = {PROC(glMultiDrawElementsEXT, true)};
    const char *ext = "GL_EXT_multi_draw_arrays";
    if (!GL_Found(ext)) {
        GL_NotFound(ext);
        return;
    }
    if (GL_GetProcs(ext, procs))
        GL_Using(ext);
}

static void GL_InitVertexBufferObjects()
{
    static const procEntry_t procs[] = {
        PROC(glBindBufferARB, true),    PROC(glBufferDataARB, true),     PROC(glBufferSubDataARB, true),
        PROC(glIsBufferARB, true),      PROC(glDeleteBuffersARB, true),  PROC(glGenBuffersARB, true),
        PROC(glMapBufferARB, true),     PROC(glUnmapBufferARB, true),
    };
    const char *ext = "GL_ARB_vertex_buffer_object";
    if (!r_allowVBO->integer) {
        ri.Con_Printf("...skipping GL_ARB_vertex_buffer_object\n");
        return;
    }
    if (!GL_Found(ext)) {
        GL_NotFound(ext);
        return;
    }
    if (!GL_GetProcs(ext, procs))
        return;
    glCaps.vertexBufferObject = true;
    GL_Using(ext);
}

// The WGL rows, from the layer's own string; pbuffers only after the pixel format row,
// render-to-texture only after the pbuffer row.
static void GL_InitWglExtensions()
{
    static const procEntry_t formatProcs[] = {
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
    if (!WGL_Found("WGL_ARB_pixel_format")) {
        GL_NotFound("WGL_ARB_pixel_format");
        return;
    }
    if (!GL_GetProcs("WGL_ARB_pixel_format", formatProcs))
        return;
    GL_Using("WGL_ARB_pixel_format");

    if (!WGL_Found("WGL_ARB_pbuffer")) {
        GL_NotFound("WGL_ARB_pbuffer");
        return;
    }
    if (!GL_GetProcs("WGL_ARB_pbuffer", pbufferProcs))
        return;
    glCaps.pbuffer = true;
    GL_Using("WGL_ARB_pbuffer");

    if (!WGL_Found("WGL_ARB_render_texture")) {
        GL_NotFound("WGL_ARB_render_texture");
        return;
    }
    if (!GL_GetProcs("WGL_ARB_render_texture", renderTextureProcs))
        return;
    glCaps.renderTexture = true;
    GL_Using("WGL_ARB_render_texture");
}

static void GL_InitSwapControl()
{
    glCaps.wglSwapIntervalEXT = (glwSwapIntervalEXT_t)GLW_GetProcAddress("wglSwapIntervalEXT");
    if (!glCaps.wglSwapIntervalEXT) {
        ri.Con_Printf("...WGL_EXT_swap_control not found\n");
        return;
    }
    ri.Con_Printf("...using WGL_EXT_swap_control\n");
    // The next buffer swap applies it.
    r_swapInterval->modified = 1;
}

void GL_InitExtensions()
{
    memset(&glCaps, 0, sizeof(glCaps));
    if (!r_extensions->integer) {
        ri.Con_Printf("Ignoring OpenGL extensions\n");
    } else {
        ri.Con_Printf("Initializing OpenGL extensions\n");
        GL_InitMultitexture();
        glCaps.textureCompression = GL_SimpleRow("GL_ARB_texture_compression");
        glCaps.cubeMap = GL_SimpleRow("GL_ARB_texture_cube_map");
        GL_InitRectangleTextures();
        GL_InitVertexProgram();
        GL_InitFragmentProgram();
        for (char *p = glConfig.vendor; *p; p++)
            *p = (char)tolower((unsigned char)*p);
        if (!strstr(glConfig.vendor, "nvidia"))
            GL_InitAtiFragmentShader();
        if (!glCaps.atiFragmentShader) {
            GL_InitRegisterCombiners();
            glCaps.textureShaderNV = GL_SimpleRow("GL_NV_texture_shader");
        }
        glCaps.texEnvAdd = GL_SimpleRow("GL_ARB_texture_env_add");
        GL_InitTexEnvCombine();
        GL_InitTexEnvCrossbar();
        glCaps.edgeClamp = GL_SimpleRow("GL_EXT_texture_edge_clamp");
        GL_InitAnisotropy();
        glCaps.generateMipmap = GL_SimpleRow("GL_SGIS_generate_mipmap");
        GL_InitCompiledVertexArrays();
        GL_InitMultiDraw();
        GL_InitVertexBufferObjects();
        glCaps.bgra = GL_SimpleRow("GL_EXT_bgra");
        GL_InitWglExtensions();
        GL_InitSwapControl();
    }

    R_SetHardwareClass();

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

void R_SetHardwareClass()
{
    int wanted = HWCLASS_UNKNOWN;
    for (int c = HWCLASS_LOW; c <= HWCLASS_HIGH; c++)
        if (!strcasecmp(r_hardwareClass->string, r_hwClassNames[c]))
            wanted = c;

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
