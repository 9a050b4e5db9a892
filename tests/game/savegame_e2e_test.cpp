// Save games in the real program: save, load, quick saves, autosaves and damaged files, with
// the commands queued by a Lua level script once its actors have come to rest.
#include "support/testutil.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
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
// screen back (flag 0 when it cannot); a load skips it. Names stay inside "save/"; the longest
// names that fit (a file name of 252 to 254 characters) are written too, their temporary
// files being cut to fit.
TEST(SaveGameE2E, SnapshotAndNames)
{
    Install inst;
    const std::string longest = std::string(250, 'l') + ".sav", shorter = std::string(248, 's') + ".sav",
                      inFolder = "d/" + std::string(248, 'd') + ".dat";
    RunResult r = RunLevel(inst, "save slot1; save slot1.dat; save sub.dir/x; save ../evil; save /evil; save " +
                                     longest.substr(0, 250) + "; save " + shorter.substr(0, 248) + "; save " +
                                     inFolder + "; wait 5; quit");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "Game saved\n"), 6) << r.output;
    EXPECT_EQ(Count(r.output, "Cannot write file\n"), 0) << r.output;
    // Exactly the saves: no temporary file is left behind.
    auto names = [](const std::string &folder) {
        std::set<std::string> found;
        if (DIR *d = opendir(folder.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    found.insert(e->d_name);
            closedir(d);
        }
        return found;
    };
    EXPECT_EQ(names(inst.Path("base/save")),
              (std::set<std::string>{"slot1.sav", "slot1.dat", "sub.dir", longest, shorter, "d"}));
    EXPECT_EQ(names(inst.Path("base/save/d")), (std::set<std::string>{inFolder.substr(2)}));
    EXPECT_TRUE(FileExists(inst.Path("base/save/sub.dir/x")));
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

namespace {

// The demo level as it ships, with no wait for a key, a scaled lamp and the time ripple renamed so
// that nothing tints the screen. 2 s after it started (or after the load) the lamp is switched on,
// due off a second later; half a second on, the level reports every actor's looks and saves
// ("demo") or, once loaded, reports them again; both take a screenshot. A loaded game reports when
// its lamp goes off, counted from the load.
const char *const kDemoTest = R"(
local DemoWorld, DemoActors = CreateWorld, CreateActors
function CreateWorld() DemoWorld() world().levelType = 1 end
function CreateActors()
  DemoActors()
  FindActorByClassName(actor(), 'sample_lamp').scale = 1.5
  local ripple = FindActorByClassName(actor(), 'sample_timeshift') ripple.targetname = 'ripple'
end
local started, loaded, fired, done, off
function Report(tag)
  for i = 1, globalvars().maxActors do
    local a = actor(i)
    if (a.classname or '') ~= '' then
      ConPrint(string.format('%s: %s renderfx %d renderamt %d color %.0f %.0f %.0f effects %.0f scale %.2f model %s',
        tag, a.classname, a.renderfx, a.renderamt, a.rendercolor.x, a.rendercolor.y, a.rendercolor.z, a.effects,
        a.scale, a.model or '-'))
    end
  end
end
function InitState()
  started = globalvars().time
  loaded = flags.GetBool('t_saved')
  CallFunction('Tick', 0)
end
function Tick()
  local now = globalvars().time - started
  local lamp = FindActorByClassName(actor(), 'sample_lamp')
  if not loaded and now > 2 and not fired then
    fired = true
    local p = FindActorByClassName(actor(), 'info_player_start')
    FireTargets('lamp', p, p, 1)
  end
  if loaded and lamp.iuser1 == 0 and not off then
    off = true
    ConPrint(string.format('lamp off %.2f s after the load', now))
  end
  if now > 2.5 and not done then
    done = true
    if loaded then
      Report('loaded') ConsoleCommand('screenshot; quit')
    else
      flags.SetBool('t_saved', true) Report('saved') ConsoleCommand('screenshot; save demo; quit')
    end
  end
  CallFunction('Tick', 0)
end
)";

std::vector<std::string> Lines(const std::string &text, const std::string &prefix)
{
    std::vector<std::string> lines;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
        lines.push_back(text.substr(at + prefix.size(), text.find('\n', at) - at - prefix.size()));
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct Shot {
    int warm = 0, blue = 0;
    long brightness = 0;
};

// A box (x0..x1, y0..y1 from the top) of a 400 x 300 screenshot (24-bit, rows bottom first, BGR):
// flame, beam and the sum of every channel.
Shot Look(const std::string &tga, int x0, int x1, int y0, int y1)
{
    Shot s;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const size_t at = 18 + (size_t(299 - y) * 400 + x) * 3;
            int b = (unsigned char)tga[at], g = (unsigned char)tga[at + 1], r = (unsigned char)tga[at + 2];
            s.warm += r > 200 && r > b + 80 && g > 60;
            s.blue += b > 120 && b > r + 40;
            s.brightness += r + g + b;
        }
    return s;
}

} // namespace

