// Bloom in the real program: a level with one glowing crate (sign bit of its effects) and one
// plain crate, shot with r_bloom off and on. Bloom adds light on and around the glowing crate
// and leaves the plain one's part of the frame as it was.
#include "support/testutil.h"
#include <gtest/gtest.h>

using namespace testutil;

namespace {

const int kWidth = 320, kHeight = 240;

// The brightest sum of a 24-bit TGA's colours (stored bottom row first) in a box, and the
// largest rise of any pixel from one shot to another.
struct Box {
    int x0, y0, x1, y1;
};
int Pixel(const std::string &tga, int x, int y, int c)
{
    return (unsigned char)tga[18 + ((size_t)(kHeight - 1 - y) * kWidth + x) * 3 + c];
}
int LargestRise(const std::string &off, const std::string &on, Box b)
{
    int rise = -1000;
    for (int y = b.y0; y < b.y1; y++)
        for (int x = b.x0; x < b.x1; x++)
            for (int c = 0; c < 3; c++)
                rise = std::max(rise, Pixel(on, x, y, c) - Pixel(off, x, y, c));
    return rise;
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
    "  local c = CreateActor('sample_prop') c.origin = vector(x, y, -16) c.effects = fx\n"
    "end\n"
    "function CreateActors()\n"
    "  Crate(200, 60, 2147483648) Crate(200, -60, 0)\n"
    "end\n"
    "function InitState() CallFunction('Tick', 0) end\n"
    "function Tick()\n"
    "  local done = cvar('t_shot')\n"
    "  if globalvars().time > 2.5 and done.integer == 0 then done.integer = 1 ConsoleCommand('screenshot; quit') end\n"
    "  CallFunction('Tick', 0)\n"
    "end\n";

std::string Shot(const char *bloom)
{
    Install install;
    WriteFile(install.Path("base/scripts/glow.lua"), kLevel);
    RunOptions opt;
    opt.timeoutMs = 40000;
    RunResult r = RunEngine(install,
                            // The frame-rate counter's digits differ from shot to shot.
                            {"-log", "+r_displayWidth", "320", "+r_displayHeight", "240", "+scr_drawfps", "0",
                             "+r_bloom", bloom, "+level", "glow"},
                            opt);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Bloom buffer size: 64 x 64\n") != std::string::npos, bloom[0] == '1') << r.output;
    std::string tga = ReadFile(install.Path("base/screenshots/shot0000.tga"));
    EXPECT_EQ(tga.size(), 18u + kWidth * kHeight * 3) << r.output;
    return tga;
}

TEST(BloomE2E, LightIsAddedOnlyAroundTheGlowingCrate)
{
    const std::string off = Shot("0"), on = Shot("1");
    ASSERT_EQ(off.size(), 18u + kWidth * kHeight * 3);
    ASSERT_EQ(on.size(), off.size());
    // Camera down +x: +y is to the left. The glowing crate is left of the middle, the plain
    // one right of it; the top and bottom rows hold neither.
    const Box glowing{40, 70, 150, 170}, plain{190, 70, 300, 170}, top{0, 0, kWidth, 30};
    EXPECT_GT(LargestRise(off, on, glowing), 40);
    EXPECT_LE(LargestRise(off, on, plain), 2);
    EXPECT_LE(LargestRise(off, on, top), 2);
    // Only added: nothing gets darker anywhere.
    EXPECT_LE(LargestRise(on, off, {0, 0, kWidth, kHeight}), 2);
}

} // namespace
