// The capability record built from the driver's extensions at every OpenGL start, the
// hardware class that chooses every rendering technique, and the GPU program pathway.
#pragma once
#include "gl_platform.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdint>

struct re_caps_t {
    int textureUnits; // 0 without usable multitexturing
    bool textureCompression;
    bool cubeMap;
    bool rectangleTexture;
    bool vertexProgram;
    bool fragmentProgram;
    bool registerCombiners; // ATI fragment shader or NV register combiners
    bool atiFragmentShader; // which of the two took the register-combiner path
    bool nvRegisterCombiners;
    bool textureShaderNV;
    bool texEnvAdd;
    bool texEnvCombine;
    bool edgeClamp;
    bool generateMipmap;
    bool vertexBufferObject;
    bool bgra;
    bool pbuffer;
    bool renderTexture;
    int maxAnisotropy; // 0 without the extension
    uint8_t pathway;   // 0 none, 1 Radeon, 2 GeForce, 3 common

    // Compiled vertex arrays, multi-draw and the swap interval have no flag: non-null is the test.
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
    PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB;
    PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB;
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;

    PFNGLPROGRAMSTRINGARBPROC glProgramStringARB;
    PFNGLBINDPROGRAMARBPROC glBindProgramARB;
    PFNGLGETPROGRAMIVARBPROC glGetProgramivARB;
    PFNGLGETPROGRAMSTRINGARBPROC glGetProgramStringARB;
    PFNGLISPROGRAMARBPROC glIsProgramARB;
    PFNGLPROGRAMLOCALPARAMETER4FARBPROC glProgramLocalParameter4fARB;
    PFNGLPROGRAMLOCALPARAMETER4FVARBPROC glProgramLocalParameter4fvARB;
    PFNGLGENPROGRAMSARBPROC glGenProgramsARB;
    PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB;

    PFNGLBINDFRAGMENTSHADERATIPROC glBindFragmentShaderATI;
    PFNGLBEGINFRAGMENTSHADERATIPROC glBeginFragmentShaderATI;
    PFNGLENDFRAGMENTSHADERATIPROC glEndFragmentShaderATI;
    PFNGLPASSTEXCOORDATIPROC glPassTexCoordATI;
    PFNGLSAMPLEMAPATIPROC glSampleMapATI;
    PFNGLCOLORFRAGMENTOP1ATIPROC glColorFragmentOp1ATI;
    PFNGLCOLORFRAGMENTOP2ATIPROC glColorFragmentOp2ATI;
    PFNGLCOLORFRAGMENTOP3ATIPROC glColorFragmentOp3ATI;
    PFNGLALPHAFRAGMENTOP1ATIPROC glAlphaFragmentOp1ATI;
    PFNGLALPHAFRAGMENTOP2ATIPROC glAlphaFragmentOp2ATI;
    PFNGLALPHAFRAGMENTOP3ATIPROC glAlphaFragmentOp3ATI;
    PFNGLSETFRAGMENTSHADERCONSTANTATIPROC glSetFragmentShaderConstantATI;
    PFNGLGENFRAGMENTSHADERSATIPROC glGenFragmentShadersATI;
    PFNGLDELETEFRAGMENTSHADERATIPROC glDeleteFragmentShaderATI;

    PFNGLCOMBINERPARAMETERFVNVPROC glCombinerParameterfvNV;
    PFNGLCOMBINERPARAMETERIVNVPROC glCombinerParameterivNV;
    PFNGLCOMBINERPARAMETERFNVPROC glCombinerParameterfNV;
    PFNGLCOMBINERPARAMETERINVPROC glCombinerParameteriNV;
    PFNGLCOMBINERINPUTNVPROC glCombinerInputNV;
    PFNGLCOMBINEROUTPUTNVPROC glCombinerOutputNV;
    PFNGLFINALCOMBINERINPUTNVPROC glFinalCombinerInputNV;

    PFNGLLOCKARRAYSEXTPROC glLockArraysEXT;
    PFNGLUNLOCKARRAYSEXTPROC glUnlockArraysEXT;
    PFNGLMULTIDRAWELEMENTSEXTPROC glMultiDrawElementsEXT;

    PFNGLBINDBUFFERARBPROC glBindBufferARB;
    PFNGLBUFFERDATAARBPROC glBufferDataARB;
    PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB;
    PFNGLISBUFFERARBPROC glIsBufferARB;
    PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
    PFNGLGENBUFFERSARBPROC glGenBuffersARB;
    PFNGLMAPBUFFERARBPROC glMapBufferARB;
    PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB;

    glwChoosePixelFormatARB_t wglChoosePixelFormatARB;
    glwGetPixelFormatAttribivARB_t wglGetPixelFormatAttribivARB;
    glwCreatePbufferARB_t wglCreatePbufferARB;
    glwReleasePbufferDCARB_t wglReleasePbufferDCARB;
    glwDestroyPbufferARB_t wglDestroyPbufferARB;
    glwQueryPbufferARB_t wglQueryPbufferARB;
    glwGetPbufferDCARB_t wglGetPbufferDCARB;
    glwBindTexImageARB_t wglBindTexImageARB;
    glwReleaseTexImageARB_t wglReleaseTexImageARB;
    glwSetPbufferAttribARB_t wglSetPbufferAttribARB;
    glwSwapIntervalEXT_t wglSwapIntervalEXT;
};
extern re_caps_t glCaps;

enum {
    HWCLASS_UNKNOWN = 0,
    HWCLASS_LOW = 1,
    HWCLASS_MEDIUM = 2,
    HWCLASS_HIGH = 3,
};
extern uint8_t r_hwClass; // 1 until the first extension load
extern const char *const r_hwClassNames[4];

void GL_InitExtensions();
void R_SetHardwareClass();
// Whether `name` is one whole entry of a space-separated extension list (NULL: none).
bool R_ExtensionListed(const char *list, const char *name);
