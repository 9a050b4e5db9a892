// The real program on an X server: Escape over the demo level opens the sample client's menu,
// drawn by the renderer into the main window, as a grab of the X screen shows.
#include "support/testutil.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace testutil;

TEST(MenuE2E, EscapeOverTheLevelDrawsTheMenu)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X server";
    XClient x;
    if (!x.display)
        GTEST_SKIP() << "no X test extension client";
    Install inst;
    RunOptions opt;
    opt.env = {"SDL_VIDEODRIVER=x11", std::string("DISPLAY=") + getenv("DISPLAY")};
    // Full screen: with no window manager the window takes the keyboard focus itself.
    Process p = StartEngine(inst, {"-log", "-anotherinstance", "+r_fullscreen", "1", "+level", "demo"}, opt);
    bool focused = x.WaitForFocus(15000);
    bool started = false;
    for (int waited = 0; focused && !started && waited < 20000; waited += 100) {
        started = ReadFile(inst.Path("Dravikon.log")).find("Game started\n") != std::string::npos;
        usleep(100000);
    }
    // SDL reports the focus a moment after the X server gave it.
    usleep(800000);
    int before[3] = {0, 0, 0}, inside[3] = {0, 0, 0}, edge[3] = {0, 0, 0};
    bool read = x.Pixel(170, 480, before);
    // The menu's panel is dark blue inside a lighter border (800 x 600: x 160..640, y 105..495),
    // over whatever the level draws behind it. The first Escape may only end the loading
    // screen's wait, and each Escape toggles the menu: after a press, watch the frames for a
    // while before pressing again.
    bool drawn = false;
    for (int attempt = 0; attempt < 4 && read && !drawn; attempt++) {
        x.Press(0xff1b); // Escape
        for (int waited = 0; read && !drawn && waited < 6000; waited += 100) {
            usleep(100000);
            read = x.Pixel(170, 480, inside) && x.Pixel(300, 105, edge);
            int change = 0;
            for (int i = 0; i < 3; i++)
                change += abs(inside[i] - before[i]);
            drawn = read && inside[2] > inside[0] && change > 24 &&
                    edge[0] + edge[1] + edge[2] > inside[0] + inside[1] + inside[2];
        }
    }
    RunResult r = FinishEngine(p, 30000, 1000);
    ASSERT_TRUE(focused) << r.output;
    ASSERT_TRUE(started) << r.output;
    ASSERT_TRUE(read);
    EXPECT_TRUE(drawn) << inside[0] << "," << inside[1] << "," << inside[2] << " over " << before[0] << ","
                       << before[1] << "," << before[2];
    EXPECT_GT(edge[0] + edge[1] + edge[2], inside[0] + inside[1] + inside[2]);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")),
                        {"Loading: \"textures/kgui/highlight.k2t\"\n", "Game started\n",
                         "...shutting down engine: success\n"}));
}
