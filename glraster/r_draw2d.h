// 2D drawing and the screen fade: pictures, sub-pictures, quads, filled rectangles, the disc
// icon, the current colour and the text palette, the blend mode, the scissor and a
// full-window colour fade. Everything goes into the back end's 2D batch in call order, in
// window pixels with y down from the top-left corner.
#pragma once
#include "rendererapi.h"

void RE_DrawPic(float x, float y, float w, float h, bool mirrorS, bool mirrorT, int16_t texture);
void RE_DrawQuad(const float st[4][2], const float xy[4][2], int16_t texture);
void RE_DrawSubPic(float x, float y, float w, float h, float ds, float dt, float s, float t, int16_t texture);
void RE_DrawDisc(float x, float y, float w, float h, bool secondFrame);
void RE_FillRect(float x, float y, float w, float h);
void RE_SetDrawColor(float r, float g, float b, float a);
void RE_SetColorIndex(int index, float alpha);
void RE_SetBlendMode(re_blendmode_e mode);
void RE_SetFade(float r, float g, float b, float alpha, float duration, float hold, bool fadeIn);
void RE_SetScissor(int x, int y, int w, int h);
void R_EndFade();
// The screen fade and the disc icon, queued into the 2D batch.
void R_DrawFade();
void R_DrawDisc();
// Forgets the colour index, so the next RE_SetColorIndex applies even for the same index.
void R_ResetColorIndex();
// The current 2D colour (r, g, b, a): queued text takes it when it is flushed.
const float *R_CurrentColor();
// The fade's current alpha and whether it runs, for checks and tests.
float R_FadeAlpha();
bool R_FadeActive();
