// Window classes and windows over SDL.
#include "sys_window.h"
#include "platform.h"
#include "sys_messages.h"
#include <SDL.h>
#include <cstdio>
#include <cstring>

struct SysWindowClass {
    char name[64];
    SysWindowProc proc;
    SDL_Surface *icon;
};

struct SysWindowRecord {
    uint32_t id;
    int classIndex;
    char title[256];
    unsigned style, exStyle;
};

enum {
    MAX_WINDOW_CLASSES = 8,
    MAX_WINDOWS = 8,
};

static SysWindowClass windowClasses[MAX_WINDOW_CLASSES];
static int windowClassCount;
static SysWindowRecord windows[MAX_WINDOWS];

static int Sys_FindClass(const char *className)
{
    for (int i = 0; i < windowClassCount; i++)
        if (!strcmp(windowClasses[i].name, className))
            return i;
    return -1;
}

static SysWindowRecord *Sys_FindWindow(uint32_t id)
{
    if (!id)
        return nullptr;
    for (SysWindowRecord &w : windows)
        if (w.id == id)
            return &w;
    return nullptr;
}

static SDL_Window *Sys_SDLWindow(uint32_t id)
{
    return Sys_FindWindow(id) ? SDL_GetWindowFromID(id) : nullptr;
}

bool Sys_RegisterWindowClass(const char *className, SysWindowProc proc, int iconWidth, int iconHeight,
                             const uint8_t *iconRgba)
{
    if (!className || !proc || strlen(className) >= sizeof(windowClasses[0].name) || Sys_FindClass(className) >= 0 ||
        windowClassCount == MAX_WINDOW_CLASSES)
        return false;
    SysWindowClass &c = windowClasses[windowClassCount++];
    snprintf(c.name, sizeof(c.name), "%s", className);
    c.proc = proc;
    c.icon = nullptr;
    if (iconRgba && iconWidth > 0 && iconHeight > 0) {
        // Bytes R, G, B, A in memory on a little-endian machine.
        SDL_Surface *view = SDL_CreateRGBSurfaceWithFormatFrom((void *)iconRgba, iconWidth, iconHeight, 32,
                                                               iconWidth * 4, SDL_PIXELFORMAT_ABGR8888);
        if (view) {
            c.icon = SDL_DuplicateSurface(view);
            SDL_FreeSurface(view);
        }
    }
    return true;
}

bool Sys_IsWindowClassRegistered(const char *className)
{
    return className && Sys_FindClass(className) >= 0;
}

static SysWindowRecord *Sys_FreeRecord()
{
    for (SysWindowRecord &w : windows)
        if (!w.id)
            return &w;
    return nullptr;
}

static uint32_t Sys_RecordWindow(SysWindowRecord *record, SDL_Window *window, int classIndex, unsigned style,
                                 unsigned exStyle)
{
    const SysWindowClass &c = windowClasses[classIndex];
    if (c.icon)
        SDL_SetWindowIcon(window, c.icon);
    record->id = SDL_GetWindowID(window);
    record->classIndex = classIndex;
    snprintf(record->title, sizeof(record->title), "%s", SDL_GetWindowTitle(window));
    record->style = style;
    record->exStyle = exStyle;
    // One procedure takes every window's messages; creating a window makes it its class's.
    Sys_SetWindowProc(c.proc);
    Sys_SendMessage(record->id, SYSMSG_CREATE, 0, 0);
    return record->id;
}

// Drivers without a window system: nothing else can hold the focus and no focus event ever
// comes, so a window that is activated is told at once, as the system tells its windows.
static void Sys_ReportActivation(uint32_t id)
{
    if (Sys_VideoShowsNothing())
        Sys_SetWindowActive(id, true);
}

