// The sample game's fire and beam in the real program: a level script puts the camp fire in
// front of the camera and saves a frame; the fire's warm particles and the beam's blue show,
// and with particles and effects switched off (cheat variables) neither does. The demo level
// runs with particle pools at their limits.
#include "support/levelshot.h"
#include "support/testutil.h"
#include <gtest/gtest.h>
#include <string>

using namespace testutil;

namespace {

const std::string kLevel =
    std::string("function CreateWorld() local w = world() w.levelType = 1 end\n"
                "function CreateActors() local f = CreateActor('sample_fire') f.origin = vector(150, 0, -40) end\n") +
    kShotAfterLoading;

struct Counts {
    int warm = 0, blue = 0;
};

// Pixels of the 320 x 240 shot (24-bit TGA, rows bottom first) that look like flame and like beam.
Counts Count(const std::string &tga)
{
    Counts c;
    for (size_t at = 18; at + 3 <= tga.size(); at += 3) {
        int b = (unsigned char)tga[at], g = (unsigned char)tga[at + 1], r = (unsigned char)tga[at + 2];
        if (r > 200 && r > b + 80 && g > 60)
            c.warm++;
        if (b > 120 && b > r + 40)
            c.blue++;
    }
    return c;
}

TEST(EffectsE2E, TheFireAndItsBeamShowAndTheirSwitchesHideThem)
{
    struct Case {
        bool on;
    } cases[] = {{true}, {false}};
    for (const Case &c : cases) {
        Install install;
        std::vector<std::string> args;
        if (!c.on)
            args = {"+com_cheats", "1", "+r_drawParicles", "0", "+r_drawEffects", "0"};
        const LevelShot shot = ShootLevel(install, "fire", kLevel, 320, 240, args);
        const RunResult &r = shot.run;
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(InOrder(r.output, {"Loading: \"particles/fire.vfx\"\n", "Loading: \"textures/effects/beam.k2t\"\n",
                                       "Wrote screenshots/shot0000.tga\n"}))
            << r.output;
        const std::string &tga = shot.tga;
        ASSERT_EQ(tga.size(), 18u + 320 * 240 * 3);
        Counts n = Count(tga);
        if (c.on) {
            EXPECT_GT(n.warm, 60) << "flames";
            EXPECT_GT(n.blue, 60) << "beam";
        } else {
            EXPECT_EQ(n.warm, 0);
            EXPECT_EQ(n.blue, 0);
        }
    }
}

// Replaces the first `from` in `text` by `to`.
std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The demo level's particle systems run a few dozen frames and the program quits in order: a
// pool too large for the allocator is refused with the fire's system, and a pool of 200000
// under a fire whose emitter is its own overlay takes every record as one chain. The level
// is made a level of type 1, so that frames run without a key ending the loading screen.
TEST(EffectsE2E, TheDemoLevelRunsAndQuitsWithPoolsAtTheirLimits)
{
    struct Case {
        const char *maxParticles;
        bool selfOverlay;
        std::vector<std::string> said;
    } cases[] = {
        {"21474837", false,
         {"r_maxParticles 21474837: a pool of 4294967400 bytes cannot be allocated\n",
          "Failed to allocate 400 free particles\n", "Couldn't allocate particles (\"fire\")\n", "Game started\n",
          "Particle systems: 0/512; particles: 0/0\n"}},
        {"200000", true, {"Game started\n", "Particle systems: 1/512; particles: 200000/200000\n"}},
    };
    for (const Case &c : cases) {
        Install install;
        const std::string demo = install.Path("base/scripts/demo.lua");
        WriteFile(demo, Replaced(ReadFile(demo), "local w = world()\n", "local w = world()\n\t\tw.levelType = 1\n"));
        if (c.selfOverlay) {
            const std::string fire = install.Path("base/particles/fire.vfx");
            std::string text = Replaced(ReadFile(fire), "$particles 400", "$particles 200000");
            WriteFile(fire, Replaced(text, "$spraytype flame", "$overlaytype emitter\n\t$spraytype flame"));
        }
        RunOptions opt;
        opt.timeoutMs = 90000;
        opt.sigtermWhen = [](const std::string &out) {
            size_t started = out.find("Game started\n");
            return started != std::string::npos && testutil::Count(out.substr(started), "Particle systems: ") >= 30;
        };
        RunResult r = RunEngine(install,
                                {"-anotherinstance", "+r_maxParticles", c.maxParticles, "+r_particleDebug", "1",
                                 "+level", "demo"},
                                opt);
        EXPECT_EQ(r.exitCode, 0) << c.maxParticles << "\n" << r.output.substr(0, 4000);
        std::vector<std::string> said = c.said;
        said.push_back("...shutting down engine: success\n");
        EXPECT_TRUE(InOrder(r.output, said)) << c.maxParticles << "\n" << r.output.substr(0, 4000);
    }
}

} // namespace
