// Sound effect files: a mono RIFF WAV or Ogg Vorbis file read whole, resampled to the output
// rate and stored in the pool as 16-bit samples or ADPCM.
#include "common.h"
#include "console.h"
#include "filesystem.h"
#include "mem.h"
#include "snd_local.h"
#include "sys_main.h"
#include <cstdio>
#include <cstring>
#include <vorbis/vorbisfile.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum { SND_MAX_PATH = 259 }; // "sound/" and the name, at most 258 characters

struct WavInfo {
    int format, rate, width, channels, samples, dataOffset;
};

static uint32_t ReadU32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int ReadU16(const uint8_t *p)
{
    return p[0] | p[1] << 8;
}

// The offset of the first chunk with that id in [start, end), or -1. Every header must lie
// within the area, and the walk stops at a chunk whose length runs past it.
static int FindChunk(const uint8_t *bytes, int start, int end, const char *id)
{
    int64_t pos = start;
    while (pos + 8 <= end) {
        uint32_t len = ReadU32(bytes + pos + 4);
        if (!memcmp(bytes + pos, id, 4))
            return (int)pos;
        if (len > 0x7FFFFFFFu)
            return -1;
        pos += 8 + (int64_t)len + (len & 1);
    }
    return -1;
}

static WavInfo ParseWav(const uint8_t *bytes, int size)
{
    WavInfo info = {};
    WavInfo none = {};
    int riff = FindChunk(bytes, 0, size, "RIFF");
    if (riff < 0 || riff + 12 > size || memcmp(bytes + riff + 8, "WAVE", 4)) {
        Con_Printf("^1Missing RIFF/WAVE chunks\n");
        return none;
    }
    int fmt = FindChunk(bytes, riff + 12, size, "fmt ");
    if (fmt < 0 || ReadU32(bytes + fmt + 4) < 16 || fmt + 8 + 16 > size) {
        Con_Printf("^1Missing fmt chunk\n");
        return none;
    }
    const uint8_t *f = bytes + fmt + 8;
    info.format = ReadU16(f);
    info.channels = ReadU16(f + 2);
    info.rate = (int)ReadU32(f + 4);
    int bits = ReadU16(f + 14);
    info.width = bits / 8;
    if (info.format != 1) {
        Con_Printf("^1Microsoft PCM format only\n");
        return none;
    }
    if ((bits != 8 && bits != 16) || info.rate <= 0) {
        Con_Printf("^1Unsupported wav format: %d bits, %d Hz\n", bits, info.rate);
        return none;
    }
    int data = FindChunk(bytes, riff + 12, size, "data");
    if (data < 0) {
        Con_Printf("^1Missing data chunk\n");
        return none;
    }
    uint32_t len = ReadU32(bytes + data + 4);
    if ((int64_t)data + 8 + len > size) {
        Con_Printf("^1Data chunk runs past the end of the file\n");
        return none;
    }
    info.samples = (int)(len / (uint32_t)info.width);
    info.dataOffset = data + 8;
    return info;
}

int S_ResampleCount(int rate, int samples)
{
    if (rate <= 0 || samples <= 0 || dma.speed <= 0)
        return 0;
    double step = (double)rate / dma.speed;
    double count = samples / step;
    // Never more than the pool could hold in the densest storage.
    double limit = (double)SND_POOL_BUFFERS * ADPCM_BLOCK_SAMPLES;
    return (int)(count < limit ? count : limit);
}

int S_Resample(int rate, int width, const uint8_t *data, int samples, int16_t *out)
{
    int count = S_ResampleCount(rate, samples);
    int64_t advance = (int64_t)((double)rate / dma.speed * 256);
    int64_t acc = 0;
    for (int i = 0; i < count; i++, acc += advance) {
        int64_t at = acc >> 8;
        if (at >= samples)
            at = samples - 1;
        if (width == 2)
            out[i] = (int16_t)(data[at * 2] | data[at * 2 + 1] << 8);
        else
            out[i] = (int16_t)((data[at] - 128) * 256);
    }
    return count;
}

// A source sample as stored: 16-bit as it is, 8-bit unsigned moved to the top byte.
static inline uint16_t Sample16(const uint8_t *at)
{
    return (uint16_t)(at[0] | at[1] << 8);
}

static inline uint16_t Sample8(const uint8_t *at)
{
    return (uint16_t)((at[0] ^ 0x80) << 8);
}

#if defined(__SSE2__)
// Eight stored samples, each repeated factor times (1, 2 or 4).
static inline void StoreRepeated8(int16_t *out, __m128i v, int factor)
{
    if (factor == 1) {
        _mm_storeu_si128((__m128i *)out, v);
        return;
    }
    __m128i lo = _mm_unpacklo_epi16(v, v), hi = _mm_unpackhi_epi16(v, v);
    if (factor == 2) {
        _mm_storeu_si128((__m128i *)out, lo);
        _mm_storeu_si128((__m128i *)(out + 8), hi);
        return;
    }
    _mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi32(lo, lo));
    _mm_storeu_si128((__m128i *)(out + 8), _mm_unpackhi_epi32(lo, lo));
    _mm_storeu_si128((__m128i *)(out + 16), _mm_unpacklo_epi32(hi, hi));
    _mm_storeu_si128((__m128i *)(out + 24), _mm_unpackhi_epi32(hi, hi));
}
#endif

