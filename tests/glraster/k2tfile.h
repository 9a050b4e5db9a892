// The tests' own writer of ".k2t" textures, made from the file layout alone: a 28-byte header
// and frame records, each part scrambled from key index 0.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <climits>
#include <cstdint>
#include <string>

namespace k2tfile {

// The texture key; scrambling is an XOR with it, so the same call unscrambles.
const char kKey[] = "Dravikon:k2t/scramble-key#29!";

inline std::string Scramble(std::string bytes)
{
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = char(bytes[i] ^ kKey[i % 29]);
    return bytes;
}

inline std::string Le32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

struct Header {
    std::string magic = "K2TH";
    int version = 1;
    int32_t width = 2, height = 2;
    int bpp = 3;
    uint32_t format = GL_RGB;
    int components = 3;
    uint32_t compressed = GL_COMPRESSED_RGB_ARB;
    int frames = 1;
    int32_t rate = 0;
};

inline std::string HeaderBytes(const Header &h)
{
    std::string s = h.magic;
    s += char(h.version);
    s += Le32(uint32_t(h.width)) + Le32(uint32_t(h.height));
    s += char(h.bpp);
    s += Le32(h.format);
    s += char(h.components);
    s += Le32(h.compressed);
    s += char(h.frames);
    s += Le32(uint32_t(h.rate));
    return Scramble(s);
}

const int64_t kDataSize = INT64_MIN;
// A frame record and its data, each scrambled from key index 0; the stored size is the data's
// unless given.
inline std::string FrameBytes(int compression, const std::string &data, int64_t size = kDataSize)
{
    std::string record =
        std::string(1, char(compression)) + Le32(uint32_t(size == kDataSize ? int64_t(data.size()) : size));
    return Scramble(record) + Scramble(data);
}

} // namespace k2tfile
