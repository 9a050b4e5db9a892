// Texture files and loading, on a real GL context with real files in a temporary game folder:
// a hand-checked fixture, the sample data maker's files, malformed headers, the run-length
// packer, size limits, grey mip levels, frames and cube maps, the image reader, the lightmap
// writer, reloads from memory, placeholders and the built-in textures.
#include "filesystem.h"
#include "fscallbacks.h"
#include "gl_init.h"
#include "gl_state.h"
#include "k2tfile.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_textures.h"
#include "renderer_fixture.h"
#include "support/testutil.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace k2tfile;

// Builds a solid picture of n equal pixels. The pixel's length sets the bytes per pixel, so it
// must hold each channel: a plain literal ends at its first zero byte, and callers with a zero
// channel build the string from braces or with an explicit length.
std::string Repeat(const std::string &pixel, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += pixel;
    return s;
}

// Gives each test a running renderer, an empty textures folder and an open registration pass.
// Tests write files with Write, load them through the engine, bind the result and read it back
// with Texels.
struct Textures : RendererWithFiles {
    std::vector<std::pair<std::string, std::string>> StartVariables() override
    {
        // Compression stays off so that texels read back byte for byte and t.memory is a plain
        // width * height * bytes product. The size limit of 2048 is above the fixtures' sizes; the
        // size limit test sets its own.
        return {{"r_textureCompression", "0"}, {"r_maxTextureSize", "2048"}};
    }
    void SetUp() override
    {
        RendererWithFiles::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be checked here before the folder and the renderer are used.
        if (HasFatalFailure())
            return;
        testutil::MakeDirs(dir.path + "/base/textures");
        // Texture loads belong to a registration pass (a global one: the global counters).
        RE_BeginRegistration(true);
    }
    void TearDown() override
    {
        // TearDown runs even after a failed SetUp, so the pass is closed only if the renderer
        // started, and before the base class takes its own state down.
        if (started)
            RE_EndRegistration();
        RendererWithFiles::TearDown();
    }
    void Write(const std::string &name, const std::string &bytes)
    {
        std::string path = dir.path + "/base/textures/" + name + ".k2t";
        // Names may contain folders, as "console/console_font" does; cutting the path at its last
        // slash gives the folder to create.
        testutil::MakeDirs(path.substr(0, path.rfind('/')));
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before the test loads it. Binary mode keeps the bytes unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Level 0 (or `level`) of the bound 2D texture.
    static std::string Texels(GLenum format, int bpp, int level = 0, GLenum target = GL_TEXTURE_2D)
    {
        // The size comes from GL and not from the record, so a picture that was shrunk or uploaded
        // with the wrong size shows up as a string of another length. The caller must bind the
        // texture first; for a cube face the target names the face while the cube map is bound.
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &h);
        std::string out(size_t(w) * h * bpp, '\0');
        // GL pads rows to 4 bytes by default. A 3 pixel RGB row would take 12 bytes instead of 9,
        // which breaks the comparison and writes past the end of out.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, level, format, GL_UNSIGNED_BYTE, &out[0]);
        return out;
    }
    static void LevelSize(int level, int *w, int *h, GLenum target = GL_TEXTURE_2D)
    {
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, w);
        glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, h);
    }
    // Releases what a load put in the record: the GL names, the malloc'ed array holding them and
    // the name string. The record is zeroed so it can be loaded again, and an empty record passes
    // through unharmed. Never call it on a record that still shares its frames with a built-in
    // texture, since that would delete the built-in's image. The texel counters are not touched.
    void Free(re_texture_t &t)
    {
        if (t.frames) {
            glDeleteTextures(t.frameCount, t.frames);
            free(t.frames);
        }
        free(t.name);
        t = re_texture_t{};
    }
};