// The demo level saved and loaded in a fresh process looks the same: every actor keeps its render
// effects, colour, effects, scale and model, the camp fire burns with its beam, and the lamp due
// off half a second after the save goes off half a second after the load.
TEST(SaveGameE2E, ALoadedDemoLooksAsItWasSaved)
{
    Install inst;
    WriteFile(inst.Path("base/scripts/demo_test.lua"), ReadFile(inst.Path("base/scripts/demo.lua")) + kDemoTest);
    const std::vector<std::string> display = {
        "-log", "-anotherinstance", "+r_displayWidth", "400", "+r_displayHeight", "300", "+com_saveSnapshots", "0"};
    RunOptions opt;
    opt.timeoutMs = 90000;
    std::vector<std::string> args = display;
    args.insert(args.end(), {"+level", "demo_test"});
    RunResult saved = RunEngine(inst, args, opt);
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    ASSERT_TRUE(InOrder(saved.output, {"saved: ", "Wrote screenshots/shot0000.tga\n", "Game saved\n"})) << saved.output;
    const std::string before = ReadFile(inst.Path("base/screenshots/shot0000.tga"));

    args = display;
    args.insert(args.end(), {"+load2", "demo"});
    RunResult loaded = RunEngine(inst, args, opt);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.output;
    ASSERT_TRUE(InOrder(loaded.output, {"Game loaded\n", "loaded: ", "Wrote screenshots/shot0001.tga\n"}))
        << loaded.output;
    const std::string after = ReadFile(inst.Path("base/screenshots/shot0001.tga"));

    std::vector<std::string> was = Lines(saved.output, "saved: "), is = Lines(loaded.output, "loaded: ");
    EXPECT_EQ(is, was);
    for (const char *look :
         {"sample_prop renderfx 72 renderamt 90 color 0 0 0 effects 2147483648", "sample_faller renderfx 16",
          "sample_lamp renderfx 8 renderamt 0 color 0 0 0 effects 0 scale 1.50"})
        EXPECT_TRUE(std::any_of(was.begin(), was.end(), [&](const std::string &l) { return l.find(look) == 0; }))
            << look;

    size_t off = loaded.output.find("lamp off ");
    float seconds = off == std::string::npos ? -1 : strtof(loaded.output.c_str() + off + 9, nullptr);
    EXPECT_GT(seconds, 0.2f) << "the lamp goes off after the load";
    EXPECT_LT(seconds, 1.0f);

    ASSERT_EQ(before.size(), 18u + 400 * 300 * 3);
    ASSERT_EQ(after.size(), before.size());
    // The camp fire with its beam right of the props, the glowing crate left of it.
    Shot a = Look(before, 300, 400, 100, 260), b = Look(after, 300, 400, 100, 260);
    EXPECT_GT(a.warm, 100) << "the fire burns in the saved game";
    EXPECT_GT(a.blue, 30) << "and its beam shines";
    EXPECT_GT(b.warm, a.warm / 2) << "after the load too";
    EXPECT_GT(b.blue, a.blue / 2);
    Shot crate = Look(before, 240, 300, 155, 200), loadedCrate = Look(after, 240, 300, 155, 200);
    EXPECT_LT(std::labs(loadedCrate.brightness - crate.brightness), crate.brightness / 20) << "the bloom";
}

