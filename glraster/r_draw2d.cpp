// 2D drawing and the screen fade. Each entry ends the text run first, so earlier text stays
// below it, then appends one GL_QUADS primitive to the 2D batch.
#include "r_draw2d.h"
#include "gl_init.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_text.h"
#include "r_textures.h"
#include <GL/gl.h>
#include <cfloat>

// Turns 2D requests into quads in the 2D batch, using a current colour, palette index and blend
// word that stay in force between calls. Pictures, sub-pictures and fills resolve their rectangle,
// choose a state word from the current colour and emit four corners. The disc is only noted by
// RE_DrawDisc and queued later by R_DrawDisc. The fade is set up by RE_SetFade, and each
// R_DrawFade call queues it and then advances it by renderer time.
enum {
    DRAW_STATE_TEXTURED = 0x10000100, // alpha test alpha > 0, depth writes
    DRAW_STATE_FILL = 0x100,
    DRAW_STATE_OVERLAY = 0x10000065, // alpha test, alpha blend
};

static const float r_palette[8][3] = {
    {0, 0, 0}, {1, 0.2f, 0.2f}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1},
};

static float r_color[4];
// The palette entry in force, 0 to 7, or -1 when there is none.
static int r_colorIndex = -1;
static uint32_t r_blendState = 0x65;

// A fade-in has a positive speed and a fade-out a negative one; plus or minus FLT_MAX marks a jump
// with no ramp. start and end are renderer times.
static struct {
    float color[3];
    float alpha;
    float target;
    float speed; // alpha per second
    float start, end;
    float last; // renderer time of the last step: the fade moves only as that time does
    bool active;
} r_fade;

static struct {
    float x, y, w, h;
    bool secondFrame;
    bool pending;
} r_disc;

// Hands out the live array, not a copy, so a held pointer sees later colour changes.
const float *R_CurrentColor()
{
    return r_color;
}

// Keeps its last value once the fade is over, so ask R_FadeActive as well.
float R_FadeAlpha()
{
    return r_fade.alpha;
}

bool R_FadeActive()
{
    return r_fade.active;
}

// Makes the next RE_SetColorIndex apply its colour even if the index is the same as before.
void R_ResetColorIndex()
{
    r_colorIndex = -1;
}

// The picture entries' state word: blending applies only to translucent colours.
static uint32_t R_PictureState(uint32_t base)
{
    // With alpha 1 the blend mode is ignored. With alpha 0.5 and the default mode, a picture gets
    // 0x65 | 0x10000100 = 0x10000165.
    if (r_color[3] >= 0.0f && r_color[3] < 1.0f)
        return r_blendState | base;
    return base;
}

// The caller must follow with exactly four R_Corner calls to complete the quad.
static cRenderBatch *R_BeginQuad(uint32_t state, unsigned texture)
{
    cRenderBatch *batch = RB_Get2DBatch();
    batch->SetState(state);
    batch->SetTexture(texture);
    batch->Begin(GL_QUADS);
    return batch;
}

static void R_Corner(cRenderBatch *batch, const float *color, float s, float t, float x, float y)
{
    batch->Color4fv(color);
    batch->TexCoord2f(s, t);
    batch->Vertex2f(x, y);
}

// The 65535 convention: the window's width or height, and centred positions.
static void R_ResolveRect(float *x, float *y, float *w, float *h)
{
    const float W = (float)glConfig.width, H = (float)glConfig.height;
    // Sizes come before positions because centring needs the final size: in a window 1920 wide, w
    // 640 with x 65535 gives x 640. The exact comparison works since a float holds 65535 without
    // rounding.
    if (*w == 65535.0f)
        *w = W;
    if (*h == 65535.0f)
        *h = H;
    if (*x == 65535.0f)
        *x = (W - *w) * 0.5f;
    if (*y == 65535.0f)
        *y = (H - *h) * 0.5f;
}

// Corners go clockwise from the top left, and st must follow the same order.
static void R_TexturedRect(float x, float y, float w, float h, const float st[4][2], int16_t texture)
{
    R_EndTextRun();
    const re_texture_t *t = R_GetTextureByHandle((re_handle_t)texture);
    cRenderBatch *b = R_BeginQuad(R_PictureState(DRAW_STATE_TEXTURED), R_GetTextureFrame(t));
    R_Corner(b, r_color, st[0][0], st[0][1], x, y);
    R_Corner(b, r_color, st[1][0], st[1][1], x + w, y);
    R_Corner(b, r_color, st[2][0], st[2][1], x + w, y + h);
    R_Corner(b, r_color, st[3][0], st[3][1], x, y + h);
}