// Header and frames written out by hand: a 3 x 2 RGB raw frame (rows of 9 bytes, bottom
// first) and the same picture as run-length packets (a run of 3, then 3 literal pixels).
TEST_F(Textures, HandCheckedFixtureLoadsExactly)
{
    // Numbers are little endian, so 03000000 is 3. The fields add up to 4+1+4+4+1+4+1+4+1+4 = 28
    // bytes, which the assertion below checks to catch a slip in the hex.
    const std::string plainHeader = "4B325448"   // "K2TH"
                                    "01"         // version
                                    "03000000"   // width 3
                                    "02000000"   // height 2
                                    "03"         // bytes per pixel
                                    "07190000"   // GL_RGB
                                    "03"         // components
                                    "ED840000"   // GL_COMPRESSED_RGB_ARB
                                    "02"         // two frames
                                    "07000000";  // frame rate 7
    const std::string rawRecord = "00" "12000000"; // raw, 18 bytes
    const std::string rawData = "0A0B0C" "0A0B0C" "0A0B0C" "102030" "405060" "708090";
    const std::string rleRecord = "01" "0E000000"; // run-length, 14 bytes
    // A packet byte holds the pixel count minus one in its low seven bits, and its high bit marks
    // a run. 82 is a run of 3 and takes 1+3 bytes; 02 is 3 literal pixels and takes 1+9, giving
    // the 14 bytes in the record.
    const std::string rleData = "82" "0A0B0C" "02" "102030" "405060" "708090";
    auto bytes = [](const std::string &hex) {
        std::string s;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            s += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        return s;
    };
    ASSERT_EQ(bytes(plainHeader).size(), 28u);
    // Header, frame records and frame data are each scrambled as a separate piece, in the order
    // the file stores them.
    Write("fixture", Scramble(bytes(plainHeader)) + Scramble(bytes(rawRecord)) + Scramble(bytes(rawData)) +
                         Scramble(bytes(rleRecord)) + Scramble(bytes(rleData)));

    re_texture_t t{};
    int before = r_textureCounters.globalTexels;
    ASSERT_TRUE(R_LoadTexture("fixture", &t, TEX_NO_CORRECTION, nullptr, nullptr)) << host.console;
    EXPECT_NE(host.console.find("Loading: \"textures/fixture.k2t\"\n"), std::string::npos);
    EXPECT_EQ(t.width, 3);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.frameRate, 7);
    EXPECT_EQ(t.frameCount, 2);
    // Two frames of 3 * 2 texels at 3 bytes each make 36 bytes; the texel counter below grows by 2
    // * 6 = 12.
    EXPECT_EQ(t.memory, 36);
    EXPECT_EQ(r_textureCounters.globalTexels - before, 12);
    for (int f = 0; f < 2; f++) {
        GL_BindTexture2D(t.frames[f]);
        EXPECT_EQ(Texels(GL_RGB, 3), bytes(rawData)) << "frame " << f;
    }
    Free(t);

    // The totals stop at their largest value instead of wrapping past it.
    r_textureCounters.globalTexels = INT_MAX - 5;
    // The load adds 12 texels to a counter only 5 below INT_MAX, so a plain addition would
    // overflow.
    ASSERT_TRUE(R_LoadTexture("fixture", &t, TEX_NO_CORRECTION, nullptr, nullptr));
    EXPECT_EQ(r_textureCounters.globalTexels, INT_MAX);
    // Puts the counter back to what the first load left, so the forced value does not outlive this
    // check.
    r_textureCounters.globalTexels = before + 12;
    Free(t);
}

// The maker writes the sample data from the layout alone; the engine's reader must agree.
TEST_F(Textures, SampleDataMakerFontLoadsWithItsGlyphBox)
{
    // The font comes from the build folder, so the sample data must have been made before this
    // test runs. It is copied into the temporary game folder because the loader looks there.
    std::ifstream in(testutil::BuildDir() + "/base/textures/console/console_font.k2t", std::ios::binary);
    ASSERT_TRUE(in.good());
    Write("console/console_font", std::string((std::istreambuf_iterator<char>(in)), {}));
    re_texture_t t{};
    int gw = 0, gh = 0;
    ASSERT_TRUE(R_LoadTexture("console/console_font", &t, 0x88, &gw, &gh)) << host.console;
    EXPECT_EQ(t.width, 256);
    EXPECT_EQ(t.height, 256);
    EXPECT_EQ(gw, 12); // five dots of two pixels and the letter spacing
    EXPECT_EQ(gh, 14); // seven dots of two pixels
    GL_BindTexture2D(t.frames[0]);
    // GL returns the bottom row first, so the helper below turns a row counted from the top into
    // 255 minus that row, and + 3 picks the alpha byte. Cells are 16 pixels wide and high, so cell
    // (1, 4) starts at x 16, y 64.
    std::string px = Texels(GL_RGBA, 4);
    // 'A' is cell (1, 4) from the top; its first column has dots 1 to 6, not 0.
    auto alpha = [&](int x, int yFromTop) { return uint8_t(px[((255 - yFromTop) * 256 + x) * 4 + 3]); };
    // Each dot covers two pixels and the first starts one row below the cell's top: dot 0 is at
    // row 65 and dot 1 at row 67. Columns step by two as well, so column 1 is at x 18 and the
    // sixth, past the glyph's five, at x 26.
    EXPECT_EQ(alpha(16, 64 + 1), 0);
    EXPECT_EQ(alpha(16, 64 + 1 + 2), 255);
    EXPECT_EQ(alpha(16 + 5 * 2, 64 + 3), 0); // right of the glyph
    EXPECT_EQ(alpha(16 + 2, 64 + 1), 255);  // 'A' column 1 has dot 0
    Free(t);
}

