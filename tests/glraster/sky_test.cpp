// The sky on a real GL context with real ".k2s" files in a temporary game folder: hostile
// files refused, a bare box drawn alone, the box texture's frame rule, the point-star ranges,
// the twinkle and the flare's visibility.
#include "gl_init.h"
#include "r_frame.h"
#include "r_handles.h"
#include "r_sky.h"
#include "r_textures.h"
#include "renderer_fixture.h"
#include "worlddesc.h"
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

// Lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The braces
// build the string from a list of chars, so zero bytes are kept and the result is four bytes long
// for every value.
std::string Le32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
// Writes the float's bit pattern, not its rounded value: 1.0f is 0x3F800000 and goes out as 00 00
// 80 3F.
std::string F32(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return Le32(u);
}

// What SkyBytes needs to build one file. The defaults describe a well-formed sky of just the box,
// so a test changes only the field it is about.
struct SkyFile {
    std::string magic = "K2SH";
    int version = 1;
    std::string box;         // texture name
    int32_t counts[4] = {};  // point stars, star, star2, star3
    // Kept apart from counts so that the header can promise more records than the file holds.
    int32_t written[4] = {-1, -1, -1, -1}; // records written (-1: as counted)
    bool truncateBox = false;
    float colour[3] = {0.25f, 0.5f, 0.75f};
};

// Lays the file out in order: 4 bytes of magic, 1 of version, 120 zero bytes, a 128-byte name and
// four counts, 269 bytes in all. Then come 24 box vertices of 32 bytes, the point stars and the
// three sprite groups. A bare box is therefore 269 + 768 = 1037 bytes.
std::string SkyBytes(const SkyFile &f)
{
    std::string b = f.magic.substr(0, 4);
    b += char(f.version);
    b += std::string(120, '\0');
    std::string name = f.box;
    name.resize(128, '\0');
    b += name;
    for (int i = 0; i < 4; i++)
        b += Le32(uint32_t(f.counts[i]));
    // A box around the origin, every face one colour.
    static const float faces[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}},
        {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}};
    for (int face = 0; face < 6; face++)
        for (int v = 0; v < 4; v++) {
            for (int k = 0; k < 3; k++)
                b += F32(f.colour[k]);
            // With the next line this gives the corners (0,0), (1,0), (1,1), (0,1) in vertex
            // order.
            b += F32(float(v == 1 || v == 2));
            b += F32(float(v >= 2));
            // Scaled to 10 units from the origin, which lies between the near and far planes
            // DrawCentre sets up (1 and 100).
            for (int k = 0; k < 3; k++)
                b += F32(faces[face][v][k] * 10);
        }
    // Seven bytes is less than one vertex, so only the very end of the box is missing. The cut
    // comes before any star records are added.
    if (f.truncateBox)
        b.resize(b.size() - 7);
    // Negative counts stay in the header but write no records. In the sprite loop below the clamp
    // also keeps a negative n from turning into an enormous size_t.
    const int points = f.written[0] < 0 ? f.counts[0] : f.written[0];
    for (int i = 0; i < std::max(0, points); i++)
        b += F32(1) + F32(1) + F32(1) + F32(1) + F32(0) + F32(0) + F32(-9);
    // Each group is stored as two arrays: 144 zero bytes for each of its sprites, then five floats
    // for each, so one sprite takes 164 bytes in total.
    for (int g = 1; g < 4; g++) {
        const int n = std::max(0, f.written[g] < 0 ? f.counts[g] : f.written[g]);
        b += std::string(size_t(n) * 144, '\0');
        for (int i = 0; i < n; i++)
            b += F32(1) + F32(2) + F32(0) + F32(0) + F32(-9);
    }
    return b;
}

