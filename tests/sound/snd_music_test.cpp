// The music track through the output: it fills the ring, goes on into its loop file without a
// gap, fades into the next track, converts rates, skips unknown chunks and streams Ogg.
#include "snd_fixture.h"
#include "snd_ogg_writer.h"
#include <cmath>
#include <map>
#include <unistd.h>

namespace {

// Every frame of the file is the same pair of values, so the output shows which file a frame came
// from and at what level. The text in before goes in as raw bytes ahead of the format chunk, so it
// must already carry its own chunk header and padding.
std::string StereoWav(int rate, int frames, int left, int right, const std::string &before = "")
{
    std::vector<int> s;
    for (int i = 0; i < frames; i++) {
        s.push_back(left);
        s.push_back(right);
    }
    Bytes inner;
    inner.tag("WAVE");
    inner.b += before;
    inner.chunk("fmt ", FmtPayload(2, rate, 16));
    inner.chunk("data", PcmPayload(s, 16));
    Bytes file;
    file.chunk("RIFF", inner.b);
    return file.b;
}

// Both helpers fit only the first update after the music starts: Painted reads the ring without
// wrapping round, and Level uses that update's volume.
class MusicTest : public SoundFixture {
  protected:
    // Output frames from the first painted one to the end of painting: left, right.
    std::vector<std::pair<int, int>> Painted()
    {
        std::vector<int16_t> ring = Ring16();
        std::vector<std::pair<int, int>> out;
        // Frame 2205 is the 0.05 s lead at 44100 Hz, so entry i of the result is output frame 2205
        // + i. The second bound ends the list at the ring's end if painting went past it.
        for (int f = 2205; f < s_paintedtime && 2 * f + 1 < (int)ring.size(); f++)
            out.push_back({ring[2 * f], ring[2 * f + 1]});
        return out;
    }
    // The first update's music volume: (2 * 0.5 + 0.5) / 4.
    static int Level(int sample) { return (int)(((int64_t)sample * (int)(0.375f * 255)) >> 8); }
};

TEST_F(MusicTest, IntroThenLoopWithoutAGap)
{
    Start();
    WriteSound("intro.wav", StereoWav(44100, 5000, 8000, -8000));
    WriteSound("loop.wav", StereoWav(44100, 700, 4000, 2000));
    std::string out = Run("music intro loop\n");
    S_Update();
    std::vector<std::pair<int, int>> p = Painted();
    ASSERT_GT(p.size(), 8000u);
    for (size_t i = 0; i < p.size(); i++) {
        // The track counts from output frame 0, not from the first painted frame, so its first
        // 2205 frames are never seen. Up to frame 4999 the intro's left side gives 8000 * 95 >> 8
        // = 2968, then the loop file gives 1484. More than 8000 entries reach past frame 10205, so
        // the 700-frame loop also wraps several times.
        int f = 2205 + (int)i;
        std::pair<int, int> want = f < 5000 ? std::make_pair(Level(8000), Level(-8000))
                                            : std::make_pair(Level(4000), Level(2000));
        ASSERT_EQ(p[i], want) << f;
    }
    EXPECT_TRUE(Contains(Run("s_info\n"), "Background file: sound/loop.wav\n"));
}

TEST_F(MusicTest, HalfRateFileWritesEveryFrameTwiceAndWarnsOnce)
{
    Start();
    std::vector<int> s;
    // A ramp gives neighbouring frames different levels: a step of 4 is about 1.5 after volume, so
    // a frame repeated or dropped by mistake fails the comparison.
    for (int i = 0; i < 4000; i++) {
        s.push_back(i * 4);
        s.push_back(-i * 4);
    }
    Bytes inner;
    inner.tag("WAVE");
    inner.chunk("fmt ", FmtPayload(2, 22050, 16));
    inner.chunk("data", PcmPayload(s, 16));
    Bytes file;
    file.chunk("RIFF", inner.b);
    WriteSound("half.wav", file.b);
    std::string out = Run("music half.wav\n");
    S_Update();
    std::vector<std::pair<int, int>> p = Painted();
    ASSERT_GT(p.size(), 4000u);
    for (int i = 0; i < 4000; i++) {
        int f = 2205 + i;
        // Two output frames share one source frame: 2205 reads 1102, while 2206 and 2207 both read
        // 1103. The last one checked, 6204, reads 3102, still inside the 4000 frames.
        int src = f / 2;
        ASSERT_EQ(p[i].first, Level(src * 4)) << f;
        ASSERT_EQ(p[i].second, Level(-src * 4)) << f;
    }
    out += Run("s_info\n");
    size_t first = out.find("music file sound/half.wav is not 44k stereo");
    ASSERT_NE(first, std::string::npos) << out;
    // The matched text is 43 characters long, so a search from 50 on passes it and finds only a
    // second warning.
    EXPECT_EQ(out.find("is not 44k stereo", first + 50), std::string::npos);
}

TEST_F(MusicTest, ChunkOrderAndFormats)
{
    Start();
    Bytes list;
    list.chunk("LIST", "INFOabc"); // odd length, padded
    Bytes dataFirst;
    dataFirst.tag("WAVE");
    dataFirst.chunk("data", std::string(8, '\0'));
    dataFirst.chunk("fmt ", FmtPayload(2, 44100, 16));
    Bytes dataFirstFile;
    dataFirstFile.chunk("RIFF", dataFirst.b);
    WriteSound("listed.wav", StereoWav(44100, 44100, 1, 1, list.b));
    WriteSound("backwards.wav", dataFirstFile.b);
    WriteSound("mp3ish.wav", MakeWav(2, 44100, 4, {0}));
    Bytes longFmt;
    longFmt.tag("WAVE");
    // The length is given because a plain literal would end at its first zero byte and add
    // nothing.
    longFmt.chunk("fmt ", FmtPayload(2, 44100, 16) + std::string("\0\0", 2)); // with cbSize
    longFmt.chunk("data", PcmPayload(std::vector<int>(2 * 44100, 7), 16));
    Bytes longFmtFile;
    longFmtFile.chunk("RIFF", longFmt.b);
    WriteSound("longfmt.wav", longFmtFile.b);
    struct Case {
        const char *command;
        const char *expected;
    } cases[] = {
        {"music listed\n", "Background file: sound/listed.wav\n"},
        {"music longfmt\n", "Background file: sound/longfmt.wav\n"},
        {"music backwards\n", "No fmt chunk in sound/backwards.wav\n"},
        {"music mp3ish\n", "Not a Microsoft PCM format wav: sound/mp3ish.wav\n"},
        {"music nothere\n", "WARNING: couldn't open music file sound/nothere.wav\n"},
    };
    for (const Case &c : cases) {
        std::string out = Run(c.command);
        // A track that opened is named by s_info, while a refused one shows as a message, so both
        // outputs are searched together.
        out += Run("s_info\n");
        EXPECT_TRUE(Contains(out, c.expected)) << c.command << out;
    }
}

TEST_F(MusicTest, DecayFadesIntoTheNextTrack)
{
    Start();
    // Ten seconds each, so neither track runs out during the fades.
    WriteSound("one.wav", StereoWav(44100, 441000, 8000, 8000));
    WriteSound("two.wav", StereoWav(44100, 441000, 100, 100));
    Run("music one\n");
    S_Update();
    struct Case {
        const char *command;
        int wait;
        const char *playing;
    } cases[] = {
        {"music two 2\n", 1999, "sound/one.wav"}, // fading
        {"", 1, "sound/two.wav"},                 // at 2000 ms the next track opens
        {"music one 0.001\n", 0, "sound/one.wav"}, // no fade: at once
    };
    // The rows build on one another. The fade starts in the first, the clock stands at 1999 ms
    // after it and at exactly 2000 after the second, whose empty command leaves the fade alone.
    for (const Case &c : cases) {
        Run(c.command);
        fakeNow += c.wait;
        Sys_TestAudioAdvance(400);
        S_Update();
        EXPECT_TRUE(Contains(Run("s_info\n"), std::string("Background file: ") + c.playing)) << c.command;
    }
}

TEST_F(MusicTest, FadeLowersTheLevel)
{
    Start();
    WriteSound("one.wav", StereoWav(44100, 441000, 16000, 16000));
    WriteSound("two.wav", StereoWav(44100, 441000, 0, 0));
    Run("music one\n");
    S_Update();
    // Frame 3000 is past the lead and before the fade: 16000 * 95 >> 8 = 5937.
    int before = Ring16()[2 * 3000];
    Run("music two 2\n");
    // Half way: the newly streamed frames are at about half the level. The device moves
    // less than its ring between updates, as it must for the play position to be seen.
    for (int i = 0; i < 2; i++) {
        fakeNow += 500;
        // A 16-bit stereo frame is 4 bytes, so the device plays 10000 frames an update. The fade
        // follows fakeNow instead: two steps of 500 ms make half of its 2000.
        Sys_TestAudioAdvance(4 * 10000);
        S_Update();
    }
    // Music streams before the driver moves the sound time: this update streamed from the
    // last one's sound time (10000) on.
    int at = (2 * 25000) % (int)Ring16().size();
    int during = Ring16()[at];

    EXPECT_GT(before, 0);
    // The level itself moves on too: 0.375, 0.34375, 0.3359375.
    EXPECT_NEAR(during, before * 0.5 * (0.3359375 / 0.375), before * 0.02);
}

TEST_F(MusicTest, OggStreams)
{
    std::vector<int16_t> frames(2 * 44100);
    for (size_t i = 0; i < frames.size(); i += 2) {
        frames[i] = 12000;
        frames[i + 1] = -12000;
    }
    WriteSound("track.ogg", EncodeOgg(2, 44100, frames));
    // The capital extension must still choose the Ogg reader, which then rejects the content.
    WriteSound("junk.OGG", "not an ogg");
    Start();
    std::string out = Run("music track.ogg\n");
    S_Update();
    EXPECT_TRUE(Contains(Run("s_info\n"), "Background file: sound/track.ogg\n"));
    std::vector<std::pair<int, int>> p = Painted();
    ASSERT_GT(p.size(), 5000u);
    // Vorbis is lossy, so the level is only near 4453.
    EXPECT_NEAR(p[3000].first, Level(12000), 300);
    EXPECT_NEAR(p[3000].second, Level(-12000), 300);
    EXPECT_TRUE(Contains(Run("music junk.OGG\n"), "Not an OGG file\n"));
}

// Loop files that give nothing or next to nothing per read: each update returns after a bounded
// number of reads, and the warnings come once, not at every reopening.
TEST_F(MusicTest, LoopThatYieldsNothingEndsAndWarnsOnce)
{
    WriteSound("silent.ogg", UnplayableOgg());
    WriteSound("fast.wav", StereoWav(0x7FFFFFFF, 64, 1000, 1000));
    struct Case {
        const char *command, *warning, *playing;
    } cases[] = {
        {"music silent.ogg silent.ogg\n", "WARNING: music file sound/silent.ogg holds no samples\n",
         "No background file"},
        {"music fast.wav fast.wav\n", "WARNING: music file sound/fast.wav is not 44k stereo\n",
         "Background file: sound/fast.wav"},
    };
    Start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        alarm(20); // the fault this guards against never returns
        std::string out = Run(c.command);
        testing::internal::CaptureStdout();
        for (int i = 0; i < 30; i++) {
            fakeNow += 20;
            Sys_TestAudioAdvance(4 * 882);
            S_Update();
        }
        out += testing::internal::GetCapturedStdout();
        alarm(0);
        size_t count = 0;
        for (size_t at = out.find(c.warning); at != std::string::npos; at = out.find(c.warning, at + 1))
            count++;
        EXPECT_EQ(count, 1u) << out.substr(0, 2000);
        EXPECT_TRUE(Contains(Run("s_info\n"), c.playing));
        Run("s_stop\n");
    }
}

