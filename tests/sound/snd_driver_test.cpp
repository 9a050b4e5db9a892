// The output driver and the front end: the rate table, the mix-ahead, the sound time over ring
// wraps, the information block and the listing, focus, and a start on SDL's dummy driver.
#include "snd_fixture.h"
#include <unistd.h>

namespace {

// Starts the sound system with varying variables and moves the test device's play position by
// bytes and the fake clock by milliseconds; S_Update then turns that position into s_soundtime and
// paints ahead up to s_paintedtime. The tests compare both counters, the printed lines and the
// device's output state. The device has to move before S_Update, since that call picks up the new
// position. The class adds nothing to its base, and the last test uses neither: it sets up the
// libraries by itself and runs in real time.
class DriverTest : public SoundFixture {};

TEST_F(DriverTest, OutputRates)
{
    // The 32 row shows the fallback: the rate becomes 44100 and s_khz itself is rewritten to 44,
    // so the variable agrees with what runs.
    struct Case {
        const char *khz;
        int speed;
        const char *line;
        const char *stored;
    } cases[] = {
        {"48", 48000, "48 kHz\n", "48"},
        {"22", 22050, "22 kHz\n", "22"},
        {"11", 11025, "11 kHz\n", "11"},
        {"32", 44100, "32 kHz not supported, using 44 kHz\n", "44"},
    };
    for (const Case &c : cases) {
        std::string out = Start(2, (std::string("s_khz ") + c.khz + "\n").c_str());
        EXPECT_EQ(dma.speed, c.speed);
        EXPECT_TRUE(Contains(out, c.line)) << out;
        EXPECT_STREQ(Cvar_GetString("s_khz"), c.stored);
        testing::internal::CaptureStdout();
        S_Shutdown();
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(DriverTest, MixAhead)
{
    Start();
    // The figures fit ten intervals' worth of frames at 44100 Hz: 20 ms gives 200 ms, about 8820
    // frames. Intervals 5 and 11 share about 4851 frames, a floor of 110 ms, and 50 gives 17640, a
    // ceiling of 400 ms where ten intervals would be 500.
    struct Case {
        double interval, ahead;
    } cases[] = {{20, 8820.05}, {50, 17640}, {5, 4851.05}, {11, 4851.05}};
    for (const Case &c : cases)
        EXPECT_NEAR(Driver_MixAhead(c.interval), c.ahead, 0.01) << c.interval;
}

TEST_F(DriverTest, SoundTimeCountsRingWrapsAndPaintsAhead)
{
    Start();
    int full = dma.samples / dma.channels; // frames in the ring
    // A frame is 4 bytes and the ring 65536. The advances add up to 4000, 64000, 72000, 122000 and
    // 162000 bytes, so the third and fifth steps wrap, and a quarter of each sum is the expected
    // time. Each step stays below one ring, because a ring position alone can't show a full extra
    // turn.
    struct Step {
        int advanceBytes;
        int soundtime;
    } steps[] = {{4000, 1000}, {60000, 16000}, {8000, 18000}, {50000, 30500}, {40000, 40500}};
    for (const Step &s : steps) {
        Sys_TestAudioAdvance(s.advanceBytes);
        fakeNow += 30;
        S_Update();
        EXPECT_EQ(s_soundtime, s.soundtime) << s.advanceBytes;
        // Painting ended at least the lead past the play position, and never a ring ahead.
        EXPECT_GT(s_paintedtime, s_soundtime + 2205);
        EXPECT_LE(s_paintedtime, s_soundtime + full);
    }
    EXPECT_EQ(full, 16384);
}

TEST_F(DriverTest, QueueDeviceRoundsToItsChunk)
{
    Start(2, "s_hardware 0\n");
    ASSERT_EQ(dma.type, SND_DRIVER_WAVEOUT);
    fakeNow += 20;
    S_Update();
    // Nothing has completed yet, so the time stands at 0 although more than one 512-frame chunk
    // has been painted.
    EXPECT_EQ(s_soundtime, 0);
    EXPECT_EQ(s_paintedtime % 512, 0);
    EXPECT_GT(s_paintedtime, 512);
    // Completed blocks move the play position: 1024 bytes are 256 stereo frames.
    Sys_TestAudioAdvance(4096);
    fakeNow += 20;
    S_Update();
    EXPECT_EQ(s_soundtime, 1024);
}

TEST_F(DriverTest, InfoAndListLines)
{
    std::string out = Start();
    EXPECT_TRUE(testutil::InOrder(out, {"\nInitializing sound\n", "...initializing DirectSound: success\n",
                                        "...using max available channels: 2\n", "...setting DMA speed: 44 kHz\n",
                                        "...using secondary sound buffer\n", "...sound memory manager started\n",
                                        "...completed successfully\n", "----- Sound Info -----\n",
                                        "Sound system is muted\n", "using DirectSound8 driver\n",
                                        "using stereo speaker layout\n", "    2 channels\n", "32768 samples\n",
                                        "   16 samplebits\n", "    1 submission_chunk\n", "44100 speed\n",
                                        "dma buffer\n", "No background file\n", "----------------------\n"}))
        << out;
    WriteSound("one.wav", MakeWav(1, 22050, 16, std::vector<int>(1000, 5)));
    Register({"one.wav", "missing.wav", "noext"});
    // The newest registration comes first. one.wav shows 2000 because 1000 samples at 22050 Hz
    // double at 44100; the two defaults of 512 make up the total of 3024.
    std::string list = Run("s_list\n");
    EXPECT_TRUE(testutil::InOrder(list, {"   512[16bit] : noext [resident]\n",
                                         "   512[16bit] : missing.wav [resident]\n",
                                         "  2000[16bit] : one.wav [resident]\n", "Total resident: 3024\n",
                                         "bytes free sound buffer memory,"}))
        << list;
    EXPECT_TRUE(Contains(log, "WARNING: could not load missing.wav - using default\n")) << log;
}

TEST_F(DriverTest, DisabledSoundStillRegisters)
{
    std::string out = Start(2, "s_enable 0\n");
    EXPECT_TRUE(Contains(out, "...skipped\n\n"));
    Register({"x.wav"});
    EXPECT_TRUE(testutil::InOrder(Run("s_list\ns_info\n"),
                                  {"Sound not started, so all the sounds are paged out\n",
                                   "     0[-----] : x.wav [paged out]\n", "Total resident: 0\n",
                                   "Sound system not started\n"}));
}

TEST_F(DriverTest, NoDeviceLeavesTheSystemStopped)
{
    Sys_TestAudioFailOpen(true, true);
    testing::internal::CaptureStdout();
    // Called directly instead of through Start, so S_Unmute is not run. The outputs are tried in
    // the order of the lines below.
    S_Init();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(testutil::InOrder(out, {"...creating hardware secondary buffer: failed\n",
                                        "...creating software secondary buffer: failed\n",
                                        "...opening WaveMapper device: failed\n",
                                        "...no sound device available\n\n"}))
        << out;
    EXPECT_FALSE(s_started);
}

TEST_F(DriverTest, InactiveWindowHearsSilenceAndStopsMixing)
{
    Start();
    S_AppActivate(false);
    EXPECT_FALSE(Sys_TestAudioAudible());
    int painted = s_paintedtime;
    // The device plays 1000 more frames, which would call for more painting if the window were
    // active.
    Sys_TestAudioAdvance(4000);
    S_Update();
    EXPECT_EQ(s_paintedtime, painted);
    S_AppActivate(true);
    EXPECT_TRUE(Sys_TestAudioAudible());
    S_Update();
    EXPECT_GT(s_paintedtime, painted);
}

TEST_F(DriverTest, CommandsGateOnMute)
{
    Start();
    WriteSound("a.wav", MakeWav(1, 44100, 16, std::vector<int>(100, 5)));
    Register({"a.wav"});
    // Names without an extension get .wav, as the "nothing" row shows, while other.ogg keeps its
    // own. A muted playdyn prints nothing, not even its usage.
    struct Case {
        const char *text;
        bool muted;
        const char *expected;
    } cases[] = {
        {"playdyn a\n", false, "playdyn soundname pitch\n"},
        {"playdyn a\n", true, ""},
        {"play nothing\n", false, "Can't play \"nothing.wav\", not registered\n"},
        {"play a other.ogg\n", false, "Can't play \"other.ogg\", not registered\n"},
        {"music\n", false, "music <musicfile> [loopfile] [decay time]\n"},
    };
    for (const Case &c : cases) {
        c.muted ? S_Mute() : S_Unmute();
        std::string out = Run(c.text);
        EXPECT_EQ(out, c.expected) << c.text;
    }

}

TEST_F(DriverTest, CountersRestartSmallAfterALongRun)
{
    // With 60000 of 65536 ring bytes played, the third advance of 2048 in the loop below wraps
    // (66144).
    struct Case {
        const char *vars;
        int advance; // bytes before the wrap
    } cases[] = {{"", 60000}, {"s_hardware 0\n", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vars);
        Start(2, c.vars);
        // 100000 frames are 400000 bytes of stereo output, and the test advances the device by
        // less than 240000, so the device does not get to the end of the sound.
        WriteSound("a.wav", MakeWav(1, 44100, 16, std::vector<int>(100000, 5)));
        Register({"a.wav"});
        Listen();
        S_StartSound(nullptr, -1, 7, 1, 1, 1, SR_FindName("a.wav"));
        if (dma.type == SND_DRIVER_WAVEOUT) {
            // Play most of the queue's buffer so the next completions wrap its position.
            for (int i = 0; i < 30; i++) {
                fakeNow += 20;
                S_Update();
                Sys_TestAudioAdvance(2048);
            }
        } else {
            Sys_TestAudioAdvance(c.advance);
            fakeNow += 20;
            S_Update();
        }
        int before = s_soundtime;
        // As after about 6.7 hours at 44.1 kHz: the next wrap of the play position restarts.
        bool restarted = false;
        for (int i = 0; i < 80 && !restarted; i++) {
            // Set again on each pass, since S_Update can change s_paintedtime and the large value
            // must be in place on the pass where the wrap comes.
            s_paintedtime = 0x40000001;
            Sys_TestAudioAdvance(2048);
            fakeNow += 20;
            S_Update();
            restarted = s_soundtime < before;
        }
        EXPECT_TRUE(restarted);
        int written = (int)[] { size_t n; Sys_TestAudioBytes(&n); return n; }();
        for (int i = 0; i < 4; i++) {
            fakeNow += 20;
            Sys_TestAudioAdvance(2048);
            S_Update();
        }
        EXPECT_EQ(s_channels_one[0].sound, nullptr) << "everything stopped as by s_stop";
        if (dma.type == SND_DRIVER_WAVEOUT) {
            size_t n;
            Sys_TestAudioBytes(&n);
            EXPECT_GT((int)n, written) << "blocks are still sent after the restart";
        }
        testing::internal::CaptureStdout();
        S_Shutdown();
        Cbuf_AddText("s_hardware 1\n");
        Cbuf_Execute();
        Cvar_ApplySoundLatched();
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(DriverTest, RestartKeepsTheSoundsAndReloadsThemOnUse)
{
    Start();
    WriteSound("a.wav", MakeWav(1, 22050, 16, std::vector<int>(100, 5)));
    Sound *a = (Sound *)Register({"a.wav"})[0];
    EXPECT_EQ(a->length, 200);
    Run("s_khz 11\n");
    testing::internal::CaptureStdout();
    // The latched s_khz must take effect before S_Restart, or the old rate would be used again.
    // The handle survives the restart but its samples do not; the next start loads them at the new
    // rate, where 100 samples at 22050 Hz become 50 instead of 200.
    Cvar_ApplySoundLatched();
    S_Restart();
    S_Unmute();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Contains(out, "\nReinitializing sound\n")) << out;
    EXPECT_EQ(dma.speed, 11025);
    EXPECT_FALSE(a->resident);
    Listen();
    testing::internal::CaptureStdout();
    S_StartSound(nullptr, -1, 7, 1, 1, 1, a);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(a->resident);
    EXPECT_EQ(a->length, 50);
}

TEST(DummyDriver, StartsPlaysUpdatesAndShutsDown)
{
    testutil::TempDir dir;
    testutil::MakeDirs(dir.path + "/base/sound");
    testutil::WriteFile(dir.path + "/base/sound/tone.wav", MakeWav(1, 44100, 16, std::vector<int>(44100, 3000)));
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    gv.timeScale = 1.0f;
    ASSERT_TRUE(Sys_InitFileSystem());
    testing::internal::CaptureStdout();
    Cvar_Init();
    Cmd_Init();
    S_PreInit();
    S_Init();
    S_Unmute();
    S_StartRegistration();
    SoundHandle tone = S_RegisterSound("tone.wav");
    S_FinishRegistration();
    S_StartSound(nullptr, -1, 7, 1, 1, 1, tone);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Real time passes here, about 300 ms in 30 rounds, so the one-second tone is still playing at
    // the end and s_soundtime has moved on.
    for (int i = 0; i < 30; i++) {
        S_SetListener(0, m);
        S_Update();
        usleep(10000);
    }
    // Copied before S_Shutdown, because the checks run only after teardown, when the captured
    // output can be printed with them.
    int played = s_soundtime;
    bool started = s_started;
    S_Shutdown();
    Cmd_Shutdown();
    Cvar_Shutdown();
    FS_Shutdown();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(started) << out;
    EXPECT_TRUE(Contains(out, "using DirectSound8 driver\n")) << out;
    EXPECT_GT(played, 0) << out;
    EXPECT_TRUE(Contains(out, "Shutting down sound subsystem\n"));
    EXPECT_TRUE(Contains(out, "...sound memory manager stopped\n"));
}

} // namespace
