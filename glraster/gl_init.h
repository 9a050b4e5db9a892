// OpenGL start and stop on the engine's main window: contexts, pixel format, multisampling,
// full-screen mode, the driver report, the default OpenGL state and the renderer class.
#pragma once
#include "gl_platform.h"
#include <cstdint>

struct GLUquadric;

struct glconfig_t {
    uint32_t window; // SDL window id, from "r_hwnd"
    glwDC dc;
    glwContext context;
    int width, height;
    bool fullscreen;
    bool multisample;
    bool multisampleFilterHint;
    const char *extensions;    // GL_EXTENSIONS
    const char *wglExtensions; // the layer's WGL string, or NULL
    char vendor[256];          // copied at the first start of the process only
    char renderer[256];
    int colorBits; // red + green + blue + alpha bits of the frame buffer
    int maxTextureSize;
    int maxCubeMapTextureSize;
    int maxRectangleTextureSize;
    GLUquadric *quadric;
};
extern glconfig_t glConfig;

bool R_InitOpenGL();
void R_ShutdownOpenGL();
void GL_SetDefaultState();
void R_UnsupportedCardWarning();
// Forces "r_renderer" to the family named by the (lower-cased) renderer string.
void R_ClassifyRenderer(char *renderer);
// The sample count tried after `count` failed: halves above 8, else two fewer, never below 0.
int R_NextFsaaSamples(int count);
