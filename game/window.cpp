// The main window: its class and creation, the window procedure that turns window messages
// into engine events, activation, and the task-switch keys in full screen.
#include "window.h"
#include "host.h"
#include "binding.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "engine.h"
#include "events.h"
#include "filesystem.h"
#include "input.h"
#include "kexception.h"
#include "keys.h"
#include "sound/snd_main.h"
#include "sys_main.h"
#include "sys_messages.h"
#include "sys_window.h"
#include <cstdio>
#include <cstring>

static const char *const WINDOW_CLASS = "KorvaneWindow";
static const int WINDOW_ICON = 105;

static bool appActive;
static bool appMinimized;
static bool altTabDisabled;

// Set-1 scan codes 0x00..0x7F; 0 where the keyboard has no engine key.
static const unsigned char scanToKey[128] = {
    0,         ESCAPE,   '1',       '2',  '3',      '4',       '5',       '6',        // 0x00
    '7',       '8',      '9',       '0',  '-',      '=',       BACKSPACE, TAB,        // 0x08
    'q',       'w',      'e',       'r',  't',      'y',       'u',       'i',        // 0x10
    'o',       'p',      '[',       ']',  ENTER,    CTRL,      'a',       's',        // 0x18
    'd',       'f',      'g',       'h',  'j',      'k',       'l',       SEMICOLON,  // 0x20
    '\'',      '`',      SHIFT,     '\\', 'z',      'x',       'c',       'v',        // 0x28
    'b',       'n',      'm',       ',',  '.',      '/',       SHIFT,     '*',        // 0x30
    ALT,       SPACE,    CAPSLOCK,  F1,   F2,       F3,        F4,        F5,         // 0x38
    F6,        F7,       F8,        F9,   F10,      PAUSE,     0,         HOME,       // 0x40
    UPARROW,   PGUP,     KP_MINUS,  LEFTARROW, KP_5, RIGHTARROW, KP_PLUS, END,        // 0x48
    DOWNARROW, PGDN,     INS,       DEL,  0,        0,         0,         F11,        // 0x50
    F12,       0,        0,         0,    0,        0,         0,         0,          // 0x58
    0,         0,        0,         0,    0,        0,         0,         0,          // 0x60
    0,         0,        0,         0,    0,        0,         0,         0,          // 0x68
    0,         0,        0,         0,    0,        0,         0,         0,          // 0x70
    0,         0,        0,         0,    0,        0,         0,         0,          // 0x78
};

int Engine_MapKey(intptr_t lParam)
{
    unsigned scan = ((uint32_t)lParam >> 16) & 0xFF;
    bool extended = ((uint32_t)lParam >> 24) & 1;
    if (scan > 0x7F)
        return 0;
    int key = scanToKey[scan];
    if (!extended) {
        switch (key) {
        case UPARROW: return KP_UPARROW;
        case DOWNARROW: return KP_DOWNARROW;
        case LEFTARROW: return KP_LEFTARROW;
        case RIGHTARROW: return KP_RIGHTARROW;
        case INS: return KP_INS;
        case DEL: return KP_DEL;
        case PGDN: return KP_PGDN;
        case PGUP: return KP_PGUP;
        case HOME: return KP_HOME;
        case END: return KP_END;
        default: return key;
        }
    }
    switch (key) {
    case ENTER: return KP_ENTER;
    case '/': return KP_SLASH;
    case PAUSE: return KP_NUMLOCK;
    default: return key;
    }
}

void Engine_AppActivate(bool active, bool minimized)
{
    appActive = active;
    appMinimized = minimized;
    Key_ClearStates();
    S_AppActivate(active && !minimized);
    IN_Activate(active && !minimized);
}

bool Win_IsActive()
{
    return appActive;
}

bool Win_IsMinimized()
{
    return appMinimized;
}

void Engine_DisableAltTab()
{
    if (altTabDisabled || !Cvar_GetInteger("com_disableAltTab"))
        return;
    // The hot key of NT and the screen-saver switch of older systems both become the
    // keyboard grab here.
    Sys_TakeTaskSwitchKeys((uint32_t)gv.hWndMain, true);
    altTabDisabled = true;
}

void Engine_RestoreAltTab()
{
    if (!altTabDisabled)
        return;
    Sys_TakeTaskSwitchKeys((uint32_t)gv.hWndMain, false);
    altTabDisabled = false;
}

static void Engine_QueueKey(int key, bool down)
{
    Sys_QueEvent(Sys_LastMessageTime(), EV_KEY, key, down ? 1 : 0, 0, nullptr);
}

