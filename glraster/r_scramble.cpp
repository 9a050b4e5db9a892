// The key XOR of texture and model files. Loading runs it over every byte of a file, so it
// goes eight bytes at a time over a span of whole keys and whole words instead of dividing
// for each byte.
#include "r_scramble.h"
#include <cstring>

void R_XorWithKey(uint8_t *data, size_t length, const uint8_t *key, size_t keyLength)
{
    if (!keyLength)
        return;
    enum { MAX_KEY = 64, WORDS = MAX_KEY };
    if (keyLength > MAX_KEY) {
        for (size_t i = 0; i < length; i++)
            data[i] ^= key[i % keyLength];
        return;
    }
    // keyLength words of 8 bytes hold eight whole keys.
    const size_t spanBytes = keyLength * 8;
    uint64_t span[WORDS];
    uint8_t *spanBytesPtr = (uint8_t *)span;
    for (size_t i = 0; i < spanBytes; i++)
        spanBytesPtr[i] = key[i % keyLength];
    size_t i = 0;
    for (; i + spanBytes <= length; i += spanBytes) {
        for (size_t w = 0; w < keyLength; w++) {
            uint64_t v;
            memcpy(&v, data + i + w * 8, 8);
            v ^= span[w];
            memcpy(data + i + w * 8, &v, 8);
        }
    }
    for (size_t k = 0; i < length; i++, k++)
        data[i] ^= spanBytesPtr[k];
}
