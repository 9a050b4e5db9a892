// The sample game's textures, drawn in code and written as ".k2t" files: header, frame records
// and pixel data scrambled with the texture key, rows bottom first, frames raw or run-length.
#include "maker.h"
#include "mk_font5x7.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char kTextureKey[] = "Dravikon:k2t/scramble-key#29!";
// These are OpenGL's format values; the header stores one plain and one compressed format, chosen
// by bytes per pixel.
const uint32_t kLuminance = 0x1909, kRGB = 0x1907, kRGBA = 0x1908;
const uint32_t kCompressedLuminance = 0x84EA, kCompressedRGB = 0x84ED, kCompressedRGBA = 0x84EE;

// A picture with its rows top first, as it is drawn.
struct Image {
    // bpp counts bytes per pixel, not bits. The pixels start at zero, so a four-byte picture
    // begins as transparent black and drawing code may leave its background alone.
    int w, h, bpp;
    std::vector<uint8_t> px;
    Image(int width, int height, int bytes) : w(width), h(height), bpp(bytes), px(size_t(width) * height * bytes) {}
    // No bounds check here; set() makes one before calling.
    uint8_t *at(int x, int y) { return &px[(size_t(y) * w + x) * bpp]; }
    void set(int x, int y, int r, int g, int b, int a = 255)
    {
        // Pixels outside the picture are dropped, so glyphs and grass blades may run over the
        // border.
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        uint8_t *p = at(x, y);
        // Components are clamped to 0..255 and only the first bpp of them are stored: three-byte
        // pictures ignore alpha, one-byte pictures keep just r.
        int c[4] = {r, g, b, a};
        for (int k = 0; k < bpp; k++)
            p[k] = uint8_t(c[k] < 0 ? 0 : c[k] > 255 ? 255 : c[k]);
    }
};

// XORs the bytes with the repeating key, so a second pass restores them. The key starts over at
// `from`, and the string's closing zero is not part of it.
void Scramble(std::vector<uint8_t> &bytes, size_t from)
{
    const size_t keyLength = sizeof(kTextureKey) - 1;
    for (size_t i = from; i < bytes.size(); i++)
        bytes[i] ^= uint8_t(kTextureKey[(i - from) % keyLength]);
}

// TGA-style packets: a repeated pixel (header 0x80 | n - 1), or n literal pixels (header n - 1).
std::vector<uint8_t> RunLength(const std::vector<uint8_t> &px, int bpp)
{
    // Takes the whole frame as one sequence of pixels, so a packet may cross from one row into the
    // next. Empty input gives empty output.
    std::vector<uint8_t> out;
    const size_t count = px.size() / bpp;
    auto same = [&](size_t a, size_t b) { return memcmp(&px[a * bpp], &px[b * bpp], bpp) == 0; };
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        // A packet's length is stored less one in seven bits, hence the limit of 128. A run of 300
        // equal pixels becomes 128, 128 and 44, with headers 0xFF, 0xFF and 0xAB.
        while (i + run < count && run < 128 && same(i, i + run))
            run++;
        if (run > 1) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), &px[i * bpp], &px[i * bpp] + bpp);
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        // Literals stop just before a pixel that equals its successor, so the next pass can pack
        // that run. Since no run starts at i, at least one pixel is taken and n - 1 cannot go
        // below zero. The pixels A B C C become header 1, A, B, then header 0x81, C.
        while (i < count && n < 128 && !(i + 1 < count && same(i, i + 1))) {
            i++;
            n++;
        }
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), &px[start * bpp], &px[start * bpp] + n * bpp);
    }
    return out;
}

