// Save games in the real program: save, load, quick saves, autosaves and damaged files, with
// the commands queued by a Lua level script once its actors have come to rest.
#include "support/testutil.h"
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace testutil;

namespace {

// A level with a title, a ground, two fallers and a lamp, no wait for a key; once the game time
// passes 1.5 s it queues `then` (once per program run) and it prints a tick every frame.
std::string LevelScript(const std::string &then, int levelType = 1)
{
    return "function CreateWorld() local w = world() w.levelType = " + std::to_string(levelType) +
           " w.levelTitle = 'Title A' end\n"
           "function CreateActors()\n"
           "  CreateActor('sample_ground') CreateActor('sample_faller') CreateActor('sample_faller')\n"
           "  CreateActor('sample_trigger') CreateActor('sample_lamp') end\n"
           "function InitState() ConPrint('InitState') CallFunction('Tick', 0) end\n"
           "function Tick()\n"
           "  ConPrint('tick')\n"
           "  local done = cvar('t_done')\n"
           "  if globalvars().time > 1.5 and done.integer == 0 then done.integer = 1 ConsoleCommand(\"" +
           then +
           "\") end\n"
           "  CallFunction('Tick', 0)\n"
           "end\n";
}

RunResult RunLevel(const Install &inst, const std::string &then, const std::vector<std::string> &extra = {})
{
    WriteFile(inst.Path("base/scripts/a.lua"), LevelScript(then));
    std::vector<std::string> args = {"-log", "-anotherinstance", "+level", "a"};
    args.insert(args.end(), extra.begin(), extra.end());
    RunOptions opt;
    opt.timeoutMs = 40000;
    return RunEngine(inst, args, opt);
}

std::string Le32(int32_t v)
{
    std::string s(4, 0);
    for (int i = 0; i < 4; i++)
        s[i] = char(uint32_t(v) >> (8 * i));
    return s;
}

} // namespace

// The file: title, no snapshot with com_saveSnapshots 0, then the two blocks; a load of it
// saved again in the same frame gives the same bytes.
TEST(SaveGameE2E, SaveLoadSaveIsByteIdentical)
{
    Install inst;
    RunResult r = RunLevel(inst, "com_saveSnapshots 0; save one; load2 one; save two; wait 20; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Saving game to: save/one.sav...\n", "Game saved\n",
                                   "Loading game from: save/one.sav...\n", "Game loaded\n",
                                   "Saving game to: save/two.sav...\n", "Game saved\n", "InitState\n", "tick\n"}))
        << r.output;
    std::string one = ReadFile(inst.Path("base/save/one.sav")), two = ReadFile(inst.Path("base/save/two.sav"));
    ASSERT_GT(one.size(), 12u + 16u);
    EXPECT_EQ(one.substr(0, 12), Le32(7) + "Title A" + std::string(1, '\0'));
    EXPECT_EQ(one.substr(12, 4), "SGAM");
    EXPECT_EQ(one, two);
    EXPECT_FALSE(FileExists(inst.Path("base/save/one.sav.tmp")));
    EXPECT_NE(ReadFile(inst.Path("Dravikon.log")).find("No memory leaks detected\n"), std::string::npos);
}

