// Model files and the model pool, the LOD rule, the model techniques and edict rendering on a
// real GL context: hostile ".k2m" files, pool placement and overflow, a level free, the
// technique names by class and variables, lit models read back, and the edict update.
#include "edictdef.h"
#include "worlddesc.h"
#include "gl_extensions.h"
#include "r_edicts.h"
#include "r_frame.h"
#include "r_handles.h"
#include "r_batch.h"
#include "r_backend.h"
#include "gl_state.h"
#include "r_lightmap.h"
#include "r_model.h"
#include "r_programs.h"
#include "r_screenshot.h"
#include "r_textures.h"
#include "renderer_fixture.h"
#include "support/lewriter.h"
#include <GL/gl.h>
#include <cstring>

namespace {

// Eleven floats make 44 bytes. The short header case counts with that size in its cut, and the
// pool test steps through s.vertices in units of 11.
struct TVertex {
    float f[11];
};

// MakeK2M takes the vertex and index counts of a LOD from the sizes of these vectors, so those
// counts agree with the data that follows. Only primitive and triangles can disagree with it.
struct TLod {
    std::vector<TVertex> v;
    std::vector<uint16_t> idx;
    uint32_t primitive = GL_TRIANGLES;
    int64_t triangles = -1; // the header's triangle count; -1: idx.size() / 3
};

// It is a large positive value rather than -1 because a case writes a negative total (-3) and that
// number has to reach the file. lodCount can use -1 for the same purpose, since no case writes a
// negative LOD count.
const int kSum = 0x7FFFFFFF; // a total that is the sum over the LODs

// The parts of a file a case may bend.
struct TFile {
    // The first member, so that TFile{{Lod(3)}} fills only the LODs and leaves every other field
    // at the value that makes a loadable file.
    std::vector<TLod> lods;
    const char *magic = "K2MS";
    int version = 1;
    int lodCount = -1;     // -1: lods.size()
    int totalVertices = kSum;
    int totalIndices = kSum;
    int attachmentCount = 0;
    // Taken off after all blocks are scrambled and joined, so it shortens the file without
    // changing the bytes before it. It must not exceed the file's size, because the subtraction is
    // unsigned.
    size_t cut = 0; // bytes dropped from the end
};

// The scramble as a writer does it, kept apart from the reader's code.
std::string Scrambled(std::string block)
{
    static const char key[] = "Dravikon-k2m:static-mesh#pool";
    // The key position starts at 0 again on each call, so where a block lies in the file does not
    // matter. The modulus 29 is the key's length without its terminating zero. XOR undoes itself,
    // so the same operation also restores a block.
    for (size_t i = 0; i < block.size(); i++)
        block[i] ^= key[i % 29];
    return block;
}

std::string MakeK2M(const TFile &f)
{
    // The header comes to 164 bytes: 4 of magic, 4 of version, 24, 4 of LOD count, 96, 4 of
    // attachment count, 12 for the two totals and the zero between them, and 16 at the end. Cases
    // that cut the file into its header depend on this size.
    testutil::LeWriter h;
    h.b.append(f.magic, 4);
    h.u32(f.version);
    for (int i = 0; i < 6; i++)
        h.f32(0);
    h.u32(f.lodCount < 0 ? (uint32_t)f.lods.size() : (uint32_t)f.lodCount);
    // The 24 floats are read as attachment points of three, so point p has the coordinates 3p,
    // 3p+1 and 3p+2. Point 2 is (6, 7, 8), which is why the pool test expects attachments[2][1] to
    // be 7. Eight points fit, so an attachment count of 9 has to be refused.
    for (int i = 0; i < 24; i++)
        h.f32((float)i);
    h.u32(f.attachmentCount);
    // The sums are taken before the LOD blocks are written because the totals stand in the header,
    // ahead of the data they describe.
    uint32_t nv = 0, ni = 0;
    for (const TLod &l : f.lods) {
        nv += l.v.size();
        ni += l.idx.size();
    }
    h.u32(f.totalVertices == kSum ? nv : (uint32_t)f.totalVertices);
    h.u32(0);
    h.u32(f.totalIndices == kSum ? ni : (uint32_t)f.totalIndices);
    h.f32(0);
    h.f32(0);
    h.f32(0);
    // The last header float is the one that comes back as sphereRadius.
    h.f32(10);
    std::string out = Scrambled(h.b);
    for (const TLod &l : f.lods) {
        // Each LOD has a 16 byte header, then its vertex block, then its index block. They are
        // collected in three writers because each is scrambled on its own, with the key starting
        // again.
        testutil::LeWriter lh, vb, ib;
        lh.u32(l.v.size());
        lh.u32(l.triangles < 0 ? l.idx.size() / 3 : (uint32_t)l.triangles);
        lh.u32(l.idx.size());
        lh.u32(l.primitive);
        for (const TVertex &v : l.v)
            for (float x : v.f)
                vb.f32(x);
        for (uint16_t i : l.idx)
            ib.u16(i);
        out += Scrambled(lh.b) + Scrambled(vb.b) + Scrambled(ib.b);
    }
    // With one LOD of six vertices and six indices the last 12 bytes are the indices. A cut of 1
    // therefore breaks the index block, and a cut of 6 * 2 + 5 removes it and 5 bytes of the
    // vertices.
    out.resize(out.size() - f.cut);
    return out;
}

// n vertices in triangles (indices 0..n-1 repeated to a multiple of 3).
TLod Lod(int n)
{
    TLod l;
    l.v.resize(n);
    // Float 8 carries the vertex's number within its LOD and the rest are zero, so a test can look
    // into the pool and tell which vertex arrived where.
    for (int i = 0; i < n; i++) {
        memset(l.v[i].f, 0, sizeof(l.v[i].f));
        l.v[i].f[8] = (float)i;
    }
    // A remainder that makes no whole triangle gets no index: 4 or 5 vertices give 3 indices, and
    // 1 vertex gives none. For 65536 vertices the highest index is 65534, so the cast to 16 bits
    // loses nothing.
    for (int i = 0; i < (n / 3) * 3; i++)
        l.idx.push_back((uint16_t)i);
    return l;
}

// Adds a writer and a loader of model files to the base fixture. Write puts a file under models/
// with its extension and replaces one of the same name, while Load passes the bare name on.
struct Models : RendererWithFiles {
    void Write(const std::string &name, const TFile &f)
    {
        testutil::WriteFile(Path("models/" + name + ".k2m"), MakeK2M(f));
    }
    // Loads into a fresh record as the handle table does.
    bool Load(const std::string &name, re_model_t *m)
    {
        // A refused load is expected to leave lodCount at 0, and the tests pass in uninitialised
        // records, so the clearing has to come before the call.
        memset(m, 0, sizeof(*m));
        return Mod_LoadModel(name.c_str(), m);
    }
};

TEST_F(Models, HostileFilesAreRefusedWholeAndTakeNoPoolSpace)
{
    // A good model goes in first so that the pool is not empty. A refused load that reset the
    // pool, or one that kept part of its space, would both show against these counts.
    re_model_t first;
    Write("good", TFile{{Lod(6)}});
    ASSERT_TRUE(Load("good", &first)) << host.console;
    const modPoolState_t before = Mod_PoolState();

    TLod badIndex = Lod(6);
    // Six vertices allow the indices 0 to 5, so 6 is the first one out of range. The case puts
    // this LOD second, so the refusal has to come after a valid first LOD and still take no space.
    badIndex.idx[4] = 6;
    TLod big = Lod(3);
    // One vertex more than a 16 bit index can address. The three indices stay valid, which leaves
    // the count as the only reason for a refusal; 65536 vertices do load in the pool test.
    big.v.resize(65537);
    TLod badMode = Lod(3);
    badMode.primitive = 0x1234;
    // More primitives than indices: the frame's polygon counter would overflow on its draws.
    TLod manyTriangles = Lod(3);
    // The value is positive as a signed 32 bit number. Two draws of it still fit a signed 32 bit
    // counter, and a third would pass 2147483647.
    manyTriangles.triangles = 855638040;
    struct Case {
        const char *what;
        TFile file;
        // A part of the expected console text, searched for with find, so a case can leave out the
        // file name or the numbers. The cases with one or two bad fields keep everything else
        // loadable.
        const char *message;
    } cases[] = {
        {"short header", [] { TFile f{{Lod(3)}}; f.cut = f.lods.size() * 0 + 16 + 3 * 44 + 6 + 1; return f; }(),
         "^3Bad header in model"},
        {"magic", [] { TFile f{{Lod(3)}}; f.magic = "K2MX"; return f; }(), "^3Bad header in model"},
        {"version", [] { TFile f{{Lod(3)}}; f.version = 2; return f; }(), "^3Bad version number in model"},
        {"three LODs", [] { TFile f{{Lod(3)}}; f.lodCount = 3; return f; }(),
         "^3Bad LOD number number in model: \"models/bad.k2m\" (3 should be 1 or 2)\n"},
        {"no LODs", [] { TFile f{{Lod(3)}}; f.lodCount = 0; return f; }(), "(0 should be 1 or 2)"},
        {"second LOD missing", [] { TFile f{{Lod(3)}}; f.lodCount = 2; return f; }(), "^3Bad header in model"},
        {"totals too small", [] { TFile f{{Lod(3), Lod(3)}}; f.totalVertices = 3; return f; }(),
         "^3Bad header in model"},
        {"index totals differ", [] { TFile f{{Lod(6)}}; f.totalIndices = 3; return f; }(), "^3Bad header in model"},
        {"negative total", [] { TFile f{{Lod(3)}}; f.totalVertices = -3; return f; }(), "^3Bad header in model"},
        {"index past the LOD", TFile{{Lod(3), badIndex}}, "^3Bad index in model"},
        {"65537 vertices", TFile{{big}}, "^3Bad header in model"},
        {"vertex block cut", [] { TFile f{{Lod(6)}}; f.cut = 6 * 2 + 5; return f; }(), "^3Bad header in model"},
        {"index block cut", [] { TFile f{{Lod(6)}}; f.cut = 1; return f; }(), "^3Bad header in model"},
        {"attachments", [] { TFile f{{Lod(3)}}; f.attachmentCount = 9; return f; }(), "^3Bad header in model"},
        {"primitive", TFile{{badMode}}, "^3Bad header in model"},
        {"triangles beyond the indices", TFile{{manyTriangles}}, "^3Bad header in model"},
        {"vertex overflow in a LOD", [] { TFile f{{Lod(3)}}; f.totalVertices = 0; return f; }(),
         "^3Bad header in model"},
    };
    // Every case overwrites the same file and loads into an uninitialised record. The pool counts
    // are compared with the state before the first case, so a small leak in any round would also
    // fail the rounds after it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad", c.file);
        re_model_t m;
        size_t mark = host.Mark();
        EXPECT_FALSE(Load("bad", &m));
        EXPECT_EQ(m.lodCount, 0);
        EXPECT_NE(host.Since(mark).find(c.message), std::string::npos) << host.Since(mark);
        modPoolState_t after = Mod_PoolState();
        EXPECT_EQ(after.usedVertices, before.usedVertices);
        EXPECT_EQ(after.usedIndices, before.usedIndices);
    }
    // A file of no bytes is reported like a missing one, with the load message and not the header
    // message. The whole console text is compared here, so an additional line would fail too.
    testutil::WriteFile(Path("models/empty.k2m"), "");
    re_model_t m;
    size_t mark = host.Mark();
    EXPECT_FALSE(Load("empty", &m));
    EXPECT_FALSE(Load("missing", &m));
    EXPECT_EQ(host.Since(mark), "^3Cannot load model: \"models/empty.k2m\"\n"
                                "^3Cannot load model: \"models/missing.k2m\"\n");
}

