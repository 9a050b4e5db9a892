// Particles and temporary effects on an offscreen Mesa context with real ".vfx" files in a
// temporary game folder: the parser, deterministic simulations on the engine's generator with
// a fixed tick, pool and system exhaustion, the quads and their passes in the 3D batch, and
// the temporary sprites and beams with their lifetimes, pause, fades and segments.
#include "edictdef.h"
#include "mathlib.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_effects.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_particles.h"
#include "r_textures.h"
#include "renderer_fixture.h"
#include <cmath>
#include <cstring>
#include <algorithm>
#include <memory>
#include <strings.h>

namespace {

// A copy of one batch vertex with the pass mask and state word of its draw. The copies belong to
// the test, so they can still be checked after RE_EndFrame, when the batch itself is no longer
// read.
struct BatchVertex {
    uint8_t rgba[4];
    float s, t, x, y, z;
    int pass;
    uint32_t state;
};

// The 3D batch's vertices in draw order, with the pass mask and state of their draw.
std::vector<BatchVertex> BatchVertices()
{
    cRenderBatch *b = RB_Get3DBatch();
    b->Upload();
    std::vector<BatchVertex> out;
    const uint32_t *c = b->Commands();
    // Draws that come ahead of the first pass command are recorded with mask 2.
    int pass = 2;
    // The commands vary in length and i counts 32-bit words, not commands: a pass takes 2, a
    // scissor 5 and a draw 7. A wrong step would make the next read start in the middle of a
    // command.
    for (int i = 0; i < b->CommandCount();) {
        if (c[i] == BATCH_CMD_PASS) {
            pass = int(c[i + 1]);
            i += 2;
        } else if (c[i] == BATCH_CMD_SCISSOR) {
            i += 5;
        } else {
            // Whatever is neither pass nor scissor is read as a draw: state in word 1, first
            // vertex in word 4, vertex count in word 5. A new kind of command needs its own branch
            // above, or its words would be taken for a vertex range.
            int first = int(c[i + 4]), count = int(c[i + 5]);
            for (int v = first; v < first + count; v++) {
                // Stride is added to a float pointer, so it counts floats. Slot 0 holds the four
                // colour bytes, which is why they are copied with memcpy instead of being read as
                // a number.
                const float *w = b->Vertices() + v * b->Stride();
                BatchVertex bv;
                memcpy(bv.rgba, &w[0], 4);
                bv.s = w[1], bv.t = w[2], bv.x = w[3], bv.y = w[4], bv.z = w[5];
                bv.pass = pass;
                bv.state = c[i + 1];
                out.push_back(bv);
            }
            i += 7;
        }
    }
    return out;
}

// A constant tick leaves the seed as what decides the random numbers, so ranges in the .vfx texts
// give the same values on each run.
uint32_t FixedTick()
{
    return 1234;
}

struct Particles : RendererWithFiles {
    // The systems keep a plain pointer to their owner, so an edict must not move when the vector
    // grows; the unique_ptr holds its address fixed. As a member of the fixture it is also
    // destroyed after TearDown, when the renderer no longer needs it.
    std::vector<std::unique_ptr<Edict>> edicts;

