// The mixer: the buffer pool, the speaker layouts, the paint buffer, the 16-bit and ADPCM
// painters and the transfer into the output ring.
#include "console.h"
#include "cvars.h"
#include "mem.h"
#include "snd_local.h"
#include "sys_main.h"
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static const SpeakerLayout layouts[] = {
    {"mono", 1, {{0, 0, 1, 1}}},
    {"stereo", 2, {{90, 0.5f, 0.5f, 1}, {270, 0.5f, 0.5f, 1}}},
    {"surround",
     4,
     {{45, 0.3f, 0.3f, 0.8f}, {315, 0.3f, 0.3f, 0.8f}, {135, 0.3f, 0.3f, 0.8f}, {225, 0.3f, 0.3f, 0.8f}}},
    {"surround 5.1",
     6,
     {{45, 0.2f, 0.2f, 0.5f},
      {315, 0.2f, 0.2f, 0.5f},
      {135, 0.2f, 0.2f, 0.5f},
      {225, 0.2f, 0.2f, 0.5f},
      {0, 0.2f, 0.2f, 0.5f},
      {0, 0, 0, 0}}},
};

SpeakerLayout s_layout = layouts[0];

static struct {
    SoundBuffer *block;
    SoundBuffer *freeList; // buffers given back, taken before the untouched rest of the block
    int count;
    int untouched; // the first buffer never handed out: the block's pages are touched only when used
    int freeBytes;
    int usedBytes;
    int16_t *scratch;
    const Sound *scratchSound;
    int scratchBlock;
    bool started;
    int limit;
} pool;

// Counts every buffer given back to the pool: a channel's place in a chain is kept only while
// it holds (a freed buffer may come back in another chain, a new pool at the old address).
static uint32_t poolEpoch = 1;

static struct {
    int32_t *block;
    int32_t *planes[MAX_SPEAKERS]; // one plane of frames per painted speaker, in the block
    int slots;                     // the planes painted: 1, 2, 4 or 6
    int size;
    int masterVolume;
    int lastEnd;
    int lastStart;
    int channels;
    int ringSamples;
    int sampleBits;
    bool timeScaled;
    float timeScale;
} paint;

void SoundPool_SetLimit(int buffers)
{
    pool.limit = buffers;
}

void SoundPool_Start()
{
    int count = pool.limit > 0 && pool.limit < SND_POOL_BUFFERS ? pool.limit : SND_POOL_BUFFERS;
    pool.block = (SoundBuffer *)Mem_Alloc((unsigned)(sizeof(SoundBuffer) * count));
    pool.scratch = (int16_t *)Mem_Alloc(ADPCM_BLOCK_SAMPLES * sizeof(int16_t));
    pool.freeList = nullptr;
    pool.count = count;
    pool.untouched = 0;
    pool.freeBytes = (int)(sizeof(SoundBuffer) * count);
    pool.usedBytes = 0;
    pool.scratchSound = nullptr;
    pool.scratchBlock = -1;
    pool.started = true;
    poolEpoch++;
    Con_Printf("...sound memory manager started\n");
}

void SoundPool_Stop()
{
    if (pool.scratch)
        Mem_Free(pool.scratch);
    if (pool.block)
        Mem_Free(pool.block);
    int limit = pool.limit;
    memset(&pool, 0, sizeof(pool));
    poolEpoch++;
    pool.limit = limit;
    Con_Printf("...sound memory manager stopped\n");
}

bool SoundPool_Started()
{
    return pool.started;
}

SoundBuffer *SoundPool_AllocBuffer()
{
    if (!pool.freeList && pool.untouched >= pool.count)
        FreeOldestSound();
    SoundBuffer *b = pool.freeList;
    if (b) {
        pool.freeList = b->next;
    } else if (pool.untouched < pool.count) {
        b = &pool.block[pool.untouched++];
    } else {
        Con_Printf("^1Out of free sound buffers\n");
        return nullptr;
    }
    pool.freeBytes -= (int)sizeof(SoundBuffer);
    pool.usedBytes += (int)sizeof(SoundBuffer);
    b->next = nullptr;
    return b;
}

