// Render targets over the layer's pbuffers, and the screen copy. Between BeginRender and
// EndRender the target's own context is current: its GL state is its own, so the state cache
// (which mirrors the main context) is not used for it.
#include "r_rendertarget.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_main.h"
#include <GL/gl.h>
#include <GL/glext.h>

// Gives each pixel buffer a GL context of its own, redirects drawing into it and offers the result
// as a texture; a second class copies the window into a rectangle texture. A target is made with
// Create, drawn to between BeginRender and EndRender, then sampled between Bind and Release. Where
// the driver can use a pbuffer as a texture image, Bind attaches it directly; otherwise EndRender
// copies the pixels into the texture while the target's context is still current. rt_current
// records which target was entered, and EndRender refuses to act for another one.
static RenderTarget *rt_current; // the target whose context is current, if any

RenderTarget::RenderTarget(int width, int height, uint32_t flags, bool shareLists)
    : dc(nullptr), context(nullptr), pbuffer(nullptr), width(width), height(height), flags(flags), texture(0),
      shareLists(shareLists), savedDc(nullptr), savedContext(nullptr), created(0)
{
}

// True when the pbuffer itself can be the texture image, which takes driver support and a texture
// flag. Create, EndRender, Bind and Release all branch on it, so the texture bits in flags must
// not change after Create.
bool RenderTarget::RenderToTexture() const
{
    return glCaps.renderTexture && (flags & (RT_TEXTURE_1D | RT_TEXTURE_2D | RT_TEXTURE_CUBE));
}

// The texture kind, taken in the order the pbuffer's texture target takes the flags.
unsigned RenderTarget::TextureTarget() const
{
    // With both RT_TEXTURE_1D and RT_TEXTURE_2D set (0x60), the 1D kind wins.
    if (flags & RT_TEXTURE_1D)
        return GL_TEXTURE_1D;
    if (flags & RT_TEXTURE_2D)
        return GL_TEXTURE_2D;
    if (flags & RT_TEXTURE_CUBE)
        return GL_TEXTURE_CUBE_MAP_ARB;
    return 0;
}

static void RT_BindTexture(unsigned target, unsigned name)
{
    // 2D and cube names go through the binders of gl_state, a 1D name goes straight to GL, and
    // target 0 binds nothing.
    if (target == GL_TEXTURE_2D)
        GL_BindTexture2D(name);
    else if (target == GL_TEXTURE_CUBE_MAP_ARB)
        GL_BindTextureCube(name);
    else if (target)
        glBindTexture(target, name);
}

static glwDC RT_CurrentDC()
{
    // With no target entered, the window's device context is the one in use.
    return rt_current ? rt_current->dc : glConfig.dc;
}

