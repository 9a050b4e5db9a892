// Fonts and text: glyph quads are queued per font and emitted into the 2D batch in one run
// (twice with the shadow) whenever the font, the colour or any other 2D drawing intervenes.
#include "r_text.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_draw2d.h"
#include "r_handles.h"
#include "r_main.h"
#include <GL/gl.h>
#include <cstring>

// Lays out strings and wrapped boxes and turns each character into a textured quad. Drawing calls
// first select a font, then append four vertices per glyph to one shared queue, which R_FlushText
// hands to the 2D batch. Texture, colour and shadow are read at the flush and not stored per
// vertex, so the queue has to be flushed before any of them changes. R_BuildGlyphTable must run
// before the first drawing. Layout 0 queues glyphs as it reads them, while layouts 1 to 5 collect
// a whole line first because its start or spacing depends on its width. The measuring functions
// leave the queue and the selected font alone.
struct re_textvertex_t {
    float s, t, x, y;
};

static float r_glyphCoords[256][4][2];
static re_textvertex_t *r_textQueue; // engine block of TEXT_QUEUE_VERTICES
static int r_textCount;
static re_font_t *r_textFont; // the run's font
static bool r_textShadow;

enum {
    TEXT_STATE_SHADOW = 0x10000061, // alpha test; ZERO, ONE_MINUS_SRC_ALPHA darkens
    TEXT_STATE = 0x10000065,        // alpha test, alpha blend
    TEXT_LINE_GAP = 6,
};

void R_BuildGlyphTable()
{
    for (int row = 0; row < 16; row++) {
        for (int column = 0; column < 16; column++) {
            float (*g)[2] = r_glyphCoords[row * 16 + column];
            // Rows run down the image while t runs up, so row 0 lies at the top end of t. For 'A'
            // (65) row is 4 and column 1, giving s from 0.0625 to 0.125 and t from 0.75390625 down
            // to 0.69140625. The added 1/256 shifts the cell by one texel of a 256-high texture.
            const float c = column / 16.0f, r = row / 16.0f, top = 1.0f - r + 1.0f / 256.0f;
            g[0][0] = c;
            g[0][1] = top;
            g[1][0] = c + 1.0f / 16.0f;
            g[1][1] = top;
            g[2][0] = c + 1.0f / 16.0f;
            g[2][1] = top - 1.0f / 16.0f;
            g[3][0] = c;
            g[3][1] = top - 1.0f / 16.0f;
        }
    }
    // Allocated once: a repeated call keeps the block and only resets the run.
    if (!r_textQueue)
        r_textQueue = (re_textvertex_t *)ri.Mem_Alloc(sizeof(re_textvertex_t) * TEXT_QUEUE_VERTICES);
    r_textCount = 0;
    r_textFont = nullptr;
    r_textShadow = false;
}

// Discards queued glyphs without drawing them. R_QueueGlyph does not test the block, so
// R_BuildGlyphTable has to run again before more text is drawn.
void R_FreeTextBatch()
{
    if (r_textQueue)
        ri.Mem_Free(r_textQueue);
    r_textQueue = nullptr;
    r_textCount = 0;
    r_textFont = nullptr;
}

const float (*R_GlyphCoords(uint8_t k))[2]
{
    return r_glyphCoords[k];
}

// Reads the queue without emptying it, which lets R_FlushText send the same quads twice.
static void R_EmitQueue(cRenderBatch *batch, unsigned state, float offset, const float *color)
{
    batch->SetState(state);
    batch->Begin(GL_QUADS);
    for (int i = 0; i < r_textCount; i++) {
        const re_textvertex_t &v = r_textQueue[i];
        batch->Color4fv(color);
        batch->TexCoord2f(v.s, v.t);
        batch->Vertex2f(v.x + offset, v.y + offset);
    }
}

