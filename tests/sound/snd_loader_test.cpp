// The registry and the loaders: names, buckets and records, load on demand, eviction with a
// small pool, a table of WAV fixtures (good and malformed) and Ogg Vorbis made at test time.
#include "snd_fixture.h"
#include "snd_ogg_writer.h"
#include <cmath>
#include <map>

namespace {

// Writes sound files into the test game directory, registers them and inspects the Sound records
// that result: length in samples at the output rate, the isDefault and resident flags, and the
// data in the chain of pool buffers, which Samples and Buffers walk. A file that cannot be loaded
// still yields a handle, whose sound is a 512-sample default, and the reason is printed. Register
// gathers that text in log, which grows from call to call; tests that need a registration phase of
// their own capture the output themselves.
class LoaderTest : public SoundFixture {
  protected:
    // The first n stored samples of a 16-bit sound.
    static std::vector<int> Samples(const Sound *s, int n)
    {
        // Ends at the first of n, the sound's length and the end of the chain, so a short chain
        // gives a short vector and fails the comparison instead of being read past its end.
        std::vector<int> out;
        const SoundBuffer *b = s->chain;
        for (int i = 0; i < n && i < s->length && b; i++) {
            out.push_back(b->samples[i % SND_BUFFER_SAMPLES]);
            if (i % SND_BUFFER_SAMPLES == SND_BUFFER_SAMPLES - 1)
                b = b->next;
        }
        return out;
    }
    static int Buffers(const Sound *s)
    {
        int n = 0;
        for (const SoundBuffer *b = s->chain; b; b = b->next)
            n++;
        return n;
    }
};

TEST_F(LoaderTest, NamesBucketsAndRecords)
{
    // Case, slash direction and extension do not enter the hash.
    EXPECT_EQ(SR_HashName("Weapons\\Shot.WAV"), SR_HashName("weapons/shot.ogg"));
    EXPECT_EQ(SR_HashName(""), 0);
    // Each character is weighted by 119 plus its position and the sum is cut to 128 buckets: 119 *
    // 97 + 120 * 98 = 23303, and 23303 & 127 = 7.
    EXPECT_EQ(SR_HashName("ab"), ((119 * 'a' + 120 * 'b') & 127));
    Start();
    std::string longName(255, 'n');
    std::vector<SoundHandle> h =
        Register({"Weapons/Shot.wav", "weapons/shot.wav", "a\\b.wav", "a/b.wav", longName + ".wav", ""});
    EXPECT_EQ(h[0], h[1]);
    // Backslash and slash share a hash but not a record: the name comparison folds case but not
    // slashes, so these are two sounds in one bucket.
    EXPECT_NE(h[2], h[3]);
    EXPECT_NE(h[4], nullptr); // 259 characters
    EXPECT_EQ(h[5], nullptr); // an empty name from a library is an error, not a stop
    EXPECT_TRUE(Contains(log, "S_RegisterSound: bad sound name")) << log;
    EXPECT_EQ(SR_FindName("WEAPONS/SHOT.WAV"), h[0]);
    EXPECT_EQ(SR_FindName("weapons/shot"), nullptr);
}

TEST_F(LoaderTest, RegisteringTwiceLoadsOnce)
{
    Start();
    WriteSound("one.wav", MakeWav(1, 44100, 16, {1, 2, 3}));
    testing::internal::CaptureStdout();
    S_StartRegistration();
    SoundHandle a = S_RegisterSound("one.wav");
    SoundHandle b = S_RegisterSound("one.wav");
    S_FinishRegistration();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(a, b);
    size_t first = out.find("Loading: \"sound/one.wav\"");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("Loading:", first + 1), std::string::npos);
}

// Unlike MakeWav, takes the chunks in any order and with any payload, so fixtures can leave out,
// reorder or damage them. Bytes::chunk adds the pad byte after an odd payload without counting it
// in the length.
std::string Riff(const std::vector<std::pair<std::string, std::string>> &chunks)
{
    Bytes inner;
    inner.tag("WAVE");
    for (auto &c : chunks)
        inner.chunk(c.first.c_str(), c.second);
    Bytes file;
    file.chunk("RIFF", inner.b);
    return file.b;
}