bool RenderTarget::Create()
{
    // The caller's context serves twice below: its device context chooses the pixel format and
    // creates the pbuffer, and its objects are shared with the new context.
    savedDc = RT_CurrentDC();
    savedContext = GLW_GetCurrentContext();
    // Set before the checks, so it tells that Create was called, not that it succeeded.
    created = 1;
    if (!glCaps.pbuffer)
        return false;
    // Without automatic generation nothing would fill the lower levels, and a mipmapping filter
    // would leave the texture incomplete, so the flag is dropped for good.
    if ((flags & RT_MIPMAP) && !glCaps.generateMipmap)
        flags &= ~RT_MIPMAP;
    const bool toTexture = RenderToTexture();
    const bool alpha = (flags & RT_ALPHA) != 0;

    // Pairs of key and value, ended by a 0. With every option on there are 12 pairs, so 25 of the
    // 40 entries are used.
    int attribs[40];
    int n = 0;
    auto add = [&](int key, int value) {
        attribs[n++] = key;
        attribs[n++] = value;
    };
    add(GLW_SUPPORT_OPENGL_ARB, 1);
    add(GLW_DRAW_TO_PBUFFER_ARB, 1);
    add(GLW_PIXEL_TYPE_ARB, GLW_TYPE_RGBA_ARB);
    add(GLW_RED_BITS_ARB, 8);
    add(GLW_GREEN_BITS_ARB, 8);
    add(GLW_BLUE_BITS_ARB, 8);
    add(GLW_DOUBLE_BUFFER_ARB, (flags & RT_DOUBLEBUFFER) ? 1 : 0);
    if (alpha)
        add(GLW_ALPHA_BITS_ARB, 8);
    if (flags & RT_DEPTH)
        add(GLW_DEPTH_BITS_ARB, 24);
    if (flags & RT_STENCIL)
        add(GLW_STENCIL_BITS_ARB, 8);
    if (flags & RT_ACCUM)
        add(GLW_ACCUM_BITS_ARB, 32);
    if (toTexture)
        add(alpha ? GLW_BIND_TO_TEXTURE_RGBA_ARB : GLW_BIND_TO_TEXTURE_RGB_ARB, 1);
    attribs[n] = 0;
    int formats[20];
    unsigned count = 0;
    // The driver lists up to 20 matching formats and the first one is taken. The call can succeed
    // with a count of 0, which still means that nothing matched.
    if (!glCaps.wglChoosePixelFormatARB(savedDc, attribs, nullptr, 20, formats, &count) || count == 0)
        return false;

    // At most three pairs and the closing 0, so 7 of the 8 entries. Without texture binding the
    // list is just that 0.
    int pbAttribs[8];
    int m = 0;
    if (toTexture) {
        if (flags & (RT_TEXTURE_1D | RT_TEXTURE_2D)) {
            pbAttribs[m++] = GLW_TEXTURE_FORMAT_ARB;
            pbAttribs[m++] = alpha ? GLW_TEXTURE_RGBA_ARB : GLW_TEXTURE_RGB_ARB;
        }
        pbAttribs[m++] = GLW_TEXTURE_TARGET_ARB;
        pbAttribs[m++] = (flags & RT_TEXTURE_1D)   ? GLW_TEXTURE_1D_ARB
                         : (flags & RT_TEXTURE_2D) ? GLW_TEXTURE_2D_ARB
                                                   : GLW_TEXTURE_CUBE_MAP_ARB;
        if (flags & RT_MIPMAP) {
            pbAttribs[m++] = GLW_MIPMAP_TEXTURE_ARB;
            pbAttribs[m++] = 1;
        }
    }
    pbAttribs[m] = 0;

    pbuffer = glCaps.wglCreatePbufferARB(savedDc, formats[0], width, height, pbAttribs);
    if (!pbuffer)
        return false;
    dc = glCaps.wglGetPbufferDCARB(pbuffer);
    // From here on a false return leaves the pbuffer and whatever else was made in the members.
    // Destroy frees them, since it goes by pbuffer and tests the others one by one.
    if (!dc)
        return false;
    context = GLW_CreateContext(dc);
    if (!context)
        return false;
    // EndRender binds the texture name from the target's context, which reaches the same texture
    // only if the two contexts share their objects.
    if (shareLists && !GLW_ShareLists(savedContext, context))
        return false;
    // The size of the actual buffer replaces the requested one, so the texture, the copy in
    // EndRender and a caller's viewport agree with it.
    glCaps.wglQueryPbufferARB(pbuffer, GLW_PBUFFER_WIDTH_ARB, &width);
    glCaps.wglQueryPbufferARB(pbuffer, GLW_PBUFFER_HEIGHT_ARB, &height);

    // 1D and cube targets get their texture as 2D ones do: the copy in EndRender needs one to
    // copy into, and Bind binds it.
    const unsigned target = TextureTarget();
    if (target == GL_TEXTURE_CUBE_MAP_ARB && width != height)
        return false; // cube faces are square
    if (target) {
        GLuint name = 0;
        glGenTextures(1, &name);
        texture = name;
        // The target's context has not been made current yet, so the texture is created and set up
        // in the caller's context.
        RT_BindTexture(target, texture);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP);
        if (target == GL_TEXTURE_CUBE_MAP_ARB)
            glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (flags & RT_MIPMAP) {
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            // GL rebuilds the lower levels whenever level 0 changes, so the copy in EndRender
            // refreshes them too.
            glTexParameteri(target, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
        } else {
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        // glCopyTexSubImage can only write into an image that exists, so the copy path allocates
        // one without contents. A bindable pbuffer brings its own image.
        if (!toTexture) {
            const GLenum format = alpha ? GL_RGBA : GL_RGB;
            if (target == GL_TEXTURE_1D) {
                glTexImage1D(GL_TEXTURE_1D, 0, (GLint)format, width, 0, format, GL_UNSIGNED_BYTE, nullptr);
            } else if (target == GL_TEXTURE_CUBE_MAP_ARB) {
                // All six faces get storage of one size and format, since a cube texture with a
                // face missing is incomplete.
                for (int face = 0; face < 6; face++)
                    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, (GLint)format, width, height, 0,
                                 format, GL_UNSIGNED_BYTE, nullptr);
            } else {
                glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
            }
        }
    }
    ri.Con_Printf("Render target: %d x %d\n", width, height);
    return true;
}

