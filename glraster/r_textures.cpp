// Texture files and loading: the ".k2t" reader and writer, uploads with size limits, mipmaps,
// cube maps, compression and image gamma, the built-in and placeholder textures, and the
// "texels" and "checkvidmem" commands.
#include "r_textures.h"
#include "r_scramble.h"
#include "filesystem.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_platform.h"
#include "gl_state.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_main.h"
#include <GL/glu.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Turns ".k2t" files and in-memory images into OpenGL textures and writes lightmaps back out in
// the same format. A load builds the path, reads the file, unscrambles and checks it, then takes
// its frames in turn: decode, shrink to the size limit, correct colours, upload and count. Raw
// frames are worked on inside the file buffer, so that buffer must outlive the uploads. The byte
// and texel totals are split between global and level textures and feed the "texels" command.
// Uploads act on whatever texture is currently bound, so binding, filter settings and size queries
// have to stay in their order.
re_texcounters_t r_textureCounters;
re_texture_t r_defaultTexture;
re_texture_t r_defaultNormalTexture;
re_texture_t r_whiteTexture;
re_texture_t r_blackTexture;
unsigned r_discTexture;

// Every byte of a texture file is XORed with this key; the writers of our data use the same.
static const char r_textureKey[] = "Dravikon:k2t/scramble-key#29!";
// sizeof also counts the terminating zero, which is not part of the key, hence the - 1 here and in
// R_Unscramble. A key of another length would make existing files unreadable.
static_assert(sizeof(r_textureKey) - 1 == 29, "the texture key has 29 characters");

enum {
    // The packed fields add up to this: 4 magic, 1 version, 4 + 4 size, 1 bytes per pixel, 4
    // format, 1 components, 4 compressed format, 1 frame count, 4 frame rate = 28.
    K2T_HEADER_SIZE = 28,
    // One byte for the compression kind and four for the size of the data that follows.
    K2T_FRAME_RECORD_SIZE = 5,
    K2T_MAX_SIDE = 32768,
    // 268435456, which still fits an int, so sizes checked against it can be kept in plain ints.
    K2T_MAX_BYTES = 256 << 20, // one decoded frame
    // Characters without the terminator; path buffers are declared one larger.
    TEX_MAX_PATH = 259,
};

// The header after decoding. In the file the fields are packed and unaligned, so they are read one
// at a time by offset and this struct is never copied from or to disk.
struct k2t_header_t {
    int width, height, bytesPerPixel;
    uint32_t format;
    int components;
    uint32_t compressedFormat;
    int frameCount;
    int frameRate;
};

// One frame as found in the file. The data pointer leads into the file buffer and is valid only
// until that buffer is freed.
struct k2t_frame_t {
    int compression;
    int size;
    const uint8_t *data; // null: the record or its data did not fit in the file
};

enum k2t_result_e { K2T_OK, K2T_BAD_HEADER, K2T_BAD_VERSION };

// XOR undoes itself, so running this twice over the same bytes scrambles them again. No key offset
// is passed: header, frame record and frame data are separate calls here and in the writer, and
// both sides must cut the file at the same places.
static void R_Unscramble(uint8_t *data, int length)
{
    R_XorWithKey(data, (size_t)length, (const uint8_t *)r_textureKey, sizeof(r_textureKey) - 1);
}

// Assembles a little-endian value from single bytes, so neither the host's byte order nor the
// alignment of p matters. The casts come before the shifts because shifting a promoted int by 24
// could run into its sign bit.
static uint32_t R_ReadU32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void R_PutU32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

// Bytes per pixel that the stored pixel format implies; 0 for a format we do not upload.
static int R_FormatBytes(uint32_t format)
{
    switch (format) {
    case GL_LUMINANCE:
    case GL_ALPHA:
    case GL_INTENSITY: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB:
    case GL_BGR: return 3;
    case GL_RGBA:
    case GL_BGRA: return 4;
    default: return 0;
    }
}

// The value goes straight to OpenGL as an internal format when compression is on, so a file may
// only name one from this list.
static bool R_KnownCompressedFormat(uint32_t format)
{
    switch (format) {
    case GL_COMPRESSED_ALPHA_ARB:
    case GL_COMPRESSED_LUMINANCE_ARB:
    case GL_COMPRESSED_LUMINANCE_ALPHA_ARB:
    case GL_COMPRESSED_INTENSITY_ARB:
    case GL_COMPRESSED_RGB_ARB:
    case GL_COMPRESSED_RGBA_ARB:
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return true;
    default: return false;
    }
}