void SoundPool_FreeBuffer(SoundBuffer *buffer)
{
    buffer->next = pool.freeList;
    pool.freeList = buffer;
    poolEpoch++;
    pool.freeBytes += (int)sizeof(SoundBuffer);
    pool.usedBytes -= (int)sizeof(SoundBuffer);
}

void SoundPool_Info()
{
    Con_Printf("%d bytes free sound buffer memory, %d total used\n", pool.freeBytes, pool.usedBytes);
}

int SoundPool_FreeBytes()
{
    return pool.freeBytes;
}

void SoundPool_ForgetScratch(const Sound *sound)
{
    // A record's buffers go back to the pool: a later record at the same address must not
    // find this one's decoded block.
    if (pool.scratchSound == sound) {
        pool.scratchSound = nullptr;
        pool.scratchBlock = -1;
    }
}

int S_SetupChannelLayout(int deviceChannels)
{
    int n = s_channels->integer;
    if (n == 0) {
        Con_Printf("...using max available channels: %d\n", deviceChannels);
        n = deviceChannels;
    } else if (n > deviceChannels) {
        Con_Printf("...device doesn't support %d channels, using max available (%d)\n", n, deviceChannels);
        Cvar_ForceSetInteger("s_channels", deviceChannels);
        n = deviceChannels;
    }
    const SpeakerLayout *found = nullptr;
    for (const SpeakerLayout &l : layouts)
        if (l.count == n)
            found = &l;
    if (!found) {
        Con_Printf("S_SetupChannelLayout: can't find the speaker layout for %d channels. Using mono output\n", n);
        found = &layouts[0];
    }
    s_layout = *found;
    if (s_swapstereo->integer) {
        SpeakerLayout::Speaker t;
        if (s_layout.count == 2 || s_layout.count >= 4) {
            t = s_layout.speakers[0];
            s_layout.speakers[0] = s_layout.speakers[1];
            s_layout.speakers[1] = t;
        }
        if (s_layout.count >= 4) {
            t = s_layout.speakers[2];
            s_layout.speakers[2] = s_layout.speakers[3];
            s_layout.speakers[3] = t;
        }
    }
    return s_layout.count;
}

static int PaintedSlots(int channels)
{
    return channels == 6 ? 6 : channels == 4 ? 4 : channels == 2 ? 2 : 1;
}

void PaintBuffer_Alloc(int frames, int channels, int ringSamples, int sampleBits)
{
    PaintBuffer_Free();
    paint.slots = PaintedSlots(channels);
    // Planes a whole number of pages apart would alias in the processor's store forwarding
    // (a load of one plane waiting on a store to the other): a cache line between them.
    size_t stride = (size_t)frames + 16;
    size_t bytes = sizeof(int32_t) * stride * (size_t)paint.slots;
    paint.block = (int32_t *)Mem_Alloc((unsigned)bytes);
    memset(paint.block, 0, bytes);
    for (int c = 0; c < paint.slots; c++)
        paint.planes[c] = paint.block + (size_t)c * stride;
    paint.size = frames;
    paint.channels = channels;
    paint.ringSamples = ringSamples;
    paint.sampleBits = sampleBits;
    paint.lastEnd = paint.lastStart = 0;
    paint.timeScaled = false;
    paint.timeScale = 1.0f;
}

void PaintBuffer_Free()
{
    if (paint.block)
        Mem_Free(paint.block);
    paint.block = nullptr;
    memset(paint.planes, 0, sizeof(paint.planes));
    paint.size = 0;
}

void PaintBuffer_SetTimeScale(bool on, float scale)
{
    paint.timeScaled = on;
    paint.timeScale = on ? scale : 1.0f;
}