TEST_F(Models, ModelsTakeConsecutiveRangesAndTheExactFillLoads)
{
    re_model_t a, b;
    Write("one", TFile{{Lod(4)}});
    Write("two", TFile{{Lod(3), Lod(5)}});
    ASSERT_TRUE(Load("one", &a));
    ASSERT_TRUE(Load("two", &b));
    EXPECT_EQ(a.lodCount, 1);
    // A LOD the file does not have is marked with a first vertex of -1, since 0 is a valid place
    // in the pool.
    EXPECT_EQ(a.lods[1].firstVertex, -1);
    EXPECT_EQ(b.lodCount, 2);
    // The first model used 4 vertices and, as a fourth vertex makes no triangle, 3 indices. The
    // second model starts there, and its LOD 1 follows after 3 more of each, at vertex 7 and index
    // 6.
    EXPECT_EQ(b.lods[0].firstVertex, 4);
    EXPECT_EQ(b.lods[0].firstIndex, 3);
    EXPECT_EQ(b.lods[1].firstVertex, 7);
    EXPECT_EQ(b.lods[1].firstIndex, 6);
    EXPECT_EQ(b.lods[1].vertexCount, 5);
    EXPECT_EQ(b.lods[1].triangleCount, 1);
    EXPECT_EQ(b.attachments[2][1], 7.0f);
    EXPECT_EQ(b.sphereRadius, 10.0f);
    // The positions arrive unscrambled, in record order, behind the first model.
    const modPoolState_t s = Mod_PoolState();
    EXPECT_EQ(s.usedVertices, 12);
    // LOD 1 starts at pool vertex 7, so its vertex 4 is pool vertex 11, the last of the 12 in use,
    // and float 8 of it holds its own number.
    EXPECT_EQ(s.vertices[(7 + 4) * 11 + 8], 4.0f);
    // The index is still 2 and not 9: indices stay relative to their LOD's first vertex, so a draw
    // has to add firstVertex itself.
    EXPECT_EQ(s.indices[6 + 2], 2);

    // Fill the rest exactly: two-LOD models of up to 65536 vertices each.
    int left = MAX_MODEL_VERTEX_BUFFER_SIZE - s.usedVertices;
    int n = 0;
    // Each round takes up to 131072 vertices in two LODs, and the last round takes exactly what is
    // left. The second LOD is added only when something remains for it. The last load must succeed
    // with no vertex to spare, which checks the limit from the inside.
    while (left > 0) {
        int first = left > 65536 ? 65536 : left;
        left -= first;
        int second = left > 65536 ? 65536 : left;
        left -= second;
        TFile f{{Lod(first)}};
        if (second > 0)
            f.lods.push_back(Lod(second));
        std::string name = "fill" + std::to_string(n++);
        Write(name, f);
        re_model_t m;
        ASSERT_TRUE(Load(name, &m)) << host.console;
    }
    EXPECT_EQ(Mod_PoolState().usedVertices, MAX_MODEL_VERTEX_BUFFER_SIZE);
    // One vertex is the smallest possible excess. It brings no indices, so the vertex pool alone
    // can be the reason for the refusal.
    Write("over", TFile{{Lod(1)}});
    re_model_t m;
    size_t mark = host.Mark();
    EXPECT_FALSE(Load("over", &m));
    EXPECT_NE(host.Since(mark).find("^1Global vertex buffer overflow, increase MAX_MODEL_VERTEX_BUFFER_SIZE\n"),
              std::string::npos);
    EXPECT_EQ(Mod_PoolState().usedVertices, MAX_MODEL_VERTEX_BUFFER_SIZE);
}