// Unscrambles the file in place and checks every header field. Frames whose record or data
// would reach past the end of the file keep a null data pointer (undecodable).
static k2t_result_e R_ReadTextureFile(uint8_t *file, int length, k2t_header_t *h, k2t_frame_t *frames)
{
    // Checked before the header is unscrambled, since that step touches the full 28 bytes.
    if (length < K2T_HEADER_SIZE)
        return K2T_BAD_HEADER;
    R_Unscramble(file, K2T_HEADER_SIZE);
    if (memcmp(file, "K2TH", 4) != 0)
        return K2T_BAD_HEADER;
    if (file[4] != 1)
        return K2T_BAD_VERSION;
    // The file stores unsigned values; one with the top bit set turns negative here and is refused
    // by the "< 1" tests below.
    h->width = (int32_t)R_ReadU32(file + 5);
    h->height = (int32_t)R_ReadU32(file + 9);
    h->bytesPerPixel = file[13];
    h->format = R_ReadU32(file + 14);
    h->components = file[18];
    h->compressedFormat = R_ReadU32(file + 19);
    h->frameCount = file[23];
    h->frameRate = (int32_t)R_ReadU32(file + 24);
    if (h->width < 1 || h->width > K2T_MAX_SIDE || h->height < 1 || h->height > K2T_MAX_SIDE)
        return K2T_BAD_HEADER;
    // R_FormatBytes gives 0 for an unknown format, which can never equal a count of 1 or more, so
    // this one test refuses unknown formats as well as mismatched ones.
    if (h->bytesPerPixel < 1 || h->bytesPerPixel != R_FormatBytes(h->format))
        return K2T_BAD_HEADER;
    // Computed in 64 bits because the largest sides overflow an int: 32768 x 32768 x 4 is 4 GiB.
    if ((int64_t)h->width * h->height * h->bytesPerPixel > K2T_MAX_BYTES)
        return K2T_BAD_HEADER;
    // The component count can end up as the internal format of the upload, where OpenGL accepts
    // the plain numbers 1 to 4.
    if (h->components < 1 || h->components > 4 || !R_KnownCompressedFormat(h->compressedFormat))
        return K2T_BAD_HEADER;
    if (h->frameCount < 1)
        return K2T_BAD_HEADER;

    // Cannot overflow: the product was just limited to K2T_MAX_BYTES.
    const int pixelBytes = h->width * h->height * h->bytesPerPixel;
    int pos = K2T_HEADER_SIZE;
    // Goes false at the first bad record and stays so. Frames follow each other without an index,
    // so once one size is wrong the position of the next record is unknown.
    bool inside = true;
    for (int i = 0; i < h->frameCount; i++) {
        k2t_frame_t &f = frames[i];
        f = k2t_frame_t{};
        // Later frames are still visited so that their entries are cleared; the callers' arrays
        // are static and would otherwise keep pointers from an earlier file.
        if (!inside || length - pos < K2T_FRAME_RECORD_SIZE) {
            inside = false;
            continue;
        }
        uint8_t *record = file + pos;
        R_Unscramble(record, K2T_FRAME_RECORD_SIZE);
        f.compression = record[0];
        f.size = (int32_t)R_ReadU32(record + 1);
        pos += K2T_FRAME_RECORD_SIZE;
        // The size is compared with what is left instead of being added to pos, which a huge value
        // could overflow. A raw frame may be longer than the image, and the surplus is skipped,
        // but not shorter, because R_DecodeFrame copies the full image size.
        if (f.size < 0 || f.size > length - pos || (f.compression == 0 && f.size < pixelBytes)) {
            inside = false;
            continue;
        }
        R_Unscramble(file + pos, f.size);
        f.data = file + pos;
        pos += f.size;
    }
    return K2T_OK;
}

// Expands packets of one header byte plus pixels. The low seven bits hold the pixel count minus
// one; the top bit marks a run. With one byte per pixel, 82 07 (hex) gives 07 07 07, while 02 07
// 08 09 gives the three literal bytes. Input and output must not overlap. Returns false when a
// packet would pass the end of either buffer or when the output is not filled exactly; out may
// then be partly written.
bool R_RLEUnpack(int bytesPerPixel, const uint8_t *in, int inSize, uint8_t *out, int outSize)
{
    int i = 0, o = 0;
    while (i < inSize) {
        int header = in[i++];
        int n = (header & 0x7F) + 1;
        int bytes = n * bytesPerPixel;
        // Both bounds are tested before anything is written, as differences that cannot overflow;
        // a packet is at most 128 pixels.
        if (bytes > outSize - o)
            return false;
        if (header & 0x80) {
            if (bytesPerPixel > inSize - i)
                return false;
            // Byte by byte: a library call per pixel of a run cost more than the run.
            uint8_t *to = out + o;
            if (bytesPerPixel == 1) {
                memset(to, in[i], (size_t)n);
            } else if (bytesPerPixel == 4) {
                // One word a pixel: most frames are four bytes a pixel.
                uint32_t pixel;
                memcpy(&pixel, in + i, 4);
                for (int k = 0; k < n; k++, to += 4)
                    memcpy(to, &pixel, 4);
            } else {
                for (int k = 0; k < n; k++)
                    for (int b = 0; b < bytesPerPixel; b++)
                        *to++ = in[i + b];
            }
            i += bytesPerPixel;
        } else {
            if (bytes > inSize - i)
                return false;
            memcpy(out + o, in + i, (size_t)bytes);
            i += bytes;
        }
        o += bytes;
    }
    // Input that ends early leaves a hole at the end of the image, so it counts as a failure too.
    return o == outSize;
}

// Step 8 of the loader: a frame into the pixel buffer.
static bool R_DecodeFrame(const k2t_header_t &h, const k2t_frame_t &f, uint8_t *out, int outSize)
{
    // Null here means the reader found the record or its data out of bounds.
    if (!f.data)
        return false;
    if (f.compression == 0) {
        memcpy(out, f.data, (size_t)outSize);
        return true;
    }
    if (f.compression == 1)
        return R_RLEUnpack(h.bytesPerPixel, f.data, f.size, out, outSize);
    // The reader lets other compression kinds through; they are refused here, so they fail as a
    // frame that cannot be decoded and not as a bad header.
    return false;
}

// The worst case is an image without runs: the pixels themselves plus one header for every started
// group of 128. For 300 pixels of 4 bytes that is 1200 + 427 / 128 = 1203 bytes.
int R_RLEPackBound(int bytesPerPixel, int pixelCount)
{
    return pixelCount * bytesPerPixel + (pixelCount + 127) / 128;
}

// Pixels compared as words where they fit one: a library call per pixel was most of a pack.
static inline bool R_SamePixel(const uint8_t *a, const uint8_t *b, int bpp)
{
    if (bpp == 4) {
        uint32_t x, y;
        memcpy(&x, a, 4);
        memcpy(&y, b, 4);
        return x == y;
    }
    if (bpp == 1)
        return *a == *b;
    return memcmp(a, b, (size_t)bpp) == 0;
}