TEST_F(Textures, MalformedFilesAreRefusedWithTheirMessage)
{
    const std::string px4 = Repeat("\x11\x22\x33", 4); // 2 x 2 RGB
    auto file = [&](const Header &h, const std::string &frames) { return HeaderBytes(h) + frames; };
    // The default header describes a valid 2 x 2 RGB picture with one frame. The variants below
    // change only what their case is about, so a refusal can be traced to that change.
    Header ok;
    Header v2;
    v2.version = 2;
    Header magic;
    magic.magic = "K2TX";
    Header w0;
    w0.width = 0;
    Header wNeg;
    wNeg.width = -4;
    Header hHuge;
    hHuge.height = 1 << 30;
    Header bigArea;
    // Both sides are positive and far below the huge height above, but the picture would need
    // 32768 * 32768 * 3 = 3221225472 bytes, more than an int can hold.
    bigArea.width = 32768;
    bigArea.height = 32768;
    Header bppMismatch;
    bppMismatch.format = GL_RGBA;
    Header bpp0;
    bpp0.bpp = 0;
    Header unknownFormat;
    unknownFormat.format = 0x1234;
    Header frames0;
    frames0.frames = 0;
    Header frames2;
    // These headers promise more frames than the file can deliver, so the loader has already
    // accepted one or two good frames when it fails.
    frames2.frames = 2;
    Header frames3;
    frames3.frames = 3;
    Header badComponents;
    badComponents.components = 9;
    Header badCompressed;
    badCompressed.compressed = 0xDEAD;
    // Pictures here have 4 pixels, which decides the packet cases: 0x83 is a run of 4 and fits
    // exactly, 0x84 is a run of 5 and goes past the end, and 0x82 leaves one pixel unset. The
    // optional third argument of FrameBytes replaces the true stored size with a false one.
    struct Case {
        const char *what;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"empty", "", "^3Cannot load"},
        {"shorter than a header", HeaderBytes(ok).substr(0, 20), "^3Bad header in"},
        {"magic", file(magic, FrameBytes(0, px4)), "^3Bad header in"},
        {"version 2", file(v2, FrameBytes(0, px4)), "^3Bad version number in"},
        {"width 0", file(w0, FrameBytes(0, px4)), "^3Bad header in"},
        {"negative width", file(wNeg, FrameBytes(0, px4)), "^3Bad header in"},
        {"huge height", file(hHuge, FrameBytes(0, px4)), "^3Bad header in"},
        {"huge area", file(bigArea, FrameBytes(0, px4)), "^3Bad header in"},
        {"bytes per pixel not the format's", file(bppMismatch, FrameBytes(0, px4)), "^3Bad header in"},
        {"bytes per pixel 0", file(bpp0, FrameBytes(0, px4)), "^3Bad header in"},
        {"unknown pixel format", file(unknownFormat, FrameBytes(0, px4)), "^3Bad header in"},
        {"no frames", file(frames0, ""), "^3Bad header in"},
        {"components", file(badComponents, FrameBytes(0, px4)), "^3Bad header in"},
        {"compressed format", file(badCompressed, FrameBytes(0, px4)), "^3Bad header in"},
        {"no frame record", file(ok, ""), "^3Cannot decompress"},
        {"cut frame record", file(ok, FrameBytes(0, px4).substr(0, 3)), "^3Cannot decompress"},
        {"negative stored size", file(ok, FrameBytes(0, px4, -1000)), "^3Cannot decompress"},
        {"stored size past the end", file(ok, FrameBytes(0, px4, 4000)), "^3Cannot decompress"},
        {"raw frame too short", file(ok, FrameBytes(0, px4.substr(0, 11))), "^3Cannot decompress"},
        {"second frame missing", file(frames2, FrameBytes(0, px4)), "^3Cannot decompress"},
        {"third frame undecodable", file(frames3, FrameBytes(0, px4) + FrameBytes(1, "\x83\x11\x22\x33") +
                                                      FrameBytes(2, px4)),
         "^3Cannot decompress"},
        {"unknown compression", file(ok, FrameBytes(2, px4)), "^3Cannot decompress"},
        {"run longer than the image", file(ok, FrameBytes(1, "\x84\x11\x22\x33")), "^3Cannot decompress"},
        {"literal longer than the image", file(ok, FrameBytes(1, "\x04" + Repeat("\x11\x22\x33", 5))),
         "^3Cannot decompress"},
        {"literal cut by the end", file(ok, FrameBytes(1, "\x03" + Repeat("\x11\x22\x33", 2))), "^3Cannot decompress"},
        {"run pixel cut by the end", file(ok, FrameBytes(1, std::string("\x83\x11", 2))), "^3Cannot decompress"},
        {"too few pixels", file(ok, FrameBytes(1, "\x82\x11\x22\x33")), "^3Cannot decompress"},
    };
    for (const Case &c : cases) {
        Write("bad", c.bytes);
        // The console keeps the text of earlier cases, so only what is printed after this mark
        // counts for the current one.
        size_t mark = host.Mark();
        re_texture_t t{};
        int gw = -1, gh = -1;
        // A full copy of the counters, taken before the load, so that a refused texture can be
        // shown to leave both totals as they were.
        const re_texcounters_t counted = r_textureCounters;
        EXPECT_FALSE(R_LoadTexture("bad", &t, 0, &gw, &gh)) << c.what;
        // The frames uploaded before the bad one are not counted: "default" takes the texture's place.
        EXPECT_EQ(r_textureCounters.globalBytes, counted.globalBytes) << c.what;
        EXPECT_EQ(r_textureCounters.globalTexels, counted.globalTexels) << c.what;
        EXPECT_NE(host.Since(mark).find(std::string(c.message) + " texture: \"textures/bad.k2t\"\n"),
                  std::string::npos)
            << c.what << ": " << host.Since(mark);
        // A refused load must hand back an empty record. Nothing is freed here, so anything left
        // in it would leak.
        EXPECT_EQ(t.frames, nullptr) << c.what;
        EXPECT_EQ(t.name, nullptr) << c.what;
        uint8_t *pixels = nullptr;
        int w, h, b;
        // The image reader decodes the first frame only.
        bool firstFrameReads =
            strcmp(c.what, "second frame missing") == 0 || strcmp(c.what, "third frame undecodable") == 0;
        // The reader's result and its pixel pointer must agree: on failure the pointer stays null
        // and the free below does nothing, and on success the caller owns the pixels.
        EXPECT_EQ(R_LoadTextureImage("bad", &w, &h, &b, 0, &pixels), firstFrameReads) << c.what;
        EXPECT_EQ(pixels != nullptr, firstFrameReads);
        free(pixels);
    }
    // Checked once after the whole table, because GL keeps an error flag until it is read; an
    // error raised by any refused load would still be visible here.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Textures, CubeMapsNeedSixSquareFacesWithoutMipmaps)
{
    Header six;
    six.frames = 6;
    Header five;
    five.frames = 5;
    Header wide;
    wide.frames = 6;
    // Makes each face 4 x 2, which is why the matching faces below carry 8 pixels: the frames
    // themselves are complete and only the shape is wrong.
    wide.width = 4;
    std::string faces;
    // The red channel is 0, 40, 80 and so on up to 200, so two swapped faces cannot pass the
    // comparison further down.
    for (int f = 0; f < 6; f++)
        faces += FrameBytes(0, Repeat(std::string{char(f * 40), char(1), char(2)}, 4));
    std::string wideFaces;
    for (int f = 0; f < 6; f++)
        wideFaces += FrameBytes(0, Repeat("\x01\x02\x03", 8));
    struct Case {
        std::string bytes;
        int flags;
        const char *message;
    } cases[] = {
        {HeaderBytes(five) + faces.substr(0, faces.size() / 6 * 5), TEX_CUBEMAP, "^3Cubemap texture must contain 6 frames"},
        {HeaderBytes(six) + faces, TEX_CUBEMAP | TEX_MIPMAP, "^3Cubemap texture cannot be mipmapped"},
        {HeaderBytes(wide) + wideFaces, TEX_CUBEMAP, "^3Bad header in texture"},
    };
    for (const Case &c : cases) {
        Write("cube", c.bytes);
        size_t mark = host.Mark();
        re_texture_t t{};
        EXPECT_FALSE(R_LoadTexture("cube", &t, c.flags, nullptr, nullptr));
        EXPECT_NE(host.Since(mark).find(std::string(c.message) + ": \"textures/cube.k2t\"\n"), std::string::npos)
            << host.Since(mark);
    }
    Write("cube", HeaderBytes(six) + faces);
    re_texture_t t{};
    ASSERT_TRUE(R_LoadTexture("cube", &t, TEX_CUBEMAP | TEX_NO_CORRECTION, nullptr, nullptr)) << host.console;
    // Six frames in the file become a single GL name, because a cube map is one texture with six
    // faces.
    EXPECT_EQ(t.frameCount, 1);
    GL_BindTextureCube(t.frames[0]);
    // The six face targets are consecutive GL constants starting at positive X, so this also fixes
    // the order of frames in the file: +X, -X, +Y, -Y, +Z, -Z.
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(Texels(GL_RGB, 3, 0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f),
                  Repeat(std::string{char(f * 40), char(1), char(2)}, 4))
            << "face " << f;
    GL_BindTextureCube(0);
    Free(t);
}