TEST_F(Models, ALevelFreeGivesThePoolBackToTheGlobalEnd)
{
    Write("g", TFile{{Lod(6)}});
    Write("l1", TFile{{Lod(9)}});
    Write("l2", TFile{{Lod(3), Lod(3)}});
    // True registers for the whole session and false for a level. The global model has to be
    // registered first, because a level free cuts the pool back to where the global models end.
    RE_BeginRegistration(true);
    RE_RegisterModel("g");
    RE_EndRegistration();
    const modPoolState_t global = Mod_PoolState();
    EXPECT_EQ(global.usedVertices, 6);
    // The second round shows that the space is used again: l1 has to land at vertex 6 once more,
    // directly behind the global model, and the count has to reach 21 and not 36.
    for (int level = 0; level < 2; level++) {
        SCOPED_TRACE(level);
        RE_BeginRegistration(false);
        int16_t h1 = RE_RegisterModel("l1");
        RE_RegisterModel("l2");
        RE_EndRegistration();
        EXPECT_EQ(R_GetModelByHandle(h1)->lods[0].firstVertex, 6);
        EXPECT_EQ(Mod_PoolState().usedVertices, 6 + 9 + 6);
        RE_FreeLevel();
        EXPECT_EQ(Mod_PoolState().usedVertices, global.usedVertices);
        EXPECT_EQ(Mod_PoolState().usedIndices, global.usedIndices);
    }
}

// A camera at the origin looking along +x, a two-LOD model of radius 10 with two attachment
// points ((0, 1, 2) and (3, 4, 5) in model space), and edicts placed along the view.
struct Edicts : Models {
    int16_t model = -1;
    void SetUp() override
    {
        Models::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code below would go on with a renderer that did not start.
        if (HasFatalFailure())
            return;
        TFile f{{Lod(3), Lod(3)}};
        f.attachmentCount = 2;
        Write("ball", f);
        RE_BeginRegistration(false);
        model = RE_RegisterModel("ball");
        RE_EndRegistration();
        const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
        RE_SetCamera(origin, angles);
        // The values go straight into the cvar records. With them the fade is (200 - distance) /
        // 100 between 100 and 200, so 150 gives 0.5 and 175 gives 0.25. LOD 1 begins past 150: 150
        // itself still takes LOD 0.
        host.Find("r_actorStartFadeDist")->record.value = 100;
        host.Find("r_actorEndFadeDist")->record.value = 200;
        host.Find("r_actorLodDist")->record.value = 150;
    }
    // The lists of these tests live on their stacks.
    void TearDown() override
    {
        // RE_SetEdictList keeps the caller's array, so the pointer has to go before the base
        // fixture takes over.
        RE_SetEdictList(nullptr, 0);
        Models::TearDown();
    }
    // The distance is given apart from the position, so a case can place an edict outside the view
    // and still keep it within the fade range.
    Edict ModelAt(float x, float y, float distance)
    {
        Edict e = {};
        e.modeltype = 1;
        e.model_handle = (uint16_t)model;
        e.texture_handle = e.normalmap_handle = EDICT_HANDLE_NONE;
        e.origin[0] = e.render_origin[0] = x;
        e.origin[1] = e.render_origin[1] = y;
        e.uniform_scale = 1;
        e.render_scale[0] = e.render_scale[1] = e.render_scale[2] = 1;
        e.view_distance = distance;
        // An update does not produce a fade of 7 or a LOD of 9 in these tests, so finding them
        // afterwards means that it left the fields alone.
        e.fade_alpha = 7;
        e.lod = 9;
        return e;
    }
};

