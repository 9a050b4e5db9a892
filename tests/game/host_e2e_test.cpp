// Levels in the real program: Lua level scripts in a temporary game directory, started with
// "+level" and changed by console commands the scripts queue.
#include "support/testutil.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testutil;

namespace {

// Every level of these tests: a ground, two fallers (one lands on the trigger, which switches
// the lamp on), no wait for a key. Tick runs once per frame from the first VM frame on and
// prints the frame time; at the game time `at` it queues `then` once per program run.
std::string LevelScript(const std::string &name, const std::string &then, float at = 1.5f)
{
    return "function CreateWorld() ConPrint('CreateWorld " + name +
           "') world().levelType = 1 end\n"
           "function CreateActors() ConPrint('CreateActors " +
           name +
           "')\n"
           "  CreateActor('sample_ground') CreateActor('sample_faller') CreateActor('sample_faller')\n"
           "  CreateActor('sample_trigger') CreateActor('sample_lamp') end\n"
           "function FirstFrame() ConPrint('FirstFrame " +
           name +
           "') end\n"
           "function InitState() ConPrint('InitState " +
           name +
           "') CallFunction('Tick', 0) end\n"
           "function PreTravel() ConPrint('PreTravel " +
           name +
           "') end\n"
           "function Tick()\n"
           "  ConPrint('tick " +
           name +
           " ' .. globalvars().frametime)\n"
           "  local done = cvar('t_done_" +
           name +
           "')\n"
           "  if globalvars().time > " +
           std::to_string(at) + " and done.integer == 0 then done.integer = 1 ConsoleCommand(\"" + then +
           "\") end\n"
           "  CallFunction('Tick', 0)\n"
           "end\n";
}

void AddScript(const Install &inst, const std::string &name, const std::string &text)
{
    WriteFile(inst.Path("base/scripts/" + name + ".lua"), text);
}

RunResult RunLevel(const Install &inst, const std::vector<std::string> &extra)
{
    std::vector<std::string> args = {"-log", "-anotherinstance"};
    args.insert(args.end(), extra.begin(), extra.end());
    RunOptions opt;
    opt.timeoutMs = 40000;
    return RunEngine(inst, args, opt);
}

} // namespace

// The road of a level start, the countdown of five frames, and actors that fall and stop.
TEST(HostE2E, LevelStartsRunsAndActorsFall)
{
    Install inst;
    AddScript(inst, "a", LevelScript("a", "level; changelevel; quit", 2.0f));
    RunResult r = RunLevel(inst, {"+level", "a"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"CreateWorld a\n", "CreateActors a\n", "Registering resources...\n",
                                   "Done registering resources\n", "Lua scripts occupy ", "Game started\n",
                                   "FirstFrame a\n", "InitState a\n"}))
        << r.output;
    // The command's frame and the next four have no frame time: the three frames after the first VM
    // frame tick with 0, the next one with real time.
    size_t first = r.output.find("tick a ");
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_TRUE(InOrder(r.output.substr(first), {"tick a 0\n", "tick a 0\n", "tick a 0\n", "tick a 0."})) << r.output;
    EXPECT_EQ(Count(r.output, "tick a 0\n"), 3) << r.output;
    EXPECT_NE(r.output.find("sample_faller 1 touched sample_trigger\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("sample_lamp switched on by sample_faller\n"), std::string::npos) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"sample_faller 0 touched sample_ground\n", "sample_faller 0 rests at 0 0 "}))
        << r.output;
    EXPECT_TRUE(InOrder(r.output, {"sample_lamp switched on", "sample_lamp switched off\n"})) << r.output;
    EXPECT_EQ(Count(r.output, "Game started\n"), 1);
    EXPECT_TRUE(InOrder(r.output, {"level <scriptname> : spawn new game level\n",
                                   "changelevel <scriptname> : continue playing on new game level\n"}))
        << r.output;
    EXPECT_NE(ReadFile(inst.Path("Dravikon.log")).find("No memory leaks detected\n"), std::string::npos);
}

// changelevel: PreTravel, the game library's leave and enter, publishing and the autosave; a
// level command from a script; a missing script keeps the running level.
TEST(HostE2E, ChangeLevelTravelsPublishesAndAutosaves)
{
    Install inst;
    AddScript(inst, "a", LevelScript("a", "changelevel b"));
    // After the failed change level b goes on for 30 frames, then quits. The autosave waits until
    // the loading picture has faded out (two seconds), so the failed change comes after it.
    AddScript(inst, "b", LevelScript("b", "level nosuch; wait 30; quit", 2.5f));
    RunResult r = RunLevel(inst, {"+level", "a"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Game started\n", "PreTravel a\n", "sample game: leaving a\n", "CreateWorld b\n",
                                   "CreateActors b\n", "sample game: entered level 1\n", "Game started\n",
                                   "Saving game to: save/auto0000.sav...\n", "Game saved\n",
                                   "Level change failed: couldn't load script \"nosuch\"\n", "tick b "}))
        << r.output;
    EXPECT_EQ(Count(r.output, "Game started\n"), 2) << r.output;
    // "level" never autosaves, and the first level was not entered by travel.
    EXPECT_EQ(Count(r.output, "Game saved\n"), 1) << r.output;
    EXPECT_EQ(Count(r.output, "sample game: entered level"), 1) << r.output;
    EXPECT_TRUE(FileExists(inst.Path("base/save/auto0000.sav")));
    EXPECT_EQ(ReadFile(inst.Path("base/published.txt")).rfind("Dravikon Sample\t0\tb\t1\t0\t", 0), 0u)
        << ReadFile(inst.Path("base/published.txt"));
    // The level that failed to load left the running one: b still ticks after the message.
    size_t failed = r.output.find("Level change failed");
    ASSERT_NE(failed, std::string::npos);
    EXPECT_NE(r.output.find("tick b ", failed), std::string::npos);
    EXPECT_EQ(r.output.find("CreateWorld nosuch"), std::string::npos);
}