void R_FlushText()
{
    if (r_textCount == 0 || !r_textFont)
        return;
    cRenderBatch *batch = RB_Get2DBatch();
    const float *color = R_CurrentColor();
    batch->SetTexture(R_GetTextureFrame(&r_textFont->texture));
    // The shadow of the whole queue goes first, one unit right and down, so that no shadow covers
    // a glyph of the same flush. Its blend ignores the colour's red, green and blue: a source
    // alpha of 0.25 leaves 75% of what is behind.
    if (r_textShadow)
        R_EmitQueue(batch, TEXT_STATE_SHADOW, 1.0f, color);
    R_EmitQueue(batch, TEXT_STATE, 0.0f, color);
    r_textCount = 0;
}

void R_EndTextRun()
{
    // The flush needs the font for its texture, so the font is cleared only afterwards.
    R_FlushText();
    r_textFont = nullptr;
}

static re_font_t *R_SelectFont(int16_t handle)
{
    re_font_t *font = R_GetFontByHandle((re_handle_t)handle);
    // Queued quads carry texture coordinates only, so those of the old font must leave before
    // r_textFont changes.
    if (r_textFont && r_textFont != font)
        R_FlushText();
    r_textFont = font;
    return font;
}

// Needs a selected font. The quad has the size of the cell, while callers advance by glyphWidth,
// so neighbouring quads may overlap. The corners follow the order of the glyph table: top left,
// top right, bottom right, bottom left.
static void R_QueueGlyph(float x, float y, uint8_t k)
{
    // A full queue is emitted in the middle of a string; the font stays selected, so the text
    // simply goes on.
    if (r_textCount + 4 > TEXT_QUEUE_VERTICES)
        R_FlushText();
    const float w = (float)r_textFont->cellWidth, h = (float)r_textFont->cellHeight;
    const float corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; i++) {
        re_textvertex_t &v = r_textQueue[r_textCount++];
        v.s = r_glyphCoords[k][i][0];
        v.t = r_glyphCoords[k][i][1];
        v.x = corners[i][0];
        v.y = corners[i][1];
    }
}

// Only the digits 0 to 7 count: "^8" is drawn as two characters. A '^' at the end of a string is
// harmless, as p[1] is then the terminating zero.
static bool R_IsColorCode(const char *p)
{
    return p[0] == '^' && p[1] >= '0' && p[1] <= '7';
}

static bool R_IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// After a line break: a following break that is not the string's last character is part of
// it (any pair of line-break characters is one break).
static const char *R_SkipPairedBreak(const char *p)
{
    // Returns the last character consumed, since the caller's loop steps past it. "\n\nA" gives
    // one break, but in "A\r\n" the pair ends the text and counts as two.
    if (R_IsLineBreak(p[1]) && p[2] != '\0')
        return p + 1;
    return p;
}

float RE_DrawChar(float x, float y, uint8_t character, int16_t font)
{
    re_font_t *f = R_SelectFont(font);
    R_QueueGlyph(x, y, character);
    return x + (float)f->glyphWidth;
}

// The glyphs may still be queued on return. endX is the pen position after the last character and
// endY the top of the last line.
void RE_DrawString(float x, float y, const char *text, int16_t font, float *endX, float *endY)
{
    re_font_t *f = R_SelectFont(font);
    // The pen runs in whole units from the truncated x, so 10.7 starts at 10, and every new line
    // returns there.
    const int start = (int)x;
    int cursor = start;
    bool colored = false;
    for (const char *p = text ? text : ""; *p; p++) {
        if (R_IsColorCode(p)) {
            RE_SetColorIndex(p[1] - '0', -1.0f);
            colored = true;
            p++;
        } else if (R_IsLineBreak(*p)) {
            cursor = start;
            y += (float)(f->glyphHeight + TEXT_LINE_GAP);
            p = R_SkipPairedBreak(p);
        } else {
            R_QueueGlyph((float)cursor, y, (uint8_t)*p);
            cursor += f->glyphWidth;
        }
    }
    // The colour is reset only if a code changed it; a string without codes leaves the caller's
    // colour in place.
    if (colored)
        RE_SetColorIndex(55, -1.0f);
    if (endX)
        *endX = (float)cursor;
    if (endY)
        *endY = y;
}

