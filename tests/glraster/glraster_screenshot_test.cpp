// Screenshots and read-back on offscreen Mesa windows: shot numbering over existing files,
// a frame byte-exact in the TGA, scaled reads, window widths that are not a multiple of 4,
// the last finished frame after the swap, and files that cannot be written.
#include "gl_extensions.h"
#include "gl_init.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_screenshot.h"
#include "renderer_fixture.h"
#include <GL/gl.h>
#include <sys/stat.h>

using Shots = RendererWithFiles;

// One loading frame, swapped: the window cleared to black and a rectangle of a colour.
static void DrawFrame(float r, float g, float b, int x, int y, int w, int h)
{
    RE_BeginFrame(16, 0, true);
    cRenderBatch *b2 = RB_Get2DBatch();
    b2->SetState(0);
    b2->SetTexture(0);
    b2->Begin(GL_QUADS);
    const float xs[4] = {(float)x, (float)(x + w), (float)(x + w), (float)x};
    const float ys[4] = {(float)y, (float)y, (float)(y + h), (float)(y + h)};
    for (int i = 0; i < 4; i++) {
        b2->Color4f(r, g, b, 1);
        b2->TexCoord2f(0, 0);
        b2->Vertex2f(xs[i], ys[i]);
    }
    RE_EndFrame(true);
}

static std::string FileBytes(const std::string &path)
{
    return testutil::ReadFile(path);
}

// Takes a screenshot; the name it wrote ("" when none). The number is kept for the whole run,
// so tests in one process follow each other's numbers.
static std::string Shoot(RendererHost &host)
{
    host.console.clear();
    R_ScreenShot_f();
    const std::string prefix = "Wrote ";
    if (host.console.compare(0, prefix.size(), prefix) || host.console.back() != '\n')
        return "";
    return host.console.substr(prefix.size(), host.console.size() - prefix.size() - 1);
}

// The first shot of a run after existing files is covered end to end (a fresh process).
TEST_F(Shots, NumberingSkipsExistingFilesAndNeverGoesBack)
{
    for (int i = 0; i < 5; i++)
        testutil::WriteFile(Path("screenshots/shot000" + std::to_string(i) + ".tga"), "old");
    DrawFrame(0, 0, 0, 0, 0, 0, 0);
    std::string first = Shoot(host);
    ASSERT_EQ(first.size(), 24u) << host.console;
    int n = atoi(first.c_str() + 16);
    EXPECT_GE(n, 5);
    char next[R_SHOTNAME_SIZE], after[R_SHOTNAME_SIZE];
    R_ShotName(n + 1, next);
    R_ShotName(n + 2, after);
    testutil::WriteFile(Path(next), "someone else's");
    unlink(Path("screenshots/shot0000.tga").c_str());
    EXPECT_EQ(Shoot(host), after) << "a taken number is skipped, a freed early one not reused";
    EXPECT_EQ(FileBytes(Path(next)), "someone else's");

    char name[R_SHOTNAME_SIZE];
    struct Case {
        int number;
        const char *name;
    } cases[] = {{0, "screenshots/shot0000.tga"}, {42, "screenshots/shot0042.tga"},
                 {9998, "screenshots/shot9998.tga"}, {10000, "screenshots/shot9999.tga"},
                 {-3, "screenshots/shot9999.tga"}};
    for (const Case &c : cases) {
        R_ShotName(c.number, name);
        EXPECT_STREQ(name, c.name);
    }
}

TEST_F(Shots, TheFrameIsByteExactInTheTGA)
{
    // Drawn, swapped: the screenshot comes from the finished frame, not the undefined back buffer.
    DrawFrame(1.0f, 0.8f, 0.4f, 10, 20, 30, 40);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT); // scribble over the back buffer after the swap
    std::string name = Shoot(host);
    ASSERT_NE(name, "") << host.console;
    std::string tga = FileBytes(Path(name));
    ASSERT_EQ(tga.size(), 18u + 320 * 240 * 3);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 320 & 0xFF, 320 >> 8, 240, 0, 24, 0};
    EXPECT_EQ(tga.substr(0, 18), std::string((const char *)header, 18));
    // Rows from the bottom; the rectangle spans window rows 20..59 from the top.
    // The batch truncates colours to bytes.
    const uint8_t rect[3] = {(uint8_t)(0.4f * 255), (uint8_t)(0.8f * 255), 255}; // blue, green, red
    std::string expected;
    for (int row = 0; row < 240; row++) {
        int fromTop = 239 - row;
        for (int x = 0; x < 320; x++) {
            bool inside = x >= 10 && x < 40 && fromTop >= 20 && fromTop < 60;
            const uint8_t black[3] = {0, 0, 0};
            expected.append((const char *)(inside ? rect : black), 3);
        }
    }
    EXPECT_TRUE(tga.substr(18) == expected) << "pixels differ";
}

