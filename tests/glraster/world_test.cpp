// The landscape and the level lightmap on a real GL context with files in a temporary game
// folder: ".k2l" files written here by a small writer of the layout, hostile files, height
// queries, the technique table, lightmap sizes, a lightmap read back by a reader of the texture
// layout written here, the data maker's landscape and the frame's polygon count.
#include "gl_extensions.h"
#include "k2tfile.h"
#include "r_frame.h"
#include "worlddesc.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_lightmap.h"
#include "r_model.h"
#include "r_screenshot.h"
#include "r_textures.h"
#include "r_programs.h"
#include "r_sky.h"
#include "r_water.h"
#include "r_world.h"
#include "renderer_fixture.h"
#include "support/lewriter.h"
#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// A landscape file described by its fields. The defaults give a valid flat landscape of one 100 x
// 100 cell, so a test sets just what it is about. Nothing here is checked: wrong counts, sizes and
// lengths are written as they stand, which is how the refused files are made.
struct Land {
    float sizeX = 100, sizeY = 100, centre[3] = {0, 0, 0};
    int cellsX = 1, cellsY = 1;
    std::vector<float> heights; // (cellsX + 1) * (cellsY + 1), row (x) major; empty: all 0
    std::vector<float> normals; // nx, ny per vertex; empty: nx, ny below for all
    std::vector<float> water;   // 5 floats per vertex: s, t, x, y, z
    std::vector<int> waterIndices;
    float nx = 0, ny = 0;
    int vertexCount = -1;       // -1: the right count
    int version = 1;
    std::string magic = "K2LS";
    int cut = 0;                // bytes taken off the end
};

// Serialises a Land in the order the loader reads: a 48-byte header, 20 bytes per terrain vertex,
// 20 per water vertex, 2 per water index. The default Land comes to 48 + 4 x 20 = 128 bytes.
std::string LandBytes(const Land &l)
{
    testutil::LeWriter w;
    w.b = l.magic;
    w.i32(l.version);
    w.f32(l.sizeX);
    w.f32(l.sizeY);
    for (float c : l.centre)
        w.f32(c);
    w.i32(l.cellsX);
    w.i32(l.cellsY);
    // The records written follow from the cells, while `vertexCount` changes the header field
    // alone, so the two can disagree. Cells of -3 x -3 give (-2) x (-2) = 4, a believable count
    // from impossible cells.
    int n = (l.cellsX + 1) * (l.cellsY + 1);
    w.i32(l.vertexCount < 0 ? n : l.vertexCount);
    // Water is counted in whole vertices of 5 floats, so `water` must hold a multiple of 5 for the
    // count to match the data.
    w.i32(int32_t(l.water.size() / 5));
    w.i32(int32_t(l.waterIndices.size()));
    for (int i = 0; i < n; i++) {
        // The texture coordinates are the vertex's own number and its negative, so a record that
        // lands in the wrong place is recognisable.
        w.f32(float(i));
        w.f32(float(-i));
        // A filled `normals` or `heights` must cover all n vertices, because it is indexed without
        // a check.
        w.f32(l.normals.empty() ? l.nx : l.normals[2 * size_t(i)]);
        w.f32(l.normals.empty() ? l.ny : l.normals[2 * size_t(i) + 1]);
        w.f32(l.heights.empty() ? 0 : l.heights[size_t(i)]);
    }
    for (float f : l.water)
        w.f32(f);
    for (int i : l.waterIndices)
        w.u16(uint32_t(i));
    // `cut` must not exceed the length written. It shortens the bytes but leaves the header's
    // counts alone, so the file claims more than it holds.
    return w.b.substr(0, w.b.size() - size_t(l.cut));
}

// The run-length packets of the texture layout, for reading a lightmap back.
using k2tfile::Scramble;

// Reads four bytes, lowest first. The step through uint8_t matters where char is signed: a byte
// such as 0xFF would otherwise extend its sign over the higher bytes. The caller makes sure that
// at + 3 lies inside the string.
uint32_t U32(const std::string &s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// A decoded picture: `px` holds w x h pixels of `bpp` bytes without padding, in the order the file
// stores them.
struct Image {
    int w = 0, h = 0, bpp = 0;
    std::string px;
};

// Header (28 bytes), one frame record (5 bytes) and its data, each scrambled from key index 0.
Image ReadK2t(const std::string &file)
{
    // Decodes the stored file without the renderer's own reader, so a writer and a reader that
    // share a mistake cannot hide it from the tests. `Scramble` is called separately for the
    // header, the record and the data, because its key starts again for each of them. Just the
    // first frame is read.
    Image img;
    std::string head = Scramble(file.substr(0, 28));
    img.w = int(U32(head, 5));
    img.h = int(U32(head, 9));
    img.bpp = uint8_t(head[13]);
    std::string record = Scramble(file.substr(28, 5));
    // The record is a type byte followed by a 4-byte data length, so the data begins at 28 + 5 =
    // 33.
    std::string data = Scramble(file.substr(33, U32(record, 1)));
    if (record[0] == 0)
        img.px = data;
    // Type 1 is packets, type 0 is raw bytes, and another type leaves `px` empty. A packet's low 7
    // bits hold the pixel count less one: 0x83 repeats the one pixel after it 4 times, 0x03 is
    // followed by 4 separate pixels.
    for (size_t at = 0; record[0] == 1 && at < data.size();) {
        int header = uint8_t(data[at++]), count = (header & 0x7F) + 1;
        if (header & 0x80) {
            for (int i = 0; i < count; i++)
                img.px += data.substr(at, size_t(img.bpp));
            // A run stores its pixel once, so the position moves by one pixel however long the run
            // is.
            at += size_t(img.bpp);
        } else {
            img.px += data.substr(at, size_t(count * img.bpp));
            at += size_t(count * img.bpp);
        }
    }
    return img;
}

// The base of the landscape tests. It writes ".k2l" files into the game folder and registers them
// in a complete pass, with `mins` and `maxs` receiving the bounds. They start at -7 and 7, values
// no landscape here has, so bounds that were written can be told from bounds left alone. `none`
// stands for three textures that are not there.
struct World : RendererWithFiles {
    float mins[3] = {-7, -7, -7}, maxs[3] = {7, 7, 7};
    const uint16_t none[3] = {0xFFFF, 0xFFFF, 0xFFFF};

    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the renderer's functions are used.
        RendererWithFiles::SetUp();
        if (HasFatalFailure())
            return;
        host.Set("r_textureCompression", "0");
        // No image gamma: lightmap texels come back as they were computed.
        host.Set("r_intensity", "1");
        host.Set("r_gamma", "1");
        host.Set("r_overbrightBits", "0");
        // This comes after the three settings above, so that the tables are built with them in
        // place.
        R_BuildGammaTables();
    }
    void TearDown() override
    {
        // A test that fails between the begin and the end of a pass leaves the pass open; it is
        // closed here while the renderer still runs.
        if (R_IsRegistering())
            RE_EndRegistration();
        RendererWithFiles::TearDown();
    }
    // Writing a name again replaces the file, which lets a loop reuse one name for many variants.
    void WriteLand(const std::string &name, const std::string &bytes)
    {
        testutil::MakeDirs(Path("landscape"));
        testutil::WriteFile(Path("landscape/" + name + ".k2l"), bytes);
    }
    // Runs one whole registration pass. A null `name` is passed on and means a level without a
    // landscape; null `textures` means `none`. The bounds land in the fixture's `mins` and `maxs`
    // and stay there for the next call.
    void Register(const char *name, const uint16_t *textures = nullptr)
    {
        RE_BeginRegistration(false);
        RE_RegisterWorld(name, textures ? textures : none, none, 0, none, mins, maxs);
        RE_EndRegistration();
    }
};

