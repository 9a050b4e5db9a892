// Not built yet: fonts and text. Nothing is drawn; sizes are 0 and the pen does not move.
#include "r_text.h"

void R_BuildGlyphTable() {}
void R_FreeTextBatch() {}
void R_FlushText() {}
void R_EndTextRun() {}

float RE_DrawChar(float x, float, uint8_t, int16_t)
{
    return x;
}

void RE_DrawString(float x, float y, const char *, int16_t, float *endX, float *endY)
{
    if (endX)
        *endX = x;
    if (endY)
        *endY = y;
}

void RE_DrawTextBox(float x, float y, float, const char *, int, int, int16_t, float *endX, float *endY)
{
    if (endX)
        *endX = x;
    if (endY)
        *endY = y;
}

void RE_GetTextSize(const char *, bool, int16_t, float *width, float *height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

void RE_GetTextBoxSize(const char *, bool, float, int16_t, float *width, float *height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

int RE_GetTextLength(const char *, bool)
{
    return 0;
}

void RE_SetTextShadow(bool) {}