static void Engine_QueueWheel(int key, int times)
{
    for (int i = 0; i < times; i++) {
        Engine_QueueKey(key, true);
        Engine_QueueKey(key, false);
    }
}

static int Engine_ButtonState(uintptr_t wParam)
{
    int state = 0;
    if (wParam & SYSMK_LBUTTON)
        state |= 1;
    if (wParam & SYSMK_RBUTTON)
        state |= 2;
    if (wParam & SYSMK_MBUTTON)
        state |= 4;
    return state;
}

intptr_t Engine_MainWndProc(uint32_t window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case SYSMSG_CREATE:
        gv.hWndMain = window;
        if (Cvar_GetInteger("r_fullscreen"))
            Engine_DisableAltTab();
        else
            Engine_RestoreAltTab();
        break;
    case SYSMSG_DESTROY:
        if (Cvar_GetInteger("r_fullscreen"))
            Engine_RestoreAltTab();
        gv.hWndMain = 0;
        break;
    case SYSMSG_ACTIVATE: Engine_AppActivate(SYS_LOWORD(wParam) != 0, SYS_HIWORD(wParam) != 0); break;
    case SYSMSG_CLOSE: Cbuf_AddText("quit\n"); break;
    case SYSMSG_SYSKEYDOWN:
        if (wParam == SYSVK_RETURN) {
            Cvar_ForceSet("r_fullscreen", Cvar_GetInteger("r_fullscreen") ? "0" : "1");
            Cbuf_AddText("vid_restart\n");
            return 0;
        }
        Engine_QueueKey(Engine_MapKey(lParam), true);
        break;
    case SYSMSG_KEYDOWN: Engine_QueueKey(Engine_MapKey(lParam), true); break;
    case SYSMSG_KEYUP:
    case SYSMSG_SYSKEYUP: Engine_QueueKey(Engine_MapKey(lParam), false); break;
    case SYSMSG_CHAR: Sys_QueEvent(Sys_LastMessageTime(), EV_CHAR, (int)wParam, 0, 0, nullptr); break;
    case SYSMSG_MOUSEMOVE:
    case SYSMSG_LBUTTONDOWN:
    case SYSMSG_LBUTTONUP:
    case SYSMSG_RBUTTONDOWN:
    case SYSMSG_RBUTTONUP:
    case SYSMSG_MBUTTONDOWN:
    case SYSMSG_MBUTTONUP:
    case SYSMSG_MBUTTONDBLCLK: IN_MouseEvent(Engine_ButtonState(wParam)); break;
    // A double click comes in place of the second press: the press still counts, or every
    // second click of a quick pair would be lost to the button's binding.
    case SYSMSG_LBUTTONDBLCLK:
        IN_MouseEvent(Engine_ButtonState(wParam));
        IN_MouseDoubleClick(0);
        break;
    case SYSMSG_RBUTTONDBLCLK:
        IN_MouseEvent(Engine_ButtonState(wParam));
        IN_MouseDoubleClick(1);
        break;
    case SYSMSG_MOUSEWHEEL: {
        if (Cvar_GetInteger("in_mouse") <= 0)
            break;
        int notches = (int16_t)SYS_HIWORD(wParam) / SYS_WHEEL_DELTA;
        if (notches > 0)
            Engine_QueueWheel(MWHEELUP, notches);
        else
            Engine_QueueWheel(MWHEELDOWN, -notches);
        return 0;
    }
    default: break;
    }
    return 0;
}

static const char *const displayModeVariables[] = {"r_displayWidth", "r_displayHeight", "r_displayBpp"};

static bool Win_IsDefaultMode()
{
    for (const char *name : displayModeVariables)
        if (strcmp(Cvar_GetString(name), Com_DefaultValue(name)))
            return false;
    return true;
}

// The main window of the mode the variables give; r gets its outer rectangle.
static uint32_t Win_CreateInMode(SysRect *r)
{
    int width = Cvar_GetInteger("r_displayWidth");
    int height = Cvar_GetInteger("r_displayHeight");
    unsigned style, exStyle;
    int x, y;
    *r = {0, 0, width, height};
    if (Cvar_GetInteger("r_fullscreen")) {
        exStyle = SYS_WS_EX_TOPMOST;
        style = SYS_WS_POPUP | SYS_WS_VISIBLE | SYS_WS_SYSMENU;
        x = y = 0;
    } else {
        exStyle = 0;
        style = SYS_WS_VISIBLE | SYS_WS_CAPTION | SYS_WS_SYSMENU;
        Sys_AdjustWindowRect(r, style, exStyle);
        x = 100;
        y = 50;
    }
    return Sys_CreateWindow(WINDOW_CLASS, "Dravikon", style, exStyle, x, y, r->right - r->left, r->bottom - r->top);
}