// Random access to a sound's samples by index (0 to length - 1), keeping the block last used.
struct Source {
    const Sound *sound;
    bool adpcm;
    int per;   // samples in a block, a power of two
    int shift; // log2 of per: indexes are never negative
    const SoundBuffer *buffer; // block `at` of the chain: where a walk forward starts
    int at;
    const SoundBuffer *first; // the first block found, and its number
    int firstAt;
    int block; // the block data holds; -1 none
    const int16_t *data;
};

static const int16_t silentBlock[ADPCM_BLOCK_SAMPLES] = {};
static_assert(SND_BUFFER_SAMPLES == 1 << 10 && ADPCM_BLOCK_SAMPLES == 1 << 12, "the sources' block shifts");

static void Source_Init(Source *src, const Sound *sound, const SoundSeek *seek)
{
    src->sound = sound;
    src->adpcm = sound->format == SND_FORMAT_ADPCM;
    src->per = src->adpcm ? ADPCM_BLOCK_SAMPLES : SND_BUFFER_SAMPLES;
    src->shift = src->adpcm ? 12 : 10;
    src->buffer = nullptr;
    src->at = 0;
    src->first = nullptr;
    src->firstAt = 0;
    src->block = -1;
    src->data = silentBlock;
    // A long sound's chain is a long walk: start where the channel's last paint left off.
    if (seek && seek->buffer && seek->chain == sound->chain && seek->epoch == poolEpoch) {
        src->buffer = seek->buffer;
        src->at = seek->block;
    }
}

// Keeps where this paint started: the next update paints again from a little later.
static void Source_Keep(const Source *src, SoundSeek *seek)
{
    if (!seek || !src->first)
        return;
    seek->chain = src->sound->chain;
    seek->buffer = src->first;
    seek->block = src->firstAt;
    seek->epoch = poolEpoch;
}

static void Source_Seek(Source *src, int block)
{
    const SoundBuffer *b = src->sound->chain;
    int at = 0;
    if (src->buffer && block >= src->at) {
        b = src->buffer;
        at = src->at;
    }
    while (b && at < block) {
        b = b->next;
        at++;
    }
    src->block = block;
    if (!b) {
        src->data = silentBlock;
        return;
    }
    src->buffer = b;
    src->at = block;
    if (!src->first) {
        src->first = b;
        src->firstAt = block;
    }
    if (!src->adpcm) {
        src->data = b->samples;
        return;
    }
    if (pool.scratchSound != src->sound || pool.scratchBlock != block) {
        int n = src->sound->length - block * ADPCM_BLOCK_SAMPLES;
        if (n > ADPCM_BLOCK_SAMPLES)
            n = ADPCM_BLOCK_SAMPLES;
        int16_t prev = b->adpcmPrev;
        uint8_t index = b->adpcmIndex;
        Adpcm_Decode(b->adpcm, pool.scratch, n, &prev, &index);
        pool.scratchSound = src->sound;
        pool.scratchBlock = block;
    }
    src->data = pool.scratch;
}

static inline int Source_Get(Source *src, int index)
{
    int block = index >> src->shift;
    if (block != src->block)
        Source_Seek(src, block);
    return src->data[index & (src->per - 1)];
}

static inline int32_t Saturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int32_t)v);
}

// With every volume at most 65535 the product with a 16-bit sample fits in 32 bits, and the
// saturating add gives what the 64-bit sum saturated would.
static inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_add_overflow(a, b, &r))
        r = a < 0 ? INT32_MIN : INT32_MAX;
    return r;
}

#if defined(__SSE2__)
static inline __m128i SaturatingAdd4(__m128i a, __m128i b)
{
    __m128i r = _mm_add_epi32(a, b);
    // Overflow: both of one sign and the sum of the other.
    __m128i over = _mm_srai_epi32(_mm_andnot_si128(_mm_xor_si128(a, b), _mm_xor_si128(a, r)), 31);
    __m128i limit = _mm_xor_si128(_mm_srai_epi32(a, 31), _mm_set1_epi32(INT32_MAX));
    return _mm_or_si128(_mm_andnot_si128(over, r), _mm_and_si128(over, limit));
}
#endif

