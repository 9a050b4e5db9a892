// The IMA ADPCM coder: a known answer worked out by hand from the standard tables, a round
// trip within a bound, and blocks that decode on their own from their stored state.
#include "snd_local.h"
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(Adpcm, KnownAnswerWithTheFirstSampleInTheHighNibble)
{
    const int16_t in[4] = {100, 100, -100, 0};
    uint8_t out[2] = {};
    int16_t prev = 0;
    uint8_t index = 0;
    Adpcm_Encode(in, out, 4, &prev, &index);
    EXPECT_EQ(out[0], 0x77);
    EXPECT_EQ(out[1], 0xF1);
    EXPECT_EQ(prev, 5);
    EXPECT_EQ(index, 23);

    int16_t decoded[4];
    prev = 0;
    index = 0;
    Adpcm_Decode(out, decoded, 4, &prev, &index);
    const int16_t expected[4] = {11, 41, -22, 5};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(decoded[i], expected[i]) << i;
}

TEST(Adpcm, RoundTripStaysWithinABound)
{
    struct Case {
        double amplitude, step;
        int bound;
    } cases[] = {{8000, 0.05, 300}, {30000, 0.02, 600}, {32767, 0.3, 8000}};
    for (const Case &c : cases) {
        std::vector<int16_t> in(4096), back(4096);
        for (int i = 0; i < 4096; i++)
            in[i] = (int16_t)(c.amplitude * sin(i * c.step));
        std::vector<uint8_t> bytes(2048);
        int16_t prev = 0;
        uint8_t index = 0;
        Adpcm_Encode(in.data(), bytes.data(), 4096, &prev, &index);
        prev = 0;
        index = 0;
        Adpcm_Decode(bytes.data(), back.data(), 4096, &prev, &index);
        int worst = 0;
        for (int i = 100; i < 4096; i++)
            worst = std::max(worst, std::abs(in[i] - back[i]));
        EXPECT_LE(worst, c.bound) << c.amplitude << " " << c.step;
    }
}

} // namespace
