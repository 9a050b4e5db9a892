// Angle, vector, matrix and random-number routines against hand values.
#include "mathlib.h"
#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

// Feeds hand-worked inputs to the math routines and compares the results, with a small tolerance
// where sines, cosines or divisions round and exactly where the value must not move. Vector
// results go through ExpectVec, whose label tells which output was wrong. The two random tests
// replace the generator's clock with FixedTick, which returns the shared tickValue. They install
// that source first, set tickValue, seed, and only then draw, because the expected numbers hold
// for that order alone. Both hand back a null source at the end so the fixed tick does not stay
// installed.
static void ExpectVec(const float *got, float x, float y, float z, const char *what)
{
    EXPECT_NEAR(got[0], x, 1e-5f) << what;
    EXPECT_NEAR(got[1], y, 1e-5f) << what;
    EXPECT_NEAR(got[2], z, 1e-5f) << what;
}

TEST(Mathlib, AnglesToVectors)
{
    struct Case {
        float angles[3]; // pitch, roll, yaw
        float forward[3], right[3], up[3];
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0, 0, 90}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{90, 0, 0}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {{0, 0, 180}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        float f[3], r[3], u[3];
        // At zero angles right is -y, so yaw 90 turns forward from +x to +y and right from -y to
        // +x. Positive pitch looks down: pitch 90 gives forward (0, 0, -1) and tips up over to +x.
        Com_AnglesToVectors(c.angles, f, r, u);
        ExpectVec(f, c.forward[0], c.forward[1], c.forward[2], "forward");
        ExpectVec(r, c.right[0], c.right[1], c.right[2], "right");
        ExpectVec(u, c.up[0], c.up[1], c.up[2], "up");
    }
    // Each output may be left out.
    float angles[3] = {0, 0, 90}, u[3];
    Com_AnglesToVectors(angles, nullptr, nullptr, u);
    ExpectVec(u, 0, 0, 1, "up alone");
}

TEST(Mathlib, VectorToAngles)
{
    // Pitch comes back as zero or negative, so 45 degrees down, from (1, 0, -1), is -315 and not
    // 45. Yaw runs upward from 0, so -y is 270 and not -90. With x and y both zero yaw is 0 and
    // only the sign of z counts: above zero gives -90, while the zero vector shares -270 with
    // straight down.
    struct Case {
        float dir[3];
        float angles[3];
    } cases[] = {
        {{0, 0, 1}, {-90, 0, 0}},  {{0, 0, -1}, {-270, 0, 0}}, {{0, 0, 0}, {-270, 0, 0}},
        {{0, 1, 0}, {0, 0, 90}},   {{0, -1, 0}, {0, 0, 270}},  {{1, 0, -1}, {-315, 0, 0}},
        {{1, 0, 1}, {-45, 0, 0}},  {{-1, 0, 0}, {0, 0, 180}},  {{1, -1, 0}, {0, 0, 315}},
        {{2, 2, 0}, {0, 0, 45}},
    };
    for (const Case &c : cases) {
        float a[3];
        Com_VectorToAngles(c.dir, a);
        ExpectVec(a, c.angles[0], c.angles[1], c.angles[2], "angles");
    }
}

TEST(Mathlib, RotateVectorAgreesWithModelMatrix)
{
    // Yaw 90 turns x into y; pitch 90 turns x downwards.
    float yaw[3] = {0, 0, 90}, pitch[3] = {90, 0, 0}, x[3] = {1, 0, 0}, out[3];
    Com_RotateVector(x, yaw, out);
    ExpectVec(out, 0, 1, 0, "yaw 90");
    Com_RotateVector(x, pitch, out);
    ExpectVec(out, 0, 0, -1, "pitch 90");

    // The rotation is the one of the model matrix, whose columns are forward, -right, up.
    const float angleSets[][3] = {{30, 0, 60}, {10, 20, 30}, {0, 45, 0}, {-20, 0, 100}};
    const float zero[3] = {0, 0, 0};
    for (const auto &a : angleSets) {
        float m[16];
        // The matrix routine takes yaw, pitch, roll, while the angle arrays hold pitch, roll, yaw;
        // hence the order 2, 0, 1. The zero origin leaves a pure rotation, which is what
        // Com_RotateVector must match.
        Com_AnglesToMatrix(a[2], a[0], a[1], zero, m);
        float v[3] = {0.3f, -1.2f, 2.5f}, viaMatrix[3], rotated[3];
        Mat_TransformPoint(m, v, viaMatrix);
        Com_RotateVector(v, a, rotated);
        ExpectVec(rotated, viaMatrix[0], viaMatrix[1], viaMatrix[2], "rotate vs matrix");
        // In place gives the same.
        Com_RotateVector(v, a, v);
        // Here v was input and output at once, so a rotation that stored x before reading it for y
        // and z would differ from viaMatrix.
        ExpectVec(v, viaMatrix[0], viaMatrix[1], viaMatrix[2], "rotate in place");
    }
}

