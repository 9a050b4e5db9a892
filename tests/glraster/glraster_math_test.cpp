// Renderer math on hand values: the matrix builders, point transforms, plane classes and
// the sphere test against the frustum of a known camera.
#include "r_frame.h"
#include "r_math.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

TEST(RendererMath, BuildersAtZeroAngles)
{
    const float origin[3] = {10, 20, 30};
    float sky[16];
    R_SkyMatrix(0, 0, 0, origin, sky);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(sky[i], identity[i]) << i;

    // The view looks along +x with +z up: world (x, y, z) at the origin is eye (-y, z, -x).
    const float zero[3] = {0, 0, 0};
    double view[16];
    R_ViewMatrix(0, 0, 0, zero, view);
    struct Case {
        float world[3], eye[3];
    } cases[] = {
        {{1, 0, 0}, {0, 0, -1}},
        {{0, 1, 0}, {-1, 0, 0}},
        {{0, 0, 1}, {0, 1, 0}},
        {{3, -2, 5}, {2, 5, -3}},
    };
    for (const Case &c : cases)
        for (int r = 0; r < 3; r++) {
            double e = view[r] * c.world[0] + view[4 + r] * c.world[1] + view[8 + r] * c.world[2] + view[12 + r];
            EXPECT_NEAR(e, c.eye[r], 1e-6) << c.world[0] << "," << c.world[1] << "," << c.world[2] << " row " << r;
        }

    // With an origin, the eye sits at the origin.
    R_ViewMatrix(0, 0, 0, origin, view);
    for (int r = 0; r < 3; r++)
        EXPECT_NEAR(view[r] * origin[0] + view[4 + r] * origin[1] + view[8 + r] * origin[2] + view[12 + r], 0, 1e-4);
}

TEST(RendererMath, SkyMatrixRotatesAboutZFirst)
{
    const float zero[3] = {0, 0, 0};
    float m[16];
    // 90 degrees about Z: x goes to y.
    R_SkyMatrix(0, 0, 90, zero, m);
    const float x[3] = {1, 0, 0};
    float out[3];
    R_RotatePoint(x, m, out);
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_NEAR(out[1], 1, 1e-6);
    EXPECT_NEAR(out[2], 0, 1e-6);
    // Then 90 about X: y goes to z.
    R_SkyMatrix(90, 0, 90, zero, m);
    R_RotatePoint(x, m, out);
    EXPECT_NEAR(out[2], 1, 1e-6);
}

TEST(RendererMath, PointTransformsMatchTheEngineRoutine)
{
    float m[16];
    const float origin[3] = {5, -7, 2};
    Com_AnglesToMatrix(30, 10, -20, origin, m);
    const float p[3] = {1.5f, -2, 4};
    float r[3], t[3], engine[3];
    R_RotatePoint(p, m, r);
    R_TransformPoint(p, m, t);
    Mat_TransformPoint(m, p, engine);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(t[i], engine[i]);
        EXPECT_FLOAT_EQ(t[i] - r[i], origin[i]);
    }
    // In and out may be one vector.
    float same[3] = {p[0], p[1], p[2]};
    R_TransformPoint(same, m, same);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(same[i], t[i]);
}

TEST(RendererMath, PlaneClasses)
{
    struct Case {
        float normal[3];
        int signBits, axis;
    } cases[] = {
        {{0, 0, 1}, 3, 2},
        {{0.6f, -0.8f, 0}, 6, 1},
        {{-1, 0, 0}, 7, 0},
        {{0.5f, 0.5f, 0.5f}, 0, 0}, // a tie takes the first
        {{0.1f, 0.2f, -0.9f}, 4, 2},
    };
    for (const Case &c : cases) {
        re_plane_t p = {};
        memcpy(p.normal, c.normal, sizeof(p.normal));
        R_ClassifyPlane(&p);
        EXPECT_EQ(p.signBits, c.signBits) << c.normal[0] << "," << c.normal[1] << "," << c.normal[2];
        EXPECT_EQ(p.axis, c.axis);
    }
}