// A run of samples added to each painted plane from frame at: (v * s) >> 8, each volume at
// most 65535. SAT when the sum may leave 32 bits: every add saturates.
template <int SLOTS, bool SAT>
static void PaintRun32(int at, const int16_t *data, int n, const int64_t *v64)
{
    int32_t v[SLOTS];
    int32_t *out[SLOTS];
    for (int c = 0; c < SLOTS; c++) {
        v[c] = (int32_t)v64[c];
        out[c] = paint.planes[c] + at;
    }
    int i = 0;
#if defined(__SSE2__)
    // Eight frames at a time: each sample twice in a 32-bit lane, and the volume split in two
    // halves below 32768, so one multiply-add gives the whole product s * v.
    bool halves = true;
    __m128i k[SLOTS];
    for (int c = 0; c < SLOTS; c++) {
        halves = halves && v[c] <= 65534;
        uint32_t low = (uint32_t)v[c] / 2, high = (uint32_t)v[c] - low;
        k[c] = _mm_set1_epi32((int32_t)(high << 16 | low));
    }
    if (halves) {
        for (; i + 8 <= n; i += 8) {
            __m128i s = _mm_loadu_si128((const __m128i *)(data + i));
            __m128i s0 = _mm_unpacklo_epi16(s, s), s1 = _mm_unpackhi_epi16(s, s);
            for (int c = 0; c < SLOTS; c++) {
                __m128i *o = (__m128i *)(out[c] + i);
                __m128i t0 = _mm_srai_epi32(_mm_madd_epi16(s0, k[c]), 8);
                __m128i t1 = _mm_srai_epi32(_mm_madd_epi16(s1, k[c]), 8);
                __m128i a0 = _mm_loadu_si128(o), a1 = _mm_loadu_si128(o + 1);
                _mm_storeu_si128(o, SAT ? SaturatingAdd4(a0, t0) : _mm_add_epi32(a0, t0));
                _mm_storeu_si128(o + 1, SAT ? SaturatingAdd4(a1, t1) : _mm_add_epi32(a1, t1));
            }
        }
    }
#endif
    for (; i < n; i++) {
        int32_t s = data[i];
        for (int c = 0; c < SLOTS; c++) {
            int32_t t = (v[c] * s) >> 8;
            out[c][i] = SAT ? SaturatingAdd(out[c][i], t) : out[c][i] + t;
        }
    }
}

static void PaintRun64(int at, const int16_t *data, int n, const int64_t *v, int slots)
{
    for (int c = 0; c < slots; c++) {
        int32_t *out = paint.planes[c] + at;
        for (int i = 0; i < n; i++)
            out[i] = Saturate(out[i] + ((v[c] * data[i]) >> 8));
    }
}

static void PaintRun(int at, const int16_t *data, int n, const int64_t *v, bool narrow, bool saturate)
{
    if (!narrow) {
        PaintRun64(at, data, n, v, paint.slots);
        return;
    }
    switch (paint.slots) {
    case 1:
        saturate ? PaintRun32<1, true>(at, data, n, v) : PaintRun32<1, false>(at, data, n, v);
        break;
    case 2:
        saturate ? PaintRun32<2, true>(at, data, n, v) : PaintRun32<2, false>(at, data, n, v);
        break;
    case 4:
        saturate ? PaintRun32<4, true>(at, data, n, v) : PaintRun32<4, false>(at, data, n, v);
        break;
    default:
        saturate ? PaintRun32<6, true>(at, data, n, v) : PaintRun32<6, false>(at, data, n, v);
        break;
    }
}

// A channel's part of the stretch being painted: count frames from position into the planes
// from frame 0. Looping wraps at the sound's length; without looping nothing past the length
// is read.
struct Stroke {
    Channel *ch;
    Source src;
    int64_t v[MAX_SPEAKERS];
    int64_t term; // no term this channel adds is larger in magnitude
    int count;
    int index; // the next sample
    int done;  // frames painted so far
    bool loop;
    bool narrow;   // every volume 0 to 65535: 32-bit products
    bool resample; // pitched or time-scaled: painted by the resampler
};

