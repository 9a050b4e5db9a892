// 2D drawing, the screen fade and text on a real GL context: the 2D batch's records and
// vertices for the layouts and metrics, and frames read back for filled rectangles, pictures,
// mirroring, scissor edges, blend modes and a nearest-filtered glyph.
#include "filesystem.h"
#include "fscallbacks.h"
#include "gl_init.h"
#include "gl_state.h"
#include "k2tfile.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_draw2d.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_text.h"
#include "r_textures.h"
#include "renderer_fixture.h"
#include "support/testutil.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace k2tfile;

// A single-frame raw RGBA ".k2t" of rows given top first.
std::string TextureFile(int w, int h, const std::vector<uint8_t> &topFirst)
{
    // The size and format written here have to agree with the bytes appended below: four bytes a
    // pixel, with no padding between rows.
    Header header;
    header.width = w;
    header.height = h;
    header.bpp = 4;
    header.format = GL_RGBA;
    header.components = 4;
    header.compressed = GL_COMPRESSED_RGBA_ARB;
    std::string data;
    // Rows go into the file bottom first, so the loop runs backwards: with h = 2, row 1 is
    // appended and then row 0.
    for (int y = h - 1; y >= 0; y--)
        data.append((const char *)&topFirst[size_t(y) * w * 4], size_t(w) * 4);
    return HeaderBytes(header) + FrameBytes(0, data);
}

// One quad as Quads() decodes it from the batch. Position and colour are those of the quad's first
// vertex; the state word belongs to its draw command and is shared by all quads of that command.
// For quads that are not text, k means nothing.
struct Glyph {
    float x, y;
    int k; // the character whose cell the quad shows
    uint8_t rgba[4];
    uint32_t state;
};

// Fixture with a hand-made font and picture. The layout tests read what the drawing calls put into
// the 2D batch, through Quads(); the pixel tests render through Frame(). Both handles stay -1
// until SetUp() has registered the files.
struct Draw2D : RendererWithFiles {
    int16_t font = -1, picture = -1;

    Draw2D()
    {
        // Set in the constructor because gtest runs it before SetUp(). The expected numbers of the
        // tests, such as 336 for a centred rectangle, are worked out for 800 x 600, as is the size
        // in StartVariables().
        windowWidth = 800;
        windowHeight = 600;
    }
    std::vector<std::pair<std::string, std::string>> StartVariables() override
    {
        return ExactTexelVariables(800, 600);
    }
    void SetUp() override
    {
        RendererWithFiles::SetUp();
        // A failed ASSERT in the base SetUp() only returns from that function, so this one has to
        // stop by itself before it uses the renderer.
        if (HasFatalFailure())
            return;
        testutil::MakeDirs(dir.path + "/base/textures");

        // Font: cells of 16 x 16; the digit "0" is 8 x 10 (glyph width 8, line step 16). The
        // cell of "X" is white in its left half, transparent in its right half.
        std::vector<uint8_t> sheet(256 * 256 * 4, 0);
        // Address of a pixel in a character's cell, 16 cells to a row. For 'X', which is 88, the
        // row is 5 and the column 8, so its cell starts at x 128, y 80 of the sheet.
        auto cellPixel = [&](int k, int x, int y) { return &sheet[((k / 16 * 16 + y) * 256 + k % 16 * 16 + x) * 4]; };
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 8; x++)
                memset(cellPixel('0', x, y), 255, 4);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 8; x++)
                memset(cellPixel('X', x, y), 255, 4);
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before the registration below looks for it.
        std::ofstream(dir.path + "/base/textures/testfont.k2t", std::ios::binary) << TextureFile(256, 256, sheet);
        // Picture: 4 x 2, top row red, green, blue, white; bottom row all black but opaque.
        std::vector<uint8_t> pic = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,
                                    0,   0, 0, 255, 0, 0,   0, 255, 0, 0, 0,   255, 0,   0,   0,   255};
        std::ofstream(dir.path + "/base/textures/pic.k2t", std::ios::binary) << TextureFile(4, 2, pic);

        RE_BeginRegistration(true);
        font = RegisterFont("testfont");
        picture = RegisterTexture("pic", TEX_NO_CORRECTION); // repeats: mirroring needs it
        RE_EndRegistration();
        // An ASSERT, because the handle is used for a lookup in the next lines. The glyph size
        // matters just as much: the positions in the layout tests rest on an advance of 8.
        ASSERT_GE(font, 0);
        ASSERT_EQ(R_GetFontByHandle(font)->glyphWidth, 8);
        ASSERT_EQ(R_GetFontByHandle(font)->glyphHeight, 10);
        // Begin() sets neither the shadow nor the blend mode, so a test that changes one of them
        // keeps it for its later cases until it sets it again.
        RE_SetTextShadow(false);
        RE_SetBlendMode(RE_BLEND_ALPHA);
        Begin();
    }
    void TearDown() override
    {
        // The fade and the scissor are undone while the base class has not yet run its own
        // TearDown().
        R_EndFade();
        RE_SetScissor(0, 0, 0, 0);
        RB_Get2DBatch()->Reset();
        RendererWithFiles::TearDown();
    }
    // A fresh 2D batch and the colour of a frame's start: white, alpha 1.
    void Begin()
    {
        // The text run ends before the reset: queued text is moved into the batch and then dropped
        // with it. The other way round, leftover glyphs of the case before would turn up in the
        // fresh batch.
        R_EndTextRun();
        RB_Get2DBatch()->Reset();
        R_ResetColorIndex();
        // The alpha is given as 1 and not as -1, which would keep the alpha the previous case left
        // behind.
        RE_SetColorIndex(55, 1.0f);
    }
    // Every quad of the 2D batch after flushing the text.
    std::vector<Glyph> Quads()
    {
        R_EndTextRun();
        cRenderBatch *b = RB_Get2DBatch();
        b->Upload();
        std::vector<Glyph> out;
        // The commands are a stream of 32-bit words of differing lengths: a pass takes 2, a
        // scissor 5 and a draw 7. Whatever is not a pass or a scissor is read as a draw, so a new
        // kind of command needs its own branch here, or the walk loses its step.
        const uint32_t *c = b->Commands();
        for (int i = 0; i < b->CommandCount();) {
            if (c[i] == BATCH_CMD_PASS) {
                i += 2;
                continue;
            }
            if (c[i] == BATCH_CMD_SCISSOR) {
                i += 5;
                continue;
            }
            uint32_t state = c[i + 1];
            // Within a draw command, word 1 is the state, word 2 the texture, word 4 the first
            // vertex and word 5 the number of vertices.
            int first = int(c[i + 4]), count = int(c[i + 5]);
            // Four vertices make a quad, and the stride counts floats, not bytes. Float 0 of a
            // vertex holds the colour, 1 and 2 the texture coordinates, 3 and 4 the position.
            for (int v = first; v < first + count; v += 4) {
                const float *w = b->Vertices() + v * b->Stride();
                Glyph g;
                // The four colour bytes share the storage of one float, so they are copied as
                // bytes; reading them as a number would be meaningless.
                memcpy(g.rgba, &w[0], 4);
                // Reverses the glyph table to find the character. For 200, s = 0.5 gives column 8,
                // and t = 1 - 12/16 + 1/256 gives row 12, so k = 12 * 16 + 8. Rounding takes up
                // float error.
                int column = int(lroundf(w[1] * 16)), row = int(lroundf((1 + 1 / 256.0f - w[2]) * 16));
                g.k = row * 16 + column;
                g.x = w[3];
                g.y = w[4];
                g.state = state;
                out.push_back(g);
            }
            i += 7;
        }
        return out;
    }
    // One frame of whatever `draw` queues, read back before the swap (rows bottom first).
    template <typename F> std::vector<uint8_t> Frame(F draw)
    {
        // Drops whatever SetUp() or an earlier frame left in the batch, so the frame holds only
        // what the callback draws.
        RB_Get2DBatch()->Reset();
        RE_BeginFrame(16, 0, true);
        draw();
        // RE_DrawDisc() in the callback only leaves a request; this call turns it into a quad,
        // after everything the callback queued.
        R_DrawDisc();
        return FinishFrame();
    }
};