WindowHandle CreateMainWindow()
{
    Con_Printf("Creating main window\n");
    if (!Sys_IsWindowClassRegistered(WINDOW_CLASS)) {
        Con_Printf("...registered window class\n");
        const FsResource *icon = FS_FindResource(FS_LoadResourceLibrary(), FS_RES_ICON, WINDOW_ICON);
        if (!Sys_RegisterWindowClass(WINDOW_CLASS, Engine_MainWndProc, icon ? icon->width : 0,
                                     icon ? icon->height : 0, icon ? icon->data : nullptr))
            KEXCEPTION("Could not register window class");
        Cvar_ForceSet("r_winClassName", WINDOW_CLASS);
    }

    SysRect r;
    uint32_t window = Win_CreateInMode(&r);
    if (!window && !Win_IsDefaultMode()) {
        // The mode is kept in config.cfg: left as it is, it would stop every later start.
        Con_Printf("^3WARNING: Couldn't create a window of %d x %d, trying the default mode\n",
                   Cvar_GetInteger("r_displayWidth"), Cvar_GetInteger("r_displayHeight"));
        for (const char *name : displayModeVariables)
            Cvar_ForceSet(name, Com_DefaultValue(name));
        window = Win_CreateInMode(&r);
    }
    if (!window)
        KEXCEPTION("Couldn't create window");
    int width = Cvar_GetInteger("r_displayWidth");
    int height = Cvar_GetInteger("r_displayHeight");
    bool fullscreen = Cvar_GetInteger("r_fullscreen") != 0;

    // Shown normally, the window is raised and takes the keyboard focus; windowed, the focus is
    // not passed on to the system console window.
    Sys_ShowWindow(window, SYS_SW_SHOWNORMAL);
    SysRect outer = r;
    Sys_GetWindowRect(window, &outer);
    Con_Printf("...created window (%d x %d)\n", outer.right - outer.left, outer.bottom - outer.top);

    Cvar *hwnd = Cvar_ForceSetInteger("r_hwnd", (int)window);
    if (hwnd)
        hwnd->modified = 0;

    bool started = Engine_InitRenderer();
    // The renderer may have made a new window of the class and published it in r_hwnd. It
    // makes it with SDL directly, so the destroy and create messages this window procedure
    // counts on are delivered here.
    hwnd = Cvar_Find("r_hwnd");
    if (hwnd && hwnd->modified && (uint32_t)hwnd->integer != window) {
        Sys_DestroyWindow(window);
        window = (uint32_t)hwnd->integer;
        Sys_AdoptWindow(window, WINDOW_CLASS);
    }
    if (!started) {
        Sys_ShowWindow(window, SYS_SW_HIDE);
        Sys_DestroyWindow(window);
        Sys_Error("Failed to initialize OpenGL subsystem");
    }

    // What the client library and the screen layer draw on: the real size of the window the
    // renderer took, from the first window on and after every video restart.
    int clientWidth = width, clientHeight = height;
    if (Sys_GetClientSize(window, &clientWidth, &clientHeight)) {
        screenInfo.size = sizeof(ScreenInfo);
        screenInfo.width = clientWidth;
        screenInfo.height = clientHeight;
    }
    if (fullscreen) {
        Sys_SetForegroundWindow(window);
        Sys_SetFocus(window);
    }
    const char *renderer = Cvar_GetString("r_renderer");
    if (renderer[0]) {
        char text[300];
        snprintf(text, sizeof(text), "exec hw/%s.cfg\n", renderer);
        Cbuf_AddText(text);
    }
    return window;
}

bool Win_Exists()
{
    return gv.hWndMain && gv.hWndMain != gv.hWndSysCon && Sys_IsWindow((uint32_t)gv.hWndMain);
}

void Win_Destroy()
{
    uint32_t window = (uint32_t)gv.hWndMain;
    if (!Sys_IsWindow(window))
        return;
    Sys_ShowWindow(window, SYS_SW_HIDE);
    Sys_DestroyWindow(window);
}

void Win_Activate()
{
    uint32_t window = (uint32_t)gv.hWndMain;
    Sys_SetForegroundWindow(window);
    Sys_SetFocus(window);
}
