// The window-system side of OpenGL over SDL. SDL GL attributes stand in for pixel formats;
// the WGL-style extensions that the string below lists are implemented here.
#include "gl_platform.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <cstdio>
#include <cstring>

// Gives a renderer WGL-like device contexts, pixel formats, pbuffers, display modes and gamma
// ramps on top of SDL windows. Callers pass window ids, which are looked up again on each use, and
// reach the extension functions by name through GLW_GetProcAddress. A format number and its
// descriptor become SDL attributes, which have to be set before the window or context that should
// have them is created. A pbuffer is a framebuffer object in a context of its own that shares
// textures with its creator's; GLW_MakeCurrent finishes its image on leaving and applies a pending
// cube face on entering. The attributes last applied, the pbuffer list and the last error are
// unguarded process-wide state.
struct glwDevice {
    uint32_t window;
    // 0 until GLW_SetPixelFormat succeeds; 0 is not a valid format, so a fresh device context
    // matches none. For a pbuffer it holds the pbuffer format number instead.
    int format;
    glwPbuffer *pbuffer; // the pbuffer this device context belongs to, or none
};

// One allocation holds the pbuffer and its device context, so the glwDC handed out points inside
// this struct and dies with it. The GL names belong to the pbuffer's own context, and only the
// texture is visible to the sharing one.
struct glwPbuffer {
    uint32_t window;
    SDL_GLContext context;
    // The context that was current at creation. GLW_ShareLists compares against it, because
    // sharing is fixed when the context is made.
    SDL_GLContext sharedWith;
    glwDevice dc;
    GLuint fbo, colorTexture, depthBuffer;
    int width, height;
    GLenum target;  // of the colour texture: GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
    GLenum face;    // cube maps: the face attached for drawing
    bool faceDirty; // chosen while another context was current: attached on entering
    bool mipmap;
    GLint replacedBinding; // the texture a bound image stands in for
    // Set between a successful bind and its release. It refuses a second bind, which would
    // overwrite replacedBinding with the pbuffer's own texture.
    bool imageBound;
    glwPbuffer *next;
};
// Head of the list of live pbuffers. A handle counts as valid only while it is found here, so
// stale and null handles are rejected without being dereferenced.
static glwPbuffer *glw_pbuffers;
// Written by failing pbuffer, sharing and make-current calls and by GLW_SetLastError. Success does
// not clear it, so it means something only after a failure, or after the caller has reset it.
static uint32_t glw_lastError;

// Format numbers: the plain format, and multisample formats that carry their sample count.
enum {
    GLW_FORMAT_PLAIN = 1,
    // The sample count is added to this base: 4 samples give 0x104. The base itself is not a valid
    // format, and the largest one is 0x120.
    GLW_FORMAT_MULTISAMPLE = 0x100,
    GLW_MAX_SAMPLES = 32,
};

// Pixel formats of pbuffers carry what their framebuffer object needs.
enum {
    // The three flags below occupy the low bits: a format with alpha and depth is 0x1000 | 1 | 2 =
    // 0x1003. glw_CreatePbufferARB reads its storage choices back from these bits.
    GLW_FORMAT_PBUFFER = 0x1000,
    GLW_PBUFFER_ALPHA = 1,
    GLW_PBUFFER_DEPTH = 2,
    GLW_PBUFFER_STENCIL = 4,
};

// The values handed to SDL as one set. It is a plain struct so that a whole set can be kept in
// glw_applied and put back after a probe.
struct glwAttribs_t {
    int red, green, blue, alpha;
    int depth, stencil;
    int accumRed, accumGreen, accumBlue, accumAlpha;
    int doubleBuffer;
    int samples;
};

// The names are separated by single spaces, and the two literals join only because the first ends
// in one. A name added here needs its functions in the table of GLW_GetProcAddress.
static const char glw_extensions[] = "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_multisample "
                                     "WGL_EXT_swap_control WGL_ARB_pbuffer WGL_ARB_render_texture";

static glwAttribs_t glw_applied; // what SDL was last asked for, restored after a probe
// False until a first set has been applied; until then glw_applied is all zeros and must not be
// restored or reported.
static bool glw_appliedValid;

// Window formats only: 1, or 0x101 to 0x120. Pbuffer formats start at 0x1000 and fail here, so
// they cannot be set on a window; glw_ValidPbufferFormat checks those.
static bool glw_ValidFormat(int format)
{
    return format == GLW_FORMAT_PLAIN ||
           (format > GLW_FORMAT_MULTISAMPLE && format <= GLW_FORMAT_MULTISAMPLE + GLW_MAX_SAMPLES);
}

// Turns bit counts into SDL's per-channel values. The format number contributes nothing but the
// sample count; all the other values come from the arguments.
static glwAttribs_t glw_AttribsFor(int format, int colorBits, int alphaBits, int depthBits, int stencilBits,
                                   int accumBits, bool doubleBuffer)
{
    glwAttribs_t a = {};
    // 16 bits or fewer become 5/6/5. Anything else, 0 included, becomes 8/8/8, so 24 and 32 give
    // the same colour channels and alpha is counted separately.
    if (colorBits > 0 && colorBits <= 16) {
        a.red = 5;
        a.green = 6;
        a.blue = 5;
    } else {
        a.red = a.green = a.blue = 8;
    }
    a.alpha = alphaBits;
    a.depth = depthBits;
    a.stencil = stencilBits;
    // The total is split evenly over four channels: 32 accumulation bits give 8 each. With 0 the
    // channels keep the zeros of the initialiser.
    if (accumBits > 0)
        a.accumRed = a.accumGreen = a.accumBlue = a.accumAlpha = accumBits / 4;
    a.doubleBuffer = doubleBuffer ? 1 : 0;
    // 0x104 gives 4 samples; the plain format, 1, gives 0.
    a.samples = format > GLW_FORMAT_MULTISAMPLE ? format - GLW_FORMAT_MULTISAMPLE : 0;
    return a;
}

// The descriptor is needed beside the format number because the number does not encode colour,
// depth or stencil sizes. Callers therefore pass the same descriptor along with the format.
static glwAttribs_t glw_AttribsForPfd(int format, const glwPixelFormat_t *pfd)
{
    return glw_AttribsFor(format, pfd->colorBits, pfd->alphaBits, pfd->depthBits, pfd->stencilBits, pfd->accumBits,
                          (pfd->flags & GLW_PFD_DOUBLEBUFFER) != 0);
}

