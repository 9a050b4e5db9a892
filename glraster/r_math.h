// Renderer math: the matrix builders that turn angles into OpenGL matrices, point
// transforms and the view frustum. The vector, angle and random routines shared with the
// engine come from mathlib.h (the same source file is built into both).
//
// Angles are degrees in the edict order: [0] pitch, [1] roll, [2] yaw. Matrices are 16
// values column-major (element 4c + r is row r of column c); a point p maps to M.p.
#pragma once
#include "mathlib.h"

struct re_plane_t {
    float normal[3]; // unit length unless the extracted one was shorter than 0.001
    float w;         // a point p is inside when normal.p + w > 0
    int signBits;    // bit n set when normal[n] <= 0
    int axis;        // the component of largest magnitude (the first on a tie)
};

// Right, left, top, bottom, far, near: rebuilt whenever the camera or the projection changes.
enum { FRUSTUM_PLANES = 6 };
extern re_plane_t r_frustum[FRUSTUM_PLANES];

// out = the rotation of m applied to in (the translation ignored).
void R_RotatePoint(const float in[3], const float m[16], float out[3]);
// out = m applied to in, translation included.
void R_TransformPoint(const float in[3], const float m[16], float out[3]);
// Translation by origin times the rotations about X by a, Y by b and Z by c.
void R_SkyMatrix(float a, float b, float c, const float origin[3], float m[16]);
// World to eye space: the camera passes -angles[1], -angles[0], -angles[2] and its origin.
void R_ViewMatrix(float a, float b, float c, const float origin[3], double m[16]);
// From the camera's projection and model-view matrices.
void R_SetupFrustum();
// Planes extracted from the product of a projection and a model-view matrix.
void R_FrustumFromMatrices(const double projection[16], const double modelView[16], re_plane_t planes[6]);
// False when the sphere lies wholly outside one plane (touching from outside counts as out).
bool R_SphereInFrustum(const float centre[3], float radius);
void R_ClassifyPlane(re_plane_t *plane);
