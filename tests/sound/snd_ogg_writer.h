// Ogg Vorbis files made at test time with libvorbisenc.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

// Interleaved 16-bit frames, encoded at quality 0.5. With unplayable, every audio packet is
// marked as a header packet: the pages still claim their samples, the decoder skips them all.
inline std::string EncodeOgg(int channels, int rate, const std::vector<int16_t> &frames, bool unplayable = false)
{
    std::string out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.5f) != 0)
        return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet h[3];
    vorbis_analysis_headerout(&vd, &vc, &h[0], &h[1], &h[2]);
    for (ogg_packet &p : h)
        ogg_stream_packetin(&os, &p);
    ogg_page og;
    auto put = [&](const ogg_page &pg) {
        out.append((const char *)pg.header, pg.header_len);
        out.append((const char *)pg.body, pg.body_len);
    };
    while (ogg_stream_flush(&os, &og))
        put(og);
    size_t count = frames.size() / channels;
    for (size_t at = 0; at <= count;) {
        size_t n = count - at < 1024 ? count - at : 1024;
        if (n) {
            float **buf = vorbis_analysis_buffer(&vd, (int)n);
            for (size_t i = 0; i < n; i++)
                for (int c = 0; c < channels; c++)
                    buf[c][i] = frames[(at + i) * channels + c] / 32768.0f;
        }
        vorbis_analysis_wrote(&vd, (int)n);
        at += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                if (unplayable && op.bytes > 0)
                    op.packet[0] |= 1;
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og))
                    put(og);
            }
        }
        if (!n)
            break;
    }
    while (ogg_stream_flush(&os, &og))
        put(og);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}


// Two channels at 44100 Hz whose pages claim 12,000 frames of noise of which nothing decodes.
inline std::string UnplayableOgg()
{
    std::vector<int16_t> noise(2 * 12000);
    uint32_t r = 1;
    for (int16_t &s : noise)
        s = (int16_t)((r = r * 1103515245u + 12345u) >> 16);
    return EncodeOgg(2, 44100, noise, true);
}
