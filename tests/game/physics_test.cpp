// Movement physics through its public face, on the engine's own edict table and
// the physics variables as the common commands register them.
#include "binding.h"
#include "cmd_fixture.h"
#include "edict.h"
#include "edictdef.h"
#include "gameapi.h"
#include "mem.h"
#include "physics.h"
#include <cmath>
#include <utility>

namespace {

// Shared record of touch callbacks, as (toucher index, other index) pairs in call order. It sits
// at file scope because the hook that fills it is a plain function pointer and carries no context.
// SetUp empties it once per test, so a test that loops over cases or moves twice must clear it
// itself before counting.
std::vector<std::pair<int, int>> touches;

void RecordTouch(Edict *toucher, Edict *other)
{
    touches.push_back({toucher->index, other->index});
}

class PhysicsTest : public CmdFixture {
  protected:
    // The base fixture comes first, then the commands, whose start-up output is captured and
    // dropped, then the edict table that Spawn allocates from. The frame time of 0.01 is what most
    // expected distances build on: a speed of 100 moves an edict 1 unit per frame. Tests that need
    // another frame time or focus set it after this has run.
    void SetUp() override
    {
        CmdFixture::SetUp();
        testing::internal::CaptureStdout();
        Com_InitCommands();
        testing::internal::GetCapturedStdout();
        ED_Init();
        gv.frametime = 0.01f;
        gv.focus = FOCUS_GAME;
        touches.clear();
        gameExports.pfnTouch = RecordTouch;
    }

    // Undoes SetUp in reverse: the touch hook goes first, so no later test in the process inherits
    // RecordTouch, and the edict table is shut down before the base fixture.
    void TearDown() override
    {
        gameExports.pfnTouch = nullptr;
        ED_Shutdown();
        CmdFixture::TearDown();
    }

    // A zero-gravity, frictionless sphere unless the test says otherwise.
    Edict *Spawn(float x, float y, float z, float radius, int solid, int movetype = MOVETYPE_NONE)
    {
        // Gravity and friction are not set here, so they stay as ED_Alloc leaves them. Spawn order
        // matters: after SetUp or ED_Clear the first edict has index 0 and the next index 1, and
        // the touch and trace checks count on that.
        Edict *e = ED_Alloc();
        // The physics messages name the edict by this string, so the expected texts in the
        // movetype and NaN tests contain "thing".
        e->classname = Mem_CopyString("thing");
        e->origin[0] = x;
        e->origin[1] = y;
        e->origin[2] = z;
        e->collision_radius = radius;
        e->solid = (uint8_t)solid;
        e->movetype = (uint8_t)movetype;
        return e;
    }