std::string Text(const std::vector<Glyph> &glyphs)
{
    std::string s;
    for (const Glyph &g : glyphs)
        s += char(g.k);
    return s;
}

TEST_F(Draw2D, StringsAdvanceInWholeGlyphsAndBreakLines)
{
    // The pairs in `at` are the expected corners of the glyphs in drawing order, and endX, endY is
    // where the pen stops. Line breaks have no glyph.
    struct Case {
        const char *text;
        float x, y;
        std::vector<std::pair<float, float>> at;
        float endX, endY;
    } cases[] = {
        {"abc", 10.7f, 20.5f, {{10, 20.5f}, {18, 20.5f}, {26, 20.5f}}, 34, 20.5f},
        {"a\r\nb", 0, 0, {{0, 0}, {0, 16}}, 8, 16},
        {"a\n\nb", 0, 0, {{0, 0}, {0, 16}}, 8, 16},
        {"a\n\rb", 0, 0, {{0, 0}, {0, 16}}, 8, 16},
        {"a\n\n", 0, 0, {{0, 0}}, 0, 32}, // the last break is not folded into the first
        {"a\n\n\nb", 0, 0, {{0, 0}, {0, 32}}, 8, 32},
        {"", 5, 5, {}, 5, 5},
    };
    for (const Case &c : cases) {
        Begin();
        // No case ends at -1, so an output that is never written fails the comparison.
        float ex = -1, ey = -1;
        RE_DrawString(c.x, c.y, c.text, font, &ex, &ey);
        std::vector<Glyph> q = Quads();
        // An ASSERT, since the loop below indexes `at` by the number of quads found.
        ASSERT_EQ(q.size(), c.at.size()) << c.text;
        for (size_t i = 0; i < q.size(); i++) {
            EXPECT_EQ(q[i].x, c.at[i].first) << c.text << " glyph " << i;
            EXPECT_EQ(q[i].y, c.at[i].second) << c.text << " glyph " << i;
        }
        EXPECT_EQ(ex, c.endX) << c.text;
        EXPECT_EQ(ey, c.endY) << c.text;
    }
    Begin();
    // A single character keeps its fractional x, 10.7, and returns x + 8, while the string in the
    // first case above starts at the whole number 10. The fraction in y is kept there.
    EXPECT_EQ(RE_DrawChar(10.7f, 3, 'q', font), 18.7f);
    std::vector<Glyph> q = Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].x, 10.7f);
    EXPECT_EQ(q[0].k, 'q');
}

