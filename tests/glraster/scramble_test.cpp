// The key XOR of texture and model files against its plain definition, data[i] ^= key[i % n],
// across key lengths and data lengths either side of the sixteen-key span and short blocks
// such as a file's header.
#include "r_scramble.h"
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

TEST(Scramble, MatchesThePlainXorForEveryLength)
{
    const size_t keyLengths[] = {1, 3, 16, 29, 64, 65};
    const size_t lengths[] = {0, 1, 15, 16, 17, 28, 29, 30, 164, 463, 464, 465, 1023, 5000};
    for (size_t keyLength : keyLengths) {
        std::vector<uint8_t> key(keyLength);
        for (size_t i = 0; i < keyLength; i++)
            key[i] = (uint8_t)(i * 37 + 11);
        for (size_t length : lengths) {
            // One byte in, so the data starts off the alignment the buffer has.
            std::vector<uint8_t> data(length + 1), want(length + 1);
            for (size_t i = 0; i <= length; i++)
                data[i] = want[i] = (uint8_t)(i * 13 + 5);
            for (size_t i = 0; i < length; i++)
                want[i + 1] ^= key[i % keyLength];
            R_XorWithKey(data.data() + 1, length, key.data(), keyLength);
            EXPECT_EQ(data, want) << "key " << keyLength << ", length " << length;
        }
    }
}