TEST(Mathlib, AnglesToMatrixColumns)
{
    float origin[3] = {1, 2, 3}, m[16];
    Com_AnglesToMatrix(90, 0, 0, origin, m);
    // Four columns one after another: forward (0, 1, 0), minus right (-1, 0, 0), up (0, 0, 1),
    // then the origin at 12 to 14.
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
    float p[3] = {1, 0, 0}, out[3], t[3];
    Mat_TransformPoint(m, p, out);
    // The point (1, 0, 0) turns into (0, 1, 0), and the origin (1, 2, 3) is added afterwards,
    // giving (1, 3, 3).
    ExpectVec(out, 1, 3, 3, "transformed");
    Mat_GetTranslation(m, t);
    ExpectVec(t, 1, 2, 3, "translation");
}

TEST(Mathlib, LengthDistanceNormalize)
{
    float a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
    EXPECT_FLOAT_EQ(Com_VectorDistance(a, b), 5.0f);
    float v[3] = {3, 0, 4};
    EXPECT_FLOAT_EQ(Vec_Length(v), 5.0f);
    // The return value is the length before scaling, while v itself becomes the unit vector.
    EXPECT_FLOAT_EQ(Vec_Normalize(v), 5.0f);
    ExpectVec(v, 0.6f, 0, 0.8f, "normalized");
    float z[3] = {0, 0, 0};
    // A zero vector has no direction; it must give length 0 and stay zero instead of turning into
    // NaN by a division.
    EXPECT_EQ(Vec_Normalize(z), 0.0f);
    ExpectVec(z, 0, 0, 0, "zero stays");
}

TEST(Mathlib, MatrixMultiplyOrderAndAliasing)
{
    float rot[16], move[16], both[16];
    // This turns the opposite way from yaw: column 0 is (0, -1, 0), so positive 90 takes +x to -y.
    Mat_RotationZ(rot, 90);
    EXPECT_NEAR(rot[0], 0, 1e-6f);
    EXPECT_NEAR(rot[1], -1, 1e-6f);
    EXPECT_NEAR(rot[4], 1, 1e-6f);
    EXPECT_EQ(rot[10], 1.0f);
    EXPECT_EQ(rot[15], 1.0f);
    EXPECT_EQ(rot[12], 0.0f);

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mat_Copy(move, identity);
    move[12] = 5; // translate by x + 5

    // move first, then rotate: (1,0,0) -> (6,0,0) -> (0,-6,0).
    Mat_Multiply(both, move, rot);
    float p[3] = {1, 0, 0}, out[3];
    Mat_TransformPoint(both, p, out);
    ExpectVec(out, 0, -6, 0, "move then rotate");
    // rotate first, then move: (1,0,0) -> (0,-1,0) -> (5,-1,0).
    Mat_Multiply(both, rot, move);
    Mat_TransformPoint(both, p, out);
    ExpectVec(out, 5, -1, 0, "rotate then move");

    // Out may be either input.
    float a[16], b[16];
    // Here a holds the first factor and b the second, and each call writes over one of them. A
    // product that stored elements before it had read all its inputs would differ from expect,
    // which has an output of its own.
    Mat_Copy(a, move);
    Mat_Copy(b, rot);
    Mat_Multiply(a, a, rot);
    Mat_Multiply(b, move, b);
    float expect[16];
    Mat_Multiply(expect, move, rot);
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(a[i], expect[i]) << i;
        EXPECT_FLOAT_EQ(b[i], expect[i]) << i;
    }
}

TEST(Mathlib, InvertTransformUndoesRotationAndScale)
{
    float m[16];
    Mat_RotationZ(m, 30);
    // Touches only the 3x3 part: indices 0 to 10 without 3 and 7, which belong to the bottom row.
    for (int i = 0; i < 11; i++)
        if (i % 4 != 3)
            m[i] *= 2; // scale 2
    m[12] = 7;         // dropped by the inverse
    float inv[16], product[16];
    Mat_InvertTransform(inv, m);
    EXPECT_EQ(inv[12], 0.0f);
    EXPECT_EQ(inv[15], 1.0f);
    EXPECT_EQ(inv[3], 0.0f);
    // Cleared before the product, because the inverse carries no translation to cancel it: the 7
    // would come through at half size and the product would not be the identity.
    m[12] = 0;
    Mat_Multiply(product, m, inv);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(product[i], identity[i], 1e-6f) << i;
}

