// A flat ".k2l" landscape of 2 x 2 cells at one height, for tests that need ground to shade.
#pragma once
#include "support/lewriter.h"
#include <string>

inline std::string FlatLand(float size, float cx, float cy, float height = 0)
{
    testutil::LeWriter w;
    w.b = "K2LS";
    w.i32(1);
    w.f32(size);
    w.f32(size);
    w.f32(cx);
    w.f32(cy);
    w.f32(0);
    w.i32(2);
    w.i32(2);
    w.i32(9);
    w.i32(0);
    w.i32(0);
    for (int i = 0; i < 9; i++) {
        w.f32((float)(i / 3));
        w.f32((float)(i % 3));
        w.f32(0);
        w.f32(0);
        w.f32(height);
    }
    return w.b;
}
