// Input devices: the mouse and the joystick, turned into key events and mouse movements.
#pragma once
#include "keys.h"
#include <cstdint>

// The cursor position in display pixels, shared with the mouse routing of the engine host.
extern int32_t in_cursorX, in_cursorY;

// Starts the mouse and the joystick. At engine start-up and by in_restart.
void IN_Init();
// Releases the mouse and closes the joystick.
void IN_Shutdown();
// From the main window's activation: off releases the mouse.
void IN_Activate(bool on);
// The per-frame input step: the joystick, then the mouse capture and movement.
void IN_Frame();

// From the window procedure: bits 0..2 are the left, right and middle buttons held.
void IN_MouseEvent(int buttonMask);
// 0 left, 1 right.
void IN_MouseDoubleClick(int button);
// Either pointer may be NULL.
void IN_GetCursorPos(float *x, float *y);
// The middle of the main window in screen pixels, as taken when the mouse was captured.
void IN_GetWindowCentre(int *x, int *y);

// The steps of IN_Init and IN_Frame.
void IN_StartupMouse();
void IN_ActivateMouse();
void IN_DeactivateMouse();
void IN_MouseMove();
void IN_StartupJoystick();
void IN_JoyMove();
