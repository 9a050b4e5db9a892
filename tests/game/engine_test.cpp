#include "cvars.h"
#include "engine.h"
#include "sys_main.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(Engine, SplitCommandLine)
{
    struct Case {
        std::string line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"-log +map x", {"-log", "+map", "x"}},
        {"a\tb\r\nc", {"a", "b", "c"}},
        {"\"C:\\Program Files\\x\"", {"\"C:\\Program", "Files\\x\""}},
        {"a\x7f" "b", {"a", "b"}},
        {"caf\xc3\xa9 x\x80y", {"caf", "x", "y"}},
    };
    for (const Case &c : cases) {
        std::vector<char> buf(c.line.begin(), c.line.end());
        buf.push_back(0);
        char *argv[64];
        int n = Sys_SplitCommandLine(buf.data(), argv, 64);
        ASSERT_EQ(n, (int)c.args.size()) << c.line;
        for (int i = 0; i < n; i++)
            EXPECT_EQ(argv[i], c.args[i]) << c.line;
    }

    std::string many;
    for (int i = 0; i < 65; i++)
        many += "w" + std::to_string(i) + " ";
    std::vector<char> buf(many.begin(), many.end());
    buf.push_back(0);
    char *argv[64];
    EXPECT_EQ(Sys_SplitCommandLine(buf.data(), argv, 64), 64);
    EXPECT_STREQ(argv[63], "w63");
}

TEST(Engine, FrameMsecAndSmoothing)
{
    Cvar_Init();
    Cvar *scale = Cvar_Register("com_timeScale", "1", CVAR_CHEAT);
    gv.timeScale = 1.0f;

    struct Case {
        const char *comScale;
        float gameScale;
        int elapsed;
        int msec;
    } msecCases[] = {
        {"1", 1.0f, 16, 16}, {"1", 1.0f, 2000, 500}, {"0.5", 1.0f, 2000, 250},
        {"1", 0.5f, 33, 16}, {"2", 1.0f, 0, 0},      {"0.3", 1.0f, 10, 3},
    };
    for (const Case &c : msecCases) {
        Cvar_ForceSet("com_timeScale", c.comScale);
        gv.timeScale = c.gameScale;
        EXPECT_EQ(Engine_FrameMsec(c.elapsed), c.msec) << c.comScale << " " << c.elapsed;
    }
    Cvar_ForceSet("com_timeScale", "1");
    gv.timeScale = 1.0f;

    // Starting unaveraged: 30, 10, 20 ms give 30, 20, 20.
    host.smoothedMsec = 0;
    host.realtime = 0;
    int lengths[] = {30, 10, 20}, smoothed[] = {30, 20, 20};
    for (int i = 0; i < 3; i++) {
        Engine_AdvanceFrameTime(lengths[i]);
        EXPECT_EQ(host.frameMsec, lengths[i]);
        EXPECT_EQ(host.smoothedMsec, smoothed[i]);
    }
    EXPECT_EQ(host.realtime, 60);
    (void)scale;
    Cvar_Shutdown();
}

TEST(Engine, UIFocusPushPop)
{
    struct Case {
        int before;
        int savedAfterPush;
        int afterPop;
    } cases[] = {{FOCUS_GAME, FOCUS_GAME, FOCUS_GAME},
                 {FOCUS_PAUSED, FOCUS_PAUSED, FOCUS_PAUSED},
                 {FOCUS_GAME_PARTIAL, FOCUS_GAME_PARTIAL, FOCUS_GAME_PARTIAL}};
    for (const Case &c : cases) {
        gv.focus = c.before;
        Engine_SetUIFocus(true);
        EXPECT_EQ(gv.focus, FOCUS_UI);
        EXPECT_EQ(gv.savedFocus, c.savedAfterPush);
        Engine_SetUIFocus(false);
        EXPECT_EQ(gv.focus, c.afterPop);
        EXPECT_EQ(gv.savedFocus, FOCUS_GAME);
    }
}

TEST(Engine, FrameCountdownAndFirstFrame)
{
    Cvar_Init();
    Cvar_Register("com_timeScale", "1", CVAR_CHEAT);
    Cvar_Register("com_maxfps", "500", CVAR_ARCHIVE);
    gv.timeScale = 1.0f;
    gv.focus = FOCUS_GAME;
    host.resourcesRegistered = true;
    host.levelRunning = false;

    // The first frame only does its timing.
    host.firstFrame = true;
    host.frameStartTime = host.lastEventTime = 0;
    Engine_Frame();
    EXPECT_FALSE(host.firstFrame);
    EXPECT_FLOAT_EQ(gv.frametime, 0.01f);

    // A clock reading below the frame start restarts the wait from the reading.
    host.frameStartTime = 0x7FFFFFF0;
    Engine_Frame();
    EXPECT_LE(host.frameStartTime, host.lastEventTime);
    EXPECT_LT(host.frameStartTime, 0x7FFFFFF0);

    // After a level start: four frames at frame time 0 with game time standing.
    host.levelStartCountdown = 4;
    gv.time = 5.0f;
    for (int i = 0; i < 4; i++) {
        Engine_Frame();
        EXPECT_EQ(host.smoothedMsec, 0) << i;
        EXPECT_FLOAT_EQ(gv.frametime, 0.0f) << i;
        EXPECT_FLOAT_EQ(gv.time, 5.0f) << i;
    }
    EXPECT_EQ(host.levelStartCountdown, 0);
    // The next frame counts real time, unaveraged.
    Engine_Frame();
    EXPECT_GT(host.frameMsec, 0);
    EXPECT_EQ(host.smoothedMsec, host.frameMsec);
    EXPECT_GT(gv.time, 5.0f);

    // Paused or in the UI, game time stands.
    for (int focus : {FOCUS_PAUSED, FOCUS_UI}) {
        gv.focus = focus;
        float before = gv.time;
        Engine_Frame();
        EXPECT_FLOAT_EQ(gv.time, before) << focus;
    }
    gv.focus = FOCUS_GAME;
    host.resourcesRegistered = false;
    Cvar_Shutdown();
}
