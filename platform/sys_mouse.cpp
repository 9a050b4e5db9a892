// The system cursor over SDL. SDL reports motion as events, not as a position that can be
// read and set at will, so the cursor position is kept here from every motion event as it
// enters SDL's queue (pushed events included).
#include "sys_mouse.h"
#include <SDL.h>

static bool watching;
static int cursorX, cursorY;
static uint32_t captureWindow;
static bool relativeMotion; // SDL's relative mode is on: positions in motion events stand still
static int showCount;

static int SDLCALL Sys_WatchMotion(void *, SDL_Event *e)
{
    if (e->type != SDL_MOUSEMOTION)
        return 1;
    if (relativeMotion) {
        cursorX += e->motion.xrel;
        cursorY += e->motion.yrel;
    } else if (SDL_Window *window = SDL_GetWindowFromID(e->motion.windowID)) {
        int wx, wy;
        SDL_GetWindowPosition(window, &wx, &wy);
        cursorX = wx + e->motion.x;
        cursorY = wy + e->motion.y;
    }
    return 1;
}

static void Sys_WatchCursor()
{
    if (!watching && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_AddEventWatch(Sys_WatchMotion, nullptr);
        watching = true;
    }
}

void Sys_GetCursorPos(int *x, int *y)
{
    Sys_WatchCursor();
    *x = cursorX;
    *y = cursorY;
}

void Sys_SetCursorPos(int x, int y)
{
    Sys_WatchCursor();
    cursorX = x;
    cursorY = y;
    if (relativeMotion)
        return;
    // The warp comes back as a motion event to the same place.
    SDL_Window *window = captureWindow ? SDL_GetWindowFromID(captureWindow) : SDL_GetMouseFocus();
    if (window) {
        int wx, wy;
        SDL_GetWindowPosition(window, &wx, &wy);
        SDL_WarpMouseInWindow(window, x - wx, y - wy);
    }
}

void Sys_CaptureMouse(uint32_t id)
{
    Sys_WatchCursor();
    SDL_Window *window = SDL_GetWindowFromID(id);
    if (!window)
        return;
    captureWindow = id;
    SDL_SetWindowGrab(window, SDL_TRUE);
    // Video drivers without a relative mode keep absolute positions, and the warp back to
    // the centre stands in for it.
    relativeMotion = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
}

void Sys_ReleaseMouse()
{
    if (relativeMotion)
        SDL_SetRelativeMouseMode(SDL_FALSE);
    relativeMotion = false;
    if (SDL_Window *window = captureWindow ? SDL_GetWindowFromID(captureWindow) : nullptr)
        SDL_SetWindowGrab(window, SDL_FALSE);
    captureWindow = 0;
}

int Sys_ShowCursor(bool show)
{
    showCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return showCount;
}