// SDL returns 0 for success and a negative value for failure, so OR-ing the results leaves 0 only
// if every call worked. The remaining attributes are still set after one fails. The attributes are
// global to SDL and affect the windows and contexts created afterwards.
static bool glw_Apply(const glwAttribs_t &a)
{
    int failed = 0;
    failed |= SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    failed |= SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    failed |= SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    failed |= SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    failed |= SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    failed |= SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
    failed |= SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, a.accumRed);
    failed |= SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, a.accumGreen);
    failed |= SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, a.accumBlue);
    failed |= SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, a.accumAlpha);
    failed |= SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, a.doubleBuffer);
    // Both multisample attributes are written even for 0 samples; otherwise a count left by an
    // earlier set would carry over into a plain window.
    failed |= SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.samples > 0 ? 1 : 0);
    failed |= SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.samples);
    return failed == 0;
}

// Turns an id into the live window, or null for id 0, an unknown id or a stopped video subsystem.
// Looking it up each time means that a device context outliving its window yields null, not a
// dangling pointer.
static SDL_Window *glw_Window(uint32_t window)
{
    if (!window || !SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    return SDL_GetWindowFromID(window);
}

// The caller owns the result and gives it back through GLW_ReleaseDC. A window created without
// SDL_WINDOW_OPENGL gets none, since no context could be made on it.
glwDC GLW_GetDC(uint32_t window)
{
    SDL_Window *w = glw_Window(window);
    if (!w || !(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL))
        return nullptr;
    glwDevice *dc = new glwDevice;
    dc->window = window;
    dc->format = 0;
    dc->pbuffer = nullptr;
    return dc;
}

bool GLW_ReleaseDC(glwDC dc)
{
    if (!dc || dc->pbuffer)
        return false; // a pbuffer's device context goes back through wglReleasePbufferDCARB
    delete dc;
    return true;
}

// Checks just the flags and the pixel type; the requested bit sizes take effect when the
// descriptor is passed to GLW_SetPixelFormat or GLW_CreateWindow. Multisample formats do not come
// from here but from wglChoosePixelFormatARB.
int GLW_ChoosePixelFormat(glwDC dc, const glwPixelFormat_t *pfd)
{
    const uint32_t needed = GLW_PFD_DRAW_TO_WINDOW | GLW_PFD_SUPPORT_OPENGL;
    if (!dc || !pfd || (pfd->flags & needed) != needed || pfd->pixelType != GLW_PFD_TYPE_RGBA)
        return 0;
    return GLW_FORMAT_PLAIN;
}

// Records the choice in SDL's global attributes, in glw_applied and in the device context. Each
// step is reached only if the one before it worked, so a failure leaves dc->format as it was.
bool GLW_SetPixelFormat(glwDC dc, int format, const glwPixelFormat_t *pfd)
{
    if (!dc || !pfd || !glw_ValidFormat(format) || !glw_Window(dc->window))
        return false;
    glwAttribs_t a = glw_AttribsForPfd(format, pfd);
    if (!glw_Apply(a))
        return false;
    // Kept so that glw_ProbeSamples can put these values back after trying others.
    glw_applied = a;
    glw_appliedValid = true;
    dc->format = format;
    return true;
}

// The descriptor is both input and output: its requested sizes are read first and then replaced by
// the values they turn into. A request for 32 colour bits comes back as 24, because colour is
// reported without alpha.
bool GLW_DescribePixelFormat(glwDC dc, int format, glwPixelFormat_t *pfd)
{
    if (!dc || !pfd || !glw_ValidFormat(format))
        return false;
    // Only the format's own values are known before a context exists on it.
    glwAttribs_t a = glw_AttribsForPfd(format, pfd);
    // Must come after the attributes have been derived, since it wipes the request they are read
    // from.
    memset(pfd, 0, sizeof(*pfd));
    pfd->size = sizeof(*pfd);
    pfd->version = 1;
    pfd->flags = GLW_PFD_DRAW_TO_WINDOW | GLW_PFD_SUPPORT_OPENGL | GLW_PFD_GENERIC_ACCELERATED |
                 (a.doubleBuffer ? GLW_PFD_DOUBLEBUFFER : 0);
    pfd->pixelType = GLW_PFD_TYPE_RGBA;
    pfd->colorBits = (uint8_t)(a.red + a.green + a.blue);
    pfd->redBits = (uint8_t)a.red;
    pfd->greenBits = (uint8_t)a.green;
    pfd->blueBits = (uint8_t)a.blue;
    pfd->alphaBits = (uint8_t)a.alpha;
    // Channels are packed with blue lowest. For 8/8/8 the shifts are green 8, red 16 and alpha 24;
    // for 5/6/5 they are green 5 and red 11.
    pfd->blueShift = 0;
    pfd->greenShift = (uint8_t)a.blue;
    pfd->redShift = (uint8_t)(a.blue + a.green);
    pfd->alphaShift = a.alpha ? (uint8_t)(a.red + a.green + a.blue) : 0;
    pfd->accumRedBits = (uint8_t)a.accumRed;
    pfd->accumGreenBits = (uint8_t)a.accumGreen;
    pfd->accumBlueBits = (uint8_t)a.accumBlue;
    pfd->accumAlphaBits = (uint8_t)a.accumAlpha;
    pfd->accumBits = (uint8_t)(a.accumRed + a.accumGreen + a.accumBlue + a.accumAlpha);
    pfd->depthBits = (uint8_t)a.depth;
    pfd->stencilBits = (uint8_t)a.stencil;
    return true;
}

// Maps a texture target to the query for its current binding, so that code which has to bind a
// pbuffer's texture can put the previous one back.
static GLenum glw_TargetBinding(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_1D: return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
    default: return GL_TEXTURE_BINDING_2D;
    }
}

// Declared ahead because GLW_MakeCurrent needs it, while its body depends on the framebuffer
// function table defined further down.
static void glw_AttachFace(glwPbuffer *p);

