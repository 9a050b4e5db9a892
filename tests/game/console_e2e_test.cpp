// The console in the real program with no level running: with "-console" its text and input
// line over the console background, without the switch the start-up picture alone. The frame
// is saved by startup.cfg, which runs when the intro has ended.
#include "support/testutil.h"
#include <gtest/gtest.h>

using namespace testutil;

namespace {

const int kWidth = 320, kHeight = 240;

struct Rgb {
    int r, g, b;
};

// A 24-bit TGA stored bottom row first; y counts from the top.
Rgb At(const std::string &tga, int x, int y)
{
    size_t at = 18 + ((size_t)(kHeight - 1 - y) * kWidth + (size_t)x) * 3;
    return {(unsigned char)tga[at + 2], (unsigned char)tga[at + 1], (unsigned char)tga[at]};
}

// Pixels of a box that look like console text (light grey to white) and like the console's
// dark blue background.
struct Counts {
    int text = 0, background = 0;
};
Counts Count(const std::string &tga, int x0, int y0, int x1, int y1)
{
    Counts c;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            Rgb p = At(tga, x, y);
            if (p.r > 150 && p.g > 150 && p.b > 150)
                c.text++;
            if (p.r < 60 && p.g < 80 && p.b < 130 && p.b > p.r + 20)
                c.background++;
        }
    return c;
}

TEST(ConsoleE2E, TextOverTheBackgroundOnlyWithTheSwitch)
{
    for (bool console : {true, false}) {
        SCOPED_TRACE(console ? "-console" : "no switch");
        Install install;
        // Without the logo the intro ends after its 2-second fade; the wait lets the fade go.
        WriteFile(install.Path("base/startup.cfg"), "echo intro-over\nwait 60\nscreenshot\nquit\n");
        std::vector<std::string> args = {"-log", "+r_displayWidth", "320", "+r_displayHeight", "240",
                                         "+scr_skipIntro", "1", "+scr_drawfps", "0"};
        if (console)
            args.insert(args.begin(), "-console");
        RunOptions opt;
        opt.timeoutMs = 40000;
        RunResult r = RunEngine(install, args, opt);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(InOrder(r.output, {"Execing startup.cfg\n", "intro-over\n", "Wrote screenshots/shot0000.tga\n"}))
            << r.output;
        std::string tga = ReadFile(install.Path("base/screenshots/shot0000.tga"));
        ASSERT_EQ(tga.size(), 18u + kWidth * kHeight * 3);

        // The whole screen is console: the newest row ("intro-over", 10 characters of 11 pixels)
        // 48 pixels above the bottom, the input line's "]" 32 above it.
        Counts row = Count(tga, 2, kHeight - 48, 2 + 110, kHeight - 32);
        Counts prompt = Count(tga, 0, kHeight - 32, 14, kHeight - 16);
        Counts all = Count(tga, 0, 0, kWidth, kHeight);
        if (console) {
            EXPECT_GT(row.text, 60) << "the newest row";
            EXPECT_GT(prompt.text, 5) << "the prompt";
            EXPECT_GT(all.background, kWidth * kHeight / 3) << "the console background";
        } else {
            EXPECT_EQ(row.text + prompt.text, 0);
            EXPECT_LT(all.background, kWidth * kHeight / 10) << "the start-up picture";
        }
    }
}

} // namespace