uint32_t Sys_CreateWindow(const char *className, const char *title, unsigned style, unsigned exStyle, int x,
                          int y, int width, int height)
{
    int classIndex = className ? Sys_FindClass(className) : -1;
    if (classIndex < 0 || width <= 0 || height <= 0)
        return 0;
    SysWindowRecord *record = Sys_FreeRecord();
    if (!record)
        return 0;
    if (!Sys_InitVideo()) {
        fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        return 0;
    }

    // SDL fixes a window's pixel format when it is made, so the renderer's usual format
    // (RGBA 8/8/8/8, depth 24, double buffer) is asked for here; the renderer makes its own
    // window when it wants another one (multisampling).
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= (style & SYS_WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (style & SYS_WS_POPUP)
        flags |= SDL_WINDOW_BORDERLESS;
    if (exStyle & SYS_WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window *window = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
    if (!window) {
        fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 0;
    }
    return Sys_RecordWindow(record, window, classIndex, style, exStyle);
}

bool Sys_AdoptWindow(uint32_t id, const char *className)
{
    if (Sys_FindWindow(id))
        return true;
    int classIndex = className ? Sys_FindClass(className) : -1;
    SDL_Window *window = id ? SDL_GetWindowFromID(id) : nullptr;
    SysWindowRecord *record = Sys_FreeRecord();
    if (classIndex < 0 || !window || !record)
        return false;
    Uint32 flags = SDL_GetWindowFlags(window);
    unsigned style = (flags & SDL_WINDOW_BORDERLESS) ? SYS_WS_POPUP : SYS_WS_CAPTION | SYS_WS_SYSMENU;
    if (flags & SDL_WINDOW_SHOWN)
        style |= SYS_WS_VISIBLE;
    unsigned exStyle = (flags & SDL_WINDOW_ALWAYS_ON_TOP) ? SYS_WS_EX_TOPMOST : 0;
    Sys_RecordWindow(record, window, classIndex, style, exStyle);
    // Made visible elsewhere, it was activated there.
    if (flags & SDL_WINDOW_SHOWN)
        Sys_ReportActivation(id);
    return true;
}

void Sys_DestroyWindow(uint32_t id)
{
    SysWindowRecord *record = Sys_FindWindow(id);
    if (!record)
        return;
    // A destroyed window loses the activation first, as the system takes it away.
    Sys_SetWindowActive(id, false);
    Sys_SendMessage(id, SYSMSG_DESTROY, 0, 0);
    if (SDL_Window *window = SDL_GetWindowFromID(id))
        SDL_DestroyWindow(window);
    memset(record, 0, sizeof(*record));
}

bool Sys_IsWindow(uint32_t id)
{
    return Sys_SDLWindow(id) != nullptr;
}

void Sys_ShowWindow(uint32_t id, int mode)
{
    SDL_Window *window = Sys_SDLWindow(id);
    if (!window)
        return;
    switch (mode) {
    case SYS_SW_HIDE: SDL_HideWindow(window); break;
    case SYS_SW_MINIMIZE: SDL_MinimizeWindow(window); break;
    default:
        // Showing a window normally also activates it.
        SDL_ShowWindow(window);
        SDL_RestoreWindow(window);
        SDL_RaiseWindow(window);
        Sys_ReportActivation(id);
        break;
    }
}

void Sys_AdjustWindowRect(SysRect *rect, unsigned style, unsigned exStyle)
{
    // The window manager draws the frame outside the client area and its size is known only
    // once the window exists, so the outer rectangle asked for is the client rectangle.
    (void)rect;
    (void)style;
    (void)exStyle;
}

bool Sys_GetClientSize(uint32_t id, int *width, int *height)
{
    SDL_Window *window = Sys_SDLWindow(id);
    if (!window)
        return false;
    SDL_GetWindowSize(window, width, height);
    return true;
}

bool Sys_GetWindowRect(uint32_t id, SysRect *rect)
{
    SDL_Window *window = Sys_SDLWindow(id);
    if (!window)
        return false;
    int x, y, w, h, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    rect->left = x - left;
    rect->top = y - top;
    rect->right = x + w + right;
    rect->bottom = y + h + bottom;
    return true;
}

bool Sys_GetWindowInfo(uint32_t id, char *className, int classSize, char *title, int titleSize, unsigned *style,
                       unsigned *exStyle)
{
    SysWindowRecord *record = Sys_FindWindow(id);
    if (!record)
        return false;
    if (className && classSize > 0)
        snprintf(className, (size_t)classSize, "%s", windowClasses[record->classIndex].name);
    if (title && titleSize > 0)
        snprintf(title, (size_t)titleSize, "%s", record->title);
    if (style)
        *style = record->style;
    if (exStyle)
        *exStyle = record->exStyle;
    return true;
}

void Sys_SetForegroundWindow(uint32_t id)
{
    if (SDL_Window *window = Sys_SDLWindow(id))
        SDL_RaiseWindow(window);
}

void Sys_SetFocus(uint32_t id)
{
    // Only some video drivers can move the keyboard focus; elsewhere this does nothing.
    if (SDL_Window *window = Sys_SDLWindow(id))
        if (SDL_SetWindowInputFocus(window) != 0)
            Sys_ReportActivation(id);
}

void Sys_TakeTaskSwitchKeys(uint32_t id, bool on)
{
    // A keyboard grab delivers Alt+Tab to the window instead of the window manager.
    if (SDL_Window *window = Sys_SDLWindow(id))
        SDL_SetWindowKeyboardGrab(window, on ? SDL_TRUE : SDL_FALSE);
}

void Sys_GetScreenSize(uint32_t id, int *width, int *height)
{
    int display = 0;
    if (SDL_Window *window = Sys_SDLWindow(id)) {
        display = SDL_GetWindowDisplayIndex(window);
        if (display < 0)
            display = 0;
    }
    SDL_Rect bounds = {0, 0, 0, 0};
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayBounds(display, &bounds) != 0)
        bounds.w = bounds.h = 0;
    *width = bounds.w;
    *height = bounds.h;
}