TEST_F(Edicts, UpdateFadesCutsPicksTheLodAndPlacesAttachments)
{
    struct Case {
        const char *what;
        float x, y, distance, startFade;
        int renderfx;
        int visible;
        float fade;
        int lod;
    } cases[] = {
        {"near", 50, 0, 50, 100, 0, 1, -1, 0},
        {"fading", 150, 0, 150, 100, 0, 1, 0.5f, 0},
        {"fading, far LOD", 175, 0, 175, 100, 0, 1, 0.25f, 1},
        {"no fade start", 175, 0, 175, 0, 0, 1, -1, 1},
        {"beyond the end", 250, 0, 250, 100, 0, 0, 7, 9},
        {"beyond the end, never faded", 250, 0, 250, 100, 0x100, 1, -1, 1},
        {"at the end", 200, 0, 200, 0, 0, 0, 7, 9},
        {"behind the camera", -50, 0, 50, 100, 0, 0, -1, 0},
        {"beside the view", 20, 200, 50, 100, 0, 0, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.Find("r_actorStartFadeDist")->record.value = c.startFade;
        Edict e = ModelAt(c.x, c.y, c.distance);
        e.renderfx = c.renderfx;
        // No placed attachment in these cases has an x of -1, so this value shows whether the
        // update wrote the point.
        e.attachments[1][0] = -1;
        Edict *list[] = {&e};
        RE_SetEdictList(list, 1);
        R_UpdateEdicts();
        EXPECT_EQ(e.visible, c.visible);
        EXPECT_FLOAT_EQ(e.fade_alpha, c.fade);
        EXPECT_EQ(e.lod, c.lod);
        // Placed by the model matrix while within the end distance, kept from before beyond it.
        const bool placed = c.fade != 7;
        // Point 1 is (3, 4, 5) in model space and the edicts are not turned, so the result is that
        // point moved by the edict's origin.
        EXPECT_FLOAT_EQ(e.attachments[1][0], placed ? c.x + 3 : -1);
        if (placed) {
            EXPECT_FLOAT_EQ(e.attachments[1][1], c.y + 4);
            EXPECT_FLOAT_EQ(e.attachments[1][2], 5);
        }
    }
    // Scaled edicts scale their attachment points per axis.
    Edict e = ModelAt(50, 0, 50);
    // The scale of 2 applies to x alone: 50 + 2 * 3 = 56.
    e.scaled = 1;
    e.render_scale[0] = 2;
    Edict *list[] = {&e};
    RE_SetEdictList(list, 1);
    R_UpdateEdicts();
    EXPECT_FLOAT_EQ(e.attachments[1][0], 56);
    // An empty or null list updates nothing.
    e.visible = 5;
    RE_SetEdictList(list, 0);
    R_UpdateEdicts();
    RE_SetEdictList(nullptr, 3);
    R_UpdateEdicts();
    EXPECT_EQ(e.visible, 5);
}

TEST_F(Edicts, PassMembershipFollowsModeAndFade)
{
    struct Case {
        int rendermode;
        float fade;
        int visible;
        bool opaque, translucent;
    } cases[] = {
        {0, -1, 1, true, false}, {0, 0.5f, 1, false, true}, {0, 0, 1, false, true}, {1, -1, 1, false, true},
        {2, 0.3f, 1, false, true}, {0, -1, 0, false, false}, {2, -1, 0, false, false},
    };
    for (const Case &c : cases) {
        Edict e = {};
        e.rendermode = (uint8_t)c.rendermode;
        e.fade_alpha = c.fade;
        e.visible = (uint8_t)c.visible;
        SCOPED_TRACE(std::to_string(c.rendermode) + " " + std::to_string(c.fade) + " " + std::to_string(c.visible));
        EXPECT_EQ(R_EdictInPass(&e, 1), c.opaque);
        EXPECT_EQ(R_EdictInPass(&e, 2), c.translucent);
        EXPECT_EQ(R_EdictInPass(&e, 0), c.visible != 0);
    }
}

// A sprite never gets a fade value: one that never carried a model (0) goes to the translucent
// pass even when opaque. Both passes draw with the list's edicts without a GL error.
TEST_F(Edicts, SpritesAndModelsDrawInTheirPasses)
{
    // The zeroed fade_alpha matters here: the update leaves a sprite's fade alone, so it stays 0,
    // which is not negative and sorts the sprite into pass 2.
    Edict sprite = {};
    sprite.modeltype = 2;
    sprite.texture_handle = EDICT_HANDLE_NONE;
    sprite.normalmap_handle = EDICT_HANDLE_NONE;
    sprite.model_handle = EDICT_HANDLE_NONE;
    sprite.render_origin[0] = 60;
    sprite.uniform_scale = 1;
    Edict model = ModelAt(50, 0, 50);
    model.renderfx = 4 | 0x40 | 0x200;
    Edict *list[] = {&model, &sprite};
    RE_SetEdictList(list, 2);
    // A whole frame is run because it updates the edicts before drawing them; the visible and
    // fade_alpha values checked below are its results.
    RE_BeginFrame(16, 0, false);
    RE_DrawWorld();
    RE_EndFrame(false);
    EXPECT_EQ(sprite.visible, 1);
    EXPECT_EQ(sprite.fade_alpha, 0.0f);
    EXPECT_TRUE(R_EdictInPass(&sprite, 2));
    EXPECT_TRUE(R_EdictInPass(&model, 1));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_GT(r_frame.polygons, 0);

    // The debug drawing: clip spheres, bounding spheres and attachment points, fullbright and
    // a fading model in the translucent pass, the bloom pass and the depth pass.
    host.Find("r_drawClipSpheres")->record.integer = 1;
    host.Find("r_drawActors")->record.integer = 3;
    model.solid = 1;
    model.collision_radius = 8;
    sprite.solid = 2;
    sprite.collision_radius = 4;
    model.renderfx = 0x80 | 4;
    Edict fading = ModelAt(150, 0, 150);
    // A negative effects value makes the bloom pass draw the whole model and keeps it out of the
    // depth pass.
    fading.effects = -1;
    Edict *more[] = {&model, &fading, &sprite};
    RE_SetEdictList(more, 3);
    RE_BeginFrame(16, 0, false);
    RE_DrawWorld();
    RE_EndFrame(false);
    EXPECT_FLOAT_EQ(fading.fade_alpha, 0.5f);
    // These two passes are called directly after the frame has ended, and they work with the
    // visible flags and matrices that the frame left in the edicts.
    R_DrawEdicts(true, 0);
    R_RenderEdictsToDepthBuffer();
    EXPECT_TRUE(host.errors.empty());
}

// The batch sprite: corners from the camera's axes or from angles, sized by half the texture
// times the scale, the texture's current frame, and a frame past the end clamped and logged.
TEST_F(Edicts, SpriteBatchQuadsFaceTheCameraOrFollowTheirAngles)
{
    // The numbers 11 and 12 serve only to recognise a frame: the draw record has to carry the name
    // of the frame that was chosen.
    uint32_t names[2] = {11, 12};
    re_texture_t t = {};
    t.width = 8;
    t.height = 4;
    t.frameCount = 2;
    t.frames = names;
    // The current frame is fractional and has to be cut down to 1; rounding it would give 2, which
    // is past the end.
    t.currentFrame = 1.7f;
    const float origin[3] = {50, 0, 0}, scale[2] = {2, 3}, rgba[4] = {1, 1, 1, 1};
    const float yaw90[3] = {0, 0, 90};
    struct Case {
        const float *angles;
        int frame;
        float first[3], second[3]; // corners +U-R and +U+R
        const char *debug;
    } cases[] = {
        {nullptr, -1, {50, 12, 4}, {50, -12, 4}, ""},
        {yaw90, 5, {50, 4, -12}, {50, 4, 12}, "R_DrawSpriteBatch: no such frame 5\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angles ? "angles" : "facing");
        RE_BeginFrame(16, 0, false);
        // Cleared after the frame has begun, so the comparison below sees only what the sprite
        // draw itself logs.
        host.debug.clear();
        cRenderBatch *b = RB_Get3DBatch();
        // The batch may already hold vertices, so the quad is found by the count before the draw.
        // The stride is in floats, and a vertex has its position at floats 3 to 5.
        const int before = b->VertexCount();
        R_DrawSpriteBatch(&t, origin, c.angles, scale, rgba, GLS_ADDITIVE, c.frame);
        ASSERT_EQ(b->VertexCount() - before, 4);
        const float *v = b->Vertices() + (size_t)before * b->Stride();
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(v[3 + k], c.first[k], 1e-4) << k;
            EXPECT_NEAR(v[b->Stride() + 3 + k], c.second[k], 1e-4) << k;
        }
        EXPECT_EQ(v[1], 0.0f);
        EXPECT_EQ(v[2], 1.0f);
        EXPECT_EQ(host.debug, c.debug);
        // The last draw record names frame 1 either way: the current one, or the clamped one.
        b->End();
        const uint32_t *cmd = b->Commands();
        int last = -1;
        // The records differ in length: 7 words for a draw, 5 for a scissor and 2 for the others
        // met here. The walk has to step by whole records, or an operand that happens to equal
        // BATCH_CMD_DRAW would be taken for a draw.
        for (int i = 0; i < b->CommandCount();) {
            if (cmd[i] == BATCH_CMD_DRAW) {
                last = i;
                i += 7;
            } else {
                i += cmd[i] == BATCH_CMD_SCISSOR ? 5 : 2;
            }
        }
        ASSERT_GE(last, 0);
        // The texture name is the third word of a draw record, and 12 is the name of frame 1.
        EXPECT_EQ(cmd[last + 2], 12u);
        RE_EndFrame(false);
    }
}

TEST(ModelLod, HimodelsPicksTheLod)
{
    RendererHost host;
    RendererExports exports;
    // Choosing a LOD needs the cvars but no GL, so this test neither opens a window nor calls
    // RE_Init.
    ASSERT_EQ(Initialize(&host.imports, &exports, nullptr), 1);
    re_model_t one = {}, two = {};
    one.lodCount = 1;
    two.lodCount = 2;
    struct Case {
        const char *himodels;
        const re_model_t *model;
        int lod, expected;
    } cases[] = {
        {"1", &two, 0, 0}, {"1", &two, 1, 1}, {"1", &two, 5, 0}, {"1", &two, -1, 0}, {"1", &one, 1, 0},
        {"0", &two, 0, 1}, {"0", &two, 5, 1}, {"0", &one, 0, 0}, {"0", &one, 1, 0},
    };
    for (const Case &c : cases) {
        host.Find("r_himodels")->record.integer = atoi(c.himodels);
        EXPECT_EQ(Mod_ChooseLOD(c.model, c.lod), c.expected)
            << "r_himodels " << c.himodels << ", " << c.model->lodCount << " LODs, lod " << c.lod;
    }
}

// ----------------------------------------------------------------------------------------------
// Techniques by class

struct Techniques : ::testing::Test {
    // Initialize is given the address of this member, so the lights set in SetUp reach the
    // renderer through it. As a member it lives as long as the fixture.
    WorldDesc world = {};
    RendererHost host;
    RendererExports exports;
    testutil::TempDir dir;
    std::string oldDir;
    // Remembers whether RE_Init succeeded, so Stop can be called at any time: before a start,
    // after a failed one, or a second time from TearDown.
    bool started = false;
    static void FsPrint(const char *, ...) {}
    static void FsDisk(bool) {}
    static uint16_t FsCrc(const void *, int) { return 0; }

    void SetUp() override
    {
        // A light in front of the crate's +x face, above the camera.
        const float light[3] = {300, 40, 200}, diffuse[3] = {1, 1, 1}, ambient[3] = {0.2f, 0.2f, 0.2f};
        memcpy(world.lightOrigin, light, sizeof(light));
        memcpy(world.lightDiffuse, diffuse, sizeof(diffuse));
        memcpy(world.lightAmbient, ambient, sizeof(ambient));
        ASSERT_EQ(Initialize(&host.imports, &exports, &world), 1);
        for (const char *dirName : {"glprogs", "models", "textures/models"})
            testutil::MakeDirs(dir.path + "/base/" + dirName);
        // The virtual call works because it is made from SetUp and not from a constructor, where
        // an override in a derived fixture would not be reached yet.
        if (WithFiles()) {
            CopyPrograms();
            for (const char *f : {"models/crate.k2m", "textures/models/crate.k2t", "textures/models/crate_n.k2t"})
                Copy(f);
            // Two triangles in LOD 0, one in LOD 1.
            testutil::WriteFile(dir.path + "/base/models/two.k2m", MakeK2M(TFile{{Lod(6), Lod(3)}}));
        }
        char cwd[4096];
        // The old directory is noted before the change. TearDown takes a non-empty oldDir as the
        // sign that there is a directory to go back to.
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        oldDir = cwd;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        FsCallbacks cb = {sizeof(FsCallbacks), host.imports.Sys_Error, host.imports.Mem_Alloc,
                          host.imports.Mem_Free, host.imports.Mem_CopyString, host.imports.Mem_FreeString,
                          FsPrint, FsDisk, FsCrc};
        ASSERT_TRUE(FS_Startup(nullptr, &cb, false));
    }
    virtual bool WithFiles() { return true; }
    void TearDown() override
    {
        // The renderer stops while the file system is still up, the reverse of the order they were
        // started in. The working directory is left before the fixture's temporary directory is
        // destroyed.
        Stop();
        FS_Shutdown();
        if (!oldDir.empty()) {
            EXPECT_EQ(chdir(oldDir.c_str()), 0);
        }
    }
    void Copy(const std::string &rel)
    {
        std::ifstream in(testutil::BuildDir() + "/base/" + rel, std::ios::binary);
        // A missing source file ends this helper only; the test that called it goes on with the
        // failure recorded.
        ASSERT_TRUE(in.good()) << rel;
        std::ofstream(dir.path + "/base/" + rel, std::ios::binary) << in.rdbuf();
    }
    void CopyPrograms()
    {
        for (const char *p : {"ModelBumpDiffuse.vp", "ModelBumpDiffuse.fp", "ModelBumpDiffuse.afs",
                              "ModelBumpDiffuseSpecular.vp", "ModelBumpDiffuseSpecular.fp",
                              "ModelBumpDiffuseSpecular.afs", "ModelBumpDiffuseLightmap.vp",
                              "ModelBumpDiffuseLightmap.fp", "ModelBumpDiffuseSpecularLightmap.vp",
                              "ModelBumpDiffuseSpecularLightmap.fp", "ModelLightmap.vp", "ModelVertexLit.vp",
                              "ModelVertexLitLightmap.vp", "ModelReflectSimple.vp", "ModelReflect.vp",
                              "ModelReflect.fp", "ModelReflect.afs", "ModelReflectATI.vp"})
            Copy(std::string("glprogs/") + p);
    }
    void Start(const char *hardwareClass)
    {
        // The cvars have to be set before the window is made and RE_Init runs, because the
        // hardware class decides which techniques can be chosen. The programs are registered as
        // global, so RE_FreeLevel in a test does not take them away.
        host.Set("r_fsaaSamples", "0");
        host.Set("r_hardwareClass", hardwareClass);
        host.CreateWindow(160, 120);
        started = RE_Init();
        ASSERT_TRUE(started) << host.console;
        RE_BeginRegistration(true);
        RE_LoadPrograms();
        RE_EndRegistration();
    }
    void Stop()
    {
        if (started)
            RE_Shutdown();
        started = false;
        host.DestroyWindow();
    }
};

TEST_F(Techniques, NamesFollowClassLightingAndLightmap)
{
    // The tests of the names draw nothing, so a texture name without an image is enough to stand
    // for a lightmap.
    GLuint fakeLightmap = 0;
    struct Case {
        const char *hardwareClass;
        int lighting;
        bool lightmap;
        const char *name;
        bool lights = true; // a lightmap of a level without lights is not used
    } cases[] = {
        {"high", 3, false, "HighEnd_Render_BumpDiffuseSpecular"},
        {"high", 3, true, "HighEnd_Render_BumpDiffuseSpecularLightmap"},
        {"high", 2, false, "HighEnd_Render_BumpDiffuse"},
        {"high", 2, true, "HighEnd_Render_BumpDiffuseLightmap"},
        {"high", 1, false, "LowEnd_Render_DecalVertexLit"},
        {"high", 1, true, "LowEnd_Render_DecalLightmap"},
        {"high", 0, false, "LowEnd_Render_Decal"},
        {"medium", 3, false, "MidEnd_Render_BumpDiffuseSpecular"},
        {"medium", 3, true, "MidEnd_Render_BumpDiffuseSpecularLightmap"},
        {"medium", 2, false, "MidEnd_Render_BumpDiffuse"},
        {"medium", 2, true, "MidEnd_Render_BumpDiffuseLightmap"},
        {"medium", 1, false, "LowEnd_Render_DecalVertexLit"},
        {"low", 3, false, "LowEnd_Render_DecalVertexLit"},
        {"low", 3, true, "LowEnd_Render_DecalLightmap"},
        {"low", 0, true, "LowEnd_Render_Decal"},
        {"high", 3, true, "HighEnd_Render_BumpDiffuseSpecular", false},
        {"high", 1, true, "LowEnd_Render_DecalVertexLit", false},
        {"medium", 2, true, "MidEnd_Render_BumpDiffuse", false},
        {"low", 3, true, "LowEnd_Render_DecalVertexLit", false},
    };
    std::string current;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.hardwareClass) + " " + std::to_string(c.lighting) + (c.lightmap ? " lightmap" : ""));
        // A restart is needed only when the class changes. The rows are grouped by class with the
        // rows without lights behind them, which makes six starts in all.
        if (current != c.hardwareClass) {
            Stop();
            Start(c.hardwareClass);
            current = c.hardwareClass;
            // Texture names belong to a GL context, so each new window needs its own.
            glGenTextures(1, &fakeLightmap);
        }
        host.Find("r_modelLighting")->record.integer = c.lighting;
        host.Find("r_lightmap")->record.integer = 1;
        r_lightmapTexture = c.lightmap ? fakeLightmap : 0;
        const float origin[3] = {0, 0, 0};
        const uint8_t rgb[3] = {255, 255, 255};
        // The light only has to exist when the technique is selected. R_FreeLights removes it
        // right afterwards, so the next case starts without lights.
        if (c.lights)
            RE_AddLight(origin, 100, rgb);
        size_t mark = host.Mark();
        R_SelectModelTechnique();
        R_FreeLights();
        EXPECT_EQ(host.Get("r_modelRenderTechnique"), c.name);
        EXPECT_TRUE(Mod_TechniquesReady());
        EXPECT_EQ(host.Since(mark).find("Error in model technique"), std::string::npos) << host.Since(mark);
        r_lightmapTexture = 0;
    }
}