// Builds the file in memory: a 28-byte header, then for each frame a 5-byte record (packing flag
// and data size) and its pixels. `frames` must not be empty, and since the header holds only the
// first frame's size and format, the others have to share them.
void WriteTextureFile(const std::string &base, const std::string &relative, const std::vector<Image> &frames,
                      int frameRate, bool runLength)
{
    const Image &first = frames[0];
    MK_Buffer file;
    file.raw("K2TH", 4);
    file.u8(1);
    file.i32(first.w);
    file.i32(first.h);
    file.u8(first.bpp);
    file.u32(first.bpp == 4 ? kRGBA : first.bpp == 1 ? kLuminance : kRGB);
    file.u8(first.bpp);
    file.u32(first.bpp == 4 ? kCompressedRGBA : first.bpp == 1 ? kCompressedLuminance : kCompressedRGB);
    // The count is a single byte, so a file can announce at most 255 frames.
    file.u8(uint32_t(frames.size()));
    file.i32(frameRate);
    // The header is scrambled while it is the only content; doing this after the loop would
    // scramble the frames a second time.
    Scramble(file.bytes, 0);
    for (const Image &img : frames) {
        std::vector<uint8_t> rows;
        const size_t rowBytes = size_t(img.w) * img.bpp;
        // Images are drawn top row first but stored bottom row first, so the rows are copied from
        // the last to the first.
        for (int y = img.h - 1; y >= 0; y--)
            rows.insert(rows.end(), &img.px[y * rowBytes], &img.px[y * rowBytes] + rowBytes);
        std::vector<uint8_t> data = runLength ? RunLength(rows, img.bpp) : rows;
        size_t record = file.bytes.size();
        file.u8(runLength ? 1 : 0);
        // The size is that of the data as stored, after packing, so a reader can find the next
        // record without unpacking this one.
        file.i32(int32_t(data.size()));
        // The record is lifted out, scrambled and put back, because the key starts afresh for each
        // record and again for each block of pixel data instead of running on from the file's
        // start.
        std::vector<uint8_t> tail(file.bytes.begin() + record, file.bytes.end());
        Scramble(tail, 0);
        Scramble(data, 0);
        file.bytes.resize(record);
        file.raw(tail.data(), tail.size());
        file.raw(data.data(), data.size());
    }
    MK_WriteFile(base, relative, file);
}

void WriteTexture(const std::string &base, const std::string &name, const std::vector<Image> &frames, int frameRate,
                  bool runLength)
{
    WriteTextureFile(base, "textures/" + name + ".k2t", frames, frameRate, runLength);
}

// Smooth value noise in 0..1, repeating every `period` pixels.
float Noise(float x, float y, int period, uint32_t seed)
{
    // Coordinates count lattice cells, not pixels; callers divide pixels by the cell size first.
    // Each lattice corner gets a hashed value, and the four corners around the point are blended.
    int x0 = int(floorf(x)), y0 = int(floorf(y));
    float fx = x - x0, fy = y - y0;
    auto v = [&](int i, int j) {
        // The second modulo brings negative indices into range: with a period of 4, -1 wraps to 3.
        // Wrapped corners are what make the pattern tile.
        i = ((i % period) + period) % period;
        j = ((j % period) + period) % period;
        return float(MK_Hash(uint32_t(i * 7919 + j * 104729) ^ seed) & 0xFFFF) / 65535.0f;
    };
    // The curve 3t² - 2t³ is flat at both ends, so no creases show along the lattice lines: 0.25
    // becomes about 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * fx;
    float b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
}

// Layers of noise that tile over a picture of `size` pixels.
float Fractal(int x, int y, int size, uint32_t seed)
{
    // Each layer doubles the cells and halves the strength. A size of 256 has five layers, 4 to 64
    // cells, whose weights add up to 0.969; a size of 128 has four, adding up to 0.9375. The sum
    // therefore stays below 1. Adding the cell count to the seed gives each layer its own pattern.
    float sum = 0, amp = 0.5f;
    for (int cells = 4; cells <= size / 4; cells *= 2, amp *= 0.5f)
        sum += amp * Noise(x * float(cells) / size, y * float(cells) / size, cells, seed + cells);
    return sum;
}

