// The music track: an intro and an optional loop file streamed from WAV or Ogg Vorbis into a
// ring of raw stereo samples a little ahead of the output.
#include "common.h"
#include "console.h"
#include "filesystem.h"
#include "mem.h"
#include "snd_local.h"
#include <cstdio>
#include <cstring>
#include <vorbis/vorbisfile.h>

enum {
    MUSIC_NAME = 260,
    // Must stay a power of two: ring slots are picked by masking with RAW_FRAMES - 1.
    RAW_FRAMES = 16384,
    // Bytes read from the file at a time. With 16-bit stereo that is 8192 frames, half a ring when
    // file and output rates match.
    MUSIC_READ_BYTES = 32768,
    // Reads per update: a ring fills in a few; a tiny loop file or a huge rate goes on filling
    // it in the next update instead of holding the frame.
    MUSIC_MAX_READS = 256,
};

// Samples already multiplied by volume (0 to 255 for 0 to 1). 8-bit input is also raised by 256,
// so both widths share one scale.
struct RawFrame {
    int32_t left, right;
};

static struct {
    FsFile *file;
    OggVorbis_File vf;
    uint8_t ogg;
    // Counts frames, not single samples: a stereo pair is one.
    int samplesLeft;
    int format, rate, width, channels, totalFrames;
    // Milliseconds on the S_Now clock. A fadeEnd of zero means no fade is running.
    int fadeStart, fadeEnd;
    char path[MUSIC_NAME];
    // The loop name as it was when the current file opened. Music_Start can overwrite intro and
    // loop during a fade while the playing file keeps its own.
    char trackLoop[MUSIC_NAME];
    char intro[MUSIC_NAME];
    char loop[MUSIC_NAME];
    // One past the last frame written, counted on the same clock as s_soundtime and s_paintedtime.
    // It is not a ring index; it is masked at each access.
    int rawEnd;
    bool yielded;   // the open file gave samples
    bool quietOpen; // the loop file opened again: its warnings were printed at its first open
    uint8_t *readBuffer;
    RawFrame raw[RAW_FRAMES];
} music;

static float musicVolume = 0.5f;

static int32_t Saturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int32_t)v);
}

void Music_Init()
{
    if (!music.readBuffer)
        music.readBuffer = (uint8_t *)Mem_Alloc(MUSIC_READ_BYTES);
    music.fadeStart = music.fadeEnd = 0;
    music.path[0] = 0;
    // Start-up is the only caller: the level starts from its initial value.
    musicVolume = 0.5f;
}

void Music_Free()
{
    Music_Stop();
    if (music.readBuffer)
        Mem_Free(music.readBuffer);
    music.readBuffer = nullptr;
}

// Leaves path and rawEnd alone, so samples already in the ring still play after the file is gone.
static void CloseFile()
{
    if (!music.file)
        return;
    // ov_clear has to run while the handle is still open, since vf refers to it. Its close
    // callback does nothing, so FS_CloseFile below is the one real close.
    if (music.ogg)
        ov_clear(&music.vf);
    music.ogg = 0;
    FS_CloseFile(music.file);
    music.file = nullptr;
}

void Music_Stop()
{
    if (!music.file)
        return;
    CloseFile();
    // Drops what is queued: PaintRawSamples mixes nothing at or past rawEnd.
    music.rawEnd = 0;
    music.path[0] = 0;
}

bool Music_HasPath()
{
    return music.path[0] != 0;
}

void Music_ResetRaw()
{
    music.rawEnd = 0;
}

void Music_Info()
{
    if (!music.file)
        Con_Printf("No background file\n");
    else
        Con_Printf("Background file: %s\n", music.path);
}

// A null source gives an empty string. The destination must hold MUSIC_NAME bytes.
static void Copy(char *dest, const char *src)
{
    snprintf(dest, MUSIC_NAME, "%s", src ? src : "");
}

void Music_Start(const char *intro, const char *loop, float decay)
{
    // An empty intro clears the requested names only; a file that is open plays on with its own
    // trackLoop.
    if (!intro || !intro[0]) {
        debug_printf("Music player: got an empty track name\n");
        music.intro[0] = music.loop[0] = 0;
        return;
    }
    // A cut name would open another file.
    if (strlen(intro) >= MUSIC_NAME || (loop && strlen(loop) >= MUSIC_NAME)) {
        Con_Printf("^3WARNING: couldn't open music file %s\n", intro);
        return;
    }
    Copy(music.intro, intro);
    Copy(music.loop, loop);
    // With a file playing, the names just stored wait until Music_Update finishes the fade and
    // calls Music_Open. The threshold keeps the fade at least 1 ms long, so the division by its
    // length there is never by zero.
    if (music.file && decay > 0.001f) {
        music.fadeStart = S_Now();
        music.fadeEnd = music.fadeStart + (int)(decay * 1000);
        return;
    }
    music.fadeStart = music.fadeEnd = 0;
    Music_Open();
}

