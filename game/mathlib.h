// Angle, vector, matrix and random-number routines shared by the engine, the game library
// interface and the renderer. No engine dependencies, so glraster can build this same file.
//
// Angles are in degrees in the edict order: [0] pitch, [1] roll, [2] yaw.
// Matrices are 16 floats in column order: element 4c + r is row r of column c, the
// translation sits in elements 12 to 14.
#pragma once
#include <cstdint>

float Com_VectorDistance(const float *a, const float *b);
// Each call reseeds the generator from itself and the tick count.
float Com_RandomFloat(float min, float max);
int Com_RandomInt(int min, int max);
// v truncated toward zero and kept within lo..hi; not a number gives 0 (or the bound nearer
// to it). A plain cast of a value outside the int range is undefined.
int Com_ClampToInt(double v, int lo, int hi);
// The tick count that feeds the reseeding; the engine installs its clock, tests a fixed one.
void Com_SetRandomTickSource(uint32_t (*tick)());
// The generator's state, for a reproducible sequence.
void Com_SeedRandom(uint32_t seed);

// Any output may be null.
void Com_AnglesToVectors(const float *angles, float *forward, float *right, float *up);
void Com_VectorToAngles(const float *direction, float *angles);
// in and out may be the same vector.
void Com_RotateVector(const float *in, const float *angles, float *out);
// The model matrix: (forward, -right, up, origin) as its columns.
void Com_AnglesToMatrix(float yaw, float pitch, float roll, const float *origin, float *matrix16);

float Vec_Length(const float *v);
// Returns the length; a zero vector is left as it is.
float Vec_Normalize(float *v);
void Mat_TransformPoint(const float *m, const float *in, float *out);
void Mat_Copy(float *dest, const float *src);
void Mat_GetTranslation(const float *m, float *out);
void Mat_RotationZ(float *m, float degrees);
// Applies a, then b, to column vectors; out may be a or b.
void Mat_Multiply(float *out, const float *a, const float *b);
// The transposed rotation divided by the squared scale; the translation is dropped.
void Mat_InvertTransform(float *out, const float *in);
