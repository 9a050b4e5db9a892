// The sample game's models in the real program: a level script places crates in front of the
// camera, the frame is saved with "screenshot" and read back from the TGA. A crate beyond the
// end fade distance is cut unless its render effects say never.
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

// Shot after 2.5 s: the loading picture of a level of type 1 fades out at "con_menufadespeed"
// (0.5 a second) over the first two.
const char *kLevel =
    "function CreateWorld()\n"
    "  local w = world() w.levelType = 1\n"
    "  w.lightDiffuse = vector(1, 1, 1) w.lightAmbient = vector(0.2, 0.2, 0.2)\n"
    "  w.lightOrigin = vector(-100, 0, 200)\n"
    "end\n"
    "function Crate(x, y, fx)\n"
    "  local c = CreateActor('sample_prop') c.origin = vector(x, y, -16) c.renderfx = fx\n"
    "end\n"
    "function CreateActors()\n"
    "  Crate(100, 0, 0) Crate(400, 120, 0) Crate(400, -120, 256)\n"
    "end\n"
    "function InitState() CallFunction('Tick', 0) end\n"
    "function Tick()\n"
    "  local done = cvar('t_shot')\n"
    "  if globalvars().time > 2.5 and done.integer == 0 then done.integer = 1 ConsoleCommand('screenshot; quit') end\n"
    "  CallFunction('Tick', 0)\n"
    "end\n";

TEST(ModelsE2E, CratesOfALevelScriptShowLitAndFarOnesAreCut)
{
    Install install;
    WriteFile(install.Path("base/scripts/crates.lua"), kLevel);
    RunOptions opt;
    opt.timeoutMs = 40000;
    RunResult r = RunEngine(install,
                            {"-log", "+r_displayWidth", "320", "+r_displayHeight", "240", "+r_actorEndFadeDist",
                             "250", "+r_actorStartFadeDist", "0", "+level", "crates"},
                            opt);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Loading: \"models/crate.k2m\"\n", "Loading: \"textures/models/crate_n.k2t\"\n",
                                   "Wrote screenshots/shot0000.tga\n"}))
        << r.output;
    EXPECT_EQ(r.output.find("Error in model technique"), std::string::npos) << r.output;
    std::string tga = ReadFile(install.Path("base/screenshots/shot0000.tga"));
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