void RE_DrawPic(float x, float y, float w, float h, bool mirrorS, bool mirrorT, int16_t texture)
{
    R_ResolveRect(&x, &y, &w, &h);
    // A mirrored axis runs from 0 to -1 instead of 0 to 1, which reads backwards on a texture that
    // repeats. The top edge takes the t1 end because t grows upwards.
    const float s1 = mirrorS ? -1.0f : 1.0f, t1 = mirrorT ? -1.0f : 1.0f;
    const float st[4][2] = {{0, t1}, {s1, t1}, {s1, 0}, {0, 0}};
    R_TexturedRect(x, y, w, h, st, texture);
}

// s and t name the lower left of the part shown, ds and dt its size: s 0.25 with ds 0.5 covers
// 0.25 to 0.75.
void RE_DrawSubPic(float x, float y, float w, float h, float ds, float dt, float s, float t, int16_t texture)
{
    R_ResolveRect(&x, &y, &w, &h);
    const float st[4][2] = {{s, t + dt}, {s + ds, t + dt}, {s + ds, t}, {s, t}};
    R_TexturedRect(x, y, w, h, st, texture);
}

// Takes its corners as given: 65535 has no special meaning here.
void RE_DrawQuad(const float st[4][2], const float xy[4][2], int16_t texture)
{
    R_EndTextRun();
    const re_texture_t *t = R_GetTextureByHandle((re_handle_t)texture);
    cRenderBatch *b = R_BeginQuad(R_PictureState(DRAW_STATE_TEXTURED), R_GetTextureFrame(t));
    for (int i = 0; i < 4; i++)
        R_Corner(b, r_color, st[i][0], st[i][1], xy[i][0], xy[i][1]);
}

void RE_FillRect(float x, float y, float w, float h)
{
    R_ResolveRect(&x, &y, &w, &h);
    R_EndTextRun();
    cRenderBatch *b = R_BeginQuad(R_PictureState(DRAW_STATE_FILL), R_GetTextureFrame(&r_whiteTexture));
    R_Corner(b, r_color, 0, 0, x, y);
    R_Corner(b, r_color, 0, 0, x + w, y);
    R_Corner(b, r_color, 0, 0, x + w, y + h);
    R_Corner(b, r_color, 0, 0, x, y + h);
}

// Only stores the request, so of several calls before R_DrawDisc the last one wins.
void RE_DrawDisc(float x, float y, float w, float h, bool secondFrame)
{
    if (!r_discTexture)
        return;
    r_disc.x = x;
    r_disc.y = y;
    r_disc.w = w;
    r_disc.h = h;
    r_disc.secondFrame = secondFrame;
    r_disc.pending = true;
}

void R_DrawDisc()
{
    if (!r_disc.pending || !r_discTexture)
        return;
    r_disc.pending = false;
    R_EndTextRun();
    const float o = r_gammaState.overbrightScale;
    const float color[4] = {o, o, o, 1.0f};
    // The two frames lie side by side, at 0 to 0.49 and 0.51 to 1, with a narrow gap between them.
    const float s0 = r_disc.secondFrame ? 0.51f : 0.0f, s1 = s0 + 0.49f;
    const float x = r_disc.x, y = r_disc.y, w = r_disc.w, h = r_disc.h;
    cRenderBatch *b = R_BeginQuad(DRAW_STATE_OVERLAY, r_discTexture);
    R_Corner(b, color, s0, 1, x, y);
    R_Corner(b, color, s1, 1, x + w, y);
    R_Corner(b, color, s1, 0, x + w, y + h);
    R_Corner(b, color, s0, 0, x, y + h);
}

// A negative alpha keeps the current one; after an explicit colour no palette entry is in force.
void RE_SetDrawColor(float r, float g, float b, float a)
{
    // An unchanged colour returns before the flush, so repeated calls do not break up waiting
    // text.
    if (r == r_color[0] && g == r_color[1] && b == r_color[2] && (a < 0.0f || a == r_color[3]))
        return;
    // Must come before r_color is written, as text still waiting belongs to the old colour.
    R_FlushText();
    r_color[0] = r;
    r_color[1] = g;
    r_color[2] = b;
    if (a >= 0.0f)
        r_color[3] = a;
    r_colorIndex = -1;
}