TEST(RendererMath, SphereTouchingAPlaneFromOutsideIsCulled)
{
    // One plane x + 0 = 0 (inside is x > 0); the rest far away.
    for (re_plane_t &p : r_frustum)
        p = {{0, 0, 1}, 1e6f, 0, 2};
    r_frustum[0] = {{1, 0, 0}, 0, 6, 0};
    struct Case {
        float x, radius;
        bool in;
    } cases[] = {
        {-2, 2, false},        // exactly at -radius
        {-1.9999f, 2, true},   // just inside
        {-3, 2, false},
        {0, 0, false},         // a point on the plane
        {0.001f, 0, true},
        {5, 1, true},
    };
    for (const Case &c : cases) {
        const float centre[3] = {c.x, 0, 0};
        EXPECT_EQ(R_SphereInFrustum(centre, c.radius), c.in) << c.x << " r " << c.radius;
    }
}

// The frustum of a camera at the origin looking along +x with a 90 degree projection.
TEST(RendererMath, FrustumOfAKnownCamera)
{
    double projection[16] = {};
    // A frustum of right = -left = 0.5, top = -bottom = 0.375 at near 0.5 (a 4:3 window).
    projection[0] = 1.0;
    projection[5] = 1.0 / 0.75;
    projection[10] = -(32000 + 0.5) / (32000 - 0.5);
    projection[11] = -1;
    projection[14] = -2 * 32000 * 0.5 / (32000 - 0.5);
    const float zero[3] = {0, 0, 0};
    double view[16];
    R_ViewMatrix(0, 0, 0, zero, view);
    R_FrustumFromMatrices(projection, view, r_frustum);
    for (int i = 0; i < 5; i++) {
        const re_plane_t &p = r_frustum[i == 4 ? 5 : i];
        EXPECT_NEAR(sqrt(p.normal[0] * p.normal[0] + p.normal[1] * p.normal[1] + p.normal[2] * p.normal[2]), 1, 1e-5);
    }
    // Right plane: looking along +x, right is -y; the plane passes the origin at 45 degrees.
    EXPECT_NEAR(r_frustum[0].normal[0], sqrt(0.5), 1e-5);
    EXPECT_NEAR(r_frustum[0].normal[1], sqrt(0.5), 1e-5);
    EXPECT_NEAR(r_frustum[0].w, 0, 1e-5);
    // Near plane: x > 0.5; far plane: x < 32000.
    EXPECT_NEAR(r_frustum[5].normal[0], 1, 1e-5);
    EXPECT_NEAR(r_frustum[5].w, -0.5, 1e-3);
    // The far plane's extracted normal is shorter than 0.001, so it stays unnormalised.
    EXPECT_NEAR(r_frustum[4].normal[0], -1.0 / 32000, 1e-7);
    EXPECT_NEAR(r_frustum[4].w, 1, 1e-4);
    struct Case {
        float centre[3], radius;
        bool in;
    } cases[] = {
        {{100, 0, 0}, 1, true},
        {{-100, 0, 0}, 1, false},
        {{100, 150, 0}, 1, false},  // beyond 45 degrees to the left
        {{100, 150, 0}, 40, true},  // but large enough to reach in
        {{100, 0, 80}, 1, false},   // above the vertical half-angle (0.75 : 1)
        {{100, 0, 70}, 1, true},
        {{40000, 0, 0}, 0.1f, false}, // past the far plane
        {{31000, 0, 0}, 0.1f, true},
        {{0.2f, 0, 0}, 0.1f, false} // before the near plane
    };
    for (const Case &c : cases)
        EXPECT_EQ(R_SphereInFrustum(c.centre, c.radius), c.in)
            << c.centre[0] << "," << c.centre[1] << "," << c.centre[2] << " r " << c.radius;
}
