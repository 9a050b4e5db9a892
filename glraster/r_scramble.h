// The key XOR that scrambles the bytes of texture and model files.
#pragma once
#include <cstddef>
#include <cstdint>

// data[i] ^= key[i % keyLength], from the start of data.
void R_XorWithKey(uint8_t *data, size_t length, const uint8_t *key, size_t keyLength);
