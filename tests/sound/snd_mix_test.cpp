// What reaches the output ring: a mono impulse on every speaker layout in 8 and 16 bits,
// pitch, loops, clipping and the test tone, painted by the real mixer into the test device.
#include "snd_fixture.h"
#include <cmath>

namespace {

class MixTest : public SoundFixture {
  protected:
    // Plays one local sound (full master volume on every speaker) and runs one update.
    void PlayLocal(const std::string &name, float pitch = 1.0f)
    {
        Register({name});
        Listen();
        testing::internal::CaptureStdout();
        S_StartSoundByName(nullptr, -1, 7, 1.0f, 0.0f, pitch, name.c_str());
        Listen();
        S_Update();
        log += testing::internal::GetCapturedStdout();
    }
    // The first frame the mixer paints: the play position plus the lead.
    int Lead() const { return dma.submissionChunk < 256 ? (int)(dma.speed * 0.05f) : dma.submissionChunk; }
    // Shuts the sound system down quietly and puts back the variables a case changed.
    void Stop(const char *vars = nullptr)
    {
        testing::internal::CaptureStdout();
        S_Shutdown();
        if (vars) {
            Cbuf_AddText(vars);
            Cbuf_Execute();
            Cvar_ApplySoundLatched();
        }
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(MixTest, ImpulseLandsOnEverySpeakerOfEachLayout)
{
    struct Case {
        int deviceChannels;
        const char *vars;
        int channels;
        std::vector<int> expected; // the impulse frame, in the device's channel order
    } cases[] = {
        {1, "", 1, {16256}},
        {2, "", 2, {16256, 16256}},
        {4, "", 4, {16256, 16256, 16256, 16256}},
        // Six channels come from the queue device: FL FR C LFE RL RR, the LFE silent.
        {6, "s_hardware 0\n", 6, {16256, 16256, 16256, 0, 16256, 16256}},
        {2, "s_8bit 1\n", 2, {191, 191}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vars + std::to_string(c.deviceChannels));
        Start(c.deviceChannels, c.vars);
        ASSERT_EQ(dma.channels, c.channels);
        WriteSound("impulse.wav", MakeWav(1, 44100, 16, {16384, 0, 0, 0}));
        PlayLocal("impulse.wav");
        int at = Lead() * c.channels;
        if (dma.sampleBits == 8) {
            std::vector<uint8_t> ring = Ring8();
            ASSERT_GT(ring.size(), (size_t)at + c.channels);
            for (size_t i = 0; i < ring.size(); i++) {
                int want = (int)i >= at && (int)i < at + c.channels ? c.expected[i - at] : 128;
                ASSERT_EQ(ring[i], want) << i;
            }
        } else {
            std::vector<int16_t> ring = Ring16();
            ASSERT_GT(ring.size(), (size_t)at + c.channels);
            for (size_t i = 0; i < ring.size(); i++) {
                int want = (int)i >= at && (int)i < at + c.channels ? c.expected[i - at] : 0;
                ASSERT_EQ(ring[i], want) << i;
            }
        }
        Stop("s_hardware 1; s_8bit 0\n");
    }
}

TEST_F(MixTest, PitchTwoAveragesTwoSamplesAndStopsAtTheEnd)
{
    Start();
    std::vector<int> src;
    for (int i = 0; i < 101; i++)
        src.push_back(i % 2 ? 0x2000 : 0x1000);
    WriteSound("alt.wav", MakeWav(1, 44100, 16, src));
    PlayLocal("alt.wav", 2.0f);
    std::vector<int16_t> ring = Ring16();
    int at = Lead() * 2;
    // High bytes 0x10 and 0x20 average to 24; 24 * 255 * 255 / 256.
    for (int f = 0; f < 50; f++)
        ASSERT_EQ(ring[at + 2 * f], 6096) << f;
    // Frame 50 reads only the last sample (0x1000): nothing past the sound's end.
    EXPECT_EQ(ring[at + 100], 16 * 255 * 255 >> 8);
    for (int f = 51; f < 200; f++)
        ASSERT_EQ(ring[at + 2 * f], 0) << f;
}

TEST_F(MixTest, TimeScaleResamplesLikePitch)
{
    Start();
    std::vector<int> src;
    for (int i = 0; i < 100; i++)
        src.push_back(i % 2 ? 0x2000 : 0x1000);
    WriteSound("alt.wav", MakeWav(1, 44100, 16, src));
    gv.timeScale = 2.0f;
    PlayLocal("alt.wav");
    std::vector<int16_t> ring = Ring16();
    int at = Lead() * 2;
    for (int f = 0; f < 50; f++)
        ASSERT_EQ(ring[at + 2 * f], 6096) << f;
    EXPECT_EQ(ring[at + 100], 0);
}

TEST_F(MixTest, LoopRepeatsAtTheSoundsOwnLength)
{
    Start();
    std::vector<int> ramp;
    for (int i = 0; i < 100; i++)
        ramp.push_back(i * 256);
    WriteSound("ramp.wav", MakeWav(1, 44100, 16, ramp));
    Register({"ramp.wav"});
    S_AddLoopingSound(5, 1.0f, 1.0f, 1.0f, "ramp.wav");
    float here[3] = {0, 0, 0};
    S_UpdateActorPosition(5, here);
    Listen();
    S_Update();
    std::vector<int16_t> ring = Ring16();
    int at = Lead() * 2;
    // At the listener a stereo source is half on each speaker: 127 * 255 * s >> 16.
    for (int f = 0; f < 1000; f++) {
        int s = (f % 100) * 256;
        ASSERT_EQ(ring[at + 2 * f], (int)(((int64_t)127 * 255 * s) >> 16)) << f;
        ASSERT_EQ(ring[at + 2 * f + 1], ring[at + 2 * f]) << f;
    }
}

TEST_F(MixTest, ChannelsWithoutDataStaySilent)
{
    // A looping sound evicted from the pool keeps its record on the actor but has no data.
    Start();
    WriteSound("ramp.wav", MakeWav(1, 44100, 16, std::vector<int>(3000, 1000)));
    Sound *s = (Sound *)Register({"ramp.wav"})[0];
    S_AddLoopingSound(5, 1.0f, 1.0f, 1.0f, "ramp.wav");
    float here[3] = {0, 0, 0};
    S_UpdateActorPosition(5, here);
    Listen();
    S_Update();
    ASSERT_NE(Ring16()[Lead() * 2], 0);
    testing::internal::CaptureStdout();
    fakeNow += 100;
    FreeOldestSound();
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStdout(), "FreeOldestSound: freeing sound ramp.wav"));
    ASSERT_EQ(s->chain, nullptr);
    Sys_TestAudioAdvance(4000);
    fakeNow += 20;
    Listen();
    EXPECT_EQ(s_numLoopChannels, 1);
    S_Update();
    std::vector<int16_t> ring = Ring16();
    for (int f = 1000 + Lead(); f < 1000 + Lead() + 5000; f++)
        ASSERT_EQ(ring[2 * f], 0) << f;
}

TEST_F(MixTest, LoudSoundsClipInsteadOfWrapping)
{
    struct Case {
        const char *vars;
        int sample;
        int expected;
    } cases[] = {
        {"s_volume 4\n", 32767, 32767},
        {"s_volume 4\n", -32768, -32768},
        {"s_volume 4; s_8bit 1\n", 32767, 255},
        {"s_volume 4; s_8bit 1\n", -32768, 0},
        {"s_volume 1000\n", 32767, 32767},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vars + std::to_string(c.sample));
        Start(2, c.vars);
        WriteSound("loud.wav", MakeWav(1, 44100, 16, {c.sample, c.sample}));
        PlayLocal("loud.wav");
        int at = Lead() * 2;
        int got = dma.sampleBits == 8 ? Ring8()[at] : Ring16()[at];
        EXPECT_EQ(got, c.expected);
        Stop("s_8bit 0; s_volume 1\n");
    }
}

