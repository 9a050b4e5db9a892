// The built-in resource module: the start-up windows' icon and bitmaps and the disc-icon picture,
// all drawn here in code at first use.
#include "fs_local.h"

#include <cmath>
#include <cstring>

// Ids the engine asks for: the window icon, the start-up windows and the disc icon.
enum {
    FS_RES_ID_CONSOLE = 101, // system console window background, 540 x 454 client area
    FS_RES_ID_OUTPUT = 102,  // console output background, 519 x 286
    FS_RES_ID_INPUT = 103,   // console input line background, 512 x 20
    FS_RES_ID_ICON = 105,    // window icon
    FS_RES_ID_DISC = 110,    // disc icon: two 32 x 32 frames side by side
    FS_RES_ID_SPLASH = 112,  // splash window, 526 x 360
};

struct FsPicture {
    int width;
    int height;
    std::vector<uint8_t> rgba;
};

struct FsResourceModule {
    bool loaded;
    bool drawn[6];
    FsPicture pictures[6];
    FsResource resources[6];
};

static FsResourceModule fs_resources;

struct FsColor {
    float r, g, b;
};

static FsColor FS_Mix(FsColor a, FsColor b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

static float FS_Clamp(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}

// How much of a pixel an edge covers, from the pixel centre's signed distance outside the shape.
static float FS_Coverage(float outside)
{
    return FS_Clamp(0.5f - outside, 0.0f, 1.0f);
}

static void FS_InitPicture(FsPicture *picture, int width, int height)
{
    picture->width = width;
    picture->height = height;
    picture->rgba.assign(size_t(width) * size_t(height) * 4, 0);
}

static void FS_PutPixel(FsPicture *picture, int x, int y, FsColor color, float alpha)
{
    uint8_t *pixel = &picture->rgba[(size_t(y) * size_t(picture->width) + size_t(x)) * 4];
    pixel[0] = uint8_t(FS_Clamp(color.r, 0, 255) + 0.5f);
    pixel[1] = uint8_t(FS_Clamp(color.g, 0, 255) + 0.5f);
    pixel[2] = uint8_t(FS_Clamp(color.b, 0, 255) + 0.5f);
    pixel[3] = uint8_t(FS_Clamp(alpha, 0, 1) * 255 + 0.5f);
}

// Blends over an opaque pixel by `coverage`.
static void FS_BlendPixel(FsPicture *picture, int x, int y, FsColor color, float coverage)
{
    if (x < 0 || y < 0 || x >= picture->width || y >= picture->height || coverage <= 0)
        return;
    uint8_t *pixel = &picture->rgba[(size_t(y) * size_t(picture->width) + size_t(x)) * 4];
    FsColor under = {float(pixel[0]), float(pixel[1]), float(pixel[2])};
    FS_PutPixel(picture, x, y, FS_Mix(under, color, FS_Clamp(coverage, 0, 1)), 1);
}

// A vertical gradient with faint diagonal stripes every `stripe` pixels (0: none).
static void FS_FillBackground(FsPicture *picture, FsColor top, FsColor bottom, int stripe)
{
    for (int y = 0; y < picture->height; y++) {
        FsColor row = FS_Mix(top, bottom, float(y) / float(picture->height > 1 ? picture->height - 1 : 1));
        for (int x = 0; x < picture->width; x++) {
            float shade = stripe && (x + y) % stripe == 0 ? 6.0f : 0.0f;
            FS_PutPixel(picture, x, y, {row.r + shade, row.g + shade, row.b + shade}, 1);
        }
    }
}

static void FS_DrawFrame(FsPicture *picture, FsColor color)
{
    for (int x = 0; x < picture->width; x++) {
        FS_BlendPixel(picture, x, 0, color, 1);
        FS_BlendPixel(picture, x, picture->height - 1, color, 1);
    }
    for (int y = 0; y < picture->height; y++) {
        FS_BlendPixel(picture, 0, y, color, 1);
        FS_BlendPixel(picture, picture->width - 1, y, color, 1);
    }
}

// A ring between two radii, lit by a soft glow towards the top left.
static void FS_DrawRing(FsPicture *picture, float cx, float cy, float inner, float outer, FsColor dark, FsColor light)
{
    for (int y = int(cy - outer - 1); y <= int(cy + outer + 1); y++) {
        for (int x = int(cx - outer - 1); x <= int(cx + outer + 1); x++) {
            float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            float distance = std::sqrt(dx * dx + dy * dy);
            float coverage = FS_Coverage(distance - outer) * FS_Coverage(inner - distance);
            float lit = FS_Clamp(0.5f - (dx + dy) / (4 * outer), 0, 1);
            FS_BlendPixel(picture, x, y, FS_Mix(dark, light, lit), coverage);
        }
    }
}

// 5 x 7 capitals for the engine's name, one row per byte, the top bit of 5 on the left.
static const uint8_t *FS_Glyph(char c)
{
    static const struct {
        char c;
        uint8_t rows[7];
    } glyphs[] = {
        {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
        {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
        {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
        {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    };
    for (const auto &glyph : glyphs)
        if (glyph.c == c)
            return glyph.rows;
    return nullptr;
}

static int FS_TextWidth(const char *text, int scale)
{
    int length = int(strlen(text));
    return length ? (length * 6 - 1) * scale : 0;
}

static void FS_DrawText(FsPicture *picture, int left, int top, int scale, const char *text, FsColor color)
{
    for (int i = 0; text[i]; i++) {
        const uint8_t *rows = FS_Glyph(text[i]);
        for (int row = 0; rows && row < 7 * scale; row++)
            for (int column = 0; column < 5 * scale; column++)
                if (rows[row / scale] & (0x10 >> (column / scale)))
                    FS_BlendPixel(picture, left + i * 6 * scale + column, top + row, color, 1);
    }
}

static const FsColor FS_ORANGE = {236, 140, 48};
static const FsColor FS_EMBER = {150, 58, 20};
static const FsColor FS_STEEL = {196, 204, 216};

static void FS_DrawSplash(FsPicture *picture)
{
    FS_InitPicture(picture, 526, 360);
    FS_FillBackground(picture, {22, 30, 56}, {6, 8, 14}, 0);
    // A warm glow behind the emblem.
    for (int y = 0; y < picture->height; y++)
        for (int x = 0; x < picture->width; x++) {
            float dx = float(x) - 263, dy = float(y) - 140;
            float glow = std::exp(-(dx * dx + dy * dy) / (2 * 110.0f * 110.0f));
            FS_BlendPixel(picture, x, y, FS_ORANGE, 0.35f * glow);
        }
    FS_DrawRing(picture, 263, 140, 50, 72, FS_EMBER, FS_ORANGE);
    FS_DrawRing(picture, 263, 140, 18, 30, FS_EMBER, FS_ORANGE);
    const char *title = "DRAVIKON";
    FS_DrawText(picture, (526 - FS_TextWidth(title, 6)) / 2, 246, 6, title, FS_STEEL);
    for (int x = 120; x < 406; x++)
        FS_BlendPixel(picture, x, 300, FS_ORANGE, 0.8f);
}

static void FS_DrawConsole(FsPicture *picture)
{
    FS_InitPicture(picture, 540, 454);
    FS_FillBackground(picture, {46, 52, 62}, {20, 22, 28}, 8);
    FS_DrawRing(picture, 52, 58, 16, 26, FS_EMBER, FS_ORANGE);
    FS_DrawText(picture, 96, 41, 5, "DRAVIKON", FS_STEEL);
}

static void FS_DrawOutput(FsPicture *picture)
{
    // Dark under the console's white text.
    FS_InitPicture(picture, 519, 286);
    FS_FillBackground(picture, {30, 34, 42}, {14, 16, 22}, 0);
    FS_DrawFrame(picture, {120, 124, 132});
}

static void FS_DrawInput(FsPicture *picture)
{
    FS_InitPicture(picture, 512, 20);
    FS_FillBackground(picture, {38, 42, 50}, {24, 26, 32}, 0);
    FS_DrawFrame(picture, {120, 124, 132});
}

static void FS_DrawIcon(FsPicture *picture)
{
    FS_InitPicture(picture, 32, 32);
    // A rounded square, transparent around the corners, holding the emblem's ring.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            float dx = std::fabs(float(x) + 0.5f - 16) - 10, dy = std::fabs(float(y) + 0.5f - 16) - 10;
            float outside = std::sqrt(std::fmax(dx, 0) * std::fmax(dx, 0) + std::fmax(dy, 0) * std::fmax(dy, 0)) - 5.5f;
            FsColor color = FS_Mix({34, 46, 80}, {10, 14, 26}, float(y) / 31);
            FS_PutPixel(picture, x, y, color, FS_Coverage(outside));
        }
    // The ring is drawn over the opaque part only; keep the square's alpha.
    std::vector<uint8_t> alpha(32 * 32);
    for (int i = 0; i < 32 * 32; i++)
        alpha[size_t(i)] = picture->rgba[size_t(i) * 4 + 3];
    FS_DrawRing(picture, 16, 16, 5, 11, FS_EMBER, FS_ORANGE);
    for (int i = 0; i < 32 * 32; i++)
        picture->rgba[size_t(i) * 4 + 3] = alpha[size_t(i)];
}

// A compact disc: silver between the hub hole and the rim, with the two-lobed sheen of a disc in
// light; the second frame turns the sheen a quarter round, so alternating frames spin the disc.
static void FS_DrawDisc(FsPicture *picture)
{
    FS_InitPicture(picture, 64, 32);
    const float pi = 3.14159265f;
    for (int frame = 0; frame < 2; frame++) {
        float sheenAngle = pi / 4 + float(frame) * pi / 2;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                float dx = float(x) + 0.5f - 16, dy = float(y) + 0.5f - 16;
                float distance = std::sqrt(dx * dx + dy * dy);
                float alpha = FS_Coverage(distance - 14.5f) * FS_Coverage(3.5f - distance);
                float sheen = std::pow(std::fabs(std::cos(std::atan2(dy, dx) - sheenAngle)), 6.0f);
                FsColor color = FS_Mix({150, 156, 170}, {250, 250, 255}, sheen);
                if (distance < 6.5f) // the clear hub around the hole
                    color = {200, 206, 214};
                if (distance > 13.5f) // the rim
                    color = FS_Mix(color, {90, 94, 104}, 0.6f);
                FS_PutPixel(picture, frame * 32 + x, y, color, alpha);
            }
    }
}

static const struct {
    int type;
    int id;
    void (*draw)(FsPicture *);
} fs_resourceTable[] = {
    {FS_RES_BITMAP, FS_RES_ID_CONSOLE, FS_DrawConsole}, {FS_RES_BITMAP, FS_RES_ID_OUTPUT, FS_DrawOutput},
    {FS_RES_BITMAP, FS_RES_ID_INPUT, FS_DrawInput},     {FS_RES_ICON, FS_RES_ID_ICON, FS_DrawIcon},
    {FS_RES_RAWDATA, FS_RES_ID_DISC, FS_DrawDisc},      {FS_RES_BITMAP, FS_RES_ID_SPLASH, FS_DrawSplash},
};
static_assert(sizeof(fs_resourceTable) / sizeof(fs_resourceTable[0]) == sizeof(fs_resources.resources) / sizeof(FsResource),
              "one picture per resource");

// The pictures are drawn when first asked for (a run without the start-up windows never
// needs most of them) and kept for the life of the process, so data handed out stays valid.
FsResourceModule *FS_LoadResourceLibrary()
{
    if (!fsState.started)
        return nullptr;
    fs_resources.loaded = true;
    return &fs_resources;
}

void FS_FreeResourceLibrary()
{
    fs_resources.loaded = false;
}

const FsResource *FS_FindResource(const FsResourceModule *module, int type, int id)
{
    if (!module || !module->loaded)
        return nullptr;
    for (size_t i = 0; i < sizeof(fs_resourceTable) / sizeof(fs_resourceTable[0]); i++) {
        if (fs_resourceTable[i].type != type || fs_resourceTable[i].id != id)
            continue;
        // The one module there is: its pictures are filled here.
        FsResourceModule &m = fs_resources;
        if (!m.drawn[i]) {
            FsPicture &picture = m.pictures[i];
            fs_resourceTable[i].draw(&picture);
            m.resources[i] = {type, id, picture.width, picture.height, picture.rgba.data(), int(picture.rgba.size())};
            m.drawn[i] = true;
        }
        return &m.resources[i];
    }
    return nullptr;
}