// One character of the 5 x 7 font at (x, y), `scale` pixels per dot.
void DrawGlyph(Image &img, int ch, int x, int y, int scale, const int rgba[4])
{
    // The font table starts at the space and ends at '~'; other codes draw nothing.
    if (ch < 32 || ch > 126)
        return;
    // The table holds one byte per column, with bit 0 as the top row. Each set bit becomes a
    // square of scale x scale pixels.
    for (int col = 0; col < 5; col++)
        for (int row = 0; row < 7; row++)
            if (mk_font5x7[ch - 32][col] & (1 << row))
                for (int dy = 0; dy < scale; dy++)
                    for (int dx = 0; dx < scale; dx++)
                        img.set(x + col * scale + dx, y + row * scale + dy, rgba[0], rgba[1], rgba[2], rgba[3]);
}

// A 16 x 16 sheet of character cells: white glyphs on transparent black, one empty row above
// and at least one below (the renderer's glyph quads start a texel above the cell). In the
// digit cells one invisible pixel (colour set, alpha 0) widens the measured glyph box by the
// letter spacing.
Image FontSheet(int cell, int scale)
{
    // A glyph is 5 x 7 dots, so a 16-pixel cell at scale 2 holds 10 x 14 pixels in rows 1 to 14,
    // and a 32-pixel cell at scale 4 holds 20 x 28 in rows 1 to 28.
    Image img(cell * 16, cell * 16, 4);
    const int white[4] = {255, 255, 255, 255};
    for (int ch = 32; ch < 127; ch++)
        DrawGlyph(img, ch, (ch % 16) * cell, (ch / 16) * cell + 1, scale, white);
    // At scale 2 the extra pixel sits in column 11, which makes the digit's box 12 wide, the same
    // 6 dots that DrawText advances. Its colour is 1 because a zero would not differ from the
    // empty background.
    for (int ch = '0'; ch <= '9'; ch++)
        img.set((ch % 16) * cell + 6 * scale - 1, (ch / 16) * cell + 1, 1, 1, 1, 0);
    return img;
}

void DrawText(Image &img, const char *text, int x, int y, int scale, const int rgba[4])
{
    // Each character advances five dots plus a gap of one, even when it has no glyph. The cast
    // keeps bytes above 127 from turning negative, so DrawGlyph's range test rejects them.
    for (; *text; text++, x += 6 * scale)
        DrawGlyph(img, (unsigned char)*text, x, y, scale, rgba);
}

Image ConsoleBackground()
{
    Image img(256, 256, 3);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            float n = Fractal(x, y, 256, 11);
            img.set(x, y, int(10 + 30 * n), int(18 + 40 * n), int(40 + 70 * n));
        }
    return img;
}

// A faint scan-line overlay drawn over the background.
Image ConsoleOverlay()
{
    Image img(256, 256, 4);
    // Every fourth row has a fixed alpha of 40; the rows between get at most 15 from the noise.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            img.set(x, y, 120, 160, 255, (y % 4 == 0) ? 40 : int(16 * Fractal(x, y, 256, 23)));
    return img;
}

// Start-up picture n: a dusk landscape whose hills and sky differ by the number.
Image StartupPicture(int n)
{
    Image img(256, 256, 3);
    // The sun moves right with the number, from x = 76 for picture 1 to x = 220 for picture 5.
    const int sunX = 40 + n * 36;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            float t = y / 255.0f;
            int r = int(40 + 180 * t), g = int(30 + 90 * t), b = int(90 + 60 * (1 - t));
            float dx = float(x - sunX), dy = float(y - 150);
            // A disc of radius 24 centred at row 150 replaces the sky colour.
            if (dx * dx + dy * dy < 24 * 24) {
                r = 255;
                g = 210;
                b = 120;
            }
            // The outline depends on x alone, as the noise is read along row 0. The hills are
            // painted after the sun and so can cover its lower part.
            float hill = 170 + 30 * sinf(x * 0.025f + n) + 20 * Fractal(x, 0, 256, 40 + n);
            if (y > hill) {
                float k = Fractal(x, y, 256, 60 + n);
                r = int(20 + 30 * k);
                g = int(50 + 60 * k);
                b = int(25 + 20 * k);
            }
            img.set(x, y, r, g, b);
        }
    return img;
}

