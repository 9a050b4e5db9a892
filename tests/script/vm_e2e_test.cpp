// The real program: the script VM starts, runs console code and script files from the game
// folder, and shuts down without leaks.
#include "support/testutil.h"
#include <chrono>
#include <gtest/gtest.h>

using namespace testutil;

TEST(VmEndToEnd, ConsoleCodeAndScriptFilesRun)
{
    Install inst;
    MakeDirs(inst.Path("base/scripts"));
    WriteFile(inst.Path("base/scripts/probe.lua"), "ConPrint('from ' .. 'file ' .. tostring(math.floor(2.5)))\n");
    // Each code text is one shell word, so it reaches lua as one argument.
    RunResult r = RunEngine(inst, {"-log", "+com_cheats", "1", "+lua", "ConPrint('hi')", "+lua", "dofile('probe.lua')",
                                   "+lua", "ConPrint(type(io))", "+quit"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Initializing VM\n", "...binding classes: success\n", "\nhi\n", "from file 2\n",
                                   "\nnil\n", "...closing global state: success\n"}))
        << r.output;
    std::string log = ReadFile(inst.Path("Dravikon.log"));
    EXPECT_NE(log.find("No memory leaks detected\n"), std::string::npos) << log;
}

// In a running level: console code sees the player as `this`, a script think function gets
// its actor, the timer fires, and FirstFrame runs once per level in a game.
TEST(VmEndToEnd, ConsoleCodeThinkAndTimerInARunningLevel)
{
    Install inst;
    MakeDirs(inst.Path("base/scripts"));
    WriteFile(inst.Path("base/scripts/vmlevel.lua"),
              "function CreateWorld() world().levelType = 1 end\n"
              "function CreateActors() CreateActor('info_player_start') CreateActor('sample_prop') end\n"
              "function FirstFrame() ConPrint('first frame') end\n"
              "function InitState()\n"
              "  local crate = FindActorByClassName(actor(), 'sample_prop')\n"
              "  crate.think = 'CrateThink' crate.nextthink = globalvars().time + 0.2\n"
              "  SetTimer('Tick', 0.3)\n"
              "end\n"
              "function CrateThink(a) ConPrint('think ' .. tostring(IsNull(a)) .. ' ' .. a.classname) end\n"
              "ticks = ticks or 0 -- kept across the reload\n"
              "function Tick()\n"
              "  ticks = ticks + 1\n"
              "  if ticks == 2 then ConsoleCommand('lua \"ConPrint(\\'hi \\' .. tostring(this))\"') end\n"
              "  if ticks == 3 then ConsoleCommand('level vmlevel') end\n"
              "  if ticks == 5 then ConsoleCommand('quit') end\n"
              "end\n");
    RunOptions opt;
    opt.timeoutMs = 40000;
    RunResult r = RunEngine(inst, {"-log", "-anotherinstance", "+com_cheats", "1", "+level", "vmlevel"}, opt);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Game started\n", "first frame\n", "think false sample_prop\n", "hi ",
                                   "Game started\n", "think false sample_prop\n"}))
        << r.output;
    size_t first = r.output.find("first frame\n");
    EXPECT_EQ(r.output.find("first frame\n", first + 1), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("VM ERROR"), std::string::npos) << r.output;
}

// Scripts have no time limit, but a pending quit ends one that runs on, its own pcall or not:
// SIGTERM is then the orderly quit, config.cfg written and "running.ini" gone.
TEST(VmEndToEnd, SigtermEndsAScriptThatNeverReturns)
{
    struct Case {
        const char *what, *script;
    } cases[] = {
        {"InitState loops", "function InitState() ConPrint('looping') while true do end end\n"},
        {"a deferred call loops under pcall",
         "function InitState() CallFunction('Spin', 0) end\n"
         "function Spin() ConPrint('looping') while true do pcall(function() while true do end end) end end\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Install inst;
        WriteFile(inst.Path("base/scripts/spin.lua"),
                  std::string("function CreateWorld() world().levelType = 1 end\n"
                              "function CreateActors() end\n") +
                      c.script);
        RunOptions opt;
        std::chrono::steady_clock::time_point sent;
        opt.sigtermAfterOutput = {"Game started\n", "looping\n"};
        opt.sigtermWhen = [&](const std::string &) {
            sent = std::chrono::steady_clock::now();
            return true;
        };
        RunResult r = RunEngine(inst, {"-anotherinstance", "+level", "spin"}, opt);
        long ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent)
                      .count();
        ASSERT_EQ(r.exitCode, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
        // Well within a second on a quiet machine; the bound leaves room for a loaded one.
        EXPECT_LT(ms, 5000);
        EXPECT_EQ(Count(r.output, "Script stopped: the program is quitting\n"), 1) << r.output;
        EXPECT_EQ(r.output.find("VM ERROR"), std::string::npos) << r.output;
        EXPECT_FALSE(FileExists(inst.Path("base/running.ini")));
        EXPECT_TRUE(FileExists(inst.Path("base/config.cfg")));
        printf("%s: quit %ld ms after SIGTERM\n", c.what, ms);
    }
}