// Finds the pbuffer that owns a context, or null for a window's context. A null context matches
// nothing, so the result of SDL_GL_GetCurrentContext can be passed in directly.
static glwPbuffer *glw_PbufferOfContext(SDL_GLContext context)
{
    for (glwPbuffer *p = glw_pbuffers; p; p = p->next)
        if (context && p->context == context)
            return p;
    return nullptr;
}

// For a window, the context takes the attributes SDL holds at that moment, so GLW_SetPixelFormat
// or GLW_CreateWindow comes first. SDL also makes the new context current. For a pbuffer no
// context is made, and repeated calls return the same one.
glwContext GLW_CreateContext(glwDC dc)
{
    // A pbuffer's context was made with the pbuffer, sharing with the context of that moment.
    if (dc && dc->pbuffer)
        return dc->pbuffer->context;
    SDL_Window *w = dc ? glw_Window(dc->window) : nullptr;
    if (!w)
        return nullptr;
    return SDL_GL_CreateContext(w);
}

// The order matters: a pbuffer's image is finished while its context is still current, then the
// switch is made, then a waiting cube face is attached in the new context. A null dc releases
// whatever is current, whatever context is passed.
bool GLW_MakeCurrent(glwDC dc, glwContext context)
{
    // Without video nothing can be current, which is what (NULL, NULL) asks for.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return !dc;
    // Leaving a pbuffer: what was drawn must reach the sharing contexts, mipmaps included.
    glwPbuffer *leaving = glw_PbufferOfContext(SDL_GL_GetCurrentContext());
    // Making the same pbuffer current again is not leaving it, so no mipmaps are built and nothing
    // is flushed.
    if (leaving && leaving->context != context) {
        if (leaving->mipmap) {
            auto generateMipmap = (PFNGLGENERATEMIPMAPPROC)SDL_GL_GetProcAddress("glGenerateMipmap");
            // Building the levels needs the texture bound. The pbuffer context's own binding is
            // saved and put back so that its user sees no change of state.
            GLint kept = 0;
            glGetIntegerv(glw_TargetBinding(leaving->target), &kept);
            glBindTexture(leaving->target, leaving->colorTexture);
            generateMipmap(leaving->target);
            glBindTexture(leaving->target, (GLuint)kept);
        }
        // Submits the queued drawing, without which another context could sample the texture
        // before the commands had been sent.
        glFlush();
    }
    if (!dc)
        return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    // A pbuffer can be drawn into only through its own context, as its framebuffer object does not
    // exist in others.
    if (dc->pbuffer && context != dc->pbuffer->context) {
        glw_lastError = GLW_ERROR_INVALID_DATA;
        return false;
    }
    SDL_Window *w = glw_Window(dc->window);
    if (!w || !context || SDL_GL_MakeCurrent(w, context) != 0)
        return false;
    // Attaching works on the framebuffer bound in the current context, so it has to wait until the
    // switch has succeeded.
    if (dc->pbuffer && dc->pbuffer->faceDirty)
        glw_AttachFace(dc->pbuffer);
    return true;
}

// For a pbuffer's context this reports success but keeps the context alive, since the pbuffer
// still needs it to free its GL objects. glw_DestroyPbufferARB deletes it.
bool GLW_DeleteContext(glwContext context)
{
    if (!context)
        return false;
    if (glw_PbufferOfContext((SDL_GLContext)context))
        return true; // it goes with its pbuffer
    SDL_GL_DeleteContext(context);
    return true;
}

bool GLW_SwapBuffers(glwDC dc)
{
    SDL_Window *w = dc ? glw_Window(dc->window) : nullptr;
    if (!w)
        return false;
    SDL_GL_SwapWindow(w);
    return true;
}

static const char *glw_GetExtensionsString(glwDC dc)
{
    return dc ? glw_extensions : nullptr;
}

// Whether a window of these attributes gets at least the samples asked for: SDL tells only
// by creating one, so a hidden window and a context are made and dropped again.
static bool glw_ProbeSamples(const glwAttribs_t &a)
{
    // Creating the probe's context makes it current, so the caller's window and context are
    // remembered here and made current again at the end.
    SDL_Window *prevWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext prevContext = SDL_GL_GetCurrentContext();
    bool ok = false;
    if (glw_Apply(a)) {
        SDL_Window *w = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (w) {
            SDL_GLContext c = SDL_GL_CreateContext(w);
            if (c) {
                int buffers = 0, samples = 0;
                // The driver may grant fewer samples than asked for, so the result is read back
                // from the live context: asking for 8 and getting 4 fails, while getting 16
                // passes.
                ok = SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) == 0 &&
                     SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples) == 0 && buffers > 0 &&
                     samples >= a.samples;
                SDL_GL_DeleteContext(c);
            }
            SDL_DestroyWindow(w);
        }
    }
    // Without this the next window would be created with the attributes of the probe, even if the
    // probe failed.
    if (glw_appliedValid)
        glw_Apply(glw_applied);
    if (prevContext)
        SDL_GL_MakeCurrent(prevWindow, prevContext);
    return ok;
}