static Stroke strokes[2 * MAX_CHANNELS];

static void Stroke_Begin(Stroke *st, Channel *ch, int count, int position, bool loop)
{
    const Sound *sound = ch->sound;
    st->ch = ch;
    st->count = count;
    st->done = 0;
    st->loop = loop;
    st->resample = ch->pitched || paint.timeScaled;
    int64_t most = 0;
    st->narrow = true;
    for (int c = 0; c < MAX_SPEAKERS; c++)
        st->v[c] = (int64_t)ch->speakerVolume[c] * paint.masterVolume;
    for (int c = 0; c < paint.slots; c++) {
        int64_t v = st->v[c];
        most = v > most ? v : -v > most ? -v : most;
        st->narrow = st->narrow && v >= 0 && v <= 65535;
    }
    // Every term is at most 128 |v|: a 16-bit sample over 256, or an average of them.
    const int64_t over = (int64_t)INT32_MAX + 1;
    st->term = most >= over >> 7 ? over : most << 7;
    Source_Init(&st->src, sound, ch->seek);
    if (position < 0)
        position = 0;
    if (loop && sound->length > 0)
        position %= sound->length;
    st->index = position;
}

// The stroke's next run of samples in one block before frame upto (at most count): its
// length, 0 once the stroke is done.
static int Stroke_Run(Stroke *st, int upto, const int16_t **data)
{
    Source *src = &st->src;
    int length = src->sound->length;
    if (upto > st->count)
        upto = st->count;
    if (st->done >= upto)
        return 0;
    if (st->index >= length) {
        if (!st->loop) {
            st->done = st->count;
            return 0;
        }
        st->index = 0;
    }
    int block = st->index >> src->shift;
    if (block != src->block)
        Source_Seek(src, block);
    int offset = st->index & (src->per - 1);
    int n = src->per - offset;
    if (n > length - st->index)
        n = length - st->index;
    if (n > upto - st->done)
        n = upto - st->done;
    *data = src->data + offset;
    return n;
}

// Paints the frames up to upto (at most count), run by run through the sound's blocks.
static void Stroke_Paint(Stroke *st, int upto, bool saturate)
{
    const int16_t *data;
    while (int n = Stroke_Run(st, upto, &data)) {
        PaintRun(st->done, data, n, st->v, st->narrow, saturate);
        st->done += n;
        st->index += n;
    }
}

// Pitched and time-scaled channels: each frame the average of the samples it covers.
static void Stroke_Resample(Stroke *st)
{
    Source *src = &st->src;
    const Channel *ch = st->ch;
    int length = src->sound->length;
    int slots = paint.slots;
    const int64_t *v = st->v;
    bool loop = st->loop;
    double step = (double)ch->effectivePitch * paint.timeScale;
    int64_t base = st->index; // whole samples before f
    double f = 0;
    for (int i = 0; i < st->count; i++) {
        int64_t i0 = base + (int64_t)f;
        f += step;
        int64_t i1 = base + (int64_t)ceil(f);
        if (f >= 1024) {
            base += 1024;
            f -= 1024;
        }
        int64_t sum = 0, n = 0;
        bool ended = false;
        for (int64_t k = i0; k < i1; k++) {
            int64_t idx = k;
            if (loop)
                idx %= length;
            else if (idx >= length) {
                ended = true;
                break;
            }
            sum += Source_Get(src, (int)idx) >> 8;
            n++;
        }
        if (!loop && i1 >= length)
            ended = true;
        if (n > 0)
            for (int c = 0; c < slots; c++)
                paint.planes[c][i] = Saturate(paint.planes[c][i] + (sum * v[c]) / n);
        if (ended)
            break;
        if (loop && base >= length) {
            base %= length;
        }
    }
    st->done = st->count;
}