struct Sky : RendererWithFiles {
    void Write(const std::string &rel, const std::string &bytes)
    {
        std::string to = Path(rel);
        testutil::MakeDirs(to.substr(0, to.rfind('/')));
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a test registers the sky.
        std::ofstream(to, std::ios::binary) << bytes;
    }
    void SetUp() override
    {
        RendererWithFiles::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked for here.
        if (!HasFatalFailure())
            RE_BeginRegistration(false);
    }
    void TearDown() override
    {
        if (started)
            RE_EndRegistration();
        R_Sky_Free();
        R_Sky_FreeLuminaries();
        RendererWithFiles::TearDown();
    }
    // Draws the sky alone, looking down -Z, and reads the centre pixel.
    void DrawCentre(uint8_t rgb[3])
    {
        glViewport(0, 0, windowWidth, windowHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A 90 degree view both ways: at depth 10 it spans -10 to 10, exactly the box's -Z face.
        glFrustum(-1, 1, -1, 1, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // With no rotation the box stays as written in the file, and the centre pixel falls on its
        // -Z face.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(r_camera.skyMatrix, identity, sizeof(identity));
        // No RE_BeginFrame runs here, so the counters are cleared by hand and then hold this one
        // draw.
        r_frame.polygons = r_frame.drawCalls = 0;
        R_RenderSky();
        glReadPixels(windowWidth / 2, windowHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    }
};

TEST_F(Sky, HostileFilesAreRefused)
{
    struct Case {
        const char *what;
        SkyFile file;
        const char *message;
    };
    std::vector<Case> cases;
    SkyFile f;
    f.magic = "K2SX";
    cases.push_back({"bad magic", f, "^3Bad header in sky: \"sky/s.k2s\"\n"});
    f = SkyFile();
    f.version = 2;
    cases.push_back({"bad version", f, "^3Bad version number in sky: \"sky/s.k2s\"\n"});
    f = SkyFile();
    f.counts[0] = -1;
    cases.push_back({"negative point count", f, "^3Bad header in sky"});
    f = SkyFile();
    // The two counts add up to 0, so a check of the sum alone would let this file through; each
    // count has to be tested.
    f.counts[2] = -5;
    f.counts[1] = 5;
    cases.push_back({"negative sprite count balancing another", f, "^3Bad header in sky"});
    f = SkyFile();
    f.counts[0] = 1000, f.written[0] = 10;
    cases.push_back({"points beyond the file", f, "^3Bad header in sky"});
    f = SkyFile();
    // At 164 bytes a sprite this needs about 350 GB. In 32-bit arithmetic the product would wrap
    // to -164 and seem to fit.
    f.counts[3] = 0x7fffffff, f.written[3] = 1;
    cases.push_back({"huge sprite count", f, "^3Bad header in sky"});
    f = SkyFile();
    f.truncateBox = true;
    cases.push_back({"short box", f, "^3Bad header in sky"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Write("sky/s.k2s", SkyBytes(c.file));
        // Cleared for each case, or a message left by an earlier one would satisfy the search
        // below.
        host.console.clear();
        EXPECT_FALSE(RE_RegisterSky("s"));
        EXPECT_TRUE(r_sky.noSky);
        EXPECT_NE(host.console.find(c.message), std::string::npos) << host.console;
        EXPECT_EQ(r_sky.points, nullptr);
        EXPECT_EQ(r_sky.quads, nullptr);
        uint8_t rgb[3];
        DrawCentre(rgb);
        EXPECT_EQ(r_frame.polygons, 0) << "no sky is drawn";
    }
    host.console.clear();
    EXPECT_FALSE(RE_RegisterSky("absent"));
    EXPECT_NE(host.console.find("^3Cannot load sky: \"sky/absent.k2s\"\n"), std::string::npos) << host.console;
}

TEST_F(Sky, AllCountsZeroDrawsOnlyTheBox)
{
    Write("sky/bare.k2s", SkyBytes(SkyFile()));
    EXPECT_TRUE(RE_RegisterSky("bare")) << "no cube map file is no failure";
    EXPECT_FALSE(r_sky.noSky);
    EXPECT_EQ(r_sky.spriteTotal, 0);
    uint8_t rgb[3];
    DrawCentre(rgb);
    EXPECT_EQ(r_frame.polygons, 6);
    EXPECT_EQ(r_frame.drawCalls, 1) << "a vertex-coloured box is one draw";
    // The file's colour times 255: 0.25, 0.5 and 0.75 give about 64, 128 and 191.
    EXPECT_NEAR(rgb[0], 64, 2);
    EXPECT_NEAR(rgb[1], 128, 2);
    EXPECT_NEAR(rgb[2], 191, 2);
    host.Set("r_nosky", "1");
    DrawCentre(rgb);
    EXPECT_EQ(r_frame.polygons, 0);
    host.Set("r_nosky", "0");
}

// A box texture needs one frame per face; with another count the box keeps its colours.
TEST_F(Sky, BoxTextureFrames)
{
    CopyFromBuild("textures/sky/sample_sky_box.k2t");
    CopyFromBuild("textures/star.k2t");
    struct Case {
        const char *texture;
        // Draws for the box alone: one per face when each has its own frame, otherwise one for all
        // six. The value 6 also marks the case where the texture is expected to be kept.
        int drawCalls;
    } cases[] = {{"sky/sample_sky_box", 6}, {"star", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texture);
        SkyFile f;
        f.box = c.texture;
        f.counts[1] = 2; // sprites of "star"
        // The same name is rewritten and registered again with no free in between, so the second
        // registration must replace the first sky.
        Write("sky/t.k2s", SkyBytes(f));
        ASSERT_TRUE(RE_RegisterSky("t")) << host.console;
        EXPECT_EQ(r_sky.boxTexture != nullptr, c.drawCalls == 6);
        uint8_t rgb[3];
        DrawCentre(rgb);
        EXPECT_EQ(r_frame.drawCalls, c.drawCalls + 1) << "the box, then the one star group";
        EXPECT_EQ(r_frame.polygons, 6 + 2);
    }
}

TEST(SkyMath, PointStarRanges)
{
    struct Case {
        int count;
        bool rotating;
        // When rotating, range i starts at i * count / 3 and holds count / 3 stars, both in
        // integer division. Ten stars give three ranges of 3 and leave the last one out; two give
        // three empty ranges. Without rotation the first range holds everything.
        int first[3], counts[3];
    } cases[] = {
        {4, true, {0, 1, 2}, {1, 1, 1}},  {9, true, {0, 3, 6}, {3, 3, 3}}, {10, true, {0, 3, 6}, {3, 3, 3}},
        {2, true, {0, 0, 1}, {0, 0, 0}},  {5, false, {0, 5, 5}, {5, 0, 0}},
    };
    for (const Case &c : cases) {
        int first[3], counts[3];
        R_Sky_PointStarRanges(c.count, c.rotating, first, counts);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(first[i], c.first[i]) << c.count << " range " << i;
            EXPECT_EQ(counts[i], c.counts[i]) << c.count << " range " << i;
        }
    }
}

TEST(SkyMath, TwinkleStaysWithinItsBand)
{
    // Both start outside the band, so the first sample replaces them.
    float lo = 2, hi = -1;
    for (float t = 0; t < 20; t += 0.013f)
        for (float freq : {0.5f, 1.0f, 3.7f}) {
            const float a = R_Sky_TwinkleAlpha(t, freq, 1.0f);
            lo = fminf(lo, a), hi = fmaxf(hi, a);
        }
    EXPECT_GE(lo, 0.6f - 1e-5f);
    EXPECT_LE(hi, 1.0f + 1e-5f);
    EXPECT_LT(lo, 0.61f) << "the band is reached";
    EXPECT_GT(hi, 0.99f);
    // 0.4 is 0.5 times 0.8, the middle of the band: the last argument scales the whole result.
    EXPECT_FLOAT_EQ(R_Sky_TwinkleAlpha(0, 2, 0.5f), 0.4f);
}

TEST_F(Sky, FlareOnlyForALightInFront)
{
    const float origin[3] = {0, 0, 0}, forward[3] = {1, 0, 0};
    struct Case {
        float position[3];
        float intensity;
        // The setting times c squared, c being the cosine between the view direction and the
        // light. Squaring loses the sign, so a light directly behind would give 0.7 if it were not
        // ruled out first.
        float alpha; // expected, with r_lensFlareAlpha 0.7
    } cases[] = {
        {{-100, 0, 0}, 1, 0},          // behind
        {{0, 100, 0}, 1, 0},           // beside
        {{100, 0, 0}, 1, 0.7f},        // ahead
        {{100, 100, 0}, 1, 0.35f},     // 45 degrees: c squared is a half
        {{100, 0, 0}, 0.001f, 0},      // too faint
    };
    host.Set("r_lensFlareAlpha", "0.7");
    for (const Case &c : cases)
        EXPECT_NEAR(R_LensFlareAlpha(c.position, origin, forward, c.intensity), c.alpha, 1e-4f)
            << c.position[0] << " " << c.position[1];
    host.Set("r_lensFlareAlpha", "3");
    // Index 2 is the light straight ahead, where c is 1 and the uncapped value would be 3; keep
    // its place if the table changes.
    EXPECT_NEAR(R_LensFlareAlpha(cases[2].position, origin, forward, 1), 1.0f, 1e-5f) << "capped at 1";
}

} // namespace
