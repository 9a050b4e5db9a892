// The system layer: command-line look-ups and commands, the clipboard and the start-up report.
#include "cmd_fixture.h"
#include "cvars.h"
#include "engine.h"
#include "filesystem.h"
#include "log.h"
#include "mem.h"
#include "support/testutil.h"
#include "system.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testutil;

// An argument table as the entry builds it, in writable storage.
struct Args {
    std::vector<std::string> words;
    // Points into the strings of words, so words must not change once this is filled, and the
    // table is valid only as long as this object. A copy of the object would still point into the
    // original's strings.
    std::vector<char *> argv;
    explicit Args(std::vector<std::string> w) : words(std::move(w))
    {
        // By reference, as the address of a loop copy would dangle. &s[0] gives writable,
        // terminated text.
        for (std::string &s : words)
            argv.push_back(&s[0]);
    }
};

TEST(System, CheckParm)
{
    // The table has no program name, so results count from 1 and 0 is free to mean "not found":
    // "-log" in slot 0 gives 1, "-last" in slot 5 gives 6. Case is ignored. The value is simply
    // the next word, even another switch such as "-GAME", and is null after the last word.
    Args a({"-log", "-GAME", "mymod", "+level", "intro", "-last"});
    gv.argc = (int)a.argv.size();
    gv.argv = a.argv.data();
    struct Case {
        const char *name;
        int index;
        const char *value;
    } cases[] = {
        {"-game", 2, "mymod"}, {"-Log", 1, "-GAME"}, {"-last", 6, nullptr},
        {"-none", 0, nullptr}, {"mymod", 3, "+level"},
    };
    for (const Case &c : cases) {
        // A marker text, so the null checks show that the value is overwritten when the name is
        // missing or stands last, not left as it was.
        const char *value = "untouched";
        EXPECT_EQ(Sys_CheckParm(c.name, &value), c.index) << c.name;
        if (c.value)
            EXPECT_STREQ(value, c.value) << c.name;
        else
            EXPECT_EQ(value, nullptr) << c.name;
        EXPECT_EQ(Sys_CheckParm(c.name, nullptr), c.index) << c.name;
    }
    // The global table borrowed storage from this test's Args, so it is cleared before that goes
    // away.
    gv.argc = 0;
    gv.argv = nullptr;
}

// The builder takes a plain function that can carry no state, so the texts are gathered here; each
// use clears it first.
static std::vector<std::string> emitted;
static void Collect(const char *text)
{
    emitted.push_back(text);
}

TEST(System, CommandLineCommands)
{
    // A word starting with "+" opens a command and the following words join it until the next "+"
    // or "-" word. Words after a switch or before the first "+" belong to no command. A command is
    // cut to 1022 characters and then gets its "\n": "say " takes 4, leaving 1018 of the b's, and
    // "+next" starts afresh.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> commands;
    } cases[] = {
        {{"+level", "intro", "-log", "+exec", "a.cfg"}, {"level intro\n", "exec a.cfg\n"}},
        {{"-game", "mod", "+set", "x", "1"}, {"set x 1\n"}},
        {{"stray", "+map"}, {"map\n"}},
        {{"+a", "+b", "c", "d"}, {"a\n", "b c d\n"}},
        {{"+echo", "-switch", "value"}, {"echo\n"}},
        {{"+"}, {"\n"}},
        {{"-log"}, {}},
        {{"+" + std::string(1100, 'a')}, {std::string(1022, 'a') + "\n"}},
        {{"+say", std::string(1100, 'b'), "+next"}, {"say " + std::string(1018, 'b') + "\n", "next\n"}},
    };
    for (const Case &c : cases) {
        Args a(c.args);
        emitted.clear();
        Sys_BuildCommandLineCommands((int)a.argv.size(), a.argv.data(), Collect);
        EXPECT_EQ(emitted, c.commands) << c.args[0];
    }

    // Empty slots of the table are skipped.
    Args a({"+bind", "x", "+quit"});
    // The hole lies inside the first command: "x" must still join "bind" rather than be lost or
    // start anew.
    char *withHole[] = {a.argv[0], nullptr, a.argv[1], a.argv[2]};
    emitted.clear();
    Sys_BuildCommandLineCommands(4, withHole, Collect);
    EXPECT_EQ(emitted, (std::vector<std::string>{"bind x\n", "quit\n"}));
}