// Every draw entry on both classes: the triangles it adds tell the LOD it took (2 for LOD 0,
// 1 for LOD 1), and a GL error would stop it through the host's fatal error.
TEST_F(Techniques, EveryEntryDrawsItsLodWithoutAGLError)
{
    for (const char *hardwareClass : {"high", "medium"}) {
        SCOPED_TRACE(hardwareClass);
        Start(hardwareClass);
        RE_BeginRegistration(false);
        const re_model_t *m = R_GetModelByHandle(RE_RegisterModel("two"));
        RE_EndRegistration();
        ASSERT_EQ(m->lodCount, 2);

        // A small cube map stands in for the sky's.
        GLuint cube;
        glGenTextures(1, &cube);
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, cube);
        const uint8_t texel[4] = {200, 200, 255, 255};
        for (int face = 0; face < 6; face++)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         texel);
        glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
        uint32_t frames[1] = {cube};
        re_texture_t sky = {};
        // The record is built by hand on the stack, so it has to be taken out of the renderer
        // again before this round ends, which the null call after the cases does.
        sky.cubeMap = true;
        sky.frameCount = 1;
        sky.frames = frames;
        Mod_SetSkyCubemap(&sky);

        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, scale[3] = {2, 2, 2};
        const float at[3] = {5, 0, 0};
        struct Case {
            const char *entry;
            const char *himodels, *reflections;
            int triangles;
            // Every lambda takes the same four arguments and uses those its entry needs. None
            // captures anything, so they convert to plain function pointers.
            void (*draw)(const float *, const float *, const float *, const re_model_t *);
        } cases[] = {
            {"lit", "1", "2", 2, [](const float *mx, const float *sc, const float *, const re_model_t *md) {
                 Mod_DrawModel(mx, sc, md, &r_defaultTexture, &r_defaultNormalTexture, 0);
             }},
            {"lit, r_himodels 0", "0", "2", 1, [](const float *mx, const float *sc, const float *, const re_model_t *md) {
                 Mod_DrawModel(mx, sc, md, &r_defaultTexture, nullptr, 0);
             }},
            {"lit at a place", "1", "2", 2, [](const float *, const float *, const float *p, const re_model_t *md) {
                 Mod_DrawModel(p, 45.0f, 2.0f, md, &r_defaultTexture, &r_defaultNormalTexture, 0);
             }},
            {"fullbright", "1", "2", 1, [](const float *mx, const float *, const float *, const re_model_t *md) {
                 Mod_DrawModelFullbright(mx, nullptr, md, &r_defaultTexture, 1);
             }},
            {"glow shell", "1", "2", 2, [](const float *mx, const float *sc, const float *, const re_model_t *md) {
                 Mod_DrawModel_GlowShell(mx, sc, md, r_glowshellTexture, 0);
             }},
            {"reflection", "1", "2", 2, [](const float *mx, const float *sc, const float *, const re_model_t *md) {
                 Mod_DrawModel_Reflection(mx, sc, md, &r_defaultNormalTexture, 0);
             }},
            {"simple reflection", "1", "1", 2, [](const float *mx, const float *, const float *, const re_model_t *md) {
                 Mod_DrawModel_Reflection(mx, nullptr, md, &r_defaultNormalTexture, 0);
             }},
            {"reflections off", "1", "0", 0, [](const float *mx, const float *, const float *, const re_model_t *md) {
                 Mod_DrawModel_Reflection(mx, nullptr, md, nullptr, 0);
             }},
            {"depth", "1", "2", 2, [](const float *mx, const float *sc, const float *, const re_model_t *md) {
                 Mod_DrawModelToDepthBuffer(mx, sc, md, 0);
             }},
            {"shadow caster", "1", "2", 1, [](const float *mx, const float *sc, const float *, const re_model_t *md) {
                 Mod_DrawModelShadows(mx, sc, md);
             }},
            {"shadow caster at a place", "1", "2", 1, [](const float *, const float *, const float *p, const re_model_t *md) {
                 Mod_DrawModelShadows(p, 10.0f, 1.0f, md, &r_defaultTexture);
             }},
            {"shadow receiver", "1", "2", 2, [](const float *mx, const float *sc, const float *, const re_model_t *md) {
                 Mod_DrawModelShadowReceiver(mx, sc, md, 0);
             }},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.entry);
            host.Find("r_himodels")->record.integer = atoi(c.himodels);
            host.Find("r_reflections")->record.integer = atoi(c.reflections);
            host.Find("r_shadows")->record.integer = 2;
            host.Find("r_showtris")->record.integer = 1;
            host.Find("r_showTBN")->record.integer = 1;
            // The reflection setting differs between the cases, so the techniques are selected
            // again after the cvars change and before anything is drawn.
            R_SelectModelTechnique();
            ASSERT_TRUE(Mod_TechniquesReady());
            const int before = r_frame.polygons;
            c.draw(matrix, scale, at, m);
            // Under r_showtris the lit and fullbright entries count their triangles a second time
            // for the overlay. The first row therefore adds 2 + 2 = 4 and the fullbright row 1 + 1
            // = 2, while the glow shell adds only its own 2.
            const int overlay = strncmp(c.entry, "lit", 3) && strcmp(c.entry, "fullbright") ? 0 : c.triangles;
            EXPECT_EQ(r_frame.polygons - before, c.triangles + overlay);
            EXPECT_TRUE(host.errors.empty());
        }
        host.Find("r_showtris")->record.integer = 0;
        host.Find("r_showTBN")->record.integer = 0;
        // Without the sky's cube map no reflection is chosen.
        Mod_SetSkyCubemap(nullptr);
        // r_reflections is still 2 from the last case, so the missing cube map is the only reason
        // why nothing is drawn.
        R_SelectModelTechnique();
        const int before = r_frame.polygons;
        Mod_DrawModel_Reflection(matrix, nullptr, m, nullptr, 0);
        EXPECT_EQ(r_frame.polygons, before);
        glDeleteTextures(1, &cube);
        RE_FreeLevel();
        Stop();
    }
}