// Returns at most one format. False means a malformed call or an unknown attribute; true with
// *numFormats at 0 means the call was valid but nothing matches. Callers have to check both.
static bool glw_ChoosePixelFormatARB(glwDC dc, const int *intAttribs, const float *floatAttribs, unsigned maxFormats,
                                     int *formats, unsigned *numFormats)
{
    // Cleared before any other check, so that each early return below reports no formats.
    if (numFormats)
        *numFormats = 0;
    if (!dc || !formats || !numFormats)
        return false;
    // A leading 0 ends the list, so an empty float list is accepted.
    if (floatAttribs && floatAttribs[0] != 0.0f)
        return false; // no float attribute is known here
    // These defaults hold for attributes the caller leaves out: 24 colour bits, a single buffer,
    // and no alpha, depth, stencil or samples.
    int colorBits = 24, alphaBits = 0, depthBits = 0, stencilBits = 0, doubleBuffer = 0, sampleBuffers = 0,
        samples = 0, accumBits = 0;
    bool drawToPbuffer = false;
    // The list holds name and value pairs and ends at a name of 0; a null list counts as empty.
    for (const int *p = intAttribs; p && p[0]; p += 2) {
        int value = p[1];
        switch (p[0]) {
        case GLW_DRAW_TO_WINDOW_ARB:
        case GLW_SUPPORT_OPENGL_ARB:
            if (!value)
                return true; // no format of this layer lacks them
            break;
        case GLW_PIXEL_TYPE_ARB:
            if (value != GLW_TYPE_RGBA_ARB)
                return true;
            break;
        case GLW_ACCELERATION_ARB: break;
        case GLW_COLOR_BITS_ARB: colorBits = value; break;
        case GLW_ALPHA_BITS_ARB: alphaBits = value; break;
        case GLW_DEPTH_BITS_ARB: depthBits = value; break;
        case GLW_STENCIL_BITS_ARB: stencilBits = value; break;
        case GLW_DOUBLE_BUFFER_ARB: doubleBuffer = value; break;
        case GLW_SAMPLE_BUFFERS_ARB: sampleBuffers = value; break;
        case GLW_SAMPLES_ARB: samples = value; break;
        case GLW_RED_BITS_ARB:
        case GLW_GREEN_BITS_ARB:
        case GLW_BLUE_BITS_ARB:
            // No channel here is wider than 8 bits. A smaller request is met by any format, so it
            // is not stored.
            if (value > 8)
                return true;
            break;
        case GLW_ACCUM_BITS_ARB: accumBits = value; break;
        case GLW_DRAW_TO_PBUFFER_ARB: drawToPbuffer = value != 0; break;
        case GLW_BIND_TO_TEXTURE_RGB_ARB:
        case GLW_BIND_TO_TEXTURE_RGBA_ARB: break; // every pbuffer format binds
        // A name that is not handled fails the whole call instead of being ignored, so the caller
        // does not get a format lacking something it asked for.
        default: return false;
        }
    }
    // 32 is the largest count a format number can carry here; 33 therefore finds no format, and
    // the call still succeeds.
    if (samples < 0 || samples > GLW_MAX_SAMPLES)
        return true;
    if (drawToPbuffer) {
        // A framebuffer object has no accumulation buffer and is not multisampled here.
        if (accumBits > 0 || (sampleBuffers > 0 && samples > 0) || alphaBits > 8 || depthBits > 24 ||
            stencilBits > 8)
            return true;
        if (maxFormats > 0) {
            // The flags record just whether a buffer is wanted, not its size: 8 alpha, 24 depth
            // and 0 stencil bits give 0x1003. The limits checked above match the storage that
            // glw_CreatePbufferARB allocates.
            formats[0] = GLW_FORMAT_PBUFFER | (alphaBits > 0 ? GLW_PBUFFER_ALPHA : 0) |
                         (depthBits > 0 ? GLW_PBUFFER_DEPTH : 0) | (stencilBits > 0 ? GLW_PBUFFER_STENCIL : 0);
            *numFormats = 1;
        }
        return true;
    }
    if (accumBits > 0)
        return true; // window formats carry accumulation bits per channel, not asked this way
    int format = GLW_FORMAT_PLAIN;
    // Both attributes are needed: 4 samples with sample buffers left at 0 give the plain format.
    // With sample buffers at 1 the format is 0x104, returned only after the probe has confirmed
    // it.
    if (sampleBuffers > 0 && samples > 0) {
        format = GLW_FORMAT_MULTISAMPLE + samples;
        glwAttribs_t a = glw_AttribsFor(format, colorBits, alphaBits, depthBits, stencilBits, 0, doubleBuffer != 0);
        if (!glw_ProbeSamples(a))
            return true; // the call worked; there is no such format
    }
    if (maxFormats > 0) {
        formats[0] = format;
        *numFormats = 1;
    }
    return true;
}

// Answers from the numbers last applied if this device context has the format set, else from
// typical values: 24 colour, 8 alpha, 24 depth and no stencil bits, double buffered. The sample
// count is right in both cases, as the format number carries it.
static bool glw_GetPixelFormatAttribivARB(glwDC dc, int format, int layer, unsigned count, const int *attributes,
                                          int *values)
{
    if (!dc || !glw_ValidFormat(format) || layer != 0 || (count && (!attributes || !values)))
        return false;
    const glwAttribs_t &a = glw_appliedValid && dc->format == format
                                ? glw_applied
                                : glw_AttribsFor(format, 32, 8, 24, 0, 0, true);
    // An unknown attribute ends the call with false; the values written before it stay in the
    // caller's array.
    for (unsigned i = 0; i < count; i++) {
        switch (attributes[i]) {
        case GLW_DRAW_TO_WINDOW_ARB:
        case GLW_SUPPORT_OPENGL_ARB: values[i] = 1; break;
        case GLW_PIXEL_TYPE_ARB: values[i] = GLW_TYPE_RGBA_ARB; break;
        case GLW_ACCELERATION_ARB: values[i] = GLW_FULL_ACCELERATION_ARB; break;
        case GLW_COLOR_BITS_ARB: values[i] = a.red + a.green + a.blue; break;
        case GLW_ALPHA_BITS_ARB: values[i] = a.alpha; break;
        case GLW_DEPTH_BITS_ARB: values[i] = a.depth; break;
        case GLW_STENCIL_BITS_ARB: values[i] = a.stencil; break;
        case GLW_DOUBLE_BUFFER_ARB: values[i] = a.doubleBuffer; break;
        case GLW_SAMPLE_BUFFERS_ARB: values[i] = a.samples > 0; break;
        case GLW_SAMPLES_ARB: values[i] = a.samples; break;
        default: return false;
        }
    }
    return true;
}

// A refused interval is not fatal: Xvfb refuses every one.
static bool glw_SwapIntervalEXT(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0;
}


// Masks off the three flag bits: 0x1005 leaves 0x1000 and passes, while 0x1008 has a bit outside
// them and fails.
static bool glw_ValidPbufferFormat(int format)
{
    return (format & ~7) == GLW_FORMAT_PBUFFER;
}

uint32_t GLW_GetLastError()
{
    return glw_lastError;
}

void GLW_SetLastError(uint32_t code)
{
    glw_lastError = code;
}

