// GPU programs under "glprogs/": loaded by pathway, freed by the kind of their
// handle, bound with their local parameters.
#include "r_programs.h"
#include "filesystem.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "nvparse.h"
#include "r_afs.h"
#include "r_bloom.h"
#include "r_main.h"
#include "r_model.h"
#include "r_world.h"
#include <cstdio>

// A fragment handle is a bare GL name whose kind depends on r_shaderPathway: an ATI shader for 1,
// a display list for 2, an ARB program for 3. R_SetShaderPathway therefore has to run before
// fragment programs are loaded, and the value must stay the same until their handles are freed.
// Vertex programs take the ARB route whatever the pathway. The loaders give 0 on failure and later
// calls skip such a handle, so a technique whose program failed draws without it and needs no test
// of its own.
uint8_t r_shaderPathway;

void R_SetShaderPathway(uint8_t pathway)
{
    // The index is masked, so 5 prints the name of 1, but the pathway is stored as given; a value
    // above 3 then loads no fragment programs, as R_LoadFragmentProgram falls to its default case.
    static const char *const names[4] = {"N/A", "Radeon pathway (1.4)", "GeForce pathway (1.4)",
                                         "common pathway (2.0)"};
    r_shaderPathway = pathway;
    ri.Con_Printf("Shaders: %s\n", names[pathway & 3]);
    // A name of the previous context, gone with it.
    gl_normalizationCubemap = 0;
    // On the other pathways the name stays 0 after the reset above.
    if (pathway == 1 || pathway == 2)
        GL_GenerateNormalizationCubemap(32);
}

bool R_HasExtension(const char *name)
{
    return R_ExtensionListed(glConfig.extensions, name);
}

void RE_LoadPrograms()
{
    R_World_LoadPrograms();
    Mod_LoadPrograms();
    R_TimeShift_LoadProgram();
}

void R_FreePrograms()
{
    R_World_FreePrograms();
    Mod_FreePrograms();
    R_TimeShift_FreeProgram();
}

// The whole file with a terminating zero, or NULL after the warning for a
// missing or empty one.
static char *R_LoadProgramText(const char *path, int *length)
{
    char *text = (char *)FS_LoadFile(path, length);
    if (text && *length > 0)
        return text;
    // An empty file can still come back as a buffer. It is released here because callers free only
    // a text they were given.
    if (text)
        FS_FreeFile(text);
    ri.Con_Printf("^3Cannot load program: \"%s\"\n", path);
    return nullptr;
}

// Returns the GL name, or 0 after printing the error. The target is enabled just for the load and
// disabled again on both ways out; the bind functions enable it for drawing.
static uint32_t R_LoadARBProgram(const char *path, GLenum target)
{
    int length = 0;
    char *text = R_LoadProgramText(path, &length);
    if (!text)
        return 0;
    bool vertex = target == GL_VERTEX_PROGRAM_ARB;
    ri.Con_Printf("Loading: \"%s\"\n", path);
    glEnable(target);
    GLuint program = 0;
    glCaps.glGenProgramsARB(1, &program);
    glCaps.glBindProgramARB(target, program);
    glCaps.glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, length, text);
    // GL reports a program text it cannot accept as GL_INVALID_OPERATION. The error position and
    // string describe the last program string loaded, so they are read before anything else is
    // loaded.
    if (glGetError() == GL_INVALID_OPERATION) {
        GLint position = -1;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        const char *error = (const char *)glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        ri.Con_Printf(vertex ? "^1Error in vertex program \"%s\":\nLine: %d\nDescription: %s\n"
                             : "^1Error in fragment program \"%s\":\nLine: %d\nDescription: "
                               "%s\n",
                      path, position, error ? error : "");
        // Binding 0 first means the failed program is no longer current when its name is deleted.
        glCaps.glBindProgramARB(target, 0);
        glCaps.glDeleteProgramsARB(1, &program);
        glDisable(target);
        FS_FreeFile(text);
        return 0;
    }
    // Exceeding the native limits is not a failure: GL keeps the program but may run it in
    // software, so the handle is still returned after the warning. The query concerns the program
    // bound to the target, hence its place before any other bind. Starting at 1 gives no warning
    // if the query writes nothing.
    GLint native = 1;
    glCaps.glGetProgramivARB(target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
    if (!native)
        ri.Con_Printf(vertex ? "^3WARNING: Vertex program is above native limits!\n"
                             : "^3WARNING: Fragment program is above native limits!\n");
    glDisable(target);
    FS_FreeFile(text);
    return program;
}

