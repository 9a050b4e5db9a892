// The sample game's models in the real program: a level script places crates in front of the
// camera, the frame is saved with "screenshot" and read back from the TGA. A crate beyond the
// end fade distance is cut unless its render effects say never.
#include "support/levelshot.h"
#include "support/testutil.h"
#include <gtest/gtest.h>

using namespace testutil;

namespace {

struct Rgb {
    int r, g, b;
};

// A 24-bit TGA stored bottom row first; y counts from the top.
Rgb PixelAt(const std::string &tga, int width, int height, int x, int y)
{
    size_t at = 18 + ((size_t)(height - 1 - y) * width + x) * 3;
    return {(unsigned char)tga[at + 2], (unsigned char)tga[at + 1], (unsigned char)tga[at]};
}

TEST(ModelsE2E, CratesOfALevelScriptShowLitAndFarOnesAreCut)
{
    Install install;
    const std::string level = CrateLevel("renderfx", "Crate(100, 0, 0) Crate(400, 120, 0) Crate(400, -120, 256)");
    const LevelShot shot =
        ShootLevel(install, "crates", level, 320, 240, {"+r_actorEndFadeDist", "250", "+r_actorStartFadeDist", "0"});
    const RunResult &r = shot.run;
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Loading: \"models/crate.k2m\"\n", "Loading: \"textures/models/crate_n.k2t\"\n",
                                   "Wrote screenshots/shot0000.tga\n"}))
        << r.output;
    EXPECT_EQ(r.output.find("Error in model technique"), std::string::npos) << r.output;
    const std::string &tga = shot.tga;
    ASSERT_EQ(tga.size(), 18u + 320 * 240 * 3);
    // The near crate's lit wood in the middle (ambient alone would give about 32, 21, 10).
    Rgb mid = PixelAt(tga, 320, 240, 160, 120);
    EXPECT_GT(mid.r, 60) << mid.r << " " << mid.g << " " << mid.b;
    EXPECT_GT(mid.r, mid.b + 25);
    // Left of it the crate beyond the end distance is not drawn; right of it the one never cut is.
    Rgb cut = PixelAt(tga, 320, 240, 112, 120), kept = PixelAt(tga, 320, 240, 208, 120);
    EXPECT_LT(cut.r + cut.g + cut.b, 10) << cut.r << " " << cut.g << " " << cut.b;
    EXPECT_GT(kept.r, kept.b + 10) << kept.r << " " << kept.g << " " << kept.b;
}

} // namespace
