// The real program started as a new user would: from any folder, with refused starts, odd
// command lines and start-up scripts that misbehave.
#include "support/testutil.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testutil;

static bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Game folders, libraries, running.ini and the log belong to the installation, not to the
// folder the program was started from.
TEST(Install, RunsFromAnyFolder)
{
    Install inst;
    TempDir elsewhere;
    RunOptions opt;
    opt.cwd = elsewhere.path;
    RunResult r = RunEngine(inst, {"-log", "-anotherinstance", "+quit"}, opt);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")), {"FS_Startup: original game\n", "Loading: glraster.dll\n",
                                                             "Loading: dlls/game.dll\n", "Writing config.cfg\n"}));
    EXPECT_TRUE(FileExists(inst.Path("base/config.cfg")));
    EXPECT_FALSE(FileExists(elsewhere.path + "/Dravikon.log"));
    EXPECT_FALSE(FileExists(elsewhere.path + "/base"));
}

TEST(Install, RefusedStartsExitWithOne)
{
    struct Case {
        const char *what;
        std::vector<std::string> args;
        const char *remove; // installation file or folder taken away first, or nullptr
        const char *message;
    } cases[] = {
        {"no game folder", {"-anotherinstance", "+quit"}, "base", "Failed to initialize filesystem!"},
        {"no gameinfo.txt", {"-anotherinstance", "+quit"}, "base/gameinfo.txt", "Couldn't load gameinfo.txt"},
        {"unknown -game", {"-anotherinstance", "-game", "nosuch", "+quit"}, nullptr, "Failed to initialize filesystem!"},
    };
    for (const Case &c : cases) {
        Install inst;
        if (c.remove) {
            ASSERT_EQ(rename(inst.Path(c.remove).c_str(), inst.Path("gone").c_str()), 0) << c.what;
        }
        RunResult r = RunEngine(inst, c.args);
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.output;
        EXPECT_TRUE(Contains(r.output, c.message)) << c.what << "\n" << r.output;
    }
}

// "-game" with no folder behind it warns and runs the original game.
TEST(Install, GameSwitchWithoutFolder)
{
    struct Case {
        std::vector<std::string> args;
        bool runsOn; // ended by SIGTERM once started
    } cases[] = {
        {{"-log", "-anotherinstance", "-game", "+com_modname", "+quit"}, false},
        {{"-log", "-anotherinstance", "-game"}, true},
    };
    for (const Case &c : cases) {
        Install inst;
        RunOptions opt;
        if (c.runsOn)
            opt.sigtermAfterOutput = {kStartedLine};
        RunResult r = RunEngine(inst, c.args, opt);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(Contains(r.output, "\"-game\" needs a game directory behind it; running the original game\n"))
            << r.output;
        EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")), {"FS_Startup: original game\n", "Writing config.cfg\n"}));
        if (!c.runsOn) {
            EXPECT_TRUE(Contains(r.output, "\"com_modname\" is: \"base\" \n")) << r.output;
        }
    }
}

// One shell word is one token: a ";" in it separates nothing, and a quote in it cannot end the
// quotes the entry adds and append a command.
TEST(Install, ShellWordsStayTokens)
{
    Install inst;
    RunResult r = RunEngine(inst, {"-anotherinstance", "+echo", "a;b", "+echo", "x\";echo injected;\"", "+quit"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "\na;b\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "\nx';echo injected;'\n")) << r.output;
    EXPECT_FALSE(Contains(r.output, "\ninjected\n")) << r.output;
}

// A start-up script that runs itself is stopped; the start goes on to the quit.
TEST(Install, SelfExecutingScriptEnds)
{
    Install inst;
    WriteFile(inst.Path("base/autoexec.cfg"), "echo again\nexec autoexec.cfg\n");
    RunOptions opt;
    opt.timeoutMs = 20000;
    RunResult r = RunEngine(inst, {"-anotherinstance", "+quit"}, opt);
    EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 2000);
    EXPECT_TRUE(InOrder(r.output, {"exec autoexec.cfg: more than 64 scripts in one pass, stopped\n",
                                   "Writing config.cfg\n"}));
}

// vid_restart before the main window exists only applies the latched values; the window then
// comes up as asked.
TEST(Install, VideoRestartBeforeTheWindow)
{
    struct Case {
        const char *autoexec;
        std::vector<std::string> args;
    } cases[] = {
        {"vid_restart\n", {"-log", "-anotherinstance", "+r_displayWidth", "640", "+r_displayHeight", "480"}},
        {"", {"-log", "-anotherinstance", "+r_displayWidth", "640", "+r_displayHeight", "480", "+vid_restart"}},
    };
    for (const Case &c : cases) {
        Install inst;
        WriteFile(inst.Path("base/autoexec.cfg"), c.autoexec);
        RunOptions opt;
        opt.sigtermAfterOutput = {kStartedLine};
        RunResult r = RunEngine(inst, c.args, opt);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_FALSE(Contains(r.output, "Failed to initialize OpenGL subsystem")) << r.output;
        EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")),
                            {"Creating main window\n", "...created window (640 x 480)\n", "Writing config.cfg\n"}));
    }
}