TEST_F(Shots, AFileThatCannotBeWrittenSaysSo)
{
    DrawFrame(0, 0, 0, 0, 0, 0, 0);
    // A folder where the file should go: it cannot be opened for writing.
    char name[R_SHOTNAME_SIZE];
    std::string first = Shoot(host);
    ASSERT_NE(first, "");
    R_ShotName(atoi(first.c_str() + 16) + 1, name);
    testutil::MakeDirs(Path(name));
    // FS_FileExists answers for files only, so the name is chosen and the open fails.
    std::string second = Shoot(host);
    EXPECT_EQ(second, "");
    EXPECT_EQ(host.console, std::string("ScreenShot: Couldn't write ") + name + "\n");
}

struct WideShots : Shots {
    WideShots()
    {
        windowWidth = 512;
        windowHeight = 384;
    }
};

TEST_F(WideShots, ASmallerReadIsScaledNotCropped)
{
    // Left half red, right half blue.
    RE_BeginFrame(16, 0, true);
    cRenderBatch *b2 = RB_Get2DBatch();
    b2->SetState(0);
    b2->SetTexture(0);
    for (int half = 0; half < 2; half++) {
        b2->Begin(GL_QUADS);
        const float x0 = half * 256.0f, xs[4] = {x0, x0 + 256, x0 + 256, x0}, ys[4] = {0, 0, 384, 384};
        for (int i = 0; i < 4; i++) {
            b2->Color4f(half ? 0 : 1, 0, half ? 1 : 0, 1);
            b2->TexCoord2f(0, 0);
            b2->Vertex2f(xs[i], ys[i]);
        }
    }
    RE_EndFrame(true);
    std::vector<uint8_t> out(256 * 256 * 3);
    ASSERT_TRUE(RE_ReadScreen(256, 256, out.data(), false));
    const uint8_t *left = &out[(128 * 256 + 10) * 3], *right = &out[(128 * 256 + 245) * 3];
    EXPECT_EQ((std::vector<int>{left[0], left[1], left[2]}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ((std::vector<int>{right[0], right[1], right[2]}), (std::vector<int>{0, 0, 255}));
    // The window's own size, blue first, whether or not GL_EXT_bgra is there.
    for (bool bgra : {true, false}) {
        bool saved = glCaps.bgra;
        glCaps.bgra = bgra;
        std::vector<uint8_t> full(512 * 384 * 3);
        ASSERT_TRUE(RE_ReadScreen(512, 384, full.data(), true));
        glCaps.bgra = saved;
        EXPECT_EQ((std::vector<int>{full[0], full[1], full[2]}), (std::vector<int>{0, 0, 255})) << bgra;
        const uint8_t *r = &full[(100 * 512 + 400) * 3];
        EXPECT_EQ((std::vector<int>{r[0], r[1], r[2]}), (std::vector<int>{255, 0, 0})) << bgra;
    }
    EXPECT_FALSE(RE_ReadScreen(0, 10, out.data(), false));
    EXPECT_FALSE(RE_ReadScreen(10, 10, nullptr, false));
}

struct OddShots : Shots {
    OddShots()
    {
        windowWidth = 322; // rows of 966 bytes: not a multiple of 4
        windowHeight = 50;
    }
};

TEST_F(OddShots, RowsHaveNoPadding)
{
    DrawFrame(1, 1, 1, 321, 0, 1, 50); // the last column white
    std::vector<uint8_t> out(322 * 50 * 3 + 16, 0xAB);
    ASSERT_TRUE(RE_ReadScreen(322, 50, out.data(), false));
    for (int row : {0, 25, 49}) {
        const uint8_t *last = &out[(row * 322 + 321) * 3], *before = last - 3;
        EXPECT_EQ(last[0] + last[1] + last[2], 3 * 255) << row;
        EXPECT_EQ(before[0] + before[1] + before[2], 0) << row;
    }
    for (size_t i = 322 * 50 * 3; i < out.size(); i++)
        EXPECT_EQ(out[i], 0xAB) << "written past the end at " << i;
    std::string name = Shoot(host);
    ASSERT_NE(name, "") << host.console;
    EXPECT_EQ(FileBytes(Path(name)).size(), 18u + 322 * 50 * 3);
}

// Whatever alignment other code left behind, the read-back and its scaling take tight rows.
TEST_F(OddShots, ReadBackSetsTightAlignmentItself)
{
    DrawFrame(1, 1, 1, 321, 0, 1, 50);
    std::vector<uint8_t> full(322 * 50 * 3 + 16, 0xAB), half(161 * 25 * 3 + 16, 0xAB);
    for (bool scaled : {false, true}) {
        SCOPED_TRACE(scaled ? "scaled" : "window size");
        glPixelStorei(GL_PACK_ALIGNMENT, 8);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        std::vector<uint8_t> &out = scaled ? half : full;
        const int w = scaled ? 161 : 322, h = scaled ? 25 : 50;
        ASSERT_TRUE(RE_ReadScreen(w, h, out.data(), false));
        for (int row : {0, h / 2, h - 1}) {
            const uint8_t *last = &out[(size_t)(row * w + w - 1) * 3], *before = last - 6;
            EXPECT_GT(last[0] + last[1] + last[2], 3 * 100) << row;
            EXPECT_EQ(before[0] + before[1] + before[2], 0) << row;
        }
        for (size_t i = (size_t)w * h * 3; i < out.size(); i++)
            ASSERT_EQ(out[i], 0xAB) << "written past the end at " << i;
    }
}
