// The main window over a real SDL window (offscreen driver): its creation, and SDL events
// pumped through the window procedure and the event loop into key bindings and commands.
#include "binding.h"
#include "cmd_fixture.h"
#include "events.h"
#include "host.h"
#include "input.h"
#include "keys.h"
#include "platform.h"
#include "support/sdl_events.h"
#include "sys_messages.h"
#include "sys_window.h"
#include "window.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>

// Kept loaded for the process: SDL would unload the GL driver with the last GL window, and
// the leak checker cannot name what an unloaded driver left behind.
static void KeepGLDriverLoaded()
{
    // Turns true only after a successful load, so a failed attempt is tried again by the next
    // test's SetUp, while a success adds exactly one load for the whole process.
    static bool loaded;
    // The GL library can only be loaded with a video driver running, so the video subsystem is
    // started here if nothing has started it yet; if that fails, the load is not attempted.
    if (!loaded && (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0))
        loaded = SDL_GL_LoadLibrary(nullptr) == 0;
}

// Packs a key message parameter: 1 in the low word, the scan code from bit 16, the extended flag
// in bit 24. The keypad Enter, scan 0x1C with the flag set, becomes 0x011C0001; the main Enter,
// without it, 0x001C0001.
static intptr_t KeyParam(unsigned scan, bool extended)
{
    return (intptr_t)(int32_t)(1u | (scan << 16) | (extended ? 1u << 24 : 0));
}

