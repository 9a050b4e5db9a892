// A window of its own drawn with Dear ImGui, in a GL context of its own: the
// start-up windows, the system console window and the flags dialog are made of
// these. Whatever GL context was current before a call (the renderer's) is
// current again after it.
#pragma once
#include <cstdint>

struct SysUiWindow;

enum {
    SYSUI_POPUP = 0x1,   // no frame or title bar
    SYSUI_TOPMOST = 0x2, // kept above the others
    SYSUI_HIDDEN = 0x4,  // created hidden
};

// Builds one ImGui frame of the window: the whole client area is the caller's.
typedef void (*SysUiDrawFn)(SysUiWindow *window, void *user);

// Whether windows can be shown at all: false in batch mode or when no display
// opens.
bool SysUi_Available();
// A window with that client size at (x, y) on the screen, drawn by `draw`
// whenever it is due. NULL when there is no display or SDL refuses.
SysUiWindow *SysUi_Open(const char *title, int x, int y, int width, int height, unsigned flags, SysUiDrawFn draw,
                        void *user);
void SysUi_Close(SysUiWindow *window);
// What the draw function gets as `user` from now on.
void SysUi_SetUser(SysUiWindow *window, void *user);
uint32_t SysUi_WindowId(const SysUiWindow *window);
// 0 hidden, 1 shown and raised, 2 minimised.
void SysUi_Show(SysUiWindow *window, int level);
bool SysUi_IsShown(const SysUiWindow *window);
// A picture for ImGui::Image in this window (RGBA rows, top first); NULL when
// it cannot be made.
void *SysUi_AddPicture(SysUiWindow *window, int width, int height, const uint8_t *rgba);
// The next redraw comes with the next pump, not only when input arrives.
void SysUi_Invalidate(SysUiWindow *window);
// True once after the person asked to close the window.
bool SysUi_TakeCloseRequest(SysUiWindow *window);
// Draws the window now.
void SysUi_Redraw(SysUiWindow *window);
// The window's last drawn frame as RGBA rows, top first (width * height * 4
// bytes).
bool SysUi_ReadPixels(SysUiWindow *window, uint8_t *rgba, int width, int height);

// For the message pump: takes an event that belongs to a UI window (true), and
// draws the windows whose redraw is due.
union SDL_Event;
bool SysUi_DispatchEvent(const SDL_Event *event);
// Whether the SDL window of that id is one of the UI windows.
bool SysUi_OwnsWindow(uint32_t id);
void SysUi_RedrawDue();
