// The start-up windows and the console window on an X server of our own, driven
// by SDL events: a button press queues its line, Enter in the input line runs a
// command, closing a choice window ends the start-up; each window's frame is
// read back and checked against its layout. With DRAVIKON_SCREENSHOT_DIR set
// the frames are also written there (PPM).
#include "cmd_fixture.h"
#include "filesystem.h"
#include "local.h"
#include "platform.h"
#include "sys_messages.h"
#include "sys_uiwindow.h"
#include "syscon.h"
#include <SDL2/SDL.h>
#include <cstdlib>
#include <string>

// One server serves all tests of the suite; it is made before the first test and deleted after the
// last.
static testutil::Xvfb *xserver;

// A window's pixels, four bytes each, row after row with no padding.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // No range check: x and y must lie inside the frame. In a frame 520 wide, (45, 108) is at byte
    // (108 * 520 + 45) * 4 = 224820.
    const uint8_t *At(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
    // Each channel may be off by the slack, limits included; alpha is not compared.
    bool Near(int x, int y, int r, int g, int b, int slack = 12) const
    {
        const uint8_t *p = At(x, y);
        return abs(p[0] - r) <= slack && abs(p[1] - g) <= slack && abs(p[2] - b) <= slack;
    }
    // Pixels of the box whose colour passes the test.
    int Count(int x0, int y0, int w, int h, bool (*test)(const uint8_t *)) const
    {
        int n = 0;
        // The right and bottom edges are excluded, so a box of 480 by 16 looks at 7680 pixels. The
        // box must lie inside the frame.
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                n += test(At(x, y)) ? 1 : 0;
        return n;
    }
};

static Frame ReadFrame(SysUiWindow *w, int width, int height, const char *name)
{
    Frame f;
    f.width = width;
    f.height = height;
    // Sized before the read, as the pixels are written straight into it. If the read fails, the
    // test is marked failed but goes on with an all-zero frame.
    f.rgba.resize((size_t)width * height * 4);
    EXPECT_TRUE(SysUi_ReadPixels(w, f.rgba.data(), width, height));
    if (const char *dir = getenv("DRAVIKON_SCREENSHOT_DIR")) {
        std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        // PPM has no alpha, so three of every four bytes are written.
        for (size_t i = 0; i < f.rgba.size(); i += 4)
            ppm.append((const char *)&f.rgba[i], 3);
        testutil::WriteFile(std::string(dir) + "/" + name + ".ppm", ppm);
    }
    return f;
}

// Counts text pixels: black text passes, while the white window and the button face of about (212,
// 208, 200) do not.
static bool Dark(const uint8_t *p)
{
    return p[0] < 100 && p[1] < 100 && p[2] < 100;
}

static bool Reddish(const uint8_t *p)
{
    // Red has to outweigh green and blue by far, which tests the hue rather than the brightness:
    // (200, 40, 40) passes as 200 > 140, and any grey or white fails.
    return p[0] >= 50 && p[0] > 3 * p[1] + 20 && p[0] > 3 * p[2] + 20;
}

static void Push(const SDL_Event &e)
{
    // SDL takes a pointer it may write through, so it gets a copy. It returns 1 for a queued
    // event, 0 for one an event filter dropped and a negative value for an error. The assertion
    // leaves only this helper, not the test that called it.
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
}

static void Mouse(uint32_t window, Uint32 type, int x, int y)
{
    SDL_Event e = {};
    e.type = type;
    // Motion and button events use different members of SDL's event union, so only the one that
    // belongs to the type is filled in.
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = window;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = window;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    Push(e);
}

static void Key(uint32_t window, SDL_Scancode code, bool down)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    // The key symbol is derived from the scancode with SDL's current layout, so the two always
    // match as in a real key press.
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    Push(e);
}

// SDL reports typed characters apart from key presses, so a test sends the line with this and
// Enter with Key. Text longer than SDL's fixed array is cut.
static void Text(uint32_t window, const char *text)
{
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window;
    snprintf(e.text.text, sizeof(e.text.text), "%s", text);
    Push(e);
}

class StartWindows : public CmdFixture
{
  protected:
    void TearDown() override
    {
        LOCAL_Shutdown();
        CmdFixture::TearDown();
    }