    void SetUp() override
    {
        RendererWithFiles::SetUp();
        Com_SetRandomTickSource(FixedTick);
        // Seeded after the base class has started the renderer, so random numbers drawn during the
        // start cannot shift those of the test.
        Com_SeedRandom(7);
        r_frame.time = 100;
    }
    void TearDown() override
    {
        // The tick source is set outside the fixture object and would outlast this test, so it is
        // taken back by hand.
        Com_SetRandomTickSource(nullptr);
        RendererWithFiles::TearDown();
    }
    // Takes the name as RE_RegisterParticle does, without folder or extension. The temporary
    // stream closes at the end of its statement, so the text is on disk before a later Register
    // looks for it.
    void WriteVfx(const std::string &name, const std::string &text)
    {
        testutil::MakeDirs(Path("particles"));
        std::ofstream(Path("particles/" + name + ".vfx")) << text;
    }
    // Write the file first, unless the test is about a missing one. Tests that check loading
    // messages take their console mark before this call.
    int16_t Register(const std::string &name)
    {
        RE_BeginRegistration(false);
        int16_t h = RE_RegisterParticle(name.c_str());
        RE_EndRegistration();
        return h;
    }
    Edict *NewEdict()
    {
        edicts.push_back(std::unique_ptr<Edict>(new Edict()));
        Edict *e = edicts.back().get();
        // All fields start at zero: no owner flags, no effects bits, attachments at the origin. A
        // test sets just what it is about.
        memset(e, 0, sizeof(*e));
        e->visible = 1;
        return e;
    }
    // One frame of msec; the 3D batch is read between its start and its end.
    std::vector<BatchVertex> Frame(int msec, int focus = 0)
    {
        // msec is the time the effects age by. The tests pass focus 1 or 2 for a paused frame,
        // which still draws but ages nothing.
        RE_BeginFrame(msec, focus, false);
        std::vector<BatchVertex> v = BatchVertices();
        RE_EndFrame(false);
        return v;
    }
    // Gives the table slot, whether or not a system lives in it, so the pointer says nothing about
    // life; tests look at main, liveCount or R_ParticleSystemsInUse for that. After
    // R_ClearParticles the next system is found in slot 0.
    re_particlesystem_t *System(int i = 0) { return &R_ParticleSystems()[i]; }
    // Counts the main particle, sprayed particles and overlays alike, since they share the
    // system's active list.
    int Active(const re_particlesystem_t *s)
    {
        int n = 0;
        for (re_particle_t *p = s->active; p; p = p->next)
            n++;
        return n;
    }
};

// Root, Spark and glow are mentioned before their blocks, two of them in another letter case, so
// links have to be made by name ahead of the definition. The bad $bogus and sideways each stand
// before a token whose result is checked, which shows that parsing went on.
const char *kTypes = "// every kind of value\n"
                     "$particles 32\n"
                     "$maintype Root\n"
                     "$type root\n"
                     "{\n"
                     "  $lifetime 1..3 $startsize 5 $endsize 2..2 $rendermode kRenderTransTexture\n"
                     "  $offset 1 2 3 $align velocity $spraytype Spark $overlaytype glow $bogus 7\n"
                     "  $startangle -10..10\n"
                     "}\n"
                     "stray\n"
                     "$type spark { $rendermode kRenderTransColor $align sideways $sprite missing.tga }\n"
                     "$type glow { $rendermode kRenderTransEnvMult }\n"
                     "$type alpha { $rendermode kRenderTransAlpha }\n"
                     "$type normal { $rendermode kRenderNormal }\n"
                     "$type add { $rendermode kRenderTransAdd $rendermode nosuchmode }\n";

TEST_F(Particles, TheParserReadsRangesModesLinksAndGoesOnAfterUnknownTokens)
{
    WriteVfx("types", kTypes);
    size_t mark = host.Mark();
    re_particledef_t *def = R_GetParticleByHandle((re_handle_t)Register("types"));
    std::string said = host.Since(mark);
    EXPECT_TRUE(ContainsInOrder(said, {"Loading: \"particles/types.vfx\"\n", "Parse error: unknown token \"$bogus\"\n",
                                       "Parse error: unknown align type \"sideways\"\n"}))
        << said;
    EXPECT_EQ(said.find("stray"), std::string::npos) << "top-level words are skipped";
    ASSERT_TRUE(def->loaded);
    EXPECT_EQ(def->particlesPerSystem, 32);
    re_particletype_t *root = def->mainType;
    ASSERT_NE(root, nullptr);
    // The block says "root", but the name keeps the spelling of the $maintype line: the first
    // mention makes the record and the block fills it in.
    EXPECT_STREQ(root->name, "Root");
    EXPECT_TRUE(root->defined);
    // A single value such as 5 is stored in both ends with isRange false, while 2..2 stays a range
    // although its ends are equal. $startalpha and $spraycount are absent from the text, yet they
    // read as given with the value 1.
    struct RangeCase {
        const re_range_t *r;
        float a, b;
        bool isRange;
    } ranges[] = {
        {&root->lifetime, 1, 3, true},    {&root->startSize, 5, 5, false}, {&root->endSize, 2, 2, true},
        {&root->startAngle, -10, 10, true}, {&root->startAlpha, 1, 1, false}, {&root->sprayCount, 1, 1, false},
    };
    for (const RangeCase &c : ranges) {
        EXPECT_FLOAT_EQ(c.r->a, c.a);
        EXPECT_FLOAT_EQ(c.r->b, c.b);
        EXPECT_EQ(bool(c.r->isRange), c.isRange);
        EXPECT_TRUE(c.r->given);
    }
    // Unlike the start alpha, the end frame has no default that counts as given.
    EXPECT_FALSE(root->endFrame.given);
    EXPECT_EQ(root->offset[0], 1);
    EXPECT_EQ(root->offset[2], 3);
    EXPECT_EQ(root->align, PARTICLE_ALIGN_VELOCITY);
    ASSERT_NE(root->sprayType, nullptr);
    EXPECT_STREQ(root->sprayType->name, "Spark"); // found case-blind, named by its first mention
    EXPECT_TRUE(root->sprayType->defined);
    // The flags matter as much as the state: root and spark share a state and differ in colorless,
    // glow and add share one and differ in lightTinted. The unknown nosuchmode after
    // kRenderTransAdd leaves the add mode in place.
    struct ModeCase {
        const char *type;
        uint32_t state;
        bool colorless, tinted;
    } modes[] = {
        {"root", 0x10000065, false, false}, {"spark", 0x10000065, true, false}, {"glow", 0x10000025, false, true},
        {"alpha", 0x20000000, false, false}, {"normal", 0, false, false},     {"add", 0x10000025, false, false},
    };
    for (const ModeCase &m : modes) {
        re_particletype_t *t = def->types;
        while (t && strcasecmp(t->name, m.type))
            t = t->next;
        ASSERT_NE(t, nullptr) << m.type;
        EXPECT_EQ(t->state, m.state) << m.type;
        EXPECT_EQ(bool(t->colorless), m.colorless) << m.type;
        EXPECT_EQ(bool(t->lightTinted), m.tinted) << m.type;
    }
    EXPECT_EQ(root->overlayType->name, std::string("glow"));
    // A sprite that does not load shows the default texture.
    re_particletype_t *spark = root->sprayType;
    ASSERT_NE(spark->sprite, nullptr);
    ASSERT_NE(spark->sprite->frames, nullptr);
    EXPECT_EQ(spark->sprite->frames[0], r_defaultTexture.frames[0]);
}

TEST_F(Particles, ABraceWithoutTypeIsFatalAndAMissingFileLoadsNoParticles)
{
    // The first pair of braces uses up "$type a", so the last brace has no type waiting for it.
    WriteVfx("brace", "$particles 4\n$type a { } {\n");
    re_particledef_t def;
    memset(&def, 0, sizeof(def));
    EXPECT_THROW(R_LoadParticles("brace", &def), HostFatal);
    ASSERT_FALSE(host.errors.empty());
    EXPECT_EQ(host.errors.back(), "Error parsing \"particles/brace.vfx\": missing $type before {\n");
    // This def lies on the test's stack and was filled by a direct call that ended in a throw, so
    // the test itself has to release what was parsed before the bad brace.
    R_FreeParticleDef(&def);

    // Marked ahead of Register so that both messages are caught, the one from loading and the one
    // from creating the system.
    size_t mark = host.Mark();
    int16_t h = Register("absent");
    EXPECT_FALSE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, h));
    EXPECT_TRUE(ContainsInOrder(host.Since(mark), {"^3Cannot load particles: \"particles/absent.vfx\"\n",
                                                   "^1Particle system was not loaded\n"}))
        << host.Since(mark);
}

