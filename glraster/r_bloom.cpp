// Bloom and the time-shift effect.
#include "r_bloom.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_edicts.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_main.h"
#include "r_programs.h"
#include "r_rendertarget.h"
#include "r_textures.h"
#include "r_world.h"
#include <cstring>

// Runs two separate screen effects. For bloom, R_BloomRender draws a small picture, reads it back,
// passes it through R_BloomBlur and uploads the result to a texture, while R_DrawBloomOverlay
// queues five shifted quads showing that texture; either one sets up r_bloomState on first use if
// r_bloom is on. For the time shift, R_TimeShift_Register loads a texture and clears the colour,
// RE_SetTimeShiftColor then makes the effect visible, and R_TimeShift_Draw takes the
// fragment-program path or a plain additive quad. R_TimeShift_LoadProgram must have run before the
// program path can draw.
uint32_t r_timeShiftProgram;
bool r_timeShiftShaderPath;

// The buffers, formats and quads are all fixed by R_BloomInit, so a changed r_bloom_quality or
// window size has no effect until it runs again.
static struct {
    bool initialised;
    int size;
    GLuint texture;
    uint8_t *blurred;  // size x size RGBA
    uint8_t *readBack; // size x size x readBytes
    uint32_t *sums;    // size x size x 3
    int readBytes;
    GLenum uploadFormat, readFormat;
    float quads[5][4][4]; // s, t, x, y
} r_bloomState;

// The alpha in color[3] is the switch: below 0.001 nothing is drawn. A zeroed texture means that
// none is loaded.
static struct {
    float color[4];
    re_texture_t texture;
} r_timeShift;

// Made when the library is loaded, gone when it is unloaded.
static ScreenRender r_timeShiftScreen;

int R_BloomSize(int quality)
{
    switch (quality) {
    case 1: return 64;
    case 2: return 128;
    case 3: return 256;
    default: return 32;
    }
}

int R_BloomCurrentSize()
{
    return r_bloomState.initialised ? r_bloomState.size : 0;
}

// The first pass fills sums so that each entry holds the total of the pixels above and to the
// left, its own row and column included. The second takes a box total from four entries, so the
// cost per pixel does not grow with the box. The largest sum, 256 x 256 x 255 = 16711680, fits 32
// bits. Channels keep their order: BGR in gives BGRA out.
void R_BloomBlur(const uint8_t *in, int bytesPerPixel, int size, uint32_t *sums, uint8_t *out)
{
    // The summed-area table a row at a time: the row's running sum plus the sum above it.
    for (int y = 0; y < size; y++) {
        const uint8_t *p = in + (size_t)y * size * bytesPerPixel;
        uint32_t *s = sums + (size_t)y * size * 3;
        const uint32_t *above = y > 0 ? s - (size_t)size * 3 : nullptr;
        uint32_t run[3] = {0, 0, 0};
        for (int x = 0; x < size; x++, p += bytesPerPixel, s += 3) {
            for (int c = 0; c < 3; c++) {
                run[c] += p[c];
                s[c] = above ? run[c] + above[(size_t)x * 3 + c] : run[c];
            }
        }
    }
    // Corners past an edge are pulled onto it, so no index leaves the table: at size 64, column 62
    // looks up columns 59 and 63.
    auto clamp = [size](int v) { return v < 0 ? 0 : v > size - 1 ? size - 1 : v; };
    for (int y = 0; y < size; y++) {
        const int r0 = clamp(y - 3), r1 = clamp(y + 3);
        const uint32_t *row0 = sums + (size_t)r0 * size * 3, *row1 = sums + (size_t)r1 * size * 3;
        uint8_t *o = out + (size_t)y * size * 4;
        for (int x = 0; x < size; x++, o += 4) {
            const int c0 = clamp(x - 3) * 3, c1 = clamp(x + 3) * 3;
            const uint32_t *a = row0 + c0, *b = row0 + c1, *c = row1 + c0, *d = row1 + c1;
            for (int k = 0; k < 3; k++)
                o[k] = (uint8_t)((float)(d[k] - b[k] - c[k] + a[k]) * (1.0f / 49.0f));
            // Zero only where all three colour bytes are zero, and never less than the largest of
            // them: 0x10, 0x03 and 0 give 0x13.
            o[3] = o[0] | o[1] | o[2];
        }
    }
}