  protected:
    static void SetUpTestSuite()
    {
        xserver = new testutil::Xvfb();
        // Without a server the environment is left alone, and SetUp skips each test.
        if (xserver->display.empty())
            return;
        // The driver and display are set before any test starts SDL's video, which reads them at
        // that moment. Batch mode is switched off because it would answer the choices without
        // opening windows.
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("DISPLAY", xserver->display.c_str(), 1);
        unsetenv("DRAVIKON_BATCH");
    }
    static void TearDownTestSuite()
    {
        // SDL's connection to the display has to be closed while the server still runs, so the
        // server is deleted second.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        delete xserver;
        xserver = nullptr;
    }
    void SetUp() override
    {
        if (xserver->display.empty())
            GTEST_SKIP() << "no Xvfb";
        CmdFixture::SetUp();
        // The sample game's texts, so the windows show what a player would read.
        for (const char *table : {"local_engine.txt", "local_game.txt"})
            testutil::WriteFile(dir.path + "/base/" + table,
                                testutil::ReadFile(testutil::BuildDir() + "/base/" + table));
        // Comes after the tables are written into the test's own directory, which is where the
        // texts are loaded from.
        LOCAL_Init();
        Cmd_Register("exec", Rec_f, 0);
        ASSERT_TRUE(SysUi_Available()) << SDL_GetError();
    }
};

TEST_F(StartWindows, SplashShowsItsPicture)
{
    Splash_Create();
    SysUiWindow *w = Splash_Window();
    ASSERT_NE(w, nullptr);
    // While the splash is up its window id stands as the main window.
    EXPECT_EQ(gv.hWndMain, SysUi_WindowId(w));
    const FsResource *picture = FS_FindResource(FS_LoadResourceLibrary(), FS_RES_BITMAP, 112);
    ASSERT_NE(picture, nullptr);
    Frame f = ReadFrame(w, 526, 360, "splash");
    // The picture is stretched over the outer size, one pixel more than the
    // client area.
    int matched = 0;
    const int points[][2] = {{20, 20}, {263, 180}, {500, 40}, {40, 330}, {400, 300}};
    // Each point is compared with the picture's pixel at the same coordinates. The stretch by one
    // pixel can shift a colour slightly, which the wider slack of 24 allows for.
    for (const auto &p : points) {
        const uint8_t *want = picture->data + ((size_t)p[1] * picture->width + p[0]) * 4;
        matched += f.Near(p[0], p[1], want[0], want[1], want[2], 24) ? 1 : 0;
    }
    EXPECT_EQ(matched, 5);
    Splash_Close();
    EXPECT_EQ(Splash_Window(), nullptr);
}

TEST_F(StartWindows, QualityButtonQueuesItsLine)
{
    QualityWin_Create();
    SysUiWindow *w = QualityWin_Window();
    ASSERT_NE(w, nullptr);
    uint32_t id = SysUi_WindowId(w);
    // 1 means the window is still waiting for a choice.
    EXPECT_EQ(QualityWin_Pump(), 1);

    Frame f = ReadFrame(w, 520, 460, "quality");
    // White window; four buttons from x 40 to the outer width - 40 at their rows;
    // the description text above each.
    EXPECT_TRUE(f.Near(10, 300, 255, 255, 255));
    const int buttonY[4] = {96, 196, 296, 420};
    const int descriptionY[4] = {34, 134, 234, 340};
    // With the outer width of 520 the buttons run from x 40 to 480: 45 and 475 fall on the face,
    // 30 and 490 on the white beside it. The counts of dark pixels show that text was drawn
    // without depending on the shape of the letters.
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(f.Near(30, buttonY[i] + 12, 255, 255, 255));
        EXPECT_TRUE(f.Near(45, buttonY[i] + 12, 212, 208, 200, 20));
        EXPECT_TRUE(f.Near(475, buttonY[i] + 12, 212, 208, 200, 20));
        EXPECT_TRUE(f.Near(490, buttonY[i] + 12, 255, 255, 255));
        EXPECT_GT(f.Count(20, descriptionY[i], 480, 16, Dark), 20);
        EXPECT_GT(f.Count(60, buttonY[i] + 4, 400, 16, Dark), 10);
    }
    EXPECT_GT(f.Count(26, 10, 468, 20, Dark), 20);

    // A press of the fourth button, "ultra".
    Mouse(id, SDL_MOUSEMOTION, 260, 432);
    // A pump after each event lets the window handle it before the next one arrives. The press
    // alone leaves the state at 1; the choice falls on release.
    EXPECT_EQ(QualityWin_Pump(), 1);
    Mouse(id, SDL_MOUSEBUTTONDOWN, 260, 432);
    EXPECT_EQ(QualityWin_Pump(), 1);
    Mouse(id, SDL_MOUSEBUTTONUP, 260, 432);
    int state = 1;
    // At most five pumps, so a button that never answers fails the test instead of hanging it.
    for (int i = 0; i < 5 && state == 1; i++)
        state = QualityWin_Pump();
    // 2 means a choice was made, and by then the window has closed itself.
    EXPECT_EQ(state, 2);
    EXPECT_EQ(QualityWin_Window(), nullptr);
    Cbuf_Execute();
    EXPECT_EQ(recCalls, (std::vector<std::string>{"exec|ultra_quality.cfg"}));
}