// Packs pixelCount pixels of px into data, which holds at least R_RLEPackBound bytes and does
// not overlap px.
static int R_RLEPackInto(int bytesPerPixel, int pixelCount, const uint8_t *px, uint8_t *data)
{
    const int bpp = bytesPerPixel;
    // A run of two one-byte pixels saves nothing, and splitting a literal packet for it would
    // cost a header byte: such runs stay literal, which keeps the output within the bound.
    const int minRun = bpp == 1 ? 3 : 2;
    int out = 0;
    // A literal packet's length is unknown when it starts, so its header byte is reserved and
    // filled in when the packet closes. -1 means none is open; each way of ending a packet has to
    // write the count first.
    int literalHeader = -1; // position of the open literal packet's header
    int literalCount = 0;
    int p = 0;
    while (p < pixelCount) {
        int run = 1;
        // A packet holds no more than 128 pixels, so a longer run is split: 300 equal pixels
        // become runs of 128, 128 and 44.
        while (p + run < pixelCount && run < 128 && R_SamePixel(px + (size_t)p * bpp, px + (size_t)(p + run) * bpp, bpp))
            run++;
        if (run >= minRun) {
            if (literalHeader >= 0) {
                data[literalHeader] = (uint8_t)(literalCount - 1);
                literalHeader = -1;
            }
            // The run flag 128 plus the count minus one: a run of 3 is stored as 130, one of 128
            // as 255.
            data[out++] = (uint8_t)(127 + run);
            memcpy(data + out, px + (size_t)p * bpp, (size_t)bpp);
            out += bpp;
            p += run;
            continue;
        }
        for (int k = 0; k < run; k++, p++) {
            // Tested for every pixel, not once per run, because a literal packet can fill up
            // between the two pixels of a short run.
            if (literalHeader >= 0 && literalCount == 128) {
                data[literalHeader] = 127;
                literalHeader = -1;
            }
            if (literalHeader < 0) {
                literalHeader = out++;
                literalCount = 0;
            }
            memcpy(data + out, px + (size_t)p * bpp, (size_t)bpp);
            out += bpp;
            literalCount++;
        }
    }
    if (literalHeader >= 0)
        data[literalHeader] = (uint8_t)(literalCount - 1);
    return out;
}

// Packs in place. The packed bytes can overtake pixels not yet read, hence the copy. The buffer
// must hold R_RLEPackBound bytes, which is more than the pixels alone take.
int R_RLEPack(int bytesPerPixel, int pixelCount, uint8_t *data)
{
    std::vector<uint8_t> copy(data, data + (size_t)pixelCount * (size_t)bytesPerPixel);
    return R_RLEPackInto(bytesPerPixel, pixelCount, copy.data(), data);
}

// Finds the widest and the tallest extent of drawn pixels among the digits, where a pixel is blank
// if its bytes are all zero. Width and height may come from different digits, and both are 0 if
// the digit cells are blank.
void R_MeasureDigitGlyphs(const uint8_t *pixels, int width, int height, int bytesPerPixel, int *glyphWidth,
                          int *glyphHeight)
{
    const int cellW = width / 16, cellH = height / 16;
    int bestW = 0, bestH = 0;
    for (int c = '0'; c <= '9'; c++) {
        // '0' is 48, so the digits sit in row 3, columns 0 to 9. On a 256 x 256 sheet the top line
        // of that row is 48, which is stored row 255 - 48 = 207.
        const int column = c % 16, rowFromTop = c / 16;
        // Start values that any drawn pixel replaces; maxX still at -1 after the scan marks a
        // blank cell.
        int minX = cellW, maxX = -1, minY = cellH, maxY = -1;
        for (int y = 0; y < cellH; y++) {
            // Rows are stored bottom first; cell row 0 is the top of the image.
            const int storedRow = height - 1 - (rowFromTop * cellH + y);
            const uint8_t *row = pixels + (size_t)storedRow * width * bytesPerPixel;
            for (int x = 0; x < cellW; x++) {
                const uint8_t *p = row + (size_t)(column * cellW + x) * bytesPerPixel;
                bool empty = true;
                for (int b = 0; b < bytesPerPixel; b++)
                    empty = empty && p[b] == 0;
                if (empty)
                    continue;
                minX = x < minX ? x : minX;
                maxX = x > maxX ? x : maxX;
                minY = y < minY ? y : minY;
                maxY = y > maxY ? y : maxY;
            }
        }
        if (maxX < 0)
            continue;
        if (maxX - minX + 1 > bestW)
            bestW = maxX - minX + 1;
        if (maxY - minY + 1 > bestH)
            bestH = maxY - minY + 1;
    }
    *glyphWidth = bestW;
    *glyphHeight = bestH;
}

// With an alignment of 4, a row of 5 RGB pixels would be taken as 16 bytes instead of 15 and the
// image would shear. The pack alignment is put back afterwards, while the unpack alignment stays
// 1. The callers pass separate buffers for from and to.
void R_ScaleImage(int width, int height, int glFormat, int newWidth, int newHeight, const uint8_t *from, uint8_t *to)
{
    // GLU reads with the unpack and writes with the pack alignment; rows are tightly packed.
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluScaleImage((GLenum)glFormat, width, height, GL_UNSIGNED_BYTE, from, newWidth, newHeight, GL_UNSIGNED_BYTE, to);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
}

// Step 10: the uploaded size under the limit L, keeping the aspect; no side becomes 0.
static void R_LimitSize(int width, int height, int limit, int *outW, int *outH)
{
    *outW = width;
    *outH = height;
    // A limit of 0 or less means no limit. Images that already fit are left alone, so this never
    // enlarges.
    if (limit <= 0 || (width <= limit && height <= limit))
        return;
    // The longer side becomes the limit and the other follows: 2048 x 512 under 1024 gives r =
    // 0.25 and 1024 x 256. For 4096 x 2 the height would be floor(0.5) = 0, which the checks at
    // the end raise to 1.
    float r = (float)height / (float)width;
    if (r <= 1.0f) {
        *outW = limit;
        *outH = (int)floorf((float)limit * r);
    } else {
        *outW = (int)floorf((float)limit / r);
        *outH = limit;
    }
    if (*outW < 1)
        *outW = 1;
    if (*outH < 1)
        *outH = 1;
}

// r_maxTextureSize of 0 or less sets no limit of its own.
static int R_SizeLimit(int hardwareMax, bool hardwareOnly)
{
    int limit = hardwareMax;
    if (!hardwareOnly) {
        int user = (int)r_maxTextureSize->value;
        // The smaller limit wins: with a hardware maximum of 4096, a setting of 1024 gives 1024
        // and one of 8192 gives 4096. If the hardware value is 0 or less, the setting counts
        // alone.
        if (user > 0 && (limit <= 0 || user < limit))
            limit = user;
    }
    return limit;
}

