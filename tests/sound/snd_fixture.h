// The sound tests' fixture: a real game directory with the file-system library on it, the
// sound variables and commands registered, the test audio device in place of the real one,
// a clock the test moves, and a WAV writer independent of the engine's reader.
#pragma once
#include "cmd_fixture.h"
#include "snd_local.h"
#include "snd_main.h"
#include "sys_audio.h"
#include <cstdint>
#include <string>
#include <vector>

inline int fakeNow = 1000;
inline int FakeNow()
{
    return fakeNow;
}

// A little-endian byte writer for file fixtures.
struct Bytes {
    std::string b;
    void u8(uint32_t v) { b.push_back(char(v & 0xFF)); }
    void u16(uint32_t v) { u8(v); u8(v >> 8); }
    void u32(uint32_t v) { u16(v); u16(v >> 16); }
    void tag(const char *t) { b.append(t, 4); }
    void chunk(const char *id, const std::string &payload)
    {
        tag(id);
        u32((uint32_t)payload.size());
        b += payload;
        if (payload.size() & 1)
            u8(0);
    }
};

inline std::string FmtPayload(int channels, int rate, int bits, int format = 1)
{
    Bytes f;
    f.u16(format);
    f.u16(channels);
    f.u32(rate);
    f.u32(uint32_t(rate) * channels * bits / 8); // wraps for the huge rates of hostile files
    f.u16(channels * bits / 8);
    f.u16(bits);
    return f.b;
}

inline std::string PcmPayload(const std::vector<int> &samples, int bits)
{
    Bytes d;
    for (int s : samples)
        bits == 8 ? d.u8(s) : d.u16(uint16_t(s));
    return d.b;
}

// A plain RIFF WAVE file: "fmt " then "data".
inline std::string MakeWav(int channels, int rate, int bits, const std::vector<int> &samples)
{
    Bytes inner;
    inner.tag("WAVE");
    inner.chunk("fmt ", FmtPayload(channels, rate, bits));
    inner.chunk("data", PcmPayload(samples, bits));
    Bytes file;
    file.chunk("RIFF", inner.b);
    return file.b;
}

class SoundFixture : public CmdFixture {
  protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        testing::internal::CaptureStdout();
        S_PreInit();
        testing::internal::GetCapturedStdout();
        Sys_AudioUseTestDevice(true, 2);
        fakeNow = 1000;
        S_SetTimeSource(FakeNow);
        gv.timeScale = 1.0f;
        testutil::MakeDirs(GamePath("sound"));
    }

    void TearDown() override
    {
        testing::internal::CaptureStdout();
        S_Shutdown();
        testing::internal::GetCapturedStdout();
        SoundPool_SetLimit(0);
        Sys_AudioUseTestDevice(false, 2);
        S_SetTimeSource(nullptr);
        CmdFixture::TearDown();
    }

    // Starts the sound system on the test device and makes it audible.
    std::string Start(int deviceChannels = 2, const char *vars = "")
    {
        Sys_AudioUseTestDevice(true, deviceChannels);
        testing::internal::CaptureStdout();
        Cbuf_AddText(vars);
        Cbuf_Execute();
        S_Init();
        S_Unmute();
        return testing::internal::GetCapturedStdout();
    }

    void WriteSound(const std::string &name, const std::string &bytes) { testutil::WriteFile(GamePath("sound/" + name), bytes); }

    // One registration phase with these names; the handles in order.
    std::vector<SoundHandle> Register(const std::vector<std::string> &names)
    {
        std::vector<SoundHandle> out;
        testing::internal::CaptureStdout();
        S_StartRegistration();
        for (const std::string &n : names)
            out.push_back(S_RegisterSound(n.c_str()));
        S_FinishRegistration();
        log += testing::internal::GetCapturedStdout();
        return out;
    }

    // The listener on entity 0 at the origin, looking along x.
    void Listen(float x = 0, float y = 0, float z = 0)
    {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        S_SetListener(0, m);
    }

    std::vector<int16_t> Ring16()
    {
        size_t n = 0;
        const uint8_t *p = Sys_TestAudioBytes(&n);
        std::vector<int16_t> out(n / 2);
        for (size_t i = 0; i < n / 2; i++)
            out[i] = int16_t(p[2 * i] | p[2 * i + 1] << 8);
        return out;
    }

    std::vector<uint8_t> Ring8()
    {
        size_t n = 0;
        const uint8_t *p = Sys_TestAudioBytes(&n);
        return std::vector<uint8_t>(p, p + n);
    }

    std::string log;
};
