// The message pump: SDL events become window messages for the engine's window procedure.
#include "sys_messages.h"
#include "sys_uiwindow.h"
#include "platform.h"
#include <SDL.h>

// Turns SDL events into Windows-style messages for a single window procedure. Sys_PumpMessages
// drains SDL's queue, offers what is not SDL_QUIT to the UI windows first and passes the rest to
// Sys_TranslateEvent, whose window, key, text and mouse branches end in Sys_Dispatch. The statics
// hold what a single event does not tell: the buttons held, the last mouse position, the
// activation last reported and the event's time. The procedure has to be set before the first
// pump, since messages without one are dropped. Sys_QuitPending lets code that is not pumping
// notice a waiting quit.
static SysWindowProc windowProc;
static uint32_t lastMessageTime;
// SYSMK_* bits of the buttons now down. Only Sys_ButtonMessage changes them; motion and wheel
// messages copy them into wParam.
static unsigned mouseButtons;
// Taken from the last motion or button event, relative to that event's window. Wheel messages
// reuse it.
static int mouseX, mouseY;
// Activation as the window procedure last heard it, so each change is told once.
static bool windowActive, windowMinimized;

void Sys_SetWindowProc(SysWindowProc proc)
{
    windowProc = proc;
}

intptr_t Sys_SendMessage(uint32_t window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    return windowProc ? windowProc(window, message, wParam, lParam) : 0;
}

uint32_t Sys_LastMessageTime()
{
    return lastMessageTime;
}

void Sys_InitMessages()
{
    // A window's close is a message for the engine, never the end of the queue by itself.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL counts subsystem starts, so a second start here would need a matching extra shutdown.
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        SDL_InitSubSystem(SDL_INIT_EVENTS);
}

// The time at which the pump took the SDL event being translated.
static uint32_t eventTime;

// The time is stored before the procedure runs, so Sys_LastMessageTime called from inside it gives
// the time of the message being handled. Messages made from one event share its time; one raised
// outside the pump through Sys_SetWindowActive carries the time of the last event taken.
static void Sys_Dispatch(uint32_t window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    SysMsg msg = {window, message, wParam, lParam, eventTime};
    lastMessageTime = msg.time;
    if (windowProc)
        windowProc(msg.window, msg.message, msg.wParam, msg.lParam);
}

// The extended flag tells apart keys that share a scan code: Return and keypad Enter are both
// 0x1C, and only the latter is extended.
struct SysScanEntry {
    SDL_Scancode sdl;
    uint8_t scan;
    bool extended;
};