void RE_SetColorIndex(int index, float alpha)
{
    const int entry = index & 7;
    // The test against -1 matters: an index of -1 masks to entry 7, but would otherwise match the
    // "none" marker and be skipped. Likewise 9 means entry 1.
    if (r_colorIndex != -1 && (r_colorIndex == index || r_colorIndex == entry) &&
        (alpha < 0.0f || alpha == r_color[3]))
        return;
    R_FlushText();
    r_color[0] = r_palette[entry][0];
    r_color[1] = r_palette[entry][1];
    r_color[2] = r_palette[entry][2];
    if (alpha >= 0.0f)
        r_color[3] = alpha;
    r_colorIndex = entry;
}

// Takes effect with the next picture or fill, not those already queued. Modes outside 0 to 3 are
// ignored.
void RE_SetBlendMode(re_blendmode_e mode)
{
    static const uint32_t words[4] = {0, 0x65, 0x25, 0x13};
    if ((int)mode < 0 || (int)mode > 3)
        return;
    r_blendState = words[mode];
}

void RE_SetScissor(int x, int y, int w, int h)
{
    R_EndTextRun();
    // Callers count y from the top and GL from the bottom: y 100 and h 200 in a height of 1080
    // give 780. A zero width or height opens the whole window again.
    if (w != 0 && h != 0)
        RB_Get2DBatch()->SetScissor(x, glConfig.height - y - h, w, h);
    else
        RB_Get2DBatch()->SetScissor(0, 0, glConfig.width, glConfig.height);
}

// A fade-in climbs from 0 at once; a fade-out shows alpha for the hold time, then falls. Fading
// out from 1 at time 10 with duration 2 and hold 1 gives speed -0.5, start 11 and end 13, so alpha
// is 0.5 at time 12.
void RE_SetFade(float r, float g, float b, float alpha, float duration, float hold, bool fadeIn)
{
    const float o = r_gammaState.overbrightScale;
    r_fade.color[0] = o * r;
    r_fade.color[1] = o * g;
    r_fade.color[2] = o * b;
    r_fade.target = alpha;
    r_fade.alpha = fadeIn ? 0.0f : alpha;
    // A duration of 0 (or less) completes at the first step instead of dividing by zero.
    const float speed = duration > 0.0f ? 1.0f / duration : FLT_MAX;
    r_fade.speed = fadeIn ? speed : -speed;
    const float now = r_frame.time;
    r_fade.start = fadeIn ? 0.0f : now + hold;
    r_fade.end = now + (duration > 0.0f ? duration : 0.0f) + hold;
    r_fade.last = now;
    r_fade.active = true;
}

void R_DrawFade()
{
    if (!r_fade.active)
        return;
    R_EndTextRun();
    const float W = (float)glConfig.width, H = (float)glConfig.height;
    // Uses the alpha from before this frame's step, so the starting value is shown at least once.
    const float color[4] = {r_fade.color[0], r_fade.color[1], r_fade.color[2], r_fade.alpha};
    cRenderBatch *b = R_BeginQuad(DRAW_STATE_OVERLAY, R_GetTextureFrame(&r_whiteTexture));
    R_Corner(b, color, 0, 0, 0, 0);
    R_Corner(b, color, 0, 0, W, 0);
    R_Corner(b, color, 0, 0, W, H);
    R_Corner(b, color, 0, 0, 0, H);

    const float now = r_frame.time;
    if (r_fade.start <= now) {
        if (r_fade.speed == FLT_MAX || r_fade.speed == -FLT_MAX) {
            r_fade.alpha = r_fade.speed > 0.0f ? 1.0f : 0.0f;
        } else {
            // Only renderer time that passed since the last step (and after the start) counts.
            const float from = r_fade.last > r_fade.start ? r_fade.last : r_fade.start;
            // With last 10.9, start 11 and now 11.1, only 0.1 counts, not 0.2.
            const float elapsed = now > from ? now - from : 0.0f;
            float a = r_fade.alpha + elapsed * r_fade.speed;
            r_fade.alpha = a < 0.0f ? 0.0f : a > 1.0f ? 1.0f : a;
        }
        if (r_fade.end <= now) {
            // Reaching the end time is not enough: if alpha is still short of its goal, the fade
            // keeps stepping.
            if (r_fade.speed >= 0.0f ? r_fade.alpha >= r_fade.target : r_fade.alpha <= 0.0f)
                r_fade.active = false;
        }
    }
    // Updated even during the hold, so waiting time is never counted as fading.
    r_fade.last = now;
}

void R_EndFade()
{
    r_fade.active = false;
}
