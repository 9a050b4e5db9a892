// Runs without a person: a video driver that shows nothing, which SDL fell back to without
// being asked, is batch mode; and batch mode answers the loading screen's wait for a key, so
// the level runs and its frames are drawn.
#include "support/testutil.h"
#include <gtest/gtest.h>

using namespace testutil;

namespace {

const char kNoDisplayLine[] = "no display: windows that wait for a person take their defaults\n";
const int kWidth = 320, kHeight = 240;

// The share of lit pixels of a 24-bit screenshot between the frame-rate counter at the top
// and the loading screen's "press any key" at the bottom: the waiting loading screen is black
// there, the demo level's sky and hills are not.
double LitShare(const std::string &tga)
{
    const int margin = 48;
    int lit = 0, all = 0;
    for (int y = margin; y < kHeight - margin; y++)
        for (int x = 0; x < kWidth; x++) {
            const unsigned char *p = (const unsigned char *)tga.data() + 18 + (y * kWidth + x) * 3;
            lit += p[0] + p[1] + p[2] > 90;
            all++;
        }
    return (double)lit / all;
}

} // namespace

TEST(WithoutAPerson, DemoLevelRunsToItsScreenshot)
{
    struct Case {
        const char *what;
        std::vector<std::string> unset;
        bool noDisplay;
    };
    const Case cases[] = {
        {"no display and nothing asked for", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "DRAVIKON_BATCH"}, true},
        {"DRAVIKON_BATCH on the offscreen driver", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Install inst;
        RunOptions opt;
        opt.unsetEnv = c.unset;
        opt.timeoutMs = 180000;
        RunResult r = RunEngine(inst,
                                {"+r_displayWidth", std::to_string(kWidth), "+r_displayHeight",
                                 std::to_string(kHeight), "+level demo;wait 100;screenshot;quit"},
                                opt);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(Count(r.output, kNoDisplayLine), c.noDisplay ? 1 : 0) << r.output;
        EXPECT_TRUE(InOrder(r.output, {"[Dravikon: First Run] ", "Game started\n", "Wrote screenshots/shot0000.tga\n"}))
            << r.output;
        std::string tga = ReadFile(inst.Path("base/screenshots/shot0000.tga"));
        ASSERT_EQ(tga.size(), 18u + kWidth * kHeight * 3);
        EXPECT_GT(LitShare(tga), 0.5) << "the loading screen still waits";
    }
}

// A driver that shows nothing but was asked for (the tests' offscreen one, also in a list) is
// no reason for batch mode: the first-run window is made and waits until the end of the
// message queue (SIGTERM) closes it.
TEST(WithoutAPerson, AskedForDriverStillShowsTheWindows)
{
    for (const char *driver : {"offscreen", "x11,offscreen"}) {
        SCOPED_TRACE(driver);
        Install inst;
        RunOptions opt;
        opt.env = {std::string("SDL_VIDEODRIVER=") + driver};
        opt.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "DRAVIKON_BATCH"};
        opt.sigtermAfterOutput = {"Couldn't exec autoexec.cfg\n"};
        opt.timeoutMs = 60000;
        RunResult r = RunEngine(inst, {"+quit"}, opt);
        EXPECT_TRUE(InOrder(r.output, {"Couldn't exec autoexec.cfg\n", "Writing config.cfg\n"})) << r.output;
        EXPECT_EQ(r.output.find("[Dravikon: First Run]"), std::string::npos) << r.output;
        EXPECT_EQ(Count(r.output, kNoDisplayLine), 0) << r.output;
    }
}
