// Renderer math: matrix builders, point transforms and the view frustum.
#include "r_math.h"
#include "r_frame.h"
#include <cmath>

// Builds column-major matrices from angles in degrees, applies them to points and culls spheres
// against the view. R_SetupFrustum turns the camera's matrices into the planes stored here, which
// R_SphereInFrustum then tests, so it must run again after each camera change.
re_plane_t r_frustum[FRUSTUM_PLANES];

// Degrees to radians rounded to float, as every builder converts its angles.
static float R_Radians(float degrees)
{
    return (float)(degrees * 3.14159265358979323846 * (1.0 / 180.0));
}

// Ignores the translation in m[12..14], so it suits directions. The temporary lets in and out be
// the same array.
void R_RotatePoint(const float in[3], const float m[16], float out[3])
{
    float r[3];
    for (int i = 0; i < 3; i++)
        r[i] = m[i] * in[0] + m[4 + i] * in[1] + m[8 + i] * in[2];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void R_TransformPoint(const float in[3], const float m[16], float out[3])
{
    float r[3];
    for (int i = 0; i < 3; i++)
        r[i] = m[i] * in[0] + m[4 + i] * in[1] + m[8 + i] * in[2] + m[12 + i];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

// Turns a point by c about z, then b about y, then a about x, then moves it to origin. With only c
// = 90, (1,0,0) lands at origin + (0,1,0).
void R_SkyMatrix(float a, float b, float c, const float origin[3], float m[16])
{
    float ra = R_Radians(a), rb = R_Radians(b), rc = R_Radians(c);
    float sA = sinf(ra), cA = cosf(ra), sB = sinf(rb), cB = cosf(rb), sC = sinf(rc), cC = cosf(rc);
    m[0] = cB * cC;
    m[1] = sA * sB * cC + cA * sC;
    m[2] = sA * sC - cA * sB * cC;
    m[3] = 0;
    m[4] = -cB * sC;
    m[5] = cA * cC - sA * sB * sC;
    m[6] = sA * cC + cA * sB * sC;
    m[7] = 0;
    m[8] = sB;
    m[9] = -sA * cB;
    m[10] = cA * cB;
    m[11] = 0;
    m[12] = origin[0];
    m[13] = origin[1];
    m[14] = origin[2];
    m[15] = 1;
}

// At zero angles the camera looks along +x with z up: from origin (100,0,0), the point (110,0,0)
// gets view z = -10.
void R_ViewMatrix(float a, float b, float c, const float origin[3], double m[16])
{
    double ra = R_Radians(a), rb = R_Radians(b), rc = R_Radians(c);
    double sA = sin(ra), cA = cos(ra), sB = sin(rb), cB = cos(rb), sC = sin(rc), cC = cos(rc);
    m[0] = -(sA * sB * cC + cA * sC);
    m[1] = sA * sC - cA * sB * cC;
    m[2] = -cB * cC;
    m[3] = 0;
    m[4] = sA * sB * sC - cA * cC;
    m[5] = cA * sB * sC + sA * cC;
    m[6] = cB * sC;
    m[7] = 0;
    m[8] = sA * cB;
    m[9] = cA * cB;
    m[10] = -sB;
    m[11] = 0;
    for (int r = 0; r < 3; r++)
        m[12 + r] = -(m[r] * origin[0] + m[4 + r] * origin[1] + m[8 + r] * origin[2]);
    m[15] = 1;
}

// A zero component sets its sign bit too, and ties keep the lower axis: (0, -0.6, 0.8) gives
// signBits 3 and axis 2.
void R_ClassifyPlane(re_plane_t *plane)
{
    plane->signBits = 0;
    for (int i = 0; i < 3; i++)
        if (plane->normal[i] <= 0.0f)
            plane->signBits |= 1 << i;
    plane->axis = 0;
    for (int i = 1; i < 3; i++)
        if (fabsf(plane->normal[i]) > fabsf(plane->normal[plane->axis]))
            plane->axis = i;
}

void R_FrustumFromMatrices(const double p[16], const double mv[16], re_plane_t planes[6])
{
    double c[16];
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            double sum = 0;
            for (int k = 0; k < 4; k++)
                sum += p[4 * k + row] * mv[4 * col + k];
            c[4 * col + row] = sum;
        }
    // Row 3 minus or plus rows 0, 1, 2: right, left, top, bottom, far, near.
    for (int i = 0; i < 6; i++) {
        int row = i / 2;
        double sign = (i & 1) ? 1.0 : -1.0;
        re_plane_t &pl = planes[i];
        for (int k = 0; k < 3; k++)
            pl.normal[k] = (float)(c[4 * k + 3] + sign * c[4 * k + row]);
        pl.w = (float)(c[12 + 3] + sign * c[12 + row]);
        float len = Vec_Length(pl.normal);
        // Unit normals make the plane equation a distance; a near-zero normal is left unscaled
        // rather than divided by.
        if (len > 0.001f) {
            for (int k = 0; k < 3; k++)
                pl.normal[k] /= len;
            pl.w /= len;
        }
        R_ClassifyPlane(&pl);
    }
}

void R_SetupFrustum()
{
    R_FrustumFromMatrices(r_camera.projection, r_camera.modelView, r_frustum);
}

// Normals point inward, so a sphere wholly behind one plane is out, touching included. One near a
// corner may pass though outside.
bool R_SphereInFrustum(const float centre[3], float radius)
{
    for (const re_plane_t &pl : r_frustum) {
        float d = pl.normal[0] * centre[0] + pl.normal[1] * centre[1] + pl.normal[2] * centre[2] + pl.w;
        if (d <= -radius)
            return false;
    }
    return true;
}
