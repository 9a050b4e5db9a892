// Channel rules and spatialisation: repeats within 50 ms, copy limits, replacement and
// stealing, the speaker volumes by side, ahead and distance, and the doppler clamp.
#include "snd_fixture.h"

namespace {

// Drives channel allocation and spatialisation through the engine's own calls, then reads the
// outcome straight from s_channels_one, s_channels_loop and s_layout. SetUp starts the system on
// the test device, registers two sounds and puts the listener at the origin, so a test can start
// sounds at once. Start times come from the fake clock, which stands still until a test changes
// fakeNow, so the gap between two starts is exact.
class ChannelTest : public SoundFixture {
  protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        Start();
        WriteSound("a.wav", MakeWav(1, 44100, 16, std::vector<int>(4410, 1000)));
        WriteSound("b.wav", MakeWav(1, 44100, 16, std::vector<int>(4410, 1000)));
        handles = Register({"a.wav", "b.wav"});
        Listen();
    }
    // Counts the one-shot channels that hold a sound. The wildcard entity is -2 because -1 is
    // itself passed as the entity of local sounds.
    int Busy(SoundHandle s, int entity = -2)
    {
        int n = 0;
        for (const Channel &ch : s_channels_one)
            n += ch.sound == s && (entity == -2 || ch.entity == entity);
        return n;
    }
    const float here[3] = {10, 0, 0};
    std::vector<SoundHandle> handles;
};

TEST_F(ChannelTest, RepeatsWithin50msAreIgnored)
{
    // The window is open at its end: a second start after 49 ms is dropped, one after exactly 50
    // ms takes a second channel.
    struct Case {
        int gap;
        int expected;
    } cases[] = {{49, 1}, {50, 2}};
    for (const Case &c : cases) {
        ClearChannels(true);
        S_StartSound(here, 3, 0, 1, 1, 1, handles[0]);
        fakeNow += c.gap;
        S_StartSound(here, 3, 0, 1, 1, 1, handles[0]);
        EXPECT_EQ(Busy(handles[0]), c.expected) << c.gap;
        fakeNow += 1000;
    }
}

TEST_F(ChannelTest, CopyLimitsPerEntity)
{
    struct Case {
        int entity;
        int limit;
    } cases[] = {{3, 5}, {0, 9}}; // entity 0 is the listener
    for (const Case &c : cases) {
        ClearChannels(true);
        // Twelve tries exceed both limits, and the 60 ms steps clear the repeat window, so only
        // the copy limit can hold the count down.
        for (int i = 0; i < 12; i++) {
            S_StartSound(here, c.entity, 0, 1, 1, 1, handles[0]);
            fakeNow += 60;
        }
        EXPECT_EQ(Busy(handles[0]), c.limit) << c.entity;
    }
}

TEST_F(ChannelTest, SameEntityChannelReplacesExceptChannelZero)
{
    S_StartSound(here, 10, 3, 1, 1, 1, handles[0]);
    fakeNow += 100;
    S_StartSound(here, 10, 3, 1, 1, 1, handles[1]);
    EXPECT_EQ(Busy(handles[0], 10), 0);
    EXPECT_EQ(Busy(handles[1], 10), 1);
    S_StartSound(here, 11, 0, 1, 1, 1, handles[0]);
    fakeNow += 100;
    S_StartSound(here, 11, 0, 1, 1, 1, handles[1]);
    EXPECT_EQ(Busy(handles[0], 11), 1);
    EXPECT_EQ(Busy(handles[1], 11), 1);
}