TEST_F(LoaderTest, WavFixtures)
{
    std::vector<int> ramp = {0, 1000, -1000, 32767, -32768};
    std::string fmt16 = FmtPayload(1, 44100, 16), data16 = PcmPayload(ramp, 16);
    std::string truncated = MakeWav(1, 44100, 16, ramp);
    // The headers still promise 10 data bytes, and only 6 remain.
    truncated.resize(truncated.size() - 4);
    std::string hugeChunk = Riff({{"junk", "x"}});
    // Bytes 0 to 11 are RIFF, the size and WAVE, and 12 to 15 the junk tag, so 16 to 19 hold that
    // chunk's length. It becomes 0xFFFFFFF0; added in 32 bits to the payload's offset, 20, it
    // would wrap round to 4.
    hugeChunk.replace(16, 4, std::string("\xF0\xFF\xFF\xFF", 4));
    // 8-bit samples are unsigned around 128 and widen by (v - 128) * 256, so 255 gives 127 * 256 =
    // 32512 and 0 gives -32768. 22050 Hz repeats each sample and 88200 Hz drops every second one,
    // with no blending. For files that fail, the length is that of the default, 512.
    struct Case {
        const char *what;
        std::string bytes;
        bool loads;
        std::vector<int> samples; // the first stored ones
        int length;
        const char *message;
    } cases[] = {
        {"16-bit", MakeWav(1, 44100, 16, ramp), true, ramp, 5, ""},
        {"8-bit", MakeWav(1, 44100, 8, {128, 255, 0}), true, {0, 32512, -32768}, 3, ""},
        {"22050 Hz doubles", MakeWav(1, 22050, 16, {5, 6, 7}), true, {5, 5, 6, 6, 7, 7}, 6, ""},
        {"88200 Hz keeps every second", MakeWav(1, 88200, 16, {1, 2, 3, 4, 5, 6}), true, {1, 3, 5}, 3, ""},
        {"odd-length chunk first", Riff({{"junk", "abc"}, {"fmt ", fmt16}, {"data", data16}}), true, ramp, 5, ""},
        {"LIST between", Riff({{"fmt ", fmt16}, {"LIST", "INFOsome"}, {"data", data16}}), true, ramp, 5, ""},
        {"data before fmt", Riff({{"data", data16}, {"fmt ", fmt16}}), true, ramp, 5, ""},
        {"longer fmt", Riff({{"fmt ", fmt16 + std::string(6, '\0')}, {"data", data16}}), true, ramp, 5, ""},
        {"stereo", MakeWav(2, 44100, 16, {1, 2}), false, {}, 512, "this is a stereo wav file"},
        {"no RIFF", std::string("RIFX\4\0\0\0WAVE"), false, {}, 512, "Missing RIFF/WAVE chunks"},
        {"not WAVE", Riff({}).replace(8, 4, "AVI "), false, {}, 512, "Missing RIFF/WAVE chunks"},
        {"no fmt", Riff({{"data", data16}}), false, {}, 512, "Missing fmt chunk"},
        {"short fmt", Riff({{"fmt ", fmt16.substr(0, 8)}, {"data", data16}}), false, {}, 512, "Missing fmt chunk"},
        {"no data", Riff({{"fmt ", fmt16}}), false, {}, 512, "Missing data chunk"},
        {"not PCM", Riff({{"fmt ", FmtPayload(1, 44100, 16, 3)}, {"data", data16}}), false, {}, 512,
         "Microsoft PCM format only"},
        {"4-bit", Riff({{"fmt ", FmtPayload(1, 44100, 4)}, {"data", data16}}), false, {}, 512, "Unsupported wav"},
        {"24-bit", Riff({{"fmt ", FmtPayload(1, 44100, 24)}, {"data", data16}}), false, {}, 512, "Unsupported wav"},
        {"rate 0", Riff({{"fmt ", FmtPayload(1, 0, 16)}, {"data", data16}}), false, {}, 512, "Unsupported wav"},
        {"data past the end", truncated, false, {}, 512, "past the end"},
        {"huge chunk length", hugeChunk, false, {}, 512, "Missing fmt chunk"},
        {"ten bytes", std::string("RIFF\0\0\0\0WA", 10), false, {}, 512, "Missing RIFF/WAVE chunks"},
        {"empty", std::string(), false, {}, 512, "Missing RIFF/WAVE chunks"},
    };
    Start();
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(cases); i++) {
        names.push_back("case" + std::to_string(i) + ".wav");
        WriteSound(names.back(), cases[i].bytes);
    }
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case &c = cases[i];
        // Register appends to log, so without this a message from an earlier case could satisfy
        // the check of this one.
        log.clear();
        std::vector<SoundHandle> h = Register({names[i]});
        Sound *s = (Sound *)h[0];
        ASSERT_TRUE(s) << c.what;
        EXPECT_EQ(!s->isDefault, c.loads) << c.what << "\n" << log;
        EXPECT_EQ(s->length, c.length) << c.what;
        if (c.loads)
            EXPECT_EQ(Samples(s, (int)c.samples.size()), c.samples) << c.what;
        else
            EXPECT_TRUE(Contains(log, c.message) && Contains(log, "could not load")) << c.what << "\n" << log;
    }
}

