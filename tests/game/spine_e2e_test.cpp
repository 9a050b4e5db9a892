// The real program in a temporary installation: instance lock, running.ini, orderly and
// fatal exits.
#include "support/testutil.h"
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testutil;

// Looks for the file first and sleeps 50 ms after each miss, so it returns soon after the file
// appears. The limit counts sleeps, not clock time: 20000 gives at most 400 looks. A limit of zero
// or less returns false without looking at all.
static bool WaitForFile(const std::string &path, int ms)
{
    for (int t = 0; t < ms; t += 50) {
        if (FileExists(path))
            return true;
        usleep(50000);
    }
    return false;
}

static bool EndsWith(const std::string &s, const std::string &tail)
{
    // The size test must come first: with a tail longer than the text the unsigned subtraction
    // would wrap round. An empty tail matches any text.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Spine, OneInstanceAndOrderlyQuit)
{
    Install a;
    Process first = StartEngine(a, {"-log"});
    // The marker file shows that the first process is up, so the starts below meet a running
    // instance rather than one that is still loading.
    ASSERT_TRUE(WaitForFile(a.Path("base/running.ini"), 20000));

    // A second start with the same lock directory is refused...
    Install b;
    RunOptions sameLock;
    // The second installation has its own files; pointing its runtime directory at the first one's
    // makes the two compete for one lock.
    sameLock.env = {"XDG_RUNTIME_DIR=" + a.Path("run")};
    RunResult refused = RunEngine(b, {"-log"}, sameLock);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("Dravikon is already running!"), std::string::npos) << refused.output;
    // A refused start must not leave a marker, since the next start there would take it for an
    // unclean exit and offer crash recovery.
    EXPECT_FALSE(FileExists(b.Path("base/running.ini")));

    // ...unless it asks for another instance.
    RunOptions another = sameLock;
    another.sigtermAfterOutput = {kStartedLine};
    RunResult second = RunEngine(b, {"-anotherinstance"}, another);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("...shutting down engine: success"), std::string::npos) << second.output;

    // The first process has stayed alive until here, so both starts above ran against a live
    // holder of the lock. Only now is it ended and its own log checked.
    RunResult r = FinishEngine(first, 30000, 0, {kStartedLine});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(FileExists(a.Path("base/running.ini")));
    std::string log = ReadFile(a.Path("Dravikon.log"));
    EXPECT_NE(log.find("FS_Startup: original game\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nGame: Dravikon Sample\n"), std::string::npos) << log;
    size_t leaks = log.find("No memory leaks detected\n");
    ASSERT_NE(leaks, std::string::npos) << log;
    // Searching from the leak line onwards also checks the order: the shut-down banner has to come
    // after the memory report.
    EXPECT_NE(log.find("\tDravikon shutdown at ", leaks), std::string::npos);
    EXPECT_TRUE(EndsWith(log, "=================================================================")) << log;
}

