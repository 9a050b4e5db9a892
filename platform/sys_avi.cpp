/*
 * Streams frames into a RIFF file front to back and goes back only at the end for what could not
 * be known earlier. Creation writes one header block with zeros for the sizes and frame counts and
 * notes where they lie. Each frame appends a chunk and notes its offset; closing turns the offsets
 * into the index, then patches the zeros. The running byte count stands in for the file position,
 * so appends go through WriteAll and patches follow the last append. Writing a frame does not test
 * the size limit, so the caller has to ask Sys_AviHasRoom first.
 */
#include "sys_avi.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

enum {
    AVIF_HASINDEX = 0x10,
    AVIIF_KEYFRAME = 0x10,
    MAIN_HEADER_BYTES = 56,
    STREAM_HEADER_BYTES = 56,
    BITMAP_HEADER_BYTES = 40,
};

struct SysAvi {
    FILE *file;
    int width, height;
    uint32_t rowBytes, frameBytes;
    uint32_t frames;
    uint32_t moviStart; // offset of the "movi" list type, the base of index offsets
    long framesAt[2];   // where the two frame counts of the headers lie
    long riffSizeAt, moviSizeAt;
    uint64_t written;
    std::vector<uint8_t> row;
    std::vector<uint32_t> index; // chunk offsets
};

static void Put32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

static void Put16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

static void PutTag(std::vector<uint8_t> &b, const char *tag)
{
    b.insert(b.end(), tag, tag + 4);
}

static bool WriteAll(SysAvi *avi, const void *data, size_t n)
{
    if (fwrite(data, 1, n, avi->file) != n)
        return false;
    avi->written += n;
    return true;
}

static bool Patch32(FILE *f, long at, uint32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return fseek(f, at, SEEK_SET) == 0 && fwrite(b, 1, 4, f) == 4;
}

SysAvi *Sys_AviCreate(const char *path, int width, int height, uint32_t rate, uint32_t *error)
{
    *error = 0;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || rate == 0) {
        *error = EINVAL;
        return NULL;
    }
    FILE *f = fopen(path, "wb");
    if (!f) {
        *error = uint32_t(errno);
        return NULL;
    }
    SysAvi *avi = new SysAvi();
    avi->file = f;
    avi->width = width;
    avi->height = height;
    // Rounds up to a multiple of four: 5 pixels take 15 bytes and get 16, 4 pixels take 12 and
    // keep 12.
    avi->rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    // At most 49152 * 16384 = 805306368 with the size limits tested above, so it fits 32 bits.
    avi->frameBytes = avi->rowBytes * uint32_t(height);
    // Zeroed once: frames overwrite just the first width * 3 bytes, so the padding stays zero.
    avi->row.assign(avi->rowBytes, 0);

    // A list's size counts its type but not its own tag and size field: 4 + 64 + 48 = 116 here, 4
    // + 64 + 124 = 192 below. Both must match the fields written further down.
    const uint32_t strlBytes = 4 + (8 + STREAM_HEADER_BYTES) + (8 + BITMAP_HEADER_BYTES);
    const uint32_t hdrlBytes = 4 + (8 + MAIN_HEADER_BYTES) + (8 + strlBytes);
    std::vector<uint8_t> h;
    PutTag(h, "RIFF");
    avi->riffSizeAt = long(h.size());
    Put32(h, 0);
    PutTag(h, "AVI ");
    PutTag(h, "LIST");
    Put32(h, hdrlBytes);
    PutTag(h, "hdrl");
    PutTag(h, "avih");
    Put32(h, MAIN_HEADER_BYTES);
    Put32(h, 1000000u / rate); // microseconds per frame
    Put32(h, avi->frameBytes * rate);
    Put32(h, 0); // padding granularity
    Put32(h, AVIF_HASINDEX);
    avi->framesAt[0] = long(h.size());
    Put32(h, 0); // total frames
    Put32(h, 0); // initial frames
    Put32(h, 1); // streams
    Put32(h, avi->frameBytes + 8);
    Put32(h, uint32_t(width));
    Put32(h, uint32_t(height));
    for (int i = 0; i < 4; i++)
        Put32(h, 0);
    PutTag(h, "LIST");
    Put32(h, strlBytes);
    PutTag(h, "strl");
    PutTag(h, "strh");
    Put32(h, STREAM_HEADER_BYTES);
    PutTag(h, "vids");
    Put32(h, 0); // no codec
    Put32(h, 0); // flags
    Put16(h, 0); // priority
    Put16(h, 0); // language
    Put32(h, 0); // initial frames
    Put32(h, 1); // scale
    Put32(h, rate);
    Put32(h, 0); // start
    avi->framesAt[1] = long(h.size());
    Put32(h, 0); // length in frames
    Put32(h, avi->frameBytes);
    Put32(h, 0xFFFFFFFFu); // quality: default
    Put32(h, 0);           // sample size: frames vary in principle
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, uint32_t(width));
    Put16(h, uint32_t(height));
    PutTag(h, "strf");
    Put32(h, BITMAP_HEADER_BYTES);
    Put32(h, BITMAP_HEADER_BYTES);
    Put32(h, uint32_t(width));
    Put32(h, uint32_t(height)); // positive: rows bottom-up
    Put16(h, 1);
    Put16(h, 24);
    Put32(h, 0); // no compression
    Put32(h, 0); // image size
    for (int i = 0; i < 4; i++)
        Put32(h, 0);
    PutTag(h, "LIST");
    avi->moviSizeAt = long(h.size());
    Put32(h, 0);
    // Taken before the tag goes in: 220 with these headers, so the first frame, at byte 224, gets
    // index offset 4.
    avi->moviStart = uint32_t(h.size());
    PutTag(h, "movi");

    if (!WriteAll(avi, h.data(), h.size())) {
        *error = uint32_t(errno ? errno : EIO);
        fclose(f);
        delete avi;
        return NULL;
    }
    return avi;
}

