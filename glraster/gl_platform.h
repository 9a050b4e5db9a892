// The window-system side of OpenGL, over SDL, in the shapes the renderer's start-up expects:
// device contexts, pixel formats, rendering contexts, the layer's own WGL-style extensions,
// full-screen display modes, gamma ramps and the video-memory query.
// Windows are named by their SDL window id, the value that "r_hwnd" carries.
#pragma once
#include <cstdint>

// Pixel format descriptor flags and pixel type.
enum {
    GLW_PFD_DOUBLEBUFFER = 0x1,
    GLW_PFD_DRAW_TO_WINDOW = 0x4,
    GLW_PFD_SUPPORT_OPENGL = 0x20,
    GLW_PFD_GENERIC_ACCELERATED = 0x1000,
};
enum { GLW_PFD_TYPE_RGBA = 0 };

struct glwPixelFormat_t {
    uint16_t size;
    uint16_t version;
    uint32_t flags;
    uint8_t pixelType;
    uint8_t colorBits;
    uint8_t redBits, redShift, greenBits, greenShift, blueBits, blueShift, alphaBits, alphaShift;
    uint8_t accumBits, accumRedBits, accumGreenBits, accumBlueBits, accumAlphaBits;
    uint8_t depthBits;
    uint8_t stencilBits;
    uint8_t auxBuffers;
    uint8_t layerType;
    uint8_t reserved;
    uint32_t layerMask, visibleMask, damageMask;
};

typedef struct glwDevice *glwDC;
typedef void *glwContext;

// SDL fixes a window's pixel format when it creates the window, so whoever creates a GL
// window sets the attributes of the format first; these stand for the classic calls.
glwDC GLW_GetDC(uint32_t window);
bool GLW_ReleaseDC(glwDC dc);
int GLW_ChoosePixelFormat(glwDC dc, const glwPixelFormat_t *pfd); // 0: none
bool GLW_SetPixelFormat(glwDC dc, int format, const glwPixelFormat_t *pfd);
bool GLW_DescribePixelFormat(glwDC dc, int format, glwPixelFormat_t *pfd);
glwContext GLW_CreateContext(glwDC dc);
bool GLW_MakeCurrent(glwDC dc, glwContext context); // (NULL, NULL): no context current
bool GLW_DeleteContext(glwContext context);
bool GLW_SwapBuffers(glwDC dc);
// "wgl..." names are the layer's own extensions; GL names come from the driver. Mesa answers
// any GL name, so ask only for entry points of extensions the extension string lists.
void *GLW_GetProcAddress(const char *name);

// The layer's WGL-style extensions, reached through GLW_GetProcAddress by their names.
enum {
    GLW_DRAW_TO_WINDOW_ARB = 1,
    GLW_SUPPORT_OPENGL_ARB,
    GLW_PIXEL_TYPE_ARB,
    GLW_ACCELERATION_ARB,
    GLW_COLOR_BITS_ARB,
    GLW_ALPHA_BITS_ARB,
    GLW_DEPTH_BITS_ARB,
    GLW_STENCIL_BITS_ARB,
    GLW_DOUBLE_BUFFER_ARB,
    GLW_SAMPLE_BUFFERS_ARB,
    GLW_SAMPLES_ARB,
    GLW_RED_BITS_ARB,
    GLW_GREEN_BITS_ARB,
    GLW_BLUE_BITS_ARB,
    GLW_ACCUM_BITS_ARB,
    GLW_DRAW_TO_PBUFFER_ARB,
    GLW_BIND_TO_TEXTURE_RGB_ARB,
    GLW_BIND_TO_TEXTURE_RGBA_ARB,
    GLW_TYPE_RGBA_ARB = 0x100,
    GLW_FULL_ACCELERATION_ARB = 0x101,
};

// Pixel buffers and render-to-texture: a pbuffer is a second GL context sharing objects with
// the one current at its creation, made current on the same window and drawing into a
// framebuffer object of its own, so it keeps its own GL state as a real pbuffer does.
// Its image is a 2D texture, or with WGL_TEXTURE_TARGET_ARB a 1D texture (the pbuffer is then
// one row high, as its queried height says) or a cube map (square; it draws into the face
// chosen with WGL_CUBE_MAP_FACE_ARB, +X at first).
typedef struct glwPbuffer *glwPbufferHandle;
enum {
    GLW_PBUFFER_WIDTH_ARB = 0x200,
    GLW_PBUFFER_HEIGHT_ARB,
    GLW_TEXTURE_FORMAT_ARB,
    GLW_TEXTURE_TARGET_ARB,
    GLW_MIPMAP_TEXTURE_ARB,
    GLW_TEXTURE_RGB_ARB = 0x300,
    GLW_TEXTURE_RGBA_ARB,
    GLW_TEXTURE_1D_ARB,
    GLW_TEXTURE_2D_ARB,
    GLW_TEXTURE_CUBE_MAP_ARB,
    GLW_FRONT_LEFT_ARB = 0x400,
    GLW_CUBE_MAP_FACE_ARB = 0x500, // wglSetPbufferAttribARB: the face drawn into next
    GLW_TEXTURE_CUBE_MAP_POSITIVE_X_ARB = 0x510,
    GLW_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB,
    GLW_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB,
    GLW_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB,
    GLW_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB,
    GLW_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB,
};
typedef glwPbufferHandle (*glwCreatePbufferARB_t)(glwDC dc, int format, int width, int height,
                                                   const int *attribs);