TEST(Spine, FatalErrorKeepsMarker)
{
    struct Case {
        const char *gameinfo; // nullptr: no gameinfo.txt at all; "": the sample's
        std::vector<std::string> args;
        const char *message;
        // Whether running.ini is still there after the exit. A version mismatch and the error
        // command leave it behind; a missing gameinfo.txt ends the start with no marker.
        bool markerLeft;
    } cases[] = {
        {"game \"New\"\nversion 2.0\n", {}, "This mod requires engine version 2.0 (current version 1.0)", true},
        {"game \"New\"\nversion 1.1\n", {}, "This mod requires engine version 1.1 (current version 1.0)", true},
        {nullptr, {}, "Couldn't load gameinfo.txt", false},
        // Raised by a command; the message is text, never a format.
        {"", {"+error", "bad %n %s %d"}, "bad %n %s %d", true},
    };
    for (const Case &c : cases) {
        // A fresh installation for each case, so a marker or log left by one fatal exit can't
        // satisfy or spoil the next.
        Install inst;
        // Three states: text replaces the sample's file, a null pointer removes it, and an empty
        // string falls through both branches and keeps it. The pointer is tested before it is
        // read.
        if (c.gameinfo && *c.gameinfo)
            WriteFile(inst.Path("base/gameinfo.txt"), c.gameinfo);
        else if (!c.gameinfo)
            unlink(inst.Path("base/gameinfo.txt").c_str());
        std::vector<std::string> args = {"-log", "-anotherinstance"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = RunEngine(inst, args);
        EXPECT_EQ(r.exitCode, 1) << c.message << "\n" << r.output;
        // The prefix and the closing newline pin the whole line, so "bad %n %s %d" has to come out
        // with its percent signs untouched.
        EXPECT_NE(r.output.find(std::string("ERROR: ") + c.message + "\n"), std::string::npos) << r.output;
        EXPECT_EQ(FileExists(inst.Path("base/running.ini")), c.markerLeft) << c.message;
        EXPECT_FALSE(FileExists(inst.Path("base/config.cfg"))) << c.message;
        std::string log = ReadFile(inst.Path("Dravikon.log"));
        EXPECT_NE(log.find(std::string("---------- SYS_ERROR ----------\n") + c.message + "\n"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Mem_Check"), std::string::npos) << "the fatal path writes no memory report";
        // The first and the last match are at the same place unless the line occurs twice; both
        // are npos if it is absent, which passes as well.
        EXPECT_EQ(log.find("...shutting down engine: success"), log.rfind("...shutting down engine: success"))
            << "the shut-down runs once";
    }
}

// "+level" waits for the first frame, after the main window and the global resources; "+"
// commands before it that set variables apply before the main window is made.
TEST(Spine, StartupLevelCommandRunsAtTheFirstFrame)
{
    Install inst;
    Process p = StartEngine(inst, {"-log", "-anotherinstance", "+r_displayWidth", "640", "+level", "x"});
    const std::string levelRan = "Level change failed: couldn't load script \"x\"\n";
    for (int t = 0; t < 20000 && ReadFile(inst.Path("Dravikon.log")).find(levelRan) == std::string::npos; t += 50)
        usleep(50000);
    RunResult r = FinishEngine(p, 30000, 1);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = ReadFile(inst.Path("Dravikon.log"));
    size_t window = log.find("...created window (640 x 600)\n");
    size_t level = log.find(levelRan);
    ASSERT_NE(window, std::string::npos) << log;
    ASSERT_NE(level, std::string::npos) << log;
    EXPECT_LT(window, level) << log;
    EXPECT_EQ(log.find(levelRan, level + 1), std::string::npos) << "the level command runs once";
}

// The command line reads left to right: what follows the level command waits with it, so the
// level starts before the echo and the quit behind it.
TEST(Spine, CommandsAfterTheLevelRunAfterIt)
{
    Install inst;
    RunResult r = RunEngine(inst, {"-anotherinstance", "+level", "demo", "+wait", "20", "+echo", "after", "+quit"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Game started\n", "after\n", "Writing config.cfg\n"})) << r.output;
    EXPECT_FALSE(FileExists(inst.Path("base/running.ini")));
}

// A level command in a start-up script waits for the first frame too (it crashed in the
// texture upload before the main window existed, on every start).
TEST(Spine, LevelCommandFromAStartupScriptStartsTheLevel)
{
    struct Case {
        const char *file, *text;
        std::vector<std::string> args;
    } cases[] = {
        {"base/autoexec.cfg", "level demo\necho behind\n", {}},
        {"base/lv.cfg", "level demo\necho behind\n", {"+exec", "lv.cfg"}},
    };
    for (const Case &c : cases) {
        Install inst;
        WriteFile(inst.Path(c.file), c.text);
        std::vector<std::string> args = {"-anotherinstance"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunOptions opt;
        opt.sigtermAfterOutput = {"Game started\n", "behind\n"};
        RunResult r = RunEngine(inst, args, opt);
        EXPECT_EQ(r.exitCode, 0) << c.file << "\n" << r.output;
        const std::vector<std::string> order = {kStartedLine, "Game started\n", "behind\n",
                                                "...shutting down engine: success\n"};
        EXPECT_TRUE(InOrder(r.output, order)) << c.file << "\n" << r.output;
    }
}

// "Writing config.cfg" stands only for a file that was written.
TEST(Spine, FailedConfigWriteIsReported)
{
    Install inst;
    // A folder of that name makes the write fail whatever rights the test runs with, even as root.
    MakeDirs(inst.Path("base/config.cfg")); // a folder where the file would go
    RunOptions opt;
    opt.sigtermAfterOutput = {kStartedLine};
    RunResult r = RunEngine(inst, {"-anotherinstance"}, opt);
    // The failed write is reported but not fatal: the run still shuts down and exits with 0.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Couldn't write config.cfg\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Writing config.cfg"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("...shutting down engine: success\n"), std::string::npos) << r.output;
}

TEST(Spine, OlderVersionStarts)
{
    Install inst;
    // Version 0.9 is below the engine's 1.0 and is accepted, while 1.1 is refused in the fatal
    // cases above. With no author given, the report prints the label with nothing after it.
    WriteFile(inst.Path("base/gameinfo.txt"), "game \"Old\"\nversion 0.9\ngameversion 2.5\n");
    RunOptions opt;
    opt.sigtermAfterOutput = {kStartedLine};
    RunResult r = RunEngine(inst, {"-anotherinstance"}, opt);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\nGame: Old\nAuthor: \nVersion: 2.5\n"), std::string::npos) << r.output;
}