// Takes back from the counters what R_BloomInit added, using the stored size, so it must run
// before a new size is written. For 128 that is 16384 texels and 65536 bytes. Names and pointers
// are cleared, which makes a second call harmless.
static void R_BloomFree()
{
    if (r_bloomState.texture) {
        glDeleteTextures(1, &r_bloomState.texture);
        const int s = r_bloomState.size;
        r_textureCounters.globalTexels -= s * s;
        r_textureCounters.globalBytes -= s * s * 4;
        r_bloomState.texture = 0;
    }
    if (r_bloomState.blurred)
        ri.Mem_Free(r_bloomState.blurred);
    if (r_bloomState.readBack)
        ri.Mem_Free(r_bloomState.readBack);
    if (r_bloomState.sums)
        ri.Mem_Free(r_bloomState.sums);
    r_bloomState.blurred = r_bloomState.readBack = nullptr;
    r_bloomState.sums = nullptr;
    r_bloomState.initialised = false;
}

void R_BloomInit()
{
    // A second start-up (video restart) must not leak the last one's buffers.
    R_BloomFree();
    // Leaves initialised false. R_BloomRender and R_DrawBloomOverlay then try again on each call,
    // so bloom can be switched on later without a restart.
    if (!r_bloom->integer)
        return;
    const int s = R_BloomSize(r_bloom_quality->integer);
    r_bloomState.size = s;
    r_bloomState.readBytes = glConfig.colorBits == 32 ? 4 : 3;
    // The read and upload formats must agree on channel order, because the blur copies channels by
    // position and swaps nothing.
    r_bloomState.uploadFormat = glCaps.bgra ? GL_BGRA_EXT : GL_RGBA;
    r_bloomState.readFormat = r_bloomState.readBytes == 4 ? r_bloomState.uploadFormat
                              : glCaps.bgra                ? GL_BGR_EXT
                                                           : GL_RGB;
    r_bloomState.blurred = (uint8_t *)ri.Mem_Alloc((unsigned)(s * s * 4));
    // Uploaded below before anything has been blurred, so it must be zero for the texture to start
    // black.
    memset(r_bloomState.blurred, 0, (size_t)s * s * 4);
    r_bloomState.readBack = (uint8_t *)ri.Mem_Alloc((unsigned)(s * s * r_bloomState.readBytes));
    r_bloomState.sums = (uint32_t *)ri.Mem_Alloc((unsigned)(sizeof(uint32_t) * s * s * 3));

    glGenTextures(1, &r_bloomState.texture);
    GL_BindTexture2D(r_bloomState.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, s, s, 0, r_bloomState.uploadFormat, GL_UNSIGNED_BYTE, r_bloomState.blurred);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = glCaps.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    r_textureCounters.globalTexels += s * s;
    r_textureCounters.globalBytes += s * s * 4;

    const int w = glConfig.width, h = glConfig.height;
    // Each quad is the window grown by one step of 1/48 on every side, then moved by one step
    // along its offset. At width 1920 the step is 40: the centre quad spans -40 to 1960, the left
    // one -80 to 1920. Under 48 pixels the integer division gives 0 and the shifts vanish.
    const int dx = w / 48, dy = h / 48;
    static const int offsets[5][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {0, 0}};
    for (int k = 0; k < 5; k++) {
        const int ox = offsets[k][0], oy = offsets[k][1];
        const float corners[4][4] = {
            {0, 1, (float)((ox - 1) * dx), (float)((oy - 1) * dy)},
            {1, 1, (float)(w + (ox + 1) * dx), (float)((oy - 1) * dy)},
            {1, 0, (float)(w + (ox + 1) * dx), (float)(h + (oy + 1) * dy)},
            {0, 0, (float)((ox - 1) * dx), (float)(h + (oy + 1) * dy)},
        };
        memcpy(r_bloomState.quads[k], corners, sizeof(corners));
    }
    ri.Con_Printf("Bloom buffer size: %d x %d\n", s, s);
    r_bloomState.initialised = true;
    GL_CheckError("R_BloomInit");
}

void R_BloomShutdown()
{
    R_BloomFree();
}