// A game block of the layout before (version 2: no render settings, think times absolute) still
// loads: its lamp, on and due at game time 0.5, goes off soon after the load.
TEST(SaveGameE2E, AnOlderGameBlockStillLoads)
{
    std::string block;
    auto i32 = [&](int32_t v) { block += Le32(v); };
    auto f32 = [&](float f) {
        int32_t v;
        memcpy(&v, &f, 4);
        i32(v);
    };
    auto text = [&](const char *t) {
        i32(t ? (int32_t)strlen(t) : -1);
        if (t)
            block += t;
    };
    i32(0); // experience
    i32(1); // levels entered
    text("a");
    for (int i = 0; i < 11; i++)
        text(i == 0 ? "Old" : nullptr);
    i32(0);  // default layer
    f32(-1); // height
    for (int i = 0; i < 27; i++)
        f32(0);
    i32(0); // luminary
    i32(1); // level type: no wait
    i32(0); // vegetation
    i32(2);
    for (const char *classname : {"sample_ground", "sample_lamp"}) {
        const bool lamp = !strcmp(classname, "sample_lamp");
        text(classname);
        text(lamp ? "lamp" : nullptr);
        text(nullptr);
        text(nullptr);
        for (float f : {lamp ? 128.0f : 0.0f, lamp ? 64.0f : 0.0f, lamp ? 0.0f : -1000.0f})
            f32(f); // origin
        for (int i = 0; i < 9; i++)
            f32(0);                 // angles and velocities
        i32(0);                     // movetype
        i32(lamp ? 0 : 2);          // solid
        f32(lamp ? 0.0f : 1000.0f); // radius
        f32(0);
        f32(0);
        f32(0);                  // health
        f32(lamp ? 0.5f : 0.0f); // next think
        i32(0);                  // flags
        i32(lamp ? 1 : 0);       // on
        i32(0);
        f32(0); // spawn time
    }

    Install inst;
    MakeDirs(inst.Path("base/save"));
    WriteFile(inst.Path("base/save/old.sav"),
              Le32(3) + "Old" + std::string(1, '\0') + "SGAM" + Le32(2) + Le32((int32_t)block.size()) + block);
    WriteFile(inst.Path("base/scripts/a.lua"), LevelScript("quit"));
    RunOptions opt;
    opt.timeoutMs = 40000;
    RunResult r = RunEngine(inst, {"-log", "-anotherinstance", "+load2", "old"}, opt);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Game loaded\n", "tick\n", "sample_lamp switched off\n"})) << r.output;
}

// A load's loading screen shows one of con_numLoadingQuotes quotes "#Loading_Generic_00" and on:
// the sample's tables have each of them.
TEST(SaveGameE2E, TheLoadingQuotesOfALoadAreInTheTables)
{
    Install inst;
    WriteFile(inst.Path("base/scripts/q.lua"),
              "function CreateWorld() world().levelType = 1 end\n"
              "function InitState()\n"
              "  for i = 0, cvar('con_numLoadingQuotes').integer - 1 do\n"
              "    NotifyMessage(string.format('#Loading_Generic_%02d', i))\n"
              "  end\n"
              "  ConsoleCommand('quit')\n"
              "end\n");
    RunResult r = RunEngine(inst, {"-log", "-anotherinstance", "+level", "q"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Game started\n", "A saved game picks up where it was left.\n"})) << r.output;
    EXPECT_EQ(r.output.find("#Loading_Generic_"), std::string::npos) << r.output;
}
