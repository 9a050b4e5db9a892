// Off-screen images: render targets (pixel buffers with their own GL context whose contents end
// up in a texture) and the screen copy of the time-shift effect.
#pragma once
#include "gl_platform.h"
#include <cstdint>

enum {
    RT_ALPHA = 0x01,
    RT_DEPTH = 0x02,
    RT_STENCIL = 0x04,
    RT_ACCUM = 0x08,
    RT_DOUBLEBUFFER = 0x10,
    RT_TEXTURE_1D = 0x20,
    RT_TEXTURE_2D = 0x40,
    RT_TEXTURE_CUBE = 0x80,
    RT_MIPMAP = 0x100,
};

class RenderTarget {
  public:
    RenderTarget(int width, int height, uint32_t flags, bool shareLists);
    ~RenderTarget() { Destroy(); }
    bool Create();
    void Destroy();
    bool BeginRender();
    bool EndRender();
    bool Bind(int buffer);
    bool Release(int buffer);

    glwDC dc;
    glwContext context;
    glwPbufferHandle pbuffer;
    int width, height;
    uint32_t flags;
    uint32_t texture; // with a texture flag (1D, 2D or cube), of that kind
    uint8_t shareLists;
    glwDC savedDc;
    glwContext savedContext;
    uint8_t created;

    // GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB, or 0 without a texture flag.
    unsigned TextureTarget() const;

  private:
    bool RenderToTexture() const;
};

// Prints the last window-system error through the debug print and clears it.
void R_PrintLastError();

class ScreenRender {
  public:
    ScreenRender() : width(0), height(0), texture(0), created(0) {}
    ~ScreenRender() { Destroy(); }
    bool Create();
    void Destroy();
    void CopyScreen();
    void Bind();
    void Unbind();

    int width, height;
    uint32_t texture;
    uint8_t created;
};