// Read by FixedTick on each call, so a test can change the tick between draws without installing a
// new source.
static uint32_t tickValue;
static uint32_t FixedTick()
{
    return tickValue;
}

TEST(Mathlib, RandomSequenceWithInjectedTick)
{
    Com_SetRandomTickSource(FixedTick);
    struct Case {
        uint32_t tick;
        int min, max;
        int expected[8];
    } cases[] = {
        {1000, 0, 9, {5, 5, 1, 5, 7, 4, 6, 6}},
        {0, 1, 6, {3, 5, 1, 1, 1, 2, 4, 2}},
    };
    for (const Case &c : cases) {
        tickValue = c.tick;
        // The seed is the same for each row and the tick stands still over the eight draws, so a
        // row depends only on its tick and its bounds.
        Com_SeedRandom(1);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(Com_RandomInt(c.min, c.max), c.expected[i]) << "tick " << c.tick << " draw " << i;
    }

    tickValue = 7;
    Com_SeedRandom(1);
    const float floats[] = {-0.08542132377624512f, -0.9592882990837097f, 0.2085939645767212f, 0.21231722831726074f};
    // Four draws in a row from one seeding; another draw in between would shift the later values.
    for (float f : floats)
        EXPECT_FLOAT_EQ(Com_RandomFloat(-1, 1), f);
    Com_SetRandomTickSource(nullptr);
}

TEST(Mathlib, RandomIntBounds)
{
    Com_SetRandomTickSource(FixedTick);
    // min == max leaves the generator alone: the next draw is the one it would have been.
    tickValue = 1000;
    Com_SeedRandom(1);
    EXPECT_EQ(Com_RandomInt(4, 4), 4);
    // 5 is also the first draw for tick 1000, seed 1 and range 0 to 9 in the sequence test, which
    // shows that the (4, 4) call used up nothing.
    EXPECT_EQ(Com_RandomInt(0, 9), 5);

    for (uint32_t t = 0; t < 200; t++) {
        // Spreads the ticks from 0 to 1575881. The generator is not seeded again in the loop, so
        // its state also moves on from draw to draw.
        tickValue = t * 7919u;
        int a = Com_RandomInt(0, 3);
        EXPECT_GE(a, 0);
        EXPECT_LE(a, 3);
        int b = Com_RandomInt(10, 2); // min above max: never above max
        EXPECT_LE(b, 2);
        // Spans too wide for single precision stay within their bounds.
        const int spans[][2] = {{-(1 << 24) - 3, -(1 << 24)}, {(1 << 24) + 1, (1 << 24) + 2},
                                {INT32_MIN, INT32_MIN + 2}, {INT32_MAX - 2, INT32_MAX}, {INT32_MIN, INT32_MAX}};
        // A float has 24 significant bits: 16777217 rounds to 16777216, already below the second
        // span's minimum, and INT32_MAX rounds up to 2147483648, which no int holds.
        for (const auto &span : spans) {
            int r = Com_RandomInt(span[0], span[1]);
            EXPECT_GE(r, span[0]) << span[0] << ".." << span[1] << " tick " << t;
            EXPECT_LE(r, span[1]) << span[0] << ".." << span[1] << " tick " << t;
        }
        float f = Com_RandomFloat(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 3.0f);
    }
    Com_SetRandomTickSource(nullptr);
}

TEST(Mathlib, ClampToInt)
{
    // A double outside the int range has no defined conversion to int, so the limits must be
    // applied before the cast. Inside them the fraction is cut toward zero: -2.9 gives -2. NaN
    // counts as 0 and is then clamped, so it gives 1 in 1..3 and -1 in -3..-1.
    struct Case {
        double v;
        int lo, hi, expected;
    } cases[] = {
        {2.9, -10, 10, 2},
        {-2.9, -10, 10, -2},
        {10.5, -10, 10, 10},
        {-1e300, -10, 10, -10},
        {1e10, INT_MIN, INT_MAX, INT_MAX},
        {-1e10, INT_MIN, INT_MAX, INT_MIN},
        {INFINITY, 0, 5, 5},
        {-INFINITY, 0, 5, 0},
        {NAN, -3, 3, 0},
        {NAN, 1, 3, 1},
        {NAN, -3, -1, -1},
        {2147483647.5, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Com_ClampToInt(c.v, c.lo, c.hi), c.expected) << c.v << " in " << c.lo << ".." << c.hi;
}
