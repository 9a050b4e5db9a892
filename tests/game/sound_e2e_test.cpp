// The real program plays the sample game's music and a sound into SDL's disk audio driver,
// whose file holds exactly what the device was given.
#include "sound/snd_ogg_writer.h"
#include "support/testutil.h"
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace testutil;

TEST(SoundE2E, MusicAndEffectsReachTheDevice)
{
    Install a;
    RunOptions opt;
    opt.env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + a.Path("out.raw")};
    // Once the music has started, a second and a half of it on the device.
    const std::string raw = a.Path("out.raw");
    long atMusic = -1;
    opt.sigtermAfterOutput = {"Background file: sound/music/theme.ogg\n"};
    opt.sigtermWhen = [&](const std::string &) {
        struct stat st = {};
        long size = stat(raw.c_str(), &st) == 0 ? (long)st.st_size : 0;
        if (atMusic < 0)
            atMusic = size;
        return size >= atMusic + 44100 * 4 * 3 / 2;
    };
    RunResult r = RunEngine(a,
                            {"-log", "+wait", "5", "+music", "music/theme.ogg", "music/theme_loop.ogg", "+play", "demo/beep",
                             "demo/chime.ogg", "+s_info", "+s_list"},
                            opt);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = ReadFile(a.Path("Dravikon.log"));
    EXPECT_TRUE(InOrder(log, {"\nInitializing sound\n", "...completed successfully\n", "using DirectSound8 driver\n",
                              "Background file: sound/music/theme.ogg\n"}))
        << log;

    // 16-bit stereo frames: music was heard, not silence.
    std::string frames = ReadFile(raw);
    ASSERT_GT(frames.size(), 44100u * 4) << log;
    double sum = 0;
    size_t n = frames.size() / 2;
    for (size_t i = 0; i < n; i++) {
        int16_t s = int16_t(uint8_t(frames[2 * i]) | uint8_t(frames[2 * i + 1]) << 8);
        sum += double(s) * s;
    }
    EXPECT_GT(std::sqrt(sum / n), 300.0);
}

// The sample lamp hums while it is on: a faller lands on the trigger, the lamp switches on and
// a second later off again. With s_show 2 every update lists the channels the listener (the
// player's start) hears.
TEST(SoundE2E, TheLampHumsOnlyWhileItIsOn)
{
    Install a;
    WriteFile(a.Path("base/scripts/hum.lua"),
              "function CreateWorld() world().levelType = 1 end\n"
              "function CreateActors()\n"
              "  CreateActor('info_player_start') CreateActor('sample_ground')\n"
              "  CreateActor('sample_faller') CreateActor('sample_faller')\n"
              "  CreateActor('sample_trigger') CreateActor('sample_lamp')\n"
              "end\n"
              "function InitState() CallFunction('Tick', 0) end\n"
              "function Tick()\n"
              "  if globalvars().time > 3 then ConsoleCommand('quit') else CallFunction('Tick', 0) end\n"
              "end\n");
    RunOptions opt;
    opt.timeoutMs = 40000;
    RunResult r = RunEngine(a, {"-log", "-anotherinstance", "+com_cheats", "1", "+s_show", "2", "+level", "hum"}, opt);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(
        InOrder(r.output, {"sample_lamp switched on by ", " demo/hum.wav [loop]\n", "sample_lamp switched off\n"}))
        << r.output;
    EXPECT_EQ(r.output.find(" demo/hum.wav [loop]\n", r.output.find("sample_lamp switched off\n")), std::string::npos)
        << r.output;
}

// A looped Ogg whose pages claim samples that never decode: the command returns within its frame,
// the file is given up with one warning, and the level goes on.
TEST(SoundE2E, LoopThatDecodesNothingLeavesTheLevelRunning)
{
    Install a;
    WriteFile(a.Path("base/sound/silent.ogg"), UnplayableOgg());
    WriteFile(a.Path("base/scripts/quiet.lua"),
              "function CreateWorld() world().levelType = 1 end\n"
              "function CreateActors() end\n"
              "ticks = 0\n"
              "function InitState() ConsoleCommand('music silent.ogg silent.ogg') CallFunction('Tick', 0) end\n"
              "function Tick()\n"
              "  ticks = ticks + 1 if ticks == 30 then ConPrint('still running') ConsoleCommand('quit') end\n"
              "  CallFunction('Tick', 0)\n"
              "end\n");
    RunOptions opt;
    opt.timeoutMs = 40000;
    RunResult run = RunEngine(a, {"-anotherinstance", "+level", "quiet"}, opt);
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(0, 3000);
    EXPECT_TRUE(InOrder(run.output, {"Game started\n", "WARNING: music file sound/silent.ogg holds no samples\n",
                                     "still running\n"}))
        << run.output;
    EXPECT_EQ(Count(run.output, "holds no samples"), 1);
}