// TEX_NO_CORRECTION rules out compression as well as colour correction.
static bool R_UseCompression(int flags)
{
    return !(flags & (TEX_NO_CORRECTION | TEX_NO_COMPRESSION)) && r_textureCompression->integer != 0 &&
           glCaps.textureCompression;
}

// The uncompressed internal format by r_textureBpp.
static GLint R_InternalFormat(int bytesPerPixel, int components)
{
    if (bytesPerPixel == 3 && r_textureBpp->integer == 16)
        return GL_RGB5;
    if (bytesPerPixel == 3 && r_textureBpp->integer == 32)
        return GL_RGB8;
    if (bytesPerPixel == 4 && r_textureBpp->integer == 16)
        return GL_RGBA4;
    if (bytesPerPixel == 4 && r_textureBpp->integer == 32)
        return GL_RGBA8;
    // One- and two-byte images, and other values of r_textureBpp, fall through to the bare
    // component count, which leaves the exact storage to the driver.
    return components;
}

// The state cache keeps the filters and the anisotropy new textures get (never negative).
static int R_Anisotropy()
{
    return GL_TextureAnisotropy();
}
static GLint R_MinFilterMipmap()
{
    return GL_MinFilterMipmap();
}
static GLint R_MinFilter()
{
    return GL_MinFilter();
}
static GLint R_MagFilter()
{
    return GL_MagFilter();
}

// Acts on the texture bound to target, so bind first. Plain GL_CLAMP can blend the border colour
// into the edges and is only the fallback where edge clamping is missing.
static void R_SetWrapAndAnisotropy(GLenum target, int flags)
{
    GLint wrap = (flags & TEX_CLAMP) ? (glCaps.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP) : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    int aniso = R_Anisotropy();
    // At 0 the parameter is left out altogether.
    if (aniso > 0)
        glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
}

// Texture memory of level 0 of what is bound on target, as step 14 counts it.
static int R_UploadedBytes(GLenum target, int width, int height, int bytesPerPixel, bool compressed)
{
    if (compressed) {
        GLint isCompressed = 0, size = 0;
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_COMPRESSED_ARB, &isCompressed);
        if (isCompressed) {
            glGetTexLevelParameteriv(target, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
            return size;
        }
    }
    return width * height * bytesPerPixel;
}

// The totals stop at INT_MAX instead of wrapping: a long run of loads without a level change
// must not overflow them.
static void R_AddCount(int &total, int amount)
{
    // The amount may be negative, when a failed load takes back what it had counted.
    int64_t sum = (int64_t)total + amount;
    total = sum > INT_MAX ? INT_MAX : (int)sum;
}

static void R_CountTexture(bool global, int bytes, int texels)
{
    if (global) {
        R_AddCount(r_textureCounters.globalBytes, bytes);
        R_AddCount(r_textureCounters.globalTexels, texels);
    } else {
        R_AddCount(r_textureCounters.levelBytes, bytes);
        R_AddCount(r_textureCounters.levelTexels, texels);
    }
}

// Builds the path of step 1, bounded to TEX_MAX_PATH characters.
static void R_TexturePath(const char *name, int flags, char *path, size_t size)
{
    if (flags & TEX_PATH)
        snprintf(path, size, "%s", name);
    else
        snprintf(path, size, "textures/%s", name);
    if (!strstr(path, ".k2t")) {
        // n is at most size - 1, so the space passed on is at least the one byte for the
        // terminator.
        size_t n = strlen(path);
        snprintf(path + n, size - n, ".k2t");
    }
}

// Releases the OpenGL textures and the array of their names, but not the texture's own name.
// Clearing the pointer makes a second call harmless.
static void R_DeleteFrames(re_texture_t *texture)
{
    if (texture->frames) {
        glDeleteTextures(texture->frameCount, texture->frames);
        ri.Mem_Free(texture->frames);
    }
    texture->frames = nullptr;
    texture->frameCount = 0;
}