// Frames painted by every channel before the next: the planes' stretch stays in the cache.
enum { PAINT_CHUNK = 512 };

// Paints the channels' strokes over the raw samples, whose largest magnitude is raw.
static void PaintStrokes(Stroke *list, int count, int64_t raw)
{
    // Headroom: while the terms painted so far cannot reach 2^31 together no add can
    // overflow, and the plain add is the saturating one.
    const int64_t over = (int64_t)INT32_MAX + 1;
    int64_t bound = raw;
    for (int i = 0; i < count && bound < over; i++)
        bound += list[i].term;
    if (bound < over) {
        // Then the order of the adds is free too: every channel's 16-bit samples a chunk of
        // frames at a time. ADPCM shares one decoded block, so those paint at one go.
        int longest = 0;
        for (int i = 0; i < count; i++) {
            Stroke *st = &list[i];
            if (st->resample)
                Stroke_Resample(st);
            else if (st->src.adpcm)
                Stroke_Paint(st, st->count, false);
            else if (st->count > longest)
                longest = st->count;
        }
        for (int at = 0; at < longest; at += PAINT_CHUNK)
            for (int i = 0; i < count; i++)
                if (!list[i].resample && !list[i].src.adpcm)
                    Stroke_Paint(&list[i], at + PAINT_CHUNK, false);
    } else {
        bound = raw;
        for (int i = 0; i < count; i++) {
            Stroke *st = &list[i];
            bool saturate = bound + st->term >= over;
            bound = saturate ? over : bound + st->term;
            if (st->resample)
                Stroke_Resample(st);
            else
                Stroke_Paint(st, st->count, saturate);
        }
    }
    for (int i = 0; i < count; i++)
        Source_Keep(&list[i].src, list[i].ch->seek);
}

static inline int Clamp16(int32_t v)
{
    return v > 32767 ? 32767 : v < -32768 ? -32768 : v;
}

// Two 16-bit channels, the common output: whole stretches up to the ring's end at a time.
static void TransferStereo16(int count, uint32_t out, uint32_t mask)
{
    const int32_t *left = paint.planes[0], *right = paint.planes[1];
    int i = 0;
    while (i < count) {
        int n = (int)((mask + 1 - out) / 2);
        if (n > count - i)
            n = count - i;
        uint8_t *to = dma.buffer + out * 2;
        int k = 0;
#if defined(__SSE2__)
        for (; k + 8 <= n; k += 8) {
            const __m128i *l = (const __m128i *)(left + i + k), *r = (const __m128i *)(right + i + k);
            // The pack saturates to 16 bits: the same clamp as below.
            __m128i l16 = _mm_packs_epi32(_mm_srai_epi32(_mm_loadu_si128(l), 8), _mm_srai_epi32(_mm_loadu_si128(l + 1), 8));
            __m128i r16 = _mm_packs_epi32(_mm_srai_epi32(_mm_loadu_si128(r), 8), _mm_srai_epi32(_mm_loadu_si128(r + 1), 8));
            _mm_storeu_si128((__m128i *)(to + k * 4), _mm_unpacklo_epi16(l16, r16));
            _mm_storeu_si128((__m128i *)(to + k * 4 + 16), _mm_unpackhi_epi16(l16, r16));
        }
#endif
        for (; k < n; k++) {
            int l = Clamp16(left[i + k] >> 8), r = Clamp16(right[i + k] >> 8);
            to[k * 4] = (uint8_t)(l & 0xFF);
            to[k * 4 + 1] = (uint8_t)((l >> 8) & 0xFF);
            to[k * 4 + 2] = (uint8_t)(r & 0xFF);
            to[k * 4 + 3] = (uint8_t)((r >> 8) & 0xFF);
        }
        i += n;
        out = (out + 2 * (uint32_t)n) & mask;
    }
}