static void Warn44k()
{
    if (!music.quietOpen && (music.channels != 2 || music.rate != 44100))
        Con_Printf("^3WARNING: music file %s is not 44k stereo\n", music.path);
}

// The length is put together byte by byte as little-endian, whatever the host order. A short read
// counts as the end of the file.
static bool ReadChunkHeader(char id[4], uint32_t *len)
{
    uint8_t h[8];
    if (FS_ReadFile(music.file, h, 8) != 8)
        return false;
    memcpy(id, h, 4);
    *len = (uint32_t)h[4] | (uint32_t)h[5] << 8 | (uint32_t)h[6] << 16 | (uint32_t)h[7] << 24;
    return true;
}

// On success the file is left at the first byte of sample data, where Music_Update goes on
// reading. Failures after the open close the file again.
static bool OpenWav()
{
    music.file = FS_OpenFile(music.path, FS_MODE_READ);
    if (!music.file) {
        Con_Printf("^3WARNING: couldn't open music file %s\n", music.path);
        return false;
    }
    uint8_t header[12];
    bool haveFmt = false;
    bool ok = FS_ReadFile(music.file, header, 12) == 12;
    char id[4];
    uint32_t len = 0;
    // Chunks other than the format and the data are skipped, so are format bytes past the 16 read.
    while (ok && ReadChunkHeader(id, &len)) {
        // The limit keeps the padded length below within a positive int for the seek.
        if (len > 0x0FFFFFFF)
            break;
        // RIFF chunks are padded to an even size: a length of 5 takes 6 bytes in the file.
        uint32_t skip = len + (len & 1);
        if (!memcmp(id, "fmt ", 4) && !haveFmt) {
            uint8_t f[16];
            if (len < 16 || FS_ReadFile(music.file, f, 16) != 16)
                break;
            music.format = f[0] | f[1] << 8;
            music.channels = f[2] | f[3] << 8;
            music.rate = (int)((uint32_t)f[4] | (uint32_t)f[5] << 8 | (uint32_t)f[6] << 16 | (uint32_t)f[7] << 24);
            int bits = f[14] | f[15] << 8;
            music.width = bits / 8;
            haveFmt = true;
            // Passing this test leaves a frame size of 1, 2 or 4 bytes, so the division for the
            // data chunk cannot be by zero.
            if (music.format != 1 || (bits != 8 && bits != 16) || music.rate <= 0 || music.channels < 1 ||
                music.channels > 2) {
                CloseFile();
                Con_Printf("^1Not a Microsoft PCM format wav: %s\n", music.path);
                return false;
            }
            Warn44k();
            // The 16 bytes just read are already behind the file position: a chunk of 18 leaves 2
            // to skip.
            skip -= 16;
        } else if (!memcmp(id, "data", 4)) {
            if (!haveFmt)
                break;
            // Bytes to whole frames: 1000 bytes of 16-bit stereo give 250. A partial frame at the
            // end is dropped.
            music.totalFrames = music.samplesLeft = (int)(len / (uint32_t)(music.width * music.channels));
            return true;
        }
        if (skip && FS_SeekFile(music.file, (int)skip, FS_SEEK_CUR) != 0)
            break;
    }
    CloseFile();
    if (!haveFmt)
        Con_Printf("^1No fmt chunk in %s\n", music.path);
    else
        Con_Printf("^1No data chunk in %s\n", music.path);
    return false;
}

// Follows fread: returns whole items, not bytes, and zero on a failed read.
static size_t Fs_Read(void *ptr, size_t size, size_t count, void *source)
{
    if (!size)
        return 0;
    int n = FS_ReadFile((FsFile *)source, ptr, (int)(size * count));
    return n > 0 ? (size_t)n / size : 0;
}

// The origin goes through unchanged, so FS_SeekFile has to number its origins like the SEEK_
// constants vorbisfile passes.
static int Fs_Seek(void *source, ogg_int64_t offset, int whence)
{
    return FS_SeekFile((FsFile *)source, (int)(int32_t)offset, whence);
}

// The handle belongs to this code, not to vorbisfile; closing it here as well would close it
// twice.
static int Fs_Close(void *)
{
    return 0;
}

static long Fs_Tell(void *source)
{
    return FS_TellFile((FsFile *)source);
}