TEST_F(ChannelTest, StealingTakesTheOldestOfTheSameEntityThenOfAnyOther)
{
    // 64 busy channels: entity 5 holds 4 of them (the oldest at t=1100), the listener and
    // channel 7 hold the very oldest, which are never taken.
    ClearChannels(true);
    auto fill = [&](int entity, int channel, SoundHandle s) {
        S_StartSound(here, entity, channel, 1, 1, 1, s);
        fakeNow += 1;
    };
    fill(0, 0, handles[0]);  // listener, t=1000
    fill(40, 7, handles[0]); // local channel, t=1001
    fakeNow = 1050;
    fill(20, 0, handles[0]); // oldest ordinary channel, t=1050
    for (int i = 0; i < 4; i++) {
        fakeNow = 1100 + 60 * i; // apart by more than the repeat gap
        // Entity 5 gets a.wav at 1100 and 1220 and b.wav at 1160 and 1280, two copies each; losing
        // the oldest must bring its a.wav count from 2 to 1.
        fill(5, 0, i % 2 ? handles[1] : handles[0]);
    }
    // Entities 100 to 156 add 57 channels to the 7 already filled, which makes 64. They may start
    // 1 ms apart with the same sound because the entities differ.
    for (int e = 100; e < 157; e++)
        fill(e, 0, handles[0]);
    ASSERT_EQ(Busy(handles[0]) + Busy(handles[1]), 64);
    fakeNow += 100;
    S_StartSound(here, 5, 0, 1, 1, 1, handles[1]);
    const Channel *took = nullptr;
    for (const Channel &ch : s_channels_one)
        if (ch.startTime == fakeNow)
            took = &ch;
    ASSERT_TRUE(took);
    EXPECT_EQ(took->entity, 5);
    EXPECT_EQ(Busy(handles[0], 5), 1); // the t=1100 copy of a.wav was taken
    // A new entity takes the oldest ordinary channel, not the listener's or channel 7.
    fakeNow += 100;
    S_StartSound(here, 200, 0, 1, 1, 1, handles[1]);
    EXPECT_EQ(Busy(handles[0], 20), 0);
    EXPECT_EQ(Busy(handles[0], 0), 1);
    EXPECT_EQ(Busy(handles[0], 40), 1);
}

TEST_F(ChannelTest, ClampsOnStart)
{
    ClearChannels(true);
    // Over-large values come down to volume 2 (2 * 255 = 510) and attenuation 10, and pitch 0.25
    // rises to 0.5. In the next call volume 0.001 would scale to 0, yet 2 is expected, so the
    // lower end is clamped too.
    S_StartSound(here, 3, 0, 3.0f, 20.0f, 0.25f, handles[0]);
    S_StartSound(here, 4, 0, 0.001f, 0.05f, 9.0f, handles[1]);
    const Channel *a = nullptr, *b = nullptr;
    for (const Channel &ch : s_channels_one) {
        if (ch.sound == handles[0])
            a = &ch;
        if (ch.sound == handles[1])
            b = &ch;
    }
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->masterVolume, 510);
    EXPECT_FLOAT_EQ(a->attenuation, 10.0f);
    EXPECT_FLOAT_EQ(a->pitch, 0.5f);
    EXPECT_EQ(b->masterVolume, 2);
    EXPECT_FLOAT_EQ(b->attenuation, 0.1f);
    EXPECT_FLOAT_EQ(b->pitch, 5.0f);
}

TEST_F(ChannelTest, StereoSpatialisation)
{
    // The rows fit full volume out to 150 units and then a straight fall to silence over 6666.67 /
    // attenuation. A source ahead starts from 127.5 per speaker: half way leaves 63.75, cut to 63.
    // With attenuation 10 the fall is 666.67 long, so at 800 units 16.67 / 666.67 = 0.025 remains,
    // giving 3.
    struct Case {
        float listener[3];
        float source[3];
        float attenuation;
        int left, right;
    } cases[] = {
        {{0, 0, 0}, {0, 100, 0}, 1, 255, 0},          // on the left speaker's side
        {{0, 0, 0}, {0, -100, 0}, 1, 0, 255},         // on the right
        {{0, 0, 0}, {100, 0, 0}, 1, 127, 127},        // straight ahead
        {{0, 0, 0}, {0, 0, 0}, 1, 127, 127},          // at the listener
        {{500, 500, 0}, {500, 600, 0}, 1, 255, 0},    // the listener away from the origin
        {{0, 0, 0}, {150 + 3333.3333f, 0, 0}, 1, 63, 63}, // half way to silence
        {{0, 0, 0}, {6817, 0, 0}, 1, 0, 0},           // silent at attenuation 1
        {{0, 0, 0}, {800, 0, 0}, 10, 3, 3},           // attenuation 10: silent at about 817
        {{0, 0, 0}, {820, 0, 0}, 10, 0, 0},
    };
    for (const Case &c : cases) {
        Listen(c.listener[0], c.listener[1], c.listener[2]);
        int v[MAX_SPEAKERS];
        Spatialise(c.source, 255, c.attenuation, v);
        EXPECT_EQ(v[0], c.left) << c.source[0] << "," << c.source[1];
        EXPECT_EQ(v[1], c.right) << c.source[0] << "," << c.source[1];
    }
}