// Fills texture from a file and returns true, after which it owns a name copy and a frames array.
// Earlier contents are overwritten without being released. Up to the header and cube checks a
// failure leaves the record untouched; a later decoding failure releases both allocations but
// leaves the other fields set. The glyph pointers are optional and used only when both are given.
bool R_LoadTexture(const char *name, re_texture_t *texture, int flags, int *glyphWidth, int *glyphHeight)
{
    char path[TEX_MAX_PATH + 1];
    R_TexturePath(name, flags, path, sizeof(path));
    const bool compress = R_UseCompression(flags);

    int length = 0;
    uint8_t *file = (uint8_t *)FS_LoadFile(path, &length);
    if (!file || length <= 0) {
        if (file)
            FS_FreeFile(file);
        ri.Con_Printf("^3Cannot load texture: \"%s\"\n", path);
        return false;
    }
    ri.Con_Printf("Loading: \"%s\"\n", path);

    k2t_header_t h;
    // The frame count is a single byte in the file, so 256 entries suffice. Being static, the
    // array is shared between calls, and this function must not be entered again while one is
    // running.
    static k2t_frame_t frames[256];
    k2t_result_e read = R_ReadTextureFile(file, length, &h, frames);
    if (read != K2T_OK) {
        ri.Con_Printf(read == K2T_BAD_VERSION ? "^3Bad version number in texture: \"%s\"\n"
                                              : "^3Bad header in texture: \"%s\"\n",
                      path);
        FS_FreeFile(file);
        return false;
    }
    // The six frames become the faces of one OpenGL texture, so the record later shows a frame
    // count of 1 while the loop below still runs over the file's six.
    const bool cube = (flags & TEX_CUBEMAP) != 0;
    if (cube && h.frameCount != 6) {
        ri.Con_Printf("^3Cubemap texture must contain 6 frames: \"%s\"\n", path);
        FS_FreeFile(file);
        return false;
    }
    if (cube && (flags & TEX_MIPMAP)) {
        ri.Con_Printf("^3Cubemap texture cannot be mipmapped: \"%s\"\n", path);
        FS_FreeFile(file);
        return false;
    }
    // OpenGL requires square cube map faces.
    if (cube && h.width != h.height) {
        ri.Con_Printf("^3Bad header in texture: \"%s\"\n", path);
        FS_FreeFile(file);
        return false;
    }
    // Asked once, so that a failure halfway takes its counts back from the same totals they were
    // added to.
    const bool global = IsGlobalRegistration();

    // The first allocation for the record comes after the last header check, so the returns above
    // have only the file to free.
    texture->name = ri.Mem_CopyString(name);
    // The size in the file is kept even if the upload below is shrunk.
    texture->width = h.width;
    texture->height = h.height;
    texture->frameRate = h.frameRate;
    texture->currentFrame = 0;
    texture->mipmapped = (flags & TEX_MIPMAP) != 0;
    texture->memory = 0;
    texture->cubeMap = cube;
    texture->frameCount = cube ? 1 : h.frameCount;
    texture->frames = (uint32_t *)ri.Mem_Alloc((unsigned)(sizeof(uint32_t) * texture->frameCount));
    glGenTextures(texture->frameCount, texture->frames);
    // Filters and wrap belong to the whole cube map and are set once here. The faces are uploaded
    // in the loop without binding again, so the cube map has to stay bound until then.
    if (cube) {
        GL_BindTextureCube(texture->frames[0]);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, R_MinFilter());
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, R_MagFilter());
        GLint wrap = glCaps.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_R, wrap);
        int aniso = R_Anisotropy();
        if (aniso > 0)
            glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
    }

    const int pixelBytes = h.width * h.height * h.bytesPerPixel;
    // A raw frame is used where it lies in the file (ours, already unscrambled in place); the
    // pixel buffer is made only for the frames that need one.
    uint8_t *pixels = nullptr;
    // Kept outside the loop so that frames of an animation reuse its memory.
    std::vector<uint8_t> copy;
    int texels = 0; // counted so far
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < h.frameCount; i++) {
        // Grey mipmaps need the pixel buffer as their grey source later, so such frames are never
        // used in place.
        const bool direct = frames[i].data && frames[i].compression == 0 && !(flags & TEX_GREY_MIPS);
        if (!direct && !pixels)
            pixels = (uint8_t *)ri.Mem_Alloc((unsigned)pixelBytes);
        // The frame's pointer is const; going through file gives the same address as writable,
        // which the colour correction needs.
        uint8_t *src = direct ? file + (frames[i].data - file) : pixels;
        if (!direct && !R_DecodeFrame(h, frames[i], pixels, pixelBytes)) {
            ri.Con_Printf("^3Cannot decompress texture: \"%s\"\n", path);
            // The frames uploaded before this one go with the texture: "default" takes its place.
            R_CountTexture(global, -texture->memory, -texels);
            ri.Mem_Free(pixels);
            FS_FreeFile(file);
            R_DeleteFrames(texture);
            ri.Mem_FreeString(&texture->name);
            return false;
        }
        // Measured on the first frame before scaling and correction, so the glyph size is in
        // pixels of the file, matching the width and height stored above.
        if (i == 0 && glyphWidth && glyphHeight)
            R_MeasureDigitGlyphs(src, h.width, h.height, h.bytesPerPixel, glyphWidth, glyphHeight);

        int limit = R_SizeLimit(cube ? glConfig.maxCubeMapTextureSize : glConfig.maxTextureSize,
                                (flags & TEX_HW_SIZE_LIMIT) != 0);
        int w, hgt;
        R_LimitSize(h.width, h.height, limit, &w, &hgt);
        if (w != h.width || hgt != h.height) {
            // A frame used in place may not have needed the buffer so far. The shrunken image
            // always fits, since neither side grows.
            if (!pixels)
                pixels = (uint8_t *)ri.Mem_Alloc((unsigned)pixelBytes);
            // The source may be the pixel buffer itself, which is also the destination, so scaling
            // reads from a copy.
            copy.assign(src, src + pixelBytes);
            R_ScaleImage(h.width, h.height, (int)h.format, w, hgt, copy.data(), pixels);
            src = pixels;
        }
        // Runs after scaling so that only the pixels to be uploaded are corrected. It changes them
        // in place, even inside the file buffer, which is fine because each frame is used once.
        if (!(flags & (TEX_GREY_MIPS | TEX_NO_CORRECTION | TEX_NO_GAMMA)))
            R_CorrectImage(src, w, hgt, h.bytesPerPixel, (flags & TEX_GAMMA_ONLY) != 0);

        GLint internal = compress ? (GLint)h.compressedFormat : R_InternalFormat(h.bytesPerPixel, h.components);
        GLenum target = GL_TEXTURE_2D;
        if (cube) {
            // The face targets are consecutive values in the order +X, -X, +Y, -Y, +Z, -Z, so the
            // frames in the file must follow that order.
            target = GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + i;
            glTexImage2D(target, 0, internal, w, hgt, 0, h.format, GL_UNSIGNED_BYTE, src);
        } else {
            GL_BindTexture2D(texture->frames[i]);
            if (flags & TEX_MIPMAP) {
                gluBuild2DMipmaps(GL_TEXTURE_2D, internal, w, hgt, h.format, GL_UNSIGNED_BYTE, src);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, R_MinFilterMipmap());
                // The full mipmap chain is built first, then its small levels are overwritten: for
                // a 64 x 64 image those of 16, 8, 4 and 2. The buffer can be reused for the grey
                // because the upload has already read src.
                if (flags & TEX_GREY_MIPS) {
                    // Far detail fades to neutral grey; the 1 x 1 level keeps the true average.
                    memset(pixels, 128, (size_t)pixelBytes);
                    int lw = w, lh = hgt;
                    for (int level = 0; lw > 1 || lh > 1; level++) {
                        if (lw <= w / 4 && lh <= w / 4)
                            glTexImage2D(GL_TEXTURE_2D, level, internal, lw, lh, 0, h.format, GL_UNSIGNED_BYTE,
                                         pixels);
                        lw = lw > 1 ? lw / 2 : 1;
                        lh = lh > 1 ? lh / 2 : 1;
                    }
                }
            } else {
                glTexImage2D(GL_TEXTURE_2D, 0, internal, w, hgt, 0, h.format, GL_UNSIGNED_BYTE, src);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, R_MinFilter());
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, R_MagFilter());
            R_SetWrapAndAnisotropy(GL_TEXTURE_2D, flags);
        }
        // Has to follow the upload while the texture is still bound.
        int bytes = R_UploadedBytes(target, w, hgt, h.bytesPerPixel, compress);
        texture->memory += bytes;
        // Kept beside texture->memory only so that the failure path can undo the texel count.
        texels += w * hgt;
        R_CountTexture(global, bytes, w * hgt);
    }
    GL_CheckError("R_LoadTexture");
    FS_FreeFile(file);
    ri.Mem_Free(pixels);
    return true;
}