// Runs as a back-end command and overwrites colour and depth in the top-left corner of the back
// buffer, so the frame's own clear and drawing must come after it.
void R_BloomRender()
{
    if (!r_bloomState.initialised)
        R_BloomInit();
    if (!r_bloomState.initialised)
        return;
    const int s = r_bloomState.size;
    const int w = glConfig.width, h = glConfig.height;
    // A window smaller than the square reads back only what it has; the rest stays black.
    const int rw = s < w ? s : w, rh = s < h ? s : h;
    // GL counts y from the bottom, so the top-left square starts at h - rh: 952 for a 128 square
    // in a window 1080 high.
    glScissor(0, h - rh, rw, rh);
    glViewport(0, h - rh, rw, rh);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // World and edict depth go in before the colour draws, so that these can be tested against it.
    R_World_RenderWorldToDepthBuffer();
    R_RenderEdictsToDepthBuffer();
    R_DrawEdicts(true, 0);
    rb.DrawBloomBatches();

    glScissor(0, 0, w, h);
    glViewport(0, 0, w, h);
    const int bpp = r_bloomState.readBytes;
    if (rw < s || rh < s)
        memset(r_bloomState.readBack, 0, (size_t)s * s * bpp);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows in readBack are s pixels apart even when only rw are read. The value goes back to 0
    // afterwards, or later reads elsewhere would use this spacing.
    glPixelStorei(GL_PACK_ROW_LENGTH, s);
    // The first row read is the lowest one, so a short picture is put at the end of the buffer to
    // stay at the top: with s 256 and rh 200, the first 56 rows stay black.
    glReadPixels(0, h - rh, rw, rh, r_bloomState.readFormat, GL_UNSIGNED_BYTE,
                 r_bloomState.readBack + (size_t)(s - rh) * s * bpp);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);

    R_BloomBlur(r_bloomState.readBack, bpp, s, r_bloomState.sums, r_bloomState.blurred);

    GL_BindTexture2D(r_bloomState.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s, s, r_bloomState.uploadFormat, GL_UNSIGNED_BYTE,
                    r_bloomState.blurred);
    GL_CheckError("R_BloomRender");
}

void R_DrawBloomOverlay()
{
    if (!r_bloomState.initialised)
        R_BloomInit();
    if (!r_bloomState.initialised)
        return;
    // The floor keeps a zero or negative setting from hiding the overlay; only r_bloom turns bloom
    // off.
    float b = r_bloom_brightness->value;
    if (b < 0.05f)
        b = 0.05f;
    b *= r_gammaState.overbrightScale;
    cRenderBatch *batch = RB_Get2DBatch();
    batch->SetState(0x10000000 | 0x22);
    // Only the texture name is queued. The batch is drawn after the bloom command has run, so the
    // quads show this frame's blur.
    batch->SetTexture(r_bloomState.texture);
    batch->Begin(GL_QUADS);
    // The batch keeps a colour per vertex: one given once would leave the other 19 with
    // whatever the last 2D frame wrote there.
    for (int k = 0; k < 5; k++) {
        for (int v = 0; v < 4; v++) {
            const float *q = r_bloomState.quads[k][v];
            batch->Color4f(b, b, b, 1);
            batch->TexCoord2f(q[0], q[1]);
            batch->Vertex2f(q[2], q[3]);
        }
    }
    batch->End();
}

// A null pointer keeps the colour already set.
void RE_SetTimeShiftColor(const float *rgba)
{
    if (rgba)
        memcpy(r_timeShift.color, rgba, sizeof(r_timeShift.color));
}

static void R_TimeShift_DecidePath()
{
    // Can only turn the flag on; R_TimeShift_LoadProgram is where it can go back to false.
    if (!r_timeShiftShaderPath)
        r_timeShiftShaderPath = r_shaderPathway == 3 && glCaps.rectangleTexture;
}

static void R_TimeShift_FreeTexture()
{
    re_texture_t *t = &r_timeShift.texture;
    // The loaded texture may use the default texture's GL name, which other textures still need,
    // so in that case neither the name nor the frame array is released.
    const bool shared = t->frames && r_defaultTexture.frames && t->frames[0] == r_defaultTexture.frames[0];
    if (t->frames && !shared) {
        glDeleteTextures(t->frameCount, t->frames);
        ri.Mem_Free(t->frames);
    }
    if (t->name)
        ri.Mem_FreeString(&t->name);
    memset(t, 0, sizeof(*t));
}