static void TransferPaintBuffer(int count)
{
    if (s_testsound->integer) {
        for (int c = 0; c < paint.slots; c++)
            for (int i = 0; i < count; i++)
                paint.planes[c][i] = (int32_t)(sin((double)(s_paintedtime + i) * 0.1) * 5120000);
    }
    if (paint.channels != 1 && paint.channels != 2 && paint.channels != 4 && paint.channels != 6)
        Sys_Error("TransferPaintBuffer: unsupported format (%d channels)\n", paint.channels);
    if (paint.sampleBits != 8 && paint.sampleBits != 16)
        Sys_Error("TransferPaintBuffer: unsupported format (%d samplebits)\n", paint.sampleBits);
    uint32_t mask = (uint32_t)paint.ringSamples - 1;
    uint32_t out = (uint32_t)(((uint64_t)paint.channels * (uint32_t)s_paintedtime) & mask);
    if (paint.channels == 2 && paint.sampleBits == 16 && paint.ringSamples >= 2) {
        TransferStereo16(count, out, mask);
        return;
    }
    // The device's six-channel order is front left, front right, centre, LFE, rear left, rear
    // right; the 5.1 layout's speakers are front left, front right, rear left, rear right,
    // centre and the silent one.
    static const int order6[6] = {0, 1, 4, 5, 2, 3};
    uint8_t *ring = dma.buffer;
    for (int c = 0; c < paint.channels; c++) {
        int slot = paint.channels == 6 ? order6[c] : c;
        const int32_t *from = slot == 5 ? nullptr : paint.planes[slot];
        uint32_t o = (out + (uint32_t)c) & mask;
        for (int i = 0; i < count; i++) {
            int v = from ? Clamp16(from[i] >> 8) : 0;
            if (paint.sampleBits == 16) {
                ring[o * 2] = (uint8_t)(v & 0xFF);
                ring[o * 2 + 1] = (uint8_t)((v >> 8) & 0xFF);
            } else {
                ring[o] = (uint8_t)((v >> 8) + 128);
            }
            o = (o + (uint32_t)paint.channels) & mask;
        }
    }
}

void MixChannels(int endTime)
{
    if (!s_started || !paint.block || !dma.buffer)
        return;
    paint.masterVolume = (int)(s_volume->value * 255);
    while (s_paintedtime < endTime) {
        int p = s_paintedtime;
        int e = endTime - p > paint.size ? p + paint.size : endTime;
        int64_t raw = PaintRawSamples(e, paint.planes, paint.channels);

        int count = 0;
        for (int i = 0; i < MAX_CHANNELS; i++) {
            Channel *ch = &s_channels_one[i];
            if (!ch->sound || !ch->volumeSum || !ch->sound->chain)
                continue;
            float rate = ch->effectivePitch * (paint.timeScaled ? paint.timeScale : 1.0f);
            *ch->position = (int)((float)(p - paint.lastStart) * *ch->lastRate + (float)*ch->position);
            *ch->lastRate = rate;
            int frames = e - p;
            if (frames > ch->sound->length - *ch->position)
                frames = ch->sound->length - *ch->position;
            if (frames > 0 && ch->sound->length > 0)
                Stroke_Begin(&strokes[count++], ch, frames, *ch->position, false);
        }
        for (int i = 0; i < s_numLoopChannels; i++) {
            Channel *ch = &s_channels_loop[i];
            Sound *sound = ch->sound;
            if (!sound || !sound->chain || !sound->length || !ch->volumeSum)
                continue;
            float rate = ch->effectivePitch * (paint.timeScaled ? paint.timeScale : 1.0f);
            int pos = (int)((float)(p - paint.lastStart) * *ch->lastRate + (float)*ch->position);
            *ch->lastRate = rate;
            pos %= sound->length;
            if (pos < 0)
                pos += sound->length;
            *ch->position = pos;
            if (e - p > 0)
                Stroke_Begin(&strokes[count++], ch, e - p, pos, true);
        }
        PaintStrokes(strokes, count, raw);
        TransferPaintBuffer(e - p);
        paint.lastStart = p;
        paint.lastEnd = e;
        s_paintedtime = e;
    }
}