// PC scan code set 1 as a Windows keyboard reports it.
static const SysScanEntry scanTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false},       {SDL_SCANCODE_1, 0x02, false},
    {SDL_SCANCODE_2, 0x03, false},            {SDL_SCANCODE_3, 0x04, false},
    {SDL_SCANCODE_4, 0x05, false},            {SDL_SCANCODE_5, 0x06, false},
    {SDL_SCANCODE_6, 0x07, false},            {SDL_SCANCODE_7, 0x08, false},
    {SDL_SCANCODE_8, 0x09, false},            {SDL_SCANCODE_9, 0x0A, false},
    {SDL_SCANCODE_0, 0x0B, false},            {SDL_SCANCODE_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0x0D, false},       {SDL_SCANCODE_BACKSPACE, 0x0E, false},
    {SDL_SCANCODE_TAB, 0x0F, false},          {SDL_SCANCODE_Q, 0x10, false},
    {SDL_SCANCODE_W, 0x11, false},            {SDL_SCANCODE_E, 0x12, false},
    {SDL_SCANCODE_R, 0x13, false},            {SDL_SCANCODE_T, 0x14, false},
    {SDL_SCANCODE_Y, 0x15, false},            {SDL_SCANCODE_U, 0x16, false},
    {SDL_SCANCODE_I, 0x17, false},            {SDL_SCANCODE_O, 0x18, false},
    {SDL_SCANCODE_P, 0x19, false},            {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false}, {SDL_SCANCODE_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, 0x1D, false},        {SDL_SCANCODE_A, 0x1E, false},
    {SDL_SCANCODE_S, 0x1F, false},            {SDL_SCANCODE_D, 0x20, false},
    {SDL_SCANCODE_F, 0x21, false},            {SDL_SCANCODE_G, 0x22, false},
    {SDL_SCANCODE_H, 0x23, false},            {SDL_SCANCODE_J, 0x24, false},
    {SDL_SCANCODE_K, 0x25, false},            {SDL_SCANCODE_L, 0x26, false},
    {SDL_SCANCODE_SEMICOLON, 0x27, false},    {SDL_SCANCODE_APOSTROPHE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0x29, false},        {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false},    {SDL_SCANCODE_Z, 0x2C, false},
    {SDL_SCANCODE_X, 0x2D, false},            {SDL_SCANCODE_C, 0x2E, false},
    {SDL_SCANCODE_V, 0x2F, false},            {SDL_SCANCODE_B, 0x30, false},
    {SDL_SCANCODE_N, 0x31, false},            {SDL_SCANCODE_M, 0x32, false},
    {SDL_SCANCODE_COMMA, 0x33, false},        {SDL_SCANCODE_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, 0x35, false},        {SDL_SCANCODE_RSHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},  {SDL_SCANCODE_LALT, 0x38, false},
    {SDL_SCANCODE_SPACE, 0x39, false},        {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    {SDL_SCANCODE_F1, 0x3B, false},           {SDL_SCANCODE_F2, 0x3C, false},
    {SDL_SCANCODE_F3, 0x3D, false},           {SDL_SCANCODE_F4, 0x3E, false},
    {SDL_SCANCODE_F5, 0x3F, false},           {SDL_SCANCODE_F6, 0x40, false},
    {SDL_SCANCODE_F7, 0x41, false},           {SDL_SCANCODE_F8, 0x42, false},
    {SDL_SCANCODE_F9, 0x43, false},           {SDL_SCANCODE_F10, 0x44, false},
    {SDL_SCANCODE_PAUSE, 0x45, false},        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, true},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, false},   {SDL_SCANCODE_KP_7, 0x47, false},
    {SDL_SCANCODE_KP_8, 0x48, false},         {SDL_SCANCODE_KP_9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false},     {SDL_SCANCODE_KP_4, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x4C, false},         {SDL_SCANCODE_KP_6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, 0x4E, false},      {SDL_SCANCODE_KP_1, 0x4F, false},
    {SDL_SCANCODE_KP_2, 0x50, false},         {SDL_SCANCODE_KP_3, 0x51, false},
    {SDL_SCANCODE_KP_0, 0x52, false},         {SDL_SCANCODE_KP_PERIOD, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false}, {SDL_SCANCODE_F11, 0x57, false},
    {SDL_SCANCODE_F12, 0x58, false},          {SDL_SCANCODE_KP_ENTER, 0x1C, true},
    {SDL_SCANCODE_RCTRL, 0x1D, true},         {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true},   {SDL_SCANCODE_RALT, 0x38, true},
    {SDL_SCANCODE_HOME, 0x47, true},          {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, 0x49, true},        {SDL_SCANCODE_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true},         {SDL_SCANCODE_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, 0x50, true},          {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_INSERT, 0x52, true},        {SDL_SCANCODE_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, 0x5B, true},          {SDL_SCANCODE_RGUI, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, 0x5D, true},
};

// A linear search of the table. On failure both outputs are still set, to 0 and false, which is
// why Sys_KeyMessage can ignore the result and send the message with scan code 0.
bool Sys_ScanCode(int sdlScancode, unsigned *scan, bool *extended)
{
    for (const SysScanEntry &e : scanTable) {
        if (e.sdl == sdlScancode) {
            *scan = e.scan;
            *extended = e.extended;
            return true;
        }
    }
    *scan = 0;
    *extended = false;
    return false;
}