void R_TimeShift_Register()
{
    R_TimeShift_DecidePath();
    if (r_timeShiftShaderPath)
        r_timeShiftScreen.Create();
    // The old texture goes first, as the load below overwrites the only record of it.
    R_TimeShift_FreeTexture();
    if (!R_LoadTexture("timeshift", &r_timeShift.texture, 0x340, nullptr, nullptr))
        memset(&r_timeShift.texture, 0, sizeof(r_timeShift.texture));
    // Alpha 0 keeps the effect off until RE_SetTimeShiftColor is called.
    memset(r_timeShift.color, 0, sizeof(r_timeShift.color));
}

void R_TimeShift_Free()
{
    // The flag must still have the value it had at registration, or the screen copy is not
    // destroyed.
    if (r_timeShiftShaderPath)
        r_timeShiftScreen.Destroy();
    R_TimeShift_FreeTexture();
}

// Decided again at every load: a video restart may have changed the pathway,
// and a flag kept from the common pathway would ask for "TimeShift" on another
// one.
void R_TimeShift_LoadProgram()
{
    r_timeShiftShaderPath = r_shaderPathway == 3 && glCaps.rectangleTexture;
    if (r_timeShiftShaderPath)
        r_timeShiftProgram = R_LoadFragmentProgram("TimeShift");
}

void R_TimeShift_FreeProgram()
{
    // Call this before the pathway changes: on any other pathway the program is left as it is.
    if (r_shaderPathway == 3)
        R_FreeFragmentProgram(&r_timeShiftProgram);
}

// Draws at once instead of through a batch, with corners in window pixels, so the 2D projection
// must already be set.
void R_TimeShift_Draw()
{
    if (r_timeShiftShaderPath && !r_timeShiftProgram)
        return;
    if (r_timeShift.texture.frameCount <= 0 || !r_timeShift.texture.frames)
        return;
    if (!r_postprocess->integer || r_timeShift.color[3] < 0.001f)
        return;
    if (r_timeShiftShaderPath) {
        // Without a screen copy there is nothing to refract.
        if (!r_timeShiftScreen.texture)
            return;
        const float w = (float)r_timeShiftScreen.width, h = (float)r_timeShiftScreen.height;
        // The copy must be taken before the quad is drawn, since the quad covers the very pixels
        // it reads.
        r_timeShiftScreen.CopyScreen();
        GL_State(0);
        glColor4fv(r_timeShift.color);
        // The middle of the screen copy in texels, for example 960, 540 for 1920 x 1080.
        const float centre[4] = {w * 0.5f, h * 0.5f, 0, 0};
        R_BindFragmentProgram(r_timeShiftProgram, centre, nullptr);
        GL_SetTextureUnit(0);
        R_BindTexture(&r_timeShift.texture);
        GL_SetTextureUnit(1);
        r_timeShiftScreen.Bind();
        glBegin(GL_QUADS);
        glCaps.glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0, 1);
        // Rectangle textures are addressed in texels, so unit 1 runs to w and h where unit 0 runs
        // to 1. The top edge takes h because the copy's first row is the bottom of the screen.
        glCaps.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0, h);
        glVertex2f(0, 0);
        glCaps.glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 1, 1);
        glCaps.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, w, h);
        glVertex2f(w, 0);
        glCaps.glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 1, 0);
        glCaps.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, w, 0);
        glVertex2f(w, h);
        glCaps.glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0, 0);
        glCaps.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0, 0);
        glVertex2f(0, h);
        glEnd();
        // Unbind while unit 1 is still the active one, then return to unit 0, which the code after
        // this expects.
        r_timeShiftScreen.Unbind();
        GL_SetTextureUnit(0);
        R_UnbindFragmentProgram(r_timeShiftProgram);
        // glColor4fv above replaced the current colour, so it is set again for later drawing.
        R_SetDiffuseColor();
        return;
    }
    const float w = (float)glConfig.width, h = (float)glConfig.height;
    GL_State(GLS_ADDITIVE);
    glColor4fv(r_timeShift.color);
    GL_SetTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    R_BindTexture(&r_timeShift.texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(1, 1);
    glVertex2f(w, 0);
    glTexCoord2f(1, 0);
    glVertex2f(w, h);
    glTexCoord2f(0, 0);
    glVertex2f(0, h);
    glEnd();
    R_SetDiffuseColor();
}