TEST(MainWindow, MapKey)
{
    // Many scan codes stand for two keys that only the extended flag tells apart: 0x47 is KP_HOME
    // without it and HOME with it. Codes with no engine key must give 0. A code above 0x7F must
    // not wrap into the lower half: 0xC8 is 0x48 with the top bit added, yet it gives 0 and not
    // UPARROW.
    struct Case {
        unsigned scan;
        bool extended;
        int key;
    } cases[] = {
        {0x01, false, ESCAPE},   {0x02, false, '1'},         {0x0B, false, '0'},       {0x0E, false, BACKSPACE},
        {0x10, false, 'q'},      {0x1C, false, ENTER},       {0x1C, true, KP_ENTER},   {0x1D, true, CTRL},
        {0x27, false, SEMICOLON}, {0x29, false, '`'},        {0x2B, false, '\\'},      {0x35, false, '/'},
        {0x35, true, KP_SLASH},  {0x36, false, SHIFT},       {0x37, false, '*'},       {0x38, true, ALT},
        {0x3B, false, F1},       {0x44, false, F10},         {0x45, false, PAUSE},     {0x45, true, KP_NUMLOCK},
        {0x46, false, 0},        {0x47, false, KP_HOME},     {0x47, true, HOME},       {0x48, false, KP_UPARROW},
        {0x48, true, UPARROW},   {0x49, false, KP_PGUP},     {0x4A, false, KP_MINUS},  {0x4B, false, KP_LEFTARROW},
        {0x4C, false, KP_5},     {0x4D, true, RIGHTARROW},   {0x4E, true, KP_PLUS},    {0x4F, false, KP_END},
        {0x50, false, KP_DOWNARROW}, {0x51, true, PGDN},     {0x52, false, KP_INS},    {0x52, true, INS},
        {0x53, false, KP_DEL},   {0x53, true, DEL},          {0x56, false, 0},         {0x57, false, F11},
        {0x58, false, F12},      {0x5B, true, 0},            {0x7F, false, 0},         {0x80, false, 0},
        {0xC8, true, 0},         {0xFF, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Engine_MapKey(KeyParam(c.scan, c.extended)), c.key) << std::hex << c.scan << " " << c.extended;
}

// The whole way from an SDL key to the engine key: the platform's scan code, then the map.
TEST(MainWindow, SDLScancodesToKeys)
{
    // Left and right modifiers share one engine key, while the keypad and the arrow block must
    // stay apart. Keys the engine does not know, such as F13, are listed with 0 so that they
    // cannot turn up as some other key.
    struct Case {
        SDL_Scancode sdl;
        int key;
    } cases[] = {
        {SDL_SCANCODE_A, 'a'},          {SDL_SCANCODE_Z, 'z'},          {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_0, '0'},          {SDL_SCANCODE_RETURN, ENTER},   {SDL_SCANCODE_KP_ENTER, KP_ENTER},
        {SDL_SCANCODE_ESCAPE, ESCAPE},  {SDL_SCANCODE_GRAVE, '`'},      {SDL_SCANCODE_SEMICOLON, SEMICOLON},
        {SDL_SCANCODE_LSHIFT, SHIFT},   {SDL_SCANCODE_RSHIFT, SHIFT},   {SDL_SCANCODE_LCTRL, CTRL},
        {SDL_SCANCODE_RCTRL, CTRL},     {SDL_SCANCODE_LALT, ALT},       {SDL_SCANCODE_RALT, ALT},
        {SDL_SCANCODE_UP, UPARROW},     {SDL_SCANCODE_KP_8, KP_UPARROW}, {SDL_SCANCODE_LEFT, LEFTARROW},
        {SDL_SCANCODE_KP_4, KP_LEFTARROW}, {SDL_SCANCODE_HOME, HOME},   {SDL_SCANCODE_KP_7, KP_HOME},
        {SDL_SCANCODE_DELETE, DEL},     {SDL_SCANCODE_KP_PERIOD, KP_DEL}, {SDL_SCANCODE_INSERT, INS},
        {SDL_SCANCODE_KP_0, KP_INS},    {SDL_SCANCODE_KP_5, KP_5},      {SDL_SCANCODE_KP_DIVIDE, KP_SLASH},
        {SDL_SCANCODE_KP_MULTIPLY, '*'}, {SDL_SCANCODE_KP_MINUS, KP_MINUS}, {SDL_SCANCODE_KP_PLUS, KP_PLUS},
        {SDL_SCANCODE_NUMLOCKCLEAR, KP_NUMLOCK}, {SDL_SCANCODE_PAUSE, PAUSE}, {SDL_SCANCODE_F1, F1},
        {SDL_SCANCODE_F12, F12},        {SDL_SCANCODE_CAPSLOCK, CAPSLOCK}, {SDL_SCANCODE_SPACE, SPACE},
        {SDL_SCANCODE_BACKSPACE, BACKSPACE}, {SDL_SCANCODE_TAB, TAB},   {SDL_SCANCODE_LGUI, 0},
        {SDL_SCANCODE_SCROLLLOCK, 0},   {SDL_SCANCODE_F13, 0},          {SDL_SCANCODE_VOLUMEUP, 0},
    };
    for (const Case &c : cases) {
        unsigned scan;
        bool extended;
        // Neither variable has a starting value, so Sys_ScanCode has to write both for each row,
        // those expected to map to 0 included.
        Sys_ScanCode(c.sdl, &scan, &extended);
        EXPECT_EQ(Engine_MapKey(KeyParam(scan, extended)), c.key) << SDL_GetScancodeName(c.sdl);
    }
}

// What the fake renderer's start does; the tests choose.
static bool rendererStarts = true;
// When true, the fake start destroys the window it is given and leaves a new one in r_hwnd. It is
// file state because RE_Init takes no argument to pass it in; SetUp puts it back to false.
static bool rendererReplacesWindow;
// Counts the calls of the fake start, so a test can tell that one CreateMainWindow starts the
// renderer once, even when the first window attempt failed.
static int rendererStarted;

// SetUp puts this into rendererExports.RE_Init, and it runs inside CreateMainWindow. Its only
// channel back, apart from the result, is r_hwnd, which names the window to go on with.
static bool Fake_RE_Init()
{
    rendererStarted++;
    if (rendererReplacesWindow) {
        // As the renderer does for multisampling, with SDL directly: the same window again.
        SDL_Window *old = SDL_GetWindowFromID((Uint32)Cvar_GetInteger("r_hwnd"));
        // r_hwnd must already name a living window when the renderer starts; if not, the start
        // fails before anything is destroyed.
        if (!old)
            return false;
        int x, y, w, h;
        SDL_GetWindowPosition(old, &x, &y);
        SDL_GetWindowSize(old, &w, &h);
        // The title is copied because SDL's pointer belongs to the window. Like the position, size
        // and flags, it has to be taken before the window is destroyed.
        std::string title = SDL_GetWindowTitle(old);
        // Only the flags that describe the window's style are carried over; passing state such as
        // input focus is masked out, and the OpenGL flag is added again at the creation.
        Uint32 flags = SDL_GetWindowFlags(old) & (SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
        SDL_DestroyWindow(old);
        SDL_Window *fresh = SDL_CreateWindow(title.c_str(), x, y, w, h, flags | SDL_WINDOW_OPENGL);
        // The new window has an ID of its own, so the old handle is dead from here on; a failed
        // creation is told as 0.
        Cvar_ForceSetInteger("r_hwnd", fresh ? (int)SDL_GetWindowID(fresh) : 0);
    }
    return rendererStarts;
}

// Each test makes the window with Create, feeds it SDL events with Push, and compares the commands
// that ran, which Rec_f leaves as text in recCalls. Key states, activation and the renderer table
// are global, so SetUp and TearDown have to return them to a known state for the next test.
class WindowTest : public CmdFixture {
  protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        Key_Init();
        static const struct {
            const char *name, *value;
            int flags;
        } vars[] = {
            {"r_displayWidth", "800", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
            {"r_displayHeight", "600", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
            {"r_fullscreen", "0", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
            {"r_hwnd", "0", CVAR_READONLY},
            {"r_winClassName", "", CVAR_READONLY},
            {"r_renderer", "", 0},
            {"in_mouse", "1", CVAR_ARCHIVE},
            {"in_showCursor", "0", 0},
            {"com_disableAltTab", "1", CVAR_ARCHIVE},
        };
        for (const auto &v : vars)
            Cvar_Register(v.name, v.value, (uint8_t)v.flags);
        // All of these go to the recorder, so a "quit" or "vid_restart" that the window code asks
        // for becomes an entry in recCalls and neither ends the test nor rebuilds the window.
        for (const char *name : {"+rec", "-rec", "quit", "vid_restart", "exec"})
            Cmd_Register(name, Rec_f, 0);
        memset(&rendererExports, 0, sizeof(rendererExports));
        rendererExports.RE_Init = Fake_RE_Init;
        rendererStarts = true;
        rendererReplacesWindow = false;
        rendererStarted = 0;
        Sys_InitMessages();
        // Has to come before a test can destroy the process's first GL window, which would
        // otherwise drop the last hold on the driver.
        KeepGLDriverLoaded();
        Com_InitEvents();
    }

    void TearDown() override
    {
        // The window goes first, and the pump after it uses up the events and commands still
        // waiting, so that none reaches the next test. Some tests have destroyed their window
        // already, so this also has to work with none left.
        Win_Destroy();
        Pump();
        Key_ClearStates();
        Engine_AppActivate(false, false);
        memset(&rendererExports, 0, sizeof(rendererExports));
        CmdFixture::TearDown();
    }

    // One pass of the event loop (which pumps the window messages), then the command buffer.
    std::string Pump()
    {
        testing::internal::CaptureStdout();
        EV_EventLoop();
        // Runs after the event loop so that commands queued by this pass's events have run when
        // Pump returns; callers compare recCalls right away.
        Cbuf_Execute();
        return testing::internal::GetCapturedStdout();
    }

    // Takes the events by value so that it can address them to the main window, which must
    // therefore exist. They are all queued before the single pump, so one call's events are
    // handled together; a test that needs a step finished first uses a separate Push.
    std::string Push(std::vector<SDL_Event> events)
    {
        for (SDL_Event &e : events) {
            e.window.windowID = (Uint32)gv.hWndMain; // the same place in every event record
            // SDL returns 1 for a queued event, 0 for one that was filtered out and a negative
            // number for an error, so a filtered event fails the test too.
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        return Pump();
    }

    // Returns the window's handle, or 0 on failure, and keeps the printed text in created. Unlike
    // Pump it does not run the command buffer, so commands queued by the creation are still
    // waiting afterwards.
    uint32_t Create()
    {
        testing::internal::CaptureStdout();
        uint32_t window = (uint32_t)CreateMainWindow();
        created = testing::internal::GetCapturedStdout();
        return window;
    }

    // What the latest Create printed; each call replaces it.
    std::string created;
};

using sdl_events::Key;
using sdl_events::Wheel;

// The click count is what separates a plain press (1) from the second press of a quick pair (2).
static SDL_Event Button(bool down, Uint8 button, Uint8 clicks)
{
    return sdl_events::Button(down, button, clicks, 10, 20);
}

// The "rec" calls with their time argument (the last one) checked and cut off.
static std::vector<std::string> WithoutTimes(uint32_t from, uint32_t to)
{
    std::vector<std::string> out;
    for (const std::string &call : recCalls) {
        // A call without arguments, such as "quit", has no bar and gives npos here, which is
        // harmless because only the "+" and "-" calls use the position.
        size_t bar = call.rfind('|');
        // With from 5300 and to 5400, "+rec|97|5321" passes the check and becomes "+rec|97", while
        // "rec|a" carries no time and is kept whole.
        if (call[0] == '+' || call[0] == '-') {
            unsigned long t = strtoul(call.c_str() + bar + 1, nullptr, 10);
            EXPECT_TRUE(t >= from && t <= to) << call << " not in " << from << ".." << to;
            out.push_back(call.substr(0, bar));
        } else {
            out.push_back(call);
        }
    }
    return out;
}

TEST_F(WindowTest, CreateMainWindow)
{
    // Cleared so that the size found below can only come from this creation.
    memset(&screenInfo, 0, sizeof(screenInfo));
    uint32_t window = Create();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(created, "Creating main window\n...registered window class\n...created window (800 x 600)\n");
    EXPECT_EQ(rendererStarted, 1);
    EXPECT_EQ(gv.hWndMain, window) << "the create message names the main window";
    EXPECT_EQ((uint32_t)Cvar_GetInteger("r_hwnd"), window);
    // Storing the handle must not leave the cvar marked as changed.
    EXPECT_FALSE(Cvar_Find("r_hwnd")->modified);
    EXPECT_STREQ(Cvar_GetString("r_winClassName"), "KorvaneWindow");
    SDL_Window *sdl = SDL_GetWindowFromID(window);
    ASSERT_NE(sdl, nullptr);
    int x, y, w, h;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Dravikon");
    EXPECT_EQ(screenInfo.size, (int32_t)sizeof(ScreenInfo));
    EXPECT_EQ(screenInfo.width, 800) << "the window's own size for the client and the screen layer";
    EXPECT_EQ(screenInfo.height, 600);
    Uint32 flags = SDL_GetWindowFlags(sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
    EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);

    // The handle is checked with no pump in between, so the destroy message has to be handled
    // inside Win_Destroy itself.
    Win_Destroy();
    EXPECT_EQ(gv.hWndMain, 0u) << "the destroy message clears it";
    EXPECT_EQ(SDL_GetWindowFromID(window), nullptr);

    // Again, as vid_restart does: the class exists; full screen is a top-most pop-up at (0, 0);
    // the renderer's replacement window is the one returned; its card's script is queued.
    Cvar_ForceSet("r_fullscreen", "1");
    // The size cvars are registered as latched, so they are forced: the very next Create must
    // already use 640 x 480.
    Cvar_ForceSet("r_displayWidth", "640");
    Cvar_ForceSet("r_displayHeight", "480");
    Cvar_ForceSet("r_renderer", "Mesa");
    rendererReplacesWindow = true;
    memset(&screenInfo, 0, sizeof(screenInfo));
    window = Create();
    EXPECT_EQ(created, "Creating main window\n...created window (640 x 480)\n");
    ASSERT_NE(window, 0u);
    EXPECT_EQ((uint32_t)Cvar_GetInteger("r_hwnd"), window);
    EXPECT_EQ(gv.hWndMain, window) << "the replacement is the main window";
    char cls[64];
    // The fake made this window with SDL alone and gave it no class, so the class name must have
    // been attached to the replacement afterwards.
    ASSERT_TRUE(Sys_GetWindowInfo(window, cls, sizeof(cls), nullptr, 0, nullptr, nullptr));
    EXPECT_STREQ(cls, "KorvaneWindow");
    sdl = SDL_GetWindowFromID(window);
    ASSERT_NE(sdl, nullptr);
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(screenInfo.width, 640) << "after the restart";
    EXPECT_EQ(screenInfo.height, 480);
    flags = SDL_GetWindowFlags(sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
    // The script was only queued by Create. This is the buffer's first run in the test, so the
    // single entry covers both creations: "Mesa" in r_renderer gives hw/Mesa.cfg.
    Cbuf_Execute();
    EXPECT_EQ(recCalls, (std::vector<std::string>{"exec|hw/Mesa.cfg"}));
}

// A mode no window can be made in (kept in config.cfg, it stopped every start) falls back
// once to the default mode, with a warning; the default mode is what config.cfg then keeps.
TEST_F(WindowTest, ModeThatCannotBeMadeFallsBackToTheDefault)
{
    // The sizes fail in different ways: zero in either direction, far too large, and negative.
    // Only the last two rows start with a depth other than 32, so they are the ones that show the
    // depth falling back as well.
    struct Case {
        const char *width, *height, *bpp, *fullscreen;
    } cases[] = {
        {"0", "600", "32", "0"},
        {"30000", "30000", "32", "0"},
        {"-640", "480", "16", "1"},
        {"800", "0", "24", "0"},
    };
    for (const Case &c : cases) {
        Cvar_ForceSet("r_displayWidth", c.width);
        Cvar_ForceSet("r_displayHeight", c.height);
        Cvar_ForceSet("r_displayBpp", c.bpp);
        Cvar_ForceSet("r_fullscreen", c.fullscreen);
        // Reset for each row because the count must be 1 per creation: the failed attempt may not
        // start the renderer.
        rendererStarted = 0;
        uint32_t window = Create();
        ASSERT_NE(window, 0u) << c.width << " x " << c.height;
        // The warning names the refused mode, not the one used instead: the third row must print
        // "-640 x 480".
        std::string warning = std::string("WARNING: Couldn't create a window of ") + std::to_string(atoi(c.width)) +
                              " x " + std::to_string(atoi(c.height)) + ", trying the default mode\n";
        EXPECT_TRUE(testutil::InOrder(created, {"Creating main window\n", warning, "...created window (800 x 600)\n"}))
            << created;
        EXPECT_EQ(testutil::Count(created, "WARNING"), 1) << created;
        EXPECT_EQ(rendererStarted, 1);
        // The cvars themselves must be rewritten, not just the window made at the default size.
        EXPECT_STREQ(Cvar_GetString("r_displayWidth"), "800");
        EXPECT_STREQ(Cvar_GetString("r_displayHeight"), "600");
        EXPECT_STREQ(Cvar_GetString("r_displayBpp"), "32");
        EXPECT_STREQ(Cvar_GetString("r_fullscreen"), c.fullscreen) << "full screen or not is no part of the mode";
        int w = 0, h = 0;
        SDL_GetWindowSize(SDL_GetWindowFromID(window), &w, &h);
        EXPECT_EQ(w, 800);
        EXPECT_EQ(h, 600);
        Win_Destroy();
    }
}

TEST_F(WindowTest, KeysReachBindings)
{
    ASSERT_NE(Create(), 0u);
    // Key presses are dropped while the window is inactive, so the focus has to arrive before the
    // first case.
    Push({sdl_events::Window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    ASSERT_TRUE(Win_IsActive());
    Key_SetBinding(KP_UPARROW, "+rec");
    Key_SetBinding(UPARROW, "rec arrow");
    Key_SetBinding(ENTER, "rec enter");
    // A binding with a "+" command runs on the release too, and its plain part runs with it:
    // pressing and releasing 'a' once gives "+rec|97", "rec|a", "-rec|97", "rec|a", where 97 is
    // the key's number.
    Key_SetBinding('a', "+rec;rec a");

    struct Case {
        const char *what;
        std::vector<SDL_Event> events;
        std::vector<std::string> ran;
        const char *fullscreen;
    } cases[] = {
        {"keypad 8", {Key(true, SDL_SCANCODE_KP_8, SDLK_KP_8), Key(false, SDL_SCANCODE_KP_8, SDLK_KP_8)},
         {"+rec|161", "-rec|161"}, "0"},
        {"arrow up", {Key(true, SDL_SCANCODE_UP, SDLK_UP)}, {"rec|arrow"}, "0"},
        {"held a with repeats",
         {Key(true, SDL_SCANCODE_A, SDLK_a), Key(true, SDL_SCANCODE_A, SDLK_a), Key(false, SDL_SCANCODE_A, SDLK_a)},
         {"+rec|97", "rec|a", "+rec|97", "rec|a", "-rec|97", "rec|a"}, "0"},
        {"enter", {Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN)}, {"rec|enter"}, "0"},
        // Alt+Enter switches full screen through vid_restart and is no key.
        {"alt+enter", {Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, {"vid_restart"}, "1"},
        {"alt+enter again", {Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, {"vid_restart"}, "0"},
        {"alt+a", {Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_LALT)}, {"+rec|97", "rec|a"}, "0"},
        // The close asks for "quit" and leaves the window standing.
        {"close", {sdl_events::Window(SDL_WINDOWEVENT_CLOSE)}, {"quit"}, "0"},
    };
    for (Case &c : cases) {
        recCalls.clear();
        // Taken before the events are pushed; together with the time read after Push it bounds the
        // times that the "+" and "-" commands may carry.
        uint32_t before = (uint32_t)Sys_Milliseconds();
        Push(c.events);
        EXPECT_EQ(WithoutTimes(before, (uint32_t)Sys_Milliseconds()), c.ran) << c.what;
        EXPECT_STREQ(Cvar_GetString("r_fullscreen"), c.fullscreen) << c.what;
        // Several cases press a key and never release it. Clearing the states and pumping once
        // more runs what that queues now, before the next case empties recCalls, so it cannot leak
        // into that case's list.
        Key_ClearStates();
        Pump();
    }
    EXPECT_TRUE(Sys_IsWindow((uint32_t)gv.hWndMain));

    // Losing the focus lets held keys go; presses while inactive are dropped.
    recCalls.clear();
    Push({Key(true, SDL_SCANCODE_KP_8, SDLK_KP_8)});
    // The focus loss and the next press arrive in one pass, so the press must be refused at once;
    // otherwise "rec|arrow" would be a third entry.
    Push({sdl_events::Window(SDL_WINDOWEVENT_FOCUS_LOST), Key(true, SDL_SCANCODE_UP, SDLK_UP)});
    EXPECT_FALSE(Win_IsActive());
    ASSERT_EQ(recCalls.size(), 2u);
    // Only the first nine characters, "+rec|161|", are compared because the press time after them
    // varies.
    EXPECT_EQ(recCalls[0].compare(0, 9, "+rec|161|"), 0) << recCalls[0];
    EXPECT_EQ(recCalls[1], "-rec|161|0") << "released with time 0";
    EXPECT_FALSE(Key_IsDown(KP_UPARROW));
}

TEST_F(WindowTest, MouseButtonsAndWheel)
{
    ASSERT_NE(Create(), 0u);
    Push({sdl_events::Window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    Key_SetBinding(MOUSE1, "+rec");
    Key_SetBinding(MOUSE2, "rec right");
    Key_SetBinding(MOUSE3, "rec middle");
    Key_SetBinding(MOUSE1_DOUBLE, "rec double");
    Key_SetBinding(MOUSE2_DOUBLE, "rec rdouble");
    Key_SetBinding(MWHEELUP, "rec up");
    Key_SetBinding(MWHEELDOWN, "rec down");

    // The second left press gives both "+rec|178" and "rec|double", and its release lets go of the
    // button only. The right button's binding has no "+", so its releases run nothing. The middle
    // button has no double-click entry, so its second press counts as a plain one.
    struct Case {
        const char *what;
        const char *inMouse;
        std::vector<SDL_Event> events;
        std::vector<std::string> ran;
    } cases[] = {
        // The second press of a quick pair comes as the double click; it still presses.
        {"left double click",
         "1",
         {Button(true, SDL_BUTTON_LEFT, 1), Button(false, SDL_BUTTON_LEFT, 1), Button(true, SDL_BUTTON_LEFT, 2),
          Button(false, SDL_BUTTON_LEFT, 2)},
         {"+rec|178", "-rec|178", "+rec|178", "rec|double", "-rec|178"}},
        {"right double click",
         "1",
         {Button(true, SDL_BUTTON_RIGHT, 1), Button(false, SDL_BUTTON_RIGHT, 1), Button(true, SDL_BUTTON_RIGHT, 2),
          Button(false, SDL_BUTTON_RIGHT, 2)},
         {"rec|right", "rec|right", "rec|rdouble"}},
        {"middle double click",
         "1",
         {Button(true, SDL_BUTTON_MIDDLE, 1), Button(false, SDL_BUTTON_MIDDLE, 1), Button(true, SDL_BUTTON_MIDDLE, 2),
          Button(false, SDL_BUTTON_MIDDLE, 2)},
         {"rec|middle", "rec|middle"}},
        {"two notches up", "1", {Wheel(2)}, {"rec|up", "rec|up"}},
        {"one notch down", "1", {Wheel(-1)}, {"rec|down"}},
        {"wheel without mouse", "0", {Wheel(3)}, {}},
    };
    // No key states are cleared between the cases here, since each button press is released within
    // its own case.
    for (Case &c : cases) {
        Cvar_ForceSet("in_mouse", c.inMouse);
        recCalls.clear();
        uint32_t before = (uint32_t)Sys_Milliseconds();
        Push(c.events);
        EXPECT_EQ(WithoutTimes(before, (uint32_t)Sys_Milliseconds()), c.ran) << c.what;
    }

    // Less than a notch is no key, and still handled.
    Cvar_ForceSet("in_mouse", "1");
    recCalls.clear();
    // A notch is 120 units, so 60 gives no key and -240 gives two MWHEELDOWN. The half notch is
    // not carried over: added to -240 it would leave -180, only one whole notch. Both messages
    // return 0, meaning handled.
    EXPECT_EQ(Sys_SendMessage((uint32_t)gv.hWndMain, SYSMSG_MOUSEWHEEL, SYS_MAKEWPARAM(0, 60), 0), 0);
    EXPECT_EQ(Sys_SendMessage((uint32_t)gv.hWndMain, SYSMSG_MOUSEWHEEL, SYS_MAKEWPARAM(0, -240), 0), 0);
    Pump();
    EXPECT_EQ(recCalls, (std::vector<std::string>{"rec|down", "rec|down"}));
}

// Activation and minimising as the main loop, sound and input read them; each change lets
// go of the held keys.
// The offscreen driver has no window system and sends no focus events: the shown main window
// is the active one (so the camera follows its owner), until it is destroyed.
TEST_F(WindowTest, ShownWindowIsActiveWithoutWindowSystem)
{
    // A driver with a window system reports activation through focus events, so the result right
    // after Create would not be settled there.
    if (strcmp(SDL_GetCurrentVideoDriver(), "offscreen"))
        GTEST_SKIP() << "the driver is " << SDL_GetCurrentVideoDriver();
    Win_Destroy();
    ASSERT_FALSE(Win_IsActive());
    ASSERT_NE(Create(), 0u);
    // Nothing is pushed or pumped after Create, so the activation has to happen during the
    // creation itself.
    EXPECT_TRUE(Win_IsActive());
    EXPECT_FALSE(Win_IsMinimized());
    Win_Destroy();
    EXPECT_FALSE(Win_IsActive());
}

TEST_F(WindowTest, ActivationAndMinimise)
{
    ASSERT_NE(Create(), 0u);
    // The platform tells only changes, and an earlier test may have left the window focused.
    Push({sdl_events::Window(SDL_WINDOWEVENT_FOCUS_LOST), sdl_events::Window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    ASSERT_TRUE(Win_IsActive());
    Key_SetBinding('a', "+rec");
    // The steps build on each other, so their order matters. Minimising takes away activity;
    // restoring ends only the minimised state, and the window stays inactive until the focus event
    // of the third step.
    struct Step {
        const char *what;
        std::vector<SDL_Event> events;
        bool active, minimized;
    } steps[] = {
        {"minimised", {sdl_events::Window(SDL_WINDOWEVENT_MINIMIZED)}, false, true},
        {"restored", {sdl_events::Window(SDL_WINDOWEVENT_RESTORED)}, false, false},
        {"focus again", {sdl_events::Window(SDL_WINDOWEVENT_FOCUS_GAINED)}, true, false},
        {"focus lost", {sdl_events::Window(SDL_WINDOWEVENT_FOCUS_LOST)}, false, false},
    };
    for (const Step &s : steps) {
        // Sent in a pass of its own, with recCalls emptied afterwards, so that the comparison sees
        // only what the step's own event causes.
        Push({Key(true, SDL_SCANCODE_A, SDLK_a)});
        recCalls.clear();
        Push(s.events);
        EXPECT_EQ(Win_IsActive(), s.active) << s.what;
        EXPECT_EQ(Win_IsMinimized(), s.minimized) << s.what;
        EXPECT_FALSE(Key_IsDown('a')) << s.what;
        EXPECT_EQ(Key_AnyKeyDown(), 0) << s.what;
        EXPECT_EQ(recCalls, (std::vector<std::string>{"-rec|97|0"})) << s.what << ": the held key's release runs";
    }
}
