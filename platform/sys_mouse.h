// The system cursor: its position in screen pixels, capture to a window and visibility.
#pragma once
#include <cstdint>

// The system cursor position in screen pixels. While the mouse is captured it moves by the
// relative motion SDL reports, so moving it back to a point never loses movement.
void Sys_GetCursorPos(int *x, int *y);
void Sys_SetCursorPos(int x, int y);
// Confines the mouse to the window and takes its relative motion (0: releases it).
void Sys_CaptureMouse(uint32_t window);
void Sys_ReleaseMouse();
// As the system's show counter: +1 or -1; the cursor shows while the count is 0 or more.
int Sys_ShowCursor(bool show);
