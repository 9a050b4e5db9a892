// Shadows and vegetation in the real program: a level of the sample game's crates, one floating
// as a static caster (render effect 8), shot with r_shadows 0 and 2. On a flat landscape with
// grass and rocks the caster's shadow darkens the ground by the shadow colour; without a
// landscape a crate below it marked as a receiver (32) takes it. r_vegetation 0 against 3
// shows the plants.
#include "flatland.h"
#include "support/levelshot.h"
#include "support/testutil.h"
#include "vegfile.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace testutil;

namespace {

const int kWidth = 640, kHeight = 480;

// The camera stays at the origin looking along +x (nothing moves it in a window without focus).
// The light stands behind it, high: a floating crate's shadow falls 30 to 60 units beyond it on
// ground 100 below the eye, or on a receiver's top just beyond and below it.
// Plants on a grid of one unit per world unit over the flat landscape (x, y from -1024).
std::string Veg(const std::vector<std::vector<float>> &plants)
{
    std::vector<VegPlant> onGrid;
    for (const auto &p : plants)
        onGrid.push_back({p[0] + 1024, p[1] + 1024, p[2], p[3]});
    return VegFile(2048, 2048, onGrid);
}

std::string Level(bool landscape)
{
    std::string s = "function CreateWorld()\n"
                    "  local w = world() w.levelType = 1\n";
    if (landscape)
        s += "  w.landscape = 'flat'\n"
             "  w.texture1 = 'terrain/ground' w.texture2 = 'terrain/ground' w.texture3 = 'terrain/ground'\n"
             // One frame of the strip: the frames are picked at random per run.
             "  AddVegetationSprite('shade_grass', 'vegetation/grass', 1)\n"
             "  AddVegetationModel('shade_rocks', 'rock', 'models/rock', '')\n";
    s += "  w.lightDiffuse = vector(1, 1, 1) w.lightAmbient = vector(0.3, 0.3, 0.3)\n"
         "  w.lightOrigin = vector(-1200, 0, 2000)\n"
         "end\n"
         "function Crate(x, y, z, fx)\n"
         "  local c = CreateActor('sample_prop') c.origin = vector(x, y, z) c.renderfx = fx\n"
         "end\n"
         "function CreateActors()\n";
    if (landscape)
        s += "  Crate(200, 0, -20, 8)\n";
    else
        s += "  Crate(200, 0, 0, 8) Crate(231, 0, -60, 32)\n";
    s += "end\n";
    return s + kShotAfterLoading;
}

std::string Shot(bool landscape, const char *shadows, const char *vegetation = "3")
{
    Install install;
    WriteFile(install.Path("base/landscape/flat.k2l"), FlatLand(2048, 0, 0, -100));
    // Two rocks left and right of the crate, grass in front of them.
    std::vector<std::vector<float>> grass;
    for (int i = 0; i < 24; i++)
        grass.push_back({160.0f + 10 * (i % 6), -150.0f + 13 * i, 0.5f, 15.0f * i});
    WriteFile(install.Path("base/vegetation/shade_grass.veg"), Veg(grass));
    WriteFile(install.Path("base/vegetation/shade_rocks.veg"), Veg({{300, 140, 1.5f, 0}, {300, -140, 1.5f, 90}}));
    // Any layer map serves the flat ground: the sample level's.
    WriteFile(install.Path("base/textures/levels/flat_tm.k2t"),
              ReadFile(install.Path("base/textures/levels/demo_tm.k2t")));
    const LevelShot shot = ShootLevel(install, "shade", Level(landscape), kWidth, kHeight,
                                      {"+scr_drawfps", "0", "+r_bloom", "0", "+r_shadows", shadows, "+r_vegetation",
                                       vegetation},
                                      60000);
    const RunResult &r = shot.run;
    const std::string &tga = shot.tga;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(tga.size(), 18u + kWidth * kHeight * 3) << r.output;
    if (const char *out = getenv("DRAVIKON_SHADOW_SHOT"))
        WriteFile(std::string(out) + (landscape ? "land" : "noland") + shadows + vegetation + ".tga", tga);
    return tga;
}

int Sum(const std::string &tga, size_t pixel)
{
    const unsigned char *p = (const unsigned char *)tga.data() + 18 + pixel * 3;
    return p[0] + p[1] + p[2];
}

struct Change {
    int shaded = 0;   // lit pixels taken to 0.55..0.75 of their value
    int brighter = 0; // pixels that got brighter
    int changed = 0;  // pixels that differ
};

Change Compare(const std::string &off, const std::string &on)
{
    Change c;
    for (size_t i = 0; i < (size_t)kWidth * kHeight; i++) {
        const int a = Sum(off, i), b = Sum(on, i);
        c.shaded += a > 60 && b >= a * 0.55 && b <= a * 0.75;
        c.brighter += b > a + 6;
        c.changed += std::abs(a - b) > 6;
    }
    return c;
}

TEST(ShadowE2E, TheCasterShadesTheGroundAndTheReceiver)
{
    struct Case {
        const char *what;
        bool landscape;
        int shadedAtLeast;
    } cases[] = {{"ground", true, 500}, {"receiver without landscape", false, 500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string off = Shot(c.landscape, "0"), on = Shot(c.landscape, "2");
        ASSERT_EQ(off.size(), 18u + kWidth * kHeight * 3);
        ASSERT_EQ(on.size(), off.size());
        const Change ch = Compare(off, on);
        EXPECT_GE(ch.shaded, c.shadedAtLeast);
        EXPECT_EQ(ch.brighter, 0) << "shadows only darken";
    }
}

// The plants of a level's vegetation entries stand on the landscape: grass tufts and rocks.
TEST(ShadowE2E, VegetationIsDrawnOnTheLandscape)
{
    const std::string none = Shot(true, "2", "0"), all = Shot(true, "2", "3");
    ASSERT_EQ(none.size(), 18u + kWidth * kHeight * 3);
    ASSERT_EQ(all.size(), none.size());
    EXPECT_GE(Compare(none, all).changed, 5000);
}

} // namespace