TEST_F(LoaderTest, AdpcmStorageFitsAnySourceRate)
{
    // 1000 samples at 1000 Hz become 44100 samples: far more than 16 bytes per input sample.
    Start(2, "s_compression 1\n");
    WriteSound("slow.wav", MakeWav(1, 1000, 16, std::vector<int>(1000, 4000)));
    Sound *s = (Sound *)Register({"slow.wav"})[0];
    ASSERT_FALSE(s->isDefault);
    EXPECT_EQ(s->format, SND_FORMAT_ADPCM);
    EXPECT_EQ(s->length, 44100);
    // ADPCM keeps 4 bits a sample, so a buffer that holds 1024 16-bit samples holds 4096 here;
    // 44100 of them round up to 11 buffers.
    EXPECT_EQ(Buffers(s), (44100 + 4095) / 4096);
}

// The pool storage takes short cuts for whole-factor rates; every sample must still be the
// one the plain step-by-step resampler gives, across buffer ends and the source's last sample
// (5513 and 11030 Hz step by whole factors but end short of the last repeat).
TEST_F(LoaderTest, StoredSamplesMatchThePlainResampler)
{
    Start();
    ASSERT_EQ(dma.speed, 44100);
    // 11025, 22050 and 44100 divide the output rate exactly; 32000 and 48000 do not, and 48000 has
    // to drop samples. The longest input at 11025 Hz gives 11996 samples, which spans 12 buffers.
    for (int rate : {11025, 22050, 44100, 5513, 11030, 5512, 32000, 48000}) {
        for (int width : {1, 2}) {
            for (int samples : {1, 3, 700, 2999}) {
                std::vector<uint8_t> data((size_t)samples * width);
                // Neighbouring bytes differ by 37 or 38 modulo 256, so a sample taken from next to
                // the right place shows up.
                for (size_t i = 0; i < data.size(); i++)
                    data[i] = (uint8_t)(i * 37 + i / 3);
                std::vector<int16_t> want(S_ResampleCount(rate, samples) + 1);
                int count = S_Resample(rate, width, data.data(), samples, want.data());
                Sound s;
                // The zeroed record has no chain yet and stands outside the registry, so its
                // buffers are given back by hand with SR_FreeChain, once Samples has copied them.
                memset(&s, 0, sizeof(s));
                S_StoreSound16(&s, rate, width, data.data(), samples);
                ASSERT_EQ(s.length, count) << rate << " Hz, " << width << " bytes, " << samples;
                std::vector<int> got = Samples(&s, count);
                SR_FreeChain(&s);
                EXPECT_EQ(got, std::vector<int>(want.begin(), want.begin() + count))
                    << rate << " Hz, " << width << " bytes, " << samples;
            }
        }
    }
}

TEST_F(LoaderTest, NamesTheLoaderCannotUse)
{
    Start();
    std::string tooLong = std::string(250, 'x') + ".wav"; // "sound/" makes it 260
    // This file exists and is a valid WAV, so its default comes from the missing extension alone;
    // the last check shows that no load is even tried.
    WriteSound("plain", MakeWav(1, 44100, 16, {1}));
    std::vector<SoundHandle> h = Register({"plain", "dot.", "file.mp3", tooLong});
    for (SoundHandle s : h)
        EXPECT_TRUE(((Sound *)s)->isDefault);
    EXPECT_TRUE(Contains(log, "Sound name too long: " + tooLong)) << log;
    EXPECT_FALSE(Contains(log, "Loading: \"sound/plain\""));
}

