// The sample game's night sky "sample_sky": the ".k2s" file (a textured box, point stars and
// three groups of twinkling star sprites), the box's six face frames, its cube map, the star
// sprites, the sun, the moon and the sun's eight lens-flare frames, written as ".k2t" files.
#include "maker.h"
#include <cmath>

namespace {

const float kBox = 10.0f;    // box half size; it sits around the camera
const float kStars = 9.0f;   // star distance, inside the box

struct Frame {
    int size;
    std::vector<uint8_t> rgba; // rows top first
    explicit Frame(int s) : size(s), rgba(size_t(s) * s * 4) {}
    void set(int x, int y, float r, float g, float b, float a)
    {
        uint8_t *p = &rgba[(size_t(y) * size + x) * 4];
        const float c[4] = {r, g, b, a};
        for (int k = 0; k < 4; k++)
            p[k] = uint8_t(c[k] <= 0 ? 0 : c[k] >= 1 ? 255 : c[k] * 255.0f + 0.5f);
    }
};

// Square RGBA frames, stored raw (no run-length packets).
void WriteFrames(const std::string &base, const std::string &path, const std::vector<Frame> &frames)
{
    std::vector<std::vector<uint8_t>> rgba;
    for (const Frame &f : frames)
        rgba.push_back(f.rgba);
    MK_WriteRawTexture(base, path, frames[0].size, frames[0].size, 4, rgba);
}

float Random(uint32_t &seed)
{
    seed = MK_Hash(seed + 0x9e3779b9u);
    return float(seed & 0xffffff) / float(0x1000000);
}

// Night blue from the horizon (height 0) to the zenith (height 1).
void SkyColour(float height, float out[3])
{
    const float h = height < 0 ? 0 : height > 1 ? 1 : height;
    const float horizon[3] = {0.30f, 0.33f, 0.50f}, zenith[3] = {0.02f, 0.03f, 0.12f};
    for (int k = 0; k < 3; k++)
        out[k] = horizon[k] + (zenith[k] - horizon[k]) * sqrtf(h);
}

// The faces in file order: +X, -X, +Y, -Y, +Z (top), -Z (bottom); corners counter-clockwise
// seen from inside, texture (0, 0) at the first.
const float kFaces[6][4][3] = {
    {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
};

// One face frame: the gradient by the height of each texel's direction, with faint haze.
Frame FaceFrame(int face, int size)
{
    Frame f(size);
    const float(*c)[3] = kFaces[face];
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float s = (x + 0.5f) / size, t = 1.0f - (y + 0.5f) / size;
            float d[3];
            for (int k = 0; k < 3; k++) {
                const float bottom = c[0][k] + (c[1][k] - c[0][k]) * s;
                const float top = c[3][k] + (c[2][k] - c[3][k]) * s;
                d[k] = bottom + (top - bottom) * t;
            }
            const float len = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            float rgb[3];
            SkyColour(d[2] / len, rgb);
            const float haze = 0.03f * float(MK_Hash(uint32_t(face * 9973 + y * size + x)) & 255) / 255.0f;
            f.set(x, y, rgb[0] + haze, rgb[1] + haze, rgb[2] + haze * 1.5f, 1);
        }
    return f;
}

// A radial glow; `rays` adds a four-pointed sparkle, `ring` makes a hollow ghost.
Frame Glow(int size, float r, float g, float b, float peak, float rays, float ring)
{
    Frame f(size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size * 2 - 1;
            const float d = sqrtf(u * u + v * v);
            float a = d >= 1 ? 0 : (1 - d) * (1 - d);
            if (ring > 0)
                a = d >= 1 ? 0 : expf(-(d - ring) * (d - ring) * 60.0f) + 0.25f * (1 - d);
            if (rays > 0) {
                const float ray = expf(-fabsf(u) * 30.0f) + expf(-fabsf(v) * 30.0f);
                a += rays * ray * (d >= 1 ? 0 : 1 - d);
            }
            a *= peak;
            const float lit = fminf(1.0f, a * 1.5f);
            f.set(x, y, r * lit, g * lit, b * lit, a);
        }
    return f;
}

void MK_Sky(const std::string &base)
{
    // Textures first: the .k2s names its box texture.
    std::vector<Frame> faces, cube;
    for (int i = 0; i < 6; i++) {
        faces.push_back(FaceFrame(i, 64));
        cube.push_back(FaceFrame(i, 32));
    }
    WriteFrames(base, "textures/sky/sample_sky_box.k2t", faces);
    WriteFrames(base, "sky/sample_sky.k2t", cube);
    WriteFrames(base, "textures/star.k2t", {Glow(16, 1, 1, 1, 1, 0, 0)});
    WriteFrames(base, "textures/star2.k2t", {Glow(16, 0.85f, 0.9f, 1, 1, 0.8f, 0)});
    WriteFrames(base, "textures/star3.k2t", {Glow(16, 1, 0.9f, 0.7f, 1, 0.5f, 0)});
    WriteFrames(base, "textures/sun.k2t", {Glow(64, 1, 0.9f, 0.6f, 1, 0.3f, 0)});
    WriteFrames(base, "textures/moon.k2t", {Glow(32, 0.8f, 0.85f, 0.9f, 1, 0, 0)});
    std::vector<Frame> lens = {Glow(64, 1, 0.85f, 0.6f, 0.8f, 0.6f, 0)};
    static const float tint[7][3] = {{0.6f, 0.8f, 1}, {1, 0.7f, 0.4f}, {0.5f, 1, 0.6f}, {1, 1, 0.6f},
                                     {0.7f, 0.6f, 1}, {1, 0.6f, 0.6f}, {0.6f, 0.9f, 1}};
    for (int i = 0; i < 7; i++)
        lens.push_back(Glow(64, tint[i][0], tint[i][1], tint[i][2], 0.35f, 0, i % 2 ? 0.7f : 0));
    WriteFrames(base, "textures/sun_lens.k2t", lens);

    const int points = 600, sprites[3] = {40, 16, 8};
    MK_Buffer file;
    file.raw("K2SH", 4);
    file.u8(1);
    for (int i = 0; i < 120; i++)
        file.u8(0);
    file.text("sky/sample_sky_box", 128);
    file.i32(points);
    for (int g = 0; g < 3; g++)
        file.i32(sprites[g]);
    static const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int face = 0; face < 6; face++)
        for (int v = 0; v < 4; v++) {
            for (int k = 0; k < 3; k++)
                file.f32(1.0f);
            file.f32(st[v][0]);
            file.f32(st[v][1]);
            for (int k = 0; k < 3; k++)
                file.f32(kFaces[face][v][k] * kBox);
        }
    // Directions over the upper part of the sky, a little below the horizon too.
    uint32_t seed = 2026;
    auto direction = [&](float out[3]) {
        const float z = Random(seed) * 1.1f - 0.1f, a = Random(seed) * 6.2831853f;
        const float r = sqrtf(1 - z * z);
        out[0] = r * cosf(a), out[1] = r * sinf(a), out[2] = z;
    };
    for (int i = 0; i < points; i++) {
        float d[3];
        direction(d);
        const float tone = 0.7f + 0.3f * Random(seed);
        file.f32(tone);
        file.f32(tone);
        file.f32(0.85f + 0.15f * Random(seed));
        file.f32(0.4f + 0.6f * Random(seed));
        for (int k = 0; k < 3; k++)
            file.f32(d[k] * kStars);
    }
    for (int g = 0; g < 3; g++) {
        std::vector<float> centres;
        for (int i = 0; i < sprites[g]; i++) {
            float d[3];
            direction(d);
            if (d[2] < 0.1f)
                d[2] = 0.1f + d[2] * -1.0f;
            for (int k = 0; k < 3; k++)
                centres.push_back(d[k] * kStars);
        }
        // Quads: positions and alpha are rewritten every frame; the file holds the rest.
        for (int i = 0; i < sprites[g]; i++)
            for (int v = 0; v < 4; v++) {
                file.f32(1);
                file.f32(1);
                file.f32(1);
                file.f32(1);
                file.f32(st[v][0]);
                file.f32(st[v][1]);
                for (int k = 0; k < 3; k++)
                    file.f32(centres[i * 3 + k]);
            }
        for (int i = 0; i < sprites[g]; i++) {
            file.f32(0.7f + 0.3f * Random(seed));
            file.f32(1.0f + 3.0f * Random(seed));
            for (int k = 0; k < 3; k++)
                file.f32(centres[i * 3 + k]);
        }
    }
    MK_WriteFile(base, "sky/sample_sky.k2s", file);
}

MK_Step step("sky", MK_Sky);

} // namespace