// Decodes the first frame into memory without creating an OpenGL texture or counting anything. On
// success the caller owns *pixels, which came from ri.Mem_Alloc; on failure the outputs are not
// written. The buffer keeps the file's image size even if the returned width and height are
// smaller.
bool R_LoadTextureImage(const char *name, int *width, int *height, int *bytesPerPixel, int flags, uint8_t **pixels)
{
    char path[TEX_MAX_PATH + 1];
    R_TexturePath(name, flags, path, sizeof(path));
    int length = 0;
    uint8_t *file = (uint8_t *)FS_LoadFile(path, &length);
    if (!file || length <= 0) {
        if (file)
            FS_FreeFile(file);
        ri.Con_PrintfNoRedraw("^3Cannot load texture: \"%s\"\n", path);
        return false;
    }
    ri.Con_PrintfNoRedraw("Loading: \"%s\"\n", path);
    k2t_header_t h;
    static k2t_frame_t frames[256];
    k2t_result_e read = R_ReadTextureFile(file, length, &h, frames);
    if (read != K2T_OK) {
        ri.Con_PrintfNoRedraw(read == K2T_BAD_VERSION ? "^3Bad version number in texture: \"%s\"\n"
                                                      : "^3Bad header in texture: \"%s\"\n",
                              path);
        FS_FreeFile(file);
        return false;
    }
    if (h.frameCount > 1)
        ri.Con_PrintfNoRedraw("^3WARNING: using the first frame in \"%s\", ignoring the rest\n", path);
    const int pixelBytes = h.width * h.height * h.bytesPerPixel;
    uint8_t *out = (uint8_t *)ri.Mem_Alloc((unsigned)pixelBytes);
    if (!R_DecodeFrame(h, frames[0], out, pixelBytes)) {
        ri.Con_PrintfNoRedraw("^3Cannot decompress texture: \"%s\"\n", path);
        ri.Mem_Free(out);
        FS_FreeFile(file);
        return false;
    }
    // Decoding copies even raw frames, so the file is no longer needed.
    FS_FreeFile(file);
    int w, hgt;
    // The user's size limit applies here whatever the flags say.
    R_LimitSize(h.width, h.height, R_SizeLimit(glConfig.maxTextureSize, false), &w, &hgt);
    if (w != h.width || hgt != h.height) {
        std::vector<uint8_t> copy(out, out + pixelBytes);
        R_ScaleImage(h.width, h.height, (int)h.format, w, hgt, copy.data(), out);
    }
    if (!(flags & (TEX_NO_CORRECTION | TEX_NO_GAMMA)))
        R_CorrectImage(out, w, hgt, h.bytesPerPixel, false);
    *width = w;
    *height = hgt;
    *bytesPerPixel = h.bytesPerPixel;
    *pixels = out;
    return true;
}

// Makes a 1 x 1 black texture under the given name. It is not added to the totals, and it
// overwrites the record's pointers without releasing them.
void R_CreatePlaceholderTexture(const char *name, re_texture_t *texture)
{
    texture->name = ri.Mem_CopyString(name);
    texture->width = 1;
    texture->height = 1;
    texture->frameRate = 0;
    texture->frameCount = 1;
    texture->currentFrame = 0;
    texture->mipmapped = false;
    texture->cubeMap = false;
    texture->memory = 1;
    texture->frames = (uint32_t *)ri.Mem_Alloc(sizeof(uint32_t));
    glGenTextures(1, texture->frames);
    GL_BindTexture2D(texture->frames[0]);
    const uint8_t black = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 1, 1, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, &black);
    // OpenGL's default minification filter expects mipmaps, and without them the texture would not
    // be complete, so a filter has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, R_MinFilter());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, R_MagFilter());
}