TEST_F(ChannelTest, LayoutChoiceAndSwappedStereo)
{
    // Swapping mirrors an angle: 360 - 90 = 270 for stereo, 360 - 45 = 315 for surround. A count
    // without a layout, 3, falls back to mono, while one beyond the device is cut to what the
    // device has.
    struct Case {
        int device;
        const char *vars;
        const char *layout;
        float angle0;
        const char *line;
    } cases[] = {
        {6, "s_hardware 0; s_channels 0\n", "surround 5.1", 45, "...using max available channels: 6\n"},
        {6, "s_hardware 0; s_channels 3\n", "mono", 0, "can't find the speaker layout for 3 channels"},
        {2, "s_channels 4\n", "stereo", 90, "...device doesn't support 4 channels, using max available (2)\n"},
        {4, "s_channels 0; s_swapstereo 1\n", "surround", 315, ""},
        {2, "s_swapstereo 1\n", "stereo", 270, ""},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        S_Shutdown();
        testing::internal::GetCapturedStdout();
        std::string out = Start(c.device, c.vars);
        EXPECT_STREQ(s_layout.name, c.layout) << c.vars;
        EXPECT_FLOAT_EQ(s_layout.speakers[0].angle, c.angle0) << c.vars;
        EXPECT_TRUE(Contains(out, c.line)) << out;
        // The variables go back for the next case, but s_layout keeps what S_Init chose. The
        // checks after the loop rely on this: the last case's swapped stereo is still in force
        // there.
        Run("s_channels 0; s_swapstereo 0; s_hardware 1\n");
        Cvar_ApplySoundLatched();
    }
    // Swapped stereo: a source on the left is heard on the second output channel.
    Listen();
    int v[MAX_SPEAKERS];
    float left[3] = {0, 100, 0};
    Spatialise(left, 255, 1, v);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 255);
}

TEST_F(ChannelTest, LocalSoundsPlayAtFullVolumeEverywhere)
{
    S_StartSound(nullptr, -1, 7, 1, 1, 1, handles[0]);
    Listen(3000, 0, 0);
    const Channel *ch = nullptr;
    for (const Channel &c : s_channels_one)
        if (c.sound == handles[0])
            ch = &c;
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->speakerVolume[0], 255);
    EXPECT_EQ(ch->speakerVolume[1], 255);
}

TEST_F(ChannelTest, DopplerShiftsLoopsWithinItsClamp)
{
    // The rows fit pitch = 1 - velocity / 1000 for this actor on the x axis: -300 gives 1.3. At
    // -5000 that would be 6 and at 5000 it would be -4, so the limits 2.5 and 0.4 apply.
    struct Case {
        float velocity;
        bool doppler;
        float pitch;
    } cases[] = {
        {-300, true, 1.3f},  // towards the listener
        {300, true, 0.7f},
        {-5000, true, 2.5f}, // clamped
        {5000, true, 0.4f},
        {-300, false, 1.0f},
    };
    float listener[3] = {0, 0, 0};
    float actor[3] = {100, 0, 0};
    for (const Case &c : cases) {
        Cvar_ForceSet("s_doppler", c.doppler ? "1" : "0");
        testing::internal::CaptureStdout();
        S_AddLoopingSound(5, 1, 1, 1, "a.wav");
        testing::internal::GetCapturedStdout();
        S_UpdateActorPosition(0, listener);
        S_UpdateActorPosition(5, actor);
        float v[3] = {c.velocity, 0, 0};
        S_UpdateActorVelocity(5, v);
        // Comes after the positions and the velocity, because the loop channels are read right
        // after it with no S_Update between.
        Listen();
        ASSERT_EQ(s_numLoopChannels, 1);
        EXPECT_NEAR(s_channels_loop[0].effectivePitch, c.pitch, 1e-4) << c.velocity;
    }
}

TEST_F(ChannelTest, BadActorNumbersAreRefused)
{
    float v[3] = {1, 2, 3};
    testing::internal::CaptureStdout();
    S_UpdateActorPosition(1024, v);
    S_UpdateActorVelocity(-1, v);
    S_StopLoopingSound(5000);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Contains(out, "UpdateActorPosition: bad edictnum 1024"));
    EXPECT_TRUE(Contains(out, "UpdateActorVelocity: bad edictnum -1"));
}

} // namespace