TEST_F(Textures, PathsGetTheFolderAndOneExtension)
{
    Header h;
    std::string file = HeaderBytes(h) + FrameBytes(0, Repeat("\x01\x02\x03", 4));
    Write("named", file);
    // This copy lies beside the textures folder, so it can be found only when TEX_PATH stops the
    // loader from adding that folder.
    testutil::WriteFile(dir.path + "/base/elsewhere.k2t", file);
    struct Case {
        const char *name;
        int flags;
        bool loads;
        std::string line;
    } cases[] = {
        {"named", 0, true, "Loading: \"textures/named.k2t\"\n"},
        {"named.k2t", 0, true, "Loading: \"textures/named.k2t\"\n"},
        {"elsewhere", TEX_PATH, true, "Loading: \"elsewhere.k2t\"\n"},
        {"missing", 0, false, "^3Cannot load texture: \"textures/missing.k2t\"\n"},
        {nullptr, 0, false, ""},
    };
    // The last table entry is filled in here because its name is built at run time. longName must
    // live as long as the table, which keeps only a pointer to its characters.
    std::string longName(400, 'n');
    cases[4].name = longName.c_str();
    // The path is cut at 259 characters: 9 for "textures/" and 250 of the name. That leaves no
    // room for the extension, so the expected message ends without ".k2t".
    cases[4].line = "^3Cannot load texture: \"textures/" + std::string(259 - 9, 'n') + "\"\n";
    for (const Case &c : cases) {
        size_t mark = host.Mark();
        re_texture_t t{};
        EXPECT_EQ(R_LoadTexture(c.name, &t, c.flags, nullptr, nullptr), c.loads) << c.name;
        EXPECT_NE(host.Since(mark).find(c.line), std::string::npos) << host.Since(mark);
        Free(t);
    }
}

