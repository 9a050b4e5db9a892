// The mouse and the joystick: buttons, hat and axes become key events, movements mouse events.
#include "input.h"
#include "console.h"
#include "cvars.h"
#include "engine.h"
#include "events.h"
#include "mathlib.h"
#include "sys_joystick.h"
#include "sys_messages.h"
#include "sys_mouse.h"
#include "sys_window.h"

// Polls the joystick and a captured mouse once a frame and turns what changed into queued key and
// mouse events. IN_Init must run first, since it decides which devices take part; IN_Frame then
// reads the joystick and captures or releases the mouse according to IN_Activate. Buttons and
// directions are compared with the state kept from the last reading, so an event is queued only on
// a change. The cursor position here is set at capture and afterwards moved by the handler of
// mouse events, not by the polling.
int32_t in_cursorX, in_cursorY;

// The largest step of the joystick ball, far past any display yet small enough that the
// cursor sums it feeds stay within an int.
enum { IN_BALL_MAX = 1 << 20 };

static bool mouseInitialized;
// True while the pointer is captured and hidden; it keeps capture and release in pairs.
static bool mouseActive;
static bool inputEnabled;
static int mouseButtons;
// In screen coordinates, worked out at each capture; both stay 0 until the first one.
static int windowCentreX, windowCentreY;

static bool joyAvailable;
static int joyDevice;
static SysJoyCaps joyCaps;
static uint32_t joyButtons;
// Two bits per axis, negative side first, in bits 0 to 7; the hat in bits 12 to 15.
static uint32_t joyDirections;

void IN_StartupMouse()
{
    mouseInitialized = Cvar_GetInteger("in_mouse") != 0;
    Con_Printf(mouseInitialized ? "...mouse initialized\n" : "...mouse is not active\n");
}

void IN_ActivateMouse()
{
    if (!mouseInitialized)
        return;
    // Switched off while captured: let the mouse go, or it would stay grabbed and hidden.
    if (!Cvar_GetInteger("in_mouse")) {
        IN_DeactivateMouse();
        return;
    }
    // Called every frame, so this test comes after the one of in_mouse: a captured mouse must
    // still notice that it has been switched off.
    if (mouseActive)
        return;
    mouseActive = true;

    uint32_t window = (uint32_t)gv.hWndMain;
    SysRect r = {0, 0, 0, 0};
    Sys_GetWindowRect(window, &r);
    int screenWidth, screenHeight;
    Sys_GetScreenSize(window, &screenWidth, &screenHeight);
    // Only the part of the window on the screen counts. A window from -100 to 700 is cut to 0 to
    // 700, with its centre at 350.
    if (r.left < 0)
        r.left = 0;
    if (r.top < 0)
        r.top = 0;
    if (r.right >= screenWidth)
        r.right = screenWidth - 1;
    if (r.bottom >= screenHeight)
        r.bottom = screenHeight - 1;
    windowCentreX = (r.left + r.right) / 2;
    windowCentreY = (r.top + r.bottom) / 2;

    Sys_SetCursorPos(windowCentreX, windowCentreY);
    Sys_CaptureMouse(window);
    in_cursorX = Cvar_GetInteger("r_displayWidth") / 2;
    in_cursorY = Cvar_GetInteger("r_displayHeight") / 2;
    // Sys_ShowCursor works on a counter: the cursor is hidden only below 0, so from a count of 1
    // it takes two calls. IN_DeactivateMouse counts back up in the same way.
    while (Sys_ShowCursor(false) >= 0)
        ;
}

void IN_DeactivateMouse()
{
    if (!mouseInitialized || !mouseActive)
        return;
    mouseActive = false;
    Sys_ReleaseMouse();
    while (Sys_ShowCursor(true) < 0)
        ;
}

void IN_MouseMove()
{
    int x, y;
    Sys_GetCursorPos(&x, &y);
    // Put back after each reading, so the pointer never runs into the screen's edge and every
    // offset counts from the centre: at 410 with a centre of 400, dx is 10.
    Sys_SetCursorPos(windowCentreX, windowCentreY);
    int dx = x - windowCentreX, dy = y - windowCentreY;
    if (dx || dy)
        Sys_QueEvent(0, EV_MOUSE, dx, dy, 0, nullptr);
}