// Works from the keycode, which follows the keyboard layout, while the scan code follows the key's
// place. On a French layout the key at SDL_SCANCODE_Q gives 'A' here and scan code 0x10 in lParam.
// Keys not handled give 0, and their message is sent all the same.
static unsigned Sys_VirtualKey(const SDL_Keysym &key)
{
    SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z)
        return (unsigned)('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return (unsigned)sym;
    // SDL numbers F1 to F12 consecutively, so F5 becomes 0x70 + 4 = 0x74.
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return SYSVK_F1 + (unsigned)(sym - SDLK_F1);
    switch (sym) {
    case SDLK_BACKSPACE: return SYSVK_BACK;
    case SDLK_TAB: return SYSVK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return SYSVK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return SYSVK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return SYSVK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return SYSVK_MENU;
    case SDLK_PAUSE: return SYSVK_PAUSE;
    case SDLK_ESCAPE: return SYSVK_ESCAPE;
    case SDLK_SPACE: return SYSVK_SPACE;
    default: return 0;
    }
}

// The characters Windows makes from key presses; SDL's text events do not carry them.
static int Sys_ControlCharacter(const SDL_Keysym &key)
{
    // With Alt held no character is made, not even for Enter or Tab; the key message alone goes
    // out.
    if (key.mod & KMOD_ALT)
        return 0;
    switch (key.sym) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    default: break;
    }
    // Ctrl+A gives 1 and Ctrl+C gives 3. The switch comes first, so Backspace, Tab, Enter and
    // Escape keep their codes with Ctrl held too.
    if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z)
        return 1 + (int)(key.sym - SDLK_a);
    return 0;
}

static void Sys_KeyMessage(const SDL_KeyboardEvent &e)
{
    bool down = e.type == SDL_KEYDOWN;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    unsigned scan;
    bool extended;
    Sys_ScanCode(e.keysym.scancode, &scan, &extended);
    // A first press of right Ctrl gives 1 + (0x1D << 16) + (1 << 24) = 0x011D0001; its release
    // adds bits 30 and 31, giving 0xC11D0001.
    uint32_t lParam = 1u | (scan << 16);
    if (extended)
        lParam |= 1u << 24;
    if (alt)
        lParam |= 1u << 29;
    // A release implies the key was down, so it sets this bit just as an automatic repeat does.
    if (!down || e.repeat)
        lParam |= 1u << 30;
    if (!down)
        lParam |= 1u << 31;
    unsigned message = alt ? (down ? SYSMSG_SYSKEYDOWN : SYSMSG_SYSKEYUP) : (down ? SYSMSG_KEYDOWN : SYSMSG_KEYUP);
    // The cast through int32_t sign-extends on 64-bit systems: a release, with bit 31 set, arrives
    // as a negative lParam.
    Sys_Dispatch(e.windowID, message, Sys_VirtualKey(e.keysym), (intptr_t)(int32_t)lParam);
    if (down) {
        // The character follows its key-down message, and a held key makes another one at each
        // repeat.
        if (int ch = Sys_ControlCharacter(e.keysym))
            Sys_Dispatch(e.windowID, SYSMSG_CHAR, (uintptr_t)ch, (intptr_t)(int32_t)lParam);
    }
}

