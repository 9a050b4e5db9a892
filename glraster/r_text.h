// Fonts and text.
// Not built yet.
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

void R_BuildGlyphTable();
void R_FreeTextBatch();
// Emit the queued glyphs into the 2D batch; R_EndTextRun also forgets the run's font. Every
// back-end command and 2D entry ends the run first, so text keeps its place in call order.
void R_FlushText();
void R_EndTextRun();
float RE_DrawChar(float x, float y, uint8_t character, int16_t font);
void RE_DrawString(float x, float y, const char *text, int16_t font, float *endX, float *endY);
void RE_DrawTextBox(float x, float y, float boxWidth, const char *text, int layout, int maxChars, int16_t font,
                    float *endX, float *endY);
void RE_GetTextSize(const char *text, bool raw, int16_t font, float *width, float *height);
void RE_GetTextBoxSize(const char *text, bool raw, float boxWidth, int16_t font, float *width, float *height);
int RE_GetTextLength(const char *text, bool raw);
void RE_SetTextShadow(bool on);