    // Runs one physics frame and returns what it printed. Comparing the result with an empty
    // string therefore also proves that the frame reported nothing.
    std::string Frame()
    {
        testing::internal::CaptureStdout();
        SV_PhysicsFrame();
        return testing::internal::GetCapturedStdout();
    }
};

// The tolerance is absolute and applies to each component on its own. A NaN component fails, since
// no comparison with NaN holds.
void ExpectVec(const float *v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

// The number of move steps shows in the touches: an overlapped trigger is touched once per
// step, and both partners are told.
TEST_F(PhysicsTest, SpeedIsClampedAndMovedInStepsOf800)
{
    // Steps follow from the clamped speed divided by 800, rounded up: 801 needs 2, and 2500 is
    // first cut to 2000, which gives 2.5 and so 3 steps and 2000 * 0.01 = 20 units. A speed of
    // exactly 800 still fits in one step, and a speed of 0 takes none.
    struct Case {
        float speed;
        int steps;
        float distance;
    } cases[] = {
        {0.0f, 0, 0.0f}, {800.0f, 1, 8.0f}, {801.0f, 2, 8.01f}, {2500.0f, 3, 20.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        // SetUp runs once per test, not per case, so the table is emptied here to make the mover
        // edict 0 again and to remove the previous trigger.
        ED_Clear();
        touches.clear();
        Edict *mover = Spawn(0, 0, 0, 1, SOLID_BBOX, MOVETYPE_STEP);
        mover->velocity[0] = c.speed;
        // The trigger reaches from x = -1000 to 3000, so the mover is inside it at every step of
        // the longest move, and a trigger does not block.
        Spawn(1000, 0, 0, 2000, SOLID_TRIGGER);
        EXPECT_EQ(Frame(), "");
        ExpectVec(mover->origin, c.distance, 0, 0);
        ExpectVec(mover->last_origin, c.distance, 0, 0);
        // The looser tolerance allows for float rounding when a velocity near 2000 is scaled down
        // to the limit.
        ExpectVec(mover->velocity, c.speed > 2000 ? 2000 : c.speed, 0, 0, 1e-2f);
        EXPECT_EQ(touches.size(), size_t(2 * c.steps));
    }
}

// A huge limit cannot make a frame take millions of steps, and a limit of 0 or
// below stops the edict without dividing a zero speed.
TEST_F(PhysicsTest, StepsAreBoundedAndNoLimitStopsEdicts)
{
    // A value of -1 for steps or endSpeed skips that exact check. Without a bound, 1e6 / 800 would
    // take 1250 steps; the first two rows expect 64, with the speed itself kept. 1e39 does not fit
    // in a float, so that limit goes beyond what the type can hold.
    struct Case {
        const char *maxVelocity;
        float speed;
        int steps;
        float endSpeed;
    } cases[] = {
        {"1e30", 1e6f, 64, 1e6f},
        {"1e39", 1e6f, 64, 1e6f},
        // A length beyond the float range: only that the frame ends with finite
        // values.
        {"1e39", 1e38f, -1, -1},
        {"0", 0.0f, 0, 0.0f},
        {"-5", 0.0f, 0, 0.0f},
        {"-5", 300.0f, 0, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.maxVelocity) + " " + std::to_string(c.speed));
        ED_Clear();
        touches.clear();
        Run(std::string("sv_friction 0\nsv_maxvelocity ") + c.maxVelocity + "\n");
        Edict *mover = Spawn(0, 0, 0, 1, SOLID_BBOX, MOVETYPE_STEP);
        mover->velocity[0] = c.speed;
        // A speed of 1e6 covers 10000 units in the frame; this trigger reaches from -10000 to
        // 50000, so every one of the 64 steps still touches it.
        Spawn(20000, 0, 0, 30000, SOLID_TRIGGER);
        EXPECT_EQ(Frame(), "");
        if (c.steps >= 0) {
            EXPECT_EQ(touches.size(), size_t(2 * c.steps));
        }
        EXPECT_FALSE(std::isnan(mover->velocity[0]));
        if (c.endSpeed >= 0) {
            EXPECT_FLOAT_EQ(mover->velocity[0], c.endSpeed);
        }
        EXPECT_FALSE(std::isnan(mover->origin[0]));
    }
}

TEST_F(PhysicsTest, MovetypesGravityAndFriction)
{
    // The first row fixes the order of work within a frame. Gravity acts before the move, since z
    // ends at -30 * 0.1 = -3, while friction acts after it, since x ends at 100 * 0.1 = 10
    // although the speed left over is 60. MOVETYPE_FLY moves and turns but ignores both gravity
    // and friction, and the last three rows keep their velocity without moving at all.
    struct Case {
        int movetype;
        float velocity[3], avelocity[3], gravity, friction, frametime;
        float origin[3], endVelocity[3], angles[3];
        const char *printed;
    } cases[] = {
        // vz = 50 - 800 * 0.1; friction keeps 1 - 4 * 0.1 of the horizontal speed.
        {MOVETYPE_STEP, {100, 0, 50}, {0, 0, 0}, 1, 1, 0.1f, {10, 0, -3}, {60, 0, -30}, {0, 0, 0}, ""},
        {MOVETYPE_STEP_NOFREEZE, {0, 0, 0}, {0, 0, 90}, 0, 1, 0.1f, {0, 0, 0}, {0, 0, 0}, {0, 0, 9}, ""},
        // Slowed to the stop speed: stopped dead.
        {MOVETYPE_STEP, {0.1f, 0, 0}, {0, 0, 0}, 0, 1, 0.1f, {0.01f, 0, 0}, {0, 0, 0}, {0, 0, 0}, ""},
        {MOVETYPE_FLY, {10, 20, 30}, {1, 2, 3}, 1, 1, 0.5f, {5, 10, 15}, {10, 20, 30}, {0.5f, 1, 1.5f}, ""},
        {MOVETYPE_NONE, {10, 0, 0}, {1, 0, 0}, 1, 1, 0.5f, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, ""},
        {MOVETYPE_NOSOUND, {10, 0, 0}, {1, 0, 0}, 1, 1, 0.5f, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, ""},
        {7, {10, 0, 0}, {1, 0, 0}, 1, 1, 0.5f, {0, 0, 0}, {10, 0, 0}, {0, 0, 0},
         "Unknown movetype 7 for edict 0 (thing)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.movetype);
        ED_Clear();
        gv.frametime = c.frametime;
        Edict *e = Spawn(0, 0, 0, 1, SOLID_NOT, c.movetype);
        memcpy(e->velocity, c.velocity, sizeof(c.velocity));
        memcpy(e->avelocity, c.avelocity, sizeof(c.avelocity));
        e->gravity = c.gravity;
        e->friction = c.friction;
        EXPECT_EQ(Frame(), c.printed);
        ExpectVec(e->origin, c.origin[0], c.origin[1], c.origin[2]);
        ExpectVec(e->velocity, c.endVelocity[0], c.endVelocity[1], c.endVelocity[2], 1e-3f);
        ExpectVec(e->angles, c.angles[0], c.angles[1], c.angles[2]);
        // last_angles has to match the new angles once the frame is over, also for the movetypes
        // that do not turn.
        ExpectVec(e->last_angles, c.angles[0], c.angles[1], c.angles[2]);
        // Reported again in every frame.
        EXPECT_EQ(Frame(), c.printed);
    }
}

TEST_F(PhysicsTest, VariablesAreReadByName)
{
    Edict *e = Spawn(0, 0, 0, 1, SOLID_NOT, MOVETYPE_STEP);
    e->gravity = 0.5f;
    e->velocity[0] = 100;
    // The edict's own gravity scales the variable: 0.5 * 100 * 0.1 s takes 5 off the vertical
    // speed.
    Run("sv_gravity 100\nsv_friction 0\nsv_maxvelocity 50\n");
    gv.frametime = 0.1f;
    EXPECT_EQ(Frame(), "");
    // -5 from gravity, then the 100.12 units per second are clamped to 50.
    float scale = 50.0f / sqrtf(100.0f * 100.0f + 5.0f * 5.0f);
    // The clamp shortens the whole vector and keeps its direction: the scale is about 0.4994, so
    // the velocity becomes about (49.94, 0, -2.50). The origin check shows that the clamped
    // velocity, not the original one, is used for the move.
    ExpectVec(e->velocity, 100 * scale, 0, -5 * scale, 1e-3f);
    ExpectVec(e->origin, 10 * scale, 0, -0.5f * scale);
}

TEST_F(PhysicsTest, NonFiniteComponentsAreReportedAndZeroed)
{
    Edict *e = Spawn(0, 0, 0, 1, SOLID_NOT, MOVETYPE_STEP);
    e->velocity[0] = NAN;
    e->velocity[1] = 100;
    e->velocity[2] = INFINITY;
    e->origin[1] = -INFINITY;
    Run("sv_friction 0\n");
    // The message order shows that the check goes axis by axis, velocity before origin: x reports
    // the velocity, y the origin, z the velocity. Infinities are reported in the same words as
    // NaN.
    EXPECT_EQ(Frame(), "Got a NaN velocity on thing\nGot a NaN origin on "
                       "thing\nGot a NaN velocity on thing\n");
    ExpectVec(e->velocity, 0, 100, 0);
    // The bad origin is zeroed before the move, so the intact y speed still carries it 100 * 0.01
    // = 1 unit from 0.
    ExpectVec(e->origin, 0, 1, 0);
}

TEST_F(PhysicsTest, PartialFocusFreezesFlaggedEdictsUnlessMovetype5)
{
    struct Case {
        int focus, flags, movetype;
        bool moves;
    } cases[] = {
        {FOCUS_GAME_PARTIAL, EDICT_FLAG_PARTIAL_FREEZE, MOVETYPE_STEP, false},
        {FOCUS_GAME_PARTIAL, EDICT_FLAG_PARTIAL_FREEZE, MOVETYPE_FLY, false},
        {FOCUS_GAME_PARTIAL, EDICT_FLAG_PARTIAL_FREEZE, MOVETYPE_STEP_NOFREEZE, true},
        {FOCUS_GAME_PARTIAL, 0, MOVETYPE_STEP, true},
        {FOCUS_GAME, EDICT_FLAG_PARTIAL_FREEZE, MOVETYPE_STEP, true},
    };
    Run("sv_friction 0\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.focus << " " << c.flags << " " << c.movetype);
        ED_Clear();
        gv.focus = c.focus;
        Edict *e = Spawn(0, 0, 0, 1, SOLID_NOT, c.movetype);
        e->flags = c.flags;
        e->velocity[0] = 100;
        // A value that no move here can produce: if it survives the frame, the frozen edict was
        // left out entirely, without even its last_origin being refreshed.
        e->last_origin[0] = -1;
        EXPECT_EQ(Frame(), "");
        EXPECT_FLOAT_EQ(e->origin[0], c.moves ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(e->last_origin[0], c.moves ? 1.0f : -1.0f);
    }
}

// Mover 0 at the origin, radius 1, moves (1, 0, 0) towards a partner at x = 2.5.
TEST_F(PhysicsTest, ClipMoveBlocksTouchesAndSkipsOwners)
{
    enum Relation { PLAIN, PARTNER_OWNED, MOVER_OWNED };
    // Partners have radius 1, and the distance is judged at the destination x = 1. At x = 2.5 it
    // is 1.5, less than the radii's sum of 2, so the move is blocked; at 3.5 it is 2.5 and the way
    // is free. With mover radius 0 the destination lies inside the partner, yet nothing is
    // clipped. Triggers on either side report touches without blocking, and an owner relation in
    // either direction suppresses both.
    struct Case {
        const char *name;
        int moverSolid, partnerSolid;
        float moverRadius, partnerX;
        Relation relation;
        bool callTouch, blocked;
        float out;
        size_t touchCount;
    } cases[] = {
        {"head on", SOLID_BBOX, SOLID_BBOX, 1, 2.5f, PLAIN, true, true, 0, 2},
        {"head on, no touch", SOLID_BBOX, SOLID_BBOX, 1, 2.5f, PLAIN, false, true, 0, 0},
        {"out of reach", SOLID_BBOX, SOLID_BBOX, 1, 3.5f, PLAIN, true, false, 1, 0},
        {"moving apart", SOLID_BBOX, SOLID_BBOX, 1, -1.5f, PLAIN, true, false, 1, 0},
        {"mover radius 0", SOLID_BBOX, SOLID_BBOX, 0, 1.5f, PLAIN, true, false, 1, 0},
        {"partner owned by mover", SOLID_BBOX, SOLID_BBOX, 1, 2.5f, PARTNER_OWNED, true, false, 1, 0},
        {"mover owned by partner", SOLID_BBOX, SOLID_BBOX, 1, 2.5f, MOVER_OWNED, true, false, 1, 0},
        {"partner not solid", SOLID_BBOX, SOLID_NOT, 1, 2.5f, PLAIN, true, false, 1, 0},
        {"partner trigger", SOLID_BBOX, SOLID_TRIGGER, 1, 2.5f, PLAIN, true, false, 1, 2},
        {"partner trigger, no touch", SOLID_BBOX, SOLID_TRIGGER, 1, 2.5f, PLAIN, false, false, 1, 0},
        {"mover trigger", SOLID_TRIGGER, SOLID_BBOX, 1, 2.5f, PLAIN, true, false, 1, 2},
        {"mover trigger, no touch", SOLID_TRIGGER, SOLID_BBOX, 1, 2.5f, PLAIN, false, false, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ED_Clear();
        touches.clear();
        Edict *mover = Spawn(0, 0, 0, c.moverRadius, c.moverSolid);
        Edict *partner = Spawn(c.partnerX, 0, 0, 1, c.partnerSolid);
        if (c.relation == PARTNER_OWNED)
            partner->owner = mover;
        if (c.relation == MOVER_OWNED)
            mover->owner = partner;
        // The -9 values make sure that SV_ClipMove writes all three components of out, also when
        // nothing is in the way.
        float move[3] = {1, 0, 0}, out[3] = {-9, -9, -9};
        EXPECT_EQ(SV_ClipMove(mover, move, c.callTouch, out), c.blocked);
        ExpectVec(out, c.out, 0, 0);
        // This is an assertion rather than an expectation because the lines below index into the
        // list.
        ASSERT_EQ(touches.size(), c.touchCount);
        if (c.touchCount == 2) {
            // The mover is told first, then its partner.
            EXPECT_EQ(touches[0], std::make_pair(0, 1));
            EXPECT_EQ(touches[1], std::make_pair(1, 0));
        }
    }
}

TEST_F(PhysicsTest, ClipMoveSlidesAlongPlanesAndTheirCrease)
{
    const float s = sqrtf(0.5f);
    Edict *mover = Spawn(0, 0, 0, 1, SOLID_BBOX);
    // A slanted wall: its plane from (1.5, 0, -1.5) towards the destination (1, 0, 0) is
    // (-s, 0, s); the part of the move into it is removed.
    Edict *wall = Spawn(1 + 1.5f * s, 0, -1.5f * s, 1, SOLID_BBOX);
    float move[3] = {1, 0, 0}, out[3];
    EXPECT_TRUE(SV_ClipMove(mover, move, true, out));
    // The move has a component of -s along the normal (-s, 0, s). Taking it out adds s * (-s, 0,
    // s) = (-0.5, 0, 0.5) to (1, 0, 0).
    ExpectVec(out, 0.5f, 0, 0.5f);

    // A valley of two walls, below and on either side of the move (0, 1, -1): only the part
    // along their crease, the y axis, is left.
    ED_Clear();
    mover = Spawn(0, 0, 0, 1, SOLID_BBOX);
    // This wall's centre is 1.5 from the destination (0, 1, -1), with normal (-s, 0, s). Clipping
    // against it alone would leave (-0.5, 1, -0.5), and the second wall is placed 1.5 from that
    // point with normal (s, 0, s), so sliding off the first wall runs into the second.
    Spawn(1.5f * s, 1, -1 - 1.5f * s, 1, SOLID_BBOX);
    Spawn(-0.5f - 1.5f * s, 1, -0.5f - 1.5f * s, 1, SOLID_BBOX);
    float valley[3] = {0, 1, -1};
    touches.clear();
    EXPECT_TRUE(SV_ClipMove(mover, valley, true, out));
    ExpectVec(out, 0, 1, 0);
    // Two walls, each with a touch for both partners.
    EXPECT_EQ(touches.size(), 4u);
    (void)wall;
}

// A bouncing edict runs head on into a wall: its step and velocity are reflected.
TEST_F(PhysicsTest, BounceReflectsTheVelocity)
{
    // The step of 100 * 0.01 = 1 would end 1.5 from the wall's centre, inside the radii's sum of
    // 2, so the ball goes to -1 instead and keeps its full speed in the other direction. With no
    // frame time the ball stays 2.5 away and never reaches the wall.
    struct Case {
        float frametime;
        float origin, velocity;
    } cases[] = {
        {0.01f, -1, -100},
        // No time passes in the frames after a level start: nothing moves, nothing is lost.
        {0.0f, 0, 100},
    };
    Run("sv_friction 0\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frametime);
        ED_Clear();
        gv.frametime = c.frametime;
        Edict *ball = Spawn(0, 0, 0, 1, SOLID_BBOX, MOVETYPE_BOUNCE);
        ball->velocity[0] = 100;
        Spawn(2.5f, 0, 0, 1, SOLID_BBOX);
        EXPECT_EQ(Frame(), "");
        ExpectVec(ball->origin, c.origin, 0, 0);
        ExpectVec(ball->velocity, c.velocity, 0, 0);
    }
}

TEST_F(PhysicsTest, TraceFindsTheNearestSolidSphere)
{
    // Spheres are spawned in list order into an empty table, so a position in the list is also the
    // edict index that skip and hit refer to.
    struct Sphere {
        float x, y, z, radius;
        int solid;
    };
    // The expected fraction is not the share of the line travelled: it is the squared distance
    // from start to centre over (length + radius) squared, so a centre at 10 with radius 2 on a
    // line of 20 gives 100 / 22^2 = 100 / 484. The normal is (endpos - centre) / radius. A start
    // inside a sphere still reports the entry point, here at x = 1 - 2 = -1, behind the start. A
    // miss gives fraction 1 with endpos and normal zero, not the end of the line.
    struct Case {
        const char *name;
        std::vector<Sphere> spheres;
        float start[3], end[3];
        int skip, hit;
        float fraction, endpos[3], normal[3];
    } cases[] = {
        {"nothing", {}, {0, 0, 0}, {20, 0, 0}, -1, -1, 1, {0, 0, 0}, {0, 0, 0}},
        {"straight", {{10, 0, 0, 2, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, -1, 0, 100.0f / 484, {8, 0, 0}, {-1, 0, 0}},
        {"nearer wins", {{15, 0, 0, 2, SOLID_BBOX}, {10, 0, 0, 2, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, -1, 1,
         100.0f / 484, {8, 0, 0}, {-1, 0, 0}},
        {"skipped", {{10, 0, 0, 2, SOLID_BBOX}, {15, 0, 0, 2, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, 0, 1,
         225.0f / 484, {13, 0, 0}, {-1, 0, 0}},
        {"beside the line", {{10, 3, 0, 2, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, -1, -1, 1, {0, 0, 0}, {0, 0, 0}},
        {"beyond the end", {{25, 0, 0, 2, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, -1, -1, 1, {0, 0, 0}, {0, 0, 0}},
        {"behind the start", {{-5, 0, 0, 2, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, -1, -1, 1, {0, 0, 0}, {0, 0, 0}},
        {"start inside", {{1, 0, 0, 2, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, -1, 0, 1.0f / 484, {-1, 0, 0},
         {-1, 0, 0}},
        {"radius 0", {{10, 0, 0, 0, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, -1, -1, 1, {0, 0, 0}, {0, 0, 0}},
        {"trigger", {{10, 0, 0, 2, SOLID_TRIGGER}}, {0, 0, 0}, {20, 0, 0}, -1, -1, 1, {0, 0, 0}, {0, 0, 0}},
        {"other solid", {{10, 0, 0, 2, 3}}, {0, 0, 0}, {20, 0, 0}, -1, -1, 1, {0, 0, 0}, {0, 0, 0}},
        // Equally near: the lower index is reported, whichever side it is on.
        {"tie", {{10, 1, 0, 2, SOLID_BBOX}, {10, -1, 0, 2, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, -1, 0,
         101.0f / 484, {10 - sqrtf(3), 0, 0}, {-sqrtf(3) / 2, -0.5f, 0}},
        {"tie swapped", {{10, -1, 0, 2, SOLID_BBOX}, {10, 1, 0, 2, SOLID_BBOX}}, {0, 0, 0}, {20, 0, 0}, -1, 0,
         101.0f / 484, {10 - sqrtf(3), 0, 0}, {-sqrtf(3) / 2, 0.5f, 0}},
        // Length 0 inside a sphere: fraction L2 / r^2, at the start.
        {"length 0 inside", {{0, 0, 0, 2, SOLID_BBOX}}, {1, 0, 0}, {1, 0, 0}, -1, 0, 0.25f, {1, 0, 0},
         {0.5f, 0, 0}},
        {"length 0 outside", {{0, 0, 0, 2, SOLID_BBOX}}, {3, 0, 0}, {3, 0, 0}, -1, -1, 1, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ED_Clear();
        for (const Sphere &s : c.spheres)
            Spawn(s.x, s.y, s.z, s.radius, s.solid);
        TraceResult tr;
        // Filling the result with a junk pattern exposes any checked field that a trace leaves
        // unwritten, above all on a miss.
        memset(&tr, 0x55, sizeof(tr));
        // The skipped edict can only be looked up after the spheres have been spawned.
        bool hit = SV_TraceMove(c.start, c.end, c.skip >= 0 ? ED_GetEdict(c.skip) : nullptr, &tr);
        EXPECT_EQ(hit, c.hit >= 0);
        EXPECT_EQ(tr.ent, c.hit >= 0 ? ED_GetEdict(c.hit) : nullptr);
        EXPECT_NEAR(tr.fraction, c.fraction, 1e-5f);
        ExpectVec(tr.endpos, c.endpos[0], c.endpos[1], c.endpos[2]);
        ExpectVec(tr.normal, c.normal[0], c.normal[1], c.normal[2]);
    }
}

TEST_F(PhysicsTest, TraceIsTheGameLibrarySlot)
{
    Engine_FillGameImports();
    EXPECT_EQ(gameImports.SV_TraceMove, &SV_TraceMove);
    // The import table is global, so it is emptied again to keep the filled slots from reaching
    // later tests.
    memset(&gameImports, 0, sizeof(gameImports));
}

} // namespace
