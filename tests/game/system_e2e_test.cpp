// A real start: the system report in the log and the end of the message queue as the quit.
#include "support/testutil.h"
#include <gtest/gtest.h>
#include <regex>

using namespace testutil;

TEST(SystemE2E, ReportAndQuitOnSigterm)
{
    Install inst;
    RunOptions opt;
    opt.sigtermAfterOutput = {kStartedLine};
    RunResult r = RunEngine(inst, {"-log", "-anotherinstance"}, opt);
    EXPECT_EQ(r.exitCode, 0) << r.output;

    std::string log = ReadFile(inst.Path("Dravikon.log"));
    EXPECT_NE(log.find("FS_Startup: original game\n"), std::string::npos) << log;
    std::regex report("\n------ Sys_Init ------\n"
                      "CPU speed:\t[0-9]+\\.[0-9] MHz[^\n]*\n"
                      "Memory:\t\t[0-9]+ Mb\n"
                      "OS version:\tLinux [^\n]+\n"
                      "User name:\t[^\n]+\n");
    EXPECT_TRUE(std::regex_search(log, report)) << log;

    // The orderly quit ran to its end: memory report, then the shut-down banner closes the log.
    const std::string rule(65, '=');
    std::regex ending("No memory leaks detected\n" + rule + "\n\tDravikon shutdown at [^\n]+ \n" + rule + "$");
    EXPECT_TRUE(std::regex_search(log, ending)) << log;
    EXPECT_FALSE(FileExists(inst.Path("base/running.ini")));
}