TEST_F(MixTest, TestToneReplacesTheMix)
{
    Start();
    Cvar_ForceSet("s_testsound", "1"); // cheat protected
    Listen();
    S_Update();
    std::vector<int16_t> ring = Ring16();
    int first = Lead();
    for (int f = 0; f < 500; f++) {
        int v = (int)(sin((double)(first + f) * 0.1) * 5120000) >> 8;
        v = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
        ASSERT_EQ(ring[2 * (first + f)], v) << f;
        ASSERT_EQ(ring[2 * (first + f) + 1], v) << f;
    }
}

TEST_F(MixTest, AdpcmStoredSoundPlaysCloseToTheOriginal)
{
    Start(2, "s_compression 1\n");
    std::vector<int> sine;
    for (int i = 0; i < 5000; i++)
        sine.push_back((int)(8000 * sin(i * 0.05)));
    WriteSound("sine.wav", MakeWav(1, 44100, 16, sine));
    PlayLocal("sine.wav");
    Sound *s = SR_FindName("sine.wav");
    ASSERT_TRUE(s && s->resident);
    EXPECT_EQ(s->format, SND_FORMAT_ADPCM);
    std::vector<int16_t> ring = Ring16();
    int at = Lead() * 2;
    // The coder starts from the smallest step: the first samples catch up.
    for (int f = 64; f < 5000 && at + 2 * f < (int)ring.size(); f++) {
        int want = (int)(((int64_t)sine[f] * 255 * 255) >> 16);
        ASSERT_NEAR(ring[at + 2 * f], want, 400) << f;
    }
}

