// Window messages: SDL events translated into the shapes the engine's window procedure
// expects, and the pump that hands them over.
#pragma once
#include <cstddef>
#include <cstdint>

// One window message. `window` is the SDL window id (0: none); `time` the reading of the
// process clock (Sys_Milliseconds) when the pump took the message.
struct SysMsg {
    uint32_t window;
    unsigned message;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t time;
};

// Messages and their parameters.
enum {
    // Sent by the code that creates or destroys a window (Sys_SendMessage); no parameters.
    SYSMSG_CREATE = 1,
    SYSMSG_DESTROY,
    // The person asked to close the window. Nothing is destroyed.
    SYSMSG_CLOSE,
    // wParam: SYS_MAKEWPARAM(active 1 / inactive 0, minimised 1 / 0).
    SYSMSG_ACTIVATE,
    // wParam: SYS_SIZE_*; lParam: SYS_MAKELPARAM(client width, client height).
    SYSMSG_SIZE,
    // wParam: SYSVK_* code of the key or 0. lParam as Windows has it: repeat count 1 (bits 0-15),
    // PC set-1 scan code (bits 16-23), extended key (bit 24), Alt held (bit 29), the key was
    // down before (bit 30), the key goes up (bit 31). The SYSKEY forms while Alt is held.
    SYSMSG_KEYDOWN,
    SYSMSG_KEYUP,
    SYSMSG_SYSKEYDOWN,
    SYSMSG_SYSKEYUP,
    // wParam: one character byte. Text arrives as code points up to 255; Backspace 8, Tab 9,
    // Enter 13, Escape 27 and Ctrl+A..Z (1..26) are made from key presses.
    SYSMSG_CHAR,
    // Mouse messages. wParam: SYSMK_* buttons held after the message; lParam:
    // SYS_MAKELPARAM(x, y) in client pixels. A second press in quick succession comes as
    // the double click instead of a press.
    SYSMSG_MOUSEMOVE,
    SYSMSG_LBUTTONDOWN,
    SYSMSG_LBUTTONUP,
    SYSMSG_LBUTTONDBLCLK,
    SYSMSG_RBUTTONDOWN,
    SYSMSG_RBUTTONUP,
    SYSMSG_RBUTTONDBLCLK,
    SYSMSG_MBUTTONDOWN,
    SYSMSG_MBUTTONUP,
    SYSMSG_MBUTTONDBLCLK,
    // wParam: SYS_MAKEWPARAM(SYSMK_* buttons, signed wheel delta, 120 per notch, > 0 away
    // from the person); lParam as the other mouse messages.
    SYSMSG_MOUSEWHEEL,
};

enum {
    SYS_SIZE_RESTORED = 0,
    SYS_SIZE_MINIMIZED = 1,
    SYS_SIZE_MAXIMIZED = 2,
};

enum {
    SYSMK_LBUTTON = 0x1,
    SYSMK_RBUTTON = 0x2,
    SYSMK_MBUTTON = 0x4,
};

enum {
    SYS_WHEEL_DELTA = 120,
};

// Key codes in wParam of the key messages: letters and digits are their upper-case ASCII
// codes, the function keys SYSVK_F1 + n; these are the others that carry one.
enum {
    SYSVK_BACK = 0x08,
    SYSVK_TAB = 0x09,
    SYSVK_RETURN = 0x0D,
    SYSVK_SHIFT = 0x10,
    SYSVK_CONTROL = 0x11,
    SYSVK_MENU = 0x12, // Alt
    SYSVK_PAUSE = 0x13,
    SYSVK_ESCAPE = 0x1B,
    SYSVK_SPACE = 0x20,
    SYSVK_F1 = 0x70,
};

#define SYS_MAKEWPARAM(low, high) ((uintptr_t)(((uint32_t)(uint16_t)(low)) | ((uint32_t)(uint16_t)(high) << 16)))
#define SYS_MAKELPARAM(low, high) ((intptr_t)(int32_t)SYS_MAKEWPARAM(low, high))
#define SYS_LOWORD(w) ((uint16_t)((uintptr_t)(w) & 0xFFFF))
#define SYS_HIWORD(w) ((uint16_t)(((uintptr_t)(w) >> 16) & 0xFFFF))

// The window procedure; returns the message's result.
typedef intptr_t (*SysWindowProc)(uint32_t window, unsigned message, uintptr_t wParam, intptr_t lParam);

// The procedure every window's messages go to (NULL: messages are dropped).
void Sys_SetWindowProc(SysWindowProc proc);
// Calls the procedure at once, without the queue and without changing the last message time.
intptr_t Sys_SendMessage(uint32_t window, unsigned message, uintptr_t wParam, intptr_t lParam);
// Starts SDL's event source when nothing else did; the pump reads SDL events only once it runs.
void Sys_InitMessages();
// Takes every waiting message, records its time, translates and dispatches it. Returns false
// at the end of the message queue: SDL_QUIT, SIGINT or SIGTERM.
bool Sys_PumpMessages();
// For code that runs long without pumping (a script): whether the end of the queue is due. At
// most every 100 ms it also looks into SDL's queue, taking nothing out, for SDL_QUIT or the
// close of a window that is not a UI window; such a close is the quit the engine would make
// of it, and from then on the end of the queue.
bool Sys_QuitPending();
// The window gains (or loses) the activation as a focus change would bring it: SYSMSG_ACTIVATE
// goes to the procedure at once when the activation changes.
void Sys_SetWindowActive(uint32_t window, bool active);
// The time of the message the pump took last (0 before the first).
uint32_t Sys_LastMessageTime();
// The set-1 scan code and extended bit of an SDL scancode; false for keys without one.
bool Sys_ScanCode(int sdlScancode, unsigned *scan, bool *extended);
// UTF-8 to single bytes: code points up to 255 are kept, others dropped. Returns the length
// written; out is always terminated (outSize > 0).
size_t Sys_Utf8ToBytes(const char *in, char *out, size_t outSize);
