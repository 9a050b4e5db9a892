// Windows over SDL, in the shapes the engine's window code expects: classes registered by
// name with their window procedure and icon, windows made from a class with a style, and the
// few window services the engine calls. A window handle is the SDL window id (0: none).
#pragma once
#include "sys_messages.h"
#include <cstdint>

// Styles. The frame of a captioned window belongs to the window manager and lies outside
// the size the window is created with.
enum {
    SYS_WS_POPUP = 0x1,   // no frame
    SYS_WS_CAPTION = 0x2, // title bar and frame
    SYS_WS_SYSMENU = 0x4,
    SYS_WS_VISIBLE = 0x8,
};
enum {
    SYS_WS_EX_TOPMOST = 0x1,
};

enum {
    SYS_SW_HIDE = 0,
    SYS_SW_SHOWNORMAL = 1,
    SYS_SW_MINIMIZE = 2,
};

struct SysRect {
    int left, top, right, bottom;
};

// The icon is 32-bit RGBA rows, top first (NULL: none). False when the name is taken.
bool Sys_RegisterWindowClass(const char *className, SysWindowProc proc, int iconWidth, int iconHeight,
                             const uint8_t *iconRgba);
bool Sys_IsWindowClassRegistered(const char *className);
// Creates an OpenGL-capable window of a registered class; x, y, width and height are the
// outer rectangle. Sends SYSMSG_CREATE to the class's procedure. 0 on failure.
uint32_t Sys_CreateWindow(const char *className, const char *title, unsigned style, unsigned exStyle, int x,
                          int y, int width, int height);
// Records a window made with SDL directly (the renderer re-creates the main window that way)
// as a window of the class, gives it the class's icon and sends SYSMSG_CREATE. A window
// already recorded is left as it is. False when the window or the class does not exist.
bool Sys_AdoptWindow(uint32_t window, const char *className);
// Sends SYSMSG_DESTROY, then destroys the window (and forgets it when SDL destroyed it first).
void Sys_DestroyWindow(uint32_t window);
bool Sys_IsWindow(uint32_t window);
void Sys_ShowWindow(uint32_t window, int mode);
// Grows a client rectangle to the outer rectangle of a window of that style.
void Sys_AdjustWindowRect(SysRect *rect, unsigned style, unsigned exStyle);
// The outer rectangle in screen pixels.
bool Sys_GetWindowRect(uint32_t window, SysRect *rect);
// The drawable size of a window in pixels.
bool Sys_GetClientSize(uint32_t window, int *width, int *height);
// What a window was created with, so that it can be created again the same way.
bool Sys_GetWindowInfo(uint32_t window, char *className, int classSize, char *title, int titleSize,
                       unsigned *style, unsigned *exStyle);
void Sys_SetForegroundWindow(uint32_t window);
void Sys_SetFocus(uint32_t window);
// Keeps the task-switch keys (Alt+Tab and the like) away from the system while on.
void Sys_TakeTaskSwitchKeys(uint32_t window, bool on);
// The size of the display the window is on (the first display for 0).
void Sys_GetScreenSize(uint32_t window, int *width, int *height);
