// The key XOR of texture and model files. Loading runs it over every byte of a file, so it
// goes sixteen bytes at a time over a span of whole keys and whole blocks instead of
// dividing for each byte.
#include "r_scramble.h"
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

void R_XorWithKey(uint8_t *data, size_t length, const uint8_t *key, size_t keyLength)
{
    if (!keyLength)
        return;
    enum { MAX_KEY = 64, BLOCK = 16 };
    if (keyLength > MAX_KEY) {
        for (size_t i = 0; i < length; i++)
            data[i] ^= key[i % keyLength];
        return;
    }
    // keyLength blocks of 16 bytes hold sixteen whole keys.
    // Only as much of the span as the data reaches, laid down a whole key at a time: a short
    // block (a header) costs a few copies, not a division per span byte.
    const size_t spanBytes = keyLength * BLOCK;
    const size_t fill = length < spanBytes ? length : spanBytes;
    alignas(16) uint8_t span[MAX_KEY * BLOCK];
    for (size_t at = 0; at < fill; at += keyLength)
        memcpy(span + at, key, keyLength);
    size_t i = 0;
    for (; i + spanBytes <= length; i += spanBytes) {
        for (size_t b = 0; b < spanBytes; b += BLOCK) {
#ifdef __SSE2__
            __m128i v = _mm_loadu_si128((const __m128i *)(data + i + b));
            v = _mm_xor_si128(v, _mm_load_si128((const __m128i *)(span + b)));
            _mm_storeu_si128((__m128i *)(data + i + b), v);
#else
            uint64_t v[2], k[2];
            memcpy(v, data + i + b, BLOCK);
            memcpy(k, span + b, BLOCK);
            v[0] ^= k[0];
            v[1] ^= k[1];
            memcpy(data + i + b, v, BLOCK);
#endif
        }
    }
    for (size_t k = 0; i < length; i++, k++)
        data[i] ^= span[k];
}
