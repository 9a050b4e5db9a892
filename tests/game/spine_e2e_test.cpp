// The real program in a temporary installation: instance lock, running.ini, orderly and
// fatal exits.
#include "support/testutil.h"
#include <gtest/gtest.h>
#include <unistd.h>

using namespace testutil;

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
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Spine, OneInstanceAndOrderlyQuit)
{
    Install a;
    Process first = StartEngine(a, {"-log"});
    ASSERT_TRUE(WaitForFile(a.Path("base/running.ini"), 20000));

    // A second start with the same lock directory is refused...
    Install b;
    RunOptions sameLock;
    sameLock.env = {"XDG_RUNTIME_DIR=" + a.Path("run")};
    RunResult refused = RunEngine(b, {"-log"}, sameLock);
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_NE(refused.output.find("Dravikon is already running!"), std::string::npos) << refused.output;
    EXPECT_FALSE(FileExists(b.Path("base/running.ini")));

    // ...unless it asks for another instance.
    RunOptions another = sameLock;
    another.sigtermAfterMs = 4000;
    RunResult second = RunEngine(b, {"-anotherinstance"}, another);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("...shutting down engine: success"), std::string::npos) << second.output;

    RunResult r = FinishEngine(first, 30000, 1000);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(FileExists(a.Path("base/running.ini")));
    std::string log = ReadFile(a.Path("Dravikon.log"));
    EXPECT_NE(log.find("FS_Startup: original game\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nGame: Dravikon Sample\n"), std::string::npos) << log;
    size_t leaks = log.find("No memory leaks detected\n");
    ASSERT_NE(leaks, std::string::npos) << log;
    EXPECT_NE(log.find("\tDravikon shutdown at ", leaks), std::string::npos);
    EXPECT_TRUE(EndsWith(log, "=================================================================")) << log;
}

TEST(Spine, FatalErrorKeepsMarker)
{
    struct Case {
        const char *gameinfo; // nullptr: no gameinfo.txt at all
        const char *message;
        bool markerLeft;
    } cases[] = {
        {"game \"New\"\nversion 2.0\n", "This mod requires engine version 2.0 (current version 1.0)", true},
        {"game \"New\"\nversion 1.1\n", "This mod requires engine version 1.1 (current version 1.0)", true},
        {nullptr, "Couldn't load gameinfo.txt", false},
    };
    for (const Case &c : cases) {
        Install inst;
        if (c.gameinfo)
            WriteFile(inst.Path("base/gameinfo.txt"), c.gameinfo);
        else
            unlink(inst.Path("base/gameinfo.txt").c_str());
        RunResult r = RunEngine(inst, {"-log", "-anotherinstance"});
        EXPECT_EQ(r.exitCode, 1) << c.message << "\n" << r.output;
        EXPECT_NE(r.output.find(std::string("ERROR: ") + c.message + "\n"), std::string::npos) << r.output;
        EXPECT_EQ(FileExists(inst.Path("base/running.ini")), c.markerLeft) << c.message;
        EXPECT_FALSE(FileExists(inst.Path("base/config.cfg"))) << c.message;
        std::string log = ReadFile(inst.Path("Dravikon.log"));
        EXPECT_NE(log.find(std::string("---------- SYS_ERROR ----------\n") + c.message + "\n"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("Mem_Check"), std::string::npos) << "the fatal path writes no memory report";
    }
}

TEST(Spine, OlderVersionStarts)
{
    Install inst;
    WriteFile(inst.Path("base/gameinfo.txt"), "game \"Old\"\nversion 0.9\ngameversion 2.5\n");
    RunOptions opt;
    opt.sigtermAfterMs = 1500;
    RunResult r = RunEngine(inst, {"-anotherinstance"}, opt);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\nGame: Old\nAuthor: \nVersion: 2.5\n"), std::string::npos) << r.output;
}