TEST_F(Draw2D, ColourCodesPickThePaletteAndLeaveWhiteWithTheAlpha)
{
    // Alpha 0.5 is 127.5 of 255 and is cut to 127. The codes in the string change only the colour,
    // so the red glyph carries 127 too; its 51 is 0.2 * 255.
    RE_SetDrawColor(1, 1, 1, 0.5f);
    RE_DrawString(0, 0, "a^1b^7c", font, nullptr, nullptr);
    std::vector<Glyph> q = Quads();
    ASSERT_EQ(Text(q), "abc");
    const uint8_t white[4] = {255, 255, 255, 127}, red[4] = {255, 51, 51, 127};
    EXPECT_EQ(memcmp(q[0].rgba, white, 4), 0);
    EXPECT_EQ(memcmp(q[1].rgba, red, 4), 0);
    EXPECT_EQ(memcmp(q[2].rgba, white, 4), 0);
    EXPECT_EQ(R_CurrentColor()[3], 0.5f);
    EXPECT_EQ(R_CurrentColor()[1], 1.0f);

    // "^9" is not a colour code; RE_SetColorIndex(9) is palette entry 1 and keeps the alpha.
    Begin();
    RE_DrawString(0, 0, "^9", font, nullptr, nullptr);
    EXPECT_EQ(Text(Quads()), "^9");
    RE_SetColorIndex(9, -1);
    EXPECT_EQ(R_CurrentColor()[1], 0.2f);
    EXPECT_EQ(R_CurrentColor()[3], 1.0f);

    // The same colour again keeps queued text in one run; a new alpha flushes it first.
    Begin();
    RE_DrawString(0, 0, "a", font, nullptr, nullptr);
    // An alpha of -1 keeps the current one, so this call changes nothing and "a" stays queued.
    RE_SetDrawColor(1, 1, 1, -1);
    RE_DrawString(8, 0, "b", font, nullptr, nullptr);
    // Glyphs already queued must keep the old alpha: "a" and "b" read 255 and only "c" reads 63,
    // which is 0.25 * 255 cut to a whole number.
    RE_SetDrawColor(1, 1, 1, 0.25f);
    RE_DrawString(16, 0, "c", font, nullptr, nullptr);
    q = Quads();
    ASSERT_EQ(Text(q), "abc");
    EXPECT_EQ(q[0].rgba[3], 255);
    EXPECT_EQ(q[1].rgba[3], 255);
    EXPECT_EQ(q[2].rgba[3], 63);
}

TEST_F(Draw2D, CharactersAbove127UseTheirOwnCells)
{
    // Where char is signed, char(200) is -56. Both the single character and the string have to
    // reach cell 200 all the same, and not an index below zero.
    for (int k : {128, 200, 255}) {
        Begin();
        RE_DrawChar(0, 0, uint8_t(k), font);
        std::string s(1, char(k));
        RE_DrawString(0, 20, s.c_str(), font, nullptr, nullptr);
        std::vector<Glyph> q = Quads();
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0].k, k);
        EXPECT_EQ(q[1].k, k);
    }
    // Corner 0 is the top left of the cell and corner 2 the one diagonally opposite. With 200 = 12
    // * 16 + 8, s is 8/16; the added 1/256 is one texel of the 256-row sheet.
    const float (*g)[2] = R_GlyphCoords(200); // column 8, row 12
    EXPECT_EQ(g[0][0], 0.5f);
    EXPECT_FLOAT_EQ(g[0][1], 1 - 12 / 16.0f + 1 / 256.0f);
    EXPECT_FLOAT_EQ(g[2][1], 1 - 13 / 16.0f + 1 / 256.0f);
}