const char *GLW_ErrorText(uint32_t code)
{
    switch (code) {
    case 0: return "The operation completed successfully.";
    case GLW_ERROR_INVALID_DATA: return "The data is invalid.";
    case GLW_ERROR_INVALID_WINDOW_HANDLE: return "Invalid window handle.";
    case GLW_ERROR_NO_SYSTEM_RESOURCES: return "Insufficient system resources exist to complete the requested service.";
    case GLW_ERROR_RESOURCE_TYPE_NOT_FOUND: return "The specified resource type cannot be found in the image file.";
    case GLW_ERROR_INVALID_PIXEL_FORMAT: return "The pixel format is invalid.";
    default: return "Unknown error.";
    }
}

// Checks for the video subsystem first, so it can be called before SDL has started or after it has
// stopped, and then returns null.
glwContext GLW_GetCurrentContext()
{
    return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetCurrentContext() : nullptr;
}

// Creates no sharing: it confirms that b is a pbuffer's context made while a was current. Any
// other pair fails, two window contexts included.
bool GLW_ShareLists(glwContext a, glwContext b)
{
    glwPbuffer *p = glw_PbufferOfContext((SDL_GLContext)b);
    if (p && a && p->sharedWith == a)
        return true;
    glw_lastError = GLW_ERROR_INVALID_DATA;
    return false;
}

// Entry points of the framebuffer object extension. They are fetched again for each use instead of
// being cached, so they belong to the context that is current at that moment.
struct glwFboProcs_t {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE1DPROC framebufferTexture1D;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
};

// Entry points only once the driver lists the extension (Mesa answers any name).
static bool glw_FboProcs(glwFboProcs_t *f)
{
    // Needs a current context, since the extension list is read from it.
    if (!SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object"))
        return false;
    f->genFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)SDL_GL_GetProcAddress("glGenFramebuffers");
    f->deleteFramebuffers = (PFNGLDELETEFRAMEBUFFERSPROC)SDL_GL_GetProcAddress("glDeleteFramebuffers");
    f->bindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBindFramebuffer");
    f->framebufferTexture1D = (PFNGLFRAMEBUFFERTEXTURE1DPROC)SDL_GL_GetProcAddress("glFramebufferTexture1D");
    f->framebufferTexture2D = (PFNGLFRAMEBUFFERTEXTURE2DPROC)SDL_GL_GetProcAddress("glFramebufferTexture2D");
    f->genRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)SDL_GL_GetProcAddress("glGenRenderbuffers");
    f->deleteRenderbuffers = (PFNGLDELETERENDERBUFFERSPROC)SDL_GL_GetProcAddress("glDeleteRenderbuffers");
    f->bindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)SDL_GL_GetProcAddress("glBindRenderbuffer");
    f->renderbufferStorage = (PFNGLRENDERBUFFERSTORAGEPROC)SDL_GL_GetProcAddress("glRenderbufferStorage");
    f->framebufferRenderbuffer =
        (PFNGLFRAMEBUFFERRENDERBUFFERPROC)SDL_GL_GetProcAddress("glFramebufferRenderbuffer");
    f->checkFramebufferStatus =
        (PFNGLCHECKFRAMEBUFFERSTATUSPROC)SDL_GL_GetProcAddress("glCheckFramebufferStatus");
    // One missing entry point fails the whole set; after false the struct may be partly filled and
    // must not be called through.
    return f->genFramebuffers && f->deleteFramebuffers && f->bindFramebuffer && f->framebufferTexture1D &&
           f->framebufferTexture2D &&
           f->genRenderbuffers && f->deleteRenderbuffers && f->bindRenderbuffer && f->renderbufferStorage &&
           f->framebufferRenderbuffer && f->checkFramebufferStatus;
}

// Drops the pbuffer's GL objects in its own context (framebuffer objects are not shared).
static void glw_FreePbufferObjects(glwPbuffer *p, const glwFboProcs_t &f)
{
    // A name of 0 means never created, so this also works on a pbuffer whose setup stopped
    // halfway. All names are zeroed afterwards, which makes a second call harmless.
    if (p->fbo)
        f.deleteFramebuffers(1, &p->fbo);
    if (p->depthBuffer)
        f.deleteRenderbuffers(1, &p->depthBuffer);
    if (p->colorTexture)
        glDeleteTextures(1, &p->colorTexture);
    p->fbo = p->depthBuffer = p->colorTexture = 0;
}

// The colour image the framebuffer object draws into: the texture, or the chosen cube face.
// The pbuffer's own context is current.
static void glw_AttachColour(glwPbuffer *p, const glwFboProcs_t &f)
{
    if (p->target == GL_TEXTURE_1D)
        f.framebufferTexture1D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_1D, p->colorTexture, 0);
    else
        f.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               p->target == GL_TEXTURE_CUBE_MAP ? p->face : GL_TEXTURE_2D, p->colorTexture, 0);
    // The attachment now matches p->face, so the next GLW_MakeCurrent has nothing left to do.
    p->faceDirty = false;
}

// For callers without a loaded function table. The pbuffer's context must be current with its
// framebuffer object bound. If the entry points are not available, faceDirty keeps its value.
static void glw_AttachFace(glwPbuffer *p)
{
    glwFboProcs_t f;
    if (glw_FboProcs(&f))
        glw_AttachColour(p, f);
}