void RenderTarget::Destroy()
{
    // A second call, or the destructor after an explicit Destroy, stops here.
    if (!pbuffer)
        return;
    // Leaves the target first, so that the caller's context is current again before this one is
    // deleted.
    if (rt_current == this)
        EndRender();
    // Teardown runs in the reverse order of Create: the context, then the device context it was
    // made on, then the pbuffer that device context came from.
    if (context)
        GLW_DeleteContext(context);
    if (dc)
        glCaps.wglReleasePbufferDCARB(pbuffer, dc);
    glCaps.wglDestroyPbufferARB(pbuffer);
    pbuffer = nullptr;
    context = nullptr;
    dc = nullptr;
    created = 0;
    if (texture) {
        GLuint name = texture;
        // Unbinds through the same helper that bound it, so the deleted name does not stay on
        // record as the bound texture.
        RT_BindTexture(TextureTarget(), 0);
        glDeleteTextures(1, &name);
        texture = 0;
    }
    ri.debug_printf("Render target destroyed\n");
}

bool RenderTarget::BeginRender()
{
    if (!pbuffer || !context)
        return false;
    // Replaces what Create saved, since another context may be current by now.
    savedDc = RT_CurrentDC();
    savedContext = GLW_GetCurrentContext();
    if (!GLW_MakeCurrent(dc, context)) {
        // With no saved context, an EndRender that follows the failed entry returns false and
        // switches nothing.
        savedDc = nullptr;
        savedContext = nullptr;
        return false;
    }
    rt_current = this;
    return true;
}

bool RenderTarget::EndRender()
{
    if (!savedContext || rt_current != this)
        return false;
    // The copy reads from the current context's buffer, so it has to come before the caller's
    // context is restored.
    if (!RenderToTexture() && texture) {
        // The target's context binds its own texture unit state; the name is shared.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const unsigned target = TextureTarget();
        glBindTexture(target, texture);
        if (target == GL_TEXTURE_CUBE_MAP_ARB)
            glCopyTexSubImage2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, 0, 0, 0, 0, 0, width, height);
        else if (target == GL_TEXTURE_1D)
            glCopyTexSubImage1D(GL_TEXTURE_1D, 0, 0, 0, 0, width); // the bottom row
        else
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    }
    rt_current = nullptr;
    // The target counts as left even if this switch fails; the result only reports it.
    bool ok = GLW_MakeCurrent(savedDc, savedContext);
    savedDc = nullptr;
    savedContext = nullptr;
    return ok;
}