struct NoPrograms : Techniques {
    bool WithFiles() override { return false; }
};

TEST_F(NoPrograms, MissingProgramsAreReportedAndStopLitDraws)
{
    Start("high");
    host.Find("r_modelLighting")->record.integer = 3;
    // The mark is set after the start, so messages from loading the programs are not counted among
    // the two errors of the selection.
    size_t mark = host.Mark();
    R_SelectModelTechnique();
    // The name is still published when its programs are missing, so the cvar alone does not tell
    // whether lit models can be drawn. Mod_TechniquesReady does.
    EXPECT_EQ(host.Get("r_modelRenderTechnique"), "HighEnd_Render_BumpDiffuseSpecular");
    EXPECT_EQ(CountOf(host.Since(mark), "^3Error in model technique: shaders not loaded\n"), 2u);
    EXPECT_FALSE(Mod_TechniquesReady());
    // Without vertex lighting the plain decal needs no program.
    host.Find("r_modelLighting")->record.integer = 0;
    R_SelectModelTechnique();
    EXPECT_EQ(host.Get("r_modelRenderTechnique"), "LowEnd_Render_Decal");
    EXPECT_TRUE(Mod_TechniquesReady());
}

// ----------------------------------------------------------------------------------------------
// Lit models read back

struct Pixel {
    int r, g, b;
};

Pixel At(const std::vector<uint8_t> &px, int w, int x, int y)
{
    // Three bytes per pixel, row after row without padding. There is no range check, so x must be
    // below w and y below the image's height.
    const uint8_t *p = &px[(size_t)(y * w + x) * 3];
    return {p[0], p[1], p[2]};
}

