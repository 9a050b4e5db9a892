// The sample game's models, built in code and written as ".k2m" files: a 164-byte header, then
// per level of detail a 16-byte header, its vertices (s, t, normal, tangent, position) and its
// 16-bit indices; each block scrambled on its own with the model key.
#include "maker.h"
#include <cmath>

namespace {

const char kModelKey[] = "Dravikon-k2m:static-mesh#pool";
const uint32_t kTriangles = 0x0004;

struct Vertex {
    float s, t, n[3], tan[3], p[3];
};

struct Mesh {
    std::vector<Vertex> v;
    std::vector<uint16_t> idx;
};

void Scramble(std::vector<uint8_t> &bytes, size_t from)
{
    const size_t keyLength = sizeof(kModelKey) - 1;
    for (size_t i = from; i < bytes.size(); i++)
        bytes[i] ^= uint8_t(kModelKey[(i - from) % keyLength]);
}

// An axis-aligned box from lo to hi, one quad per face with its own normal and tangent.
void AddBox(Mesh &m, const float lo[3], const float hi[3], float tile)
{
    // Each face: normal axis and sign, then the axes its s and t run along.
    struct Face {
        int axis, sign, sAxis, tAxis;
    } faces[6] = {{0, 1, 1, 2}, {0, -1, 1, 2}, {1, 1, 0, 2}, {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 0, 1}};
    for (const Face &f : faces) {
        uint16_t first = uint16_t(m.v.size());
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto &c : corners) {
            Vertex v = {};
            v.s = c[0] * tile;
            v.t = c[1] * tile;
            v.n[f.axis] = float(f.sign);
            v.tan[f.sAxis] = 1.0f;
            v.p[f.axis] = f.sign > 0 ? hi[f.axis] : lo[f.axis];
            v.p[f.sAxis] = c[0] ? hi[f.sAxis] : lo[f.sAxis];
            v.p[f.tAxis] = c[1] ? hi[f.tAxis] : lo[f.tAxis];
            m.v.push_back(v);
        }
        // Clockwise seen from outside: the renderer culls counter-clockwise (front) faces.
        bool flip = (f.sign > 0) != ((f.sAxis + 1) % 3 == f.tAxis);
        const uint16_t a[6] = {0, 1, 2, 0, 2, 3}, b[6] = {0, 2, 1, 0, 3, 2};
        for (int i = 0; i < 6; i++)
            m.idx.push_back(uint16_t(first + (flip ? a[i] : b[i])));
    }
}

// A lumpy sphere of rings x segments, flattened a little, resting on z = 0.
Mesh Rock(int rings, int segments)
{
    Mesh m;
    const float radius = 20.0f;
    for (int r = 0; r <= rings; r++) {
        float phi = float(M_PI) * r / rings;
        for (int s = 0; s <= segments; s++) {
            float theta = 2.0f * float(M_PI) * s / segments;
            float bump = 1.0f + 0.18f * sinf(3 * theta + 1.3f) * sinf(2 * phi) + 0.08f * cosf(5 * theta) * sinf(phi);
            float n[3] = {sinf(phi) * cosf(theta), sinf(phi) * sinf(theta), cosf(phi)};
            Vertex v = {};
            v.s = 2.0f * s / segments;
            v.t = float(r) / rings;
            for (int k = 0; k < 3; k++)
                v.n[k] = n[k];
            v.tan[0] = -sinf(theta);
            v.tan[1] = cosf(theta);
            v.p[0] = n[0] * radius * bump;
            v.p[1] = n[1] * radius * bump;
            v.p[2] = n[2] * radius * 0.7f * bump + radius * 0.6f;
            m.v.push_back(v);
        }
    }
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++) {
            uint16_t a = uint16_t(r * (segments + 1) + s), b = uint16_t(a + segments + 1);
            const uint16_t q[6] = {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b};
            m.idx.insert(m.idx.end(), q, q + 6);
        }
    return m;
}

struct Model {
    std::vector<Mesh> lods;
    std::vector<std::vector<float>> attachments;
    float centre[3], radius;
};

void WriteModel(const std::string &base, const std::string &name, const Model &model)
{
    MK_Buffer file;
    file.raw("K2MS", 4);
    file.i32(1);
    for (int i = 0; i < 6; i++)
        file.f32(0.0f);
    file.i32(int32_t(model.lods.size()));
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++)
            file.f32(i < int(model.attachments.size()) ? model.attachments[i][k] : 0.0f);
    file.i32(int32_t(model.attachments.size()));
    uint32_t vertices = 0, indices = 0;
    for (const Mesh &m : model.lods) {
        vertices += uint32_t(m.v.size());
        indices += uint32_t(m.idx.size());
    }
    file.i32(int32_t(vertices));
    file.i32(0);
    file.i32(int32_t(indices));
    for (int k = 0; k < 3; k++)
        file.f32(model.centre[k]);
    file.f32(model.radius);
    Scramble(file.bytes, 0);
    for (const Mesh &m : model.lods) {
        MK_Buffer head, verts, idx;
        head.u32(uint32_t(m.v.size()));
        head.u32(uint32_t(m.idx.size() / 3));
        head.u32(uint32_t(m.idx.size()));
        head.u32(kTriangles);
        for (const Vertex &v : m.v) {
            const float f[11] = {v.s, v.t, v.n[0], v.n[1], v.n[2], v.tan[0], v.tan[1], v.tan[2], v.p[0], v.p[1], v.p[2]};
            for (float x : f)
                verts.f32(x);
        }
        for (uint16_t i : m.idx)
            idx.u16(i);
        for (MK_Buffer *b : {&head, &verts, &idx}) {
            Scramble(b->bytes, 0);
            file.raw(b->bytes.data(), b->bytes.size());
        }
    }
    MK_WriteFile(base, "models/" + name + ".k2m", file);
}

void MK_Models(const std::string &base)
{
    // A crate of 32 units on each side, standing on z = 0; its second LOD is the same box.
    Model crate;
    Mesh box;
    const float lo[3] = {-16, -16, 0}, hi[3] = {16, 16, 32};
    AddBox(box, lo, hi, 1.0f);
    crate.lods = {box, box};
    crate.centre[0] = crate.centre[1] = 0;
    crate.centre[2] = 16;
    crate.radius = 16.0f * sqrtf(3.0f);
    WriteModel(base, "crate", crate);

    // A lamp post: a pole and a head, the light's attachment point under the head.
    Model lamp;
    Mesh post;
    const float poleLo[3] = {-2, -2, 0}, poleHi[3] = {2, 2, 96};
    const float headLo[3] = {-7, -7, 96}, headHi[3] = {7, 7, 104};
    AddBox(post, poleLo, poleHi, 1.0f);
    AddBox(post, headLo, headHi, 1.0f);
    lamp.lods = {post};
    lamp.attachments = {{0, 0, 94}, {0, 0, 104}};
    lamp.centre[0] = lamp.centre[1] = 0;
    lamp.centre[2] = 52;
    lamp.radius = 54.0f;
    WriteModel(base, "lamppost", lamp);

    Model rock;
    rock.lods = {Rock(12, 18), Rock(6, 9)};
    rock.centre[0] = rock.centre[1] = 0;
    rock.centre[2] = 12;
    rock.radius = 28.0f;
    WriteModel(base, "rock", rock);
}

MK_Step step("models", MK_Models);

} // namespace