TEST_F(MusicTest, ShortOggReadPlaysWhatWasRead)
{
    // A slow sine: any stretch played twice or out of place shows as a jump.
    std::vector<int16_t> frames(2 * 44100 * 4);
    for (size_t i = 0; i < frames.size(); i += 2)
        frames[i] = frames[i + 1] = (int16_t)(12000 * sin(2 * 3.14159265 * 3 * (double)(i / 2) / 44100));
    std::string ogg = EncodeOgg(2, 44100, frames);
    WriteSound("cut.ogg", ogg);
    Start();
    Run("music cut.ogg\n");
    S_Update();
    // The file loses its second half while it plays: the stream ends early.
    ASSERT_EQ(truncate(GamePath("sound/cut.ogg").c_str(), (off_t)ogg.size() / 2), 0);
    // Keyed by absolute output frame, so walking the map follows playing order even though the
    // ring wraps. A frame painted again keeps its latest value.
    std::map<int, int> heard;
    for (int i = 0; i < 40; i++) {
        fakeNow += 50;
        Sys_TestAudioAdvance(4 * 4000);
        S_Update();
        std::vector<int16_t> ring = Ring16();
        for (int f = s_soundtime + 2205; f < s_paintedtime; f++)
            heard[f] = ring[(2 * f) % ring.size()];
    }
    // What was read played once, in order, then silence: one jump, where the stream ended.
    std::vector<int> jumps;
    for (auto it = heard.begin(); std::next(it) != heard.end(); ++it)
        if (std::next(it)->first == it->first + 1 && std::abs(std::next(it)->second - it->second) > 1000)
            jumps.push_back(it->first);
    ASSERT_EQ(jumps.size(), 1u);
    // Half the bytes of a four-second file hold about two seconds, but bytes do not map evenly to
    // time, so one to three seconds is accepted.
    EXPECT_GT(jumps[0], 44100);
    EXPECT_LT(jumps[0], 44100 * 3);
    for (auto &h : heard) {
        if (h.first > jumps[0]) {
            ASSERT_EQ(h.second, 0) << h.first;
        }
    }
}