Image LoadingPicture()
{
    Image img(256, 256, 3);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            float n = Fractal(x, y, 256, 77);
            img.set(x, y, int(60 + 80 * n), int(45 + 60 * n), int(30 + 40 * n));
        }
    const int text[4] = {240, 220, 160, 255};
    // Centres the text: six letters of 6 dots at scale 3 are 108 pixels wide, so it starts at 128
    // - 54 = 74.
    DrawText(img, "SAMPLE", 128 - 6 * 6 * 3 / 2, 100, 3, text);
    return img;
}

Image Logo()
{
    Image img(256, 128, 4);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 256; x++) {
            // Scaling by the half axes, 120 and 56, turns the ellipse into a unit circle. From 0.9
            // to 1 is the gold rim; inside it alpha falls from 200 in the middle to 110 at the
            // rim, and the outside stays transparent.
            float dx = (x - 128) / 120.0f, dy = (y - 64) / 56.0f;
            float d = sqrtf(dx * dx + dy * dy);
            if (d < 1.0f && d > 0.9f)
                img.set(x, y, 230, 180, 60, 255);
            else if (d <= 0.9f)
                img.set(x, y, 30, 40, 70, int(200 * (1 - d * 0.5f)));
        }
    const int gold[4] = {255, 210, 90, 255};
    // The 2 makes up for the empty gap after the last letter: 188 visible pixels starting at 34
    // are centred on 128.
    DrawText(img, "DRAVIKON", 128 - 8 * 6 * 4 / 2 + 2, 64 - 14, 4, gold);
    return img;
}

// An arrow pointing up-left, black outline around white.
// The screen layer draws the cursor 64 by 64 centred on the cursor position: the arrow's tip
// is the picture's centre pixel (32, 32), and the arrow fills the lower right quarter.
Image Cursor()
{
    Image img(64, 64, 4);
    const int tip = 32, rows = 28;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x <= y / 2 + y / 4; x++) {
            bool edge = x == 0 || x == y / 2 + y / 4 || y == rows - 1;
            img.set(tip + x, tip + y, edge ? 0 : 255, edge ? 0 : 255, edge ? 0 : 255, 255);
        }
    return img;
}

Image Ground()
{
    Image img(256, 256, 3);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // Two seeds give unrelated patterns: n shades the surface, while m only decides
            // between grass and dirt.
            float n = Fractal(x, y, 256, 101), m = Fractal(x, y, 256, 202);
            // Either 0 or 1, so the mixes below pick one colour set outright and the patches have
            // hard edges.
            float dirt = m > 0.55f ? 1.0f : 0.0f;
            int r = int((60 + 50 * n) * (1 - dirt) + (110 + 40 * n) * dirt);
            int g = int((100 + 60 * n) * (1 - dirt) + (85 + 30 * n) * dirt);
            int b = int((40 + 30 * n) * (1 - dirt) + (50 + 20 * n) * dirt);
            img.set(x, y, r, g, b);
        }
    return img;
}

// Detail is centred on grey (128): it brightens and darkens the ground by small amounts.
Image Detail()
{
    Image img(256, 256, 3);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // 32 cells of 8 pixels span the picture exactly, so the smooth part tiles. It adds up
            // to 45 either way and the hashed grain up to 8, which keeps values between 75 and
            // 181.
            int v = 128 + int(90 * (Noise(x / 8.0f, y / 8.0f, 32, 303) - 0.5f)) + int(MK_Hash(x * 256 + y) % 17) - 8;
            img.set(x, y, v, v, v);
        }
    return img;
}

