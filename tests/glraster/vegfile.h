// The tests' own writer of ".veg" plant files: magic, version, the grid's width and height, the
// plant count, then x, y (grid units), scale and angle of each plant.
#pragma once
#include "support/lewriter.h"
#include <string>
#include <vector>

struct VegPlant {
    float x, y, scale, angle;
};

// `count` is stored as given: a file may claim more or fewer plants than it holds.
inline std::string VegFile(int32_t gridWidth, int32_t gridHeight, const std::vector<VegPlant> &plants, int32_t count,
                           const char *magic = "KVEG", int version = 1)
{
    testutil::LeWriter w;
    w.b.assign(magic, 4);
    w.u8(uint32_t(version));
    w.i32(gridWidth);
    w.i32(gridHeight);
    w.i32(count);
    for (const VegPlant &p : plants) {
        w.f32(p.x);
        w.f32(p.y);
        w.f32(p.scale);
        w.f32(p.angle);
    }
    return w.b;
}

inline std::string VegFile(int32_t gridWidth, int32_t gridHeight, const std::vector<VegPlant> &plants)
{
    return VegFile(gridWidth, gridHeight, plants, int32_t(plants.size()));
}
