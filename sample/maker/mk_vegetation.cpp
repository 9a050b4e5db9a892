// The sample game's vegetation placements (".veg"): header "KVEG", version 1, grid width and
// height, plant count, then per plant x, y (grid units), scale and yaw.
#include "maker.h"
#include <cmath>

namespace {

struct Plant {
    float x, y, scale, yaw;
};

void WriteVeg(const std::string &base, const std::string &name, int gridWidth, int gridHeight,
              const std::vector<Plant> &plants)
{
    MK_Buffer file;
    file.raw("KVEG", 4);
    file.u8(1);
    file.i32(gridWidth);
    file.i32(gridHeight);
    file.i32(int32_t(plants.size()));
    for (const Plant &p : plants) {
        file.f32(p.x);
        file.f32(p.y);
        file.f32(p.scale);
        file.f32(p.yaw);
    }
    MK_WriteFile(base, "vegetation/" + name + ".veg", file);
}

uint32_t Next(uint32_t &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

} // namespace

static void MK_Vegetation(const std::string &base)
{
    // A 256 x 256 grid over the landscape (16 units a cell on the sample's 4096 units); grass
    // in a patch between the player's start and the props, rocks in a ring around them.
    std::vector<Plant> grass, rocks;
    uint32_t s = 12345;
    for (int i = 0; i < 400; i++) {
        float x = 118 + float(Next(s) % 2000) / 100.0f;
        float y = 112 + float(Next(s) % 1500) / 100.0f;
        grass.push_back({x, y, 0.6f + float(Next(s) % 40) / 100.0f, float(Next(s) % 360)});
    }
    for (int i = 0; i < 12; i++) {
        float a = float(i) * 0.52f;
        rocks.push_back({128 + 14 * cosf(a), 128 + 14 * sinf(a), 0.8f + float(Next(s) % 60) / 100.0f,
                         float(Next(s) % 360)});
    }
    WriteVeg(base, "demo_grass", 256, 256, grass);
    WriteVeg(base, "demo_rocks", 256, 256, rocks);
}
static MK_Step step("vegetation", MK_Vegetation);