// A main particle that lives one second and grows from 2 to its end size; sizes at each quarter.
TEST_F(Particles, SizesFollowEndSizeExactlyOrSizeDeltaForEver)
{
    // The first case grows by (10 - 2) / 1 = 8 a second, so by 2 in each frame of 250 ms; the
    // second by 3 * 0.25 = 0.75.
    struct Case {
        const char *body;
        float systemLifetime;
        float sizes[5]; // after 0, 1, 2, 3, 4 frames of 250 ms; -1: gone
    } cases[] = {
        {"$lifetime 1 $startsize 2 $endsize 10", 1, {2, 4, 6, 8, 10}},
        {"$lifetime 1 $startsize 2 $sizedelta 3", -1, {2, 2.75f, 3.5f, 4.25f, 5}},
        // A lifetime of 0 gives no rate toward the end size (and no NaN).
        {"$startsize 2 $endsize 10", -1, {2, 2, 2, 2, 2}},
    };
    int n = 0;
    for (const Case &c : cases) {
        R_ClearParticles();
        // A new file name for each case keeps it from meeting a definition loaded for an earlier
        // one.
        std::string name = "size" + std::to_string(n++);
        WriteVfx(name, std::string("$particles 2 $maintype m $type m { ") + c.body + " }\n");
        ASSERT_TRUE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, c.systemLifetime, 0, nullptr,
                                         Register(name)));
        // A frame of 0 ms spawns the main particle without ageing it, which gives the first size
        // of the row.
        Frame(0);
        for (int f = 0; f < 5; f++) {
            if (f > 0)
                Frame(250);
            re_particle_t *m = System()->main;
            ASSERT_NE(m, nullptr) << c.body << " frame " << f;
            EXPECT_FLOAT_EQ(m->size, c.sizes[f]) << c.body << " frame " << f;
            EXPECT_FALSE(std::isnan(m->sizeRate));
        }
        Frame(250); // past the lifetime
        // At exactly 1000 ms the first case still had its particle at size 10; the total is now
        // 1250 ms. With a system lifetime of -1 the main particle stays, even past its own
        // $lifetime of 1.
        EXPECT_EQ(System()->main == nullptr, c.systemLifetime > 0) << c.body;
    }
}

// The main particle has no end of its own and sprays puffs in pairs. Each puff lives one second,
// which sets how long a system needs to drain after its last spray.
const char *kEmitter = "$particles 40\n$maintype e\n"
                       "$type e { $lifetime -1 $spraytype puff $sprayrate 10 $spraycount 2 }\n"
                       "$type puff { $lifetime 1 $startsize 1 $sprite white }\n";