// With snapshots on, the 256 x 256 picture follows the title when the renderer can read the
// screen back (flag 0 when it cannot); a load skips it. Names stay inside "save/".
TEST(SaveGameE2E, SnapshotAndNames)
{
    Install inst;
    RunResult r = RunLevel(inst, "save slot1; save slot1.dat; save sub.dir/x; save ../evil; save /evil; "
                                 "wait 5; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char *name : {"slot1.sav", "slot1.dat", "sub.dir/x"})
        EXPECT_TRUE(FileExists(inst.Path(std::string("base/save/") + name))) << name;
    for (const char *bad : {"../evil", "/evil"})
        EXPECT_NE(r.output.find("Bad save name \"" + std::string(bad) + "\"\n"), std::string::npos) << bad;
    EXPECT_FALSE(FileExists(inst.Path("base/evil.sav")));
    EXPECT_FALSE(FileExists(inst.Path("evil.sav")));
    std::string file = ReadFile(inst.Path("base/save/slot1.sav"));
    ASSERT_GT(file.size(), 16u);
    std::string blocks;
    if (file[11] == 1) {
        ASSERT_GT(file.size(), 20u + 196608u);
        EXPECT_EQ(file.substr(12, 8), Le32(256) + Le32(256));
        blocks = file.substr(20 + 196608);
    } else {
        EXPECT_EQ(file[11], 0);
        blocks = file.substr(12);
    }
    EXPECT_EQ(blocks.substr(0, 4), "SGAM");

    // The same blocks behind a picture of our own: the load seeks over it.
    WriteFile(inst.Path("base/save/snap.sav"),
              file.substr(0, 11) + std::string(1, '\1') + Le32(256) + Le32(256) + std::string(196608, '\x7f') + blocks);
    r = RunLevel(inst, "load2 snap; wait 5; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Loading game from: save/snap.sav...\n", "Game loaded\n", "tick\n"})) << r.output;
}

// Each quick save keeps the one before as quick2; a quick save that cannot be written keeps both.
TEST(SaveGameE2E, QuickSaveRotation)
{
    Install inst;
    RunResult r = RunLevel(inst, "quicksave; wait 5; quicksave; wait 5; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "Saving game to: save/quick.sav...\n"), 2) << r.output;
    std::string quick = ReadFile(inst.Path("base/save/quick.sav"));
    std::string quick2 = ReadFile(inst.Path("base/save/quick2.sav"));
    ASSERT_FALSE(quick.empty());
    ASSERT_FALSE(quick2.empty());

    // The temporary name is taken by a folder: nothing can be written, nothing is rotated.
    MakeDirs(inst.Path("base/save/quick.sav.tmp"));
    r = RunLevel(inst, "quicksave; wait 5; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Saving game to: save/quick.sav...\n", "Cannot write file\n"})) << r.output;
    EXPECT_EQ(Count(r.output, "Game saved\n"), 0) << r.output;
    EXPECT_EQ(ReadFile(inst.Path("base/save/quick.sav")), quick);
    EXPECT_EQ(ReadFile(inst.Path("base/save/quick2.sav")), quick2);
}

// A flag name far longer than any buffer comes back whole from a load, and the level's started
// flag with it, so "FirstFrame" runs once in the game.
TEST(SaveGameE2E, LongFlagNameComesBack)
{
    Install inst;
    WriteFile(inst.Path("base/scripts/a.lua"),
              LevelScript("save long; load2 long; wait 400; quit") +
                  "local long = string.rep('n', 70000)\n"
                  "function FirstFrame()\n"
                  "  ConPrint('first frame ran')\n"
                  "  flags.SetInteger(long, 7) flags.SetBool('door', true)\n"
                  "  CallFunction('Echo', \"'after the load'\", 2.5)\n"
                  "end\n"
                  "function InitState()\n"
                  "  ConPrint('flags ' .. flags.GetInteger(long) .. ' ' .. tostring(flags.GetBool('door')))\n"
                  "  CallFunction('Tick', 0)\n"
                  "end\n"
                  "function Echo(s) ConPrint(s) ConsoleCommand('quit') end\n");
    RunOptions opt;
    opt.timeoutMs = 40000;
    RunResult r = RunEngine(inst, {"-anotherinstance", "+level", "a"}, opt);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 4000);
    EXPECT_TRUE(InOrder(r.output, {"first frame ran\n", "flags 7 true\n", "Game saved\n", "Game loaded\n",
                                   "flags 7 true\n", "after the load\n"}))
        << r.output.substr(0, 4000);
    EXPECT_EQ(Count(r.output, "first frame ran\n"), 1);
    EXPECT_EQ(Count(r.output, "could not be read"), 0);
}