TEST_F(Textures, PackerMatchesTheLayoutsCases)
{
    // 200 equal pixels: a full run and a run of 72.
    std::vector<uint8_t> same(R_RLEPackBound(3, 200));
    for (int i = 0; i < 200; i++)
        memcpy(&same[i * 3], "\x05\x06\x07", 3);
    // The packer works in place, reading pixels from the buffer and writing packets over them, so
    // the buffer has the bound's size and not the picture's. Here 200 pixels split into 128 and
    // 72: 0x80 | 127 is FF and 0x80 | 71 is C7, each followed by one pixel, 8 bytes in all.
    ASSERT_EQ(R_RLEPack(3, 200, same.data()), 8);
    EXPECT_EQ(std::vector<uint8_t>(same.begin(), same.begin() + 8),
              (std::vector<uint8_t>{0xFF, 5, 6, 7, 0xC7, 5, 6, 7}));
    std::vector<uint8_t> back(600);
    ASSERT_TRUE(R_RLEUnpack(3, same.data(), 8, back.data(), 600));
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(memcmp(&back[i * 3], "\x05\x06\x07", 3), 0);

    // 300 different pixels: literal packets of 128, 128 and 44.
    for (int bpp = 1; bpp <= 4; bpp++) {
        std::vector<uint8_t> px(R_RLEPackBound(bpp, 300));
        // Only neighbouring pixels matter for runs. With one byte per pixel the values repeat
        // after 256, but no two adjacent ones are equal, so no run can form.
        for (int i = 0; i < 300; i++)
            for (int b = 0; b < bpp; b++)
                px[i * bpp + b] = uint8_t(b == 0 ? i : i >> 8);
        // Packing overwrites the pixels, so the comparison needs its own copy.
        std::vector<uint8_t> original(px.begin(), px.begin() + 300 * bpp);
        // Pixels that never repeat cost one extra byte per packet, so the packed data is 3 bytes
        // longer than the picture. The packet bytes sit at 0, 1 + 128 * bpp and 2 + 256 * bpp and
        // hold the counts minus one: 127, 127 and 43.
        ASSERT_EQ(R_RLEPack(bpp, 300, px.data()), 300 * bpp + 3) << bpp;
        EXPECT_EQ(px[0], 127);
        EXPECT_EQ(px[1 + 128 * bpp], 127);
        EXPECT_EQ(px[2 + 256 * bpp], 43);
        std::vector<uint8_t> out(300 * bpp);
        ASSERT_TRUE(R_RLEUnpack(bpp, px.data(), 300 * bpp + 3, out.data(), 300 * bpp));
        EXPECT_EQ(out, original);
    }
}

// Patterns that make runs split literal packets; the packed size must stay inside the bound
// for every pixel size (the buffer is exactly the bound, so an overrun shows under ASan).
TEST_F(Textures, PackerStaysInsideItsBoundAndRoundTrips)
{
    // The pixel functions capture nothing, so they convert to plain function pointers. "Pairs and
    // singles" yields 0, 0, 1, 2, 2, 3: a run of two between lone pixels, over and over. "129
    // equal" is one more than a packet can hold, which leaves a single pixel behind a full run.
    // "Noise" keeps the top three bits of a product, so its values are 0 to 7 and short runs turn
    // up irregularly.
    struct Pattern {
        const char *what;
        int (*pixel)(int i);
    } patterns[] = {
        {"pairs and singles", [](int i) { return (i / 3) * 2 + (i % 3 == 2); }},
        {"pairs", [](int i) { return i / 2; }},
        {"one long run", [](int) { return 9; }},
        {"129 equal then singles", [](int i) { return i < 129 ? 0 : i; }},
        {"alternating", [](int i) { return i & 1; }},
        {"noise", [](int i) { return int((unsigned(i) * 2654435761u) >> 29); }},
    };
    for (const Pattern &p : patterns)
        for (int bpp = 1; bpp <= 4; bpp++)
            for (int count : {1, 2, 3, 127, 128, 129, 1000}) {
                std::vector<uint8_t> px(R_RLEPackBound(bpp, count));
                for (int i = 0; i < count; i++)
                    for (int b = 0; b < bpp; b++)
                        px[i * bpp + b] = uint8_t(p.pixel(i) >> (8 * b));
                std::vector<uint8_t> original(px.begin(), px.begin() + count * bpp);
                int packed = R_RLEPack(bpp, count, px.data());
                ASSERT_LE(packed, R_RLEPackBound(bpp, count)) << p.what << " bpp " << bpp << " n " << count;
                std::vector<uint8_t> out(count * bpp);
                ASSERT_TRUE(R_RLEUnpack(bpp, px.data(), packed, out.data(), count * bpp)) << p.what;
                ASSERT_EQ(out, original) << p.what << " bpp " << bpp << " n " << count;
            }
}