static bool OpenOgg()
{
    music.file = FS_OpenFile(music.path, FS_MODE_READ);
    if (!music.file) {
        Con_Printf("^3WARNING: couldn't open music file %s\n", music.path);
        return false;
    }
    ov_callbacks callbacks = {Fs_Read, Fs_Seek, Fs_Close, Fs_Tell};
    if (ov_open_callbacks(music.file, &music.vf, nullptr, 0, callbacks) < 0) {
        Con_Printf("^1Not an OGG file\n");
        // Closed directly, without ov_clear: a failed open has already released the state in vf,
        // and the ogg flag is not set yet.
        FS_CloseFile(music.file);
        music.file = nullptr;
        return false;
    }
    // Set before the checks below, so that CloseFile also frees the decoder state when they fail.
    music.ogg = 1;
    vorbis_info *vi = ov_info(&music.vf, -1);
    music.format = 1;
    music.channels = vi ? vi->channels : 0;
    music.rate = vi ? (int)vi->rate : 0;
    // Matches the 16-bit word size asked of ov_read in Music_Update.
    music.width = 2;
    if (music.channels < 1 || music.channels > 2 || music.rate <= 0) {
        CloseFile();
        Con_Printf("^1Not an OGG file\n");
        return false;
    }
    Warn44k();
    int64_t total = ov_pcm_total(&music.vf, -1);
    // A negative total is an error code and becomes zero, which Music_Update handles as a file
    // without samples.
    music.totalFrames = music.samplesLeft = total > 0x7FFFFFFF ? 0x7FFFFFFF : (total < 0 ? 0 : (int)total);
    return true;
}

void Music_Open()
{
    if (!music.intro[0])
        return;
    // A dot anywhere in the name means it brings its extension: "theme" opens sound/theme.wav,
    // "theme.ogg" opens sound/theme.ogg.
    const char *fmt = strchr(music.intro, '.') ? "sound/%s" : "sound/%s.wav";
    CloseFile();
    // A cut path would open another file.
    if (snprintf(music.path, sizeof(music.path), fmt, music.intro) >= (int)sizeof(music.path)) {
        Con_Printf("^3WARNING: couldn't open music file %s\n", music.intro);
        music.path[0] = 0;
        return;
    }
    Copy(music.trackLoop, music.loop);
    music.yielded = false;
    debug_printf("Music player: %s [%s]\n", music.path, music.trackLoop[0] ? music.trackLoop : "NULL");
    size_t n = strlen(music.path);
    if (n > 4 && !Com_Stricmp(music.path + n - 4, ".OGG"))
        OpenOgg();
    else
        OpenWav();
}

// Appends at rawEnd, converting the rate by repeating or dropping frames. It does not check for
// room in the ring, so the caller must limit the frame count.
void RawSamples(int frames, int rate, int width, int channels, const uint8_t *data, float volume)
{
    if (!s_started || s_muted || rate <= 0 || dma.speed <= 0)
        return;
    int64_t v = (int64_t)(volume * 255);
    // The output has passed the last frame written; new samples start at the current time, not in
    // the past.
    if (music.rawEnd < s_soundtime) {
        debug_printf("RawSamples: resetting minimum: %i < %i\n", music.rawEnd, s_soundtime);
        music.rawEnd = s_soundtime;
    }
    if ((channels != 1 && channels != 2) || (width != 1 && width != 2))
        return;
    // Source frames per output frame. A 22050 file on 44100 output gives 0.5, so source frames 0,
    // 0, 1, 1 are written.
    double scale = (double)rate / dma.speed;
    for (int i = 0;; i++) {
        int64_t src = (int64_t)(i * scale);
        if (src >= frames)
            break;
        int64_t l, r;
        if (width == 2) {
            const uint8_t *p = data + src * channels * 2;
            l = (int16_t)(p[0] | p[1] << 8);
            r = channels == 2 ? (int16_t)(p[2] | p[3] << 8) : l;
            l *= v;
            r *= v;
        } else {
            const uint8_t *p = data + src * channels;
            // 8-bit WAV samples are unsigned with silence at 128; 256 brings them to the 16-bit
            // range.
            l = ((int64_t)p[0] - 128) * v * 256;
            r = channels == 2 ? ((int64_t)p[1] - 128) * v * 256 : l;
        }
        RawFrame *f = &music.raw[music.rawEnd & (RAW_FRAMES - 1)];
        f->left = Saturate(l);
        f->right = Saturate(r);
        music.rawEnd++;
    }
}

// Fills the planes for s_paintedtime up to end and returns the largest absolute sample, taken from
// left and right even when the output is mono.
int64_t PaintRawSamples(int end, int32_t *const *planes, int channels)
{
    int start = s_paintedtime;
    int count = end - start;
    if (count <= 0)
        return 0;
    int slots = channels == 6 ? 6 : channels == 4 ? 4 : channels == 2 ? 2 : 1;
    // Cleared first, so whatever the ring cannot supply comes out as silence.
    for (int c = 0; c < slots; c++)
        memset(planes[c], 0, sizeof(int32_t) * (size_t)count);
    if (music.rawEnd < start)
        return 0;
    int stop = end < music.rawEnd ? end : music.rawEnd;
    int64_t peak = 0;
    for (int t = start; t < stop; t++) {
        const RawFrame *f = &music.raw[t & (RAW_FRAMES - 1)];
        int i = t - start;
        int64_t l = f->left, r = f->right;
        if (channels == 1) {
            planes[0][i] = (int32_t)((l + r) >> 1);
        } else {
            planes[0][i] = f->left;
            planes[1][i] = f->right;
            // Four and six speakers: the rear pair plays the front pair again; centre stays silent.
            if (channels >= 4) {
                planes[2][i] = f->left;
                planes[3][i] = f->right;
            }
        }
        // Done in 64 bits because the negation of INT32_MIN does not fit in 32.
        l = l < 0 ? -l : l;
        r = r < 0 ? -r : r;
        peak = l > peak ? l : peak;
        peak = r > peak ? r : peak;
    }
    return peak;
}