// Damaged files are refused before the running level is torn down; it goes on ticking.
TEST(SaveGameE2E, DamagedSavesLeaveTheLevelRunning)
{
    Install inst;
    MakeDirs(inst.Path("base/save"));
    struct Case {
        const char *name;
        std::string bytes;
        const char *why;
    } cases[] = {
        {"short", std::string("\1\0", 2), "no header"},
        {"title", Le32(1000000) + "x", "bad title length"},
        {"negative", Le32(-5) + std::string(10, 'x'), "bad title length"},
        {"flag", Le32(0) + std::string(1, '\2') + std::string(20, 'x'), "bad snapshot flag"},
        {"size", Le32(0) + std::string(1, '\1') + Le32(128) + Le32(128) + std::string(49152, 'x'), "bad snapshot size"},
        {"cut", Le32(0) + std::string(1, '\1') + Le32(256) + Le32(256) + std::string(1000, 'x'), "snapshot cut short"},
    };
    std::string then;
    for (const Case &c : cases) {
        WriteFile(inst.Path(std::string("base/save/") + c.name + ".sav"), c.bytes);
        then += std::string("load2 ") + c.name + "; ";
    }
    RunResult r = RunLevel(inst, then + "load2 missing; wait 10; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Case &c : cases)
        EXPECT_NE(r.output.find(std::string("save/") + c.name + ".sav is no save game: " + c.why + "\n"),
                  std::string::npos)
            << c.name << "\n"
            << r.output;
    EXPECT_NE(r.output.find("File not found\n"), std::string::npos);
    EXPECT_EQ(Count(r.output, "Game loaded\n"), 0);
    size_t last = r.output.find("File not found\n");
    EXPECT_NE(r.output.find("tick\n", last), std::string::npos) << "the level goes on";

    // A sound header with a damaged game block: the game library refuses it after the old level
    // is gone, and no level runs.
    WriteFile(inst.Path("base/save/block.sav"), Le32(0) + std::string(1, '\0') + "SGAM" + Le32(2) + Le32(3) + "xyz");
    r = RunLevel(inst, "load2 block; wait 10; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"The saved game block is damaged\n", "Failed to load game\n"})) << r.output;
    size_t failed = r.output.find("Failed to load game\n");
    EXPECT_EQ(r.output.find("tick\n", failed), std::string::npos) << r.output;
}

// The first autosave takes the lowest free number; the next goes on above it.
TEST(SaveGameE2E, AutosaveNames)
{
    Install inst;
    MakeDirs(inst.Path("base/save"));
    WriteFile(inst.Path("base/save/auto0000.sav"), "taken");
    WriteFile(inst.Path("base/save/auto0001.sav"), "taken");
    WriteFile(inst.Path("base/save/auto0003.sav"), "taken");
    RunResult r = RunLevel(inst, "autosave; autosave; wait 5; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Saving game to: save/auto0002.sav...\n", "Game saved\n",
                                   "Saving game to: save/auto0004.sav...\n", "Game saved\n"}))
        << r.output;
    EXPECT_EQ(ReadFile(inst.Path("base/save/auto0003.sav")), "taken");
}

// "load" asks first while a level of type 0 runs (the sample client answers yes in batch mode);
// without a running level it loads at once, as quickload does.
TEST(SaveGameE2E, ConfirmedLoads)
{
    Install inst;
    RunResult r = RunLevel(inst, "save one; quicksave; wait 5; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(FileExists(inst.Path("base/save/one.sav")));

    WriteFile(inst.Path("base/scripts/c.lua"), "function CreateActors() CreateActor('sample_ground') end\n");
    RunOptions opt;
    opt.timeoutMs = 120000;
    opt.sigtermAfterOutput = {"Game loaded\n", "tick\n"};
    r = RunEngine(inst, {"-anotherinstance", "+level", "c", "+load", "one"}, opt);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Game started\n", "Load the saved game?", "Loading game from: save/one.sav...\n",
                                   "Game loaded\n", "tick\n"}))
        << r.output;

    r = RunEngine(inst, {"-anotherinstance", "+quickload"}, opt);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Load the saved game?"), std::string::npos) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Loading game from: save/quick.sav...\n", "Game loaded\n", "tick\n"})) << r.output;
}