TEST_F(Textures, SizeLimitKeepsTheAspectAndNeverReachesZero)
{
    // Both sides shrink by the same factor until the larger one fits the smaller of the two
    // limits: 4096 x 1024 under 1024 becomes 1024 x 256. A side that would fall below one texel
    // stays at 1, as in 4096 x 1. A variable of 0 or less sets no limit, leaving the hardware's,
    // and TEX_HW_SIZE_LIMIT ignores the variable altogether.
    struct Case {
        int width, height;
        const char *maxSize;
        int hardwareMax;
        int flags;
        int expectW, expectH;
    } cases[] = {
        {4096, 1024, "1024", 8192, 0, 1024, 256},
        {4096, 1024, "2048", 1024, 0, 1024, 256},
        {4096, 1024, "1024", 8192, TEX_HW_SIZE_LIMIT, 4096, 1024},
        {1024, 4096, "512", 8192, 0, 128, 512},
        {4096, 1, "1024", 8192, 0, 1024, 1},
        {4096, 1024, "0", 8192, 0, 4096, 1024},
        {4096, 1024, "-1", 2048, 0, 2048, 512},
    };
    // glConfig is global, and the loop changes only the recorded hardware limit, not the context's
    // real one. The value is put back after the last case.
    const int savedMax = glConfig.maxTextureSize;
    for (const Case &c : cases) {
        Header h;
        h.width = c.width;
        h.height = c.height;
        h.bpp = 1;
        h.format = GL_LUMINANCE;
        h.components = 1;
        h.compressed = GL_COMPRESSED_LUMINANCE_ARB;
        std::string rle;
        // Each pass adds a two byte run packet for up to 128 grey pixels, so the 4096 x 1024
        // picture takes 65536 bytes on disk instead of 4 MB. The last packet covers what is left,
        // which matters for sizes that 128 does not divide.
        for (int left = c.width * c.height; left > 0; left -= 128)
            rle += std::string{char(0x80 | ((left < 128 ? left : 128) - 1)), char(200)};
        Write("big", HeaderBytes(h) + FrameBytes(1, rle));
        host.Set("r_maxTextureSize", c.maxSize);
        glConfig.maxTextureSize = c.hardwareMax;
        re_texture_t t{};
        ASSERT_TRUE(R_LoadTexture("big", &t, TEX_NO_CORRECTION | c.flags, nullptr, nullptr)) << host.console;
        GL_BindTexture2D(t.frames[0]);
        int w = 0, hh = 0;
        LevelSize(0, &w, &hh);
        EXPECT_EQ(w, c.expectW) << c.width << "x" << c.height << " limit " << c.maxSize;
        EXPECT_EQ(hh, c.expectH) << c.width << "x" << c.height << " limit " << c.maxSize;
        EXPECT_EQ(t.width, c.width); // the record keeps the file's size
        // Memory follows the uploaded size at one byte per texel, 1024 * 256 = 262144 in the first
        // case, although width and height in the record still describe the file.
        EXPECT_EQ(t.memory, c.expectW * c.expectH);
        Free(t);
    }
    glConfig.maxTextureSize = savedMax;
}

TEST_F(Textures, DetailFlagsGreyTheSmallMipLevels)
{
    Header h;
    h.width = h.height = 256;
    std::string rle;
    // 256 * 256 pixels are exactly 512 full runs of 128, so no shorter packet is needed at the
    // end.
    for (int left = 256 * 256; left > 0; left -= 128)
        rle += "\xFF\xC8\x32\x0A"; // (200, 50, 10)
    Write("detail", HeaderBytes(h) + FrameBytes(1, rle));
    re_texture_t t{};
    ASSERT_TRUE(R_LoadTexture("detail", &t, 0x000B, nullptr, nullptr)) << host.console;
    EXPECT_TRUE(t.mipmapped);
    GL_BindTexture2D(t.frames[0]);
    // The picture has one colour, so averaging leaves it unchanged on every level and any
    // difference must come from the greying. Levels 2 to 7, 64 down to 2 pixels wide, turn grey;
    // levels 0 and 1 and the single pixel of level 8 keep the file's colour.
    for (int level = 0; level <= 8; level++) {
        int side = 256 >> level;
        std::string expect = Repeat(level >= 2 && level <= 7 ? "\x80\x80\x80" : "\xC8\x32\x0A", side * side);
        EXPECT_EQ(Texels(GL_RGB, 3, level), expect) << "level " << level << " (" << side << " pixels)";
    }
    Free(t);
}