TEST_F(Techniques, ALitCrateReadsBackOnHighAndMedium)
{
    for (const char *hardwareClass : {"high", "medium"}) {
        SCOPED_TRACE(hardwareClass);
        Start(hardwareClass);
        RE_BeginRegistration(false);
        int16_t model = RE_RegisterModel("crate");
        int16_t texture = RegisterTexture("models/crate", 1);
        int16_t normals = RegisterTexture("models/crate_n", 1);
        RE_EndRegistration();
        ASSERT_EQ(R_GetModelByHandle(model)->lodCount, 2) << host.console;

        // The camera 100 units in front of the crate's +x face, looking back at it.
        Edict crate = {};
        crate.modeltype = 1;
        crate.model_handle = (uint16_t)model;
        crate.texture_handle = (uint16_t)texture;
        crate.normalmap_handle = (uint16_t)normals;
        crate.uniform_scale = 1;
        crate.render_scale[0] = crate.render_scale[1] = crate.render_scale[2] = 1;
        // The update takes the distance from this field and does not measure it, so it is set to
        // match the camera's place. At 100 the crate has to be short of the fade, as the -1 below
        // confirms.
        crate.view_distance = 100;
        Edict *list[] = {&crate};
        const float origin[3] = {100, 0, 16}, angles[3] = {0, 0, 180};
        RE_SetCamera(origin, angles);
        RE_SetEdictList(list, 1);
        // With its normal map by the bump technique, without it by the plain one.
        for (uint16_t normalMap : {(uint16_t)normals, (uint16_t)EDICT_HANDLE_NONE}) {
            SCOPED_TRACE(normalMap == EDICT_HANDLE_NONE ? "plain" : "normal-mapped");
            crate.normalmap_handle = normalMap;
            RE_BeginFrame(16, 0, false);
            RE_DrawWorld();
            RE_EndFrame(false);
            EXPECT_EQ(crate.visible, 1);
            EXPECT_EQ(crate.fade_alpha, -1.0f);
            // The cvar names the technique selected for the settings, not the one a single model
            // was drawn with, so the same name is expected in the round without a normal map.
            const std::string technique = host.Get("r_modelRenderTechnique");
            EXPECT_EQ(technique, std::string(hardwareClass) == "high" ? "HighEnd_Render_BumpDiffuseSpecular"
                                                                     : "MidEnd_Render_BumpDiffuseSpecular");
            std::vector<uint8_t> px(160 * 120 * 3);
            ASSERT_TRUE(RE_ReadScreen(160, 120, px.data(), false));
            // The lit wood faces the camera in the middle (ambient alone gives about 32, 21,
            // 10); the corners stay the clear colour.
            Pixel mid = At(px, 160, 80, 60), corner = At(px, 160, 2, 2);
            // A red of 60 is well above the ambient part, so it needs the light as well. Red over
            // blue by more than 25 shows that the wood texture was used and not a grey
            // replacement.
            EXPECT_GT(mid.r, 60) << mid.r << " " << mid.g << " " << mid.b;
            EXPECT_GT(mid.r, mid.b + 25);
            EXPECT_LT(corner.r + corner.g + corner.b, 10);
        }
        RE_SetEdictList(nullptr, 0);
        RE_FreeLevel();
        Stop();
    }
}