// The word-wrap look-ahead at the space p (not the string's last character): whether the word
// after it no longer fits after lineWidth. The word ends at the nearest space, carriage return
// or line feed, and the search stops there: looking for each kind of break to the end of the
// text at every space made long texts quadratic.
static bool R_WrapsAt(const char *p, float lineWidth, float boxWidth, int glyphWidth)
{
    const char *end = strpbrk(p + 1, " \r\n");
    // The count includes the space at p. With glyphWidth 8, lineWidth 40 and a three-letter word
    // this is 40 + 4 x 8 = 72, which fits a box of 72 and wraps in one of 71. A colour code inside
    // the word counts as two characters here.
    size_t chars = end ? (size_t)(end - p) : strlen(p);
    return lineWidth + (float)chars * (float)glyphWidth > boxWidth;
}

// Left-aligned layout without a line buffer. Wrapping happens only at spaces, so a word wider than
// the box runs over its edge.
static void R_TextBoxLayout0(float x, float y, float boxWidth, const char *text, int maxChars, re_font_t *f,
                             float *endX, float *endY)
{
    const int start = (int)x;
    int cursor = start, drawn = 0;
    bool colored = false;
    for (const char *p = text; *p; p++) {
        if (R_IsColorCode(p)) {
            RE_SetColorIndex(p[1] - '0', -1.0f);
            colored = true;
            p++;
            continue;
        }
        if (R_IsLineBreak(*p)) {
            cursor = start;
            y += (float)(f->glyphHeight + TEXT_LINE_GAP);
            p = R_SkipPairedBreak(p);
            continue;
        }
        // Colour codes and line breaks are handled before this test and cost nothing. With
        // maxChars 1, "a\nb" draws the 'a' and still moves endY down a line before stopping at
        // 'b'.
        if (maxChars >= 0 && drawn >= maxChars)
            break;
        // A space that causes a wrap is neither drawn nor counted in maxChars.
        if (*p == ' ' && p[1] && R_WrapsAt(p, (float)cursor - x, boxWidth, f->glyphWidth)) {
            y += (float)(f->glyphHeight + TEXT_LINE_GAP);
            cursor = start;
            continue;
        }
        drawn++;
        R_QueueGlyph((float)cursor, y, (uint8_t)*p);
        cursor += f->glyphWidth;
    }
    if (colored)
        RE_SetColorIndex(55, -1.0f);
    if (endX)
        *endX = (float)cursor;
    if (endY)
        *endY = y;
}

// The line buffer of layouts 1 to 5.
static struct {
    // Not zero-terminated. Colour codes are stored along with the text, so length can exceed
    // visible, which counts only characters that take up width, spaces included.
    char bytes[TEXT_LINE_BYTES];
    int length;
    int visible;
    int spaces;
    float width;
    float endX; // right end of the last glyph emitted
} r_line;

// The characters a box may still draw; maxChars below 0 gives none.
struct re_budget_t {
    bool limited;
    int left;
};

// Emits the collected line from startX and takes its visible characters from the budget.
static void R_EmitTextLine(float startX, float y, float spaceWidth, re_budget_t *budget, re_font_t *f)
{
    float x = startX;
    int emitted = 0;
    for (int i = 0; i < r_line.length; i++) {
        const char *p = r_line.bytes + i;
        // The length test keeps R_IsColorCode from reading beyond the collected bytes into
        // leftovers of an earlier line.
        if (i + 1 < r_line.length && R_IsColorCode(p)) {
            RE_SetColorIndex(p[1] - '0', -1.0f);
            i++;
            continue;
        }
        if (budget->limited && emitted >= budget->left)
            break;
        emitted++;
        // Spaces use up the budget but queue no quad and do not move endX, so trailing spaces are
        // left out of the reported end.
        if (*p == ' ') {
            x += spaceWidth;
            continue;
        }
        R_QueueGlyph(x, y, (uint8_t)*p);
        x += (float)f->glyphWidth;
        r_line.endX = x;
    }
    // The whole line is charged even if it was cut short: with 5 left and 8 visible characters, 5
    // are emitted and left becomes -3, which stops R_TextBoxLines.
    if (budget->limited)
        budget->left -= r_line.visible;
    r_line.length = r_line.visible = r_line.spaces = 0;
    r_line.width = 0;
}

