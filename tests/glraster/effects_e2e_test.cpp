// The sample game's fire and beam in the real program: a level script puts the camp fire in
// front of the camera and saves a frame; the fire's warm particles and the beam's blue show,
// and with particles and effects switched off (cheat variables) neither does.
#include "support/levelshot.h"
#include "support/testutil.h"
#include <gtest/gtest.h>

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

} // namespace
