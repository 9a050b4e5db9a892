// The main window and its window procedure.
#pragma once
#include "globalvars.h"
#include <cstdint>

// Creates the main window and starts the renderer on it; returns its handle. At start-up and
// by vid_restart.
WindowHandle CreateMainWindow();
// The window procedure of the main window's class.
intptr_t Engine_MainWndProc(uint32_t window, unsigned message, uintptr_t wParam, intptr_t lParam);
// Keeps the activation flags, lets go of every held key and tells sound and input.
void Engine_AppActivate(bool active, bool minimized);
// Takes Alt+Tab away from the system while a full-screen window exists, and gives it back.
void Engine_DisableAltTab();
void Engine_RestoreAltTab();
// The engine key of a key message's lParam (set-1 scan code in bits 16..23, extended bit 24).
int Engine_MapKey(intptr_t lParam);

bool Win_IsActive();
bool Win_IsMinimized();
// Whether the main window exists (made by CreateMainWindow, not yet destroyed).
bool Win_Exists();
// Hides and destroys the main window when there is one.
void Win_Destroy();
// Brings the main window to the front with the keyboard focus.
void Win_Activate();