void IN_MouseEvent(int buttonMask)
{
    for (int i = 0; i < 3; i++) {
        int bit = 1 << i;
        // The exclusive or leaves the buttons that changed: from mask 1 to mask 3 only bit 1
        // differs, and only MOUSE1 + 1 is pressed.
        if ((buttonMask ^ mouseButtons) & bit)
            Sys_QueEvent(Sys_LastMessageTime(), EV_KEY, MOUSE1 + i, (buttonMask & bit) ? 1 : 0, 0, nullptr);
    }
    mouseButtons = buttonMask & 7;
}

void IN_MouseDoubleClick(int button)
{
    uint32_t time = Sys_LastMessageTime();
    // Press and release are queued together, so a double-click key is never left held down.
    Sys_QueEvent(time, EV_KEY, MOUSE1_DOUBLE + button, 1, 0, nullptr);
    Sys_QueEvent(time, EV_KEY, MOUSE1_DOUBLE + button, 0, 0, nullptr);
}

void IN_GetCursorPos(float *x, float *y)
{
    if (x)
        *x = (float)in_cursorX;
    if (y)
        *y = (float)in_cursorY;
}

void IN_GetWindowCentre(int *x, int *y)
{
    *x = windowCentreX;
    *y = windowCentreY;
}

void IN_StartupJoystick()
{
    joyAvailable = false;
    if (!Cvar_GetInteger("in_joystick")) {
        Con_Printf("Joystick is not active\n");
        return;
    }
    int devices = Sys_JoyGetNumDevs();
    if (!devices) {
        Con_Printf("...joystick not found (driver not present)\n");
        return;
    }
    int err = SYS_JOYERR_NONE;
    SysJoyPos pos;
    // Takes the first device that answers; if none does, joyDevice ends equal to devices and err
    // holds the last error.
    for (joyDevice = 0; joyDevice < devices; joyDevice++)
        if ((err = Sys_JoyGetPos(joyDevice, &pos)) == SYS_JOYERR_NONE)
            break;
    if (joyDevice == devices) {
        Con_Printf("...joystick not found (no valid joysticks - 0x%X)\n", err);
        return;
    }
    if ((err = Sys_JoyGetCaps(joyDevice, &joyCaps)) != SYS_JOYERR_NONE) {
        Con_Printf("...joystick not found (invalid caps - 0x%X)\n", err);
        return;
    }
    Con_Printf("...joystick found\n");
    Con_Printf("...Pname: %s\n", joyCaps.name);
    Con_Printf("...OemVxD: %s\n", joyCaps.oemVxD);
    Con_Printf("...RegKey: %s\n", joyCaps.regKey);
    Con_Printf("...Numbuttons: %i / %i\n", joyCaps.numButtons, joyCaps.maxButtons);
    Con_Printf("...Axis: %i / %i\n", joyCaps.numAxes, joyCaps.maxAxes);
    Con_Printf("...Caps: 0x%x, ", joyCaps.caps);
    Con_Printf((joyCaps.caps & SYS_JOYCAPS_HASPOV) ? "has POV\n" : "no POV\n");
    // Starting from nothing held, a button already down is reported as a press by the first
    // IN_JoyMove.
    joyButtons = 0;
    joyDirections = 0;
    joyAvailable = true;
}

// The key of each direction bit: the X and Y axes, then JOY16 to JOY27 (Z and R axes, bits
// 8 to 11 unused, the hat forward, back, right and left).
static int IN_DirectionKey(int bit)
{
    static const int axisKeys[4] = {JOYLEFT, JOYRIGHT, JOYUP, JOYDOWN};
    // Bit 4 gives JOY1 + 15, which is JOY16, and bit 15 gives JOY27; this needs the JOY keys to be
    // numbered without gaps.
    return bit < 4 ? axisKeys[bit] : JOY1 + 11 + bit;
}