// Stores groups source samples, each repeated factor times (a power of two): the same
// samples the step-by-step walk gives, without its per-sample reads.
static void FillRepeated(int16_t *out, const uint8_t *src, int width, int factor, int groups)
{
    int g = 0;
#if defined(__SSE2__)
    if (factor <= 4) {
        if (width == 2) {
            for (; g + 8 <= groups; g += 8)
                StoreRepeated8(out + g * factor, _mm_loadu_si128((const __m128i *)(src + g * 2)), factor);
        } else {
            const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi8((char)0x80);
            for (; g + 16 <= groups; g += 16) {
                __m128i x = _mm_xor_si128(_mm_loadu_si128((const __m128i *)(src + g)), bias);
                StoreRepeated8(out + g * factor, _mm_unpacklo_epi8(zero, x), factor);
                StoreRepeated8(out + (g + 8) * factor, _mm_unpackhi_epi8(zero, x), factor);
            }
        }
    }
#endif
    // What the wide stores left, or all of it: a word of copies per source sample.
    for (; g < groups; g++) {
        const uint8_t *at = src + g * width;
        uint64_t word = (width == 2 ? Sample16(at) : Sample8(at)) * 0x0001000100010001ull;
        if (factor == 1) {
            out[g] = (int16_t)word;
        } else if (factor == 2) {
            uint32_t pair = (uint32_t)word;
            memcpy(out + g * 2, &pair, sizeof(pair));
        } else {
            for (int k = 0; k < factor; k += 4)
                memcpy(out + g * factor + k, &word, sizeof(word));
        }
    }
}

void S_StoreSound16(Sound *sound, int rate, int width, const uint8_t *data, int samples)
{
    int count = S_ResampleCount(rate, samples);
    sound->length = count;
    if (count < 1)
        return;
    int64_t advance = (int64_t)((double)rate / dma.speed * 256);
    int64_t acc = 0;
    SoundBuffer *buffer = nullptr;
    // A pool buffer at a time, its samples in one tight loop.
    for (int first = 0; first < count; first += SND_BUFFER_SAMPLES) {
        SoundBuffer *b = SoundPool_AllocBuffer();
        if (!b) {
            sound->length = first;
            return;
        }
        if (buffer)
            buffer->next = b;
        else
            sound->chain = b;
        buffer = b;
        int n = count - first < SND_BUFFER_SAMPLES ? count - first : SND_BUFFER_SAMPLES;
        int16_t *out = b->samples;
        // The samples before the source's end need no clamp.
        int open = n;
        if (advance > 0 && acc + (int64_t)(n - 1) * advance >= ((int64_t)samples << 8))
            open = (int)((((int64_t)samples << 8) - acc + advance - 1) / advance);
        if (open < 0)
            open = 0;
        if (open > n)
            open = n;
        int i = 0;
        // Whole-factor upsampling (11025 or 22050 Hz into 44100) reads each source sample once.
        if (advance > 0 && advance <= 256 && 256 % advance == 0 && !(acc & 255)) {
            int factor = (int)(256 / advance);
            int groups = open / factor;
            FillRepeated(out, data + (acc >> 8) * width, width, factor, groups);
            i = groups * factor;
            acc += (int64_t)i * advance;
        }
        if (width == 2) {
            for (; i < open; i++, acc += advance) {
                const uint8_t *at = data + (acc >> 8) * 2;
                out[i] = (int16_t)(at[0] | at[1] << 8);
            }
        } else {
            for (; i < open; i++, acc += advance)
                out[i] = (int16_t)((data[acc >> 8] - 128) * 256);
        }
        for (; i < n; i++, acc += advance) {
            int64_t at = acc >> 8;
            if (at >= samples)
                at = samples - 1;
            out[i] = width == 2 ? (int16_t)(data[at * 2] | data[at * 2 + 1] << 8) : (int16_t)((data[at] - 128) * 256);
        }
    }
}

// Stores decoded samples as 16-bit or, when the record asks for it, as ADPCM.
static void StoreSound(Sound *sound, int rate, int width, const uint8_t *data, int samples)
{
    sound->lastUse = S_Now() + 1;
    sound->chain = nullptr;
    if (!sound->compress) {
        sound->format = SND_FORMAT_16BIT;
        S_StoreSound16(sound, rate, width, data, samples);
        return;
    }
    sound->format = SND_FORMAT_ADPCM;
    int count = S_ResampleCount(rate, samples);
    // Sized from the resampled count, so any source rate fits.
    int16_t *scratch = (int16_t *)Mem_Alloc((unsigned)(sizeof(int16_t) * (count > 0 ? count : 1)));
    sound->length = S_Resample(rate, width, data, samples, scratch);
    Adpcm_StoreSound(sound, scratch);
    Mem_Free(scratch);
}