void MK_Textures(const std::string &base)
{
    WriteTexture(base, "console/console_font", {FontSheet(16, 2)}, 0, true);
    WriteTexture(base, "gameui/screen_font", {FontSheet(32, 4)}, 0, true);
    WriteTexture(base, "gameui/hud_font", {FontSheet(16, 2)}, 0, true);
    WriteTexture(base, "console/console", {ConsoleBackground()}, 0, false);
    WriteTexture(base, "console/console2", {ConsoleOverlay()}, 0, true);
    // Even numbers are run-length packed and odd ones raw, so the start-up pictures use both kinds
    // of frame.
    for (int n = 1; n <= 5; n++)
        WriteTexture(base, "console/startup" + std::to_string(n), {StartupPicture(n)}, 0, n % 2 == 0);
    WriteTexture(base, "loading/default", {LoadingPicture()}, 0, false);
    WriteTexture(base, "gameui/tamsel_logo", {Logo()}, 0, true);
    WriteTexture(base, "gameui/cursor", {Cursor()}, 0, true);
    WriteTexture(base, "terrain/ground", {Ground()}, 0, false);
    WriteTexture(base, "terrain/detail", {Detail()}, 0, false);
}

MK_Step step("textures", MK_Textures);

} // namespace

void MK_WriteTexture(const std::string &base, const std::string &name, int width, int height, int bytesPerPixel,
                     const std::vector<uint8_t> &rowsTopFirst)
{
    // The caller's pixels replace the image's own, so they must be exactly width x height x
    // bytesPerPixel bytes, top row first. The result is a single run-length frame under
    // "textures/".
    Image img(width, height, bytesPerPixel);
    img.px = rowsTopFirst;
    WriteTexture(base, name, {img}, 0, true);
}

void MK_WriteRawTexture(const std::string &base, const std::string &relative, int width, int height,
                        int bytesPerPixel, const std::vector<std::vector<uint8_t>> &framesTopFirst)
{
    // Here `relative` is the full path below the base, with no folder or extension added, and the
    // frames are stored raw. At least one frame is needed, since the writer reads the first for
    // its header.
    std::vector<Image> frames;
    for (const std::vector<uint8_t> &rows : framesTopFirst) {
        frames.emplace_back(width, height, bytesPerPixel);
        frames.back().px = rows;
    }
    WriteTextureFile(base, relative, frames, 0, false);
}

namespace {

// The GUI toolkit's pictures are white with alpha: the widgets tint them.
Image Arrow(int direction)
{
    // Directions are 0 up, 1 down, 2 left and 3 right, the order of the names in MK_GuiTextures.
    Image img(32, 32, 4);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            // An upward triangle, turned for the other directions.
            int u = x, v = y;
            if (direction == 1)
                v = 31 - y;
            else if (direction == 2)
                u = y, v = x;
            else if (direction == 3)
                u = y, v = 31 - x;
            // The triangle is one pixel wide at v = 10 and grows by one on each side per row, to
            // 23 at v = 21.
            bool in = v >= 10 && v <= 21 && std::abs(u - 16) * 2 <= (v - 10) * 2 + 1;
            // Pixels outside the triangle are white too, with alpha 0, so filtering across the
            // edge mixes in no dark colour.
            img.set(x, y, 255, 255, 255, in ? 255 : 0);
        }
    return img;
}

Image Ramp(int w, int h, bool vertical)
{
    Image img(w, h, 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Runs from 0 to 1 across the chosen side, which must be at least 2 pixels long to
            // avoid dividing by zero.
            float t = vertical ? float(y) / (h - 1) : float(x) / (w - 1);
            // Alpha is 60 at both ends and rises to nearly 220 in the middle.
            img.set(x, y, 255, 255, 255, int(60 + 160 * (1 - std::fabs(2 * t - 1))));
        }
    return img;
}