TEST(System, ClipboardGivesItsFirstLine)
{
    // Has to run before the video subsystem is started below, since it checks the case without
    // one.
    EXPECT_EQ(Sys_GetClipboardText(), nullptr) << "no clipboard without video";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The text ends at the first "\n", "\r" or backspace. UTF-8 becomes one byte per character:
    // the e with an accent turns into 0xE9, and the euro sign, which has no such byte, is left
    // out. A clipboard that starts with a line end gives an empty string, but an empty clipboard
    // gives null.
    struct Case {
        const char *clipboard;
        const char *pasted; // nullptr: nothing
    } cases[] = {
        {"first line\nsecond line", "first line"},
        {"a\rb", "a"},
        {"x\by", "x"},
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac!", "caf\xe9 !"},
        {"\nstarts empty", ""},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(SDL_SetClipboardText(c.clipboard), 0) << SDL_GetError();
        size_t before = Mem_GetTotals().current;
        char *text = Sys_GetClipboardText();
        if (!c.pasted) {
            EXPECT_EQ(text, nullptr) << c.clipboard;
            continue;
        }
        ASSERT_NE(text, nullptr) << c.clipboard;
        EXPECT_STREQ(text, c.pasted);
        EXPECT_GT(Mem_GetTotals().current, before) << "a Mem_Alloc block";
        // The caller owns the returned text and frees it with Mem_Free; the total above shows it
        // came from that allocator.
        Mem_Free(text);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(System, InitReportsTheSystemToTheLog)
{
    TempDir dir;
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof(old)));
    // The log is created in the current directory, so the test moves into a temporary one and
    // returns once the log is closed.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    gv.logEnabled = 1;
    Log_Open();
    // Sys_Init sets variables such as "arch" and "username", so the variable system has to be up
    // first, and the log open to take the report.
    Cvar_Init();
    Sys_Init();
    // Closed before it is read, so that the whole report is in the file.
    Log_Close();
    gv.logEnabled = 0;
    ASSERT_EQ(chdir(old), 0);

    std::string log = ReadFile(dir.path + "/Dravikon.log");
    std::regex lines("------ Sys_Init ------\n"
                     "CPU speed:\t[0-9]+\\.[0-9] MHz( \\([0-9]+ cores\\)| \\(HT\\))?\n"
                     "Memory:\t\t[1-9][0-9]* Mb\n"
                     "OS version:\tLinux [^\n]+\n"
                     "User name:\t[^\n]+\n");
    EXPECT_TRUE(std::regex_search(log, lines)) << log;

    EXPECT_STREQ(Cvar_GetString("arch"), "linux");
    struct passwd *pw = getpwuid(geteuid());
    // The expected name follows the same rule as the report: the effective user's account name, or
    // "Player" if there is no entry or its name is empty.
    std::string user = pw && pw->pw_name && pw->pw_name[0] ? pw->pw_name : "Player";
    EXPECT_EQ(Cvar_GetString("username"), user);
    EXPECT_NE(log.find("User name:\t" + user + "\n"), std::string::npos);
    for (const char *name : {"arch", "username"}) {
        Cvar *v = Cvar_Find(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_TRUE(v->flags & CVAR_READONLY) << name;
    }
    Cvar_Shutdown();
}

// The first level command and everything behind it wait for the first frame, in command-line
// order, whether they come as many "+" arguments or in one; what comes before it runs at once.
class CommandLineTest : public CmdFixture {
  protected:
    void TearDown() override
    {
        Cbuf_ReleaseHeld();
        gv.argc = 0;
        gv.argv = nullptr;
        CmdFixture::TearDown();
    }
};

// With "wait" and "exec": "level", "changelevel", "load", "load2" and "quickload" record as "rec" does, with a mark
// for a line taken from Cbuf2.
static void RecLevel_f()
{
    Rec_f();
    if (Cmd_IsExecutingFromCbuf2())
        recCalls.back() += "|trusted";
}

static void RegisterLevelCommands()
{
    for (const char *name : {"level", "changelevel", "load", "load2", "quickload"})
        Cmd_Register(name, RecLevel_f, 0);
    Cmd_Register("wait", Cmd_Wait_f, 0);
    Cmd_Register("exec", Cmd_Exec_f, 0);
}

TEST_F(CommandLineTest, FirstLevelCommandAndTheRestWait)
{
    RegisterLevelCommands();
    using Calls = std::vector<std::string>;
    struct Case {
        std::vector<std::string> args;
        Calls atStart, atFirstFrame;
    } cases[] = {
        {{"+rec", "a", "+level", "intro", "-log", "+rec", "x", "+"}, {"rec|a"}, {"level|intro", "rec|x"}},
        {{"+level", "demo", "+wait", "20", "+rec", "after", "+rec", "quit"}, {}, {"level|demo"}},
        {{"+rec a;level demo;wait 20;rec b", "+rec \"c;level x\""}, {"rec|a"}, {"level|demo"}},
        // A quoted ";" starts no command, so this holds no level command.
        {{"+rec \"c;level x\"", "+rec", "d"}, {"rec|c;level x", "rec|d"}, {}},
        {{"+rec", "1", "+changelevel", "b", "+load", "s", "+rec", "2"},
         {"rec|1"},
         {"changelevel|b", "load|s", "rec|2"}},
        {{"+load2", "s", "+quickload"}, {}, {"load2|s", "quickload"}},
        // Names are case-sensitive: "Level" is no level command (and no command at all).
        {{"+Level", "x", "+rec", "y"}, {"rec|y"}, {}},
    };
    for (const Case &c : cases) {
        Args a(c.args);
        gv.argc = (int)a.argv.size();
        gv.argv = a.argv.data();
        testing::internal::CaptureStdout();
        Cmd_Shutdown(); // a fresh registry and buffers, no wait left over
        Cmd_Init();
        Cmd_Register("rec", Rec_f, 0);
        RegisterLevelCommands();
        recCalls.clear();
        Engine_HoldStartupCommands();
        Sys_AddCommandLineCommands();
        Cbuf_Execute();
        Cbuf_Execute(); // a later pass of the start-up keeps waiting
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(recCalls, c.atStart) << c.args[0];
        recCalls.clear();
        Engine_ReleaseStartupCommands();
        Cbuf_Execute();
        EXPECT_EQ(recCalls, c.atFirstFrame) << c.args[0];
    }
}

// The "wait" behind a held level command counts from the first frame.
TEST_F(CommandLineTest, WaitBehindTheLevelCountsFromTheFirstFrame)
{
    RegisterLevelCommands();
    Args a({"+level", "demo", "+wait", "2", "+rec", "after", "+rec", "quit"});
    gv.argc = (int)a.argv.size();
    gv.argv = a.argv.data();
    Engine_HoldStartupCommands();
    Sys_AddCommandLineCommands();
    Cbuf_Execute();
    EXPECT_TRUE(recCalls.empty());
    Engine_ReleaseStartupCommands();
    std::vector<std::vector<std::string>> frames;
    for (int frame = 0; frame < 4; frame++) {
        recCalls.clear();
        Cbuf_Execute();
        frames.push_back(recCalls);
    }
    EXPECT_EQ(frames, (std::vector<std::vector<std::string>>{{"level|demo"}, {}, {"rec|after", "rec|quit"}, {}}));
}

// A level command from a start-up script waits the same way, in its own buffer (a trusted
// script stays trusted); text queued after the hold began and never run before the first
// frame (the hardware script of the main window) runs ahead of what waited.
TEST_F(CommandLineTest, LevelCommandFromAnySourceWaits)
{
    RegisterLevelCommands();
    testutil::WriteFile(dir.path + "/base/autoexec.cfg", "rec auto1\nlevel demo\nrec auto2\n");
    testutil::WriteFile(dir.path + "/base/lv.cfg", "rec lv1\nlevel lv\nrec lv2\n");
    Args a({"+exec", "lv.cfg", "+rec", "cmdline"});
    gv.argc = (int)a.argv.size();
    gv.argv = a.argv.data();
    Engine_HoldStartupCommands();
    testing::internal::CaptureStdout();
    Cbuf2_AddText("exec autoexec.cfg\n");
    Cbuf2_Execute();
    Sys_AddCommandLineCommands();
    Cbuf_Execute();
    Cbuf_AddText("rec hw\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(recCalls, (std::vector<std::string>{"rec|auto1", "rec|cmdline", "rec|lv1"}));
    recCalls.clear();
    Engine_ReleaseStartupCommands();
    Cbuf_Execute();
    Cbuf2_Execute();
    EXPECT_EQ(recCalls, (std::vector<std::string>{"rec|hw", "level|lv", "rec|lv2", "level|demo|trusted", "rec|auto2"}));
}

// The disc picture the renderer draws comes straight from the resource module.
class ResourceDataTest : public CmdFixture {};

TEST_F(ResourceDataTest, DiscPictureOfTheResourceModule)
{
    const FsResource *disc = FS_FindResource(FS_LoadResourceLibrary(), FS_RES_RAWDATA, 110);
    ASSERT_NE(disc, nullptr);
    // 64 by 32 pixels at 4 bytes each make 8192 bytes.
    EXPECT_EQ(disc->length, 64 * 32 * 4);
    // The same address, not equal bytes: the picture is not copied, so it belongs to the module
    // and the caller must not free it.
    EXPECT_EQ(Sys_GetResourceData(), (const void *)disc->data);
}

TEST(System, ResourceDataWithoutTheModuleIsFatal)
{
    // The file system is not started here, so there is no resource module to look in.
    EXPECT_EXIT(Sys_GetResourceData(), testing::ExitedWithCode(1),
                "Cannot find resource 110 of type 10 in resource library");
}
