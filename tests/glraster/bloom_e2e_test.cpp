// Bloom and the time shift in the real program. Bloom: a level with one glowing crate (sign bit
// of its effects) and one plain crate, shot with r_bloom off and on; bloom adds light on and
// around the glowing crate and leaves the plain one's part of the frame as it was; on the demo
// level the light it adds follows r_bloom_brightness and keeps its own colour. Time shift:
// the sample game's sample_timeshift used by the level script, shot on both of its paths.
#include "support/levelshot.h"
#include "support/testutil.h"
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

const std::string kLevel = CrateLevel("effects", "Crate(200, 60, 2147483648) Crate(200, -60, 0)");

// The level's screenshot, with the program's output in *output when asked.
std::string Shot(const std::string &level, std::vector<std::string> cvars, std::string *output = nullptr)
{
    Install install;
    // The frame-rate counter's digits differ from shot to shot.
    cvars.insert(cvars.begin(), {"+scr_drawfps", "0"});
    LevelShot shot = ShootLevel(install, "shot", level, kWidth, kHeight, cvars);
    EXPECT_EQ(shot.run.exitCode, 0) << shot.run.output;
    EXPECT_EQ(shot.tga.size(), 18u + kWidth * kHeight * 3) << shot.run.output;
    if (output)
        *output = shot.run.output;
    return shot.tga;
}

std::string BloomShot(const char *bloom)
{
    std::string output;
    std::string tga = Shot(kLevel, {"+r_bloom", bloom}, &output);
    EXPECT_EQ(output.find("Bloom buffer size: 64 x 64\n") != std::string::npos, bloom[0] == '1') << output;
    return tga;
}

