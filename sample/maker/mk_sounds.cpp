// The sample game's sounds and music: mono RIFF WAV effects written from the file layout,
// and Ogg Vorbis effects and music encoded with libvorbisenc.
#include "maker.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vorbis/vorbisenc.h>

namespace {

const double kPi = 3.14159265358979323846;

// RIFF "WAVE" with a 16-byte PCM "fmt " chunk and a "data" chunk; samples are already in the
// file's width (8-bit unsigned or 16-bit signed).
MK_Buffer Wav(int channels, int rate, int bits, const std::vector<int> &samples)
{
    // Size of the samples alone, without the pad byte: Hum's 11025 eight-bit samples give 11025
    // bytes, Beep's 5512 sixteen-bit ones give 11024.
    uint32_t dataBytes = uint32_t(samples.size() * (bits / 8));
    MK_Buffer b;
    b.raw("RIFF", 4);
    // The RIFF size counts everything after this field: "WAVE", the fmt chunk with its 8-byte
    // header, the data header, the samples and the pad byte. For Hum that is 4 + 24 + 8 + 11025 +
    // 1 = 11062.
    b.u32(4 + (8 + 16) + 8 + dataBytes + (dataBytes & 1));
    b.raw("WAVE", 4);
    b.raw("fmt ", 4);
    b.u32(16);
    b.u16(1);
    b.u16(channels);
    b.u32(rate);
    b.u32(rate * channels * bits / 8);
    b.u16(channels * bits / 8);
    b.u16(bits);
    b.raw("data", 4);
    b.u32(dataBytes);
    // The mask keeps the low 16 bits of a negative sample, which is its two's complement form: -1
    // is written as 0xFFFF.
    for (int s : samples)
        bits == 8 ? b.u8(uint32_t(s)) : b.u16(uint32_t(s) & 0xFFFF);
    // RIFF chunks are padded to an even length. The pad byte counts in the RIFF size but not in
    // the data chunk's own size.
    if (dataBytes & 1)
        b.u8(0);
    return b;
}

// Interleaved float frames in -1..1 to an Ogg Vorbis stream.
MK_Buffer Ogg(int channels, int rate, const std::vector<float> &frames)
{
    MK_Buffer out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
        fprintf(stderr, "datamaker: the Vorbis encoder refused %d channels at %d Hz\n", channels, rate);
        exit(1);
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A constant serial number keeps the page headers the same from run to run.
    ogg_stream_init(&os, 0x44524156);
    ogg_packet id, comment, code;
    // A decoder needs these three header packets first and in this order: identification, comment,
    // codebooks.
    vorbis_analysis_headerout(&vd, &vc, &id, &comment, &code);
    ogg_stream_packetin(&os, &id);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // The page only points into the stream's own memory, so its bytes are copied out before the
    // next libogg call.
    auto put = [&](const ogg_page &p) {
        out.raw(p.header, size_t(p.header_len));
        out.raw(p.body, size_t(p.body_len));
    };
    // Flushing, rather than waiting for a full page, closes the header pages so that the audio
    // starts on a fresh page, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &page))
        put(page);
    size_t count = frames.size() / size_t(channels);
    // Feeds blocks of up to 1024 frames, then makes one more pass with n = 0 to signal the end and
    // drain the encoder. Chime's 66150 frames take 64 full blocks, one of 614 and the empty one.
    for (size_t at = 0;;) {
        size_t n = count - at < 1024 ? count - at : 1024;
        if (n) {
            // The encoder wants one array per channel, so the interleaved input is split here.
            float **buf = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; i++)
                for (int c = 0; c < channels; c++)
                    buf[c][i] = frames[(at + i) * size_t(channels) + size_t(c)];
        }
        vorbis_analysis_wrote(&vd, int(n)); // 0 marks the end
        at += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &page))
                    put(page);
            }
        }
        if (!n)
            break;
    }
    while (ogg_stream_flush(&os, &page))
        put(page);
    // The states are cleared in reverse order of set-up; vorbis_info goes last because the others
    // refer to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Equal temperament: twelve semitones double the frequency, so 12 gives 880 Hz, -24 gives 110 Hz
// and 3 about 523 Hz.
double Note(int semitonesFromA4)
{
    return 440.0 * pow(2.0, semitonesFromA4 / 12.0);
}