TEST_F(Particles, AFreedOwnerStopsEmissionAndTheSystemDrainsThenGoes)
{
    WriteVfx("emit", kEmitter);
    Edict *owner = NewEdict();
    // Bit 3 matches the effects bit given to CreateParticleSystem below; without it the owner
    // would count as hidden and nothing would spawn.
    owner->effects = 1 << 3;
    owner->origin[0] = 50;
    ASSERT_TRUE(CreateParticleSystem(owner, 3, -1, nullptr, nullptr, -1, 0, nullptr, Register("emit")));
    for (int i = 0; i < 5; i++)
        Frame(100);
    re_particlesystem_t *s = System();
    int before = Active(s);
    EXPECT_GT(before, 2);
    EXPECT_EQ(s->origin[0], 50); // follows the owner
    // The edict's memory stays with the fixture, so the renderer can still read this mark in the
    // next frame and drop its owner pointer.
    owner->free = 1;
    Frame(100);
    EXPECT_EQ(s->owner, nullptr);
    int live = Active(s);
    // These frames end 900 ms after the last one with a live owner, inside the puffs' one second,
    // so the slot must still be held. The four frames after them reach 1300 ms, when the last puff
    // is gone and both slot and records are given back.
    for (int i = 0; i < 8; i++) {
        Frame(100);
        EXPECT_LE(Active(s), live) << "no emission after the owner went";
        live = Active(s);
        EXPECT_EQ(R_ParticleSystemsInUse(), 1);
    }
    for (int i = 0; i < 4; i++)
        Frame(100);
    EXPECT_EQ(R_ParticleSystemsInUse(), 0);
    EXPECT_EQ(R_ParticlesInUse(), 0);
}

TEST_F(Particles, AHiddenOwnerSpawnsNoMainAndANegativeBitNeverEmits)
{
    WriteVfx("emit", kEmitter);
    int16_t h = Register("emit");
    Edict *owner = NewEdict(), *other = NewEdict();
    owner->effects = 0;
    // All bits are set, so this system stays empty because of its bit argument of -1 and not
    // because the owner lacks a bit.
    other->effects = -1;
    ASSERT_TRUE(CreateParticleSystem(owner, 5, -1, nullptr, nullptr, -1, 0, nullptr, h));
    ASSERT_TRUE(CreateParticleSystem(other, -1, -1, nullptr, nullptr, -1, 0, nullptr, h));
    for (int i = 0; i < 3; i++)
        Frame(100);
    EXPECT_EQ(System(0)->main, nullptr);
    EXPECT_EQ(System(0)->liveCount, 0);
    EXPECT_EQ(R_ParticleSystemsInUse(), 2);
    EXPECT_EQ(Active(System(1)), 0); // its main particle dies at once by the empty mask
    // Setting the bit late is enough: the waiting system spawns its main particle and starts to
    // spray without being created again.
    owner->effects = 1 << 5;
    for (int i = 0; i < 3; i++)
        Frame(100);
    EXPECT_NE(System(0)->main, nullptr);
    EXPECT_GT(Active(System(0)), 1);
    owner->effects = 0; // the living ones go on; the main one dies with the bit
    Frame(100);
    EXPECT_EQ(System(0)->main, nullptr);
    EXPECT_GT(Active(System(0)), 0);
    EXPECT_EQ(Active(System(1)), 0);
}

// The pool gets its size when the renderer starts, so the limit has to be a start variable;
// setting it inside the test would come too late.
struct SmallPool : Particles {
    std::vector<std::pair<std::string, std::string>> StartVariables() override { return {{"r_maxParticles", "10"}}; }
};

TEST_F(SmallPool, ExhaustedPoolAndSystemTableSayWhatFailed)
{
    EXPECT_EQ(R_ParticlePoolSize(), 10);
    // No main type is needed here, because a system reserves its whole $particles count when it is
    // created.
    WriteVfx("four", "$particles 4\n");
    int16_t h = Register("four");
    EXPECT_TRUE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, h));
    EXPECT_TRUE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, h));
    size_t mark = host.Mark();
    EXPECT_FALSE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, h));
    // The number is the shortfall: two systems hold 8 of the 10 records, the third wants 4, finds
    // 2 and lacks 2.
    EXPECT_EQ(host.Since(mark), "^1Failed to allocate 2 free particles\n^1Couldn't allocate particles (\"four\")\n");
    // The failed attempt must leave nothing behind, neither the two records it could have had nor
    // a slot.
    EXPECT_EQ(R_ParticlesInUse(), 8);
    EXPECT_EQ(R_ParticleSystemsInUse(), 2);

    R_ClearParticles();
    WriteVfx("none", "$particles 0\n");
    WriteVfx("one", "$particles 1\n");
    h = Register("one");
    // Ten systems of one particle take the pool; with no particle needed the table runs out.
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, h));
    // Ten records cannot fill the table with real systems, so the other slots are marked as taken
    // by hand.
    for (int i = 10; i < MAX_PARTICLE_SYSTEMS; i++)
        System(i)->inUse = 1;
    mark = host.Mark();
    EXPECT_FALSE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, h));
    // The pool is empty by now as well, yet the text names just the system: a slot is looked for
    // before any particles are.
    EXPECT_EQ(host.Since(mark), "^1Failed to allocate free particle system (\"one\")\n");
}

