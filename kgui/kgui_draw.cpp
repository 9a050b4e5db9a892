// 2D helpers every widget draws with: colours, rectangles, frames, pictures and text, with
// the optional cut corners of a panel.
#include "kgui_local.h"

namespace kgui {

// Widgets give corner coordinates and 0 to 255 colours, and these helpers turn them into the
// position, size and 0 to 1 values that the host's drawing functions take. Colour and blend mode
// are state kept by the host, so they have to be set before the shape they are meant for. The cut
// variants are built from the plain ones and fall back to them when the cut does not fit. A host
// function that is not set is skipped, and nothing is drawn for it.
void setDrawColor(const Color &c, float alpha)
{
    if (kgui_host.RE_SetDrawColor)
        kgui_host.RE_SetDrawColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a * alpha / 255.0f);
}

void setBlendMode(int mode)
{
    if (kgui_host.RE_SetBlendMode)
        kgui_host.RE_SetBlendMode((re_blendmode_e)mode);
}

void fillRect(int x1, int y1, int x2, int y2)
{
    if (kgui_host.RE_FillRect)
        kgui_host.RE_FillRect((float)x1, (float)y1, (float)(x2 - x1), (float)(y2 - y1));
}

void drawFrame(int x1, int y1, int x2, int y2)
{
    // The four strips are one unit thick and lie inside the rectangle, as x2 and y2 are the first
    // coordinates past it.
    fillRect(x1, y1, x2, y1 + 1);
    fillRect(x1, y1, x1 + 1, y2);
    fillRect(x1, y2 - 1, x2, y2);
    fillRect(x2 - 1, y1, x2, y2);
}

void drawPic(uint16_t handle, int x1, int y1, int x2, int y2)
{
    if (kgui_host.RE_DrawPic)
        kgui_host.RE_DrawPic((float)x1, (float)y1, (float)(x2 - x1), (float)(y2 - y1), false, false, (int16_t)handle);
}

void drawPic(const Texture &t, int x1, int y1, int x2, int y2)
{
    drawPic(t.handle, x1, y1, x2, y2);
}

void drawSubPic(const Texture &t, int x1, int y1, int x2, int y2, const float scale[2], const float offset[2])
{
    if (kgui_host.RE_DrawSubPic)
        kgui_host.RE_DrawSubPic((float)x1, (float)y1, (float)(x2 - x1), (float)(y2 - y1), scale[0], scale[1],
                                offset[0], offset[1], (int16_t)t.handle);
}

// Cut corners need room: a rectangle no wider or higher than two cuts is drawn plain.
static bool KG_Cuts(int c, int x1, int y1, int x2, int y2)
{
    // The comparison is strict, so a middle part remains: with a cut of 2, a width of 4 is drawn
    // plain and 5 is cut.
    return c > 0 && x2 - x1 > 2 * c && y2 - y1 > 2 * c;
}

void fillCutRect(int c, int x1, int y1, int x2, int y2)
{
    if (!KG_Cuts(c, x1, y1, x2, y2)) {
        fillRect(x1, y1, x2, y2);
        return;
    }
    fillRect(x1 + c, y1, x2 - c, y2);
    fillRect(x1, y1 + c, x1 + c, y2 - c);
    fillRect(x2 - c, y1 + c, x2, y2 - c);
    // A cut of 2 gets one more unit in each corner to make a slanted edge. On a 10 by 10 square
    // the first row covers 2 to 8, the second 1 to 9 and the third the full width.
    if (c == 2) {
        fillRect(x1 + 1, y1 + 1, x1 + 2, y1 + 2);
        fillRect(x2 - 2, y1 + 1, x2 - 1, y1 + 2);
        fillRect(x1 + 1, y2 - 2, x1 + 2, y2 - 1);
        fillRect(x2 - 2, y2 - 2, x2 - 1, y2 - 1);
    }
}

void drawCutFrame(int c, int x1, int y1, int x2, int y2)
{
    if (!KG_Cuts(c, x1, y1, x2, y2)) {
        drawFrame(x1, y1, x2, y2);
        return;
    }
    fillRect(x1 + c, y1, x2 - c, y1 + 1);
    fillRect(x1 + c, y2 - 1, x2 - c, y2);
    fillRect(x1, y1 + c, x1 + 1, y2 - c);
    fillRect(x2 - 1, y1 + c, x2, y2 - c);
    if (c == 2) {
        fillRect(x1 + 1, y1 + 1, x1 + 2, y1 + 2);
        fillRect(x2 - 2, y1 + 1, x2 - 1, y1 + 2);
        fillRect(x1 + 1, y2 - 2, x1 + 2, y2 - 1);
        fillRect(x2 - 2, y2 - 2, x2 - 1, y2 - 1);
    }
}

// The picture is shrunk by c on all four sides, not clipped at its corners: 100 by 20 with a cut
// of 2 becomes 96 by 16.
void drawPicCut(const Texture &t, int c, int x1, int y1, int x2, int y2)
{
    if (KG_Cuts(c, x1, y1, x2, y2))
        drawPic(t, x1 + c, y1 + c, x2 - c, y2 - c);
    else
        drawPic(t, x1, y1, x2, y2);
}

void drawSubPicCut(const Texture &t, int c, int x1, int y1, int x2, int y2, const float scale[2],
                   const float offset[2])
{
    if (KG_Cuts(c, x1, y1, x2, y2))
        drawSubPic(t, x1 + c, y1 + c, x2 - c, y2 - c, scale, offset);
    else
        drawSubPic(t, x1, y1, x2, y2, scale, offset);
}

// All four edges count as inside, so neighbouring rectangles share a border, and a caller testing
// them in order gets the first one.
bool isPointInRect(int x, int y, int width, int height, int px, int py)
{
    return x <= px && px <= x + width && y <= py && py <= y + height;
}

void drawText(const Font &f, float x, float y, float width, const char *text, int layout, int limit)
{
    if (kgui_host.RE_SetTextShadow)
        kgui_host.RE_SetTextShadow(f.shadow);
    if (kgui_host.RE_DrawTextBox)
        kgui_host.RE_DrawTextBox(x, y, width, text, layout, limit, (int16_t)f.handle, nullptr, nullptr);
    // The shadow is host state too, so it is switched off again to keep it from reaching later
    // text.
    if (kgui_host.RE_SetTextShadow)
        kgui_host.RE_SetTextShadow(false);
}

} // namespace kgui
