// The mixer: the buffer pool, the speaker layouts, the paint buffer, the 16-bit and ADPCM
// painters and the transfer into the output ring.
#include "console.h"
#include "cvars.h"
#include "mem.h"
#include "snd_local.h"
#include "sys_main.h"
#include <cmath>
#include <cstring>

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

static struct {
    PaintFrame *frames;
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

void PaintBuffer_Alloc(int frames, int channels, int ringSamples, int sampleBits)
{
    PaintBuffer_Free();
    paint.frames = (PaintFrame *)Mem_Alloc((unsigned)(sizeof(PaintFrame) * frames));
    memset(paint.frames, 0, sizeof(PaintFrame) * frames);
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
    if (paint.frames)
        Mem_Free(paint.frames);
    paint.frames = nullptr;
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
    int per;
    SoundBuffer *buffer;
    int block;
    const int16_t *data;
};

static const int16_t silentBlock[ADPCM_BLOCK_SAMPLES] = {};

static void Source_Init(Source *src, const Sound *sound)
{
    src->sound = sound;
    src->adpcm = sound->format == SND_FORMAT_ADPCM;
    src->per = src->adpcm ? ADPCM_BLOCK_SAMPLES : SND_BUFFER_SAMPLES;
    src->buffer = nullptr;
    src->block = -1;
    src->data = silentBlock;
}

static void Source_Seek(Source *src, int block)
{
    SoundBuffer *b = src->sound->chain;
    int at = 0;
    if (src->buffer && block > src->block) {
        b = src->buffer;
        at = src->block;
    }
    while (b && at < block) {
        b = b->next;
        at++;
    }
    src->buffer = b;
    src->block = block;
    if (!b) {
        src->data = silentBlock;
        return;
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
    int block = index / src->per;
    if (block != src->block)
        Source_Seek(src, block);
    return src->data[index - block * src->per];
}

static inline int32_t Saturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int32_t)v);
}

static int PaintedSlots()
{
    return paint.channels == 6 ? 6 : paint.channels == 4 ? 4 : paint.channels == 2 ? 2 : 1;
}

// A run of samples added to the paint frames. With every volume at most 65535 the product
// with a 16-bit sample fits in 32 bits, and the saturating add gives what the 64-bit sum
// saturated would.
static inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_add_overflow(a, b, &r))
        r = a < 0 ? INT32_MIN : INT32_MAX;
    return r;
}

template <int SLOTS> static void PaintRun32(PaintFrame *frames, const int16_t *data, int n, const int64_t *v64)
{
    int32_t v[SLOTS];
    for (int c = 0; c < SLOTS; c++)
        v[c] = (int32_t)v64[c];
    for (int i = 0; i < n; i++) {
        int32_t s = data[i];
        for (int c = 0; c < SLOTS; c++)
            frames[i].slot[c] = SaturatingAdd(frames[i].slot[c], (v[c] * s) >> 8);
    }
}

static void PaintRun64(PaintFrame *frames, const int16_t *data, int n, const int64_t *v, int slots)
{
    for (int i = 0; i < n; i++) {
        int64_t s = data[i];
        for (int c = 0; c < slots; c++)
            frames[i].slot[c] = Saturate(frames[i].slot[c] + ((v[c] * s) >> 8));
    }
}