TEST_F(LoaderTest, OggDecodesToTheRightLength)
{
    std::vector<int16_t> mono(10000), stereo(2000);
    for (size_t i = 0; i < mono.size(); i++)
        mono[i] = (int16_t)(10000 * sin(i * 0.03));
    WriteSound("tone.ogg", EncodeOgg(1, 44100, mono));
    WriteSound("half.ogg", EncodeOgg(1, 22050, mono));
    WriteSound("two.ogg", EncodeOgg(2, 44100, stereo));
    WriteSound("bad.ogg", "OggS but not really");

    Start();
    std::vector<SoundHandle> h = Register({"tone.ogg", "half.ogg", "two.ogg", "bad.ogg"});
    Sound *tone = (Sound *)h[0], *half = (Sound *)h[1];
    ASSERT_FALSE(tone->isDefault) << log;
    EXPECT_EQ(tone->length, 10000);
    EXPECT_EQ(half->length, 20000);
    std::vector<int> got = Samples(tone, 10000);
    // Vorbis is lossy, so the samples need only be near: within 1500 for a tone of amplitude
    // 10000.
    double err = 0;
    for (int i = 0; i < 10000; i++)
        err = std::max(err, std::fabs(got[i] - mono[i]));
    EXPECT_LT(err, 1500);
    EXPECT_TRUE(((Sound *)h[2])->isDefault);
    EXPECT_TRUE(Contains(log, "ERROR: this is a stereo ogg file"));
    EXPECT_TRUE(((Sound *)h[3])->isDefault);
    EXPECT_TRUE(Contains(log, "Not an OGG file"));
}

TEST_F(LoaderTest, EvictionWithASmallPool)
{
    // Each small file fills one buffer of 1024 samples, so the pool holds three of them, while
    // big.wav would need four.
    SoundPool_SetLimit(3);
    Start();
    for (const char *n : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav"})
        WriteSound(n, MakeWav(1, 44100, 16, std::vector<int>(1024, 7)));
    WriteSound("big.wav", MakeWav(1, 44100, 16, std::vector<int>(4096, 9)));
    testing::internal::CaptureStdout();
    S_StartRegistration();
    std::map<std::string, Sound *> s;
    // Moves the clock between loads so that last-use times differ and the eviction order is fixed.
    auto reg = [&](const char *n) {
        s[n] = (Sound *)S_RegisterSound(n);
        fakeNow += 10;
    };
    reg("a.wav");
    reg("b.wav");
    reg("c.wav");
    // The pool is full by now, yet nothing is evicted for this one: the default silence does not
    // come from the pool.
    reg("missing.wav");
    Listen();
    StartSound(nullptr, -1, 7, 1, 1, 1, s["a.wav"]); // a is used after b and c were loaded
    ASSERT_EQ(s_channels_one[0].sound, s["a.wav"]);
    fakeNow += 10;
    reg("d.wav"); // evicts b
    reg("e.wav"); // evicts c
    reg("f.wav"); // evicts a, which stops its channel
    reg("big.wav"); // evicts d, e and f, never itself: it keeps the three buffers it got
    S_FinishRegistration();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(testutil::InOrder(out, {"freeing sound b.wav", "freeing sound c.wav", "freeing sound a.wav",
                                        "freeing sound d.wav", "freeing sound e.wav", "freeing sound f.wav",
                                        "Out of free sound buffers"}))
        << out;
    EXPECT_FALSE(Contains(out, "freeing sound big.wav"));
    EXPECT_FALSE(Contains(out, "freeing sound missing.wav"));
    EXPECT_EQ(s_channels_one[0].sound, nullptr);
    EXPECT_FALSE(s["a.wav"]->resident);
    EXPECT_TRUE(s["big.wav"]->resident);
    // There is no fourth buffer to be had, so the sound is cut to 3072 of its 4096 samples.
    EXPECT_EQ(s["big.wav"]->length, 3 * 1024);
    EXPECT_TRUE(s["missing.wav"]->resident && s["missing.wav"]->isDefault);
    EXPECT_EQ(s["missing.wav"]->length, 512);

    // An evicted sound comes back on its next use; the silence is never handed to the pool.
    testing::internal::CaptureStdout();
    S_Unmute();
    StartSound(nullptr, -1, 7, 1, 1, 1, s["a.wav"]);
    StartSound(nullptr, -1, 6, 1, 1, 1, s["missing.wav"]);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(s["a.wav"]->resident);
    EXPECT_TRUE(s["missing.wav"]->isDefault);
    testing::internal::CaptureStdout();
    // An empty phase names no sound, so ending it releases them all, and the whole pool must be
    // free again.
    S_StartRegistration();
    S_FinishRegistration();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(SoundPool_FreeBytes(), 3 * (int)sizeof(SoundBuffer));
}

} // namespace