// The parser works on the shader that is bound at the time, so generating and binding come before
// AFS_ParseShader, and the shader is unbound before its name is returned or deleted.
static uint32_t R_LoadATIShader(const char *path)
{
    int length = 0;
    char *text = R_LoadProgramText(path, &length);
    if (!text)
        return 0;
    ri.Con_Printf("Loading: \"%s\"\n", path);
    glEnable(GL_FRAGMENT_SHADER_ATI);
    GLuint shader = glCaps.glGenFragmentShadersATI(1);
    glCaps.glBindFragmentShaderATI(shader);
    AFS_UseDriverProcs();
    int errors = AFS_ParseShader(text);
    glCaps.glBindFragmentShaderATI(0);
    FS_FreeFile(text);
    glDisable(GL_FRAGMENT_SHADER_ATI);
    // The text is already freed here; the message comes from AFS_GetErrorText, not from the file's
    // buffer.
    if (errors) {
        ri.Con_Printf("^1Error in fragment shader \"%s\":\n%s\n", path, AFS_GetErrorText());
        glCaps.glDeleteFragmentShaderATI(shader);
        return 0;
    }
    return shader;
}

// Runs one register-combiner or texture-shader text through the compiler into
// the open list.
static bool R_CompileNVText(const char *path, char *text, const char *kind)
{
    // Takes over the text and frees it whether or not it compiles, so the caller must not free it
    // again. The error list ends with a null pointer, and an empty list means success.
    ri.Con_Printf("Loading: \"%s\"\n", path);
    NVP_Parse(text);
    FS_FreeFile(text);
    const char *const *errors = NVP_GetErrors();
    if (!errors[0])
        return true;
    ri.Con_Printf("^1Error in %s \"%s\":\n", kind, path);
    for (; *errors; errors++)
        ri.Con_Printf("^1%s\n", *errors);
    return false;
}

// Builds one display list from a required ".rcp" text and an optional ".tsp" text, so that binding
// is a single glCallList. An error in either text discards the whole list and gives 0.
static uint32_t R_LoadNVState(const char *name)
{
    char path[256];
    snprintf(path, sizeof(path), "glprogs/%s.rcp", name);
    int length = 0;
    char *text = R_LoadProgramText(path, &length);
    if (!text)
        return 0;
    GLuint list = glGenLists(1);
    // GL_COMPILE records the commands without executing them, so loading leaves the current
    // combiner state alone.
    glNewList(list, GL_COMPILE);
    bool ok = R_CompileNVText(path, text, "register combiners");
    if (ok && R_HasExtension("GL_NV_texture_shader")) {
        snprintf(path, sizeof(path), "glprogs/%s.tsp", name);
        // Loaded directly and not through R_LoadProgramText, because a missing ".tsp" is normal
        // and should print no warning.
        text = (char *)FS_LoadFile(path, &length);
        if (text && length > 0) {
            ok = R_CompileNVText(path, text, "texture shader");
            // This enable is recorded in the list too: calling the list switches texture shaders
            // on, and R_UnbindFragmentProgram has to switch them off.
            if (ok)
                glEnable(GL_TEXTURE_SHADER_NV);
        } else if (text) {
            FS_FreeFile(text);
        }
    }
    // The list must be closed on the failure path as well, before it can be deleted and before
    // other GL commands are meant to execute.
    glEndList();
    if (!ok) {
        glDeleteLists(list, 1);
        return 0;
    }
    return list;
}

uint32_t R_LoadVertexProgram(const char *name)
{
    char path[256];
    snprintf(path, sizeof(path), "glprogs/%s.vp", name);
    return R_LoadARBProgram(path, GL_VERTEX_PROGRAM_ARB);
}

uint32_t R_LoadFragmentProgram(const char *name)
{
    char path[256];
    switch (r_shaderPathway) {
    case 3: snprintf(path, sizeof(path), "glprogs/%s.fp", name); return R_LoadARBProgram(path, GL_FRAGMENT_PROGRAM_ARB);
    case 1: snprintf(path, sizeof(path), "glprogs/%s.afs", name); return R_LoadATIShader(path);
    case 2: return R_LoadNVState(name);
    default: return 0;
    }
}