// Heights run along y first: 5 and -3 belong to x row 0, 12 and 7 to row 1. Two different side
// lengths and a centre away from the origin make swapped axes or a lost offset show up.
TEST_F(World, OneCellGivesFourVerticesOneStripTwoTrianglesAndItsBounds)
{
    Land l;
    l.sizeX = 200;
    l.centre[0] = 1000;
    l.centre[1] = -500;
    l.heights = {5, -3, 12, 7};
    WriteLand("one", LandBytes(l));
    Register("one");
    ASSERT_TRUE(r_world.loaded) << host.console;
    EXPECT_NE(host.console.find("Loading: \"landscape/one.k2l\"\n"), std::string::npos);
    EXPECT_EQ(r_world.terrainVertices, 4);
    EXPECT_EQ(r_world.terrainIndices, 4);
    EXPECT_EQ(r_world.terrainTriangles, 2);
    EXPECT_FALSE(r_world.hasWater);
    EXPECT_EQ(r_noiseTexture, nullptr);
    ASSERT_EQ(r_world.stripCounts[0], 4);
    // The strip begins with row 1 and alternates with row 0: vertices 2, 0, 3, 1. Its four indices
    // give the two triangles counted above.
    const uint16_t strip[4] = {2, 0, 3, 1};
    EXPECT_EQ(memcmp(r_world.indices, strip, sizeof(strip)), 0);
    // Row 1 column 0: x = -half + step, y = -half, grid (1, 0).
    const worldVertex_t &v = r_world.vertices[2];
    // Vertex positions are relative to the centre, so x is -100 + 200 = 100, whereas the bounds
    // below include the centre: 1000 - 100 = 900 to 1000 + 100 = 1100.
    EXPECT_FLOAT_EQ(v.position[0], 100);
    EXPECT_FLOAT_EQ(v.position[1], -50);
    EXPECT_FLOAT_EQ(v.position[2], 12);
    EXPECT_FLOAT_EQ(v.grid[0], 1);
    EXPECT_FLOAT_EQ(v.grid[1], 0);
    EXPECT_FLOAT_EQ(v.normal[2], 1);
    const float wantMins[3] = {900, -550, -3}, wantMaxs[3] = {1100, -450, 12};
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(mins[i], wantMins[i]) << i;
        EXPECT_FLOAT_EQ(maxs[i], wantMaxs[i]) << i;
    }
    // The models' lightmap vector maps the world corners onto the lightmap's (0, 0) and (1, 1).
    const float *lm = Mod_LightmapVector();
    // The vector holds a scale and an offset for x, then the same for y. For x these are 1/200 and
    // -4.5: 900 / 200 - 4.5 = 0 and 1100 / 200 - 4.5 = 1.
    EXPECT_NEAR(wantMins[0] * lm[0] + lm[1], 0, 1e-5);
    EXPECT_NEAR(wantMins[1] * lm[2] + lm[3], 0, 1e-5);
    EXPECT_NEAR(wantMaxs[0] * lm[0] + lm[1], 1, 1e-5);
    EXPECT_NEAR(wantMaxs[1] * lm[2] + lm[3], 1, 1e-5);
}

// Corners A (-50, -50) 0, B (-50, 50) 10, C (50, -50) 20, D (50, 50) 40: triangle ADB has
// z = 0.3 (x + 50) + 0.1 (y + 50), ACD z = 0.2 (x + 50) + 0.2 (y + 50).
TEST_F(World, HeightsOnEdgesAndBothTrianglesOfASlopedCell)
{
    // The four corners do not lie in one plane, so the two triangles give different heights away
    // from the diagonal and picking the wrong one is noticed.
    Land l;
    l.heights = {0, 10, 20, 40};
    WriteLand("slope", LandBytes(l));
    Register("slope");
    ASSERT_TRUE(r_world.loaded) << host.console;
    // At (-40, 40) ADB gives 0.3 x 10 + 0.1 x 90 = 12, where ACD would give 20. At (40, -40) ACD
    // gives 20, where ADB would give 28. On the diagonal both agree. Outside the bounds the answer
    // is 0.
    struct Case {
        float x, y, z;
    } cases[] = {
        {-50, -50, 0}, {-50, 50, 10}, {50, -50, 20}, {50, 50, 40}, // corners, bounds included
        {-40, 40, 12},  // near B: ADB, though the point's height above the cell would say otherwise
        {40, -40, 20},  // near C: ACD
        {0, 0, 20},     // on the diagonal
        {51, 0, 0},     {0, -50.5f, 0}, // outside
    };
    for (const Case &c : cases) {
        // The point's own z is far above the land and must have no influence on the answer.
        float p[3] = {c.x, c.y, 500};
        EXPECT_NEAR(R_World_GetHeight(p), c.z, 1e-3) << c.x << ", " << c.y;
    }
}

