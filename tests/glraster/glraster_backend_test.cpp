// The back end's command words and their execution, the vertex batches' words, growth,
// pass masks and mode fall-backs, and one frame drawn by all four batch modes read back
// from an offscreen Mesa context.
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_frame.h"
#include "renderer_fixture.h"
#include <GL/gl.h>
#include <cmath>
#include <cstring>

using Backend = StartedRenderer;
using Words = std::vector<uint32_t>;

// Copies the words out, so the expected lists can be compared with == and a mismatch prints both
// sides. Call it before the next rb.BeginFrame, which starts the buffer afresh.
static Words RecordedCommands()
{
    return Words(rb.Commands(), rb.Commands() + rb.CommandCount());
}

// The same copy for one batch. A helper such as Quad leaves its primitive open, so the callers run
// Upload() first and read the words afterwards.
static Words BatchWords(const cRenderBatch &b)
{
    return Words(b.Commands(), b.Commands() + b.CommandCount());
}

TEST_F(Backend, FramesRecordTheirCommandsInTheFixedOrder)
{
    struct Case {
        const char *bloom;
        bool uiOnly, world;
        // Word 4 takes one argument, 0 for the 3D and 1 for the 2D projection, and word 2 takes a
        // clear mask, here colour 0x4000 plus depth 0x100. Word 1 appears only with bloom on in a
        // frame that is not UI only, word 5 only after RE_DrawWorld, and the swap, word 3, ends
        // the list. A new command in the frame changes these rows.
        Words words;
    } cases[] = {
        {"0", false, true, {4, 0, 2, 0x4100, 5, 6, 3}},
        {"1", false, true, {4, 0, 1, 2, 0x4100, 5, 6, 3}},
        {"1", false, false, {4, 0, 1, 2, 0x4100, 6, 3}},
        // A loading frame: the 2D projection, no bloom and no world even when asked.
        {"1", true, false, {4, 1, 2, 0x4100, 6, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "bloom " << c.bloom << " uiOnly " << c.uiOnly << " world " << c.world);
        host.Set("r_bloom", c.bloom);
        RE_BeginFrame(16, 0, c.uiOnly);
        if (c.world)
            RE_DrawWorld();
        RE_EndFrame(c.uiOnly);
        // The words stay readable until the next frame begins.
        EXPECT_EQ(RecordedCommands(), c.words);
        EXPECT_FALSE(rb.Projection2DPushed()) << "the swap pops the 2D projection";
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(Backend, EmptyBufferTouchesNothing)
{
    rb.BeginFrame(false);
    // Depth testing serves as a marker: running a frame's commands turns it on, as the projection
    // test below expects, so finding it still off shows that EndFrame returned true without
    // executing anything.
    glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(rb.EndFrame(false));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "execution started on an empty buffer";
    glEnable(GL_DEPTH_TEST);
}

TEST_F(Backend, CommandBufferGrowsBy512Words)
{
    rb.BeginFrame(false);
    ASSERT_EQ(rb.CommandCapacity(), 1024);
    host.debug.clear();
    // A clear takes two words, the command and its mask, so 550 of them need 1100 words. That
    // passes the initial 1024 (0x400) once, and one step of 512 gives 1536, hence a single debug
    // line.
    for (int i = 0; i < 550; i++)
        rb.Clear(GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(rb.CommandCount(), 1100);
    EXPECT_EQ(rb.CommandCapacity(), 1536);
    EXPECT_EQ(host.debug, "Reallocating backend command buffer (size 0x400 is not enough)\n");
    EXPECT_TRUE(rb.EndFrame(false));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Backend, TwoDProjectionIsPushedOnceAndPoppedOnce)
{
    GLint base = 0;
    // The depth is measured first and compared later, so the test does not depend on how many
    // projection matrices the context already holds.
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &base);
    struct Case {
        bool last3D; // else a swap ends the frame
    } cases[] = {{true}, {false}};
    for (const Case &c : cases) {
        rb.BeginFrame(false);
        rb.Projection(true);
        // The second request for 2D must not push again. If it did, the single pop below would
        // leave the stack one deeper than base.
        rb.Projection(true);
        if (c.last3D)
            rb.Projection(false);
        else
            rb.SwapBuffers();
        ASSERT_TRUE(rb.EndFrame(false));
        GLint depth = 0, mvDepth = 0;
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &mvDepth);
        EXPECT_EQ(depth, base) << "3D last: " << c.last3D;
        // A modelview stack depth of 1 is what GL starts with, so this catches a pop that restores
        // the projection but forgets the modelview matrix.
        EXPECT_EQ(mvDepth, 1);
        EXPECT_FALSE(rb.Projection2DPushed());
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Backend, TheThreeDViewLoadsTheViewRecordsMatrices)
{
    const float origin[3] = {10, 0, 5}, angles[3] = {0, 0, 90};
    // The camera is set before RE_BeginFrame and the matrices are read after RE_EndFrame, because
    // the recorded projection command reaches GL only when the frame's commands run. The frame
    // ends in 3D, so the view's matrices are still loaded by then.
    RE_SetCamera(origin, angles);
    RE_BeginFrame(16, 0, false);
    re_view_t *view = rb.View();
    RE_EndFrame(false);
    double projection[16], modelView[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    for (int i = 0; i < 16; i++) {
        // The comparison goes element by element with what GL returns, so the view record has to
        // keep its matrices in GL's column-major order.
        EXPECT_NEAR(projection[i], view->projection[i], 1e-6) << i;
        EXPECT_NEAR(modelView[i], view->modelView[i], 1e-5) << i;
    }
}

TEST_F(Backend, ErrorsStopTheFrameOnlyWhenAsked)
{
    struct Case {
        const char *ignore;
        // The tolerant row has to come first: it checks that host.errors is empty, and the fatal
        // row leaves an entry there.
        const char *error;
    } cases[] = {
        {"1", nullptr},
        {"0", "GL error in \"cRenderBackend::RB_Projection\": GL_INVALID_ENUM\n"},
    };
    for (const Case &c : cases) {
        host.Set("r_ignoreGLErrors", c.ignore);
        rb.BeginFrame(false);
        rb.Projection(true);
        rb.SwapBuffers();
        // GL keeps an error flag until somebody reads it. This one is raised after recording and
        // before execution, so the check after the first command finds it and the message names
        // RB_Projection, though that command did nothing wrong.
        glEnable(0x1234); // an error waiting when the commands run
        if (c.error) {
            EXPECT_THROW(rb.EndFrame(false), HostFatal);
            EXPECT_EQ(host.errors.back(), c.error);
            glMatrixMode(GL_PROJECTION); // the throw left the 2D projection pushed
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            glEnable(GL_DEPTH_TEST);
        } else {
            EXPECT_TRUE(rb.EndFrame(false));
            EXPECT_TRUE(host.errors.empty());
            // Reads away any flag still set, so that the next row meets only the error it raises
            // itself.
            glGetError();
        }
    }
}

TEST_F(Backend, StatisticsLines)
{
    host.Set("r_stats", "1");
    // Bloom's overlay would fill the 2D batch.
    host.Set("r_bloom", "0");
    RE_BeginFrame(16, 0, false);
    // Without bloom and world the frame records about six words of 1024, or 0.6 percent, which the
    // line shows as 1%. The batches' 16 kb of commands are 4096 words. The last expected text
    // stops before the rendering time, which differs from run to run.
    RE_EndFrame(false);
    // 1024 words are 4 kb; the 3D batch holds 16384 vertices of 6 words, the 2D one of 5.
    EXPECT_TRUE(ContainsInOrder(host.console, {"Backend: 4.00 kb (1%)\n",
                                               "m_pBatch3D: VB 384.00 kb (0%), CB 16.00 kb (0%)\n",
                                               "m_pBatch2D: VB 320.00 kb (0%), CB 16.00 kb (0%)\n",
                                               "EndFrame: 0 polys - 0 draw calls [frame time 0.016 sec, rendering "}));
    host.Set("r_stats", "0");
    host.console.clear();
    RE_BeginFrame(16, 0, false);
    RE_EndFrame(false);
    EXPECT_EQ(host.console, "");
}

// Batches recorded without drawing: their words as tables.
using Batch = StartedRenderer;

// Records a unit square with corners (x,0), (x+1,0), (x+1,1) and (x,1). There is no End() here,
// which leaves it to the batch whether a following Begin with the same primitive extends the draw.
static void Quad(cRenderBatch &b, float x)
{
    b.Begin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        b.Color4f(1, 1, 1, 1);
        b.TexCoord2f(0, 0);
        b.Vertex2f(x + (i == 1 || i == 2), (float)(i >= 2));
    }
}

// All four points lie on one line, so the fan covers no area. That is enough where only the
// recorded words are compared.
static void Fan(cRenderBatch &b)
{
    b.Begin(GL_TRIANGLE_FAN);
    for (int i = 0; i < 4; i++) {
        b.Color4f(1, 1, 1, 1);
        b.TexCoord2f(0, 0);
        b.Vertex2f((float)i, (float)i);
    }
}

TEST_F(Batch, DrawsMergeOnlyWhenStateTextureAndPrimitiveAllow)
{
    struct Case {
        const char *name;
        void (*record)(cRenderBatch &);
        // A draw is seven words: 3, state, texture, primitive, first vertex, vertex count,
        // primitive count. Two quads merge into first 0, 8 vertices, 2 primitives; with a texture
        // change between them the second starts at vertex 4. Fans cannot merge, since a joined
        // list would hang all triangles on the first fan's centre. A pass is 1 and its mask, a
        // scissor 2 and four numbers. Repeating a pass adds nothing, while repeating a scissor is
        // recorded again.
        Words words;
    } cases[] = {
        {"two quads", [](cRenderBatch &b) { b.SetState(0x65); b.SetTexture(7); Quad(b, 0); Quad(b, 1); },
         {3, 0x65, 7, GL_QUADS, 0, 8, 2}},
        {"texture between", [](cRenderBatch &b) { b.SetState(0x65); b.SetTexture(7); Quad(b, 0); b.SetTexture(8); Quad(b, 1); },
         {3, 0x65, 7, GL_QUADS, 0, 4, 1, 3, 0x65, 8, GL_QUADS, 4, 4, 1}},
        {"same state again", [](cRenderBatch &b) { b.SetState(0x65); b.SetTexture(7); Quad(b, 0); b.SetState(0x65); b.SetTexture(7); b.SetPass(0); Quad(b, 1); },
         {3, 0x65, 7, GL_QUADS, 0, 8, 2}},
        {"two fans", [](cRenderBatch &b) { b.SetState(0x100); b.SetTexture(1); Fan(b); Fan(b); },
         {3, 0x100, 1, GL_TRIANGLE_FAN, 0, 4, 2, 3, 0x100, 1, GL_TRIANGLE_FAN, 4, 4, 2}},
        {"passes", [](cRenderBatch &b) { b.SetState(0x25); b.SetTexture(2); Quad(b, 0); b.SetPass(3); Quad(b, 1); b.SetPass(3); b.SetPass(1); Quad(b, 2); },
         {3, 0x25, 2, GL_QUADS, 0, 4, 1, 1, 3, 3, 0x25, 2, GL_QUADS, 4, 4, 1, 1, 1, 3, 0x25, 2, GL_QUADS, 8, 4, 1}},
        {"scissor closes the draw", [](cRenderBatch &b) { b.SetState(0x65); b.SetTexture(7); Quad(b, 0); b.SetScissor(1, 2, 3, 4); b.SetScissor(1, 2, 3, 4); Quad(b, 1); },
         {3, 0x65, 7, GL_QUADS, 0, 4, 1, 2, 1, 2, 3, 4, 2, 1, 2, 3, 4, 3, 0x65, 7, GL_QUADS, 4, 4, 1}},
        {"begin without vertices", [](cRenderBatch &b) { b.SetState(0x65); b.SetTexture(7); b.Begin(GL_TRIANGLES); b.End(); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new batch for each row starts the vertex numbering at 0 and carries over no state,
        // texture or pass.
        cRenderBatch b(BATCH_FORMAT_2D, BATCH_USAGE_DYNAMIC);
        c.record(b);
        b.Upload();
        EXPECT_EQ(BatchWords(b), c.words);
    }
}

TEST_F(Batch, PrimitiveCounts)
{
    struct Case {
        // Vertices that do not complete a primitive are left out of the count but stay in the
        // vertex word: 7 vertices as triangles give 7 / 3 = 2, and 9 as quads give 9 / 4 = 2.
        // Strips and fans give the vertex count less two, and a polygon is one primitive whatever
        // its size.
        int primitive, vertices, count;
    } cases[] = {
        {GL_LINES, 5, 2},     {GL_LINE_LOOP, 5, 4},  {GL_TRIANGLES, 7, 2}, {GL_TRIANGLE_STRIP, 5, 3},
        {GL_TRIANGLE_FAN, 6, 4}, {GL_QUADS, 9, 2},   {GL_POLYGON, 6, 1},
    };
    for (const Case &c : cases) {
        cRenderBatch b(BATCH_FORMAT_3D, BATCH_USAGE_DYNAMIC);
        b.SetState(0x100);
        b.SetTexture(0);
        b.Begin(c.primitive);
        const float p[3] = {0, 0, 0};
        for (int i = 0; i < c.vertices; i++)
            b.Vertex3fv(p);
        b.End();
        // Exactly one draw command must be there, and End() is enough to complete it without
        // Upload(). The assertion also guards the reads of words 5 and 6 below.
        ASSERT_EQ(b.CommandCount(), 7) << c.primitive;
        EXPECT_EQ(b.Commands()[5], (uint32_t)c.vertices);
        EXPECT_EQ(b.Commands()[6], (uint32_t)c.count) << std::hex << c.primitive;
    }
}

TEST_F(Batch, ArraysGrowWithOneDebugLineEach)
{
    cRenderBatch b(BATCH_FORMAT_2D, BATCH_USAGE_DYNAMIC);
    host.debug.clear();
    b.SetState(0x65);
    b.SetTexture(1);
    b.Begin(GL_TRIANGLES);
    // The batch starts with room for 16384 (0x4000) vertices. One more makes it grow by half, to
    // 24576.
    for (int i = 0; i < 16385; i++)
        b.Vertex2f((float)i, 0);
    EXPECT_EQ(b.VertexCapacity(), 24576);
    EXPECT_EQ(host.debug, "Reallocating vertex buffer (size 0x4000 is not enough)\n");
    // The grown array kept the first vertices.
    EXPECT_EQ(b.Vertices()[3 + 5 * 16384], 16384.0f);
    // A 2D vertex is five words: packed colour, two texture coordinates, x and y. The x of vertex
    // i is therefore at 3 + 5 * i.
    EXPECT_EQ(b.Vertices()[3 + 5 * 100], 100.0f);

    host.debug.clear();
    // A scissor takes five words and is recorded even when repeated, so 820 of them make 4100
    // words and pass the initial 4096 (0x1000). One growth by half gives 6144.
    for (int i = 0; i < 820; i++)
        b.SetScissor(0, 0, 1, 1);
    EXPECT_EQ(b.CommandCapacity(), 6144);
    EXPECT_EQ(host.debug, "Reallocating command buffer (size 0x1000 is not enough)\n");
}

TEST_F(Batch, ColoursAreClampedBytes)
{
    cRenderBatch b(BATCH_FORMAT_2D, BATCH_USAGE_DYNAMIC);
    b.Begin(GL_POINTS);
    // Out-of-range values clamp to 0 and 255, and NaN comes out as 255. Fractions are cut off, not
    // rounded: 0.5 * 255 = 127.5 is stored as 127.
    b.Color4f(-1.0f, 2.0f, NAN, 0.5f);
    b.Vertex2f(0, 0);
    const float rgba[4] = {0.2f, 1.0f, 0.0f, 0.8f};
    // The factor touches alpha only: 0.8 * 0.5 * 255 = 102, while red stays 0.2 * 255 = 51.
    b.Color4fv_ScaleAlpha(rgba, 0.5f);
    b.Vertex2f(0, 0);
    uint8_t first[4], second[4];
    // The colour sits as four bytes in the vertex's first word, so it is copied out as bytes and
    // not read as a float. The second vertex begins five words on.
    memcpy(first, b.Vertices(), 4);
    memcpy(second, b.Vertices() + 5, 4);
    EXPECT_EQ(Words(first, first + 4), (Words{0, 255, 255, 127}));
    EXPECT_EQ(Words(second, second + 4), (Words{51, 255, 0, 102}));
}

// The one-call vertex writes the words the three setters write.
TEST_F(Batch, TexturedVertexMatchesTheSetters)
{
    cRenderBatch each(BATCH_FORMAT_3D, BATCH_USAGE_DYNAMIC), once(BATCH_FORMAT_3D, BATCH_USAGE_DYNAMIC);
    const float xyz[2][3] = {{1, 2, 3}, {-4, 5.5f, 6}};
    uint8_t rgba[4];
    // Green and blue are out of range on purpose: the bytes prepared here must be clamped just as
    // Color4f clamps them, or the comparison below fails.
    cRenderBatch::ColorBytes(0.25f, 2.0f, -1.0f, 0.5f, rgba);
    each.Begin(GL_LINES);
    once.Begin(GL_LINES);
    for (int i = 0; i < 2; i++) {
        each.Color4f(0.25f, 2.0f, -1.0f, 0.5f);
        each.TexCoord2f(0.5f * i, 1.0f - i);
        each.Vertex3fv(xyz[i]);
        once.TexturedVertex3fv(xyz[i], 0.5f * i, 1.0f - i, rgba);
    }
    ASSERT_EQ(once.VertexCount(), 2);
    ASSERT_EQ(each.VertexCount(), 2);
    // Compares raw memory, two vertices of six words, so colour packing and word order must agree
    // exactly as well as the values.
    EXPECT_EQ(memcmp(each.Vertices(), once.Vertices(), 2 * 6 * sizeof(float)), 0);
    // This format has no colour, as the next test shows for Color4f, so the call that brings one
    // along is refused too.
    cRenderBatch plain(BATCH_FORMAT_TEXTURED, BATCH_USAGE_DYNAMIC);
    EXPECT_THROW(plain.TexturedVertex3fv(xyz[0], 0, 0, rgba), HostFatal);
    EXPECT_EQ(host.errors.back(), "cRenderBatch: TexturedVertex3fv not supported by batch type\n");
}

TEST_F(Batch, SettersTheFormatLacksAreFatal)
{
    const float v[4] = {0, 0, 0, 1};
    struct Case {
        int format;
        void (*call)(cRenderBatch &, const float *);
        const char *error;
    } cases[] = {
        {BATCH_FORMAT_TEXTURED, [](cRenderBatch &b, const float *v) { b.Color4f(v[0], v[1], v[2], v[3]); },
         "cRenderBatch: Color4f not supported by batch type\n"},
        {BATCH_FORMAT_TEXTURED, [](cRenderBatch &b, const float *v) { b.Color4fv(v); },
         "cRenderBatch: Color4fv not supported by batch type\n"},
        {BATCH_FORMAT_TEXTURED, [](cRenderBatch &b, const float *v) { b.Color4fv_ScaleAlpha(v, 1); },
         "cRenderBatch: Color4fv_ScaleAlpha not supported by batch type\n"},
        {BATCH_FORMAT_2D, [](cRenderBatch &b, const float *v) { b.Vertex3fv(v); },
         "cRenderBatch: Vertex3fv not supported by batch type\n"},
        {BATCH_FORMAT_3D, [](cRenderBatch &b, const float *v) { b.Vertex2f(v[0], v[1]); },
         "cRenderBatch: Vertex2f not supported by batch type\n"},
        {BATCH_FORMAT_3D, [](cRenderBatch &b, const float *v) { b.Vertex2fv(v); },
         "cRenderBatch: Vertex2fv not supported by batch type\n"},
    };
    for (const Case &c : cases) {
        cRenderBatch b(c.format, BATCH_USAGE_DYNAMIC);
        // The format fixes which words a vertex has, so a setter for a missing or differently
        // sized part ends in a fatal host error instead of writing a malformed vertex.
        EXPECT_THROW(c.call(b, v), HostFatal);
        EXPECT_EQ(host.errors.back(), c.error);
    }
    // An unknown format is refused in the constructor, so no batch with an undefined vertex size
    // can exist.
    EXPECT_THROW(cRenderBatch(3, BATCH_USAGE_DYNAMIC), HostFatal);
    EXPECT_EQ(host.errors.back(), "Bad batch format 3\n");
}

TEST_F(Batch, PassMasksAndWireframeCounts)
{
    cRenderBatch b(BATCH_FORMAT_2D, BATCH_USAGE_DYNAMIC);
    b.SetState(0x65);
    b.SetTexture(0);
    Quad(b, 0); // before any pass: the main pass
    b.SetPass(3);
    Quad(b, 1);
    b.SetPass(1);
    Quad(b, 2);
    b.Upload();
    struct Case {
        int mask;
        const char *showtris;
        // The first quad belongs to the main pass, the second to both and the third, with mask 1,
        // to bloom. Main therefore draws the first two, bloom the last two, and mask 3 all three.
        // With r_showtris on, the two main draws are issued a second time as wireframe and counted
        // again, which makes 4.
        int draws, polygons;
    } cases[] = {
        {BATCH_PASS_MAIN, "0", 2, 2},
        {BATCH_PASS_BLOOM, "0", 2, 2},
        {3, "0", 3, 3},
        {BATCH_PASS_MAIN, "1", 4, 4},
    };
    for (const Case &c : cases) {
        host.Set("r_showtris", c.showtris);
        // Render adds to the frame's counters, so they start from zero for each row. The batch
        // itself is uploaded once and rendered four times, since rendering does not use up its
        // commands.
        r_frame.drawCalls = r_frame.polygons = 0;
        b.Render(c.mask);
        EXPECT_EQ(r_frame.drawCalls, c.draws) << "mask " << c.mask << " showtris " << c.showtris;
        EXPECT_EQ(r_frame.polygons, c.polygons);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // A batch with commands but no vertices draws nothing.
    cRenderBatch empty(BATCH_FORMAT_2D, BATCH_USAGE_DYNAMIC);
    empty.SetScissor(0, 0, 1, 1);
    r_frame.drawCalls = 0;
    empty.Render(BATCH_PASS_MAIN);
    EXPECT_EQ(r_frame.drawCalls, 0);
}

TEST_F(Batch, ModeFallsBackOnceWithALine)
{
    ASSERT_FALSE(glCaps.vertexBufferObject) << "r_allowVBO is 0 by default";
    struct Case {
        bool lockArrays;
        // Mode 3 needs vertex buffers and mode 2 needs locked arrays. Without buffers the mode
        // drops from 3 to 2, and without the lock function it goes on to 1, with one line for each
        // step.
        const char *lines;
        int mode;
    } cases[] = {
        {true, "VBO is not supported, r_batchMode set to 2\n", 2},
        {false, "VBO is not supported, r_batchMode set to 2\nCVA is not supported, r_batchMode set to 1\n", 1},
    };
    // glCaps is shared by the whole renderer, so the entry point is kept here and put back after
    // the loop. The checks inside the loop are EXPECTs because a failing ASSERT would return
    // before that.
    PFNGLLOCKARRAYSEXTPROC lock = glCaps.glLockArraysEXT;
    ASSERT_NE(lock, nullptr);
    for (const Case &c : cases) {
        glCaps.glLockArraysEXT = c.lockArrays ? lock : nullptr;
        // The fall-back writes the lower mode into the variable, so each row has to ask for mode 3
        // again.
        host.Set("r_batchMode", "3");
        cRenderBatch b(BATCH_FORMAT_2D, BATCH_USAGE_DYNAMIC);
        b.SetState(0x65);
        b.SetTexture(0);
        Quad(b, 0);
        b.Upload();
        host.console.clear();
        b.Render(BATCH_PASS_MAIN);
        // The second render finds the lowered mode already stored and must print nothing more.
        b.Render(BATCH_PASS_MAIN);
        EXPECT_EQ(host.console, c.lines);
        EXPECT_EQ(host.GetInt("r_batchMode"), c.mode);
    }
    glCaps.glLockArraysEXT = lock;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// One frame of 2D and 3D batch drawing, read back before the swap.
static std::vector<uint8_t> DrawTestFrame(GLuint white)
{
    rb.BeginFrame(false);
    rb.Projection(true);
    // This frame records no swap: a swap would leave the back buffer's contents undefined before
    // glReadPixels gets to them.
    rb.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cRenderBatch *b2 = RB_Get2DBatch();
    b2->SetState(0x65);
    b2->SetTexture(white);
    struct Rect {
        float x, y, w, h, r, g, b, a;
    } rects[] = {{10, 10, 100, 60, 1, 0, 0, 1}, {60, 40, 100, 60, 0, 0, 1, 0.5f}, {200, 100, 50, 50, 0, 1, 0, 1}};
    for (const Rect &r : rects) {
        b2->Begin(GL_QUADS);
        const float xs[4] = {r.x, r.x + r.w, r.x + r.w, r.x}, ys[4] = {r.y, r.y, r.y + r.h, r.y + r.h};
        for (int i = 0; i < 4; i++) {
            b2->Color4f(r.r, r.g, r.b, r.a);
            b2->TexCoord2f(0, 0);
            b2->Vertex2f(xs[i], ys[i]);
        }
    }
    // Another state and another primitive force a separate draw command, so a mode has to get more
    // than one draw right. The texture set above stays in use.
    b2->SetState(0x25);
    b2->Begin(GL_TRIANGLE_FAN);
    const float fan[4][2] = {{250, 200}, {310, 200}, {310, 230}, {250, 230}};
    for (const auto &p : fan) {
        b2->Color4f(1, 1, 0, 0.5f);
        b2->TexCoord2f(0, 0);
        b2->Vertex2fv(p);
    }
    rb.DrawBatches();
    rb.EndFrame(false);
    std::vector<uint8_t> pixels(320 * 240 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The frame above left the 2D projection pushed, so a second, tiny frame holding just a swap
    // brings the matrix stacks back before the next mode is drawn.
    rb.BeginFrame(false);
    rb.SwapBuffers(); // pops the 2D projection
    rb.EndFrame(false);
    return pixels;
}

struct BatchModes : StartedRenderer {
    // Vertex buffers are off by default, and the variable has to be set before the renderer
    // starts, when the capabilities are found. Setting it inside the test would be too late.
    std::vector<std::pair<std::string, std::string>> StartVariables() override { return {{"r_allowVBO", "1"}}; }
};

TEST_F(BatchModes, AllFourModesDrawTheSamePixels)
{
    // The extension rows fetched their entry points.
    ASSERT_TRUE(glCaps.vertexBufferObject);
    ASSERT_NE(glCaps.glBindBufferARB, nullptr);
    ASSERT_NE(glCaps.glLockArraysEXT, nullptr);
    ASSERT_NE(glCaps.glMultiDrawElementsEXT, nullptr);
    // Makes a GL error in any mode fatal, so it cannot hide behind a frame that happens to look
    // right.
    host.Set("r_ignoreGLErrors", "0");
    GLuint white;
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    // A white texel leaves the vertex colours unchanged when texture and colour are multiplied.
    const uint8_t px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture was bound with direct GL calls that the renderer's state cache knows nothing of.
    // Without the reset the cache could skip a bind it believes is already in place.
    GL_ResetStateCache();

    std::vector<uint8_t> frames[4];
    for (int mode = 0; mode < 4; mode++) {
        host.Set("r_batchMode", std::to_string(mode));
        host.console.clear();
        frames[mode] = DrawTestFrame(white);
        // Had a mode fallen back, its frame would come from another mode's path and the comparison
        // would prove nothing about this one.
        EXPECT_EQ(host.GetInt("r_batchMode"), mode) << "no fall-back";
        EXPECT_EQ(host.console, "");
    }
    // Red under the translucent blue at (80, 50) counted from the top; the green square.
    auto at = [](const std::vector<uint8_t> &f, int x, int yTop) { return f.data() + ((239 - yTop) * 320 + x) * 4; };
    const uint8_t *mixed = at(frames[0], 80, 50), *green = at(frames[0], 220, 120), *clear = at(frames[0], 5, 5);
    // Half red under half blue is 0.5 * 255 = 127.5 in both channels, and the tolerance allows for
    // either rounding.
    EXPECT_NEAR(mixed[0], 128, 2);
    EXPECT_NEAR(mixed[2], 128, 2);
    EXPECT_EQ(green[1], 255);
    EXPECT_EQ(green[0], 0);
    EXPECT_EQ(clear[0] + clear[1] + clear[2], 0);
    // The modes must agree byte for byte over the whole frame. This is also the only check on the
    // yellow fan, which none of the sampled points touches.
    for (int mode = 1; mode < 4; mode++)
        EXPECT_TRUE(frames[mode] == frames[0]) << "mode " << mode << " differs from immediate drawing";
    glDeleteTextures(1, &white);
    EXPECT_TRUE(host.errors.empty());
}