TEST_F(Textures, FramesGetOneNameEachAndBindByTheFloorOfTheFrame)
{
    Header h;
    h.frames = 3;
    h.rate = 10;
    std::string frames;
    for (int f = 0; f < 3; f++)
        frames += FrameBytes(0, Repeat(std::string{char(10 * f + 1), char(2), char(3)}, 4));
    Write("anim", HeaderBytes(h) + frames);
    re_texture_t t{};
    ASSERT_TRUE(R_LoadTexture("anim", &t, TEX_NO_CORRECTION, nullptr, nullptr));
    ASSERT_EQ(t.frameCount, 3);
    EXPECT_EQ(t.frameRate, 10);
    // Positions are fractional and cut down, not rounded: 1.99 still shows frame 1 and 2.5 shows
    // frame 2. The red values 1, 11 and 21 tell the frames apart when the texels are read.
    for (float position : {0.0f, 1.0f, 1.99f, 2.5f}) {
        t.currentFrame = position;
        R_BindTexture(&t);
        GLint bound = 0;
        // Asks GL itself what is bound, so the check does not depend on the renderer's own record
        // of bindings.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((unsigned)bound, t.frames[int(position)]) << position;
        EXPECT_EQ(R_GetTextureFrame(&t), t.frames[int(position)]);
        EXPECT_EQ(Texels(GL_RGB, 3), Repeat(std::string{char(10 * int(position) + 1), char(2), char(3)}, 4));
    }

    size_t mark = host.Mark();
    uint8_t *pixels = nullptr;
    int w = 0, hh = 0, bpp = 0;
    // The image reader hands back one picture, so an animated file gives its first frame and
    // exactly one warning. The pixels belong to the caller, who frees them below.
    ASSERT_TRUE(R_LoadTextureImage("anim", &w, &hh, &bpp, TEX_NO_CORRECTION, &pixels));
    EXPECT_EQ(CountOf(host.Since(mark), "^3WARNING: using the first frame in \"textures/anim.k2t\", ignoring the rest\n"),
              1u);
    // Checks both sides in one comparison: 2 * 10 + 2 is 22.
    EXPECT_EQ(w * 10 + hh, 22);
    EXPECT_EQ(bpp, 3);
    EXPECT_EQ(std::string((char *)pixels, 12), Repeat("\x01\x02\x03", 4));
    free(pixels);
    Free(t);
}

TEST_F(Textures, LightmapWriterRoundTripsThroughTheImageReader)
{
    // The first 100 pixels are equal and the remaining 85 change from one to the next, so the
    // writer has to produce both runs and literal packets. 37 * 5 is 185 pixels, more than one
    // packet can hold.
    std::string rgba;
    for (int i = 0; i < 37 * 5; i++)
        rgba += i < 100 ? std::string("\x10\x20\x30\x40", 4) : std::string{char(i), char(i * 3), char(7), char(255)};
    R_WriteLightmap("maps/lm", 37, 5, (const uint8_t *)rgba.data());
    ASSERT_TRUE(testutil::FileExists(dir.path + "/base/textures/maps/lm.k2t"));
    uint8_t *pixels = nullptr;
    int w = 0, h = 0, bpp = 0;
    ASSERT_TRUE(R_LoadTextureImage("maps/lm", &w, &h, &bpp, TEX_NO_CORRECTION, &pixels)) << host.console;
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(bpp, 4);
    EXPECT_EQ(std::string((char *)pixels, rgba.size()), rgba);
    free(pixels);
    // The header is the layout's: RGBA, components 4, compressed RGBA, one frame at rate 1.
    std::string file = Scramble(testutil::ReadFile(dir.path + "/base/textures/maps/lm.k2t").substr(0, 28));
    // Scrambling the stored header a second time gives the plain bytes back. Offset 13 skips
    // magic, version, width and height (4+1+4+4); the fields after it are compared as one string.
    EXPECT_EQ(file.substr(13), std::string("\x04", 1) + Le32(GL_RGBA) + "\x04" + Le32(GL_COMPRESSED_RGBA_ARB) + "\x01" +
                                   Le32(1));
}