TEST_F(MixTest, ChannelsSumEveryFrameAcrossBlocksAndLoops)
{
    // Two loops and a one-shot, each term floored on its own before the sum, over a whole
    // update's stretch: block ends, loop wraps and the one-shot's end fall inside it. At
    // s_volume 2 the one-shot's volume is past 16 bits.
    for (const char *volume : {"1", "2"}) {
        SCOPED_TRACE(volume);
        Start(2, (std::string("s_volume ") + volume + "\n").c_str());
        std::vector<int> a, b, once;
        for (int i = 0; i < 1500; i++)
            a.push_back((i * 37) % 20000 - 10000);
        for (int i = 0; i < 700; i++)
            b.push_back(5000 - (i * 53) % 10000);
        for (int i = 0; i < 3000; i++)
            once.push_back((i * 101) % 20001 - 10000);
        WriteSound("a.wav", MakeWav(1, 44100, 16, a));
        WriteSound("b.wav", MakeWav(1, 44100, 16, b));
        WriteSound("once.wav", MakeWav(1, 44100, 16, once));
        Register({"a.wav", "b.wav", "once.wav"});
        float here[3] = {0, 0, 0};
        S_AddLoopingSound(5, 1.0f, 1.0f, 1.0f, "a.wav");
        S_UpdateActorPosition(5, here);
        S_AddLoopingSound(6, 1.0f, 1.0f, 1.0f, "b.wav");
        S_UpdateActorPosition(6, here);
        Listen();
        S_StartSoundByName(nullptr, -1, 7, 1.0f, 0.0f, 1.0f, "once.wav");
        Listen();
        S_Update();
        int64_t master = (int64_t)(Cvar_GetValue("s_volume") * 255);
        // At the listener a loop is half on each speaker; a local sound is whole on both.
        int64_t loop = 127 * master, local = 255 * master;
        int first = Lead(), painted = s_paintedtime - first;
        ASSERT_GT(painted, 2000);
        std::vector<int16_t> ring = Ring16();
        for (int f = 0; f < painted; f++) {
            int64_t sum = ((loop * a[f % 1500]) >> 8) + ((loop * b[f % 700]) >> 8);
            if (f < 3000)
                sum += (local * once[f]) >> 8;
            int64_t want = sum >> 8;
            want = want > 32767 ? 32767 : want < -32768 ? -32768 : want;
            ASSERT_EQ(ring[2 * (first + f)], want) << f;
            ASSERT_EQ(ring[2 * (first + f) + 1], want) << f;
        }
        Stop("s_volume 1\n");
    }
}

// Music at the top (or bottom) of 32 bits: 30000 at volume 300 overflows them.
static void LoudMusic(int sign)
{
    std::vector<uint8_t> music;
    uint16_t v = (uint16_t)(int16_t)(30000 * sign);
    for (int i = 0; i < 2 * 8000; i++) {
        music.push_back(uint8_t(v & 0xFF));
        music.push_back(uint8_t(v >> 8));
    }
    RawSamples(8000, 44100, 2, 2, music.data(), 300.0f);
}

TEST_F(MixTest, EachAddSaturatesInTurn)
{
    // Over loud music a sound at full volume still adds in 32 bits, saturating at either end
    // instead of wrapping.
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        Start();
        // Long enough to outlast the first update, which paints the whole ring.
        WriteSound("up.wav", MakeWav(1, 44100, 16, std::vector<int>(40000, 32767 * sign)));
        PlayLocal("up.wav");
        LoudMusic(sign);
        Sys_TestAudioAdvance(400);
        fakeNow += 10;
        Listen();
        S_Update();
        std::vector<int16_t> ring = Ring16();
        for (int f = Lead() + 100; f < Lead() + 2100; f++)
            ASSERT_EQ(ring[2 * f], sign > 0 ? 32767 : -32768) << f;
        Stop();
    }

    // Then a loud one-shot whose add saturates, and a loop that takes most of it away again:
    // what is left shows each add saturated in turn (a sum saturated only at the end clips).
    Start(2, "s_volume 600\n");
    const int pull = -28265;
    WriteSound("up.wav", MakeWav(1, 44100, 16, std::vector<int>(6000, 32767)));
    WriteSound("down.wav", MakeWav(1, 44100, 16, std::vector<int>(6000, pull)));
    Register({"up.wav", "down.wav"});
    float here[3] = {0, 0, 0};
    S_AddLoopingSound(5, 1.0f, 1.0f, 1.0f, "down.wav");
    S_UpdateActorPosition(5, here);
    Listen();
    S_StartSoundByName(nullptr, -1, 7, 1.0f, 0.0f, 1.0f, "up.wav");
    LoudMusic(1);
    Listen();
    S_Update();
    int64_t loop = 127 * (int64_t)(600 * 255);
    int64_t want = (INT32_MAX + ((loop * pull) >> 8)) >> 8;
    ASSERT_GT(want, 0);
    ASSERT_LT(want, 32767);
    std::vector<int16_t> ring = Ring16();
    int first = Lead();
    for (int f = 0; f < 2000; f++) {
        ASSERT_EQ(ring[2 * (first + f)], want) << f;
        ASSERT_EQ(ring[2 * (first + f) + 1], want) << f;
    }
    Stop("s_volume 1\n");
}

} // namespace