// How a line ended, which decides whether R_EmitBoxLine may justify it.
enum { LINE_WRAP, LINE_FEED, LINE_RETURN, LINE_LAST };

static void R_EmitBoxLine(int layout, int ending, float x, float y, float boxWidth, re_budget_t *budget,
                          re_font_t *f)
{
    const float gw = (float)f->glyphWidth;
    // Layouts 3 to 5 justify lines that a wrap or a line feed ends; the others take the
    // layout's own alignment (3: left, 4: right, 5: centred).
    const bool justify = layout >= 3 && (ending == LINE_WRAP || ending == LINE_FEED);
    int align = layout; // 1 right, 2 centred, 0 left
    if (layout >= 3)
        align = justify ? 0 : (layout == 4 ? 1 : layout == 5 ? 2 : 0);
    float startX = x, space = gw;
    if (justify && r_line.spaces > 0)
        space = gw + (boxWidth - r_line.width) / (float)r_line.spaces;
    if (align == 1)
        startX = x + boxWidth - r_line.width;
    else if (align == 2)
        startX = x + (boxWidth - r_line.width) * 0.5f;
    R_EmitTextLine(startX, y, space, budget, f);
}

// The caller has checked that the buffer has room. Counting one full cell makes the width reach
// the right edge of the last quad: three characters with cell 10 and glyph 8 give 10 + 8 + 8 = 26.
static void R_CollectChar(char c, re_font_t *f)
{
    r_line.bytes[r_line.length++] = c;
    r_line.visible++;
    if (c == ' ')
        r_line.spaces++;
    r_line.width += (float)(r_line.visible == 1 ? f->cellWidth : f->glyphWidth);
}

static void R_TextBoxLines(float x, float y, float boxWidth, const char *text, int layout, int maxChars, re_font_t *f,
                           float *endX, float *endY)
{
    r_line.length = r_line.visible = r_line.spaces = 0;
    r_line.width = 0;
    r_line.endX = 0;
    re_budget_t budget = {maxChars >= 0, maxChars};
    const float step = (float)(f->glyphHeight + TEXT_LINE_GAP);
    bool stopped = false;
    for (const char *p = text; *p && !stopped; p++) {
        int ending = -1;
        if (R_IsColorCode(p)) {
            // A code is never split: if its two bytes do not fit, the line ends here and the code
            // is read again for the next one.
            if (r_line.length + 2 > TEXT_LINE_BYTES)
                ending = LINE_WRAP;
            else {
                r_line.bytes[r_line.length++] = p[0];
                r_line.bytes[r_line.length++] = p[1];
                p++;
                continue;
            }
        } else if (R_IsLineBreak(*p)) {
            // The first character of a pair decides: "\r\n" ends the line as a return, which is
            // not justified, and "\n\r" as a feed, which is.
            ending = *p == '\r' ? LINE_RETURN : LINE_FEED;
            p = R_SkipPairedBreak(p);
        } else if (*p == ' ' && p[1] && R_WrapsAt(p, r_line.width, boxWidth, f->glyphWidth)) {
            ending = LINE_WRAP; // the space is dropped
        } else if (r_line.length + 1 > TEXT_LINE_BYTES) {
            // A line without a break point that fills the buffer ends there.
            ending = LINE_WRAP;
            // Steps back so that the loop's increment returns to the character that found no room.
            p--;
        } else {
            R_CollectChar(*p, f);
            continue;
        }
        if (ending == LINE_WRAP && R_IsColorCode(p))
            p--; // the colour code starts the next line
        R_EmitBoxLine(layout, ending, x, y, boxWidth, &budget, f);
        // Once the budget is spent, y stays on the line just emitted, so endY refers to that line.
        stopped = budget.limited && budget.left <= 0;
        if (!stopped)
            y += step;
    }
    // The rest of the text has no ending of its own. This also runs for an empty rest, where it
    // resets the line and draws nothing.
    if (!stopped)
        R_EmitBoxLine(layout, LINE_LAST, x, y, boxWidth, &budget, f);
    // Unlike layout 0, this resets the colour even if the text held no code.
    RE_SetColorIndex(55, -1.0f);
    if (endX)
        *endX = r_line.endX;
    if (endY)
        *endY = y;
}