bool RenderTarget::Bind(int buffer)
{
    // wglBindTexImageARB attaches the pbuffer to the texture bound at that moment, so this bind
    // must come first. On the copy path the texture already holds the pixels and buffer is not
    // used.
    RT_BindTexture(TextureTarget(), texture);
    if (!RenderToTexture())
        return true;
    return pbuffer && glCaps.wglBindTexImageARB(pbuffer, buffer);
}

bool RenderTarget::Release(int buffer)
{
    // A pbuffer must be released before it is drawn to again. On the copy path nothing was
    // attached, and in both cases the texture stays bound.
    if (!RenderToTexture())
        return true;
    return pbuffer && glCaps.wglReleaseTexImageARB(pbuffer, buffer);
}

void R_PrintLastError()
{
    uint32_t code = GLW_GetLastError();
    switch (code) {
    case 0: break;
    case GLW_ERROR_NO_SYSTEM_RESOURCES: ri.debug_printf("Error:  ERROR_NO_SYSTEM_RESOURCES\n "); break;
    case GLW_ERROR_INVALID_DATA: ri.debug_printf("Error:  ERROR_INVALID_DATA\n"); break;
    case GLW_ERROR_INVALID_WINDOW_HANDLE: ri.debug_printf("Error:  ERROR_INVALID_WINDOW_HANDLE\n"); break;
    case GLW_ERROR_RESOURCE_TYPE_NOT_FOUND: ri.debug_printf("Error:  ERROR_RESOURCE_TYPE_NOT_FOUND\n"); break;
    case GLW_ERROR_INVALID_PIXEL_FORMAT: ri.debug_printf("Error:  ERROR_INVALID_PIXEL_FORMAT\n"); break;
    default: ri.debug_printf("Error %d: %s\n", (int)code, GLW_ErrorText(code)); break;
    }
    // A code left standing would be reported again for a later, unrelated failure.
    GLW_SetLastError(0);
}

bool ScreenRender::Create()
{
    // A repeated Create starts over, so it can follow a new window size without leaking the old
    // texture.
    if (texture)
        Destroy();
    created = 1;
    if (!glCaps.rectangleTexture) {
        ri.Con_Printf("^1Failed to create ScreenRender: rectangular textures are not supported by hardware\n");
        return false;
    }
    // Rectangle textures take the window's exact size, with no rounding to powers of two, but they
    // have a size limit of their own.
    if (glConfig.width > glConfig.maxRectangleTextureSize) {
        ri.Con_Printf("^1Failed to create ScreenRender: screen width %d is more than maximum allowed rectangle "
                      "size (%d)\n",
                      glConfig.width, glConfig.maxRectangleTextureSize);
        return false;
    }
    if (glConfig.height > glConfig.maxRectangleTextureSize) {
        ri.Con_Printf("^1Failed to create ScreenRender: screen height %d is more than maximum allowed rectangle "
                      "size (%d)\n",
                      glConfig.height, glConfig.maxRectangleTextureSize);
        return false;
    }
    width = glConfig.width;
    height = glConfig.height;
    GLuint name = 0;
    glGenTextures(1, &name);
    texture = name;
    GLint kept = 0;
    // The rectangle texture bound before is put back at the end, so creation leaves the caller's
    // binding as it was.
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &kept);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rectangle textures accept neither repeating wrap modes nor mipmap filters, and are addressed
    // in texels, not from 0 to 1.
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, (GLuint)kept);
    return true;
}

void ScreenRender::Destroy()
{
    if (texture) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
        texture = 0;
    }
    created = 0;
}

void ScreenRender::CopyScreen()
{
    if (!texture)
        return;
    // Copies from the lower left of the current read buffer, with the size taken at Create; after
    // a window resize it needs a new Create. The texture stays bound.
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, 0, 0, width, height);
}

void ScreenRender::Bind()
{
    // An enabled rectangle target takes precedence over GL_TEXTURE_2D on the same unit, so without
    // Unbind later 2D drawing would still sample this texture.
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
}

void ScreenRender::Unbind()
{
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
}