bool Sys_AviHasRoom(const SysAvi *avi)
{
    // Summed in 64 bits so that it cannot wrap. At 640 x 480 the first frame needs 224 + 8 +
    // 921600 bytes and an index of 8 + 16, together 921856.
    uint64_t after = avi->written + 8 + avi->frameBytes;
    uint64_t indexBytes = 8 + 16ull * (avi->index.size() + 1);
    return after + indexBytes <= uint64_t(SYS_AVI_MAX_BYTES);
}

bool Sys_AviWriteFrame(SysAvi *avi, const uint8_t *pixels, uint32_t *error)
{
    *error = 0;
    std::vector<uint8_t> head;
    PutTag(head, "00db");
    Put32(head, avi->frameBytes);
    // Has to be read before the chunk head goes out, as index offsets point at the chunk's tag,
    // not its pixels.
    uint32_t offset = uint32_t(avi->written) - avi->moviStart;
    bool ok = WriteAll(avi, head.data(), head.size());
    const size_t packed = size_t(avi->width) * 3;
    for (int y = 0; ok && y < avi->height; y++) {
        memcpy(avi->row.data(), pixels + size_t(y) * packed, packed);
        ok = WriteAll(avi, avi->row.data(), avi->rowBytes);
    }
    if (!ok) {
        *error = uint32_t(errno ? errno : EIO);
        return false;
    }
    // Only a completely written frame gets into the index and the count.
    avi->index.push_back(offset);
    avi->frames++;
    return true;
}

bool Sys_AviClose(SysAvi *avi)
{
    if (!avi)
        return false;
    std::vector<uint8_t> idx;
    PutTag(idx, "idx1");
    Put32(idx, uint32_t(16 * avi->index.size()));
    for (uint32_t offset : avi->index) {
        PutTag(idx, "00db");
        Put32(idx, AVIIF_KEYFRAME);
        Put32(idx, offset);
        Put32(idx, avi->frameBytes);
    }
    uint32_t moviEnd = uint32_t(avi->written);
    bool ok = WriteAll(avi, idx.data(), idx.size());
    ok = ok && Patch32(avi->file, avi->riffSizeAt, uint32_t(avi->written) - 8);
    // The size counts from behind its own field: without frames 224 - 216 - 4 = 4, the "movi" type
    // alone.
    ok = ok && Patch32(avi->file, avi->moviSizeAt, moviEnd - uint32_t(avi->moviSizeAt) - 4);
    ok = ok && Patch32(avi->file, avi->framesAt[0], avi->frames);
    ok = ok && Patch32(avi->file, avi->framesAt[1], avi->frames);
    // Runs even after a failure, and its result counts because buffered bytes may leave the
    // process only now.
    if (fclose(avi->file) != 0)
        ok = false;
    delete avi;
    return ok;
}

// A file that exists but cannot be opened, or is shorter than 12 bytes, gives false. The size
// field between the two tags is not looked at.
bool Sys_AviMayReplace(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return errno == ENOENT;
    uint8_t head[12];
    bool movie =
        fread(head, 1, sizeof(head), f) == sizeof(head) && !memcmp(head, "RIFF", 4) && !memcmp(head + 8, "AVI ", 4);
    fclose(f);
    return movie;
}