// Each row spoils one property of a valid file. The expected text also tells which check refused
// it: the magic and a short header share one message, the version has its own, and the remaining
// faults report the vertex count as the header states it.
TEST_F(World, HostileFilesAreRefusedAndLeaveNoLandscape)
{
    // A height of 1 everywhere makes the good landscape answer 1 at the origin, so the 0 expected
    // after a refusal proves that its data is no longer used.
    Land good;
    good.heights = {1, 1, 1, 1};
    struct Case {
        const char *what;
        Land land;
        const char *message;
    } cases[] = {
        {"magic", [] { Land l; l.magic = "K2LX"; return l; }(), "^3Bad header in landscape"},
        {"short header", [] { Land l; l.cut = 128 - 20; return l; }(), "^3Bad header in landscape"},
        {"version", [] { Land l; l.version = 2; return l; }(), "^3Bad version number in landscape"},
        {"no vertices", [] { Land l; l.vertexCount = 0; return l; }(), "(numverts = 0)"},
        {"count not the grid's", [] { Land l; l.vertexCount = 5; return l; }(), "(numverts = 5)"},
        {"no cells", [] { Land l; l.cellsX = 0; l.vertexCount = 2; return l; }(), "(numverts = 2)"},
        {"negative cells", [] { Land l; l.cellsX = -3; l.cellsY = -3; return l; }(), "(numverts = 4)"},
        {"over 16-bit indices", [] { Land l; l.cellsX = 255; l.cellsY = 256; return l; }(), "(numverts = 65792)"},
        {"cut vertices", [] { Land l; l.cut = 4; return l; }(), "(numverts = 4)"},
        {"zero size", [] { Land l; l.sizeX = 0; return l; }(), "(numverts = 4)"},
        {"long normal", [] { Land l; l.nx = 0.8f; l.ny = 0.8f; return l; }(), "(numverts = 4)"},
        {"NaN height", [] { Land l; l.heights = {0, NAN, 0, 0}; return l; }(), "(numverts = 4)"},
        // Rows of 7: vertices 0..3 of a row go four at a time, 4..6 one by one.
        {"NaN height among four",
         [] { Land l; l.cellsY = 6; l.heights.assign(14, 1.0f); l.heights[9] = NAN; return l; }(),
         "(numverts = 14)"},
        {"infinite height in a row's last three",
         [] { Land l; l.cellsY = 6; l.heights.assign(14, 1.0f); l.heights[12] = -INFINITY; return l; }(),
         "(numverts = 14)"},
        {"long normal among four", [] { Land l; l.cellsY = 6; l.normals.assign(28, 0.0f); l.normals[2] = 1.1f;
                                        // Element 2 is nx of vertex 1, which belongs to the first
                                        // group of four. 1.1 alone is already longer than a unit
                                        // normal.
                                        return l; }(),
         "(numverts = 14)"},
        {"NaN normal among four", [] { Land l; l.cellsY = 6; l.normals.assign(28, 0.0f); l.normals[17] = NAN;
                                       // Element 17 is ny of vertex 8, that is row 1, column 1, so
                                       // the group of four in a later row is checked too.
                                       return l; }(),
         "(numverts = 14)"},
        {"water index count", [] { Land l; l.water = {0, 0, 0, 0, 0}; l.waterIndices = {0, 0}; return l; }(),
         "(numverts = 4)"},
        {"water index past its vertices",
         [] { Land l; l.water = std::vector<float>(15, 0.0f); l.waterIndices = {0, 1, 3}; return l; }(),
         "(numverts = 4)"},
        {"cut water", [] { Land l; l.water = std::vector<float>(15, 0.0f); l.waterIndices = {0, 1, 2}; l.cut = 1;
                           // Counts and indices are valid here; one byte is missing from the last
                           // index, so the file's length alone gives it away.
                           return l; }(),
         "(numverts = 4)"},
    };
    WriteLand("good", LandBytes(good));
    for (const Case &c : cases) {
        // The good landscape is loaded again before every bad one, so a refusal always has
        // something to clear away.
        Register("good");
        ASSERT_TRUE(r_world.loaded);
        WriteLand("bad", LandBytes(c.land));
        // These are the good landscape's bounds. A refused file must not have written its own over
        // them.
        float before[3] = {mins[0], mins[1], mins[2]};
        // The mark limits the search to what this registration prints, as the console still holds
        // the earlier rows' messages.
        size_t mark = host.Mark();
        Register("bad");
        EXPECT_FALSE(r_world.loaded) << c.what;
        EXPECT_NE(host.Since(mark).find(c.message), std::string::npos) << c.what << ": " << host.Since(mark);
        EXPECT_NE(host.Since(mark).find("landscape: \"landscape/bad.k2l\""), std::string::npos) << c.what;
        EXPECT_EQ(mins[0], before[0]) << c.what;
        // No answer from the landscape before.
        float p[3] = {0, 0, 0};
        EXPECT_EQ(R_World_GetHeight(p), 0.0f) << c.what;
    }
    size_t mark = host.Mark();
    Register("missing");
    EXPECT_NE(host.Since(mark).find("^3Cannot load landscape: \"landscape/missing.k2l\"\n"), std::string::npos);
    // No name: nothing loaded, the bounds as the engine set them.
    float was[3] = {mins[0], mins[1], mins[2]};
    // With no name, the bounds belong to the caller and must come back byte for byte.
    Register(nullptr);
    EXPECT_FALSE(r_world.loaded);
    EXPECT_EQ(memcmp(was, mins, sizeof(was)), 0);
}

// Every field of every record and every strip index, for rows with four-at-a-time vertices and
// a rest, normals on and past the unit circle's edge, and arrays kept from a larger landscape
// before (whose records must not show through).
TEST_F(World, EveryRecordAndIndexFollowsTheFileAfterALargerLandscape)
{
    // 5 x 8 = 40 terrain vertices, 4 water vertices and 2 water triangles: more of each than the
    // second landscape has, so records not overwritten would still carry 77 or 5.
    Land big;
    big.cellsX = 4;
    big.cellsY = 7;
    big.heights.assign(40, 77.0f);
    big.nx = 0.6f;
    big.water = std::vector<float>(20, 5.0f);
    big.waterIndices = {0, 1, 2, 1, 2, 3};
    WriteLand("big", LandBytes(big));
    Register("big");
    ASSERT_TRUE(r_world.loaded) << host.console;

    Land l;
    l.sizeX = 300;
    l.sizeY = 70;
    l.centre[0] = 40;
    l.centre[1] = -20;
    l.cellsX = 3;
    l.cellsY = 6;
    const int n = 4 * 7;
    for (int i = 0; i < n; i++) {
        // The heights go through 11 different values from -4.5 to 5.5, and neighbours differ, so a
        // shifted or swapped vertex does not match by chance.
        l.heights.push_back(float((i * 37) % 11) - 4.5f);
        // On the edge, just past it (within the loader's slack: normal Z 0), and inside.
        const float edge[][2] = {
            {1, 0}, {0.6f, 0.8f}, {0.70711f, 0.70711f}, {0.1f * float(i % 7), -0.05f * float(i % 5)}};
        // Four kinds of normal against rows of 7: as 4 and 7 share no factor, over the four rows
        // each column meets each kind once. Both the four-at-a-time vertices and the remaining
        // three therefore see the edge cases.
        l.normals.push_back(edge[i % 4][0]);
        l.normals.push_back(edge[i % 4][1]);
    }
    l.water = {0.25f, 0.5f, 10, 20, 3, 0.75f, 1, -30, 5, 4};
    l.waterIndices = {1, 0, 1};
    WriteLand("grid", LandBytes(l));
    Register("grid");
    ASSERT_TRUE(r_world.loaded) << host.console;
    ASSERT_EQ(r_world.terrainVertices, n);
    ASSERT_EQ(r_world.waterVertices, 2);

    // Rows step along x by 100 and columns along y by about 11.67.
    const float stepX = 300.0f / 3, stepY = 70.0f / 6;
    for (int r = 0; r <= 3; r++)
        for (int c = 0; c <= 6; c++) {
            const int i = r * 7 + c;
            const float nx = l.normals[2 * size_t(i)], ny = l.normals[2 * size_t(i) + 1];
            // The file stores nx and ny; Z is derived from them. Past the unit circle the square
            // is negative, and without the clamp to 0 the root would be NaN.
            const float nz2 = 1.0f - nx * nx - ny * ny;
            const worldVertex_t want = {{float(i), float(-i)},
                                        {float(r) / 3.0f, float(c) / 6.0f},
                                        {nx, ny, nz2 > 0 ? sqrtf(nz2) : 0.0f},
                                        {-150.0f + float(r) * stepX, -35.0f + float(c) * stepY, l.heights[size_t(i)]},
                                        {0, 0}};
            // The comparison is of bytes, so the floats must be identical to the last bit. The
            // expected values have to be computed with the same operations as the loader's: start
            // + index x step, not a running sum.
            EXPECT_EQ(memcmp(&r_world.vertices[i], &want, sizeof(want)), 0) << "row " << r << " column " << c;
        }
    EXPECT_EQ(r_world.vertices[2].normal[2], 0.0f); // 0.70711 squared twice is past 1
    const float *lm = r_lightmapState.world;
    for (int k = 0; k < 2; k++) {
        const float *f = &l.water[5 * size_t(k)];
        // Water vertices share the terrain's record. The slot that holds grid coordinates for
        // terrain holds lightmap coordinates here, made from x and y with the lightmap's scale and
        // offset; the normal points straight up.
        const worldVertex_t want = {
            {f[0], f[1]}, {f[2] * lm[0] + lm[1], f[3] * lm[2] + lm[3]}, {0, 0, 1}, {f[2], f[3], f[4]}, {0, 0}};
        EXPECT_EQ(memcmp(&r_world.vertices[n + k], &want, sizeof(want)), 0) << "water " << k;
    }
    EXPECT_EQ(r_world.lowestHeight, *std::min_element(l.heights.begin(), l.heights.end()));
    EXPECT_EQ(r_world.highestHeight, *std::max_element(l.heights.begin(), l.heights.end()));
    EXPECT_EQ(r_world.highestWater, 4.0f);

    // Rebuilds the index array independently: one strip per row of cells, then the water's
    // triangles. Row 0 begins 7, 0, 8, 1, 9, 2 and has 2 + 6 x 2 = 14 indices.
    std::vector<uint16_t> want;
    for (int r = 0; r < 3; r++) {
        want.push_back(uint16_t(7 * (r + 1)));
        want.push_back(uint16_t(7 * r));
        for (int c = 0; c < 6; c++) {
            want.push_back(uint16_t(7 * (r + 1) + c + 1));
            want.push_back(uint16_t(7 * r + c + 1));
        }
    }
    // Water vertices follow the 28 terrain vertices in the same array, so the file's 1, 0, 1
    // become 29, 28, 29.
    for (int i : l.waterIndices)
        want.push_back(uint16_t(n + i));
    // The lengths are asserted first, because the memcmp below reads that many indices from both
    // arrays: 3 x 14 + 3 = 45.
    ASSERT_EQ(r_world.terrainIndices + 3 * r_world.waterTriangles, int(want.size()));
    EXPECT_EQ(memcmp(r_world.indices, want.data(), want.size() * 2), 0);
    for (int r = 0; r < 3; r++)
        EXPECT_EQ(r_world.stripCounts[r], 14) << r;
}

