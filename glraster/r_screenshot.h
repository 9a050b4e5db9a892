// Screenshots and frame read-back.
// Not built yet.
#pragma once
#include <cstdint>

bool RE_ReadScreen(int width, int height, uint8_t *pixels, bool bgr);
void R_ScreenShot_f();
// Called before every buffer swap: keeps the finished frame for later read-backs.
void R_KeepFrameForReadBack();
