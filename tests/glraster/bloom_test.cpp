// The bloom blur as a pure function on hand-made pictures, and the bloom square's sizes.
#include "r_bloom.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// The box average straight from its definition, pixel by pixel, divided by 49 whatever the
// window's size.
std::vector<uint8_t> NaiveBlur(const std::vector<uint8_t> &in, int bpp, int size)
{
    std::vector<uint8_t> out((size_t)size * size * 4);
    auto clamp = [size](int v) { return v < 0 ? 0 : v > size - 1 ? size - 1 : v; };
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            uint8_t *o = &out[((size_t)y * size + x) * 4];
            for (int c = 0; c < 3; c++) {
                // A difference of table corners covers rows r0+1..r1 and columns c0+1..c1.
                unsigned sum = 0;
                for (int yy = clamp(y - 3) + 1; yy <= clamp(y + 3); yy++)
                    for (int xx = clamp(x - 3) + 1; xx <= clamp(x + 3); xx++)
                        sum += in[((size_t)yy * size + xx) * bpp + c];
                o[c] = (uint8_t)(sum / 49.0f);
            }
            o[3] = o[0] | o[1] | o[2];
        }
    return out;
}

TEST(BloomBlur, MatchesTheBoxAverageOnHandMadePictures)
{
    struct Case {
        int bpp, size;
        unsigned seed;
    };
    for (const Case &k : {Case{4, 32, 1}, Case{3, 32, 7}, Case{4, 64, 3}}) {
        std::vector<uint8_t> in((size_t)k.size * k.size * k.bpp);
        unsigned v = k.seed;
        for (auto &b : in) {
            v = v * 1103515245u + 12345u;
            b = (uint8_t)(v >> 16);
        }
        std::vector<uint32_t> sums((size_t)k.size * k.size * 3);
        std::vector<uint8_t> out((size_t)k.size * k.size * 4, 0xEE);
        R_BloomBlur(in.data(), k.bpp, k.size, sums.data(), out.data());
        EXPECT_EQ(out, NaiveBlur(in, k.bpp, k.size)) << "bpp " << k.bpp << " size " << k.size;
    }
}

TEST(BloomBlur, OneBrightPixelSpreadsOverItsWindowOnly)
{
    const int size = 32;
    std::vector<uint8_t> in((size_t)size * size * 4, 0);
    // Pure red, 245 = 5 x 49, in the middle; alpha of the input is ignored.
    uint8_t *p = &in[((size_t)16 * size + 16) * 4];
    p[0] = 245;
    p[3] = 255;
    std::vector<uint32_t> sums((size_t)size * size * 3);
    std::vector<uint8_t> out((size_t)size * size * 4);
    R_BloomBlur(in.data(), 4, size, sums.data(), out.data());
    struct Case {
        int x, y;
        uint8_t r;
    };
    // The difference of table corners covers x-2..x+3: the pixel shows from 13 to 18.
    for (const Case &k : {Case{16, 16, 5}, Case{13, 16, 5}, Case{18, 18, 5}, Case{16, 19, 0}, Case{12, 16, 0}, Case{19, 16, 0},
                          Case{16, 12, 0}, Case{16, 20, 0}, Case{0, 0, 0}}) {
        const uint8_t *o = &out[((size_t)k.y * size + k.x) * 4];
        EXPECT_EQ(o[0], k.r) << k.x << "," << k.y;
        EXPECT_EQ(o[1], 0);
        EXPECT_EQ(o[2], 0);
        EXPECT_EQ(o[3], k.r) << "alpha is the OR of the colours";
    }
}

TEST(BloomBlur, AWhitePictureIsDarkerAtItsBorders)
{
    const int size = 32;
    std::vector<uint8_t> in((size_t)size * size * 3, 255);
    std::vector<uint32_t> sums((size_t)size * size * 3);
    std::vector<uint8_t> out((size_t)size * size * 4);
    R_BloomBlur(in.data(), 3, size, sums.data(), out.data());
    const uint8_t centre = out[((size_t)16 * size + 16) * 4], corner = out[0], edge = out[(size_t)16 * size * 4];
    EXPECT_EQ(centre, 187); // 36 pixels of the window reach the sum: 36 x 255 / 49
    EXPECT_LT(edge, centre);
    EXPECT_LT(corner, edge);
}

TEST(BloomSize, QualityClasses)
{
    struct Case {
        int quality, size;
    };
    for (const Case &k : {Case{0, 32}, Case{1, 64}, Case{2, 128}, Case{3, 256}, Case{4, 32}, Case{-1, 32}})
        EXPECT_EQ(R_BloomSize(k.quality), k.size) << k.quality;
}

} // namespace