// Creates the context, the texture and the framebuffer object, then returns to the context that
// was current before. Arguments are checked before anything is created, so those failures need no
// cleanup. Every failure returns null with the last error set.
static glwPbufferHandle glw_CreatePbufferARB(glwDC dc, int format, int width, int height, const int *attribs)
{
    SDL_Window *w = dc ? glw_Window(dc->window) : nullptr;
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!w || !current) {
        glw_lastError = GLW_ERROR_INVALID_WINDOW_HANDLE;
        return nullptr;
    }
    if (!glw_ValidPbufferFormat(format)) {
        glw_lastError = GLW_ERROR_INVALID_PIXEL_FORMAT;
        return nullptr;
    }
    if (width <= 0 || height <= 0) {
        glw_lastError = GLW_ERROR_INVALID_DATA;
        return nullptr;
    }
    bool mipmap = false;
    GLenum target = GL_TEXTURE_2D;
    for (const int *a = attribs; a && a[0]; a += 2) {
        switch (a[0]) {
        case GLW_TEXTURE_FORMAT_ARB: break;
        case GLW_TEXTURE_TARGET_ARB:
            switch (a[1]) {
            case GLW_TEXTURE_1D_ARB: target = GL_TEXTURE_1D; break;
            case GLW_TEXTURE_2D_ARB: target = GL_TEXTURE_2D; break;
            case GLW_TEXTURE_CUBE_MAP_ARB: target = GL_TEXTURE_CUBE_MAP; break;
            default: glw_lastError = GLW_ERROR_INVALID_DATA; return nullptr;
            }
            break;
        case GLW_MIPMAP_TEXTURE_ARB: mipmap = a[1] != 0; break;
        default: glw_lastError = GLW_ERROR_INVALID_DATA; return nullptr;
        }
    }
    // A cube map's faces are square.
    if (target == GL_TEXTURE_CUBE_MAP && width != height) {
        glw_lastError = GLW_ERROR_INVALID_DATA;
        return nullptr;
    }
    // Saved because the new context becomes current at once; the exits below all go back to this
    // window and context.
    SDL_Window *currentWindow = SDL_GL_GetCurrentWindow();
    // Turned on for this one creation and off right after it; left on, later window contexts would
    // share with whatever was current too.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext context = SDL_GL_CreateContext(w); // makes it current
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!context) {
        SDL_GL_MakeCurrent(currentWindow, current);
        glw_lastError = GLW_ERROR_NO_SYSTEM_RESOURCES;
        return nullptr;
    }
    // The parentheses zero every field, so the names are 0 and faceDirty, imageBound and next
    // start out cleared. The cleanup path relies on that.
    glwPbuffer *p = new glwPbuffer();
    p->window = dc->window;
    p->context = context;
    p->sharedWith = current;
    p->dc.window = dc->window;
    p->dc.format = format;
    p->dc.pbuffer = p;
    p->mipmap = mipmap;
    p->target = target;
    p->face = GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    glwFboProcs_t f;
    bool ok = glw_FboProcs(&f);
    if (ok) {
        GLint maxSize = 0, maxTexture = 0;
        // The size must fit both the renderbuffer and the texture, so the smaller limit wins. With
        // limits of 16384 and 8192, a width of 10000 becomes 8192. A cube map stays square, since
        // both sides are cut to the same limit.
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
        glGetIntegerv(target == GL_TEXTURE_CUBE_MAP ? GL_MAX_CUBE_MAP_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE, &maxTexture);
        if (maxTexture < maxSize)
            maxSize = maxTexture;
        // Like a driver, a request larger than it allows gets the largest size.
        p->width = width < maxSize ? width : maxSize;
        // A 1D texture has a single row, so the requested height is dropped and queries report 1.
        p->height = target == GL_TEXTURE_1D ? 1 : height < maxSize ? height : maxSize;
        glGenTextures(1, &p->colorTexture);
        glBindTexture(target, p->colorTexture);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // With mipmaps the texture is incomplete until the lower levels exist, which happens when
        // GLW_MakeCurrent leaves the pbuffer. Without them a mipmap filter would never be
        // satisfied, hence plain GL_LINEAR.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        const bool alpha = (format & GLW_PBUFFER_ALPHA) != 0;
        const GLint internal = alpha ? GL_RGBA8 : GL_RGB8;
        const GLenum layout = alpha ? GL_RGBA : GL_RGB;
        if (target == GL_TEXTURE_1D) {
            glTexImage1D(GL_TEXTURE_1D, 0, internal, p->width, 0, layout, GL_UNSIGNED_BYTE, nullptr);
        } else if (target == GL_TEXTURE_CUBE_MAP) {
            glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
            // All six faces need storage of the same size and format, although only one is
            // attached at a time; a cube map lacking a face cannot be sampled.
            for (int face = 0; face < 6; face++)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, p->width, p->height, 0, layout,
                             GL_UNSIGNED_BYTE, nullptr);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, internal, p->width, p->height, 0, layout, GL_UNSIGNED_BYTE, nullptr);
        }
        glBindTexture(target, 0);
        f.genFramebuffers(1, &p->fbo);
        // Stays bound in this context for good, so drawing after GLW_MakeCurrent goes to the
        // texture, and glw_AttachFace can act on it without binding it.
        f.bindFramebuffer(GL_FRAMEBUFFER, p->fbo);
        glw_AttachColour(p, f);
        if (format & (GLW_PBUFFER_DEPTH | GLW_PBUFFER_STENCIL)) {
            f.genRenderbuffers(1, &p->depthBuffer);
            f.bindRenderbuffer(GL_RENDERBUFFER, p->depthBuffer);
            const bool stencil = (format & GLW_PBUFFER_STENCIL) != 0;
            // Stencil comes in a packed format, so a stencil request brings 24 depth bits along
            // even if depth was not asked for. The attachment point below has to follow the same
            // choice.
            f.renderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24, p->width,
                                  p->height);
            f.framebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                      GL_RENDERBUFFER, p->depthBuffer);
        }
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        ok = f.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // A new context's viewport is its drawable's: here the pbuffer's, not the window's.
        glViewport(0, 0, p->width, p->height);
        glScissor(0, 0, p->width, p->height);
        // Has to run before the switch back, while the context owning the framebuffer object is
        // still current.
        if (!ok)
            glw_FreePbufferObjects(p, f);
    }
    SDL_GL_MakeCurrent(currentWindow, current);
    if (!ok) {
        SDL_GL_DeleteContext(context);
        delete p;
        glw_lastError = GLW_ERROR_NO_SYSTEM_RESOURCES;
        return nullptr;
    }
    // Linked only once complete, so lookups by handle or by context do not meet a half-built
    // pbuffer.
    p->next = glw_pbuffers;
    glw_pbuffers = p;
    return p;
}

// Compares addresses only, so it can be given a pointer that has already been freed. Sets the last
// error on a miss, which spares callers from doing it.
static bool glw_KnownPbuffer(glwPbuffer *pbuffer)
{
    for (glwPbuffer *p = glw_pbuffers; p; p = p->next)
        if (p == pbuffer)
            return true;
    glw_lastError = GLW_ERROR_INVALID_DATA;
    return false;
}

