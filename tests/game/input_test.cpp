// The mouse and the joystick: a virtual SDL joystick and a real (offscreen) SDL window, read
// by the input code into the system event queue.
#include "cmd_fixture.h"
#include "events.h"
#include "input.h"
#include "keys.h"
#include "mem.h"
#include "platform.h"
#include "sys_messages.h"
#include "sys_window.h"
#include <SDL.h>
#include <functional>

// Kept loaded for the process: SDL would unload the GL driver with the last GL window, and
// the leak checker cannot name what an unloaded driver left behind.
static void KeepGLDriverLoaded()
{
    // SDL counts library loads, and this one is never paired with an unload, so the count stays
    // above zero after the last window goes. The flag is set only on success, so a failed load is
    // tried again by the next test's set-up.
    static bool loaded;
    if (!loaded && (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0))
        loaded = SDL_GL_LoadLibrary(nullptr) == 0;
}

// The part of a queue event that the tests compare. Its other fields, such as the ptr payload, are
// left out.
struct Ev {
    int type, value, value2;
    bool operator==(const Ev &o) const { return type == o.type && value == o.value && value2 == o.value2; }
};

// Lets gtest print the expected and actual lists readably when a comparison fails.
static std::ostream &operator<<(std::ostream &os, const Ev &e)
{
    return os << "{" << e.type << ", " << e.value << ", " << e.value2 << "}";
}

// A key event carries the key number in value and 1 for a press or 0 for a release in value2.
static Ev KeyEv(int key, bool down)
{
    return {EV_KEY, key, down ? 1 : 0};
}

// A mouse event carries the relative movement, x in value and y in value2.
static Ev MouseEv(int dx, int dy)
{
    return {EV_MOUSE, dx, dy};
}

// Everything in the system queue (the window messages are pumped on the way).
static std::vector<Ev> Drain()
{
    std::vector<Ev> out;
    // EV_NONE marks the empty queue. The receiver owns the payload of each event, so it is freed
    // here once the numbers are copied.
    for (Event ev = Sys_GetEvent(); ev.type != EV_NONE; ev = Sys_GetEvent()) {
        out.push_back({ev.type, ev.value, ev.value2});
        Mem_Free(ev.ptr);
    }
    return out;
}

class InputTest : public CmdFixture {
  protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        // The expected numbers below rest on these values: 800 x 600 puts the cursor at (400,
        // 300), the threshold sets the dead zone, and the ball scale turns axis travel into mouse
        // steps.
        static const struct {
            const char *name, *value;
        } vars[] = {
            {"in_mouse", "1"},         {"in_joystick", "1"},       {"in_joyBallScale", "0.02"},
            {"in_joyThreshold", "0.15"}, {"r_displayWidth", "800"}, {"r_displayHeight", "600"},
        };
        for (const auto &v : vars)
            Cvar_Register(v.name, v.value, CVAR_ARCHIVE);
        Sys_InitMessages();
        KeepGLDriverLoaded();
        // Starting SDL may queue events of its own, so the test begins with an empty queue.
        Drain();
    }

    void TearDown() override
    {
        // Whatever the shutdown prints is captured and dropped. The queue is then emptied before
        // the base fixture goes, so that no event or payload reaches the next test.
        testing::internal::CaptureStdout();
        IN_Shutdown();
        testing::internal::GetCapturedStdout();
        Drain();
        CmdFixture::TearDown();
    }
};

TEST_F(InputTest, MouseButtons)
{
    // Bits 1, 2 and 4 of the mask are MOUSE1, MOUSE2 and MOUSE3. Only changes against the previous
    // mask give events, so the cases depend on their order: going from 5 to 2 changes all three
    // bits and gives three events, lowest button first. The last mask, 0, leaves nothing held.
    struct Case {
        int mask;
        std::vector<Ev> events;
    } cases[] = {
        {1, {KeyEv(MOUSE1, true)}},
        {1, {}},
        {5, {KeyEv(MOUSE3, true)}},
        {2, {KeyEv(MOUSE1, false), KeyEv(MOUSE2, true), KeyEv(MOUSE3, false)}},
        {0, {KeyEv(MOUSE2, false)}},
    };
    for (const Case &c : cases) {
        IN_MouseEvent(c.mask);
        EXPECT_EQ(Drain(), c.events) << c.mask;
    }
    // The argument counts buttons from 0. A double click has no separate release, so each call
    // queues both the press and the release.
    IN_MouseDoubleClick(0);
    IN_MouseDoubleClick(1);
    EXPECT_EQ(Drain(), (std::vector<Ev>{KeyEv(MOUSE1_DOUBLE, true), KeyEv(MOUSE1_DOUBLE, false),
                                        KeyEv(MOUSE2_DOUBLE, true), KeyEv(MOUSE2_DOUBLE, false)}));
}