TEST_F(MusicTest, SpeakerLayoutsGetTheMusic)
{
    struct Case {
        int device;
        const char *vars;
        // One expected sample per speaker, in device order. Mono gets the average, (2968 - 1485) /
        // 2 = 741, and with six speakers the centre and LFE stay silent.
        std::vector<int> frame;
    } cases[] = {
        {1, "", {(Level(8000) + Level(-4000)) / 2}},
        {2, "", {Level(8000), Level(-4000)}},
        {4, "", {Level(8000), Level(-4000), Level(8000), Level(-4000)}},
        {6, "s_hardware 0\n", {Level(8000), Level(-4000), 0, 0, Level(8000), Level(-4000)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        Start(c.device, c.vars);
        WriteSound("m.wav", StereoWav(44100, 44100, 8000, -4000));
        Run("music m\n");
        S_Update();
        std::vector<int16_t> ring = Ring16();
        int n = (int)c.frame.size();
        int first = dma.submissionChunk < 256 ? 2205 : 512;
        // The track is constant, so a single frame shortly after the first painted one is enough.
        // The tolerance of 1 covers rounding in the mixdown.
        for (int k = 0; k < n; k++)
            EXPECT_NEAR(ring[(first + 10) * n + k], c.frame[k], 1) << k;
        testing::internal::CaptureStdout();
        S_Shutdown();
        // The variable is put back after the shutdown and applied at once, so whatever starts next
        // has the usual device.
        Cbuf_AddText("s_hardware 1\n");
        Cbuf_Execute();
        Cvar_ApplySoundLatched();
        testing::internal::GetCapturedStdout();
    }
}

} // namespace
