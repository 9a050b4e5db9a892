/*
 * Checks the engine's start, frame and shut-down helpers, from splitting the command line and
 * reading gameinfo.txt to turning clock time into game time. The tests work directly on the
 * globals host, gv and gameInfo: they set the fields a case depends on, call the engine and read
 * the result back from the same globals. The frame tests register their cvars first, and each
 * Engine_Frame call builds on the state left by the one before, so the order of the steps matters.
 * The shut-down test runs in a child process, because it ends by exiting.
 */
#include "cmd_fixture.h"
#include "cvars.h"
#include "engine.h"
#include "host.h"
#include "sys_main.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(Engine, SplitCommandLine)
{
    // Spaces, tabs, line ends, 0x7f and the bytes from 0x80 up seen here separate words, and a run
    // of them counts once. Quotes are ordinary characters, so a quoted path with a space becomes
    // two words. The literal with \x7f is split in two because the compiler would otherwise take
    // the following b as another hex digit.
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
        // The splitter takes a writable buffer, so each line is copied out of its string and given
        // its ending zero.
        std::vector<char> buf(c.line.begin(), c.line.end());
        buf.push_back(0);
        char *argv[64];
        int n = Sys_SplitCommandLine(buf.data(), argv, 64);
        // Has to be an ASSERT: with more words than expected, the loop below would read past the
        // end of c.args.
        ASSERT_EQ(n, (int)c.args.size()) << c.line;
        for (int i = 0; i < n; i++)
            EXPECT_EQ(argv[i], c.args[i]) << c.line;
    }

    // 65 words, w0 to w64, meet 64 slots: the surplus w64 is dropped and the last slot holds w63.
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

    // The elapsed time is limited to 500 ms before the scales apply: 2000 ms at 0.5 gives 250,
    // where scaling first would give 1000 and then 500. Fractions are cut off, so 33 ms at 0.5 is
    // 16.5 and becomes 16.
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
    // The third value shows that more than the last two lengths count, since (10 + 20) / 2 would
    // give 15.
    int lengths[] = {30, 10, 20}, smoothed[] = {30, 20, 20};
    for (int i = 0; i < 3; i++) {
        Engine_AdvanceFrameTime(lengths[i]);
        EXPECT_EQ(host.frameMsec, lengths[i]);
        EXPECT_EQ(host.smoothedMsec, smoothed[i]);
    }
    // Real time adds the raw lengths, 30 + 10 + 20; the smoothed ones would add up to 70.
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
        // Entering the UI saves the old focus in gv.savedFocus. Leaving it restores that value and
        // resets the saved one to FOCUS_GAME, whatever it was.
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
    // Game time moves on only with the game in focus, so the checks on gv.time below depend on
    // this.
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
    // These globals outlive the test, so they are put back for the ones that follow.
    gv.focus = FOCUS_GAME;
    host.resourcesRegistered = false;
    Cvar_Shutdown();
}

using EngineGameInfo = CmdFixture;

TEST_F(EngineGameInfo, KeysAndVersions)
{
    // Keys match in any case, may share a line and may come in any order. A key that is absent
    // reads as 0 or empty, so nothing may carry over from the case before. In tenths, 1.96 is 19.6
    // and rounds to 20, giving 2.0, while 0.04 is 0.4 and rounds to 0. 214748368 makes 2147483680
    // tenths, just above the int limit of 2147483647.
    struct Case {
        const char *text;
        int major, minor, gameMajor, gameMinor;
        const char *game;
    } cases[] = {
        {"game \"My Game\"\nversion 1.0\ngameversion 2.5\n", 1, 0, 2, 5, "My Game"},
        // Taken to the nearest tenth: 1.3f and 1.8f lie just below their texts.
        {"version 1.3 gameversion 1.8", 1, 3, 1, 8, ""},
        {"version 1.96 gameversion 0.04", 2, 0, 0, 0, ""},
        {"VERSION 1.5 // the rest is a comment\nGame x", 1, 5, 0, 0, "x"},
        {"version 2.0 unknown skipped game last", 2, 0, 0, 0, "last"},
        {"game", 0, 0, 0, 0, ""},
        // Refused with a warning: no finite number from 0 up, or tenths beyond
        // the int range.
        {"version 1e30 gameversion -1", 0, 0, 0, 0, ""},
        {"version nan gameversion inf", 0, 0, 0, 0, ""},
        {"version -0.5 gameversion 214748368", 0, 0, 0, 0, ""},
        {"version 21474836 gameversion 0.1", 21474836, 0, 0, 1, ""},
    };
    for (const Case &c : cases) {
        testutil::WriteFile(GamePath("gameinfo.txt"), c.text);
        // Loading succeeds even where a version is refused; only the refused number stays at 0.
        ASSERT_TRUE(Engine_LoadGameInfo()) << c.text;
        EXPECT_EQ(gameInfo.versionMajor, c.major) << c.text;
        EXPECT_EQ(gameInfo.versionMinor, c.minor) << c.text;
        EXPECT_EQ(gameInfo.gameVersionMajor, c.gameMajor) << c.text;
        EXPECT_EQ(gameInfo.gameVersionMinor, c.gameMinor) << c.text;
        EXPECT_STREQ(gameInfo.game, c.game) << c.text;
    }

    testutil::WriteFile(GamePath("gameinfo.txt"), "gamedir mymod author Me gamedll dlls/g.dll cldll dlls/c.dll "
                                                  "local local_x.txt game G");
    ASSERT_TRUE(Engine_LoadGameInfo());
    EXPECT_STREQ(gameInfo.gamedir, "mymod");
    EXPECT_STREQ(gameInfo.author, "Me");
    EXPECT_STREQ(gameInfo.gamedll, "dlls/g.dll");
    EXPECT_STREQ(gameInfo.cldll, "dlls/c.dll");
    EXPECT_STREQ(gameInfo.local, "local_x.txt");
    EXPECT_STREQ(gameInfo.game, "G");

    // A value longer than 127 characters keeps its first 127.
    std::string author(200, 'a');
    testutil::WriteFile(GamePath("gameinfo.txt"), "author " + author);
    ASSERT_TRUE(Engine_LoadGameInfo());
    EXPECT_EQ(std::string(gameInfo.author), author.substr(0, 127));

    // With the file gone the load must report failure, unlike the file with a lone key above,
    // which still loads.
    unlink(GamePath("gameinfo.txt").c_str());
    EXPECT_FALSE(Engine_LoadGameInfo());
}

// A fatal error can come before any service has started: the shut-down must get through all
// its steps, and run only once however often it is asked for.
TEST(EngineDeathTest, ShutdownOfNothingRunsOnce)
{
    // This style starts the test program anew for the child and runs just this test there, so no
    // service begun by an earlier test is present.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second request must not print the success line again, which the search from first + 1
    // checks. The verdict goes to stderr because that is the stream EXPECT_EXIT matches; on
    // failure the captured output is printed there instead.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStdout();
            Engine_Shutdown(true);
            Engine_Shutdown(false);
            std::string out = testing::internal::GetCapturedStdout();
            size_t first = out.find("...shutting down engine: success\n");
            bool once = first != std::string::npos && out.find("Shutting down game\n") != std::string::npos &&
                        out.find("...shutting down engine: success\n", first + 1) == std::string::npos;
            fprintf(stderr, once ? "shut down once\n" : "%s", out.c_str());
            _exit(once ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "shut down once");
}