TEST_F(StartWindows, ConsoleMirrorsTheOutputAndRunsWhatIsTyped)
{
    SysCon_Create(true);
    SysUiWindow *w = SysCon_Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(gv.hWndSysCon, SysUi_WindowId(w));
    uint32_t id = SysUi_WindowId(w);
    testing::internal::CaptureStdout();
    SysCon_Print("^1Red alert^7 in white\n");
    Sys_PumpMessages();

    // Typing only fills the input line; the command is queued by the Return key below.
    Text(id, "rec typed");
    Sys_PumpMessages();
    Key(id, SDL_SCANCODE_RETURN, true);
    Sys_PumpMessages();
    Key(id, SDL_SCANCODE_RETURN, false);
    Sys_PumpMessages();
    const char *command = SysCon_GetCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command, "rec typed\n");
    // The console only hands the line over; moving it to the command buffer is the caller's part,
    // done here by the test.
    Cbuf_AddText(command);
    Cbuf_Execute();
    EXPECT_EQ(recCalls, (std::vector<std::string>{"rec|typed"}));
    EXPECT_NE(std::string(SysCon_GetOutput()).find("Red alert in white\r\n]rec typed\r\n"), std::string::npos)
        << SysCon_GetOutput();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Red alert in white\n]rec typed\n"), std::string::npos) << printed;

    const FsResource *background = FS_FindResource(FS_LoadResourceLibrary(), FS_RES_BITMAP, 101);
    ASSERT_NE(background, nullptr);
    Frame f = ReadFrame(w, 540, 454, "console");
    const uint8_t *want = background->data + ((size_t)60 * background->width + 200) * 4;
    EXPECT_TRUE(f.Near(200, 60, want[0], want[1], want[2], 24));
    // White text: the version label at the top right, the output under it.
    auto white = [](const uint8_t *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    EXPECT_GT(f.Count(306, 6, 228, 20, white), 10);
    EXPECT_GT(f.Count(12, 116, 300, 100, white), 20);
    // ...on the output's dark picture.
    auto darkPixel = [](const uint8_t *p) { return p[0] < 60 && p[1] < 60 && p[2] < 70; };
    // The box has 480 * 80 = 38400 pixels and more than 33600 must be dark, which leaves room for
    // a few lines of text.
    EXPECT_GT(f.Count(12, 300, 480, 80, darkPixel), 480 * 70);
    // Three buttons differ from the picture behind them.
    for (int x : {5 + 36, 82 + 36, 460 + 36}) {
        const uint8_t *behind = background->data + ((size_t)437 * background->width + x) * 4;
        EXPECT_FALSE(f.Near(x - 30, 437, behind[0], behind[1], behind[2], 4)) << x;
    }

    // A fatal error puts the red error line in place of the input line.
    SysCon_SetError("Something broke");
    Frame e = ReadFrame(w, 540, 454, "console_error");
    EXPECT_GT(e.Count(12, 400, 512, 20, Reddish), 20);
    // The same box in the earlier frame has no red, so the red pixels come from the error line.
    EXPECT_EQ(f.Count(12, 400, 512, 20, Reddish), 0);
    SysCon_Destroy();
    EXPECT_EQ(SysCon_Window(), nullptr);
}

