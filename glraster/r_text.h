// Fonts and text: the glyph table of a 16 x 16 character sheet, the queue of glyph quads that
// goes into the 2D batch in runs of one font and colour (with an optional drop shadow), the
// string and text-box drawing with colour codes ("^0" to "^7") and the text metrics.
#pragma once
#include "r_textures.h"
#include <cstdint>

// The data of a font handle: a 16 x 16 grid of glyph cells.
struct re_font_t {
    re_texture_t texture;
    int glyphWidth;  // the advance of every character (widest digit)
    int glyphHeight; // the line step is glyphHeight + 6
    int cellWidth;   // texture width / 16
    int cellHeight;  // texture height / 16
};

enum {
    TEXT_QUEUE_VERTICES = 4096,
    TEXT_LINE_BYTES = 4096, // the line buffer of the box layouts 1 to 5
};

// Start and stop (RE_Init, RE_Shutdown): the glyph table and the queue.
void R_BuildGlyphTable();
void R_FreeTextBatch();
// Emit the queued glyphs into the 2D batch; R_EndTextRun also forgets the run's font. Every
// back-end command and 2D entry ends the run first, so text keeps its place in call order.
void R_FlushText();
void R_EndTextRun();
// The texture coordinates of character k's corners: top left, top right, bottom right,
// bottom left.
const float (*R_GlyphCoords(uint8_t k))[2];

float RE_DrawChar(float x, float y, uint8_t character, int16_t font);
void RE_DrawString(float x, float y, const char *text, int16_t font, float *endX, float *endY);
void RE_DrawTextBox(float x, float y, float boxWidth, const char *text, int layout, int maxChars, int16_t font,
                    float *endX, float *endY);
void RE_GetTextSize(const char *text, bool raw, int16_t font, float *width, float *height);
void RE_GetTextBoxSize(const char *text, bool raw, float boxWidth, int16_t font, float *width, float *height);
int RE_GetTextLength(const char *text, bool raw);
void RE_SetTextShadow(bool on);