// Before any level (here at start-up, before the main window): a disconnect has nothing to end.
TEST(HostE2E, DisconnectBeforeAnyLevel)
{
    Install inst;
    RunResult r = RunLevel(inst, {"+disconnect", "+quit"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Disconnected\n", "...shutting down engine: success\n"})) << r.output;
}

namespace {

// The demo level shot at 6 s of game time and again at 10 s, once after a vid_restart at
// 6.5 s and once in a run without one; by 10 s the camp fire the game starts again at the
// restart's registration burns as before.
void RestartShots(Install &inst, bool restart)
{
    const std::string demo = ReadFile(inst.Path("base/scripts/demo.lua"));
    ASSERT_FALSE(demo.empty());
    AddScript(inst, "restart",
              demo + "local demoActors = CreateActors\n"
                     "function CreateActors() CreateActor('info_level_nowait') demoActors() end\n"
                     "steps = {{6, 'screenshot'}, {6.5, '" +
                  std::string(restart ? "vid_restart" : "echo no restart") +
                  "'}, {10, 'screenshot; quit'}}\n"
                  "step = 1\n"
                  "function InitState() CallFunction('Tick', 0) end\n"
                  "function Tick()\n"
                  "  local s = steps[step]\n"
                  "  if s and globalvars().time > s[1] then step = step + 1 ConsoleCommand(s[2]) end\n"
                  "  CallFunction('Tick', 0)\n"
                  "end\n");
    RunResult r = RunLevel(inst, {"+scr_drawfps", "0", "+r_displayWidth", "320", "+r_displayHeight", "240",
                                  "+level", "restart"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "------ Vid_Restart ------\n"), restart ? 1 : 0) << r.output;
    EXPECT_NE(ReadFile(inst.Path("Dravikon.log")).find("No memory leaks detected"), std::string::npos);
}

// How far two 320 x 240 shots lie apart: the mean, over blocks of 40 x 40 pixels, of the
// largest difference of a colour's mean in the block, and the largest such difference. Blocks
// even out the grass's frames, the stars' twinkle and the fire's flicker, which every start
// picks anew.
struct Distance {
    double mean = 0, largest = 0;
};
Distance BlockDistance(const std::string &a, const std::string &b)
{
    const int w = 320, h = 240, n = 40;
    Distance d;
    for (int by = 0; by < h; by += n)
        for (int bx = 0; bx < w; bx += n) {
            double block = 0;
            for (int c = 0; c < 3; c++) {
                double sum = 0;
                for (int y = by; y < by + n; y++)
                    for (int x = bx; x < bx + n; x++) {
                        const size_t at = 18 + (size_t(y) * w + x) * 3 + c;
                        sum += (unsigned char)a[at] - (unsigned char)b[at];
                    }
                block = std::max(block, std::abs(sum) / (n * n));
            }
            d.mean += block / ((w / n) * (h / n));
            d.largest = std::max(d.largest, block);
        }
    return d;
}

} // namespace

// A video restart gives back the level's frame, its coloured lights on the terrain and the
// lamp post and its camp fire included: the shot after it lies no further from the one before
// than a shot of another start of the level at the same time does.
TEST(HostE2E, VideoRestartGivesBackTheLevelsFrame)
{
    Install restarted, fresh;
    RestartShots(restarted, true);
    RestartShots(fresh, false);
    const std::string before = ReadFile(restarted.Path("base/screenshots/shot0000.tga")),
                      after = ReadFile(restarted.Path("base/screenshots/shot0001.tga")),
                      other = ReadFile(fresh.Path("base/screenshots/shot0001.tga"));
    for (const std::string *tga : {&before, &after, &other})
        ASSERT_EQ(tga->size(), 18u + 320 * 240 * 3);
    const Distance restart = BlockDistance(before, after), start = BlockDistance(before, other);
    EXPECT_LE(restart.mean, 1.5 * start.mean + 1) << restart.mean << " against " << start.mean;
    // The fire's block (with the beam's noise) changes by up to about 30 from shot to shot;
    // without the fire, by 60 and more.
    EXPECT_LE(restart.largest, start.largest + 30) << restart.largest << " against " << start.largest;
}
