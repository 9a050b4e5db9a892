// The real program on an X server: Escape over the demo level opens the sample client's menu,
// drawn by the renderer into the main window, as a grab of the X screen shows; a click on it
// plays the toolkit's click, and its pages work from the keyboard alone.
#include "support/testutil.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace testutil;

// Waits for the focus and the level, then presses Escape until the menu's panel shows: dark
// blue inside a lighter border (800 x 600: x 19..780, y 75..525), over whatever the level
// draws behind it. The first Escape may only end the loading screen's wait, and each Escape
// toggles the menu: after a press, watch the frames for a while before pressing again.
struct MenuOnScreen {
    bool focused = false, started = false, read = false, drawn = false;
    int before[3] = {0, 0, 0}, inside[3] = {0, 0, 0}, edge[3] = {0, 0, 0};

    void Open(XClient &x, const Install &inst)
    {
        focused = x.WaitForFocus(15000);
        for (int waited = 0; focused && !started && waited < 20000; waited += 100) {
            started = ReadFile(inst.Path("Dravikon.log")).find("Game started\n") != std::string::npos;
            usleep(100000);
        }
        // SDL reports the focus a moment after the X server gave it.
        usleep(800000);
        read = x.Pixel(170, 480, before);
        for (int attempt = 0; attempt < 4 && read && !drawn; attempt++) {
            x.Press(0xff1b); // Escape
            for (int waited = 0; read && !drawn && waited < 6000; waited += 100) {
                usleep(100000);
                read = x.Pixel(170, 480, inside) && x.Pixel(300, 75, edge);
                int change = 0;
                for (int i = 0; i < 3; i++)
                    change += abs(inside[i] - before[i]);
                drawn = read && inside[2] > inside[0] && change > 24 &&
                        edge[0] + edge[1] + edge[2] > inside[0] + inside[1] + inside[2];
            }
        }
    }
};

static RunOptions OnX(const std::string &display)
{
    RunOptions opt;
    opt.env = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display};
    return opt;
}

// Escape draws the menu. The cursor starts in the middle of the screen (400, 300), on the main
// page's "Settings" button. Its picture, drawn 64 x 64 centred there, has the arrow's tip in the
// middle: the arrow's white lies right of and below the tip, nothing of it up or left. A left
// click there opens the settings page with the button's click, a sound the level registered;
// with s_show 1 every started sound is printed.
TEST(MenuE2E, EscapeDrawsTheMenuAndAClickAtTheCursorsTipPlaysItsSound)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X server";
    XClient x;
    if (!x.display)
        GTEST_SKIP() << "no X test extension client";
    Install inst;
    // Full screen: with no window manager the window takes the keyboard focus itself.
    Process p = StartEngine(inst,
                            {"-log", "-anotherinstance", "+r_fullscreen", "1", "+com_cheats", "1", "+s_show", "1",
                             "+level", "demo"},
                            OnX(getenv("DISPLAY")));
    MenuOnScreen menu;
    menu.Open(x, inst);
    bool played = false, grabbed = false;
    int white[2][2] = {{0, 0}, {0, 0}}; // [below][right] of the cursor position
    if (menu.drawn) {
        usleep(500000);
        std::vector<uint8_t> px;
        grabbed = x.Grab(368, 268, 64, 64, px);
        for (int row = 0; grabbed && row < 64; row++)
            for (int col = 0; col < 64; col++) {
                const uint8_t *c = &px[(size_t(row) * 64 + col) * 3];
                white[row >= 32][col >= 32] += c[0] > 238 && c[1] > 238 && c[2] > 238;
            }
        x.Click();
        for (int waited = 0; !played && waited < 5000; waited += 100) {
            usleep(100000);
            played = ReadFile(inst.Path("Dravikon.log")).find(" : kgui/click1.wav\n") != std::string::npos;
        }
    }
    RunResult r = FinishEngine(p, 30000, 1000);
    ASSERT_TRUE(menu.focused) << r.output;
    ASSERT_TRUE(menu.started) << r.output;
    ASSERT_TRUE(menu.read);
    EXPECT_TRUE(menu.drawn) << menu.inside[0] << "," << menu.inside[1] << "," << menu.inside[2] << " over "
                            << menu.before[0] << "," << menu.before[1] << "," << menu.before[2];
    EXPECT_GT(menu.edge[0] + menu.edge[1] + menu.edge[2], menu.inside[0] + menu.inside[1] + menu.inside[2]);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")),
                        {"Loading: \"textures/kgui/highlight.k2t\"\n", "Game started\n",
                         "...shutting down engine: success\n"}));
    ASSERT_TRUE(menu.drawn);
    ASSERT_TRUE(grabbed);
    EXPECT_GT(white[1][1], 50);
    EXPECT_EQ(white[0][0] + white[0][1] + white[1][0], 0);
    EXPECT_TRUE(played) << r.output;
    EXPECT_EQ(r.output.find("not registered"), std::string::npos) << r.output;
}