// The result points into the pbuffer: it is not to be deleted, and it becomes invalid when the
// pbuffer is destroyed. GLW_ReleaseDC refuses it.
static glwDC glw_GetPbufferDCARB(glwPbufferHandle pbuffer)
{
    return glw_KnownPbuffer(pbuffer) ? &pbuffer->dc : nullptr;
}

// Frees nothing, as the device context is part of the pbuffer; it only confirms that the two
// belong together.
static int glw_ReleasePbufferDCARB(glwPbufferHandle pbuffer, glwDC dc)
{
    return glw_KnownPbuffer(pbuffer) && dc == &pbuffer->dc;
}

// Unlinks the pbuffer, frees its GL objects inside its own context, goes back to the caller's
// context and only then deletes the pbuffer's. The handle and its device context are invalid
// afterwards.
static bool glw_DestroyPbufferARB(glwPbufferHandle pbuffer)
{
    if (!glw_KnownPbuffer(pbuffer))
        return false;
    // Walks the links rather than the nodes, so removing the head needs no special case.
    for (glwPbuffer **l = &glw_pbuffers; *l; l = &(*l)->next)
        if (*l == pbuffer) {
            *l = pbuffer->next;
            break;
        }
    SDL_Window *w = glw_Window(pbuffer->window);
    SDL_Window *currentWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    glwFboProcs_t f;
    if (w && SDL_GL_MakeCurrent(w, pbuffer->context) == 0 && glw_FboProcs(&f))
        glw_FreePbufferObjects(pbuffer, f);
    // If the pbuffer's own context was current there is nothing to go back to, and nothing is left
    // current, so the context is not deleted while in use.
    if (current && current != pbuffer->context)
        SDL_GL_MakeCurrent(currentWindow, current);
    else
        SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(pbuffer->context);
    delete pbuffer;
    return true;
}

// Reports the size actually allocated, which can be smaller than the one requested at creation.
// Callers should take their viewport and texture scale from here.
static bool glw_QueryPbufferARB(glwPbufferHandle pbuffer, int attribute, int *value)
{
    if (!glw_KnownPbuffer(pbuffer) || !value)
        return false;
    switch (attribute) {
    case GLW_PBUFFER_WIDTH_ARB: *value = pbuffer->width; return true;
    case GLW_PBUFFER_HEIGHT_ARB: *value = pbuffer->height; return true;
    default: glw_lastError = GLW_ERROR_INVALID_DATA; return false;
    }
}

// Binds the pbuffer's texture in the current context, in place of the one bound there. Refused
// while the pbuffer's own context is current, since the texture would then be sampled while it is
// being drawn into.
static bool glw_BindTexImageARB(glwPbufferHandle pbuffer, int buffer)
{
    if (!glw_KnownPbuffer(pbuffer) || buffer != GLW_FRONT_LEFT_ARB || pbuffer->imageBound ||
        SDL_GL_GetCurrentContext() == pbuffer->context) {
        glw_lastError = GLW_ERROR_INVALID_DATA;
        return false;
    }
    // This reads the active texture unit of the current context. The release writes to whichever
    // unit is active then, so both calls need the same unit and context.
    glGetIntegerv(glw_TargetBinding(pbuffer->target), &pbuffer->replacedBinding);
    glBindTexture(pbuffer->target, pbuffer->colorTexture);
    pbuffer->imageBound = true;
    return true;
}

static bool glw_ReleaseTexImageARB(glwPbufferHandle pbuffer, int buffer)
{
    if (!glw_KnownPbuffer(pbuffer) || buffer != GLW_FRONT_LEFT_ARB || !pbuffer->imageBound) {
        glw_lastError = GLW_ERROR_INVALID_DATA;
        return false;
    }
    // Puts back the texture noted at bind time, replacing anything bound to that target since.
    glBindTexture(pbuffer->target, (GLuint)pbuffer->replacedBinding);
    pbuffer->imageBound = false;
    return true;
}

// The cube face drawn into next; mipmap levels are not drawn into one by one (the levels are
// made from level 0 when the pbuffer is left).
static bool glw_SetPbufferAttribARB(glwPbufferHandle pbuffer, const int *attribs)
{
    if (!glw_KnownPbuffer(pbuffer))
        return false;
    // Collected in a local and stored after the loop, so a bad attribute late in the list leaves
    // the pbuffer's face unchanged.
    GLenum face = pbuffer->face;
    for (const int *a = attribs; a && a[0]; a += 2) {
        if (a[0] != GLW_CUBE_MAP_FACE_ARB || pbuffer->target != GL_TEXTURE_CUBE_MAP ||
            a[1] < GLW_TEXTURE_CUBE_MAP_POSITIVE_X_ARB || a[1] > GLW_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB) {
            glw_lastError = GLW_ERROR_INVALID_DATA;
            return false;
        }
        // Both sets of face constants run in the same order, so the offset carries over: the third
        // face is +2 in each.
        face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + (GLenum)(a[1] - GLW_TEXTURE_CUBE_MAP_POSITIVE_X_ARB);
    }
    if (face == pbuffer->face)
        return true;
    pbuffer->face = face;
    // The attachment can be changed only in the pbuffer's own context. Otherwise the change is
    // noted, and GLW_MakeCurrent makes it on the next entry.
    if (SDL_GL_GetCurrentContext() == pbuffer->context)
        glw_AttachFace(pbuffer);
    else
        pbuffer->faceDirty = true;
    return true;
}