Image Solid(int w, int h, int alpha)
{
    Image img(w, h, 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            img.set(x, y, 255, 255, 255, alpha);
    return img;
}

} // namespace

static void MK_GuiTextures(const std::string &base)
{
    const char *arrows[] = {"kgui/arrow_up", "kgui/arrow_down", "kgui/arrow_left", "kgui/arrow_right"};
    for (int i = 0; i < 4; i++)
        WriteTexture(base, arrows[i], {Arrow(i)}, 0, true);
    WriteTexture(base, "kgui/highlight", {Ramp(64, 32, true)}, 0, true);
    WriteTexture(base, "kgui/slider_track", {Ramp(64, 16, true)}, 0, true);
    WriteTexture(base, "kgui/slider_thumb", {Solid(16, 16, 230)}, 0, true);
    WriteTexture(base, "kgui/button", {Solid(16, 16, 255)}, 0, true);
}

// Objects in one source file are constructed in the order they are defined, so this step comes
// after "textures" and before the model textures.
static MK_Step guiTextures("gui textures", MK_GuiTextures);

// The models' textures: a wooden crate with its normal map, a rock, a metal lamp post, and the
// glow shell's streaks.
namespace {

float Plank(int x, int y)
{
    // Planks of 32 texels across, with a frame of 12 texels at the border.
    int edge = x < 12 || y < 12 || x > 243 || y > 243;
    // Three levels that Crate and CrateNormals both rely on: 1 for the frame, 0 for a groove, 0.6
    // for a plank. Grooves are 3 texels wide and start at x = 12, 70, 128 and 186, leaving planks
    // of 55. Coordinates just outside the picture count as frame.
    return edge ? 1.0f : (x - 12) % 58 < 3 ? 0.0f : 0.6f;
}

Image Crate()
{
    Image img(256, 256, 3);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // The noise is stretched eight times further along y than along x, which draws it out
            // into upright grain.
            float grain = Noise(x / 3.0f, y / 24.0f, 256, 404);
            float p = Plank(x, y);
            // Exact comparison works because Plank returns these very constants. Grooves are
            // darkened to 0.45 and the frame to 0.8.
            float k = p == 0.0f ? 0.45f : (p == 1.0f ? 0.8f : 1.0f);
            img.set(x, y, int((150 + 60 * grain) * k), int((100 + 40 * grain) * k), int((50 + 20 * grain) * k));
        }
    return img;
}

// Grooves between the planks lean the normal sideways; the rest faces straight out.
Image CrateNormals()
{
    Image img(256, 256, 3);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            // The slope is the difference between the neighbours on either side. At x = 11,
            // halfway down, the height drops from 1 to 0, so the normal is (0.8, 0, 1) before
            // scaling and is stored as (207, 127, 227); flat areas give (127, 127, 255).
            float dx = Plank(x + 1, y) - Plank(x - 1, y), dy = Plank(x, y + 1) - Plank(x, y - 1);
            float n[3] = {-dx * 0.8f, -dy * 0.8f, 1.0f};
            float l = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            img.set(x, y, int(127.5f + 127.5f * n[0] / l), int(127.5f + 127.5f * n[1] / l),
                    int(127.5f + 127.5f * n[2] / l));
        }
    return img;
}

Image RockTexture()
{
    Image img(128, 128, 3);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            float n = Fractal(x, y, 128, 505);
            int v = int(90 + 90 * n);
            img.set(x, y, v, v - 5, v - 12);
        }
    return img;
}

Image Metal()
{
    Image img(64, 64, 3);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // Fine hashed grain from 70 to 89, with a band 60 brighter every 16 rows.
            int v = 70 + int(MK_Hash(x * 64 + y) % 20) + (y % 16 == 0 ? 60 : 0);
            img.set(x, y, v, v, v + 10);
        }
    return img;
}

