// The sample game's data maker: writes every binary data file of the sample game from the file
// layouts alone. It shares no code with the engine's readers, so a reader fault cannot hide
// behind the same fault in a writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A growing little-endian byte buffer.
struct MK_Buffer {
    std::vector<uint8_t> bytes;
    void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void u16(uint32_t v) { u8(v); u8(v >> 8); }
    void u32(uint32_t v) { u16(v); u16(v >> 16); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v);
    void raw(const void *data, size_t n);
    // A fixed-width text field, zero padded (and cut to width - 1 characters).
    void text(const char *s, size_t width);
};

// An integer hash for the pictures' noise and scatter; the files depend on its exact values.
uint32_t MK_Hash(uint32_t x);

// Writes the buffer to <base>/<relative path>, making folders; exits the maker on failure.
void MK_WriteFile(const std::string &base, const std::string &relative, const MK_Buffer &buf);
void MK_WriteText(const std::string &base, const std::string &relative, const std::string &text);

// One ".k2t" texture of one run-length frame: 1 (luminance), 3 (RGB) or 4 (RGBA) bytes per
// pixel, rows given top first (the file stores them bottom first).
void MK_WriteTexture(const std::string &base, const std::string &name, int width, int height, int bytesPerPixel,
                     const std::vector<uint8_t> &rowsTopFirst);
// A ".k2t" of raw frames of one size at <base>/<relative path> (rows top first again).
void MK_WriteRawTexture(const std::string &base, const std::string &relative, int width, int height,
                        int bytesPerPixel, const std::vector<std::vector<uint8_t>> &framesTopFirst);

// Each data kind registers one step in its own file:
//     static MK_Step step("textures", MK_Textures);
// The maker runs every step with the game folder it writes into.
typedef void (*MK_StepFn)(const std::string &base);
struct MK_Step {
    MK_Step(const char *name, MK_StepFn fn);
};