// Models drawn in one pass share their technique's set-up: each must still come out as it does
// drawn alone. The crates stand apart on the screen, so every pixel of the frame with all of
// them is the pixel of the frame with the one crate that covers it. Near and far ones take
// different LODs, textures and normal maps change along the list, and a translucent one draws
// in the blended pass; each class and lighting, with and without a lightmap.
TEST_F(Techniques, AModelPassDrawsEveryModelAsItsOwnDrawDoes)
{
    for (const char *hardwareClass : {"high", "medium", "low"}) {
        SCOPED_TRACE(hardwareClass);
        Start(hardwareClass);
        // Bloom spreads bright areas over their surroundings, so a crate could change pixels it
        // does not cover and the comparison by pixel would no longer hold.
        host.Find("r_bloom")->record.integer = 0;
        host.Find("r_himodels")->record.integer = 1;
        // The limit lies between the two rows at 200 and 420, so the near row takes LOD 0 and the
        // far row LOD 1.
        host.Find("r_actorLodDist")->record.value = 300;
        Copy("models/rock.k2m");
        Copy("textures/models/rock.k2t");
        RE_BeginRegistration(false);
        const int16_t model = RE_RegisterModel("crate");
        const int16_t texture = RegisterTexture("models/crate", 1);
        const int16_t normals = RegisterTexture("models/crate_n", 1);
        // The rock's LODs differ (the crate's are alike): the arrays must follow a change.
        const int16_t rock = RE_RegisterModel("rock");
        const int16_t rockTexture = RegisterTexture("models/rock", 1);
        RE_EndRegistration();
        ASSERT_EQ(R_GetModelByHandle(model)->lodCount, 2) << host.console;
        ASSERT_EQ(R_GetModelByHandle(rock)->lodCount, 2) << host.console;
        GLuint lightmap;
        glGenTextures(1, &lightmap);
        glBindTexture(GL_TEXTURE_2D, lightmap);
        // Four different colours with nearest filtering, so a wrong lightmap coordinate shows as
        // another colour and not as a faint change of shade.
        const uint8_t texels[16] = {255, 40, 40, 255, 40, 255, 40, 255, 40, 40, 255, 255, 200, 200, 200, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The texture was bound with direct GL calls, so the renderer's record of the bound state
        // has to be dropped before it draws again.
        GL_ResetStateCache();
        const float lightmapVector[4] = {0.01f, 0.013f, 0, 0};
        Mod_SetLightmapVector(lightmapVector);

        // Two rows of four, the far row beyond r_actorLodDist; the camera looks along +x.
        enum { COUNT = 8 };
        Edict crates[COUNT] = {};
        for (int i = 0; i < COUNT; i++) {
            Edict &c = crates[i];
            const bool far = i >= COUNT / 2;
            c.modeltype = 1;
            // Runs of one technique that change model, texture or LOD inside them: 1-2 bump,
            // 3-4 and 6-7 plain.
            const bool isRock = i == 3 || i == 4 || i == 7;
            c.model_handle = (uint16_t)(isRock ? rock : model);
            c.texture_handle = i == 2 || i == 6 ? EDICT_HANDLE_NONE : (uint16_t)(isRock ? rockTexture : texture);
            c.normalmap_handle = i == 1 || i == 2 ? (uint16_t)normals : EDICT_HANDLE_NONE;
            c.uniform_scale = 1;
            c.render_scale[0] = c.render_scale[1] = c.render_scale[2] = 1;
            // The near row lies at y -105, -35, 35 and 105 below the view line, and the far row at
            // -225, -75, 75 and 225 above it. This keeps the eight models apart on the screen,
            // which the overlap check relies on.
            const float origin[3] = {far ? 420.0f : 200.0f, ((i % 4) - 1.5f) * (far ? 150.0f : 70.0f),
                                     far ? 40.0f : -30.0f};
            memcpy(c.render_origin, origin, sizeof(origin));
            // Every model has its own angle, so a matrix left over from the model before it would
            // show in the pixels.
            c.angles[1] = 25.0f * i;
            c.view_distance = origin[0];
            if (i == 5) {
                c.rendermode = 2;
                c.renderamt = 160;
            }
        }
        const float eye[3] = {0, 0, 0}, look[3] = {0, 0, 0};
        RE_SetCamera(eye, look);
        auto frame = [&](Edict **list, int n) {
            RE_SetEdictList(list, n);
            RE_BeginFrame(16, 0, false);
            RE_DrawWorld();
            RE_EndFrame(false);
            std::vector<uint8_t> px(160 * 120 * 3);
            // EXPECT is used because the lambda returns a value; a failing ASSERT would need a
            // plain return.
            EXPECT_TRUE(RE_ReadScreen(160, 120, px.data(), false));
            return px;
        };
        for (int lighting = 0; lighting <= 3; lighting++) {
            for (bool withLightmap : {false, true}) {
                SCOPED_TRACE("r_modelLighting " + std::to_string(lighting) + (withLightmap ? ", lightmap" : ""));
                host.Find("r_modelLighting")->record.integer = lighting;
                host.Find("r_lightmap")->record.integer = 1;
                r_lightmapTexture = withLightmap ? lightmap : 0;
                R_SelectModelTechnique();
                ASSERT_TRUE(Mod_TechniquesReady()) << host.console;
                Edict *all[COUNT];
                for (int i = 0; i < COUNT; i++)
                    all[i] = &crates[i];
                const std::vector<uint8_t> together = frame(all, COUNT);
                const std::vector<uint8_t> empty = frame(nullptr, 0);
                // Starts as the empty frame and receives the pixels of each model drawn alone. At
                // the end it is what the common frame should look like.
                std::vector<uint8_t> alone = empty;
                int covered = 0;
                for (int i = 0; i < COUNT; i++) {
                    Edict *one[] = {&crates[i]};
                    const std::vector<uint8_t> px = frame(one, 1);
                    int own = 0;
                    for (size_t k = 0; k < px.size(); k += 3) {
                        // A pixel equal to the empty frame counts as not covered. A model pixel
                        // that happens to have the background's colour is skipped too, which does
                        // no harm since the composed picture already holds that colour.
                        if (memcmp(&px[k], &empty[k], 3) == 0)
                            continue;
                        // A pixel may belong to one model only. With two on it the result would
                        // depend on depth or blending, and the composed picture could not be
                        // compared with the common frame.
                        ASSERT_EQ(memcmp(&alone[k], &empty[k], 3), 0) << "crates " << i << " overlap";
                        memcpy(&alone[k], &px[k], 3);
                        own++;
                    }
                    // Without this lower limit a model that was not drawn at all, alone or with
                    // the others, would pass unnoticed.
                    EXPECT_GT(own, 20) << "crate " << i << " is not on the screen";
                    EXPECT_EQ(crates[i].lod, i >= COUNT / 2 ? 1 : 0);
                    covered += own;
                }
                // Counts differing colour bytes out of 57600, not pixels, and even one is a
                // failure.
                size_t differing = 0;
                for (size_t k = 0; k < together.size(); k++)
                    differing += together[k] != alone[k];
                EXPECT_EQ(differing, 0u) << "of " << covered << " pixels covered";
            }
        }
        r_lightmapTexture = 0;
        glDeleteTextures(1, &lightmap);
        RE_SetEdictList(nullptr, 0);
        RE_FreeLevel();
        Stop();
    }
}

// The passes take each edict's part from words made once while the back end runs: they must
// pick what the edicts' own fields say, with the words and without them. Polygons tell the
// draws apart (the model has two triangles, the glow shell draws them again).
TEST_F(Techniques, EdictPassesPickTheSameEdictsWithTheirWordsAndWithout)
{
    Start("high");
    RE_BeginRegistration(false);
    const int16_t model = RE_RegisterModel("two");
    RE_EndRegistration();
    ASSERT_EQ(R_GetModelByHandle(model)->lodCount, 2);
    host.Find("r_himodels")->record.integer = 1;
    struct Case {
        uint8_t visible, modeltype, rendermode;
        float fade;
        int effects, renderfx;
        float distance;
    } cases[] = {
        {1, 1, 0, -1, 0, 0, 10},      {1, 1, 0, -1, 0, 4, 10},     {0, 1, 0, -1, 0, 0, 10},
        {1, 1, 0, 0.5f, 0, 0x10, 10}, {1, 1, 0, -1, -1, 4, 10},    {1, 0, 0, -1, 0, 0x30, 10},
        {1, 1, 0, -1, 0, 0x20, 10},   {1, 1, 0, -1, 0, 0x10, 9000}, {1, 1, 0, -1, 0, 0x110, 9000},
        {1, 1, 2, -1, 0, 0x14, 10},   {1, 1, 0, -1, 0, 0x30, 10},  {1, 1, 2, -1, -1, 0x20, 10},
    };
    const int n = (int)(sizeof(cases) / sizeof(cases[0]));
    Edict edicts[n] = {};
    Edict *list[n + 1];
    for (int i = 0; i < n; i++) {
        Edict &e = edicts[i];
        // Visibility and fade are set by hand and no frame is run, since an update would replace
        // them with its own results. The identity matrix is filled in below for the same reason.
        e.visible = cases[i].visible;
        e.modeltype = cases[i].modeltype;
        e.rendermode = cases[i].rendermode;
        e.renderamt = 255;
        e.fade_alpha = cases[i].fade;
        e.effects = cases[i].effects;
        e.renderfx = cases[i].renderfx;
        e.view_distance = cases[i].distance;
        e.model_handle = (uint16_t)model;
        e.texture_handle = EDICT_HANDLE_NONE;
        e.normalmap_handle = EDICT_HANDLE_NONE;
        e.model_matrix[0] = e.model_matrix[5] = e.model_matrix[10] = e.model_matrix[15] = 1;
        list[i] = &e;
    }
    // The list is passed with n + 1 entries, so each pass and count has to step over the null at
    // its end.
    list[n] = nullptr; // a hole in the list
    const float endFade = r_actorEndFadeDist->value;
    // What each pass takes, straight from the fields.
    int lit[3] = {0, 0, 0}, bloom = 0, depth = 0, casters = 0, receivers = 0;
    bool depthStopped = false;
    for (int i = 0; i < n; i++) {
        const Edict &e = edicts[i];
        const bool model = e.modeltype == 1, glow = (e.renderfx & 4) != 0;
        // The model itself gives 2 triangles and a glow shell 2 more. An edict that is not a model
        // gives none, whatever its bits say.
        const int draw = model ? 2 + (glow ? 2 : 0) : 0;
        if (e.visible) {
            const bool opaque = e.rendermode == 0 && e.fade_alpha < 0;
            lit[opaque ? 1 : 2] += draw;
            // An edict with effects of 0 or more adds only its glow shell to the bloom pass, and
            // one with negative effects adds everything it draws.
            bloom += e.effects >= 0 ? (model && glow ? 2 : 0) : draw;
        }
        // The depth pass ends at the first edict whose render mode is not 0, visible or not. Row 9
        // ends it, so row 10 is left out although it is opaque, and the order of the list matters.
        depthStopped = depthStopped || e.rendermode != 0;
        if (!depthStopped && e.visible && e.effects >= 0 && model)
            depth += 2;
        // A caster needs bit 0x10 and a distance below the end of the fade, unless bit 0x100 lifts
        // that limit. Two rows at distance 9000 differ only in that bit.
        casters += model && e.visible && (e.renderfx & 0x10) && ((e.renderfx & 0x100) || e.view_distance < endFade);
        receivers += model && e.visible && (e.renderfx & 0x20);
    }
    // If an expected value were 0, a pass that does nothing would agree with it, so these must be
    // positive before the comparison means anything.
    ASSERT_GT(depth, 0);
    ASSERT_GT(casters, 0);
    ASSERT_GT(receivers, 0);
    for (bool words : {false, true}) {
        SCOPED_TRACE(words ? "with the words" : "from the fields");
        RE_SetEdictList(list, n + 1);
        // The words are made from the list that is set, so this has to follow RE_SetEdictList. The
        // fields must not change until R_EndEdictPasses, or words and fields would disagree.
        if (words)
            R_BeginEdictPasses();
        // Measures a pass by the growth of the frame's polygon counter, so the passes can run one
        // after another without resetting it.
        auto polygons = [](void (*pass)()) {
            const int before = r_frame.polygons;
            pass();
            return r_frame.polygons - before;
        };
        EXPECT_EQ(polygons([] { R_DrawEdicts(false, 1); }), lit[1]);
        EXPECT_EQ(polygons([] { R_DrawEdicts(false, 2); }), lit[2]);
        EXPECT_EQ(polygons([] { R_DrawEdicts(true, 0); }), bloom);
        EXPECT_EQ(polygons(R_RenderEdictsToDepthBuffer), depth);
        EXPECT_EQ(R_CountDynamicShadowCasters(), casters);
        EXPECT_EQ(R_CountShadowReceivers(), receivers);
        R_EndEdictPasses();
        EXPECT_TRUE(host.errors.empty());
    }
    RE_SetEdictList(nullptr, 0);
    RE_FreeLevel();
}

} // namespace
