// The start-up choices of the real program in batch mode: the first run answers
// the quality choice with medium, a run after an unclean exit answers crash
// recovery with normal mode.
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