// Each code point takes at least one input byte and yields at most one output byte, so an output
// buffer as large as the input, terminator included, never cuts the text short.
size_t Sys_Utf8ToBytes(const char *in, char *out, size_t outSize)
{
    size_t n = 0;
    const unsigned char *p = (const unsigned char *)in;
    // Keeps one byte free for the terminator. With outSize 0 the loop does not run and nothing is
    // written.
    while (*p && n + 1 < outSize) {
        uint32_t cp;
        int extra;
        if (*p < 0x80) {
            cp = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            p++; // a stray continuation byte
            continue;
        }
        p++;
        bool valid = true;
        for (int i = 0; i < extra; i++) {
            // The terminating 0 is not a continuation byte either, so a sequence cut off at the
            // end of the string stops here instead of reading past it. The byte that broke the
            // sequence is not consumed and starts the next round.
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            // For é, bytes C3 A9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9, which is
            // kept. The euro sign comes out as 0x20AC and is dropped below.
            cp = (cp << 6) | (*p++ & 0x3F);
        }
        if (valid && cp <= 0xFF)
            out[n++] = (char)cp;
    }
    if (outSize)
        out[n] = 0;
    return n;
}

// Each coordinate is cut to 16 bits, so a position left of or above the window must be read back
// as int16_t: x = -1 is stored as 0xFFFF.
static intptr_t Sys_MousePosition()
{
    return SYS_MAKELPARAM(mouseX, mouseY);
}

// The held buttons are updated before the dispatch, so a press includes its own bit in wParam and
// a release no longer does. Buttons other than these three return early and leave the stored
// position alone.
static void Sys_ButtonMessage(const SDL_MouseButtonEvent &e)
{
    unsigned bit, downMsg;
    switch (e.button) {
    case SDL_BUTTON_LEFT: bit = SYSMK_LBUTTON, downMsg = SYSMSG_LBUTTONDOWN; break;
    case SDL_BUTTON_RIGHT: bit = SYSMK_RBUTTON, downMsg = SYSMSG_RBUTTONDOWN; break;
    case SDL_BUTTON_MIDDLE: bit = SYSMK_MBUTTON, downMsg = SYSMSG_MBUTTONDOWN; break;
    default: return;
    }
    // Each button's messages are in the order down, up, double click.
    unsigned message;
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseButtons |= bit;
        // SDL keeps counting quick clicks, so presses 1, 2, 3 and 4 come out as down, double
        // click, down, double click. The offsets +1 and +2 depend on the order of the message
        // enum.
        message = (e.clicks >= 2 && e.clicks % 2 == 0) ? downMsg + 2 : downMsg;
    } else {
        mouseButtons &= ~bit;
        message = downMsg + 1;
    }
    mouseX = e.x;
    mouseY = e.y;
    Sys_Dispatch(e.windowID, message, mouseButtons, Sys_MousePosition());
}

// There is one state for all windows, not one each. It is updated before the dispatch, so a
// procedure that asks for the same activation again while handling the message returns at the
// check above and does not recurse.
static void Sys_SetActivation(uint32_t window, bool active, bool minimized)
{
    if (active == windowActive && minimized == windowMinimized)
        return;
    windowActive = active;
    windowMinimized = minimized;
    Sys_Dispatch(window, SYSMSG_ACTIVATE, SYS_MAKEWPARAM(active ? 1 : 0, minimized ? 1 : 0), 0);
}

void Sys_SetWindowActive(uint32_t window, bool active)
{
    // Activating also clears the minimised state; deactivating keeps it as it was.
    Sys_SetActivation(window, active, active ? false : windowMinimized);
}

static void Sys_WindowMessage(const SDL_WindowEvent &e)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: Sys_Dispatch(e.windowID, SYSMSG_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Sys_SetActivation(e.windowID, true, windowMinimized); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Sys_SetActivation(e.windowID, false, windowMinimized); break;
    // SDL may report the focus loss before or after this. If it comes after, the state is already
    // inactive and minimised, so no second SYSMSG_ACTIVATE is sent.
    case SDL_WINDOWEVENT_MINIMIZED:
        Sys_Dispatch(e.windowID, SYSMSG_SIZE, SYS_SIZE_MINIMIZED, 0);
        Sys_SetActivation(e.windowID, false, true);
        break;
    // Neither event gives focus by itself, so the active flag stays as it is and only the
    // minimised one is cleared. The new size arrives separately with SDL_WINDOWEVENT_SIZE_CHANGED.
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: Sys_SetActivation(e.windowID, windowActive, false); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Sys_Dispatch(e.windowID, SYSMSG_SIZE, SYS_SIZE_RESTORED, SYS_MAKELPARAM(e.data1, e.data2));
        break;
    default: break;
    }
}