// The main particle's quad: corners from the cosine table at the wrapped angle, its pass mask and
// the debug line.
TEST_F(Particles, QuadCornersTakeTheWrappedAngleAndTheirPass)
{
    const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
    RE_SetCamera(origin, angles);
    struct Case {
        // Values far outside one turn, on both sides of zero. 900 + 180 = 1080 wraps to 0, and
        // 7200.25 + 180 = 7380.25 is twenty turns and 180.25, taken as 180.
        float startAngle;
    } cases[] = {{-180}, {0}, {900}, {-540.5f}, {7200.25f}, {-1e7f}};
    host.Set("r_particleDebug", "1");
    int n = 0;
    for (const Case &c : cases) {
        R_ClearParticles();
        std::string name = "quad" + std::to_string(n++);
        char text[256];
        snprintf(text, sizeof(text), "$particles 1 $maintype m $type m { $lifetime -1 $startsize 4 $sprite white "
                                     "$startangle %g $offset 0 0 10 }\n", c.startAngle);
        WriteVfx(name, text);
        ASSERT_TRUE(CreateParticleSystem(nullptr, 0, -1, origin, nullptr, -1, 0, nullptr, Register(name)));
        size_t mark = host.Mark();
        std::vector<BatchVertex> v = Frame(10);
        EXPECT_NE(host.Since(mark).find("Particle systems: 1/512; particles: 1/10000\n"), std::string::npos);
        ASSERT_EQ(v.size(), 4u) << c.startAngle;
        // The quad is turned by half a circle from $startangle and uses whole degrees, hence the
        // int.
        int a = R_WrapDegrees(c.startAngle + 180);
        double rad = a * M_PI / 180, cs = 4 * std::cos(rad), sn = -4 * std::sin(rad);
        const re_view_t *view = rb.View();
        const float *U = view->up, *R = view->right;
        // At angle 0, cs is 4 and sn is 0, so the corners lie 4 units left, up, right and down of
        // the centre: the size is half the diagonal, not half a side. Corners 0 and 2 are opposite
        // each other, as are 1 and 3.
        double expect[4][3];
        for (int k = 0; k < 3; k++) {
            // The $offset of 0 0 10 lifts the centre along z.
            double centre = k == 2 ? 10 : 0;
            expect[0][k] = centre + U[k] * sn - R[k] * cs;
            expect[1][k] = centre + U[k] * cs + R[k] * sn;
            expect[2][k] = centre - U[k] * sn + R[k] * cs;
            expect[3][k] = centre - U[k] * cs - R[k] * sn;
        }
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(v[i].x, expect[i][0], 1e-3) << c.startAngle << " corner " << i;
            EXPECT_NEAR(v[i].y, expect[i][1], 1e-3) << c.startAngle << " corner " << i;
            EXPECT_NEAR(v[i].z, expect[i][2], 1e-3) << c.startAngle << " corner " << i;
            EXPECT_EQ(v[i].pass, 3); // no owner: main and bloom
            EXPECT_EQ(v[i].state, 0x25u);
            EXPECT_EQ(v[i].rgba[3], 255);
        }
        EXPECT_EQ(v[1].s, 1);
        EXPECT_EQ(v[2].t, 1);
    }
    // Paused: nothing moves, the last list is drawn again.
    re_particle_t *m = System()->main;
    float age = m->age;
    EXPECT_EQ(Frame(100, 1).size(), 4u);
    EXPECT_EQ(m->age, age);
}