// Replaces a texture's image with the caller's tightly packed pixels, in the existing OpenGL
// texture where it has one of its own. The format follows from the byte count: 1 luminance, 2
// luminance with alpha, 3 RGB, 4 RGBA. A bad argument prints a message and changes nothing.
void R_ReloadTextureFromMemory(re_texture_t *texture, int width, int height, int bytesPerPixel,
                               const uint8_t *pixels, int flags)
{
    if (!texture || !pixels || width < 1 || height < 1 || width > K2T_MAX_SIDE || height > K2T_MAX_SIDE ||
        bytesPerPixel < 1 || bytesPerPixel > 4) {
        ri.Con_Printf("^3R_ReloadTextureFromMemory: bad image\n");
        return;
    }
    // A texture that fell back to "default" shares its GL name: give it one of its own, so the
    // new image does not replace "default" everywhere. Its name is its own copy already unless
    // it is the default's record itself.
    if (!texture->frames || texture->frameCount < 1 ||
        (r_defaultTexture.frames && texture->frames[0] == r_defaultTexture.frames[0])) {
        // Compares pointers, not text: a record holding the default's own name pointer needs a
        // copy before it can be freed independently.
        if (!texture->name || texture->name == r_defaultTexture.name)
            texture->name = ri.Mem_CopyString(texture->name ? texture->name : "");
        texture->frames = (uint32_t *)ri.Mem_Alloc(sizeof(uint32_t));
        texture->frameCount = 1;
        texture->cubeMap = false;
        texture->currentFrame = 0;
        glGenTextures(1, texture->frames);
    } else {
        r_textureCounters.levelTexels -= texture->width * texture->height;
        r_textureCounters.levelBytes -= texture->memory;
    }
    // Cleared because the new upload is added to it at the end; otherwise the old bytes would be
    // counted again.
    texture->memory = 0;
    const bool compress = R_UseCompression(flags);
    const int pixelBytes = width * height * bytesPerPixel;
    // Correction works in place and the caller's pixels are const.
    std::vector<uint8_t> image(pixels, pixels + pixelBytes);

    GLenum format;
    GLint internal;
    // The compressed formats here are generic ones, which leave the actual scheme to the driver.
    switch (bytesPerPixel) {
    case 3:
        format = GL_RGB;
        internal = compress ? GL_COMPRESSED_RGB_ARB : R_InternalFormat(3, 3);
        break;
    case 4:
        format = GL_RGBA;
        internal = compress ? GL_COMPRESSED_RGBA_ARB : R_InternalFormat(4, 4);
        break;
    case 2:
        format = GL_LUMINANCE_ALPHA;
        internal = compress ? GL_COMPRESSED_LUMINANCE_ALPHA_ARB : 2;
        break;
    default:
        format = GL_LUMINANCE;
        internal = compress ? GL_COMPRESSED_LUMINANCE_ARB : 1;
        break;
    }
    int w, hgt;
    R_LimitSize(width, height, R_SizeLimit(glConfig.maxTextureSize, (flags & TEX_HW_SIZE_LIMIT) != 0), &w, &hgt);
    if (w != width || hgt != height) {
        std::vector<uint8_t> scaled((size_t)w * hgt * bytesPerPixel);
        R_ScaleImage(width, height, (int)format, w, hgt, image.data(), scaled.data());
        image.swap(scaled);
    }
    // Unlike R_LoadTexture, this stores the size after the limit.
    texture->width = w;
    texture->height = hgt;
    if (!(flags & (TEX_NO_CORRECTION | TEX_NO_GAMMA)))
        R_CorrectImage(image.data(), w, hgt, bytesPerPixel, (flags & TEX_GAMMA_ONLY) != 0);

    GL_BindTexture2D(texture->frames[0]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    texture->mipmapped = (flags & TEX_MIPMAP) != 0;
    if (flags & TEX_MIPMAP) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, internal, w, hgt, format, GL_UNSIGNED_BYTE, image.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, R_MinFilterMipmap());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w, hgt, 0, format, GL_UNSIGNED_BYTE, image.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, R_MinFilter());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, R_MagFilter());
    R_SetWrapAndAnisotropy(GL_TEXTURE_2D, flags);
    int bytes = R_UploadedBytes(GL_TEXTURE_2D, w, hgt, bytesPerPixel, compress);
    texture->memory += bytes;
    // Always goes to the level totals, whatever the registration state.
    R_CountTexture(false, bytes, w * hgt);
    GL_CheckError("R_ReloadTextureFromMemory");
}

// The buffer is left scrambled, so the caller must have finished reading it.
static void R_WriteScrambled(FsFile *f, uint8_t *data, int length)
{
    R_Unscramble(data, length); // XOR: the same step both ways
    FS_WriteFile(f, data, length);
}

// Writes a single RGBA frame, packed with run lengths, that R_ReadTextureFile accepts. The file is
// opened before packing, so an open that fails costs no packing work. Width and height must be
// positive for the result to load again.
void R_WriteLightmap(const char *name, int width, int height, const uint8_t *rgba)
{
    char path[TEX_MAX_PATH + 1];
    snprintf(path, sizeof(path), "textures/%s.k2t", name);
    const int count = width * height;
    // Packed straight from the pixels: no copy of them, and no clearing of a buffer it fills.
    uint8_t *packed = (uint8_t *)malloc((size_t)R_RLEPackBound(4, count));
    // A failed allocation skips the open and shares the error path, where free accepts null.
    FsFile *f = packed ? FS_OpenFile(path, FS_MODE_WRITE_BINARY) : nullptr;
    if (!f) {
        free(packed);
        ri.Con_Printf("^3Cannot write texture: \"%s\"\n", path);
        return;
    }
    // Must come before the record is built, because the record stores the packed size ahead of the
    // data.
    int packedSize = R_RLEPackInto(4, count, rgba, packed);

    // The offsets mirror those in R_ReadTextureFile, and the two must change together.
    uint8_t header[K2T_HEADER_SIZE];
    memcpy(header, "K2TH", 4);
    header[4] = 1;
    R_PutU32(header + 5, (uint32_t)width);
    R_PutU32(header + 9, (uint32_t)height);
    header[13] = 4;
    R_PutU32(header + 14, GL_RGBA);
    header[18] = 4;
    R_PutU32(header + 19, GL_COMPRESSED_RGBA_ARB);
    header[23] = 1;
    R_PutU32(header + 24, 1);
    uint8_t record[K2T_FRAME_RECORD_SIZE];
    // Kind 1 is the packet format that R_RLEUnpack reads.
    record[0] = 1;
    R_PutU32(record + 1, (uint32_t)packedSize);
    // Three separate pieces in file order, matching the three the reader unscrambles.
    R_WriteScrambled(f, header, K2T_HEADER_SIZE);
    R_WriteScrambled(f, record, K2T_FRAME_RECORD_SIZE);
    R_WriteScrambled(f, packed, packedSize);
    FS_CloseFile(f);
    free(packed);
}

// currentFrame is fractional: 2.7 selects frame 2. A position outside the range shows frame 0, so
// with 4 frames both 4.0 and -0.5 do. Returns 0, OpenGL's "no texture", if there are no frames.
uint32_t R_GetTextureFrame(const re_texture_t *texture)
{
    if (!texture || !texture->frames || texture->frameCount < 1)
        return 0;
    int frame = (int)floorf(texture->currentFrame);
    if (frame < 0 || frame >= texture->frameCount)
        frame = 0;
    return texture->frames[frame];
}

// Null stands for the default texture. The cubeMap field decides the binding point, as a cube map
// name cannot be bound as a 2D texture.
void R_BindTexture(const re_texture_t *texture)
{
    if (!texture)
        texture = &r_defaultTexture;
    if (texture->cubeMap)
        GL_BindTextureCube(R_GetTextureFrame(texture));
    else
        GL_BindTexture2D(R_GetTextureFrame(texture));
}

