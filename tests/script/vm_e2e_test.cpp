// The real program: the script VM starts, runs console code and script files from the game
// folder, and shuts down without leaks.
#include "support/testutil.h"
#include <gtest/gtest.h>

using namespace testutil;

TEST(VmEndToEnd, ConsoleCodeAndScriptFilesRun)
{
    Install inst;
    MakeDirs(inst.Path("base/scripts"));
    WriteFile(inst.Path("base/scripts/probe.lua"), "ConPrint('from ' .. 'file ' .. tostring(math.floor(2.5)))\n");
    // Quoted as typed on a shell: the command tokenizer splits at parentheses otherwise.
    RunResult r = RunEngine(inst, {"-log", "+com_cheats", "1", "+lua", "\"ConPrint('hi')\"", "+lua",
                                   "\"dofile('probe.lua')\"", "+lua", "\"ConPrint(type(io))\"", "+quit"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Initializing VM\n", "...binding classes: success\n", "\nhi\n", "from file 2\n",
                                   "\nnil\n", "...closing global state: success\n"}))
        << r.output;
    std::string log = ReadFile(inst.Path("Dravikon.log"));
    EXPECT_NE(log.find("No memory leaks detected\n"), std::string::npos) << log;
}
