// The IMA (DVI) 4-bit ADPCM coder; two samples per byte, the first in the high nibble.
#include "snd_local.h"

// Codes 16-bit samples as 4-bit steps from a running prediction, and back. The state is the last
// predicted sample and an index into this table of step sizes; both directions advance it through
// Step, so the encoder follows what the decoder will reconstruct, not the true input.
// Adpcm_StoreSound encodes a whole sound into a chain of pool buffers and carries the state from
// one to the next.
static const int stepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Small codes (magnitude 0 to 3) lower the step index by one and large ones raise it by 2 to 8, so
// the step size follows the signal. Bit 8 is the sign, hence the two equal halves.
static const int indexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Applies one code to the state; the same step for the coder and the decoder keeps them in step.
static int Step(int code, int *prev, int *index)
{
    // The eighth of a step is added whatever the code. With step 16, code 5 gives 2 + 16 + 4 = 22,
    // and code 13 gives -22.
    int step = stepTable[*index];
    int diff = step >> 3;
    if (code & 4)
        diff += step;
    if (code & 2)
        diff += step >> 1;
    if (code & 1)
        diff += step >> 2;
    int value = (code & 8) ? *prev - diff : *prev + diff;
    if (value > 32767)
        value = 32767;
    else if (value < -32768)
        value = -32768;
    *prev = value;
    *index += indexTable[code];
    // Keeps the index inside the 89 entries of stepTable for the next call.
    if (*index < 0)
        *index = 0;
    else if (*index > 88)
        *index = 88;
    return value;
}

void Adpcm_Encode(const int16_t *in, uint8_t *out, int count, int16_t *prevState, uint8_t *indexState)
{
    int prev = *prevState, index = *indexState;
    for (int i = 0; i < count; i++) {
        // Measured from the reconstructed value, so coding errors do not pile up. With prev 0,
        // index 0 and input 5, the step is 7: 5 is below 7, takes 3, then takes 1, giving code 3,
        // which Step rebuilds as 4.
        int diff = in[i] - prev;
        int code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        int step = stepTable[index];
        if (diff >= step) {
            code |= 4;
            diff -= step;
        }
        step >>= 1;
        if (diff >= step) {
            code |= 2;
            diff -= step;
        }
        step >>= 1;
        if (diff >= step)
            code |= 1;
        Step(code, &prev, &index);
        // The even sample assigns the byte and clears its low nibble, so the odd one can be ORed
        // in and out needs no clearing beforehand.
        if (i & 1)
            out[i >> 1] |= (uint8_t)code;
        else
            out[i >> 1] = (uint8_t)(code << 4);
    }
    *prevState = (int16_t)prev;
    *indexState = (uint8_t)index;
}

void Adpcm_Decode(const uint8_t *in, int16_t *out, int count, int16_t *prevState, uint8_t *indexState)
{
    int prev = *prevState, index = *indexState;
    for (int i = 0; i < count; i++) {
        int code = (i & 1) ? in[i >> 1] & 15 : in[i >> 1] >> 4;
        out[i] = (int16_t)Step(code, &prev, &index);
    }
    *prevState = (int16_t)prev;
    *indexState = (uint8_t)index;
}

void Adpcm_StoreSound(Sound *sound, const int16_t *samples)
{
    int16_t prev = 0;
    uint8_t index = 0;
    int stored = 0;
    SoundBuffer *last = nullptr;
    while (stored < sound->length) {
        SoundBuffer *b = SoundPool_AllocBuffer();
        if (!b)
            break;
        if (last)
            last->next = b;
        else
            sound->chain = b;
        last = b;
        // Each buffer records the state before its first sample, so it can be decoded without the
        // ones ahead of it.
        b->adpcmPrev = prev;
        b->adpcmIndex = index;
        int n = sound->length - stored;
        if (n > ADPCM_BLOCK_SAMPLES)
            n = ADPCM_BLOCK_SAMPLES;
        Adpcm_Encode(samples + stored, b->adpcm, n, &prev, &index);
        stored += n;
    }
    // If the pool runs out, the sound is cut to the samples that were stored.
    sound->length = stored;
}