TEST_F(World, RegistrationOutsideAPassIsFatal)
{
    // The test host turns a fatal error into an exception, so control never returns into the
    // renderer, and it keeps the message for the check below.
    EXPECT_THROW(RE_RegisterWorld("x", none, none, 0, none, mins, maxs), HostFatal);
    ASSERT_FALSE(host.errors.empty());
    EXPECT_EQ(host.errors.back(), "RE_RegisterWorld: not in registration process");
}

// Works on plain values and needs no GL context. Classes 3, 2 and 1 are the high, medium and low
// ends, as the expected names show. `singlePass` changes the choice between the high rows with
// detail, `vp` decides between lit and unlit names in the low ones.
TEST(WorldTechnique, ChoiceAndNameByClassAndVariables)
{
    worldChoice_t all;
    // Cleared first, so members not set below are zero and not leftovers from the stack.
    memset(&all, 0, sizeof(all));
    all.decal = all.decalLightmap = all.detailPass = all.decalDetail = all.decalDetailLightmap = true;
    all.vpLit = all.vpLitLightmap = all.vpLitDetail = true;
    all.combine = true;
    struct Case {
        int hwClass;
        bool detail, lightmap, singlePass, combine, vp;
        const char *name;
    } cases[] = {
        {3, false, false, false, true, true, "HighEnd_Render_Decal"},
        {3, false, true, false, true, true, "HighEnd_Render_DecalLightmap"},
        {3, true, false, true, true, true, "HighEnd_Render_DecalDetail_1Pass"},
        {3, true, true, true, true, true, "HighEnd_Render_DecalLightmapDetail_1Pass"},
        {3, true, false, false, true, true, "HighEnd_Render_DecalDetail_2Pass"},
        {3, true, true, false, true, true, "HighEnd_Render_DecalLightmapDetail_2Pass"},
        {2, false, false, false, true, true, "MidEnd_Render_DecalVertexLit"},
        {2, true, false, true, true, true, "MidEnd_Render_DecalVertexLitDetail_2Pass"},
        {2, false, true, false, true, true, "MidEnd_Render_DecalVertexLitLightmap_2Pass"},
        {2, true, true, false, true, true, "MidEnd_Render_DecalVertexLitLightmapDetail_3Pass"},
        {1, true, true, false, true, true, "LowEnd_Render_DecalVertexLitLightmapDetail_2Pass"},
        {1, true, true, false, true, false, "LowEnd_Render_DecalLightmapDetail_2Pass"},
        {1, true, false, false, true, true, "LowEnd_Render_DecalVertexLitDetail_1Pass"},
        {1, true, false, false, true, false, "LowEnd_Render_DecalDetail_1Pass"},
        {1, true, false, false, false, true, "LowEnd_Render_DecalVertexLitDetail_2Pass"},
        {1, true, false, false, false, false, "LowEnd_Render_DecalDetail_2Pass"},
        {1, true, true, false, false, false, "LowEnd_Render_DecalDetail_2Pass"}, // a lightmap needs combine
        {1, false, true, false, true, true, "LowEnd_Render_DecalVertexLitLightmap_1Pass"},
        {1, false, true, false, true, false, "LowEnd_Render_DecalLightmap_1Pass"},
        {1, false, false, false, true, true, "LowEnd_Render_DecalVertexLit_1Pass"},
        {1, false, true, false, false, false, "LowEnd_Render_Decal_1Pass"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each row keeps one row's settings out of the next.
        worldChoice_t in = all;
        in.detail = c.detail;
        in.lightmap = c.lightmap;
        in.singlePass = c.singlePass;
        in.combine = c.combine;
        // One column switches the three vertex-lit programs together; no row has just some of
        // them.
        in.vpLit = in.vpLitLightmap = in.vpLitDetail = c.vp;
        // Starts as true, so the check below also proves that a successful choice writes false.
        bool failed = true;
        int t = R_World_ChooseTechnique(c.hwClass, in, &failed);
        EXPECT_STREQ(R_World_TechniqueName(c.hwClass, t), c.name);
        EXPECT_FALSE(failed) << c.name;
    }
    // High: a missing program of the row sets none and fails; medium never looks.
    worldChoice_t in = all;
    // Detail without a lightmap in two passes needs the detail pass program. Taking that one away
    // makes technique 0, "None", the answer, with no fallback to a simpler one.
    in.detail = true;
    in.detailPass = false;
    bool failed = false;
    EXPECT_EQ(R_World_ChooseTechnique(3, in, &failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_STREQ(R_World_TechniqueName(3, 0), "None");
    // Now every program is marked missing. Medium still names a technique and resets `failed`,
    // which the high call left true.
    memset(&in, 0, sizeof(in));
    EXPECT_STREQ(R_World_TechniqueName(2, R_World_ChooseTechnique(2, in, &failed)), "MidEnd_Render_DecalVertexLit");
    EXPECT_FALSE(failed);
}

// Adds the inputs of the lightmap: a flat landscape called "flat", its heightmap texture and
// lights. The map is stored under "levels/flat_lm", and a registration that finds the file uses it
// instead of building a new one, so tests must remove or replace it when they want a fresh one.
struct Lightmap : World {
    // A flat 4 x 4-cell landscape of 1000 units at height 0, with a lake quad at z = 10.
    void WriteFlat(float waterZ)
    {
        Land l;
        l.sizeX = l.sizeY = 1000;
        l.cellsX = l.cellsY = 4;
        // One water triangle with its three corners at `waterZ`. With the terrain at 0, that value
        // is also the depth of the lake.
        l.water = {0, 0, -100, -100, waterZ, 0, 0, 100, -100, waterZ, 0, 0, 0, 100, waterZ};
        l.waterIndices = {0, 1, 2};
        WriteLand("flat", LandBytes(l));
    }
    void WriteHeightmap(int size, uint8_t value)
    {
        // One raw luminance frame.
        k2tfile::Header h;
        // One byte per texel. The value is a height between the landscape's lowest and highest, so
        // 0 means the lowest terrain.
        h.width = h.height = size;
        h.bpp = 1;
        h.format = GL_LUMINANCE;
        h.components = 1;
        h.compressed = GL_COMPRESSED_LUMINANCE_ARB;
        testutil::MakeDirs(Path("textures/levels"));
        const std::string data(size_t(size) * size, char(value));
        testutil::WriteFile(Path("textures/levels/flat_hm.k2t"), k2tfile::HeaderBytes(h) + k2tfile::FrameBytes(0, data));
    }
};

// The first part builds a new map for each texture limit and checks the size in memory and in the
// file; a limit of "0" gives the same 512 as a large one. The second part stores a smaller map and
// expects it to win over the limit.
TEST_F(Lightmap, SizeFollowsTheTextureLimitAndAStoredSmallerMap)
{
    WriteFlat(10);
    struct Case {
        const char *maxSize;
        int size;
    } cases[] = {{"2048", 512}, {"256", 256}, {"0", 512}};
    for (const Case &c : cases) {
        host.Set("r_maxTextureSize", c.maxSize);
        // Without this the next registration would load the map the row before had stored, at that
        // row's size. On the first pass there may be no file, and the failed unlink does not
        // matter.
        unlink(Path("textures/levels/flat_lm.k2t").c_str());
        Register("flat");
        EXPECT_EQ(r_lightmapState.width, c.size) << c.maxSize;
        EXPECT_EQ(r_lightmapState.height, c.size) << c.maxSize;
        EXPECT_NE(r_lightmapTexture, 0u);
        Image stored = ReadK2t(testutil::ReadFile(Path("textures/levels/flat_lm.k2t")));
        EXPECT_EQ(stored.w, c.size);
        EXPECT_EQ(stored.bpp, 4);
    }
    // A stored 128 x 128 map is used at its size.
    host.Set("r_maxTextureSize", "2048");
    // An even value of 77 is easy to recognise: finding it in memory proves that the stored map
    // was read and not rebuilt.
    std::vector<uint8_t> small(128 * 128 * 4, 77);
    R_WriteLightmap("levels/flat_lm", 128, 128, small.data());
    Register("flat");
    EXPECT_EQ(r_lightmapState.width, 128);
    EXPECT_EQ(r_lightmapState.pixels[0], 77);
    // No lights: loaded, but unusable.
    EXPECT_TRUE(R_NoLightmap());
}

// Registers with lights in place and compares the stored file with values computed here. The
// lights are added before Register because the map is built during registration. Afterwards the
// water is lowered and the map rebuilt through the console command.
TEST_F(Lightmap, BuiltFromLightsAndHeightsAndWrittenForAnIndependentReader)
{
    host.Set("r_maxTextureSize", "64");
    WriteFlat(10);
    WriteHeightmap(64, 0); // everywhere the lowest terrain: 10 units under the water
    const float centre[3] = {0, 0, 0}, beside[3] = {250, 0, 0}, far[3] = {5000, 0, 0};
    const uint8_t orange[3] = {200, 100, 0}, blue[3] = {0, 0, 255}, white[3] = {255, 255, 255};
    RE_AddLight(centre, 300, orange);
    RE_AddLight(centre, 300, orange); // two on the same texels saturate
    RE_AddLight(beside, 0, blue);     // radius 0 adds nothing
    // 5000 lies far outside the landscape's -500..500, so this light is reported and skipped.
    RE_AddLight(far, 100, white);
    size_t mark = host.Mark();
    Register("flat");
    EXPECT_NE(host.Since(mark).find("^3R_PutLightIntoLightmap: light outside world at (5000.000, 0.000, 0.000)\n"),
              std::string::npos)
        << host.Since(mark);
    EXPECT_FALSE(R_NoLightmap());
    Image lm = ReadK2t(testutil::ReadFile(Path("textures/levels/flat_lm.k2t")));
    ASSERT_EQ(lm.w, 64);
    ASSERT_EQ(lm.h, 64);
    ASSERT_EQ(lm.px.size(), size_t(64 * 64 * 4));
    auto texel = [&](int i, int j) { return (const uint8_t *)&lm.px[size_t(j * 64 + i) * 4]; };
    // The centre lands on texel (31, 31), at a distance of (0.5 / 63) of the landscape.
    const uint8_t *c = texel(31, 31);
    // Texel i stands at (i / 63 - 0.5) x 1000, so texel 31 is 7.94 units off centre on both axes
    // and d is 11.22. The brightness falls with the square of the remaining reach: (1 - 11.22 /
    // 300) squared is about 0.927.
    const float at = (31.0f / 63.0f - 0.5f) * 1000.0f, d = sqrtf(2 * at * at), f = (1 - d / 300) * (1 - d / 300);
    const int red = int(200 * f), green = int(100 * f);
    // A light adds to the byte already stored, so the first sum is cut to a whole number before
    // the second is added. Red: 185.3 becomes 185, then 370 is limited to 255. Green: 92, then
    // 184.66 becomes 184.
    EXPECT_EQ(c[0], std::min(255, int(200 * f + float(red))));
    EXPECT_EQ(c[1], std::min(255, int(100 * f + float(green))));
    EXPECT_EQ(c[2], 0);
    // Alpha: (water 10 - lowest 0) / (10 - 0): the deepest, 255.
    EXPECT_EQ(c[3], 255);
    // Out of the lights' reach nothing is added; the blue light left no trace.
    EXPECT_EQ(texel(0, 0)[0], 0);
    // Blue would come from the light of radius 0 or from the white one outside the world, so a
    // single nonzero byte shows that one of them was drawn.
    for (int j = 0; j < 64; j++)
        for (int i = 0; i < 64; i++)
            ASSERT_EQ(texel(i, j)[2], 0) << i << ", " << j;
    // The memory copy matches the file.
    EXPECT_EQ(memcmp(r_lightmapState.pixels, lm.px.data(), lm.px.size()), 0);

    // Water at the lowest terrain: nothing lies below it, and no division by its zero depth.
    WriteFlat(0);
    mark = host.Mark();
    Register("flat"); // reads the stored map
    // The stored map still has the old alpha of 255 from the deeper lake; the rebuild has to
    // replace it with 0 throughout.
    R_RebuildLightmap_f();
    EXPECT_TRUE(ContainsInOrder(host.Since(mark), {"Rebuilding lightmap, please wait...\n", "Done\n"}));
    for (int p = 0; p < 64 * 64; p++)
        ASSERT_EQ(r_lightmapState.pixels[p * 4 + 3], 0) << p;
}

TEST_F(Lightmap, RebuildBeforeAnyLevelDoesNothing)
{
    size_t mark = host.Mark();
    // With no landscape registered the command must return before it prints even its first line.
    R_RebuildLightmap_f();
    EXPECT_EQ(host.Since(mark), "");
}

// The data maker's landscape with the sample textures, drawn by the class Mesa gives and by
// medium: the terrain's triangles are counted exactly, and the frame shows terrain.
struct Case {
    // The settings are strings because they go straight into the console variables. `passes` is
    // how often the terrain is drawn per frame, the factor in the expected polygon count.
    const char *detail, *singlePass;
    int passes;
    const char *technique;
};

// Draws the data maker's "demo" landscape. A test or a derived fixture may change the camera and
// `drawWater` before it calls DrawSample, and reads `slowestFrameMs` and `lastFrame` afterwards.
struct SampleWorld : World {
    float origin[3] = {-1900, 0, 700}, angles[3] = {20, 0, 0};
    double slowestFrameMs = 0;
    const char *drawWater = "0"; // the terrain's triangles alone
    std::vector<uint8_t> lastFrame;
    void DrawSample(int hwClass, const std::vector<Case> &cases);
};

// Loads the landscape once, then draws two frames for each row and checks the technique, the
// polygon count and the picture. The order matters: files are copied before programs and textures
// are loaded, and the light is added before registration, because without a light the lightmap is
// unusable and the lightmap techniques would not be chosen.
void SampleWorld::DrawSample(int hwClass, const std::vector<Case> &cases)
{
    // Bloom's depth pass would draw the landscape once more.
    host.Set("r_bloom", "0");
    for (const char *f : {"landscape/demo.k2l", "textures/levels/demo_tm.k2t", "textures/levels/demo_hm.k2t",
                          "textures/terrain/ground.k2t", "textures/terrain/rock.k2t", "textures/terrain/sand.k2t",
                          "textures/terrain/detail.k2t"})
        CopyFromBuild(f);
    for (const char *prog : {"WorldDecal", "WorldDecalLightmap", "WorldDetail", "WorldDecalDetail",
                             "WorldDecalDetailLightmap", "WorldDecal1", "WorldDetail1", "WorldVertexLitDecal1",
                             "WorldVertexLitLightmap1", "WorldVertexLit", "WorldVertexLitLightmap",
                             "WorldVertexLitDetail"})
        for (const char *ext : {".vp", ".fp", ".afs"})
            if (testutil::FileExists(testutil::BuildDir() + "/base/glprogs/" + prog + ext))
                CopyFromBuild(std::string("glprogs/") + prog + ext);
    RE_LoadPrograms();
    const float light[3] = {0, 0, 100};
    const uint8_t rgb[3] = {255, 128, 64};
    RE_AddLight(light, 800, rgb);
    RE_BeginRegistration(false);
    // Textures have to be registered inside the open pass, and before RE_RegisterWorld takes their
    // handles.
    uint16_t textures[3] = {(uint16_t)RegisterTexture("terrain/ground", 1), (uint16_t)RegisterTexture("terrain/rock", 1),
                            (uint16_t)RegisterTexture("terrain/sand", 1)};
    uint16_t detail = (uint16_t)RegisterTexture("terrain/detail", 0xB);
    uint16_t details[3] = {detail, detail, detail};
    RE_RegisterWorld("demo", textures, details, 0, none, mins, maxs);
    RE_EndRegistration();
    ASSERT_TRUE(r_world.loaded) << host.console;
    // 64 x 64 cells of two triangles give 8192, the number the polygon count below is built on.
    EXPECT_EQ(r_world.terrainTriangles, 64 * 64 * 2);
    EXPECT_TRUE(r_world.hasWater);
    EXPECT_FLOAT_EQ(mins[0], -2048);
    EXPECT_FLOAT_EQ(maxs[1], 2048);
    // The renderer keeps a bare pointer to this. Being static, it outlives an ASSERT or a skip
    // that returns before the pointer is reset at the end.
    static WorldDesc desc;
    desc.lightDiffuse[0] = desc.lightDiffuse[1] = desc.lightDiffuse[2] = 0.8f;
    desc.lightAmbient[0] = desc.lightAmbient[1] = desc.lightAmbient[2] = 0.3f;
    desc.lightOrigin[0] = 3000;
    desc.lightOrigin[1] = -4000;
    desc.lightOrigin[2] = 5000;
    r_worldDesc = &desc;
    host.Set("r_stats", "1");
    host.Set("r_drawWater", drawWater);
    RE_SetCamera(origin, angles);
    host.Set("r_shadows", "0"); // the shadow projection draws the terrain once more
    for (const Case &c : cases) {
        host.Set("r_detailTextures", c.detail);
        host.Set("r_forceSinglePassShaders", c.singlePass);
        // Between the last two high rows the detail setting stays "1" and just the single-pass one
        // differs; setting the flag by hand still presents a changed variable to the renderer.
        host.Find("r_detailTextures")->record.modified = 1;
        size_t mark = host.Mark();
        for (int frame = 0; frame < 2; frame++) {
            auto start = std::chrono::steady_clock::now();
            RE_BeginFrame(16, 0, false);
            RE_DrawWorld();
            RE_EndFrame(false);
            // GL may return before the drawing is done. Waiting here makes the measured time
            // include the rendering itself.
            glFinish();
            slowestFrameMs = std::max(
                slowestFrameMs,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // The driver may not be able to give the class asked for. The expected techniques then do
        // not apply, so the checks are left out. The skip returns from this function.
        if (r_hwClass != hwClass)
            GTEST_SKIP() << "the driver gives class " << int(r_hwClass);
        EXPECT_EQ(host.Get("r_worldRenderTechnique"), c.technique);
        const int passes = c.passes;
        // The count has to match exactly: 3 passes give 24576. Water would add triangles of its
        // own, so it is checked for dry frames alone.
        if (!strcmp(drawWater, "0")) {
            EXPECT_NE(host.Since(mark).find("EndFrame: " + std::to_string(passes * 8192) + " polys"),
                      std::string::npos)
                << host.Since(mark);
        }
        const int w = windowWidth, h = windowHeight;
        std::vector<uint8_t> px(size_t(w) * h * 3);
        ASSERT_TRUE(RE_ReadScreen(w, h, px.data(), false));
        // The lower part of the view is terrain: coloured, where the clear colour is grey or black.
        int terrain = 0;
        // Rows come bottom first, so the first 100/240 of the pixels are the lower part of the
        // view. More than a third of the whole frame must be coloured, which is four fifths of the
        // pixels examined.
        for (int p = 0; p < w * h * 100 / 240; p++)
            terrain += !(px[p * 3] == px[p * 3 + 1] && px[p * 3 + 1] == px[p * 3 + 2]);
        EXPECT_GT(terrain, w * h / 3) << c.technique;
        lastFrame = px;
        // For looking at the result by eye: if the environment variable is set, its value is the
        // start of the file name, followed by the class number and the row's two settings.
        if (const char *out = getenv("DRAVIKON_WORLD_SHOT")) {
            FILE *f = fopen((std::string(out) + std::to_string(hwClass) + c.detail + c.singlePass + ".ppm").c_str(), "wb");
            fprintf(f, "P6 %d %d 255\n", w, h);
            // PPM stores the top row first and the screen is read bottom row first, so the rows
            // are written in reverse.
            for (int y = h - 1; y >= 0; y--)
                fwrite(&px[size_t(y) * w * 3], 1, size_t(w) * 3, f);
            fclose(f);
        }
    }
    r_worldDesc = nullptr;
}

TEST_F(SampleWorld, HighDrawsWithLightmapAndCountsItsTriangles)
{
    // The single-pass row puts lightmap and detail into one draw, so its count falls back from
    // 16384 to 8192.
    DrawSample(HWCLASS_HIGH, {{"0", "0", 1, "HighEnd_Render_DecalLightmap"},
                              {"1", "0", 2, "HighEnd_Render_DecalLightmapDetail_2Pass"},
                              {"1", "1", 1, "HighEnd_Render_DecalLightmapDetail_1Pass"}});
}

struct MediumWorld : SampleWorld {
    std::vector<std::pair<std::string, std::string>> StartVariables() override
    {
        // The class is chosen when the renderer starts, so it is given as a start variable and not
        // set inside the test.
        return {{"r_hardwareClass", "medium"}};
    }
};

// The lightmap pass and the detail pass each draw the terrain once more.
TEST_F(MediumWorld, MediumDrawsWithLightmapAndCountsItsTriangles)
{
    DrawSample(HWCLASS_MEDIUM, {{"0", "0", 2, "MidEnd_Render_DecalVertexLitLightmap_2Pass"},
                                {"1", "0", 3, "MidEnd_Render_DecalVertexLitLightmapDetail_3Pass"}});
}

// A multisampled window, the view from the demo level's player start: the ground runs off at a
// grazing angle. Anisotropic filtering into multisampled pixels took llvmpipe seconds a pass.
struct MultisampledWorld : SampleWorld {
    // GoogleTest constructs the fixture before it calls SetUp, so the window size set here is in
    // place when the window is made. The camera members are arrays and cannot be assigned, hence
    // the copies.
    MultisampledWorld()
    {
        windowWidth = 800;
        windowHeight = 600;
        const float eye[3] = {0, -300, 164}, look[3] = {15, 0, 90};
        std::copy(eye, eye + 3, origin);
        std::copy(look, look + 3, angles);
    }
    std::vector<std::pair<std::string, std::string>> StartVariables() override
    {
        // Four samples per pixel together with anisotropy 4 is the costly combination described
        // above.
        return {{"r_fsaaSamples", "4"}, {"r_textureAnisotropy", "4"}};
    }
};

TEST_F(MultisampledWorld, GrazingTerrainDrawsAtInteractiveSpeed)
{
    DrawSample(HWCLASS_HIGH, {{"1", "0", 2, "HighEnd_Render_DecalLightmapDetail_2Pass"}});
    // The limit is wide on purpose of a software renderer: it catches frames that take many
    // seconds, not small slowdowns. The slowest single frame counts, not the average.
    EXPECT_LT(slowestFrameMs, 5000.0) << host.console;
}

// The data maker's lake seen from above: its triangles face the camera as the terrain's do, so
// they are drawn (culled, the lake was never seen).
TEST_F(SampleWorld, LakeSeenFromAboveIsDrawn)
{
    // A pitch of 89 degrees looks almost straight down from 900 units up.
    const float eye[3] = {-900, 700, 900}, down[3] = {89, 0, 0};
    std::copy(eye, eye + 3, origin);
    std::copy(down, down + 3, angles);
    const std::vector<Case> high = {{"0", "0", 1, "HighEnd_Render_DecalLightmap"}};
    DrawSample(HWCLASS_HIGH, high);
    // The first run draws without water and its picture is copied, because the second run
    // overwrites `lastFrame`.
    std::vector<uint8_t> dry = lastFrame;
    drawWater = "1";
    DrawSample(HWCLASS_HIGH, {{"0", "0", 1, "HighEnd_Render_DecalLightmap"}});
    ASSERT_EQ(dry.size(), lastFrame.size());
    int changed = 0;
    // A pixel counts as changed when its three channels together differ by more than 24, so small
    // rounding differences are ignored. At least a quarter of the frame has to be lake.
    for (size_t p = 0; p + 2 < dry.size(); p += 3)
        changed += abs(dry[p] - lastFrame[p]) + abs(dry[p + 1] - lastFrame[p + 1]) + abs(dry[p + 2] - lastFrame[p + 2]) > 24;
    EXPECT_GT(changed, int(dry.size() / 3 / 4));
}


// The data maker's lake from above under the sample sky, drawn by each class with and without
// the sky's cube map, and by the low class of a driver without cube maps: against the dry
// frame, the lake turns the water's blue-green.
struct Lake : SampleWorld {
    // The frame read back after two frames, with or without the water.
    std::vector<uint8_t> Frame(const char *drawWater)
    {
        // Water is switched by the variable alone, with the level left loaded, so two calls in a
        // row differ in nothing but the lake.
        host.Set("r_drawWater", drawWater);
        for (int frame = 0; frame < 2; frame++) {
            RE_BeginFrame(16, 0, false);
            RE_DrawWorld();
            RE_EndFrame(false);
        }
        std::vector<uint8_t> px(size_t(windowWidth) * windowHeight * 3);
        // The function returns a value, and GoogleTest's ASSERT macros work just in void
        // functions, so this is an EXPECT.
        EXPECT_TRUE(RE_ReadScreen(windowWidth, windowHeight, px.data(), false));
        return px;
    }
};

// Restarts the renderer for each row, loads the level with or without the sky's cube map, and
// compares a dry frame with a wet one. The exact technique is not checked, just named in the
// failure messages, so the test still holds on a driver that gives a lower class.
TEST_F(Lake, EveryClassDrawsTheWaterWithAndWithoutTheSkysCubeMap)
{
    host.Set("r_bloom", "0");
    host.Set("r_shadows", "0");
    for (const char *f : {"landscape/demo.k2l", "textures/levels/demo_tm.k2t", "textures/levels/demo_hm.k2t",
                          "textures/terrain/ground.k2t", "textures/terrain/rock.k2t", "textures/terrain/sand.k2t",
                          "textures/terrain/water1.k2t", "textures/terrain/water2.k2t", "textures/noise.k2t",
                          "sky/sample_sky.k2s", "textures/sky/sample_sky_box.k2t"})
        CopyFromBuild(f);
    for (const char *prog : {"WorldDecal", "WorldDecalLightmap", "WorldDetail", "WorldDecalDetail",
                             "WorldDecalDetailLightmap", "WorldDecal1", "WorldDetail1", "WorldVertexLitDecal1",
                             "WorldVertexLitLightmap1", "WorldVertexLit", "WorldVertexLitLightmap",
                             "WorldVertexLitDetail", "Water", "WaterEnv", "WaterBumpEnv", "WaterBumpEnvSpecular",
                             "WaterBumpEnvSurf", "WaterBumpEnvSurfSpecular", "WaterBumpEnv1", "WaterSpecular"})
        for (const char *ext : {".vp", ".fp", ".afs"})
            if (testutil::FileExists(testutil::BuildDir() + "/base/glprogs/" + prog + ext))
                CopyFromBuild(std::string("glprogs/") + prog + ext);
    static WorldDesc desc;
    desc.lightDiffuse[0] = desc.lightDiffuse[1] = desc.lightDiffuse[2] = 1;
    desc.lightAmbient[0] = desc.lightAmbient[1] = desc.lightAmbient[2] = 0.3f;
    desc.lightLuminary[0] = desc.lightLuminary[1] = desc.lightLuminary[2] = 1;
    desc.lightOrigin[2] = 5000;
    // Little red against much green and blue: this is what the colour check at the end of the loop
    // relies on.
    desc.waterColor[0] = 0.1f, desc.waterColor[1] = 0.5f, desc.waterColor[2] = 0.6f;
    r_worldDesc = &desc;
    const float eye[3] = {-900, 700, 900}, down[3] = {89, 0, 0};
    struct Case {
        const char *hardwareClass;
        bool skyCubeMap, driverCubeMaps;
    } cases[] = {{"high", true, true},  {"high", false, true}, {"medium", true, true}, {"medium", false, true},
                 {"low", true, true},   {"low", false, true},  {"low", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.hardwareClass) + (c.skyCubeMap ? " with" : " without") + " the sky's cube map" +
                     (c.driverCubeMaps ? "" : ", no cube maps"));
        // The hardware class takes effect at start, so the renderer is shut down and started
        // again. `started` belongs to the fixture and is kept up to date with the new result.
        RE_Shutdown();
        host.Set("r_hardwareClass", c.hardwareClass);
        started = RE_Init();
        ASSERT_TRUE(started) << host.console;
        if (!c.driverCubeMaps)
            glCaps.cubeMap = false;
        if (c.skyCubeMap)
            CopyFromBuild("sky/sample_sky.k2t");
        else
            unlink(Path("sky/sample_sky.k2t").c_str());
        RE_LoadPrograms();
        const float light[3] = {0, 0, 100};
        const uint8_t rgb[3] = {255, 255, 255};
        // The light is added again after the restart, ahead of the registration that uses it.
        RE_AddLight(light, 800, rgb);
        RE_BeginRegistration(false);
        uint16_t textures[3] = {(uint16_t)RegisterTexture("terrain/ground", 1),
                                (uint16_t)RegisterTexture("terrain/rock", 1),
                                (uint16_t)RegisterTexture("terrain/sand", 1)};
        uint16_t water[2] = {(uint16_t)RegisterTexture("terrain/water1", 5),
                             (uint16_t)RegisterTexture("terrain/water2", 0x405)};
        EXPECT_TRUE(RE_RegisterSky("sample_sky"));
        RE_RegisterWorld("demo", textures, none, 0, water, mins, maxs);
        RE_EndRegistration();
        ASSERT_TRUE(r_world.hasWater);
        RE_SetCamera(eye, down);
        // The two calls run in the order written, dry first, with the same camera.
        const std::vector<uint8_t> dry = Frame("0"), wet = Frame("1");
        const std::string technique = R_Water_TechniqueName(R_Water_CurrentTechnique());
        // The lake's pixels: changed by the water (thinly at its shallow rim, so an eighth of
        // the frame at least). Its colour leans to green over red, and it is nowhere black.
        int changed = 0, dark = 0;
        double sum[3] = {0, 0, 0};
        for (size_t p = 0; p + 2 < dry.size(); p += 3) {
            if (abs(dry[p] - wet[p]) + abs(dry[p + 1] - wet[p + 1]) + abs(dry[p + 2] - wet[p + 2]) <= 24)
                continue;
            changed++;
            // A sum under 90 means less than 30 per channel on average. Up to a twentieth of the
            // changed pixels may be that dark; a black lake, as from a missing texture, would
            // exceed it.
            dark += wet[p] + wet[p + 1] + wet[p + 2] < 90;
            // The channels are summed over the changed pixels alone, so the terrain around the
            // lake does not sway the comparison of green with red.
            for (int k = 0; k < 3; k++)
                sum[k] += wet[p + k];
        }
        EXPECT_GT(changed, int(dry.size() / 3 / 8)) << technique;
        EXPECT_LT(dark, changed / 20) << technique;
        EXPECT_GT(sum[1], sum[0]) << technique << ": red, green and blue sums " << sum[0] << " " << sum[1] << " "
                                  << sum[2];
        if (const char *out = getenv("DRAVIKON_WORLD_SHOT")) {
            FILE *f = fopen((std::string(out) + "lake_" + c.hardwareClass + (c.skyCubeMap ? "_cube" : "") +
                             (c.driverCubeMaps ? "" : "_nocube") + ".ppm")
                                .c_str(),
                            "wb");
            fprintf(f, "P6 %d %d 255\n", windowWidth, windowHeight);
            for (int y = windowHeight - 1; y >= 0; y--)
                fwrite(&wet[size_t(y) * windowWidth * 3], 1, size_t(windowWidth) * 3, f);
            fclose(f);
        }
        // The level is released while the renderer that loaded it still runs, before the next row
        // shuts it down.
        RE_FreeLevel();
    }
    // Later tests must not find the pointer to this test's description.
    r_worldDesc = nullptr;
}

} // namespace
