// A flat ".k2l" landscape of 2 x 2 cells at one height, for tests that need ground to shade.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

inline std::string FlatLand(float size, float cx, float cy, float height = 0)
{
    std::string b = "K2LS";
    auto i32 = [&](int32_t v) {
        for (int k = 0; k < 4; k++)
            b += char((uint32_t)v >> (8 * k) & 0xFF);
    };
    auto f32 = [&](float f) {
        uint32_t u;
        memcpy(&u, &f, 4);
        i32((int32_t)u);
    };
    i32(1);
    f32(size);
    f32(size);
    f32(cx);
    f32(cy);
    f32(0);
    i32(2);
    i32(2);
    i32(9);
    i32(0);
    i32(0);
    for (int i = 0; i < 9; i++) {
        f32((float)(i / 3));
        f32((float)(i % 3));
        f32(0);
        f32(0);
        f32(height);
    }
    return b;
}
