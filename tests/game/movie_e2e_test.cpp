// The real program records a movie of the demo level; the file holds every frame it reports and, where ffprobe is installed, a standard
// media tool reads them all without complaint.
#include "support/testutil.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unistd.h>

using namespace testutil;

namespace {

uint32_t Le32(const std::string &b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The demo level as it is, started without waiting for a key, recorded for four seconds of
// game time.
const char *kRecording = "\n"
                         "local demoActors = CreateActors\n"
                         "function CreateActors() CreateActor('info_level_nowait') demoActors() end\n"
                         "function InitState() ConsoleCommand('startmovie clip') CallFunction('Tick', 0) end\n"
                         "function Tick()\n"
                         "  if globalvars().time > 4 then ConsoleCommand('endmovie; quit') return end\n"
                         "  CallFunction('Tick', 0)\n"
                         "end\n";

std::string Capture(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

TEST(MovieE2E, TheDemoLevelRecordsIntoAFileAStandardToolReads)
{
    Install inst;
    const std::string demo = ReadFile(inst.Path("base/scripts/demo.lua"));
    ASSERT_FALSE(demo.empty());
    WriteFile(inst.Path("base/scripts/demomovie.lua"), demo + kRecording);
    RunOptions opt;
    opt.timeoutMs = 60000;
    RunResult r = RunEngine(inst, {"-log", "+r_displayWidth", "320", "+r_displayHeight", "240", "+level", "demomovie"},
                            opt);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Bloom buffer size: 64 x 64\n", "Recording movie to \"", "base/clip.avi\"...\n",
                                   "Recording complete: "}))
        << r.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("Recording complete: ([0-9]+) frames captured\n")));
    const unsigned frames = (unsigned)std::stoul(m[1]);
    // 25 a second of game time; a loaded machine draws fewer frames than that.
    EXPECT_GE(frames, 10u);
    EXPECT_LE(frames, 102u);

    const std::string path = inst.Path("base/clip.avi");
    const std::string avi = ReadFile(path);
    ASSERT_GT(avi.size(), 64u);
    EXPECT_EQ(avi.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(avi, 4), avi.size() - 8);
    EXPECT_EQ(Le32(avi, 48), frames) << "the main header's frame count";
    EXPECT_GE(avi.size(), (size_t)frames * 320 * 240 * 3);

    if (access("/usr/bin/ffprobe", X_OK) != 0)
        GTEST_SKIP() << "no ffprobe";
    const std::string probe = Capture("/usr/bin/ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                      "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of "
                                      "default=nw=1 '" +
                                      path + "' 2>&1");
    EXPECT_EQ(probe, "codec_name=rawvideo\nwidth=320\nheight=240\nr_frame_rate=25/1\nnb_read_frames=" +
                         std::to_string(frames) + "\n");
}

} // namespace