// -1 .. 1 around where the axis rests. An axis that rests at one end of its range (a
// trigger) counts from that end over its whole travel, so at rest it is 0, not -1.
static float IN_AxisValue(int axis, uint32_t raw)
{
    float rest = (float)joyCaps.axisRest[axis];
    // Only a rest of exactly 32768 counts as centred: raw 0 is then -1 and 65535 just under 1.
    // With a rest of 0, raw 65535 is 1.
    float span = joyCaps.axisRest[axis] == 32768 ? 32768.0f : 65535.0f;
    float v = ((float)raw - rest) / span;
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

void IN_JoyMove()
{
    if (!joyAvailable)
        return;
    SysJoyPos pos;
    // A failed reading leaves the kept state alone, so held keys are not released by it.
    if (Sys_JoyGetPos(joyDevice, &pos) != SYS_JOYERR_NONE)
        return;
    uint32_t time = Sys_LastMessageTime();

    for (int b = 0; b < joyCaps.numButtons; b++) {
        uint32_t bit = 1u << b;
        if ((pos.buttons ^ joyButtons) & bit)
            Sys_QueEvent(time, EV_KEY, JOY1 + b, (pos.buttons & bit) ? 1 : 0, 0, nullptr);
    }
    joyButtons = pos.buttons;

    uint32_t directions = 0;
    float threshold = Cvar_GetValue("in_joyThreshold");
    // With a threshold of 0.15, an X value of -0.5 sets bit 0 and 0.5 sets bit 1; a value exactly
    // at the threshold sets neither.
    for (int i = 0; i < 4 && i < joyCaps.numAxes; i++) {
        float v = IN_AxisValue(i, pos.axis[i]);
        if (v < -threshold)
            directions |= 1u << (2 * i);
        if (v > threshold)
            directions |= 1u << (2 * i + 1);
    }
    // The hat reports hundredths of a degree, so 9000 is a quarter turn. Only the four exact
    // angles set a bit.
    if ((joyCaps.caps & SYS_JOYCAPS_HASPOV) && pos.pov != SYS_JOY_POV_CENTERED) {
        if (pos.pov == 0)
            directions |= 1u << 12;
        else if (pos.pov == 18000)
            directions |= 1u << 13;
        else if (pos.pov == 9000)
            directions |= 1u << 14;
        else if (pos.pov == 27000)
            directions |= 1u << 15;
    }
    for (int bit = 0; bit < 16; bit++) {
        uint32_t mask = 1u << bit;
        if ((directions ^ joyDirections) & mask)
            Sys_QueEvent(time, EV_KEY, IN_DirectionKey(bit), (directions & mask) ? 1 : 0, 0, nullptr);
    }
    joyDirections = directions;

    // Axes 4 and 5 move the cursor by their distance from rest: 1000 units at a scale of 0.02 make
    // 20 pixels, again on each frame while the axis stays there.
    if (joyCaps.numAxes >= 6) {
        float scale = Cvar_GetValue("in_joyBallScale");
        int dx = Com_ClampToInt(((float)pos.axis[4] - (float)joyCaps.axisRest[4]) * scale, -IN_BALL_MAX, IN_BALL_MAX);
        int dy = Com_ClampToInt(((float)pos.axis[5] - (float)joyCaps.axisRest[5]) * scale, -IN_BALL_MAX, IN_BALL_MAX);
        if (dx || dy)
            Sys_QueEvent(0, EV_MOUSE, dx, dy, 0, nullptr);
    }
}

void IN_Init()
{
    Con_Printf("Initializing input\n");
    IN_StartupMouse();
    IN_StartupJoystick();
    // The values have just been used, so they no longer count as changed.
    if (Cvar *v = Cvar_Find("in_mouse"))
        v->modified = 0;
    if (Cvar *v = Cvar_Find("in_joystick"))
        v->modified = 0;
}

void IN_Shutdown()
{
    IN_DeactivateMouse();
    Sys_JoyShutdown();
    joyAvailable = false;
}

// Switching off frees the mouse at once; switching on only sets the flag, and the next IN_Frame
// does the capture.
void IN_Activate(bool on)
{
    inputEnabled = on;
    if (!on)
        IN_DeactivateMouse();
}

void IN_Frame()
{
    // Comes before the mouse tests, so the joystick works without a mouse and while the input is
    // switched off.
    IN_JoyMove();
    if (!mouseInitialized)
        return;
    if (inputEnabled) {
        IN_ActivateMouse();
        // Only a captured mouse is pulled back to the centre.
        if (mouseActive)
            IN_MouseMove();
    } else {
        IN_DeactivateMouse();
    }
}