// Fire-like systems run for many frames: every overlay link stays between two living records
// of the system that point at each other, also after records were recycled.
TEST_F(Particles, OverlayLinksNeverOutliveTheirParticles)
{
    // Chosen to recycle records quickly: short lives, sprays from sprayed particles, and overlays
    // whose own lifetime of 2 is longer than that of the particles they lie on. The negative frame
    // rate and angles beyond a full turn test the wrapping checked below.
    WriteVfx("layers", "$particles 30\n$maintype e\n"
                       "$type e { $lifetime -1 $spraytype f $sprayrate 20..40 $spraycount 1..3 $sprayforce 30 "
                       "$spraypitch 0..360 $sprayyaw -720..720 }\n"
                       "$type f { $lifetime 0.1..0.6 $startsize 3 $sprite white $overlaytype o $spraytype s "
                       "$sprayrate 5 $windyaw -400..400 $windstrength 5 $drag 1 $framerate -3 }\n"
                       "$type o { $lifetime 2 $sprite white $startsize 0 }\n"
                       "$type s { $lifetime 0.05..0.3 $startsize 1 $sprite white $overlaytype o }\n");
    ASSERT_TRUE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, Register("layers")));
    re_particlesystem_t *s = System();
    for (int frame = 0; frame < 200; frame++) {
        // Frame times run from 30 to 69 ms, so deaths and sprays fall together in changing ways.
        Frame(30 + frame % 40);
        // The whole list is gathered first, because an overlay may stand anywhere in it, before or
        // after its parent.
        std::vector<re_particle_t *> live;
        for (re_particle_t *p = s->active; p; p = p->next)
            live.push_back(p);
        for (re_particle_t *p : live) {
            if (p->overlay) {
                EXPECT_EQ(p->overlay->overlayParent, p) << "frame " << frame;
                // The back link alone would not be enough: a record returned to the free list
                // could still hold it. The overlay must also be in this system's active list.
                EXPECT_NE(std::find(live.begin(), live.end(), p->overlay), live.end()) << "frame " << frame;
            }
            EXPECT_TRUE(std::isfinite(p->frame));
            EXPECT_TRUE(p->angle >= 0 && p->angle < 360);
        }
    }
}

// A type that is its own overlay takes the system's every particle as one chain. The head
// draws the chain, each overlay then its own quad only: a fuzzed file whose every layer drew
// the rest of the chain again took seconds a frame.
TEST_F(Particles, ALongOverlayChainIsDrawnOnceFromItsHead)
{
    WriteVfx("chain", "$particles 800 $maintype m\n"
                      "$type m { $lifetime -1 $startsize 4 $sprite white $overlaytype m }\n");
    ASSERT_TRUE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, Register("chain")));
    std::vector<BatchVertex> v = Frame(10);
    ASSERT_EQ(Active(System()), 800);
    // The head draws all 800 quads and the 799 overlays one more each, 1599 quads in all. If each
    // layer drew the rest of the chain, it would be 800 * 801 / 2 = 320400.
    EXPECT_EQ(v.size(), 4u * (800 + 799));
}

// A pool whose byte size passes the allocator's 32 bits (200 bytes a record wrapped this one
// into a block of 104 bytes) is refused: the start says so, and every system is refused as
// by an exhausted pool.
struct HugePool : Particles {
    std::vector<std::pair<std::string, std::string>> StartVariables() override
    {
        return {{"r_maxParticles", "21474837"}};
    }
};

TEST_F(HugePool, IsRefusedAndSystemsFailAsWithoutParticles)
{
    // Guards the test's own premise: the product passes 32 bits only while a record has at least
    // 200 bytes. If the record shrinks, raise the count here, in StartVariables and in the
    // expected message.
    ASSERT_EQ(sizeof(re_particle_t) * 21474837ull > 0xFFFFFFFFull, true);
    // The refusal is printed during SetUp, before a mark could be taken, so the whole console is
    // searched.
    EXPECT_NE(host.console.find("^3r_maxParticles 21474837: a pool of "), std::string::npos) << host.console;
    EXPECT_EQ(R_ParticlePoolSize(), 0);
    WriteVfx("four", "$particles 4 $maintype m $type m { $lifetime -1 $startsize 4 $sprite white }\n");
    size_t mark = host.Mark();
    EXPECT_FALSE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, Register("four")));
    EXPECT_TRUE(ContainsInOrder(host.Since(mark), {"^1Failed to allocate 4 free particles\n",
                                                   "^1Couldn't allocate particles (\"four\")\n"}))
        << host.Since(mark);
    // The failed system must not have kept a slot or put anything into the batch.
    EXPECT_TRUE(Frame(10).empty());
    EXPECT_EQ(R_ParticleSystemsInUse(), 0);
}

// A type that is its own overlay takes every free record as one chain when its particle is
// spawned: 200000 layers deep, far past what a call per layer would fit on the stack.
struct LargePool : Particles {
    std::vector<std::pair<std::string, std::string>> StartVariables() override
    {
        return {{"r_maxParticles", "200000"}};
    }
};