// Paints count frames of the channel from position into frames[0..]. Looping wraps at the
// sound's length; without looping nothing past the length is read.
static void PaintChannel(PaintFrame *frames, const Channel *ch, int count, int position, bool loop)
{
    const Sound *sound = ch->sound;
    int length = sound->length;
    if (length <= 0 || count <= 0)
        return;
    int slots = PaintedSlots();
    int64_t v[MAX_SPEAKERS];
    for (int c = 0; c < MAX_SPEAKERS; c++)
        v[c] = (int64_t)ch->speakerVolume[c] * paint.masterVolume;
    Source src;
    Source_Init(&src, sound);
    if (position < 0)
        position = 0;
    if (loop)
        position %= length;

    if (!ch->pitched && !paint.timeScaled) {
        // Run by run through the sound's blocks: no block look-up per sample.
        bool narrow = true;
        for (int c = 0; c < slots; c++)
            narrow = narrow && v[c] >= 0 && v[c] <= 65535;
        int index = position;
        int i = 0;
        while (i < count) {
            if (index >= length) {
                if (!loop)
                    break;
                index = 0;
            }
            int block = index / src.per;
            if (block != src.block)
                Source_Seek(&src, block);
            int offset = index - block * src.per;
            int n = src.per - offset;
            if (n > length - index)
                n = length - index;
            if (n > count - i)
                n = count - i;
            const int16_t *data = src.data + offset;
            if (narrow && slots == 2)
                PaintRun32<2>(frames + i, data, n, v);
            else if (narrow && slots == 1)
                PaintRun32<1>(frames + i, data, n, v);
            else
                PaintRun64(frames + i, data, n, v, slots);
            i += n;
            index += n;
        }
        return;
    }

    double step = (double)ch->effectivePitch * paint.timeScale;
    int64_t base = position; // whole samples before f
    double f = 0;
    for (int i = 0; i < count; i++) {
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
            sum += Source_Get(&src, (int)idx) >> 8;
            n++;
        }
        if (!loop && i1 >= length)
            ended = true;
        if (n > 0)
            for (int c = 0; c < slots; c++)
                frames[i].slot[c] = Saturate(frames[i].slot[c] + (sum * v[c]) / n);
        if (ended)
            break;
        if (loop && base >= length) {
            base %= length;
        }
    }
}

static void TransferPaintBuffer(int count)
{
    if (s_testsound->integer) {
        for (int i = 0; i < count; i++)
            for (int c = 0; c < PaintedSlots(); c++)
                paint.frames[i].slot[c] = (int32_t)(sin((double)(s_paintedtime + i) * 0.1) * 5120000);
    }
    if (paint.channels != 1 && paint.channels != 2 && paint.channels != 4 && paint.channels != 6)
        Sys_Error("TransferPaintBuffer: unsupported format (%d channels)\n", paint.channels);
    if (paint.sampleBits != 8 && paint.sampleBits != 16)
        Sys_Error("TransferPaintBuffer: unsupported format (%d samplebits)\n", paint.sampleBits);
    // The device's six-channel order is front left, front right, centre, LFE, rear left, rear
    // right; the 5.1 layout's speakers are front left, front right, rear left, rear right,
    // centre and the silent one.
    static const int order6[6] = {0, 1, 4, 5, 2, 3};
    uint32_t mask = (uint32_t)paint.ringSamples - 1;
    uint32_t out = (uint32_t)(((uint64_t)paint.channels * (uint32_t)s_paintedtime) & mask);
    uint8_t *ring = dma.buffer;
    for (int i = 0; i < count; i++) {
        for (int c = 0; c < paint.channels; c++) {
            int slot = paint.channels == 6 ? order6[c] : c;
            int v = slot == 5 ? 0 : paint.frames[i].slot[slot] >> 8;
            if (v > 32767)
                v = 32767;
            else if (v < -32768)
                v = -32768;
            if (paint.sampleBits == 16) {
                ring[out * 2] = (uint8_t)(v & 0xFF);
                ring[out * 2 + 1] = (uint8_t)((v >> 8) & 0xFF);
            } else {
                ring[out] = (uint8_t)((v >> 8) + 128);
            }
            out = (out + 1) & mask;
        }
    }
}

void MixChannels(int endTime)
{
    if (!s_started || !paint.frames || !dma.buffer)
        return;
    paint.masterVolume = (int)(s_volume->value * 255);
    while (s_paintedtime < endTime) {
        int p = s_paintedtime;
        int e = endTime - p > paint.size ? p + paint.size : endTime;
        PaintRawSamples(e, paint.frames, paint.channels);

        for (int i = 0; i < MAX_CHANNELS; i++) {
            Channel *ch = &s_channels_one[i];
            if (!ch->sound || !ch->volumeSum || !ch->sound->chain)
                continue;
            float rate = ch->effectivePitch * (paint.timeScaled ? paint.timeScale : 1.0f);
            *ch->position = (int)((float)(p - paint.lastStart) * *ch->lastRate + (float)*ch->position);
            *ch->lastRate = rate;
            int count = e - p;
            if (count > ch->sound->length - *ch->position)
                count = ch->sound->length - *ch->position;
            if (count > 0)
                PaintChannel(paint.frames, ch, count, *ch->position, false);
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
                PaintChannel(paint.frames, ch, e - p, pos, true);
        }
        TransferPaintBuffer(e - p);
        paint.lastStart = p;
        paint.lastEnd = e;
        s_paintedtime = e;
    }
}