// A full output (32767 characters, lines short and long, some wider than the output) is drawn as
// far as it shows: laid out as one text it passed the 16-bit vertex indices of the OpenGL 2 back
// end, and the program aborted. The end of the output stays in view and reads as before.
TEST_F(StartWindows, ConsoleDrawsAFullOutput)
{
    SysCon_Create(true);
    SysUiWindow *w = SysCon_Window();
    ASSERT_NE(w, nullptr);
    SysCon_Button(3); // clear
    const std::string words = "the quick brown fox jumps over the lazy dog ";
    const size_t last = strlen("last\r\n");
    testing::internal::CaptureStdout();
    for (int i = 0;; i++) {
        std::string line = "line " + std::to_string(i) + " ";
        for (int k = 0; k < i % 5; k++)
            line += words + words;
        line += "\n"; // printed as "\r\n"
        if (SysCon_GetOutputCount() + line.size() + 1 + last > 32767)
            break;
        SysCon_Print(line.c_str());
        if (i % 50 == 0)
            Sys_PumpMessages(); // drawn on the way up, as a running program draws it
    }
    // A line without blanks to break at fills the output up to its last character.
    size_t room = 32767 - SysCon_GetOutputCount() - last;
    if (room >= 2)
        SysCon_Print((std::string(room - 2, 'y') + "\n").c_str());
    SysCon_Print("last\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(SysCon_GetOutputCount(), 32767u);
    EXPECT_EQ(std::string(SysCon_GetOutput()).find("line 0 \r\n"), 0u) << "nothing started afresh yet";
    Sys_PumpMessages();
    Frame f = ReadFrame(w, 540, 454, "console_full");
    auto white = [](const uint8_t *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    // Text from the top of the output to its bottom, on the dark picture, inside its width.
    for (int y = 120; y < 370; y += 50)
        EXPECT_GT(f.Count(12, y, 500, 50, white), 40) << y;
    auto darkPixel = [](const uint8_t *p) { return p[0] < 60 && p[1] < 60 && p[2] < 70; };
    EXPECT_GT(f.Count(12, 116, 480, 268, darkPixel), 480 * 268 / 2);
    EXPECT_EQ(f.Count(531, 130, 6, 240, white), 0) << "text beyond the output's right edge";
    // "last" alone on the bottom line: white near its left end only.
    int bottom = 0;
    for (int y = 383; y > 300 && !bottom; y--)
        if (f.Count(12, y, 100, 1, white))
            bottom = y;
    ASSERT_GT(bottom, 350);
    EXPECT_EQ(f.Count(60, bottom - 8, 440, 9, white), 0) << bottom;
    EXPECT_GT(f.Count(12, bottom - 8, 40, 9, white), 5) << bottom;

    // Past the limit the output starts afresh with the new text.
    testing::internal::CaptureStdout();
    SysCon_Print("after the limit\n");
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(SysCon_GetOutput(), "after the limit\r\n");
    Sys_PumpMessages();
    Frame g = ReadFrame(w, 540, 454, "console_afresh");
    EXPECT_GT(g.Count(12, 116, 200, 20, white), 10);
    EXPECT_EQ(g.Count(12, 150, 500, 230, white), 0);
    SysCon_Destroy();
}

// Last: closing ends the message queue for the rest of the process.
TEST_F(StartWindows, ClosingTheCrashWindowEndsTheStartUp)
{
    CrashWin_Create();
    SysUiWindow *w = CrashWin_Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CrashWin_Pump(), 1);
    Frame f = ReadFrame(w, 520, 240, "crash");
    for (int y : {96, 196}) {
        EXPECT_TRUE(f.Near(45, y + 12, 212, 208, 200, 20)) << y;
        EXPECT_TRUE(f.Near(30, y + 12, 255, 255, 255)) << y;
    }
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SysUi_WindowId(w);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(e);
    int state = 1;
    for (int i = 0; i < 5 && state == 1; i++)
        state = CrashWin_Pump();
    // 0 means the start-up is to end, as opposed to 1 for waiting and 2 for a choice.
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(Sys_QuitRequested());
    Cbuf_Execute();
    // Closing is not taken as either choice, so no script is queued.
    EXPECT_TRUE(recCalls.empty());
    CrashWin_Close();
}