Image GlowShell()
{
    Image img(64, 64, 4);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            // Eight cells of 8 pixels fill the 64, so the pattern tiles. The streaks are in alpha
            // only; the colour stays white.
            int v = int(255 * Noise(x / 8.0f, y / 8.0f, 8, 606));
            img.set(x, y, 255, 255, 255, v);
        }
    return img;
}

// The time-shift effect's picture: red and green pull the screen along rings round the
// middle, alpha tints more towards the borders.
Image TimeShift()
{
    Image img(64, 64, 4);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float dx = (x - 31.5f) / 32.0f, dy = (y - 31.5f) / 32.0f;
            // One full wave takes about 0.35 of d, so the rings lie some 11 pixels apart.
            float d = std::sqrt(dx * dx + dy * dy), wave = std::sin(d * 18.0f);
            float ux = d > 0 ? dx / d : 0, uy = d > 0 ? dy / d : 0;
            // 128 means no shift. The wave pushes outwards or inwards along the unit direction
            // from the middle, between 28 and 228.
            int r = int(128 + 100 * wave * ux), g = int(128 + 100 * wave * uy);
            // In the corners d passes 1, hence the limit.
            int a = int(255 * std::min(1.0f, d));
            img.set(x, y, r, g, 128, a);
        }
    return img;
}

} // namespace

static void MK_ModelTextures(const std::string &base)
{
    WriteTexture(base, "models/crate", {Crate()}, 0, false);
    WriteTexture(base, "models/crate_n", {CrateNormals()}, 0, false);
    WriteTexture(base, "models/rock", {RockTexture()}, 0, false);
    WriteTexture(base, "models/lamppost", {Metal()}, 0, false);
    WriteTexture(base, "glowshell", {GlowShell()}, 0, true);
    WriteTexture(base, "timeshift", {TimeShift()}, 0, false);
}
static MK_Step modelTextures("model textures", MK_ModelTextures);

namespace {

// Particle and beam sprites: soft white-hot discs for fire (four frames that flicker), a grey
// puff for smoke, and a beam strip bright along its middle.
Image Puff(int size, int r, int g, int b, float softness, uint32_t seed)
{
    Image img(size, size, 4);
    const float c = (size - 1) * 0.5f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = (x - c) / c, dy = (y - c) / c;
            float d = std::sqrt(dx * dx + dy * dy);
            float n = 0.75f + 0.25f * Noise(x * 0.25f, y * 0.25f, size / 4, seed);
            // The test for d >= 1 keeps pow from getting a negative base, which gives no number
            // for a fractional exponent. A higher softness shrinks the bright core: at d = 0.5,
            // 1.2 leaves 0.44 and 1.8 leaves 0.29.
            float a = d >= 1 ? 0 : std::pow(1 - d, softness) * n;
            img.set(x, y, r, g, b, int(a * 255));
        }
    return img;
}

Image BeamStrip()
{
    Image img(32, 64, 4);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 32; x++) {
            // Close to 1 in the two middle columns and near 0 at the sides. Alpha uses its square
            // for a softer edge, and since the rows are all alike the strip repeats along the beam
            // without a seam.
            float t = 1 - std::fabs((x - 15.5f) / 16);
            img.set(x, y, int(160 + 95 * t), int(200 + 55 * t), 255, int(255 * t * t));
        }
    return img;
}