// Clears the caller's handle, so freeing twice does nothing and a later bind is skipped.
void R_FreeVertexProgram(uint32_t *handle)
{
    if (!*handle)
        return;
    GLuint program = *handle;
    glCaps.glDeleteProgramsARB(1, &program);
    *handle = 0;
}

void R_FreeFragmentProgram(uint32_t *handle)
{
    if (!*handle)
        return;
    GLuint program = *handle;
    // The handle itself does not tell its kind. Freed under another pathway, the number would be
    // passed to the wrong delete call and the real object would stay allocated.
    if (r_shaderPathway == 3)
        glCaps.glDeleteProgramsARB(1, &program);
    else if (r_shaderPathway == 1)
        glCaps.glDeleteFragmentShaderATI(program);
    else if (r_shaderPathway == 2)
        glDeleteLists(program, 1);
    *handle = 0;
}

void R_BindVertexProgram4(uint32_t handle, const float *p0, const float *p1, const float *p2, const float *p3)
{
    if (!handle)
        return;
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glCaps.glBindProgramARB(GL_VERTEX_PROGRAM_ARB, handle);
    // Parameter i goes to local parameter i of the program. Local parameters belong to the program
    // object, so the bind above has to come first, and a null entry keeps the value set for this
    // program earlier.
    const float *params[4] = {p0, p1, p2, p3};
    for (GLuint i = 0; i < 4; i++)
        if (params[i])
            glCaps.glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, i, params[i]);
}

void R_BindVertexProgram2(uint32_t handle, const float *p0, const float *p1)
{
    R_BindVertexProgram4(handle, p0, p1, nullptr, nullptr);
}

void R_BindVertexProgram3(uint32_t handle, const float *p0, const float *p1, const float *p2)
{
    R_BindVertexProgram4(handle, p0, p1, p2, nullptr);
}

// Pass the handle given to the bind: with 0 nothing was enabled, so nothing is disabled.
void R_UnbindVertexProgram(uint32_t handle)
{
    if (handle)
        glDisable(GL_VERTEX_PROGRAM_ARB);
}

void R_BindFragmentProgram(uint32_t handle, const float *c0, const float *c1)
{
    if (!handle)
        return;
    if (r_shaderPathway == 3) {
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        glCaps.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, handle);
        if (c0)
            glCaps.glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 0, c0);
        if (c1)
            glCaps.glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 1, c1);
    } else if (r_shaderPathway == 1) {
        glEnable(GL_FRAGMENT_SHADER_ATI);
        glCaps.glBindFragmentShaderATI(handle);
        if (c0)
            glCaps.glSetFragmentShaderConstantATI(GL_CON_0_ATI, c0);
        if (c1)
            glCaps.glSetFragmentShaderConstantATI(GL_CON_1_ATI, c1);
    } else if (r_shaderPathway == 2) {
        // The list is replayed before the constants are set, so c0 and c1 win over constant
        // colours the list may set itself.
        glCallList(handle);
        glEnable(GL_REGISTER_COMBINERS_NV);
        if (c0)
            glCaps.glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, c0);
        if (c1)
            glCaps.glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, c1);
    }
}

void R_UnbindFragmentProgram(uint32_t handle)
{
    if (!handle)
        return;
    if (r_shaderPathway == 3) {
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    } else if (r_shaderPathway == 1) {
        glDisable(GL_FRAGMENT_SHADER_ATI);
    } else if (r_shaderPathway == 2) {
        glDisable(GL_REGISTER_COMBINERS_NV);
        // Done whenever texture shaders are supported, without knowing whether this list had a
        // ".tsp" part; disabling what is already off is harmless.
        if (glCaps.textureShaderNV)
            glDisable(GL_TEXTURE_SHADER_NV);
    }
}

// Overwrites each handle without freeing the old one, so a loaded table goes through
// R_FreeProgramSlots before it is loaded again. A failed slot gets 0 and the rest are still
// loaded.
void R_LoadProgramSlots(const rProgramSlot_t *slots, int count)
{
    for (int i = 0; i < count; i++)
        *slots[i].handle =
            slots[i].fragment ? R_LoadFragmentProgram(slots[i].name) : R_LoadVertexProgram(slots[i].name);
}

void R_FreeProgramSlots(const rProgramSlot_t *slots, int count)
{
    for (int i = 0; i < count; i++) {
        if (slots[i].fragment)
            R_FreeFragmentProgram(slots[i].handle);
        else
            R_FreeVertexProgram(slots[i].handle);
    }
}