TEST_F(LargePool, ASelfOverlayChainTakesTheWholePool)
{
    EXPECT_EQ(R_ParticlePoolSize(), 200000);
    // An alpha of 0.5 differs from the default of 1, so it shows that a layer was set up from its
    // type. Equal start and end values keep it from changing, and 0.5 is exact in a float, so it
    // can be compared with EXPECT_EQ.
    WriteVfx("deep", "$particles 200000 $maintype m\n"
                     "$type m { $lifetime -1 $startsize 0 $startalpha 0.5 $endalpha 0.5 $overlaytype m }\n");
    ASSERT_TRUE(CreateParticleSystem(nullptr, 0, -1, nullptr, nullptr, -1, 0, nullptr, Register("deep")));
    Frame(10);
    re_particlesystem_t *s = System();
    ASSERT_EQ(Active(s), 200000);
    EXPECT_EQ(s->freeList, nullptr);
    // One chain from the main particle down, every layer set up as its own particle.
    int depth = 0;
    // A broken back link ends the walk, and the depth check then reports it. Stopping at the first
    // failure keeps a fault from printing up to 200000 messages.
    for (re_particle_t *p = s->main; p; p = p->overlay) {
        if (p->overlay && p->overlay->overlayParent != p)
            break;
        EXPECT_EQ(p->alpha, 0.5f);
        depth++;
        if (HasFailure())
            break;
    }
    EXPECT_EQ(depth, 200000);
    EXPECT_EQ(s->main->overlayParent, nullptr);
}

// ---------------------------------------------------------------------------------------
// Temporary effects

struct Effects : Particles {
    int16_t texture = -1;
    void SetUp() override
    {
        Particles::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // stop by itself before it uses the renderer.
        if (HasFatalFailure())
            return;
        RE_BeginRegistration(false);
        texture = RegisterTexture("white", TEX_ANY_CLASS);
        RE_EndRegistration();
        const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
        RE_SetCamera(origin, angles);
    }
    // Counts what is in the list, drawn or not; compared with the vertex count it tells a hidden
    // effect from an expired one.
    int Count()
    {
        int n = 0;
        for (re_tempeffect_t *e = R_TempEffects(); e; e = e->next)
            n++;
        return n;
    }
};

TEST_F(Effects, SpritesLiveTheirLifetimeStandStillInPauseAndHideWithoutDrawEffects)
{
    const float at[3] = {100, 0, 0};
    // The first sprite lives half a second, the second has a lifetime of -1 and does not expire.
    TempSprite(at, nullptr, 1, 0.5f, 1, nullptr, 255, 0, 0, texture);
    TempSprite(at, nullptr, 1, -1, 2, nullptr, 255, 0, 0, texture);
    EXPECT_EQ(Count(), 2);
    // Ages add up over the frames with focus 0 only: 100 + 300 = 400 ms keeps both sprites, the
    // two paused seconds add nothing, and 200 ms more make 600, past the first one's 500.
    struct Step {
        int msec, focus;
        int effects, vertices;
    } steps[] = {
        {100, 0, 2, 8}, {300, 0, 2, 8}, {1000, 1, 2, 8}, {1000, 2, 2, 8}, {200, 0, 1, 4}, {5000, 0, 1, 4},
    };
    for (const Step &s : steps) {
        std::vector<BatchVertex> v = Frame(s.msec, s.focus);
        EXPECT_EQ(Count(), s.effects) << s.msec << " " << s.focus;
        EXPECT_EQ((int)v.size(), s.vertices) << s.msec << " " << s.focus;
        for (const BatchVertex &b : v)
            EXPECT_EQ(b.pass, 3);
    }
    host.Set("r_drawEffects", "0");
    TempSprite(at, nullptr, 1, 0.2f, 1, nullptr, 255, 0, 0, texture);
    EXPECT_TRUE(Frame(100).empty());
    Frame(200);
    // The new sprite's 200 ms ran out after 100 + 200 ms of hidden frames; the one left is the
    // endless sprite from the start.
    EXPECT_EQ(Count(), 1) << "hidden effects still age and expire";
}