// Names starting with "wgl" are answered from the table alone, and unknown ones give null; other
// names go to SDL. Pointers come back untyped, so the caller's function type must match the
// function's signature exactly.
void *GLW_GetProcAddress(const char *name)
{
    static const struct {
        const char *name;
        void *proc;
    } own[] = {
        {"wglGetExtensionsStringARB", (void *)glw_GetExtensionsString},
        {"wglChoosePixelFormatARB", (void *)glw_ChoosePixelFormatARB},
        {"wglGetPixelFormatAttribivARB", (void *)glw_GetPixelFormatAttribivARB},
        {"wglSwapIntervalEXT", (void *)glw_SwapIntervalEXT},
        {"wglCreatePbufferARB", (void *)glw_CreatePbufferARB},
        {"wglGetPbufferDCARB", (void *)glw_GetPbufferDCARB},
        {"wglReleasePbufferDCARB", (void *)glw_ReleasePbufferDCARB},
        {"wglDestroyPbufferARB", (void *)glw_DestroyPbufferARB},
        {"wglQueryPbufferARB", (void *)glw_QueryPbufferARB},
        {"wglBindTexImageARB", (void *)glw_BindTexImageARB},
        {"wglReleaseTexImageARB", (void *)glw_ReleaseTexImageARB},
        {"wglSetPbufferAttribARB", (void *)glw_SetPbufferAttribARB},
    };
    if (!name)
        return nullptr;
    if (!strncmp(name, "wgl", 3)) {
        for (const auto &e : own)
            if (!strcmp(e.name, name))
                return e.proc;
        return nullptr;
    }
    // The table above works without video, but a driver lookup needs SDL's video subsystem
    // running.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}

// Captures what GLW_CreateWindow needs to build a similar window. It has to be called before
// GLW_DestroyWindow, after which the id finds nothing.
bool GLW_GetWindowState(uint32_t window, glwWindowState_t *state)
{
    SDL_Window *w = glw_Window(window);
    if (!w || !state)
        return false;
    // Keeps only the flags that make sense for creating a window again. SDL_WINDOW_OPENGL is left
    // out because GLW_CreateWindow adds it itself.
    const uint32_t kept = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN |
                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MINIMIZED |
                          SDL_WINDOW_MAXIMIZED | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    state->flags = SDL_GetWindowFlags(w) & kept;
    SDL_GetWindowPosition(w, &state->x, &state->y);
    SDL_GetWindowSize(w, &state->width, &state->height);
    // Cuts a title that is too long for the buffer and still terminates it.
    snprintf(state->title, sizeof(state->title), "%s", SDL_GetWindowTitle(w));
    return true;
}

void GLW_DestroyWindow(uint32_t window)
{
    SDL_Window *w = glw_Window(window);
    if (!w)
        return;
    SDL_HideWindow(w);
    SDL_DestroyWindow(w);
}

// Returns the id of a new window, or 0 on failure. The new window has a new id, so device contexts
// obtained for an earlier one do not carry over.
uint32_t GLW_CreateWindow(const char *className, const glwWindowState_t *state, int format,
                          const glwPixelFormat_t *pfd)
{
    (void)className;
    if (!state || !pfd || !glw_ValidFormat(format) || !SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    glwAttribs_t a = glw_AttribsForPfd(format, pfd);
    // The attributes must be in place before SDL_CreateWindow, because SDL may pick the window's
    // visual from them at that point.
    if (!glw_Apply(a))
        return 0;
    glw_applied = a;
    glw_appliedValid = true;
    SDL_Window *w = SDL_CreateWindow(state->title, state->x, state->y, state->width, state->height,
                                     state->flags | SDL_WINDOW_OPENGL);
    return w ? SDL_GetWindowID(w) : 0;
}

// Returns a GLW_DISP_CHANGE code: bad parameter, bad mode, failure or success. The mode is set on
// the window first and takes effect when the window goes full screen.
int GLW_ChangeDisplayMode(uint32_t window, int width, int height, int bitsPerPixel)
{
    SDL_Window *w = glw_Window(window);
    if (!w || width <= 0 || height <= 0)
        return GLW_DISP_CHANGE_BADPARAM;
    int display = SDL_GetWindowDisplayIndex(w);
    if (display < 0)
        return GLW_DISP_CHANGE_FAILED;
    SDL_DisplayMode want = {};
    want.w = width;
    want.h = height;
    // Up to 16 bits asks for a 5/6/5 mode; 0 and anything above 16 ask for 8 bits per channel.
    want.format = bitsPerPixel > 0 && bitsPerPixel <= 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    SDL_DisplayMode got;
    // A mode change takes the exact size or none.
    if (!SDL_GetClosestDisplayMode(display, &want, &got) || got.w != width || got.h != height)
        return GLW_DISP_CHANGE_BADMODE;
    if (SDL_SetWindowDisplayMode(w, &got) != 0 || SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0)
        return GLW_DISP_CHANGE_FAILED;
    return GLW_DISP_CHANGE_SUCCESSFUL;
}

// Leaving full screen also gives the desktop its own mode back, so no earlier mode has to be
// stored. Does nothing if the window is gone.
void GLW_RestoreDisplayMode(uint32_t window)
{
    SDL_Window *w = glw_Window(window);
    if (w)
        SDL_SetWindowFullscreen(w, 0);
}

// The ramp holds 256 entries each for red, green and blue. On false its contents may already have
// been overwritten, so they are not to be used.
static bool glw_GetRamp(uint32_t window, uint16_t ramp[3][256])
{
    SDL_Window *w = glw_Window(window);
    if (!w || SDL_GetWindowGammaRamp(w, ramp[0], ramp[1], ramp[2]) != 0)
        return false;
    // SDL makes up an identity ramp for a display without one; only a ramp that can be
    // written back is the display's.
    return SDL_SetWindowGammaRamp(w, ramp[0], ramp[1], ramp[2]) == 0;
}

static bool glw_SetRamp(uint32_t window, const uint16_t ramp[3][256])
{
    SDL_Window *w = glw_Window(window);
    return w && SDL_SetWindowGammaRamp(w, ramp[0], ramp[1], ramp[2]) == 0;
}

// Both ramp functions are static, so other code reaches them through this table. The initialisers
// depend on the order of the fields.
glwGammaFuncs_t glw_gamma = {glw_GetRamp, glw_SetRamp};

// There is no memory query in this layer: null means no query object, and GLW_QueryVideoMemory
// returns false for any argument.
void *GLW_OpenVideoMemoryQuery()
{
    return nullptr;
}

bool GLW_QueryVideoMemory(void *query, uint64_t *total, uint64_t *available)
{
    (void)query;
    // Both outputs are optional and are set to 0 in spite of the failure, so a caller that ignores
    // the result does not read uninitialised numbers.
    if (total)
        *total = 0;
    if (available)
        *available = 0;
    return false;
}

void GLW_CloseVideoMemoryQuery(void *query)
{
    (void)query;
}