TEST_F(Draw2D, MetricsAndLengths)
{
    // The last glyph of a line counts with its full 16 pixel cell, the ones before it with their
    // advance of 8: "ab" is 8 + 16 = 24. Raw mode counts colour codes as text, so "^2ab" grows
    // from 24 to 40. The raw length also includes the line feed, giving 7 instead of 4.
    struct Case {
        const char *text;
        bool raw;
        float width, height;
        int length;
    } cases[] = {
        {"ab", false, 24, 16, 2},
        {"", false, 0, 16, 0},
        {"^2ab\ncd", false, 24, 32, 4},
        {"^2ab\ncd", true, 40, 32, 7},
        {"abc\r\nd", false, 32, 32, 4},
        {"a\n", false, 16, 32, 1},
        {"^", false, 16, 16, 1},
    };
    for (const Case &c : cases) {
        float w = -1, h = -1;
        RE_GetTextSize(c.text, c.raw, font, &w, &h);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
        EXPECT_EQ(RE_GetTextLength(c.text, c.raw), c.length) << c.text;
    }
    EXPECT_EQ(RE_GetTextLength(nullptr, true), 0);

    // Box widths count 8 for each character, without the wider last cell: "ab" is 16 here and 24
    // above. The limit is inclusive, as "aa bb" fills a box of 40 exactly. Line feed plus carriage
    // return makes two breaks here but a single one in RE_DrawString().
    struct BoxCase {
        const char *text;
        float box;
        float width, height;
    } boxes[] = {
        {"ab", 100, 16, 16},
        {"aaa bbb", 40, 24, 32},   // the space wraps and is dropped
        {"aaa bbb", 100, 56, 16},
        {"aa bb cc", 40, 40, 32},  // "aa bb" fits (the word before "cc" does not)
        {"a\r\nb", 100, 8, 32},
        {"a\n\rb", 100, 8, 48},    // only a following line feed joins a break
    };
    for (const BoxCase &c : boxes) {
        float w = -1, h = -1;
        RE_GetTextBoxSize(c.text, false, c.box, font, &w, &h);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
    // Measuring touches no queued text.
    RE_DrawString(0, 0, "q", font, nullptr, nullptr);
    RE_GetTextSize("abc", false, font, nullptr, nullptr);
    // The "q" still waits in the text queue, so the batch has no vertices yet. The next line ends
    // the run, and the quad appears.
    EXPECT_EQ(RB_Get2DBatch()->VertexCount(), 0);
    EXPECT_EQ(Quads().size(), 1u);
}

TEST_F(Draw2D, TextBoxLayouts)
{
    // Right and centred lines are placed by the width with the full last cell: "ab" is 24 wide, so
    // it starts at 100 - 24 = 76 or at 76 / 2 = 38. A maxChars of -1 sets no limit and 0 draws
    // nothing. In "aa bb" with a budget of 1, the glyph stands at 6, where the whole word would
    // start, so the cut comes after the placing.
    struct Case {
        const char *what;
        const char *text;
        int layout, maxChars;
        float box;
        std::vector<std::pair<float, float>> at; // every glyph drawn, in order
        float endX, endY;
    } cases[] = {
        {"left, wraps at the space", "aaa bbb", 0, -1, 40, {{0, 0}, {8, 0}, {16, 0}, {0, 16}, {8, 16}, {16, 16}}, 24, 16},
        {"left, counted", "aaa bbb", 0, 4, 100, {{0, 0}, {8, 0}, {16, 0}, {24, 0}}, 32, 0},
        {"left, nothing", "abc", 0, 0, 100, {}, 0, 0},
        {"right", "ab", 1, -1, 100, {{76, 0}, {84, 0}}, 92, 0},
        {"right, nothing", "ab", 1, 0, 100, {}, 0, 0},
        {"centred", "ab", 2, -1, 100, {{38, 0}, {46, 0}}, 54, 0},
        {"justified by a line feed", "ab cd\nx", 3, -1, 100, {{0, 0}, {8, 0}, {76, 0}, {84, 0}, {0, 16}}, 8, 16},
        {"not justified by a carriage return", "ab cd\rx", 3, -1, 100,
         {{0, 0}, {8, 0}, {24, 0}, {32, 0}, {0, 16}}, 8, 16},
        {"justified then right", "ab cd\nx", 4, -1, 100, {{0, 0}, {8, 0}, {76, 0}, {84, 0}, {84, 16}}, 92, 16},
        {"justified then centred", "ab cd\nx", 5, -1, 100, {{0, 0}, {8, 0}, {76, 0}, {84, 0}, {42, 16}}, 50, 16},
        {"right, wrapped lines", "aa bb", 1, -1, 30, {{6, 0}, {14, 0}, {6, 16}, {14, 16}}, 22, 16},
        {"right, budget ends a line", "aa bb", 1, 1, 30, {{6, 0}}, 14, 0},
    };
    for (const Case &c : cases) {
        Begin();
        float ex = -1, ey = -1;
        RE_DrawTextBox(0, 0, c.box, c.text, c.layout, c.maxChars, font, &ex, &ey);
        std::vector<Glyph> q = Quads();
        ASSERT_EQ(q.size(), c.at.size()) << c.what;
        for (size_t i = 0; i < q.size(); i++) {
            EXPECT_EQ(q[i].x, c.at[i].first) << c.what << " glyph " << i;
            EXPECT_EQ(q[i].y, c.at[i].second) << c.what << " glyph " << i;
        }
        EXPECT_EQ(ex, c.endX) << c.what;
        EXPECT_EQ(ey, c.endY) << c.what;
        // White has a sum of 3, so this checks that drawing the box left the current colour as
        // Begin() set it.
        EXPECT_EQ(R_CurrentColor()[0] + R_CurrentColor()[1] + R_CurrentColor()[2], 3.0f) << c.what;
    }
    // A justified line's last cell ends at the box's right edge.
    Begin();
    RE_DrawTextBox(0, 0, 100, "ab cd\nx", 3, -1, font, nullptr, nullptr);
    // Quad 3 is the "d", because the space of a justified line produces no quad: 84 + 16 = 100.
    EXPECT_EQ(Quads()[3].x + 16, 100);

    // A line of more bytes than the line buffer holds breaks where the buffer is full.
    Begin();
    std::string longLine(5000, 'a');
    // The box is far wider than the 5000 * 8 = 40000 pixels of text, so the width cannot cause the
    // break. Glyph 4095 is the last of the first line, and 4096 opens the second.
    RE_DrawTextBox(0, 0, 100000, longLine.c_str(), 1, -1, font, nullptr, nullptr);
    std::vector<Glyph> q = Quads();
    ASSERT_EQ(q.size(), 5000u);
    EXPECT_EQ(q[4095].y, 0);
    EXPECT_EQ(q[4096].y, 16);
}

// The look-ahead at a space measures the word up to the nearest space, carriage return or line
// feed, or to the end of the text without one; measuring and both kinds of box layout wrap by it.
TEST_F(Draw2D, WrapLookAheadEndsAtTheNearestBreak)
{
    struct Case {
        const char *text;
        float box;
        float width, height;  // RE_GetTextBoxSize
        float endX0, endY0;   // layout 0
        float endY1;          // layout 1: the lines it took
    } cases[] = {
        {"aa bb\rccccc\ndd", 40, 40, 48, 16, 32, 48},  // the return is nearer than the line feed
        {"aa bb\nccccc\rdd", 40, 40, 48, 16, 32, 48},  // and the other way round
        {"aa bbb\rc", 40, 24, 48, 8, 32, 32},          // a word up to a return that does not fit
        {"aa bbbb", 48, 32, 32, 32, 16, 16},            // no word end: up to the end of the text
        {"aa bbbb", 64, 56, 16, 56, 0, 0},
        {"aa bb cc dd", 48, 40, 32, 40, 16, 16},        // the next space ends the word
        {"aa ", 16, 24, 16, 24, 0, 0},                  // a space at the end never wraps
    };
    for (const Case &c : cases) {
        float w = -1, h = -1;
        RE_GetTextBoxSize(c.text, false, c.box, font, &w, &h);
        EXPECT_EQ(w, c.width) << c.text << " in " << c.box;
        EXPECT_EQ(h, c.height) << c.text << " in " << c.box;
        float ex = -1, ey = -1;
        Begin();
        RE_DrawTextBox(0, 0, c.box, c.text, 0, -1, font, &ex, &ey);
        EXPECT_EQ(ex, c.endX0) << c.text << " in " << c.box;
        EXPECT_EQ(ey, c.endY0) << c.text << " in " << c.box;
        Begin();
        RE_DrawTextBox(0, 0, c.box, c.text, 1, -1, font, &ex, &ey);
        EXPECT_EQ(ey, c.endY1) << c.text << " in " << c.box;
    }
}

// A long text wraps in time linear in its length: 4 MB of words measured in a box of ten words
// a line. A search to the end of the text at every space took half a minute for it.
TEST_F(Draw2D, ALongTextWrapsInOnePass)
{
    const int words = 800000;
    std::string text;
    text.reserve(size_t(words) * 5);
    for (int i = 0; i < words; i++)
        text += i + 1 < words ? "abcd " : "abcd";
    const auto start = std::chrono::steady_clock::now();
    float w = -1, h = -1;
    RE_GetTextBoxSize(text.c_str(), false, 400, font, &w, &h);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(w, 392);                               // ten words and nine spaces
    EXPECT_EQ(h, 16 + 16 * float(words / 10 - 1));   // a line per ten words
    EXPECT_LT(seconds, 2.0);
}

TEST_F(Draw2D, QueueFlushesWhenFullAndShadowGoesFirst)
{
    std::string many(1500, 'z'); // 6000 vertices: more than one queue
    RE_DrawString(0, 0, many.c_str(), font, nullptr, nullptr);
    // All 1500 quads must arrive in order across the flush in the middle; the last one stands at
    // 1499 * 8 = 11992.
    std::vector<Glyph> q = Quads();
    ASSERT_EQ(q.size(), 1500u);
    EXPECT_EQ(q[1499].x, 1499 * 8);

    Begin();
    RE_SetTextShadow(true);
    RE_DrawString(10, 20, "a", font, nullptr, nullptr);
    // RE_DrawPic() has to push the queued text into the batch before its own quad, or the picture
    // would end up below the text.
    RE_DrawPic(0, 0, 4, 2, false, false, picture);
    q = Quads();
    // Switched off before the first ASSERT, which would otherwise leave the test with the shadow
    // still on.
    RE_SetTextShadow(false);
    ASSERT_EQ(q.size(), 3u);
    // The shadow is a quad of its own, one pixel right and down of the glyph, with a different
    // state. It comes first so that the glyph covers it.
    EXPECT_EQ(q[0].state, 0x10000061u);
    EXPECT_EQ(q[0].x, 11);
    EXPECT_EQ(q[0].y, 21);
    EXPECT_EQ(q[1].state, 0x10000065u);
    EXPECT_EQ(q[1].x, 10);
    EXPECT_EQ(q[2].state, 0x10000100u); // the picture, after (over) the text
}

TEST_F(Draw2D, RectanglesTakeTheWindowConventionAndBlendOnlyWhenTranslucent)
{
    // A 65535 in x or y centres the rectangle: (800 - 128) / 2 = 336 and (600 - 100) / 2 = 250. In
    // all four values it gives the whole window.
    struct Case {
        float x, y, w, h;
        float ex, ey, ew, eh;
    } cases[] = {
        {65535, 65535, 65535, 65535, 0, 0, 800, 600},
        {65535, 10, 128, 64, 336, 10, 128, 64},
        {5, 65535, 10, 100, 5, 250, 10, 100},
    };
    for (const Case &c : cases) {
        Begin();
        RE_FillRect(c.x, c.y, c.w, c.h);
        RE_DrawPic(c.x, c.y, c.w, c.h, false, false, picture);
        cRenderBatch *b = RB_Get2DBatch();
        b->Upload();
        ASSERT_EQ(b->VertexCount(), 8);
        for (int pass = 0; pass < 2; pass++) {
            // Pass 0 is the filled rectangle and pass 1 the picture, drawn with the same
            // arguments. Vertices 0 and 2 are opposite corners, so their difference is the size.
            const float *v0 = b->Vertices() + pass * 4 * b->Stride(), *v2 = v0 + 2 * b->Stride();
            EXPECT_EQ(v0[3], c.ex);
            EXPECT_EQ(v0[4], c.ey);
            EXPECT_EQ(v2[3] - v0[3], c.ew);
            EXPECT_EQ(v2[4] - v0[4], c.eh);
        }
    }
    // At alpha 1 the additive mode gives the same state as no blending, while 0.99 is enough to
    // turn it on. The rows depend on their order: the unknown mode 7 is expected to leave the
    // "none" set by the row before it.
    struct StateCase {
        re_blendmode_e mode;
        float alpha;
        uint32_t fill, picture;
    } states[] = {
        {RE_BLEND_ADDITIVE, 1.0f, 0x100, 0x10000100},
        {RE_BLEND_ADDITIVE, 0.99f, 0x125, 0x10000125},
        {RE_BLEND_MODULATE, 0.5f, 0x113, 0x10000113},
        {RE_BLEND_NONE, 0.5f, 0x100, 0x10000100},
        {re_blendmode_e(7), 0.5f, 0x100, 0x10000100}, // ignored: stays "none"
        {RE_BLEND_ALPHA, 0.5f, 0x165, 0x10000165},
    };
    for (const StateCase &s : states) {
        Begin();
        RE_SetBlendMode(s.mode);
        RE_SetDrawColor(1, 1, 1, s.alpha);
        RE_FillRect(0, 0, 1, 1);
        RE_DrawPic(0, 0, 1, 1, false, false, picture);
        const uint32_t *cmd = RB_Get2DBatch()->Commands();
        RB_Get2DBatch()->Upload();
        // Each of the two draws takes 7 words and nothing stands before them, so word 1 is the
        // state of the rectangle and word 8, which is 7 + 1, that of the picture.
        EXPECT_EQ(cmd[1], s.fill) << s.mode << " " << s.alpha;
        EXPECT_EQ(cmd[8], s.picture) << s.mode << " " << s.alpha;
    }
}

TEST_F(Draw2D, FramesShowPicturesMirroringScissorAndBlends)
{
    std::vector<uint8_t> px = Frame([&] {
        RE_SetDrawColor(0, 0, 1, 1);
        // An opaque background gives the blends below a known colour to work on.
        RE_FillRect(0, 0, 800, 600);                            // blue background
        RE_SetDrawColor(1, 1, 1, 1);
        RE_DrawPic(100, 100, 4, 2, false, false, picture);       // 1:1, nearest
        RE_DrawPic(200, 100, 4, 2, true, false, picture);        // mirrored in s
        RE_DrawPic(300, 100, 4, 2, false, true, picture);        // mirrored in t
        RE_DrawSubPic(400, 100, 2, 1, 0.5f, 0.5f, 0.5f, 0.5f, picture); // blue, white of the top row
        RE_SetBlendMode(RE_BLEND_ALPHA);
        RE_SetDrawColor(1, 0, 0, 0.5f);
        // Half red and half blue make 127.5 of each, hence 128, 0, 128 with a tolerance of 1
        // below.
        RE_FillRect(10, 300, 50, 50); // red over blue
        RE_SetBlendMode(RE_BLEND_ADDITIVE);
        RE_SetDrawColor(0, 1, 0, 0.5f);
        RE_FillRect(70, 300, 50, 50); // green added to blue
        RE_SetBlendMode(RE_BLEND_MODULATE);
        // The alpha has to be below 1 here: an opaque colour switches blending off, and the
        // rectangle would come out plain grey instead of halving the blue.
        RE_SetDrawColor(0.5f, 0.5f, 0.5f, 0.5f);
        RE_FillRect(130, 300, 50, 50); // blue halved
        RE_SetBlendMode(RE_BLEND_ALPHA);
        // The box covers x 500 to 519 and y 400 to 409, and the rectangle reaches beyond it on
        // every side. The probes at 499, 520, 399 and 410 must therefore still be blue.
        RE_SetScissor(500, 400, 20, 10);
        RE_SetDrawColor(1, 1, 0, 1);
        RE_FillRect(490, 390, 40, 30); // only the scissor box shows
        // A width of 0 is enough to lift the scissor, even with a height of 100.
        RE_SetScissor(0, 0, 0, 100);
        RE_FillRect(600, 500, 2, 2); // the whole window again
    });
    struct Pixel {
        int x, y;
        int r, g, b;
        int tolerance;
    } expect[] = {
        {100, 100, 255, 0, 0, 0},   {101, 100, 0, 255, 0, 0},   {102, 100, 0, 0, 255, 0},
        {103, 100, 255, 255, 255, 0}, {100, 101, 0, 0, 0, 0},   {203, 100, 255, 0, 0, 0},
        {200, 100, 255, 255, 255, 0}, {300, 100, 0, 0, 0, 0},   {300, 101, 255, 0, 0, 0},
        {400, 100, 0, 0, 255, 0},   {401, 100, 255, 255, 255, 0}, {104, 100, 0, 0, 255, 0},
        {30, 320, 128, 0, 128, 1},  {90, 320, 0, 128, 255, 1},  {150, 320, 0, 0, 128, 1},
        {500, 400, 255, 255, 0, 0}, {519, 409, 255, 255, 0, 0}, {499, 400, 0, 0, 255, 0},
        {520, 400, 0, 0, 255, 0},   {500, 399, 0, 0, 255, 0},   {500, 410, 0, 0, 255, 0},
        {600, 500, 255, 255, 0, 0},
    };
    for (const Pixel &p : expect) {
        // The probes count y from the top of the window, while the rows of px are stored bottom
        // first; At() bridges the two.
        const uint8_t *c = At(px, p.x, p.y);
        EXPECT_NEAR(c[0], p.r, p.tolerance) << p.x << "," << p.y;
        EXPECT_NEAR(c[1], p.g, p.tolerance) << p.x << "," << p.y;
        EXPECT_NEAR(c[2], p.b, p.tolerance) << p.x << "," << p.y;
    }
}

TEST_F(Draw2D, NearestGlyphReadsBackAndTextStaysBelowLaterPictures)
{
    std::vector<uint8_t> px = Frame([&] {
        RE_SetDrawColor(0.5f, 0.5f, 0.5f, 1);
        RE_FillRect(0, 0, 800, 600);
        RE_SetDrawColor(0, 1, 0, 1);
        RE_DrawChar(50, 60, 'X', font); // green left half, transparent right half
        RE_SetTextShadow(true);
        // The glyph covers columns 150 to 157 and its shadow 151 to 158, so only column 158 and
        // row 76 show black beside the green.
        RE_DrawString(150, 60, "X", font, nullptr, nullptr);
        RE_SetDrawColor(1, 1, 1, 1);
        // The picture is only two rows high, so it hides the text at y 60 and 61 and leaves it
        // visible from 62 on.
        RE_DrawPic(150, 60, 4, 2, false, false, picture); // over the text
        RE_SetTextShadow(false);
    });
    // The glyph table's top edge sits one texel above the cell: the cell shows one row lower.
    struct Pixel {
        int x, y;
        int r, g, b;
    } expect[] = {
        {50, 61, 0, 255, 0},     {57, 75, 0, 255, 0},     {58, 61, 127, 127, 127}, {49, 61, 127, 127, 127},
        {50, 60, 127, 127, 127}, {50, 76, 127, 127, 127}, {150, 62, 0, 255, 0},    {158, 62, 0, 0, 0},
        {151, 76, 0, 0, 0},      {159, 62, 127, 127, 127}, {150, 60, 255, 0, 0},   {150, 61, 0, 0, 0},
    };
    for (const Pixel &p : expect) {
        const uint8_t *c = At(px, p.x, p.y);
        EXPECT_EQ(c[0], p.r) << p.x << "," << p.y;
        EXPECT_EQ(c[1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(c[2], p.b) << p.x << "," << p.y;
    }

    // A frame with the sample game's console font and pictures, saved as a PPM when asked.
    if (const char *dump = getenv("DRAVIKON_FRAME_DUMP")) {
        for (const char *name : {"console/console_font", "gameui/tamsel_logo", "console/console"}) {
            std::ifstream in(testutil::BuildDir() + "/base/textures/" + name + ".k2t", std::ios::binary);
            // An output stream does not create directories, so the part of the name before the
            // slash is made first, for example "console".
            testutil::MakeDirs(dir.path + "/base/textures/" + std::string(name).substr(0, std::string(name).find('/')));
            std::ofstream(dir.path + "/base/textures/" + name + ".k2t", std::ios::binary)
                << std::string((std::istreambuf_iterator<char>(in)), {});
        }
        RE_BeginRegistration(false);
        int16_t sample = RegisterFont("console/console_font");
        int16_t logo = RegisterTexture("gameui/tamsel_logo", 0x80);
        int16_t back = RegisterTexture("console/console", 0);
        RE_EndRegistration();
        // None of this frame is checked by the test; it is there to be looked at.
        std::vector<uint8_t> shot = Frame([&] {
            RE_DrawPic(0, 0, 800, 300, false, false, back);
            RE_DrawPic(520, 20, 256, 128, false, false, logo);
            RE_SetTextShadow(true);
            RE_DrawString(20, 20, "^3Dravikon ^7console: ^20123456789 ^1ABCDEFGHIJKLM^5nopqrstuvwxyz", sample, nullptr,
                          nullptr);
            RE_DrawString(20, 44, "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", sample, nullptr, nullptr);
            RE_DrawTextBox(20, 80, 300, "A box of left aligned words that wraps at the edge of the box.", 0, -1,
                           sample, nullptr, nullptr);
            RE_DrawTextBox(400, 160, 380, "Right aligned words\nin a box.", 1, -1, sample, nullptr, nullptr);
            RE_DrawTextBox(20, 200, 300, "Justified words fill the whole line of the box\rlast line", 3, -1, sample,
                           nullptr, nullptr);
            RE_SetTextShadow(false);
            RE_SetBlendMode(RE_BLEND_ALPHA);
            RE_SetDrawColor(1, 0.5f, 0, 0.5f);
            RE_FillRect(20, 320, 200, 100);
            RE_SetColorIndex(7, 1);
            RE_DrawPic(300, 320, 64, 32, false, false, picture);
            RE_DrawPic(380, 320, 64, 32, true, false, picture);
            RE_DrawString(300, 360, "pictures: plain, mirrored", sample, nullptr, nullptr);
            RE_SetScissor(500, 320, 100, 40);
            RE_SetColorIndex(5, 1);
            RE_FillRect(480, 300, 200, 200);
            RE_SetScissor(0, 0, 0, 0);
            RE_DrawDisc(760, 560, 32, 32, false);
            RE_SetFade(0, 0, 0, 0.2f, 0, 0, false);
            R_DrawFade();
        });
        std::ofstream out(dump, std::ios::binary);
        out << "P6\n800 600\n255\n";
        // PPM wants the top row first and three bytes a pixel, so pixels are written one at a time
        // through At(), leaving out the alpha.
        for (int y = 0; y < 600; y++)
            for (int x = 0; x < 800; x++)
                out.write((const char *)At(shot, x, y), 3);
    }
}

TEST_F(Draw2D, FadesRiseHoldAndStandStillWithTheRendererTime)
{
    // Time counts from the moment the fade was set; alpha and active are what the renderer reports
    // after R_DrawFade() at that time.
    struct Step {
        float time;
        float alpha;
        bool active;
    };
    // A fade in follows elapsed / duration: 1 of 2 seconds gives 0.5. A fade out holds its alpha
    // and then loses 1 / duration a second: 0.25 s after the hold, 0.8 - 0.25 / 0.5 = 0.3. The
    // repeated step at 1 s shows that drawing twice at the same time does not advance the fade.
    struct Case {
        const char *what;
        float alpha, duration, hold;
        bool fadeIn;
        std::vector<Step> steps;
    } cases[] = {
        {"fade in 2 s to 0.5, hold 1", 0.5f, 2, 1, true,
         {{0, 0, true}, {1, 0.5f, true}, {1, 0.5f, true}, {2, 1, true}, {3, 1, false}}},
        {"fade out 0.5 s after a hold of 2", 0.8f, 0.5f, 2, false,
         {{0, 0.8f, true}, {1, 0.8f, true}, {2, 0.8f, true}, {2.25f, 0.3f, true}, {2.5f, 0, false}}},
        {"fade in of duration 0", 0.5f, 0, 0, true, {{0, 1, false}}},
        {"fade out of duration 0 after a hold", 0.5f, 0, 1, false, {{0, 0.5f, true}, {1, 0, false}}},
    };
    for (const Case &c : cases) {
        // The clock is set before the fade starts and does not begin at 0, so a fade that used the
        // absolute time instead of the elapsed time would fail.
        r_frame.time = 100;
        RE_SetFade(1, 1, 1, c.alpha, c.duration, c.hold, c.fadeIn);
        for (const Step &s : c.steps) {
            r_frame.time = 100 + s.time;
            R_DrawFade();
            EXPECT_NEAR(R_FadeAlpha(), s.alpha, 1e-4) << c.what << " at " << s.time;
            // Guards the cases of duration 0, where dividing 0 by 0 would give a NaN.
            EXPECT_FALSE(std::isnan(R_FadeAlpha())) << c.what;
            EXPECT_EQ(R_FadeActive(), s.active) << c.what << " at " << s.time;
        }
        R_EndFade();
    }
    // The quad covers the window in the fade colour times the overbright scale.
    Begin();
    r_frame.time = 10;
    RE_SetFade(1, 0.5f, 0, 0.5f, 1, 0, false);
    R_DrawFade();
    cRenderBatch *b = RB_Get2DBatch();
    b->Upload();
    ASSERT_EQ(b->VertexCount(), 4);
    // The third vertex is the corner opposite the first, so it must lie at the window's full size.
    const float *v = b->Vertices() + 2 * b->Stride();
    EXPECT_EQ(v[3], 800);
    EXPECT_EQ(v[4], 600);
    uint8_t rgba[4];
    memcpy(rgba, &b->Vertices()[0], 4);
    EXPECT_EQ(rgba[0], uint8_t(255 * r_gammaState.overbrightScale));
    EXPECT_EQ(rgba[3], 127);
    EXPECT_EQ(b->Commands()[1], 0x10000065u);
    R_EndFade();
    R_DrawFade();
    b->Upload();
    // The batch was not reset, so the 4 vertices are those of the first draw: once ended, the fade
    // adds no quad.
    EXPECT_EQ(b->VertexCount(), 4);
}

TEST_F(Draw2D, DiscShowsOnlyWhenRequestedForTheFrame)
{
    ASSERT_NE(r_discTexture, 0u);
    RE_DrawDisc(10, 20, 32, 32, true);
    R_DrawDisc();
    R_DrawDisc(); // the request is used up
    cRenderBatch *b = RB_Get2DBatch();
    b->Upload();
    // Two calls of R_DrawDisc() but a single quad; a request that stayed alive would give 8
    // vertices.
    ASSERT_EQ(b->VertexCount(), 4);
    EXPECT_EQ(b->Commands()[1], 0x10000065u);
    EXPECT_EQ(b->Commands()[2], r_discTexture);
    const float *tl = b->Vertices(), *br = b->Vertices() + 2 * b->Stride();
    EXPECT_EQ(tl[1], 0.51f);
    EXPECT_EQ(tl[2], 1.0f);
    EXPECT_FLOAT_EQ(br[1], 1.0f);
    // The far corner is the position plus the size: 10 + 32 and 20 + 32.
    EXPECT_EQ(br[3], 42);
    EXPECT_EQ(br[4], 52);
}

} // namespace
