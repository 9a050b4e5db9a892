// The log file: only with "-log", its banners, its levels and a deep working directory.
#include "common.h"
#include "engine.h"
#include "log.h"
#include "support/testutil.h"
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unistd.h>

using namespace testutil;

// Each test runs inside its own temporary directory, because the log is looked for in the working
// directory of the process.
class LogTest : public testing::Test {
protected:
    TempDir dir;
    char old[4096];
    void SetUp() override
    {
        ASSERT_TRUE(getcwd(old, sizeof(old)));
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    void TearDown() override
    {
        // The tests have already closed the log by now, so this also needs a second Log_Close to
        // be harmless.
        Log_Close();
        gv.logEnabled = 0;
        // The old directory is restored before the dir member is destroyed, and later tests start
        // from where they expect.
        ASSERT_EQ(chdir(old), 0);
    }
};

TEST_F(LogTest, NothingWithoutTheSwitch)
{
    gv.logEnabled = 0;
    Log_Open();
    Log_Printf("a %d\n", 1);
    Log_PrintfLevel(LOG_ERROR, "b\n");
    Log_WriteText("c\n");
    debug_printf("d\n");
    Log_Close();
    EXPECT_FALSE(FileExists(dir.path + "/Dravikon.log"));
}

TEST_F(LogTest, BannersAndLevels)
{
    gv.logEnabled = 1;
    Log_Open();
    Log_PrintfLevel(LOG_PLAIN, "plain %d\n", 0);
    Log_PrintfLevel(LOG_WARNING, "warn\n");
    Log_PrintfLevel(LOG_ERROR, "err\n");
    Log_PrintfLevel(LOG_SYS_MESSAGE, "msg\n");
    Log_PrintfLevel(LOG_SYS_ERROR, "fatal");
    Log_PrintfLevel(7, "|other");
    Log_WriteText("\n100%s unformatted\n");
    debug_printf("value %d\n", 5);
    Log_Close();
    // Must leave no trace: the pattern below has to match the whole file, so one extra line would
    // fail it.
    Log_Printf("after close\n");

    std::string log = ReadFile(dir.path + "/Dravikon.log");
    const std::string rule(65, '=');
    const std::string when = "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{2}/[A-Za-z]+/[0-9]{4} [A-Za-z]+";
    // A level without a name, 7 here, adds no prefix, and Log_WriteText passes "%s" through
    // unformatted.
    std::regex shape(rule + "\n\tDravikon started at " + when + " \n" + rule + "\n" +
                     "plain 0\n"
                     "WARNING: warn\n"
                     "ERROR: err\n"
                     "SYS_MESSAGE: msg\n"
                     "\n\n---------- SYS_ERROR ----------\nfatal"
                     "\\|other"
                     "\n100%s unformatted\n"
                     "DEBUG: value 5\n" +
                     rule + "\n\tDravikon shutdown at " + when + " \n" + rule);
    EXPECT_TRUE(std::regex_match(log, shape)) << log;
}

TEST_F(LogTest, LongTextIsCut)
{
    gv.logEnabled = 1;
    Log_Open();
    std::string big(9000, 'x');
    Log_Printf("%s", big.c_str());
    Log_Close();
    std::string log = ReadFile(dir.path + "/Dravikon.log");
    // The text has no newline, so the closing banner follows the cut directly: 8191 of the 9000
    // characters survive, then 65 equals signs.
    EXPECT_NE(log.find(std::string(8191, 'x') + std::string(65, '=')), std::string::npos);
    EXPECT_EQ(log.find(std::string(8192, 'x')), std::string::npos);
}

TEST_F(LogTest, DeepWorkingDirectory)
{
    std::string deep = dir.path;
    // Six levels of 61 characters each add 366, which passes 255 whatever the length of the
    // temporary path.
    for (int i = 0; i < 6; i++)
        deep += "/" + std::string(60, 'd');
    MakeDirs(deep);
    ASSERT_GT(deep.size(), 255u);
    ASSERT_EQ(chdir(deep.c_str()), 0);
    gv.logEnabled = 1;
    Log_Open();
    Log_Printf("deep\n");
    Log_Close();
    EXPECT_NE(ReadFile(deep + "/Dravikon.log").find("\ndeep\n"), std::string::npos);
}