TEST(BloomE2E, LightIsAddedOnlyAroundTheGlowingCrate)
{
    const std::string off = BloomShot("0"), on = BloomShot("1");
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

// The demo level with bloom switched on while its sun is green, so that the lens flare's
// green vertices are the last the 2D batch held where the overlay goes; the sun turns warm
// again, and the frame is shot at r_bloom_brightness 1, at 0.05 and with bloom off.
const char *kBrightnessSteps =
    "\n"
    "local demoActors, demoWorld = CreateActors, CreateWorld\n"
    "function CreateActors() CreateActor('info_level_nowait') demoActors() end\n"
    "function CreateWorld() demoWorld() world().lightLuminary = vector(0, 1, 0) end\n"
    "steps = {\n"
    "  {3, 'r_bloom 1'}, {4, function() world().lightLuminary = vector(1, 0.85, 0.6) end},\n"
    "  {5, 'r_bloom_brightness 1'}, {5.5, 'screenshot'}, {6, 'r_bloom_brightness 0.05'}, {6.5, 'screenshot'},\n"
    "  {7, 'r_bloom 0'}, {7.5, 'screenshot; quit'},\n"
    "}\n"
    "step = 1\n"
    "function InitState() CallFunction('Tick', 0) end\n"
    "function Tick()\n"
    "  local s = steps[step]\n"
    "  if s and globalvars().time > s[1] then\n"
    "    step = step + 1\n"
    "    if type(s[2]) == 'string' then ConsoleCommand(s[2]) else s[2]() end\n"
    "  end\n"
    "  CallFunction('Tick', 0)\n"
    "end\n";

// The light a shot adds over another, per colour (red, green, blue), summed with its sign over
// the frame: what the fire and the grass change between the shots cancels out.
struct Added {
    double rgb[3] = {0, 0, 0};
    double Total() const { return rgb[0] + rgb[1] + rgb[2]; }
};
Added AddedLight(const std::string &off, const std::string &on)
{
    Added a;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            for (int c = 0; c < 3; c++)
                a.rgb[c] += Pixel(on, x, y, 2 - c) - Pixel(off, x, y, 2 - c);
    return a;
}

TEST(BloomE2E, AddedLightFollowsTheBrightnessInTheOverlaysOwnColour)
{
    Install install;
    const std::string demo = ReadFile(install.Path("base/scripts/demo.lua"));
    ASSERT_FALSE(demo.empty());
    LevelShot shot = ShootLevel(install, "bright", demo + kBrightnessSteps, kWidth, kHeight,
                                {"+scr_drawfps", "0", "+r_bloom", "0"}, 60000);
    ASSERT_EQ(shot.run.exitCode, 0) << shot.run.output;
    const std::string full = shot.tga, faint = ReadFile(install.Path("base/screenshots/shot0001.tga")),
                      off = ReadFile(install.Path("base/screenshots/shot0002.tga"));
    for (const std::string *tga : {&full, &faint, &off})
        ASSERT_EQ(tga->size(), 18u + kWidth * kHeight * 3) << shot.run.output;
    const Added atFull = AddedLight(off, full), atFaint = AddedLight(off, faint);
    EXPECT_GT(atFull.Total(), 100.0 * kWidth * kHeight / 10) << "bloom adds light";
    EXPECT_LE(atFaint.Total(), atFull.Total() / 5);
    // The fire and the warm sun glow: no colour of the added light outweighs the others, as
    // the flare's green did.
    for (const Added *a : {&atFull, &atFaint})
        EXPECT_LT(a->rgb[1], 1.5 * std::min(a->rgb[0], a->rgb[2]))
            << a->rgb[0] << " " << a->rgb[1] << " " << a->rgb[2];
}

// Under the night sky, a crate ahead; at 2.5 s, once the loading picture has faded, the script
// uses the time shift (when `use` is true) and shoots the next frame, long before the shift
// has faded.
const char *kShiftLevel =
    "function CreateWorld()\n"
    "  local w = world() w.levelType = 1 w.skyname = 'sample_sky'\n"
    "  w.lightDiffuse = vector(1, 1, 1) w.lightAmbient = vector(0.3, 0.3, 0.3)\n"
    "  w.lightOrigin = vector(-100, 0, 200)\n"
    "end\n"
    "function CreateActors()\n"
    "  local c = CreateActor('sample_prop') c.origin = vector(150, 0, -16)\n"
    "  shift = CreateActor('sample_timeshift') shift.targetname = 'shift'\n"
    "end\n"
    "function InitState() CallFunction('Tick', 0) end\n"
    "function Tick()\n"
    "  local step = cvar('t_step')\n"
    "  if step.integer == 1 then step.integer = 2 ConsoleCommand('screenshot; quit') end\n"
    "  if globalvars().time > 2.5 and step.integer == 0 then\n"
    "    step.integer = 1\n"
    "    if use then FireTargets('shift', shift, shift, 1) end\n"
    "  end\n"
    "  CallFunction('Tick', 0)\n"
    "end\n";

struct Sums {
    double red = 0, blue = 0;
};
Sums ColourSums(const std::string &tga, Box b)
{
    Sums s;
    for (int y = b.y0; y < b.y1; y++)
        for (int x = b.x0; x < b.x1; x++) {
            s.blue += Pixel(tga, x, y, 0); // TGA: blue, green, red
            s.red += Pixel(tga, x, y, 2);
        }
    return s;
}

// How many pixels changed by more than 8 in some colour (only those that got darker when asked):
// the twinkling stars change a few between any two shots.
int ChangedPixels(const std::string &from, const std::string &to, bool darkerOnly = false)
{
    int n = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
            for (int c = 0; c < 3; c++) {
                const int d = Pixel(to, x, y, c) - Pixel(from, x, y, c);
                if (d < -8 || (d > 8 && !darkerOnly)) {
                    n++;
                    break;
                }
            }
    return n;
}
const int kFew = kWidth * kHeight / 100;

std::string ShiftShot(const char *hardwareClass, const char *postprocess, bool use)
{
    std::string output;
    const std::string level = std::string(kShiftLevel) + "use = " + (use ? "true" : "false") + "\n";
    std::string tga = Shot(level, {"+r_hardwareClass", hardwareClass, "+r_postprocess", postprocess}, &output);
    EXPECT_EQ(output.find("sample_timeshift: time shifts for 3.0 s\n") != std::string::npos, use) << output;
    return tga;
}

// The common pathway bends the screen through the "TimeShift" program and tints it blue where
// the picture's alpha says (towards the borders); without it the picture is laid additively
// over the screen; with r_postprocess 0 the use changes nothing.
TEST(TimeShiftE2E, TheSampleGamesShiftBendsAndTintsTheScreen)
{
    const std::string plain = ShiftShot("high", "1", false), shifted = ShiftShot("high", "1", true),
                      off = ShiftShot("high", "0", true);
    ASSERT_EQ(plain.size(), 18u + kWidth * kHeight * 3);
    ASSERT_EQ(shifted.size(), plain.size());
    ASSERT_EQ(off.size(), plain.size());
    const Box corner{0, 0, 60, 45};
    EXPECT_GT(ChangedPixels(plain, shifted), kWidth * kHeight / 4);
    const Sums before = ColourSums(plain, corner), after = ColourSums(shifted, corner);
    EXPECT_GT(after.blue, before.blue * 1.3) << "tinted blue at the border";
    EXPECT_LT(after.red, before.red * 0.9);
    EXPECT_LT(ChangedPixels(plain, off), kFew);

    const std::string lowPlain = ShiftShot("low", "1", false), lowShifted = ShiftShot("low", "1", true);
    ASSERT_EQ(lowPlain.size(), plain.size());
    ASSERT_EQ(lowShifted.size(), plain.size());
    EXPECT_GT(LargestRise(lowPlain, lowShifted, corner), 40) << "the overlay adds light";
    EXPECT_GT(ChangedPixels(lowPlain, lowShifted), kWidth * kHeight / 4);
    EXPECT_LT(ChangedPixels(lowPlain, lowShifted, true), kFew) << "and only adds";
}

} // namespace