TEST_F(Effects, AttachedSpritesFollowTheirOwnerAndHideByItsEffectsBit)
{
    Edict *owner = NewEdict();
    owner->origin[0] = 80;
    owner->attachments[2][0] = 90;
    // Bit 31 is the only one set at first. The sprite created with bit -1 is drawn under it, while
    // the one on bit 4 has to wait.
    owner->effects = 1 << 31;
    size_t mark = host.Mark();
    TempAttachedSprite(owner, nullptr, -1, 9, 1, -1, 1, nullptr, 255, 0, 0, texture);
    TempAttachedSprite(owner, nullptr, 4, 2, 1, -1, 1, nullptr, 255, 0, 0, texture);
    // A bad attachment number is reported but does not cancel the sprite, which sits at the
    // owner's origin, x = 80, instead.
    EXPECT_EQ(host.Since(mark), "TempAttachedSprite: bad attachment 9\n");
    std::vector<BatchVertex> v = Frame(10);
    ASSERT_EQ(v.size(), 4u); // bit 4 is not set: the second one is hidden
    // Corners 0 and 2 are opposite, so their midpoint is the sprite's centre whatever its size.
    float cx = (v[0].x + v[2].x) / 2;
    EXPECT_NEAR(cx, 80, 1e-3);
    owner->effects |= 1 << 4;
    v = Frame(10);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NEAR((v[0].x + v[2].x) / 2, 90, 1e-3); // newest first: the attachment point
    // This flag on the owner removes both sprites in the next frame, although their lifetimes are
    // endless.
    owner->flags = 1;
    Frame(10);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Effects, FadesRampAlphaOverTheLifetime)
{
    const float at[3] = {100, 0, 0}, end[3] = {100, 0, 50};
    struct Case {
        bool beam;
        // Over one second, flag 1 falls from full alpha, 1 - 0.25 = 0.75 after 250 ms, and flag 2
        // rises from zero. Flag 4 rises at half the pace of flag 2 over the half second checked
        // here.
        int flags;
        float alpha[3]; // after frames of 0, 250 and 500 ms more (lifetime 1 s)
    } cases[] = {
        {false, 1, {1, 0.75f, 0.5f}},
        {false, 2, {0, 0.25f, 0.5f}},
        {false, 4, {0, 0.125f, 0.25f}},
        {false, 0, {1, 1, 1}},
        {true, 1, {1, 0.75f, 0.5f}},
        {true, 2, {0, 0.25f, 0.5f}}, // a fading-in beam appears
    };
    for (const Case &c : cases) {
        R_FreeTempEffects();
        if (c.beam)
            BeamPoints(at, end, 4, 0, 1, nullptr, 255, 0, 0, c.flags, texture);
        else
            TempSprite(at, nullptr, 1, 1, 2, nullptr, 255, 0, c.flags, texture);
        int msec[3] = {0, 250, 250};
        for (int i = 0; i < 3; i++) {
            std::vector<BatchVertex> v = Frame(msec[i]);
            // Also holds at alpha 0: a fully faded effect still puts its quad into the batch.
            ASSERT_EQ(v.size(), 4u);
            // Alpha is stored as a byte, so 0.75 * 255 = 191.25 can only be met to within one
            // step.
            EXPECT_NEAR(v[0].rgba[3], c.alpha[i] * 255, 1.01) << (c.beam ? "beam" : "sprite") << " flags "
                                                              << c.flags << " step " << i;
        }
    }
}

TEST_F(Effects, BeamSegmentsAndAlphaFactorsFollowTheFlags)
{
    // 40 texture heights long: the texture repeats 20 times along it.
    const float h = (float)R_GetTextureByHandle((re_handle_t)texture)->height;
    const float start[3] = {100, -20 * h, 0}, end[3] = {100, 20 * h, 0};
    // Noise cuts the beam into two segments per texture repeat, 20 * 2 = 40, and flag 0x20 into
    // four times as many. One segment can fade at one end only, so 0x18, which fades both, needs a
    // second one with full alpha in the middle.
    struct Case {
        float noise;
        int flags;
        int segments;
        std::vector<float> factors; // per vertex of the first two segments, 0..1
    } cases[] = {
        {0, 0, 1, {1, 1, 1, 1}},
        {0, 0x8, 1, {1, 1, 0, 0}},
        {0, 0x10, 1, {0, 0, 1, 1}},
        {0, 0x18, 2, {1, 1, 0, 0, 0, 0, 1, 1}},
        {2, 0, 40, {}},
        {2, 0x20, 160, {}},
        {0, 0x40, 8, {}},
    };
    for (const Case &c : cases) {
        R_FreeTempEffects();
        BeamPoints(start, end, 2, c.noise, -1, nullptr, 255, 0, 0, c.flags, texture);
        std::vector<BatchVertex> v = Frame(10);
        ASSERT_EQ((int)v.size(), c.segments * 4) << "flags " << c.flags << " noise " << c.noise;
        // The rows with an empty factor list check the segment count and the joins, not the alpha.
        for (size_t i = 0; i < c.factors.size(); i++)
            EXPECT_NEAR(v[i].rgba[3], c.factors[i] * 255, 1.01) << "flags " << c.flags << " vertex " << i;
        EXPECT_EQ(v[0].state, 0x10000025u);
        // The segments join end to end: each segment's far edge is the next one's near edge.
        for (int sgm = 0; sgm + 1 < c.segments; sgm++) {
            // Vertices 0 and 1 are a segment's far edge, 2 and 3 its near one. The mean of a pair
            // cancels the beam's width, and y is compared because the beam runs along it.
            const BatchVertex *a = &v[sgm * 4], *b = &v[sgm * 4 + 4];
            float ax = (a[0].y + a[1].y) / 2, bx = (b[2].y + b[3].y) / 2;
            EXPECT_NEAR(ax, bx, 1e-3 * h);
        }
    }
}

} // namespace