static void Sys_TranslateEvent(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: Sys_WindowMessage(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: Sys_KeyMessage(e.key); break;
    case SDL_TEXTINPUT: {
        char bytes[sizeof(e.text.text)];
        size_t n = Sys_Utf8ToBytes(e.text.text, bytes, sizeof(bytes));
        // One message per byte. Without the unsigned cast, a byte such as 0xE9 would be
        // sign-extended into a huge wParam where char is signed.
        for (size_t i = 0; i < n; i++)
            Sys_Dispatch(e.text.windowID, SYSMSG_CHAR, (unsigned char)bytes[i], 0);
        break;
    }
    case SDL_MOUSEMOTION:
        mouseX = e.motion.x;
        mouseY = e.motion.y;
        Sys_Dispatch(e.motion.windowID, SYSMSG_MOUSEMOVE, mouseButtons, Sys_MousePosition());
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: Sys_ButtonMessage(e.button); break;
    case SDL_MOUSEWHEEL: {
        // SDL marks reversed scrolling as flipped; negating it gives the same sign for both
        // settings. One notch towards the person is -120, stored as 0xFF88 in the high word, so
        // the receiver has to read that word as signed.
        int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (notches)
            Sys_Dispatch(e.wheel.windowID, SYSMSG_MOUSEWHEEL,
                         SYS_MAKEWPARAM(mouseButtons, (int16_t)(notches * SYS_WHEEL_DELTA)), Sys_MousePosition());
        break;
    }
    default: break;
    }
}

enum { SYS_QUIT_PEEK_MS = 100, SYS_QUIT_PEEK_EVENTS = 256 };

// Once a quit is found it is recorded with Sys_RequestQuit, and the next Sys_PumpMessages returns
// false before it handles any waiting event.
bool Sys_QuitPending()
{
    static int32_t lastPeek;
    if (Sys_QuitRequested())
        return true;
    int32_t now = Sys_Milliseconds();
    if (!SDL_WasInit(SDL_INIT_EVENTS) || now - lastPeek < SYS_QUIT_PEEK_MS)
        return false;
    lastPeek = now;
    // SDL_PeepEvents looks only at what is already queued, so new events have to be gathered
    // first.
    SDL_PumpEvents();
    static SDL_Event waiting[SYS_QUIT_PEEK_EVENTS];
    // The type range leaves keyboard and mouse events out, so a burst of them cannot fill the
    // array. An error returns a negative count and the loop is skipped.
    int n = SDL_PeepEvents(waiting, SYS_QUIT_PEEK_EVENTS, SDL_PEEKEVENT, SDL_QUIT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; i++) {
        const SDL_Event &e = waiting[i];
        bool close = e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                     !SysUi_OwnsWindow(e.window.windowID);
        if (e.type == SDL_QUIT || close) {
            Sys_RequestQuit();
            return true;
        }
    }
    return false;
}

bool Sys_PumpMessages()
{
    if (Sys_QuitRequested())
        return false;
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            eventTime = (uint32_t)Sys_Milliseconds();
            if (e.type == SDL_QUIT) {
                // Every later pump sees the end too.
                Sys_RequestQuit();
                return false;
            }
            // The start-up windows and the console window take their own events.
            if (!SysUi_DispatchEvent(&e))
                Sys_TranslateEvent(e);
        }
    }
    // Runs once the queue is empty, so many events for one UI window cost a single redraw.
    SysUi_RedrawDue();
    // Asked again because a handler may have requested the quit while the events were dispatched.
    return !Sys_QuitRequested();
}