// A strip of four grass tufts side by side (one per billboard frame), blades on a clear ground.
Image GrassStrip()
{
    const int frame = 32;
    Image img(frame * 4, 64, 4);
    for (int f = 0; f < 4; f++)
        for (int blade = 0; blade < 9; blade++) {
            // One hash per blade drives everything through different bits: the root 3 to 28 pixels
            // into the frame, a lean of up to 0.3 pixels per row either way, and a tip between
            // rows 6 and 37. The same picture results on each run.
            uint32_t h = MK_Hash(uint32_t(f * 31 + blade));
            float x = f * frame + 3 + float(h % (frame - 6));
            float lean = (float(h >> 8 & 0xFF) / 255.0f - 0.5f) * 0.6f;
            int top = 6 + int(h >> 16 & 0x1F);
            // Drawn from the ground upwards, shifting sideways and getting brighter with height;
            // the second column is darker and gives the blade a shaded side.
            for (int y = 63; y >= top; y--) {
                int px = int(x + lean * (63 - y));
                int shade = 60 + (63 - y) * 2;
                img.set(px, y, 40, shade + 40, 20);
                img.set(px + 1, y, 30, shade + 20, 15);
            }
        }
    return img;
}

} // namespace

static void MK_ParticleSprites(const std::string &base)
{
    std::vector<Image> fire;
    // Later frames are redder and tighter: green falls from 200 to 140 and softness rises from 1.2
    // to 1.8, with a new noise seed each time. They play at the frame rate of 8 passed below.
    for (int i = 0; i < 4; i++)
        fire.push_back(Puff(32, 255, 200 - 20 * i, 90, 1.2f + 0.2f * i, 17u + i));
    WriteTexture(base, "particles/fire", fire, 8, true);
    WriteTexture(base, "particles/smoke", {Puff(32, 150, 150, 150, 1.6f, 99u)}, 0, true);
    WriteTexture(base, "effects/beam", {BeamStrip()}, 0, true);
}

static MK_Step particleSprites("particle sprites", MK_ParticleSprites);

static void MK_VegetationTextures(const std::string &base)
{
    WriteTexture(base, "vegetation/grass", {GrassStrip()}, 0, false);
}
static MK_Step vegetationTextures("vegetation textures", MK_VegetationTextures);

// The lake's two ripple normal maps (normals packed as 0.5 + 0.5 n, tiling), and "noise", the
// surf's foam that the high class's water loads.
static void MK_WaterTextures(const std::string &base)
{
    const int side = 128;
    const float tau = 6.2831853f;
    for (int map = 0; map < 2; map++) {
        Image img(side, side, 3);
        // Whole numbers of waves across the picture make the opposite borders meet; the two maps
        // use different counts so their ripples do not line up.
        const int fx = map ? 3 : 2, fy = map ? 2 : 5;
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++) {
                // Heights of two tiling waves and a little noise; their slopes bend the normal.
                float u = tau * x / side, v = tau * y / side;
                // These are the slopes along x and y of the height 0.35 sin(fx u + v) + 0.2 sin(u
                // + fy v), which is why each term is multiplied by its own wave count.
                float dx = 0.35f * fx * cosf(fx * u + v) + 0.2f * cosf(u + fy * v);
                float dy = 0.35f * cosf(fx * u + v) + 0.2f * fy * cosf(u + fy * v);
                dx += 0.6f * (Fractal(x, y, side, 71u + uint32_t(map)) - 0.5f);
                // Slopes are flattened to a fifth, so their squares carry 0.04; dividing by this
                // length makes the normal a unit vector.
                float len = sqrtf(dx * dx * 0.04f + dy * dy * 0.04f + 1);
                float n[3] = {-dx * 0.2f / len, -dy * 0.2f / len, 1 / len};
                img.set(x, y, int(127.5f + 127.5f * n[0]), int(127.5f + 127.5f * n[1]), int(127.5f + 127.5f * n[2]));
            }
        WriteTexture(base, map ? "terrain/water2" : "terrain/water1", {img}, 0, false);
    }
    Image noise(side, side, 3);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            // Sparse foam: the surf adds it over the water, so most of it is dark.
            float f = (Fractal(x, y, side, 977u) - 0.55f) * 3;
            int g = int((f < 0 ? 0 : f > 1 ? 1 : f) * 255);
            noise.set(x, y, g, g, g);
        }
    WriteTexture(base, "noise", {noise}, 0, false);
}
static MK_Step waterTextures("water textures", MK_WaterTextures);