// Keeps gv.hWndMain in step with the window's life. The create message arrives within
// Sys_CreateWindow, which is why the test can check the handle right after that call.
static intptr_t InputTestProc(uint32_t window, unsigned message, uintptr_t, intptr_t)
{
    if (message == SYSMSG_CREATE)
        gv.hWndMain = window;
    if (message == SYSMSG_DESTROY)
        gv.hWndMain = 0;
    return 0;
}

// Builds a movement as SDL would report it: x and y count from the window's own corner, not the
// screen's, and xrel and yrel give the distance moved.
static SDL_Event Motion(uint32_t window, int x, int y, int xrel, int yrel)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

// Asked to be confined to the window (SDL grabs it for real once the window has the focus).
static bool Grabbed(SDL_Window *window)
{
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_MOUSE_GRABBED) != 0;
}

TEST_F(InputTest, MouseCaptureAndMovement)
{
    // A window class outlives the test that registered it, so a repeated run in the same process
    // must not register it again.
    if (!Sys_IsWindowClassRegistered("InputTestWindow")) {
        ASSERT_TRUE(Sys_RegisterWindowClass("InputTestWindow", InputTestProc, 0, 0, nullptr));
    }
    uint32_t window =
        Sys_CreateWindow("InputTestWindow", "input", SYS_WS_VISIBLE | SYS_WS_CAPTION, 0, 100, 50, 800, 600);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(gv.hWndMain, window);
    SysRect r;
    ASSERT_TRUE(Sys_GetWindowRect(window, &r));
    int screenW, screenH;
    Sys_GetScreenSize(window, &screenW, &screenH);
    ASSERT_GT(screenW, 0);
    // The expected centre is that of the window's visible part, with the right and bottom edges
    // cut at the last screen pixel. A window from 100 to 900 has its centre at 500 on a screen
    // 1024 wide, but at (100 + 799) / 2 = 449 on one 800 wide.
    int cx = (r.left + (r.right < screenW ? r.right : screenW - 1)) / 2;
    int cy = (r.top + (r.bottom < screenH ? r.bottom : screenH - 1)) / 2;

    EXPECT_EQ(Capture(IN_StartupMouse), "...mouse initialized\n");
    // A value that is not the centre, so the check below proves that activation moved the cursor.
    in_cursorX = in_cursorY = 7;
    IN_Activate(true);
    IN_Frame();
    SDL_Window *sdl = SDL_GetWindowFromID(window);
    EXPECT_TRUE(Grabbed(sdl)) << "captured";
    int centreX, centreY;
    IN_GetWindowCentre(&centreX, &centreY);
    EXPECT_EQ(centreX, cx);
    EXPECT_EQ(centreY, cy);
    float fx = -1, fy = -1;
    IN_GetCursorPos(&fx, &fy);
    EXPECT_EQ(fx, 400.0f) << "the cursor starts at the display centre";
    EXPECT_EQ(fy, 300.0f);
    // Either coordinate may be left out by passing null; here it is x.
    IN_GetCursorPos(nullptr, &fy);
    EXPECT_TRUE(Drain().empty()) << "no movement yet";

    // A move by (50, 20) from the centre comes out once; the cursor is back at the centre.
    SDL_Event e = Motion(window, cx - r.left + 50, cy - r.top + 20, 50, 20);
    // The position is turned from screen to window coordinates and agrees with the relative part,
    // so the expected event is the same whichever of the two the input code reads.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    IN_Frame();
    EXPECT_EQ(Drain(), (std::vector<Ev>{MouseEv(50, 20)}));
    IN_Frame();
    EXPECT_EQ(Drain(), (std::vector<Ev>{}));
    e = Motion(window, cx - r.left - 3, cy - r.top, -3, 0);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    IN_Frame();
    EXPECT_EQ(Drain(), (std::vector<Ev>{MouseEv(-3, 0)}));

    // Deactivation lets the mouse go; with "in_mouse" switched off it is let go as well.
    IN_Activate(false);
    // The release shows at once, without a frame in between.
    EXPECT_FALSE(Grabbed(sdl));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    IN_Activate(true);
    IN_Frame();
    EXPECT_TRUE(Grabbed(sdl));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // The switch is noticed by the next IN_Frame, with no new activation. The large movement
    // pushed with it must not come out as an event.
    Cvar_ForceSet("in_mouse", "0");
    e = Motion(window, 5, 5, -100, -100);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    IN_Frame();
    EXPECT_FALSE(Grabbed(sdl));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(Drain(), (std::vector<Ev>{})) << "an uncaptured mouse is not read";

    // Without "in_mouse" at start the mouse is never captured.
    EXPECT_EQ(Capture(IN_StartupMouse), "...mouse is not active\n");
    // Input is still active here, yet switching the variable back on is not enough: the start-up
    // call has already decided against the mouse.
    Cvar_ForceSet("in_mouse", "1");
    IN_Frame();
    EXPECT_FALSE(Grabbed(sdl));
    IN_Activate(false);
    Sys_DestroyWindow(window);
}

