// Water: the technique each class and setting gives, the cube-map rule, and the surf level.
#include "gl_extensions.h"
#include "r_water.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The choice function takes its inputs as a plain struct, so a row can pose a driver or setting
// this machine lacks. Rows are easiest to read as differences from `full`: with the first member 1
// instead of 2, the high class drops from WATER_BUMPENV_SURF_SPECULAR to WATER_BUMPENV_SURF.
TEST(Water, TechniquePerClass)
{
    // water, surf, lightmap, combinersOnly, vertexProgram, lowProgram, cubeMapSupport, cubeMap, combine
    const waterChoice_t full = {2, true, true, false, true, true, true, true, true};
    // The braces fill waterChoice_t by position, in the order listed above, so a reordered member
    // would silently change what the rows mean.
    struct Case {
        const char *what;
        int hwClass;
        waterChoice_t c;
        int technique;
    } cases[] = {
        {"high, specular surf", HWCLASS_HIGH, full, WATER_BUMPENV_SURF_SPECULAR},
        {"high, r_water 1 surf", HWCLASS_HIGH, {1, true, true, false, true, true, true, true, true},
         WATER_BUMPENV_SURF},
        {"high, no lightmap: no surf", HWCLASS_HIGH, {2, true, false, false, true, true, true, true, true},
         WATER_BUMPENV_SPECULAR},
        {"high, surf off, r_water 1", HWCLASS_HIGH, {1, false, true, false, true, true, true, true, true},
         WATER_BUMPENV},
        {"high, r_water 0: low", HWCLASS_HIGH, {0, true, true, false, true, true, true, true, true}, WATER_LOW_ENV},
        {"high without an environment map", HWCLASS_HIGH, {2, true, true, false, true, true, true, false, true},
         WATER_LOW_LIGHTMAP},
        {"medium specular", HWCLASS_MEDIUM, full, WATER_MEDIUM_SPECULAR},
        {"medium, r_water 1", HWCLASS_MEDIUM, {1, true, true, false, true, true, true, true, true}, WATER_MEDIUM},
        {"medium on combiners only", HWCLASS_MEDIUM, {2, true, true, true, true, true, true, true, true},
         WATER_LOW_ENV},
        {"low with the program", HWCLASS_LOW, full, WATER_LOW_ENV},
        {"low, \"WaterEnv\" without an environment map", HWCLASS_LOW,
         {2, true, true, false, true, true, true, false, true}, WATER_LOW_LIGHTMAP},
        {"low without cube maps: \"Water\"", HWCLASS_LOW, {2, true, true, false, true, true, false, false, true},
         WATER_LOW_PROGRAM},
        {"low, \"WaterEnv\" without combine", HWCLASS_LOW, {2, true, true, false, true, true, true, true, false},
         WATER_LOW_FLAT},
        {"low, program not loaded", HWCLASS_LOW, {2, true, true, false, true, false, true, true, true},
         WATER_LOW_LIGHTMAP},
        {"low, no vertex programs, no combine", HWCLASS_LOW, {2, true, true, false, false, false, true, true, false},
         WATER_LOW_FLAT},
    };
    // Names are compared, not numbers, so a failure prints two readable techniques and the row's
    // text.
    for (const Case &c : cases)
        EXPECT_STREQ(R_Water_TechniqueName(R_Water_ChooseTechnique(c.hwClass, c.c)),
                     R_Water_TechniqueName(c.technique))
            << c.what;
}

// With a steady frame time the surf level stays in 0.33..1.0 and moves at most frame time x 1.5.
TEST(Water, SurfLevelStaysInItsBand)
{
    // The level is global state carried from call to call; starting it at 1 makes the run
    // independent of earlier tests.
    r_surfLevel = 1.0f;
    const float dt = 0.05f;
    // Both start outside the band, so the first step replaces them.
    float last = r_surfLevel, lo = 2, hi = -1;
    // 2000 steps of 0.05 cover 100 seconds. One step may move the level by at most 0.05 x 1.5 =
    // 0.075.
    for (int i = 0; i < 2000; i++) {
        float v[4];
        R_Water_SurfVector(i * dt, dt, v);
        EXPECT_LE(fabsf(r_surfLevel - last), dt * 1.5f + 1e-5f);
        last = r_surfLevel;
        lo = fminf(lo, r_surfLevel), hi = fmaxf(hi, r_surfLevel);
        // The first two components are weights that add up to 1, and the third is the second
        // scaled by the level.
        EXPECT_NEAR(v[0] + v[1], 1.0f, 1e-5f);
        EXPECT_NEAR(v[2], r_surfLevel * v[1], 1e-5f);
        EXPECT_EQ(v[3], 0.0f);
    }
    EXPECT_GE(lo, 0.33f - 1e-5f);
    EXPECT_LE(hi, 1.0f);
    // Without this, a level that never left 1.0 would pass the band checks.
    EXPECT_LT(lo, 0.34f) << "the level falls to its floor";
}

} // namespace