void Music_Update()
{
    if (!music.file)
        return;
    // Moves gradually, cutting the distance to its resting point to a quarter on each update. That
    // point is two thirds of the setting: 0.6 settles at 0.4, as (1.2 + 0.4) * 0.25 = 0.4.
    musicVolume = (2 * s_musicvolume->value + musicVolume) * 0.25f;
    float volume = musicVolume;
    if (music.fadeEnd) {
        int now = S_Now();
        if (now >= music.fadeEnd) {
            music.fadeStart = music.fadeEnd = 0;
            Music_Open();
            return;
        }
        // Linear fade: from 5000 to 7000, at time 6500, the factor is 500 / 2000 = 0.25.
        volume *= (float)(music.fadeEnd - now) / (float)(music.fadeEnd - music.fadeStart);
    }
    // Nothing is read at zero volume, so the file keeps its place.
    if (volume <= 0)
        return;
    if (music.rawEnd < s_soundtime)
        music.rawEnd = s_soundtime;
    for (int reads = 0; music.file && music.rawEnd < s_soundtime + RAW_FRAMES && reads < MUSIC_MAX_READS; reads++) {
        if (music.samplesLeft > 0) {
            int frameBytes = music.channels * music.width;
            // Free ring space converted to source frames. With s_soundtime 10000 and rawEnd 14000,
            // 12384 slots are free; a 22050 file on 44100 output needs 6192 frames.
            int64_t frames = ((int64_t)(s_soundtime - music.rawEnd) + RAW_FRAMES) * music.rate / dma.speed;
            if (frames > music.samplesLeft)
                frames = music.samplesLeft;
            int64_t bytes = frames * frameBytes;
            if (bytes > MUSIC_READ_BYTES) {
                frames = MUSIC_READ_BYTES / frameBytes;
                bytes = frames * frameBytes;
            }
            // The space left is worth less than one source frame, as with one free slot and a file
            // at half the output rate. The next update goes on.
            if (bytes <= 0)
                break;
            if (!music.ogg) {
                if (FS_ReadFile(music.file, music.readBuffer, (int)bytes) != (int)bytes) {
                    Con_Printf("^1FS_ReadFile failure on music track\n");
                    Music_Stop();
                    return;
                }
            } else {
                int64_t got = 0;
                int bitstream = 0;
                // ov_read may return less than asked for, so it is called until the block is full
                // or the stream ends.
                while (got < bytes) {
                    long n =
                        ov_read(&music.vf, (char *)music.readBuffer + got, (int)(bytes - got), 0, 2, 1, &bitstream);
                    if (n < 0) {
                        Con_Printf("^1ov_read failure on music track\n");
                        Music_Stop();
                        return;
                    }
                    if (n == 0)
                        break;
                    got += n;
                }
                if (got < bytes) {
                    // The stream ended before its header said: play what came and end the file.
                    frames = got / frameBytes;
                    music.samplesLeft = (int)frames;
                }
            }
            RawSamples((int)frames, music.rate, music.width, music.channels, music.readBuffer, volume);
            music.samplesLeft -= (int)frames;
            if (frames > 0)
                music.yielded = true;
            if (music.samplesLeft > 0)
                continue;
        }
        // The end of the file. One that gave nothing would be opened again for ever as its
        // own loop: it is closed for good.
        bool empty = !music.yielded;
        bool isLoop = !strcmp(music.intro, music.trackLoop);
        // Not Music_Stop: rawEnd must survive, so that the loop file's first frame follows
        // directly after the last one queued.
        CloseFile();
        if (empty)
            Con_Printf("^3WARNING: music file %s holds no samples\n", music.path);
        if (!music.trackLoop[0] || (empty && isLoop))
            break;
        char loop[MUSIC_NAME];
        Copy(loop, music.trackLoop);
        music.quietOpen = isLoop;
        // The file is closed and the decay zero, so this opens the loop at once and the same
        // update goes on filling the ring from it.
        Music_Start(loop, loop, 0);
        music.quietOpen = false;
        if (!music.file)
            break;
    }
}