// One built-in: a single frame, global, repeating.
static void R_CreateBuiltin(re_texture_t *t, const char *name, int size, int bpp, const uint8_t *pixels,
                            bool mipmaps, bool sixteenBit)
{
    *t = re_texture_t{};
    // The record was just cleared, so a built-in must be freed before it is created again or its
    // memory is lost.
    t->name = ri.Mem_CopyString(name);
    t->width = size;
    t->height = size;
    t->frameCount = 1;
    t->mipmapped = mipmaps;
    t->frames = (uint32_t *)ri.Mem_Alloc(sizeof(uint32_t));
    glGenTextures(1, t->frames);
    GL_BindTexture2D(t->frames[0]);
    // With no 16-bit request the component count, 3 or 4, serves as the internal format.
    GLint internal = bpp;
    if (sixteenBit && r_textureBpp->integer == 16)
        internal = bpp == 3 ? GL_RGB5 : GL_RGBA4;
    GLenum format = bpp == 3 ? GL_RGB : GL_RGBA;
    if (mipmaps) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, internal, size, size, format, GL_UNSIGNED_BYTE, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, R_MinFilterMipmap());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, R_MagFilter());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, internal, size, size, 0, format, GL_UNSIGNED_BYTE, pixels);
        // Without mipmaps the minification filter has to be one that needs none.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    t->memory = size * size * bpp;
    R_CountTexture(true, t->memory, size * size);
}

void R_CreateDefaultTextures()
{
    // For tightly packed rows; R_CreateBuiltin relies on this being set already.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uint8_t checker[32 * 32 * 3];
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            uint8_t *p = checker + (y * 32 + x) * 3;
            // True in two diagonally opposite quarters: (3, 5) is low in both and magenta, (20, 5)
            // is low in y alone and black.
            bool magenta = (x < 16) == (y < 16);
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
        }
    }
    R_CreateBuiltin(&r_defaultTexture, "default", 32, 3, checker, true, true);

    uint8_t flat[32 * 32 * 4];
    for (int i = 0; i < 32 * 32; i++) {
        // Colour bytes of a flat normal map: 128 maps to about 0 and 255 to 1, so the normal
        // points straight out of the surface.
        flat[i * 4 + 0] = 128;
        flat[i * 4 + 1] = 128;
        flat[i * 4 + 2] = 255;
        flat[i * 4 + 3] = 32;
    }
    R_CreateBuiltin(&r_defaultNormalTexture, "default_n", 32, 4, flat, true, true);

    uint8_t white[8 * 8 * 4], black[8 * 8 * 4];
    memset(white, 255, sizeof(white));
    memset(black, 0, sizeof(black));
    R_CreateBuiltin(&r_whiteTexture, "white", 8, 4, white, false, false);
    R_CreateBuiltin(&r_blackTexture, "black", 8, 4, black, false, true);
    GL_CheckError("R_CreateDefaultTextures");
}

// Also works for a record that was never created, since null frames and a null name are skipped.
// The cleared record can be created again.
static void R_FreeBuiltin(re_texture_t *t)
{
    R_DeleteFrames(t);
    if (t->name)
        ri.Mem_FreeString(&t->name);
    *t = re_texture_t{};
}

void R_FreeDefaultTextures()
{
    R_FreeBuiltin(&r_defaultTexture);
    R_FreeBuiltin(&r_defaultNormalTexture);
    R_FreeBuiltin(&r_whiteTexture);
    R_FreeBuiltin(&r_blackTexture);
    // The disc is a bare OpenGL name without a record, so it is released by hand; 0 means it does
    // not exist.
    if (r_discTexture) {
        GLuint name = r_discTexture;
        glDeleteTextures(1, &name);
        r_discTexture = 0;
    }
}

// Uploads a 64 x 32 RGBA image held in the program's resources. Without the callback or its data
// it returns quietly and r_discTexture is left as it was.
void R_CreateDiscTexture()
{
    enum { DISC_W = 64, DISC_H = 32, DISC_BYTES = DISC_W * DISC_H * 4 };
    const void *resource = ri.Sys_GetResourceData ? ri.Sys_GetResourceData() : nullptr;
    if (!resource)
        return;
    // Correction writes to the pixels, so it gets a copy instead of the resource. The resource
    // must hold at least 64 x 32 x 4 = 8192 bytes.
    uint8_t pixels[DISC_BYTES];
    memcpy(pixels, resource, DISC_BYTES);
    R_CorrectImage(pixels, DISC_W, DISC_H, 4, true);
    GLuint name = 0;
    glGenTextures(1, &name);
    r_discTexture = name;
    GL_BindTexture2D(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, r_textureBpp->integer == 16 ? GL_RGBA4 : 4, DISC_W, DISC_H, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, R_MagFilter());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, R_MinFilter());
    GLint clamp = glCaps.edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clamp);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clamp);
    R_CountTexture(true, DISC_BYTES, DISC_W * DISC_H);
    GL_CheckError("R_CreateDiscTexture");
}

static void *r_vidMemQuery;
// Set only by a successful open, so a failed one is tried again at the next command.
static bool r_vidMemQueryOpened;

void R_Texels_f()
{
    ri.Con_Printf("%u uploaded texels\n", (unsigned)(r_textureCounters.levelTexels + r_textureCounters.globalTexels));
    ri.Con_Printf("%.2f Mb of texture memory used\n",
                  (double)(r_textureCounters.levelBytes + r_textureCounters.globalBytes) / 1048576.0);
}

void R_CheckVidMem_f()
{
    if (!r_vidMemQueryOpened) {
        r_vidMemQuery = GLW_OpenVideoMemoryQuery();
        r_vidMemQueryOpened = r_vidMemQuery != nullptr;
    }
    uint64_t total = 0, available = 0;
    // Without a query handle or an answer, the command prints nothing.
    if (!r_vidMemQuery || !GLW_QueryVideoMemory(r_vidMemQuery, &total, &available))
        return;
    ri.Con_Printf("Video memory usage: %.1f Mb (%.1f Mb total)\n", (double)(total - available) / 1048576.0,
                  (double)total / 1048576.0);
}

// May be called when nothing was opened. Resetting both variables lets a later "checkvidmem" open
// a fresh query instead of using the closed handle.
void R_FreeVideoMemoryQuery()
{
    if (r_vidMemQuery)
        GLW_CloseVideoMemoryQuery(r_vidMemQuery);
    r_vidMemQuery = nullptr;
    r_vidMemQueryOpened = false;
}
