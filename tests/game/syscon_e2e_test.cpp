// The start-up choices of the real program in batch mode: the first run answers
// the quality choice with medium, a run after an unclean exit answers crash
// recovery with normal mode. Then the system console window of a run on an X
// server.
#include "support/testutil.h"
#include <gtest/gtest.h>

using namespace testutil;

TEST(StartupChoices, FirstRunThenCrashRecovery)
{
    Install inst;
    RunResult first = RunEngine(inst, {"+quit"});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(InOrder(first.output, {"[Dravikon: First Run] Select the graphics quality\n", "medium_quality.cfg"}))
        << first.output;
    EXPECT_EQ(first.output.find("[Dravikon: Crash Recovery]"), std::string::npos);
    EXPECT_FALSE(FileExists(inst.Path("base/running.ini")));

    // What a run that did not end leaves behind.
    WriteFile(inst.Path("base/running.ini"), "");
    RunResult second = RunEngine(inst, {"-anotherinstance", "+quit"});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("[Dravikon: Crash Recovery] The game did not "
                                 "end properly last time\n"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("[Dravikon: First Run]"), std::string::npos);
    EXPECT_EQ(second.output.find("safemode.cfg"), std::string::npos);
    EXPECT_FALSE(FileExists(inst.Path("base/running.ini")));
}

// Out of batch mode the system console window shows beside the main window and mirrors every
// print: eight listings of the variables behind the start-up's output (far more than the
// OpenGL 2 back end's 16-bit vertex indices took when it was laid out as one text) end the
// program only through the quit.
TEST(SystemConsole, HoldsALongOutput)
{
    Xvfb x;
    if (x.display.empty())
        GTEST_SKIP() << "no Xvfb";
    Install inst;
    WriteFile(inst.Path("base/config.cfg"), "com_firstRun \"0\"\n");
    RunOptions opt;
    // A name without "=" takes the variable out of the environment (glibc's putenv).
    opt.env = {"DRAVIKON_BATCH", "SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display};
    opt.timeoutMs = 60000;
    std::vector<std::string> args = {"-anotherinstance"};
    for (int i = 0; i < 8; i++)
        args.push_back("+cvarlist");
    for (const char *a : {"+wait", "100", "+quit"})
        args.push_back(a);
    RunResult r = RunEngine(inst, args, opt);
    EXPECT_EQ(r.exitCode, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
    EXPECT_EQ(Count(r.output, " variable(s)\n"), 8);
    EXPECT_NE(r.output.find("...destroying console: success\n"), std::string::npos);
    EXPECT_FALSE(FileExists(inst.Path("base/running.ini")));
}
