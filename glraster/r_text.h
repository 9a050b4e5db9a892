// Fonts and text.
// Not built yet.
#pragma once
#include <cstdint>

void R_BuildGlyphTable();
void R_FreeTextBatch();
float RE_DrawChar(float x, float y, uint8_t character, int16_t font);
void RE_DrawString(float x, float y, const char *text, int16_t font, float *endX, float *endY);
void RE_DrawTextBox(float x, float y, float boxWidth, const char *text, int layout, int maxChars, int16_t font,
                    float *endX, float *endY);
void RE_GetTextSize(const char *text, bool raw, int16_t font, float *width, float *height);
void RE_GetTextBoxSize(const char *text, bool raw, float boxWidth, int16_t font, float *width, float *height);
int RE_GetTextLength(const char *text, bool raw);
void RE_SetTextShadow(bool on);