// A virtual pad: six axes, twelve buttons and a hat. Axes 2 (Z) and 4 (U) are triggers
// resting at the low end of their range.
class JoystickTest : public InputTest {
  protected:
    void SetUp() override
    {
        InputTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 6;
        desc.nbuttons = 12;
        desc.nhats = 1;
        desc.name = "Dravikon Test Pad";
        deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(deviceIndex, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(deviceIndex);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        // A virtual axis starts at 0, which would read as a half-pulled trigger, so both are moved
        // to their low end before the input code first looks at the pad.
        SDL_JoystickSetVirtualAxis(pad, 2, -32768);
        SDL_JoystickSetVirtualAxis(pad, 4, -32768);
        SDL_JoystickUpdate();
    }

    void TearDown() override
    {
        // The input code shuts down first, while the device still exists. Only then is the test's
        // own handle closed and the device detached.
        InputTest::TearDown();
        SDL_JoystickClose(pad);
        SDL_JoystickDetachVirtual(deviceIndex);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    int deviceIndex = -1;
    SDL_Joystick *pad = nullptr;
};

TEST_F(JoystickTest, StartupReport)
{
    std::string out = Capture(IN_StartupJoystick);
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad), guid, sizeof(guid));
    EXPECT_EQ(out, std::string("...joystick found\n...Pname: Dravikon Test Pad\n...OemVxD: SDL\n...RegKey: ") + guid +
                       "\n...Numbuttons: 12 / 32\n...Axis: 6 / 6\n...Caps: 0x1f, has POV\n");

    // Starting again with the variable off also disables the joystick that the first start found,
    // so the button pressed next gives no event.
    Cvar_ForceSet("in_joystick", "0");
    EXPECT_EQ(Capture(IN_StartupJoystick), "Joystick is not active\n");
    SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
    IN_JoyMove();
    EXPECT_EQ(Drain(), (std::vector<Ev>{})) << "an inactive joystick is not read";
}