typedef glwDC (*glwGetPbufferDCARB_t)(glwPbufferHandle pbuffer);
typedef int (*glwReleasePbufferDCARB_t)(glwPbufferHandle pbuffer, glwDC dc);
typedef bool (*glwDestroyPbufferARB_t)(glwPbufferHandle pbuffer);
typedef bool (*glwQueryPbufferARB_t)(glwPbufferHandle pbuffer, int attribute, int *value);
// Binds the pbuffer's image on the current texture unit's target of its kind (in place of the
// texture bound there); the release binds that texture again.
typedef bool (*glwBindTexImageARB_t)(glwPbufferHandle pbuffer, int buffer);
typedef bool (*glwReleaseTexImageARB_t)(glwPbufferHandle pbuffer, int buffer);
typedef bool (*glwSetPbufferAttribARB_t)(glwPbufferHandle pbuffer, const int *attribs);
// A pbuffer's context shares with the context current at the pbuffer's creation already:
// sharing is true for such a pair and refused for any other.
bool GLW_ShareLists(glwContext a, glwContext b);
glwContext GLW_GetCurrentContext();

// The last error of the layer's window-system calls, with the classic codes.
enum {
    GLW_ERROR_INVALID_DATA = 0xD,
    GLW_ERROR_INVALID_WINDOW_HANDLE = 0x578,
    GLW_ERROR_NO_SYSTEM_RESOURCES = 0x5AA,
    GLW_ERROR_RESOURCE_TYPE_NOT_FOUND = 0x715,
    GLW_ERROR_INVALID_PIXEL_FORMAT = 2000,
};
uint32_t GLW_GetLastError();
void GLW_SetLastError(uint32_t code);
const char *GLW_ErrorText(uint32_t code);
typedef const char *(*glwGetExtensionsStringARB_t)(glwDC dc);
typedef bool (*glwChoosePixelFormatARB_t)(glwDC dc, const int *intAttribs, const float *floatAttribs,
                                          unsigned maxFormats, int *formats, unsigned *numFormats);
typedef bool (*glwGetPixelFormatAttribivARB_t)(glwDC dc, int format, int layer, unsigned count,
                                               const int *attributes, int *values);
typedef bool (*glwSwapIntervalEXT_t)(int interval);

// Re-creating a window with the same values (for a multisample format).
struct glwWindowState_t {
    uint32_t flags;
    int x, y, width, height;
    char title[256];
};
bool GLW_GetWindowState(uint32_t window, glwWindowState_t *state);
void GLW_DestroyWindow(uint32_t window); // hides it first
// The class name has no meaning under SDL; the format is applied before the window exists.
uint32_t GLW_CreateWindow(const char *className, const glwWindowState_t *state, int format,
                          const glwPixelFormat_t *pfd); // 0 on failure

// Full-screen display modes, with the classic result codes.
enum {
    GLW_DISP_CHANGE_SUCCESSFUL = 0,
    GLW_DISP_CHANGE_RESTART = 1,
    GLW_DISP_CHANGE_FAILED = -1,
    GLW_DISP_CHANGE_BADMODE = -2,
    GLW_DISP_CHANGE_NOTUPDATED = -3,
    GLW_DISP_CHANGE_BADFLAGS = -4,
    GLW_DISP_CHANGE_BADPARAM = -5,
};
int GLW_ChangeDisplayMode(uint32_t window, int width, int height, int bitsPerPixel);
void GLW_RestoreDisplayMode(uint32_t window);

// Gamma ramps of the display, behind a table that tests replace.
struct glwGammaFuncs_t {
    bool (*GetRamp)(uint32_t window, uint16_t ramp[3][256]);
    bool (*SetRamp)(uint32_t window, const uint16_t ramp[3][256]);
};
extern glwGammaFuncs_t glw_gamma;

// Video-memory figures: this platform reports none, so opening the query fails.
void *GLW_OpenVideoMemoryQuery();
bool GLW_QueryVideoMemory(void *query, uint64_t *total, uint64_t *available);
void GLW_CloseVideoMemoryQuery(void *query);
