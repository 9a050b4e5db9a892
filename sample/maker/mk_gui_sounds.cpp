// The GUI toolkit's click sounds, written as 16-bit mono PCM WAV files under sound/kgui/.
#include "maker.h"
#include <cmath>

// Builds each click in memory as a 44-byte header and a decaying sine wave, then writes it in one
// call; the registered step does this for three pitches.
static void MK_WriteClick(const std::string &base, const char *name, float pitch, float length)
{
    const int rate = 22050;
    const int samples = int(rate * length);
    MK_Buffer wav;
    wav.raw("RIFF", 4);
    // Counts what follows this field: 36 header bytes plus two per sample. A 0.05 s click has 1102
    // samples, so 2240.
    wav.u32(36 + samples * 2);
    wav.raw("WAVE", 4);
    wav.raw("fmt ", 4);
    wav.u32(16);
    wav.u16(1); // PCM
    wav.u16(1);
    wav.u32(rate);
    wav.u32(rate * 2);
    wav.u16(2);
    wav.u16(16);
    wav.raw("data", 4);
    wav.u32(samples * 2);
    for (int i = 0; i < samples; i++) {
        float t = float(i) / rate;
        float envelope = std::exp(-t * 60.0f);
        // The factor 0.6 keeps peaks near 19660, well inside 16 bits.
        float v = std::sin(2.0f * 3.14159265f * pitch * t) * envelope * 0.6f;
        wav.u16(uint16_t(int16_t(v * 32767)));
    }
    MK_WriteFile(base, std::string("sound/kgui/") + name, wav);
}

static void MK_GuiSounds(const std::string &base)
{
    MK_WriteClick(base, "click1.wav", 1800, 0.06f);
    MK_WriteClick(base, "click2.wav", 1200, 0.06f);
    MK_WriteClick(base, "click3.wav", 2400, 0.05f);
}

static MK_Step guiSounds("gui sounds", MK_GuiSounds);
