// The demo level's landscape "demo": a ".k2l" height grid with hills and a lake (its water
// mesh), the layer map "_tm" that blends the three ground textures, the height map "_hm" of the
// water depth, and the two ground textures the terrain adds to "terrain/ground".
#include "maker.h"
#include <cmath>

namespace {

const float kSize = 4096, kCentreX = 0, kCentreY = 0;
const int kCells = 64;
const float kLakeX = -900, kLakeY = 700, kLakeRadius = 650, kWater = -40;

float Smooth(float e0, float e1, float x)
{
    float t = (x - e0) / (e1 - e0);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return t * t * (3 - 2 * t);
}

// Flat around the origin, where the actors stand; hills further out and a lake basin.
float Height(float x, float y)
{
    float r = sqrtf(x * x + y * y);
    float hills = 220 * sinf(x / 520) * cosf(y / 610) + 140 * sinf((x + y) / 800) + 120;
    float h = hills * Smooth(350, 900, r);
    float lx = x - kLakeX, ly = y - kLakeY;
    float lake = sqrtf(lx * lx + ly * ly);
    h -= 160 * (1 - Smooth(0, kLakeRadius, lake));
    return h;
}

// Grid rows run along X, columns along Y, both from the landscape's low corner.
float GridX(int r)
{
    return -kSize / 2 + kSize * r / kCells + kCentreX;
}

float GridY(int c)
{
    return -kSize / 2 + kSize * c / kCells + kCentreY;
}

void MK_Landscape(const std::string &base)
{
    const int n = kCells + 1;
    MK_Buffer file;
    file.raw("K2LS", 4);
    file.i32(1);
    file.f32(kSize);
    file.f32(kSize);
    file.f32(kCentreX);
    file.f32(kCentreY);
    file.f32(0);
    file.i32(kCells);
    file.i32(kCells);
    file.i32(n * n);
    file.i32(4);
    file.i32(6);
    float low = 1e9f, high = -1e9f;
    const float step = kSize / kCells;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            float x = GridX(r), y = GridY(c), h = Height(x, y);
            low = fminf(low, h);
            high = fmaxf(high, h);
            float dx = (Height(x + step, y) - Height(x - step, y)) / (2 * step);
            float dy = (Height(x, y + step) - Height(x, y - step)) / (2 * step);
            float len = sqrtf(dx * dx + dy * dy + 1);
            file.f32(x / 256);
            file.f32(y / 256);
            file.f32(-dx / len);
            file.f32(-dy / len);
            file.f32(h);
        }
    // The lake's surface: one quad over its basin, in world coordinates.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &k : corners) {
        float x = kLakeX + k[0] * kLakeRadius, y = kLakeY + k[1] * kLakeRadius;
        file.f32(x / 512);
        file.f32(y / 512);
        file.f32(x);
        file.f32(y);
        file.f32(kWater);
    }
    // Clockwise seen from above, as the terrain's triangles: the renderer culls the other side.
    for (int i : {0, 2, 1, 0, 3, 2})
        file.u16(uint32_t(i));
    MK_WriteFile(base, "landscape/demo.k2l", file);

    // Maps over the landscape: pixel (i, j) of a side-s map lies at grid fraction i / (s - 1)
    // along X and j / (s - 1) along Y; rows are given top first, so row j is line s - 1 - j.
    const int layerSize = 128;
    std::vector<uint8_t> layer(size_t(layerSize) * layerSize * 3);
    for (int j = 0; j < layerSize; j++)
        for (int i = 0; i < layerSize; i++) {
            float x = -kSize / 2 + kSize * i / (layerSize - 1), y = -kSize / 2 + kSize * j / (layerSize - 1);
            float h = Height(x, y);
            float sand = 1 - Smooth(kWater - 20, kWater + 40, h);
            float rock = Smooth(150, 320, h);
            float grass = 1 - sand - rock;
            grass = grass < 0 ? 0 : grass;
            uint8_t *p = &layer[(size_t(layerSize - 1 - j) * layerSize + i) * 3];
            p[0] = uint8_t(grass * 255);
            p[1] = uint8_t(rock * 255);
            p[2] = uint8_t(sand * 255);
        }
    MK_WriteTexture(base, "levels/demo_tm", layerSize, layerSize, 3, layer);

    // The height map has the lightmap's size at the default texture limit.
    const int heightSize = 512;
    std::vector<uint8_t> heights(size_t(heightSize) * heightSize);
    for (int j = 0; j < heightSize; j++)
        for (int i = 0; i < heightSize; i++) {
            float x = -kSize / 2 + kSize * i / (heightSize - 1), y = -kSize / 2 + kSize * j / (heightSize - 1);
            float v = (Height(x, y) - low) / (high - low) * 255;
            heights[size_t(heightSize - 1 - j) * heightSize + i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    MK_WriteTexture(base, "levels/demo_hm", heightSize, heightSize, 1, heights);

    // Rock and sand beside the data maker's grass.
    const int side = 128;
    std::vector<uint8_t> rock(size_t(side) * side * 3), sand(size_t(side) * side * 3);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            uint32_t hsh = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
            hsh = (hsh ^ (hsh >> 13)) * 0x5bd1e995u;
            int jitter = int((hsh >> 24) % 40) - 20;
            float band = 20 * sinf(y / 6.0f + 3 * sinf(x / 17.0f));
            uint8_t *p = &rock[(size_t(y) * side + x) * 3];
            int g = 115 + jitter + int(band);
            p[0] = uint8_t(g);
            p[1] = uint8_t(g - 5);
            p[2] = uint8_t(g - 10);
            p = &sand[(size_t(y) * side + x) * 3];
            p[0] = uint8_t(200 + jitter / 2);
            p[1] = uint8_t(180 + jitter / 2);
            p[2] = uint8_t(120 + jitter / 2);
        }
    MK_WriteTexture(base, "terrain/rock", side, side, 3, rock);
    MK_WriteTexture(base, "terrain/sand", side, side, 3, sand);
}

MK_Step step("landscape", MK_Landscape);

} // namespace