// A short rising beep: 16-bit, 22050 Hz.
MK_Buffer Beep()
{
    const int rate = 22050, n = rate / 4;
    std::vector<int> s(n);
    for (int i = 0; i < n; i++) {
        double t = double(i) / rate;
        // Fades in over 200 samples (9 ms) and out over 400 (18 ms), so neither end clicks.
        double env = std::min(1.0, i / 200.0) * std::min(1.0, (n - i) / 400.0);
        // The pitch heard is the slope of the phase, 660 + 1760 t, so it climbs from 660 to about
        // 1100 Hz in the quarter second.
        s[i] = int(20000 * env * sin(2 * kPi * (660 + 880 * t) * t));
    }
    return Wav(1, rate, 16, s);
}

// A machine hum that loops without a click: whole cycles in one second, 8-bit, 11025 Hz.
MK_Buffer Hum()
{
    const int rate = 11025;
    std::vector<int> s(rate);
    for (int i = 0; i < rate; i++) {
        double t = double(i) / rate;
        double v = 0.5 * sin(2 * kPi * 110 * t) + 0.25 * sin(2 * kPi * 220 * t) + 0.1 * sin(2 * kPi * 330 * t);
        // Eight-bit WAV is unsigned with silence at 128. The partials add up to at most 0.85, so
        // values stay within 43 to 213.
        s[i] = 128 + int(100 * v);
    }
    return Wav(1, rate, 8, s);
}

// A bell: decaying inharmonic partials, mono Ogg at 44100 Hz.
MK_Buffer Chime()
{
    const int rate = 44100, n = rate * 3 / 2;
    std::vector<float> f(n);
    // Each pair is a frequency ratio to the base note and a level. The ratio also speeds up the
    // decay, so high partials die first.
    const double partials[4][2] = {{1.0, 0.5}, {2.76, 0.25}, {5.40, 0.12}, {8.93, 0.06}};
    for (int i = 0; i < n; i++) {
        double t = double(i) / rate, v = 0;
        for (const auto &p : partials)
            v += p[1] * exp(-t * 3 * p[0]) * sin(2 * kPi * Note(3) * p[0] * t);
        f[i] = float(0.8 * v * std::min(1.0, i / 50.0));
    }
    return Ogg(1, rate, f);
}

// A stereo arpeggio over a bass line; the loop holds whole bars so it repeats seamlessly.
MK_Buffer Music(const int *melody, int notes, double beat)
{
    const int rate = 44100;
    // Rounded down to whole samples, and the total is a multiple of it, so k never runs past the
    // last note: a beat of 0.375 s gives 16537.
    int perNote = int(rate * beat);
    int n = perNote * notes;
    std::vector<float> f(size_t(n) * 2);
    for (int i = 0; i < n; i++) {
        int k = i / perNote, in = i % perNote;
        double t = double(in) / rate;
        // The envelope is near zero at both ends of a note, which hides the jump in phase where
        // the next one starts.
        double env = exp(-t * 4) * std::min(1.0, in / 100.0) * std::min(1.0, (perNote - in) / 100.0);
        double lead = 0.35 * env * sin(2 * kPi * Note(melody[k]) * t);
        // The bass holds the first note of each group of four, two octaves down, and its phase
        // restarts with the group.
        double bassT = double(i % (perNote * 4)) / rate;
        double bass = 0.2 * sin(2 * kPi * Note(melody[(k / 4) * 4] - 24) * bassT);
        // Notes alternate between the sides: a pan of 0.3 scales the lead by 0.98 on the left and
        // 0.42 on the right.
        double pan = (k % 2) ? 0.7 : 0.3;
        f[size_t(i) * 2] = float(lead * (1 - pan) * 2 * 0.7 + bass);
        f[size_t(i) * 2 + 1] = float(lead * pan * 2 * 0.7 + bass);
    }
    return Ogg(2, rate, f);
}

void MK_Sounds(const std::string &base)
{
    MK_WriteFile(base, "sound/demo/beep.wav", Beep());
    MK_WriteFile(base, "sound/demo/hum.wav", Hum());
    MK_WriteFile(base, "sound/demo/chime.ogg", Chime());
    // Semitones from A4, one entry per beat. The counts passed to Music below must match: 16 notes
    // of 0.375 s last 6 s, 32 of 0.25 s last 8 s.
    static const int intro[] = {0, 3, 7, 12, -2, 2, 5, 10, -4, 0, 3, 8, -5, -1, 2, 7};
    static const int loop[] = {0, 7, 3, 7, -4, 3, 0, 3, -2, 5, 2, 5, -5, 2, -1, 2,
                               0, 7, 3, 12, -4, 8, 3, 0, -2, 5, 10, 5, -5, -1, 2, 7};
    MK_WriteFile(base, "sound/music/theme.ogg", Music(intro, 16, 0.375));
    MK_WriteFile(base, "sound/music/theme_loop.ogg", Music(loop, 32, 0.25));
}

MK_Step step("sounds", MK_Sounds);

} // namespace
