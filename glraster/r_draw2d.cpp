// Not built yet: 2D drawing and the screen fade. Nothing is drawn.
#include "r_draw2d.h"

void RE_DrawPic(float, float, float, float, bool, bool, int16_t) {}
void RE_DrawQuad(const float (*)[2], const float (*)[2], int16_t) {}
void RE_DrawSubPic(float, float, float, float, float, float, float, float, int16_t) {}
void RE_DrawDisc(float, float, float, float, bool) {}
void RE_FillRect(float, float, float, float) {}

bool RE_DrawModel(const float *, const float *, int16_t, int16_t, int16_t, int)
{
    return false;
}

void RE_SetDrawColor(float, float, float, float) {}
void RE_SetColorIndex(int, float) {}
void RE_SetBlendMode(re_blendmode_e) {}
void RE_SetFade(float, float, float, float, float, float, bool) {}
void RE_SetScissor(int, int, int, int) {}
void R_EndFade() {}
void R_DrawFade() {}
void R_DrawDisc() {}
void R_ResetColorIndex() {}
