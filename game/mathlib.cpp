// Angle, vector, matrix and random-number routines, free of engine state.
#include "mathlib.h"
#include <chrono>
#include <cmath>
#include <cstring>

// Draws random numbers, converts between angles, directions and matrices, and does small vector
// and matrix arithmetic. The random routines share one generator state: a ranged draw reseeds it
// from two of its own draws plus the tick source, then scales one further draw. The angle routines
// work in radians internally, and Com_AnglesToMatrix builds its columns from the vectors of
// Com_AnglesToVectors. The vector and matrix routines keep no state.
static const float MATH_PI = 3.14159265358979323846f;
static const double MATH_RAD_TO_DEG = 57.29577951308232;

// The C runtime's linear congruential generator of the engine's original platform, kept here
// so every build draws the same numbers from the same seed.
static uint32_t randomState = 1;

static uint32_t Com_DefaultTick()
{
    using namespace std::chrono;
    return (uint32_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

static uint32_t (*randomTick)() = Com_DefaultTick;

// Advances the state, wrapping modulo 2^32, and returns bits 16 to 30, so 0 to 32767. From state 1
// the new state is 2745024 and the result is 41.
static int Com_Rand()
{
    randomState = randomState * 214013u + 2531011u;
    return (int)((randomState >> 16) & 0x7FFF);
}

static void Com_Reseed()
{
    uint32_t a = (uint32_t)Com_Rand();
    uint32_t b = (uint32_t)Com_Rand();
    randomState = a * b + randomTick();
}

void Com_SetRandomTickSource(uint32_t (*tick)())
{
    randomTick = tick ? tick : Com_DefaultTick;
}

// Fixes the state only: the ranged draws also mix in the tick count, so they repeat only if the
// tick source repeats too.
void Com_SeedRandom(uint32_t seed)
{
    randomState = seed;
}

float Com_RandomFloat(float min, float max)
{
    Com_Reseed();
    float r = (float)Com_Rand();
    return min + r * (max - min) * (1.0f / 32767.0f);
}

int Com_RandomInt(int min, int max)
{
    // A range of one value returns before the reseed and leaves the generator state as it was.
    if (min == max)
        return min;
    Com_Reseed();
    int r = Com_Rand() & 0x7FFF;
    // In double: a float range loses the low bits of a large span and gives values below min.
    double range = (double)((int64_t)max - (int64_t)min + 1);
    // For 1 to 6 the range is 6: a draw of 16384 scales to about 3.0001, floors to 3 and returns
    // 4.
    double v = std::floor(range * ((double)r * (1.0 / 32767.0))) + min;
    // r = 32767 would give max + 1.
    if (v >= (double)max)
        return max;
    return (int)v;
}

int Com_ClampToInt(double v, int lo, int hi)
{
    if (std::isnan(v))
        v = 0.0;
    if (v <= (double)lo)
        return lo;
    if (v >= (double)hi)
        return hi;
    return (int)v;
}

float Com_VectorDistance(const float *a, const float *b)
{
    float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

static float Com_Radians(float degrees)
{
    return degrees * MATH_PI * (1.0f / 180.0f);
}

void Com_AnglesToVectors(const float *angles, float *forward, float *right, float *up)
{
    float p = Com_Radians(angles[0]), r = Com_Radians(angles[1]), y = Com_Radians(angles[2]);
    float sp = sinf(p), cp = cosf(p), sr = sinf(r), cr = cosf(r), sy = sinf(y), cy = cosf(y);
    if (forward) {
        // Positive pitch points down. With all angles zero, forward is +x, right is -y and up is
        // +z.
        forward[0] = cp * cy;
        forward[1] = cp * sy;
        forward[2] = -sp;
    }
    if (right) {
        right[0] = cr * sy - sr * sp * cy;
        right[1] = -sr * sp * sy - cr * cy;
        right[2] = -sr * cp;
    }
    if (up) {
        up[0] = cr * sp * cy + sr * sy;
        up[1] = cr * sp * sy - sr * cy;
        up[2] = cr * cp;
    }
}

void Com_VectorToAngles(const float *direction, float *angles)
{
    float x = direction[0], y = direction[1], z = direction[2];
    if (x == 0 && y == 0) {
        // A vertical direction has no yaw, so 0 is used. Straight down gives -270, the same turn
        // as 90; a zero vector also ends up there.
        angles[0] = z > 0 ? -90.0f : -270.0f;
        angles[1] = 0;
        angles[2] = 0;
        return;
    }
    float yaw;
    if (x != 0) {
        yaw = (float)(atan2(y, x) * MATH_RAD_TO_DEG);
        if (yaw < 0)
            yaw += 360.0f;
    } else {
        yaw = y > 0 ? 90.0f : 270.0f;
    }
    float pitch = (float)(atan2(z, sqrtf(x * x + y * y)) * MATH_RAD_TO_DEG);
    if (pitch < 0)
        pitch += 360.0f;
    // Pitch was brought to 0 or above first, so the result is never positive: (1, 0, 1) gives -45,
    // and (1, 0, -1) gives -315, the same turn as 45.
    angles[0] = -pitch;
    angles[1] = 0;
    angles[2] = yaw;
}

void Com_RotateVector(const float *in, const float *angles, float *out)
{
    // The matrix below describes the opposite turn; negating the angles makes it agree with
    // Com_AnglesToVectors, so yaw 90 takes (1, 0, 0) to (0, 1, 0).
    float a = Com_Radians(-angles[0]), b = Com_Radians(-angles[1]), c = Com_Radians(-angles[2]);
    float sa = sinf(a), ca = cosf(a), sb = sinf(b), cb = cosf(b), sc = sinf(c), cc = cosf(c);
    float m[3][3] = {
        {ca * cc, sb * cc * sa + sc * cb, sc * sb - cc * sa * cb},
        {-sc * ca, cc * cb - sc * sa * sb, sc * sa * cb + cc * sb},
        {sa, -ca * sb, ca * cb},
    };
    float x = in[0], y = in[1], z = in[2];
    for (int i = 0; i < 3; i++)
        out[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z;
}

void Com_AnglesToMatrix(float yaw, float pitch, float roll, const float *origin, float *matrix16)
{
    float angles[3] = {pitch, roll, yaw};
    float forward[3], right[3], up[3];
    Com_AnglesToVectors(angles, forward, right, up);
    float *m = matrix16;
    for (int i = 0; i < 3; i++) {
        m[i] = forward[i];
        // Right is -y at zero angles, so negating it makes zero angles give an identity rotation.
        m[4 + i] = -right[i];
        m[8 + i] = up[i];
        m[12 + i] = origin[i];
    }
    m[3] = m[7] = m[11] = 0;
    m[15] = 1;
}

float Vec_Length(const float *v)
{
    return sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

float Vec_Normalize(float *v)
{
    float length = Vec_Length(v);
    if (length != 0) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
    return length;
}

void Mat_TransformPoint(const float *m, const float *in, float *out)
{
    float x = in[0], y = in[1], z = in[2];
    for (int r = 0; r < 3; r++)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

void Mat_Copy(float *dest, const float *src)
{
    memmove(dest, src, 16 * sizeof(float));
}

void Mat_GetTranslation(const float *m, float *out)
{
    out[0] = m[12];
    out[1] = m[13];
    out[2] = m[14];
}

void Mat_RotationZ(float *m, float degrees)
{
    float a = Com_Radians(degrees);
    memset(m, 0, 16 * sizeof(float));
    m[0] = cosf(a);
    // Element 1 is row 1 of column 0, so positive degrees turn against yaw: 90 takes (1, 0, 0) to
    // (0, -1, 0).
    m[1] = -sinf(a);
    m[4] = sinf(a);
    m[5] = cosf(a);
    m[10] = m[15] = 1;
}

void Mat_Multiply(float *out, const float *a, const float *b)
{
    float t[16];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            t[4 * i + j] =
                a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    memcpy(out, t, sizeof(t));
}

void Mat_InvertTransform(float *out, const float *in)
{
    float t[16];
    // Only the first column is measured, so all three axes must share one nonzero scale. With a
    // scale of 2, s is 0.25 and an entry of 2 becomes 0.5.
    float s = 1.0f / (in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            t[4 * c + r] = in[4 * r + c] * s;
    t[12] = t[13] = t[14] = 0;
    t[15] = 1;
    // Needs the 3x3 part of t filled in first. It reads the bottom row of in, which is zero in a
    // matrix from Com_AnglesToMatrix, and the result is then zero too.
    for (int c = 0; c < 3; c++)
        t[4 * c + 3] = -(in[3] * t[4 * c] + in[7] * t[4 * c + 1] + in[11] * t[4 * c + 2]);
    memcpy(out, t, sizeof(t));
}