// The settings and key-binding pages with the keyboard alone, on an X server of the test's
// own: Enter on a row acts once, as one click would. The menu opens with the cursor in the
// middle of the screen, on "Settings", which so has the focus.
TEST(MenuE2E, EnterOnSettingsAndBindingRowsActsOnce)
{
    testutil::Xvfb server;
    if (server.display.empty())
        GTEST_SKIP() << "no Xvfb";
    XClient x(server.display.c_str());
    if (!x.display)
        GTEST_SKIP() << "no X test extension client";
    Install inst;
    Process p = StartEngine(inst, {"-log", "-anotherinstance", "+r_fullscreen", "1", "+level", "demo"},
                            OnX(server.display));
    MenuOnScreen menu;
    menu.Open(x, inst);
    // Keys with time for a frame or two between them; a page switch fades for 0.2 s.
    auto keys = [&](unsigned long keysym, int times) {
        for (int i = 0; i < times; i++) {
            x.Press(keysym);
            usleep(150000);
        }
    };
    const unsigned long tab = 0xff09, enter = 0xff0d, escape = 0xff1b;
    // The Apply button of both pages, where the main page shows the bare frame.
    int mainPage[3] = {0, 0, 0}, settingsPage[3] = {0, 0, 0};
    bool read = menu.drawn && x.Pixel(250, 430, mainPage);
    if (read) {
        usleep(500000);
        keys(enter, 1); // "Settings"
        usleep(1000000);
        read = x.Pixel(250, 430, settingsPage);
        keys(tab, 2); // the list, then its "Resolution" row
        keys(enter, 1);
        keys(tab, 8); // the other seven rows, then Apply
        keys(enter, 1);
        keys(escape, 1); // the main page, the focus still on the settings page's Apply
        usleep(1000000);
        keys(tab, 5); // Resume, Save, Load, Settings, Key bindings
        keys(enter, 1);
        usleep(1000000);
        keys(tab, 8);   // the list, then down to "Use"
        keys(enter, 2); // selects the row, then waits for a key
        keys(0x6b, 1);  // "k"
        keys(tab, 4);   // the last three rows, then Apply
        keys(enter, 1);
        usleep(500000);
    }
    RunResult r = FinishEngine(p, 30000, 1000);
    ASSERT_TRUE(menu.focused) << r.output;
    ASSERT_TRUE(menu.started) << r.output;
    ASSERT_TRUE(menu.drawn);
    ASSERT_TRUE(read);
    EXPECT_GT(settingsPage[2], mainPage[2] + 10) << "no page with an Apply button came up";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string config = ReadFile(inst.Path("base/config.cfg"));
    EXPECT_TRUE(InOrder(config, {"bind k \"+use\"\n"})) << config;
    EXPECT_EQ(config.find("ENTER \"+use\""), std::string::npos) << config;
    EXPECT_EQ(config.find("MOUSE1 \"+use\""), std::string::npos) << config;
    EXPECT_NE(config.find("\nr_displayWidth \"1024\"\n"), std::string::npos) << config;
    EXPECT_NE(config.find("\nr_displayHeight \"768\"\n"), std::string::npos) << config;
}