void RE_DrawTextBox(float x, float y, float boxWidth, const char *text, int layout, int maxChars, int16_t font,
                    float *endX, float *endY)
{
    re_font_t *f = R_SelectFont(font);
    if (!text)
        text = "";
    // Any other layout value, negative ones included, is drawn as layout 0. The two paths report
    // endX differently: layout 0 gives the pen position, the others the right end of the last
    // glyph, or 0 if none was drawn.
    if (layout >= 1 && layout <= 5)
        R_TextBoxLines(x, y, boxWidth, text, layout, maxChars, f, endX, endY);
    else
        R_TextBoxLayout0(x, y, boxWidth, text, maxChars, f, endX, endY);
}

void RE_GetTextSize(const char *text, bool raw, int16_t font, float *width, float *height)
{
    const re_font_t *f = R_GetFontByHandle((re_handle_t)font);
    // Empty text still has the height of one cell. With raw set, colour codes are measured as
    // ordinary characters.
    float h = (float)f->cellHeight, line = 0, widest = 0;
    for (const char *p = text ? text : ""; *p; p++) {
        if (!raw && R_IsColorCode(p)) {
            p++;
            continue;
        }
        if (R_IsLineBreak(*p)) {
            h += (float)(f->glyphHeight + TEXT_LINE_GAP);
            widest = line > widest ? line : widest;
            line = 0;
            p = R_SkipPairedBreak(p);
            continue;
        }
        // The first character of a line takes a full cell, as in R_CollectChar, so with cell 10
        // and glyph 8 "ab\ncde" is 26 wide.
        line += (float)(line == 0 ? f->cellWidth : f->glyphWidth);
    }
    widest = line > widest ? line : widest;
    if (width)
        *width = widest;
    if (height)
        *height = h;
}

// Measures with the wrap test of the drawing code but advances by glyphWidth for every character,
// as layout 0 does. The width can exceed boxWidth when a single word is too long for the box.
void RE_GetTextBoxSize(const char *text, bool raw, float boxWidth, int16_t font, float *width, float *height)
{
    const re_font_t *f = R_GetFontByHandle((re_handle_t)font);
    const float step = (float)(f->glyphHeight + TEXT_LINE_GAP);
    float h = (float)f->cellHeight, line = 0, widest = 0;
    for (const char *p = text ? text : ""; *p; p++) {
        if (!raw && R_IsColorCode(p)) {
            p++;
            continue;
        }
        const bool lineBreak = R_IsLineBreak(*p);
        const bool wrap = !lineBreak && *p == ' ' && p[1] && R_WrapsAt(p, line, boxWidth, f->glyphWidth);
        if (lineBreak || wrap) {
            h += step;
            widest = line > widest ? line : widest;
            line = 0;
            if (lineBreak && p[1] == '\n' && p[2] != '\0')
                p++;
            continue;
        }
        line += (float)f->glyphWidth;
    }
    // The last line has no break after it, so it is compared here.
    widest = line > widest ? line : widest;
    if (width)
        *width = widest;
    if (height)
        *height = h;
}

// Without raw, "^1ab\ncd" gives 4, with raw 7. Spaces count, including those a text box drops when
// it wraps, so the result is enough as maxChars to draw the whole text.
int RE_GetTextLength(const char *text, bool raw)
{
    if (!text || !*text)
        return 0;
    if (raw)
        return (int)strlen(text);
    int n = 0;
    for (const char *p = text; *p; p++) {
        if (R_IsColorCode(p))
            p++;
        else if (!R_IsLineBreak(*p))
            n++;
    }
    return n;
}

void RE_SetTextShadow(bool on)
{
    if (on == r_textShadow)
        return;
    // Glyphs already queued must go out under the old setting, because the flag is read only at
    // the flush.
    R_FlushText();
    r_textShadow = on;
}