TEST_F(JoystickTest, ButtonsAxesAndHat)
{
    Capture(IN_StartupJoystick);
    IN_JoyMove();
    EXPECT_EQ(Drain(), (std::vector<Ev>{})) << "at rest nothing is held and nothing moves";

    // These helpers only build a change; the step loop runs it later. The inner lambdas copy their
    // arguments because the outer call has returned by then.
    auto axis = [this](int a, int v) { return [=]() { SDL_JoystickSetVirtualAxis(pad, a, (Sint16)v); }; };
    auto button = [this](int b, bool down) {
        return [=]() { SDL_JoystickSetVirtualButton(pad, b, down ? SDL_PRESSED : SDL_RELEASED); };
    };
    auto hat = [this](Uint8 value) { return [=]() { SDL_JoystickSetVirtualHat(pad, 0, value); }; };
    // Each step starts from the state the one before it left, and lists only the events of its own
    // changes. With the threshold at 0.15, 4000 of 32768 (0.12) is inside the dead zone and -20000
    // (0.61) is outside. Axis 2 rests at -32768, so it is still held at 0, while axis 3 rests at 0
    // and has a key for each direction. A diagonal hat matches none of the four hat keys. Ball
    // steps are the distance from rest times 0.02, cut to a whole number: 65535 gives 1310 and
    // -32768 gives -655.
    struct Step {
        const char *what;
        std::vector<std::function<void()>> change;
        std::vector<Ev> events;
    } steps[] = {
        {"button 1", {button(0, true)}, {KeyEv(JOY1, true)}},
        {"button 12 for 1", {button(0, false), button(11, true)}, {KeyEv(JOY1, false), KeyEv(JOY1 + 11, true)}},
        {"left", {button(11, false), axis(0, -32768)}, {KeyEv(JOY1 + 11, false), KeyEv(JOYLEFT, true)}},
        {"right", {axis(0, 32767)}, {KeyEv(JOYLEFT, false), KeyEv(JOYRIGHT, true)}},
        {"up", {axis(0, 0), axis(1, -20000)}, {KeyEv(JOYRIGHT, false), KeyEv(JOYUP, true)}},
        {"inside the dead zone", {axis(1, 4000)}, {KeyEv(JOYUP, false)}},
        {"down", {axis(1, 32767)}, {KeyEv(JOYDOWN, true)}},
        {"trigger pulled", {axis(1, 0), axis(2, 32767)}, {KeyEv(JOYDOWN, false), KeyEv(JOY1 + 16, true)}},
        {"trigger half way", {axis(2, 0)}, {}},
        {"trigger let go", {axis(2, -32768)}, {KeyEv(JOY1 + 16, false)}},
        {"R axis back", {axis(3, -32768)}, {KeyEv(JOY1 + 17, true)}},
        {"R axis forward", {axis(3, 32767)}, {KeyEv(JOY1 + 17, false), KeyEv(JOY1 + 18, true)}},
        {"hat forward", {axis(3, 0), hat(SDL_HAT_UP)}, {KeyEv(JOY1 + 18, false), KeyEv(JOY1 + 23, true)}},
        {"hat diagonal", {hat(SDL_HAT_RIGHTUP)}, {KeyEv(JOY1 + 23, false)}},
        {"hat back", {hat(SDL_HAT_DOWN)}, {KeyEv(JOY1 + 24, true)}},
        {"hat right", {hat(SDL_HAT_RIGHT)}, {KeyEv(JOY1 + 24, false), KeyEv(JOY1 + 25, true)}},
        {"hat left", {hat(SDL_HAT_LEFT)}, {KeyEv(JOY1 + 25, false), KeyEv(JOY1 + 26, true)}},
        {"hat centred", {hat(SDL_HAT_CENTERED)}, {KeyEv(JOY1 + 26, false)}},
        // The ball: U rests at its low end, V in the middle.
        {"ball U", {axis(4, 32767)}, {MouseEv(1310, 0)}},
        {"ball V", {axis(4, -32768), axis(5, -32768)}, {MouseEv(0, -655)}},
        {"ball at rest", {axis(5, 0)}, {}},
    };
    for (const Step &s : steps) {
        // All changes of a step are made before the single poll, so a release and a press can come
        // out of the same IN_JoyMove.
        for (const auto &change : s.change)
            change();
        IN_JoyMove();
        EXPECT_EQ(Drain(), s.events) << s.what;
    }

    // A scale whose steps pass the int range gives the ball's largest step, with its sign.
    const struct {
        const char *scale;
        // The expected x movement; 0 means that no event is queued at all, not one with a zero in
        // it.
        int step;
    } scales[] = {{"1e30", 1 << 20}, {"-1e30", -(1 << 20)}, {"1e-30", 0}};
    // The axis is moved once and then held. The ball reports its distance from rest on each poll,
    // not a change, so every scale is tested without moving it again.
    axis(4, 32767)();
    for (const auto &s : scales) {
        Cvar_ForceSet("in_joyBallScale", s.scale);
        IN_JoyMove();
        EXPECT_EQ(Drain(), s.step ? std::vector<Ev>{MouseEv(s.step, 0)} : std::vector<Ev>{}) << s.scale;
    }
}