TEST_F(Textures, ReloadFromMemoryTakesAnyRowWidthAndLeavesDefaultAlone)
{
    // A record that fell back to "default" shares its GL name.
    re_texture_t t = r_defaultTexture;
    // Three RGB pixels make rows of 9 bytes, which is not a multiple of 4, so an upload that
    // assumed GL's default row padding would shift the second and third row.
    const std::string image = "\x01\x02\x03\x04\x05\x06\x07\x08\x09" "\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12"
                              "\x13\x14\x15\x16\x17\x18\x19\x1A\x1B";
    int levelTexels = r_textureCounters.levelTexels;
    R_ReloadTextureFromMemory(&t, 3, 3, 3, (const uint8_t *)image.data(), TEX_NO_CORRECTION);
    // The record began as a copy of the default one, pointers included. The reload must give it
    // its own frame array, GL name and name string, otherwise it would overwrite the shared image
    // and the Free at the end would delete it.
    ASSERT_NE(t.frames, r_defaultTexture.frames);
    EXPECT_NE(t.frames[0], r_defaultTexture.frames[0]);
    EXPECT_NE(t.name, r_defaultTexture.name);
    GL_BindTexture2D(t.frames[0]);
    EXPECT_EQ(Texels(GL_RGB, 3), image);
    EXPECT_EQ(t.memory, 27);
    // The 9 texels go to the level total, although the fixture opened a global pass.
    EXPECT_EQ(r_textureCounters.levelTexels - levelTexels, 9);
    GL_BindTexture2D(r_defaultTexture.frames[0]);
    EXPECT_EQ(uint8_t(Texels(GL_RGB, 3)[0]), 255); // still the checkerboard

    // A second reload replaces the texture's own image and its counted size.
    R_ReloadTextureFromMemory(&t, 1, 2, 4, (const uint8_t *)"\x09\x08\x07\x06\x05\x04\x03\x02", TEX_NO_CORRECTION);
    GL_BindTexture2D(t.frames[0]);
    EXPECT_EQ(Texels(GL_RGBA, 4), "\x09\x08\x07\x06\x05\x04\x03\x02");
    // The total is now 2 above the start, not 11: the 9 texels of the replaced image are taken off
    // before the new 1 x 2 picture is counted.
    EXPECT_EQ(r_textureCounters.levelTexels - levelTexels, 2);
    EXPECT_EQ(t.width * 10 + t.height, 12);
    Free(t);
}

TEST_F(Textures, BuiltInsAndPlaceholders)
{
    struct Case {
        const re_texture_t *t;
        const char *name;
        int size;
        GLenum format;
        int bpp;
        // Values with zero bytes are given an explicit length in the table, because a plain
        // literal would stop at the first zero and compare too little.
        std::string first; // the first texel row's first pixels
        bool mipmapped;
    } cases[] = {
        {&r_defaultTexture, "default", 32, GL_RGB, 3, std::string("\xFF\x00\xFF", 3), true},
        {&r_defaultNormalTexture, "default_n", 32, GL_RGBA, 4, "\x80\x80\xFF\x20", true},
        {&r_whiteTexture, "white", 8, GL_RGBA, 4, "\xFF\xFF\xFF\xFF", false},
        {&r_blackTexture, "black", 8, GL_RGBA, 4, std::string(4, '\0'), false},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(c.t->name, c.name);
        EXPECT_EQ(c.t->frameCount, 1);
        EXPECT_EQ(c.t->mipmapped, c.mipmapped) << c.name;
        GL_BindTexture2D(c.t->frames[0]);
        std::string px = Texels(c.format, c.bpp);
        ASSERT_EQ(px.size(), size_t(c.size * c.size * c.bpp)) << c.name;
        EXPECT_EQ(px.substr(0, c.first.size()), c.first) << c.name;
    }
    GL_BindTexture2D(r_defaultTexture.frames[0]);
    // The squares are 16 pixels wide: in row 0 the colour changes between x 15 and 16, and at (16,
    // 16), one square across and one up, it is magenta again.
    std::string checker = Texels(GL_RGB, 3);
    EXPECT_EQ(checker.substr(15 * 3, 6), std::string("\xFF\x00\xFF\x00\x00\x00", 6)); // x 15 and 16 of row 0
    EXPECT_EQ(checker.substr((16 * 32 + 16) * 3, 3), std::string("\xFF\x00\xFF", 3));
    EXPECT_NE(r_discTexture, 0u);
    // default 3072 + default_n 4096 + white 256 + black 256 + disc 8192, next to the cube map.
    EXPECT_GE(r_textureCounters.globalBytes, 3072 + 4096 + 256 + 256 + 8192);

    re_texture_t p{};
    R_CreatePlaceholderTexture("#shadow", &p);
    EXPECT_STREQ(p.name, "#shadow");
    // 1 * 10 + 1 is 11: the placeholder is a single texel. It takes one byte and reads back as
    // black.
    EXPECT_EQ(p.width * 10 + p.height, 11);
    EXPECT_EQ(p.memory, 1);
    GL_BindTexture2D(p.frames[0]);
    EXPECT_EQ(Texels(GL_LUMINANCE, 1), std::string(1, '\0'));
    Free(p);

    size_t mark = host.Mark();
    R_Texels_f();
    // The expected line is built from the live counters, because the total depends on everything
    // loaded so far. For the memory line only its text and its place after the texel count are
    // checked, not the amount.
    char line[64];
    snprintf(line, sizeof(line), "%u uploaded texels\n",
             unsigned(r_textureCounters.globalTexels + r_textureCounters.levelTexels));
    EXPECT_TRUE(ContainsInOrder(host.Since(mark), {line, " Mb of texture memory used\n"})) << host.Since(mark);
}

} // namespace