bool S_DecodeWav(Sound *sound, const uint8_t *bytes, int size)
{
    WavInfo info = ParseWav(bytes, size);
    if (info.channels != 1) {
        Con_Printf("^1ERROR: this is a stereo wav file\n");
        return false;
    }
    StoreSound(sound, info.rate, info.width, bytes + info.dataOffset, info.samples);
    return true;
}

struct MemoryReader {
    const uint8_t *bytes;
    size_t size;
    size_t pos;
};

static size_t Mem_Read(void *ptr, size_t size, size_t count, void *source)
{
    MemoryReader *r = (MemoryReader *)source;
    size_t n = size * count;
    if (n > r->size - r->pos)
        n = r->size - r->pos;
    memcpy(ptr, r->bytes + r->pos, n);
    r->pos += n;
    return n;
}

static int Mem_Seek(void *source, ogg_int64_t offset, int whence)
{
    MemoryReader *r = (MemoryReader *)source;
    int64_t pos;
    if (whence == SEEK_SET)
        pos = offset;
    else if (whence == SEEK_CUR)
        pos = (int64_t)r->pos + offset;
    else if (whence == SEEK_END)
        pos = (int64_t)r->size + offset;
    else
        Sys_Error("Unknown seek command in VorbisSeek");
    if (pos < 0)
        pos = 0;
    if (pos > (int64_t)r->size)
        pos = (int64_t)r->size;
    r->pos = (size_t)pos;
    return 0;
}

static int Mem_Close(void *)
{
    return 0;
}

static long Mem_Tell(void *source)
{
    return (long)((MemoryReader *)source)->pos;
}

bool S_DecodeOgg(Sound *sound, const uint8_t *bytes, int size)
{
    MemoryReader reader = {bytes, (size_t)size, 0};
    ov_callbacks callbacks = {Mem_Read, Mem_Seek, Mem_Close, Mem_Tell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) < 0) {
        Con_Printf("^1Not an OGG file\n");
        return false;
    }
    vorbis_info *vi = ov_info(&vf, -1);
    if (!vi || vi->channels != 1) {
        Con_Printf("^1ERROR: this is a stereo ogg file\n");
        ov_clear(&vf);
        return false;
    }
    int rate = (int)vi->rate;
    int64_t total = ov_pcm_total(&vf, -1);
    // A header may claim any length: no more than the pool could ever hold is decoded.
    int64_t limit = (int64_t)SND_POOL_BUFFERS * ADPCM_BLOCK_SAMPLES;
    if (total > limit)
        total = limit;
    int64_t bytesWanted = total * vi->channels * 2;
    if (bytesWanted < 1 || rate <= 0) {
        Con_Printf("^1pcmSize < 1");
        ov_clear(&vf);
        return false;
    }
    uint8_t *pcm = (uint8_t *)Mem_Alloc((unsigned)bytesWanted);
    int64_t got = 0;
    int bitstream = 0;
    while (got < bytesWanted) {
        long n = ov_read(&vf, (char *)pcm + got, (int)(bytesWanted - got), 0, 2, 1, &bitstream);
        if (n == 0)
            break;
        if (n < 0) {
            Con_Printf("^1Error in vorbis stream");
            ov_clear(&vf);
            Mem_Free(pcm);
            return false;
        }
        got += n;
    }
    // A stream shorter than its header claims plays what was decoded.
    StoreSound(sound, rate, 2, pcm, (int)(got / 2));
    ov_clear(&vf);
    Mem_Free(pcm);
    return true;
}

// The extension's decoder: 1 WAV, 2 Ogg, 0 none.
static int FileKind(const char *name)
{
    const char *dot = strrchr(name, '.');
    if (!dot || strlen(dot) != 4)
        return 0;
    if (!Com_Strnicmp(dot, ".wav", 4))
        return 1;
    if (!Com_Strnicmp(dot, ".ogg", 4))
        return 2;
    return 0;
}

bool S_LoadSound(Sound *sound)
{
    int kind = FileKind(sound->name);
    if (!kind)
        return false;
    char path[SND_MAX_PATH];
    // A cut path would load another file: refuse the name instead.
    if (snprintf(path, sizeof(path), "sound/%s", sound->name) >= (int)sizeof(path)) {
        Con_Printf("^1Sound name too long: %s\n", sound->name);
        return false;
    }
    Con_Printf("Loading: \"%s\"\n", path);
    int size = 0;
    uint8_t *bytes = (uint8_t *)FS_LoadFile(path, &size);
    if (!bytes)
        return false;
    bool ok = kind == 1 ? S_DecodeWav(sound, bytes, size) : S_DecodeOgg(sound, bytes, size);
    FS_FreeFile(bytes);
    return ok;
}
