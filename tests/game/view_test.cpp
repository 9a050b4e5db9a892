// Game-interface services on edicts: actors created through the sample game library's class procedures, think dispatch,
// searches, the camera and the render list, with recording stand-ins in the game and renderer slots.
#include "binding.h"
#include "edict.h"
#include "edictdef.h"
#include "engine.h"
#include "exports.h"
#include "filesystem.h"
#include "host.h"
#include "mem.h"
#include "support/testutil.h"
#include "sys_main.h"
#include "view.h"
#include "script/vm.h"
#include "window.h"
#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testutil;

namespace {

std::vector<Edict *> thinkCalls;
struct UseCall {
    Edict *e, *activator, *caller;
    int useType;
};
std::vector<UseCall> useCalls;

struct CameraCall {
    float origin[3], angles[3];
};
std::vector<CameraCall> cameraCalls;

struct FindCall {
    std::string name;
    bool required;
};
std::vector<FindCall> modelFinds, textureFinds;
// Handles that the fake look-ups give out, by name. A name left out of this map plays the part of
// a model or texture that was not found.
std::map<std::string, int16_t> registered;
std::vector<Edict *> submitted;
int submitCalls;

void FakeThink(Edict *e)
{
    thinkCalls.push_back(e);
}

void FakeUse(Edict *e, Edict *activator, Edict *caller, int useType)
{
    useCalls.push_back({e, activator, caller, useType});
}

// Copies both vectors instead of keeping the pointers, so a recorded call still shows the values
// of that moment after the caller reuses its storage.
void FakeSetCamera(const float origin[3], const float angles[3])
{
    CameraCall c;
    memcpy(c.origin, origin, sizeof(c.origin));
    memcpy(c.angles, angles, sizeof(c.angles));
    cameraCalls.push_back(c);
}

// The call is recorded before the search, so failed look-ups are counted too. It uses find and not
// operator[], which would insert the missing name with handle 0 and make it look registered the
// next time. A missing name gives -1, which the tests expect to see in the edict as
// EDICT_HANDLE_NONE.
int16_t Lookup(std::vector<FindCall> &calls, const char *name, bool required)
{
    calls.push_back({name, required});
    auto it = registered.find(name);
    return it == registered.end() ? int16_t(-1) : it->second;
}

int16_t FakeFindModel(const char *name, bool required)
{
    return Lookup(modelFinds, name, required);
}

int16_t FakeFindTexture(const char *name, bool required)
{
    return Lookup(textureFinds, name, required);
}

// Replaces the previous list instead of adding to it, so submitted holds just the latest frame,
// and a count of 0 leaves it empty. submitCalls tells an empty submission from none at all.
void FakeSetEdictList(Edict **list, int count)
{
    submitCalls++;
    submitted.assign(list, list + count);
}

// A table with recording stand-ins in the slots; no library is loaded.
class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Zeroing both tables first leaves each slot that is not assigned below null, so nothing
        // from an earlier test can be called through them.
        memset(&gameExports, 0, sizeof(gameExports));
        memset(&rendererExports, 0, sizeof(rendererExports));
        gameExports.pfnThink = FakeThink;
        gameExports.pfnUse = FakeUse;
        rendererExports.RE_SetCamera = FakeSetCamera;
        rendererExports.RE_FindModel = FakeFindModel;
        rendererExports.RE_FindTexture = FakeFindTexture;
        rendererExports.RE_SetEdictList = FakeSetEdictList;
        thinkCalls.clear();
        useCalls.clear();
        cameraCalls.clear();
        modelFinds.clear();
        textureFinds.clear();
        registered = {{"m_crate", 3}, {"t_crate", 4}, {"t_spark", 5}};
        submitted.clear();
        submitCalls = 0;
        gv.time = 0;
        ED_Init();
        Engine_ResetView();
        cameraCalls.clear();
    }
    void TearDown() override
    {
        Engine_ResetView();
        ED_Shutdown();
        Engine_AppActivate(false, false);
        memset(&gameExports, 0, sizeof(gameExports));
        memset(&rendererExports, 0, sizeof(rendererExports));
    }

    // An in-use edict with private data, so that it can be drawn.
    Edict *Actor(const char *classname = nullptr, const char *targetname = nullptr, const char *target = nullptr)
    {
        // The strings are heap copies and not the literals themselves, because an edict's strings
        // get released with Mem_FreeString. The 8 bytes of private data have no meaning here;
        // their presence is what lets the edict be submitted.
        Edict *e = ED_Alloc();
        e->classname = classname ? Mem_CopyString(classname) : nullptr;
        e->targetname = targetname ? Mem_CopyString(targetname) : nullptr;
        e->target = target ? Mem_CopyString(target) : nullptr;
        ED_AllocEntPrivateData(e, 8);
        return e;
    }
};

} // namespace

TEST_F(ViewTest, ThinkRunsWhenDueOrEveryFrame)
{
    testing::internal::CaptureStdout();
    VM_Init();
    // The script counts its own calls in a global, since a script think bypasses FakeThink and
    // leaves no trace in thinkCalls. The count is read back through ConPrint after the loop.
    VM_ExecuteCode("scriptThinks = 0 function Crate_Think(a) scriptThinks = scriptThinks + 1 end");
    testing::internal::GetCapturedStdout();
    struct Case {
        int flags;
        float nextthink;
        float time;
        const char *think;
        size_t gameThinks; // over two frames
        float nextthinkAfter;
    };
    // A think is due once nextthink has been reached: 2.0 at time 2.0 runs, 2.5 does not. Running
    // it sets nextthink to 0, which means none pending, so the second frame adds nothing. A value
    // as tiny as 0.0000005 counts as none and is left as it is, though it lies in the past. Flag 2
    // runs the think in both frames and clears even a nextthink of 7.0. An empty think string
    // counts as no script function.
    const Case cases[] = {
        {0, 2.0f, 2.0f, nullptr, 1, 0.0f},
        {0, 2.5f, 2.0f, nullptr, 0, 2.5f},
        {0, 0.0000005f, 100.0f, nullptr, 0, 0.0000005f},
        {0, 0.0f, 100.0f, nullptr, 0, 0.0f},
        {2, 0.0f, 1.0f, "", 2, 0.0f},
        {2, 7.0f, 1.0f, nullptr, 2, 0.0f},
        // A script think function takes the place of the game library's.
        {0, 1.0f, 1.0f, "Crate_Think", 0, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " nextthink " << c.nextthink << " time " << c.time);
        thinkCalls.clear();
        Edict *e = Actor();
        e->flags = c.flags;
        e->nextthink = c.nextthink;
        e->think = c.think ? Mem_CopyString(c.think) : nullptr;
        gv.time = c.time;
        A_RunThinks();
        A_RunThinks();
        EXPECT_EQ(thinkCalls.size(), c.gameThinks);
        for (Edict *t : thinkCalls)
            EXPECT_EQ(t, e);
        EXPECT_EQ(e->nextthink, c.nextthinkAfter);
        // Freed before the next row, so that one live edict thinks at a time and the calls
        // recorded for a row belong to its own edict.
        A_FreeActor(e);
    }
    // The script think ran once, in the first of its two frames.
    testing::internal::CaptureStdout();
    VM_ExecuteCode("ConPrint(tostring(scriptThinks))");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1\n");
    testing::internal::CaptureStdout();
    VM_Shutdown();
    testing::internal::GetCapturedStdout();
    // A free edict never thinks.
    Edict *e = Actor();
    // Flag 2 makes a live edict think in every frame, as the table shows, so an empty record here
    // means that freeing it put an end to that.
    e->flags = 2;
    ED_Free(e);
    thinkCalls.clear();
    Engine_RunThink();
    EXPECT_TRUE(thinkCalls.empty());
}

TEST_F(ViewTest, SearchesSkipFreeAndMarkedEdicts)
{
    Edict *crate0 = Actor("crate", "door");
    Edict *lamp = Actor("lamp", nullptr, "door");
    Edict *marked = Actor("crate", "door");
    // Flag 1 keeps an edict out of the searches while it stays in use. This one matches the class,
    // the targetname and the sphere, so a search that ignored the flag would return it ahead of
    // crate3.
    marked->flags = 1;
    Edict *crate3 = Actor("crate", "Door", "door");
    Edict *gone = Actor("crate", "door");
    A_FreeActor(gone);
    crate0->origin[0] = 10;   // exactly 10 away from the centre
    lamp->origin[1] = 10.01f; // just outside
    marked->origin[2] = 1;
    crate3->origin[2] = -3;

    struct Case {
        const char *what;
        Edict *found;
        Edict *expected;
    };
    const float centre[3] = {0, 0, 0};
    // The searches run while the table is built. Each starts behind the edict it is given, or at
    // the first one for nullptr. With radius 10, crate0 at exactly 10 is inside; going on from it,
    // lamp at 10.01 is too far and marked is skipped, which leaves crate3 at distance 3. A radius
    // of 2.9 misses that too. Names compare with case, so "door" passes over crate3's "Door".
    const Case cases[] = {
        {"class from the start", A_FindByClassName(nullptr, "crate"), crate0},
        {"class after the first", A_FindByClassName(crate0, "crate"), crate3},
        {"class after the last", A_FindByClassName(crate3, "crate"), nullptr},
        {"class is case-sensitive", A_FindByClassName(nullptr, "Crate"), nullptr},
        {"class NULL name", A_FindByClassName(nullptr, nullptr), nullptr},
        {"targetname", A_FindByTargetName(nullptr, "door"), crate0},
        {"targetname after the first", A_FindByTargetName(crate0, "door"), nullptr},
        {"targetname other case", A_FindByTargetName(nullptr, "Door"), crate3},
        {"target", A_FindByTarget(nullptr, "door"), lamp},
        {"target after the first", A_FindByTarget(lamp, "door"), crate3},
        {"sphere from the start", A_FindInSphere(nullptr, centre, 10.0f), crate0},
        {"sphere after the first", A_FindInSphere(crate0, centre, 10.0f), crate3},
        {"sphere too small", A_FindInSphere(nullptr, centre, 2.9f), nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST_F(ViewTest, FireTargetsUsesEveryEdictWithTheTargetname)
{
    Edict *a = Actor("crate", "door");
    Actor("crate", "window");
    Edict *marked = Actor("crate", "door");
    marked->flags = 1;
    Edict *b = Actor("lamp", "door");
    Edict *activator = Actor("player");

    // The result is the number of edicts used: a and b, but not the marked one. The caller a has
    // the targetname itself and is used like the others, in table order.
    EXPECT_EQ(A_FireTargets("door", activator, a, 3), 2);
    ASSERT_EQ(useCalls.size(), 2u);
    const Edict *expected[] = {a, b};
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(useCalls[i].e, expected[i]);
        EXPECT_EQ(useCalls[i].activator, activator);
        EXPECT_EQ(useCalls[i].caller, a);
        EXPECT_EQ(useCalls[i].useType, 3);
    }
    useCalls.clear();
    EXPECT_EQ(A_FireTargets("nobody", activator, nullptr, 0), 0);
    // A null targetname matches nothing, although the activator in this table has a null
    // targetname too.
    EXPECT_EQ(A_FireTargets(nullptr, activator, nullptr, 0), 0);
    EXPECT_TRUE(useCalls.empty());
}

TEST_F(ViewTest, CameraFollowsItsOwnerWhileTheWindowIsActive)
{
    Edict *owner = Actor("player");
    owner->origin[0] = 100;
    owner->angles[2] = 90;
    const float offset[3] = {0, 0, 48};
    Engine_SetView(owner, offset);

    // Inactive: nothing moves.
    Engine_UpdateCamera();
    EXPECT_TRUE(cameraCalls.empty());

    Engine_AppActivate(true, false);
    struct Step {
        float dx, dyaw;
        bool moves;
    };
    // The first step moves nothing, yet the camera must be sent once, since it has not been placed
    // for this owner so far. After that small changes are ignored: 0.0005 units is too little,
    // 0.01 units or 0.002 in yaw is enough. The steps add up, so the order of the rows matters.
    const Step steps[] = {{0, 0, true}, {0, 0, false}, {0.0005f, 0, false}, {0.01f, 0, true}, {0, 0.002f, true}};
    for (const Step &s : steps) {
        cameraCalls.clear();
        owner->origin[0] += s.dx;
        owner->angles[2] += s.dyaw;
        Engine_MoveCamera();
        // An ASSERT, because the checks below read cameraCalls[0], which does not exist if no call
        // was made.
        ASSERT_EQ(cameraCalls.size(), s.moves ? 1u : 0u) << "dx " << s.dx << " dyaw " << s.dyaw;
        if (s.moves) {
            EXPECT_FLOAT_EQ(cameraCalls[0].origin[0], owner->origin[0]);
            EXPECT_FLOAT_EQ(cameraCalls[0].origin[2], 48.0f);
            EXPECT_FLOAT_EQ(cameraCalls[0].angles[2], owner->angles[2]);
            // The owner's model matrix is placed at its origin, without the view offset.
            EXPECT_FLOAT_EQ(owner->model_matrix[12], owner->origin[0]);
            EXPECT_FLOAT_EQ(owner->model_matrix[14], 0.0f);
        }
    }

    // With the second argument true the camera stands still even though the first is true as well;
    // the move of 5 units would otherwise be far above the threshold.
    Engine_AppActivate(true, true);
    owner->origin[0] += 5;
    cameraCalls.clear();
    Engine_UpdateCamera();
    EXPECT_TRUE(cameraCalls.empty());
    Engine_AppActivate(true, false);

    // A freed owner resets the view once; then there is no owner to follow.
    A_FreeActor(owner);
    Engine_UpdateCamera();
    ASSERT_EQ(cameraCalls.size(), 1u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(cameraCalls[0].origin[i], 0.0f);
        EXPECT_EQ(cameraCalls[0].angles[i], 0.0f);
    }
    // The freed slot is handed out again at the same address. Had the view kept its pointer to the
    // old owner, it would now follow this unrelated edict, so the call count must stay at 1.
    Edict *again = Actor("player");
    ASSERT_EQ(again, owner);
    Engine_UpdateCamera();
    EXPECT_EQ(cameraCalls.size(), 1u);

    // Without an offset the camera sits at the origin.
    again->origin[1] = 7;
    // The earlier offset of 48 must not linger: the height comes out as 0, while y follows the
    // owner to 7.
    Engine_SetView(again, nullptr);
    Engine_UpdateCamera();
    ASSERT_EQ(cameraCalls.size(), 2u);
    EXPECT_EQ(cameraCalls[1].origin[1], 7.0f);
    EXPECT_EQ(cameraCalls[1].origin[2], 0.0f);
}

TEST_F(ViewTest, SubmissionKeepsDrawableEdictsAndLooksHandlesUpOnce)
{
    struct Case {
        const char *what;
        bool privateData;
        int modeltype;
        const char *model, *texture;
        int rendermode, renderamt, flags;
        bool listed;
    };
    // The rows share one level and are submitted together, so their order also fixes the order of
    // the look-ups compared further down. Rendermode 2 with renderamt 0 is dropped and with 1 is
    // kept, while in mode 0 renderamt does not matter.
    const Case cases[] = {
        {"model", true, 1, "m_crate", "t_crate", 0, 0, 0, true},
        {"model without private data", false, 1, "m_crate", "t_crate", 0, 0, 0, false},
        {"model never registered", true, 1, "m_none", "t_crate", 0, 0, 0, false},
        {"model with a missing texture", true, 1, "m_crate", "t_none", 0, 0, 0, true},
        {"facing sprite", true, 2, nullptr, "t_spark", 1, 200, 0, true},
        {"oriented sprite", true, 3, nullptr, "t_spark", 0, 0, 0, true},
        {"sprite never registered", true, 2, nullptr, "t_none", 0, 0, 0, false},
        {"not drawn type 0", true, 0, "m_crate", "t_crate", 0, 0, 0, false},
        {"not drawn type 4", true, 4, "m_crate", "t_crate", 0, 0, 0, false},
        {"blended and invisible", true, 1, "m_crate", nullptr, 2, 0, 0, false},
        {"blended", true, 1, "m_crate", nullptr, 2, 1, 0, true},
        {"hidden by flags bit 7", true, 1, "m_crate", nullptr, 0, 0, 0x80, false},
    };
    std::vector<Edict *> edicts;
    for (const Case &c : cases) {
        Edict *e = ED_Alloc();
        if (c.privateData)
            ED_AllocEntPrivateData(e, 4);
        e->modeltype = (uint8_t)c.modeltype;
        e->model = c.model ? Mem_CopyString(c.model) : nullptr;
        e->texture = c.texture ? Mem_CopyString(c.texture) : nullptr;
        e->rendermode = (uint8_t)c.rendermode;
        e->renderamt = (uint8_t)c.renderamt;
        e->flags = c.flags;
        edicts.push_back(e);
    }
    // Two frames with nothing changed in between. The second must find each handle settled,
    // including the failed ones; otherwise a missing model would be searched for again in every
    // frame.
    Engine_SubmitEdicts();
    size_t findsAfterFirst = modelFinds.size() + textureFinds.size();
    Engine_SubmitEdicts();
    EXPECT_EQ(submitCalls, 2);
    // Every handle, found or not, was looked up in the first frame only.
    EXPECT_EQ(modelFinds.size() + textureFinds.size(), findsAfterFirst);

    for (size_t i = 0; i < edicts.size(); i++) {
        bool listed = false;
        // Tests for membership and not for position, since the submitted list is sorted for
        // drawing and need not follow the order of the table.
        for (Edict *s : submitted)
            listed |= s == edicts[i];
        EXPECT_EQ(listed, cases[i].listed) << cases[i].what;
        if (listed) {
            EXPECT_EQ(edicts[i]->visible, 1) << cases[i].what;
        }
    }
    // Models are required; a sprite's texture is required, a model's texture and normal map not.
    const FindCall models[] = {{"m_crate", true}, {"m_none", true},  {"m_crate", true},
                               {"m_crate", true}, {"m_crate", true}, {"m_crate", true}};
    // Each model that was found asks for its texture and then its normal map, a null name being
    // passed as "". That makes "t_crate" and "" for the first row, and "t_none" and "" for the
    // missing texture. "m_none" asks for neither, as a model that fails ends its look-ups. The
    // three sprites ask for one texture each. The last three rows add two empty names each, so the
    // total is 4 + 3 + 6 = 13.
    const FindCall textures[] = {{"t_crate", false}, {"", false},       {"t_none", false}, {"", false},
                                 {"t_spark", true},  {"t_spark", true}, {"t_none", true},  {"", false},
                                 {"", false},        {"", false},       {"", false},       {"", false},
                                 {"", false}};
    // Six of the eight model rows come out...
    ASSERT_EQ(modelFinds.size(), std::size(models));
    for (size_t i = 0; i < modelFinds.size(); i++) {
        EXPECT_EQ(modelFinds[i].name, models[i].name) << i;
        EXPECT_EQ(modelFinds[i].required, models[i].required) << i;
    }
    ASSERT_EQ(textureFinds.size(), std::size(textures));
    for (size_t i = 0; i < textureFinds.size(); i++) {
        EXPECT_EQ(textureFinds[i].name, textures[i].name) << i;
        EXPECT_EQ(textureFinds[i].required, textures[i].required) << i;
    }
    EXPECT_EQ(edicts[0]->model_handle, 3);
    EXPECT_EQ(edicts[0]->texture_handle, 4);
    EXPECT_EQ(edicts[0]->normalmap_handle, EDICT_HANDLE_NONE);
    EXPECT_EQ(edicts[2]->model_handle, EDICT_HANDLE_NONE);
    EXPECT_EQ(edicts[3]->texture_handle, EDICT_HANDLE_NONE);
    // Without private data the edict is passed over before its look-up, so its handle stays
    // unresolved. That differs from EDICT_HANDLE_NONE, which records a search that failed.
    EXPECT_EQ(edicts[1]->model_handle, EDICT_HANDLE_UNRESOLVED);
    EXPECT_EQ(edicts[4]->texture_handle, 5);

    // An empty level still hands over an empty list.
    ED_Clear();
    // The list must be handed over even when it is empty; without the call, submitted would still
    // hold pointers to the edicts just cleared.
    Engine_SubmitEdicts();
    EXPECT_EQ(submitCalls, 3);
    EXPECT_TRUE(submitted.empty());
}

TEST_F(ViewTest, SubmissionScalesAndSortsForDrawing)
{
    struct Case {
        float scale;
        int rendermode;
        float x; // distance from the camera at the origin
        bool scaled;
        float uniform;
    };
    // A scale within about a thousandth of 1 counts as 1, so 1.0005 is not scaled and 1.002 is.
    // Zero and negative scales fall back to 1 instead of collapsing or mirroring the model.
    const Case cases[] = {
        {1.0005f, 0, 30, false, 1}, {1.002f, 0, 10, true, 1.002f}, {0, 0, 20, false, 1},
        {-2, 1, 5, false, 1},       {2, 1, 50, true, 2},           {0.5f, 2, 20.4f, true, 0.5f},
    };
    std::vector<Edict *> edicts;
    for (const Case &c : cases) {
        Edict *e = Actor();
        e->modeltype = 1;
        e->model = Mem_CopyString("m_crate");
        e->scale = c.scale;
        e->rendermode = (uint8_t)c.rendermode;
        // Blended edicts with a renderamt of 0 are left out of the list, so full strength keeps
        // all six rows in it.
        e->renderamt = 255;
        e->origin[0] = c.x;
        e->origin[1] = -0.0f;
        edicts.push_back(e);
    }
    Engine_SubmitEdicts();
    ASSERT_EQ(submitted.size(), edicts.size());
    for (size_t i = 0; i < edicts.size(); i++) {
        const Edict *e = edicts[i];
        SCOPED_TRACE(testing::Message() << "scale " << cases[i].scale);
        EXPECT_EQ(e->scaled, cases[i].scaled ? 1 : 0);
        EXPECT_FLOAT_EQ(e->uniform_scale, cases[i].uniform);
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(e->render_scale[k], cases[i].uniform);
        EXPECT_EQ(e->render_origin[0], cases[i].x);
        EXPECT_FLOAT_EQ(e->view_distance, cases[i].x);
    }
    // Opaque nearer first, then the blended ones farther first.
    const size_t order[] = {1, 2, 0, 4, 5, 3};
    // Opaque rows sit at 10, 20 and 30, which gives indices 1, 2, 0. The blended ones follow from
    // 50 down to 20.4 and 5, which gives 4, 5, 3.
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(submitted[i], edicts[order[i]]) << i;
}

// Distances compare as whole units: 10.6 and 10.0 tie (index order), 11.2 is a
// unit farther. A truncated difference would call 11.2 and 10.6 equal, and 10.6
// and 10.0, and leave 11.2 first.
TEST_F(ViewTest, SubmissionSortsByWholeUnits)
{
    struct Case {
        int rendermode;
        float distances[3];
        size_t order[3];
    };
    // The rows are chosen so that comparing exact distances fails as well: it would give 2, 1, 0
    // in both. In whole units 10.6 and 10.0 tie and keep their index order, so the opaque row ends
    // with 11.2 and the blended row starts with it.
    const Case cases[] = {
        {0, {11.2f, 10.6f, 10.0f}, {1, 2, 0}},
        {1, {10.0f, 10.6f, 11.2f}, {2, 0, 1}},
    };
    for (const Case &c : cases) {
        // Empties the table, so that exactly three edicts are submitted and their index order,
        // which settles ties, is the order of creation.
        ED_Clear();
        std::vector<Edict *> edicts;
        for (float d : c.distances) {
            Edict *e = Actor();
            e->modeltype = 1;
            e->model = Mem_CopyString("m_crate");
            e->rendermode = (uint8_t)c.rendermode;
            e->renderamt = 255;
            e->origin[0] = d;
            edicts.push_back(e);
        }
        Engine_SubmitEdicts();
        ASSERT_EQ(submitted.size(), 3u);
        for (size_t i = 0; i < 3; i++)
            EXPECT_EQ(submitted[i], edicts[c.order[i]]) << "rendermode " << c.rendermode << " position " << i;
    }
}

// With the sample game library (or another one) loaded from a temporary game directory.
class ActorTest : public ViewTest {
  protected:
    // Virtual, so that a derived fixture can test another library. SetUp calls it on the finished
    // object, which is why the override takes effect; a call from the constructor would not reach
    // it.
    virtual std::string GameLibrary()
    {
        return BuildDir() + "/base/dlls/game.so";
    }
    void SetUp() override
    {
        WriteFile(dir.path + "/base/gameinfo.txt", "game \"Actor Test\"\ngamedir \"base\"\nversion 1.0\n");
        WriteFile(dir.path + "/base/dlls/game.so", ReadFile(GameLibrary()));
        char cwd[PATH_MAX];
        oldCwd = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        ASSERT_TRUE(Sys_InitFileSystem());
        ASSERT_TRUE(Engine_LoadGameInfo());
        testing::internal::CaptureStdout();
        Engine_InitGameImports();
        Engine_LoadGameLibrary();
        testing::internal::GetCapturedStdout();
        // Stops the test here if the library did not load or its table has another layout, before
        // a call goes through one of its pointers.
        ASSERT_EQ(gameExports.size, (int32_t)sizeof(GameExports));
        gv.time = 0;
        ED_Init();
    }
    // The edicts go first, while the library is still loaded, because freeing one can run game
    // code: a lamp that is on stops its hum that way. The working directory is restored here,
    // before the dir member is destroyed.
    void TearDown() override
    {
        ED_Shutdown();
        testing::internal::CaptureStdout();
        Engine_UnloadGameLibrary();
        testing::internal::GetCapturedStdout();
        FS_Shutdown();
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
    TempDir dir;
    std::string oldCwd;
};

TEST_F(ActorTest, CreatesActorsThroughTheGameLibrary)
{
    struct Case {
        const char *classname;
        const char *printed;
    };
    const Case unknown[] = {
        {"Initialize", ""},
        {"initialize", "Can't init initialize\n"},
        {"no_such_class", "Can't init no_such_class\n"},
        {"exit", "Can't init exit\n"},
    };
    // A refused name must leave no edict behind, hence maxActors stays 0. "exit" matters because
    // dlsym on a library handle also searches its dependencies and would find the C function;
    // calling that as a class would end the program. "Initialize" is refused without a message.
    for (const Case &c : unknown) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(A_CreateActor(c.classname), nullptr) << c.classname;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(gv.maxActors, 0) << c.classname;
    }

    Edict *prop = A_CreateActor("sample_prop");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->index, 0);
    EXPECT_STREQ(prop->classname, "sample_prop");
    EXPECT_STREQ(prop->model, "crate");
    EXPECT_NE(prop->private_data, nullptr);
    EXPECT_EQ(prop->health, 10.0f);
    EXPECT_EQ(A_FindByClassName(nullptr, "sample_prop"), prop);

    // The class procedure runs again on the same record.
    // The class's new private block replaces the old one, which is freed, not
    // leaked.
    prop->health = 1;
    // Both fields are set to values the class does not use, so finding 10 and 16 again shows that
    // the procedure really ran a second time.
    prop->collision_radius = 0;
    size_t held = Mem_GetTotals().current;
    A_CallProg(prop);
    EXPECT_EQ(Mem_GetTotals().current, held);
    EXPECT_EQ(prop->health, 10.0f);
    EXPECT_EQ(prop->collision_radius, 16.0f);

    EXPECT_TRUE(A_DispatchKeyValue(prop, "health", "42"));
    EXPECT_EQ(prop->health, 42.0f);
    EXPECT_FALSE(A_DispatchKeyValue(prop, "colour", "red"));

    // Spawning precaches and spawns at once: the sample game notes the spawn time.
    gv.time = 3.5f;
    Edict *start = A_SpawnActor("info_player_start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->index, 1);
    ASSERT_NE(start->private_data, nullptr);
    float spawnTime;
    // The sample class keeps its spawn time at the start of the private block. Copying the bytes
    // out avoids reading the raw block through a pointer of another type.
    memcpy(&spawnTime, start->private_data, sizeof(spawnTime));
    EXPECT_EQ(spawnTime, 3.5f);
    EXPECT_EQ(A_SpawnActor("no_such_class"), nullptr);

    // The old name is released before the pointer is overwritten, or it would leak. An unknown
    // class on a live edict only prints a message, whereas a null or empty class name ends the
    // program, as CallProgRefusesBadEdicts shows.
    Mem_FreeString(&prop->classname);
    prop->classname = Mem_CopyString("gone_class");
    testing::internal::CaptureStdout();
    A_CallProg(prop);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't init gone_class\n");
}

// A library that exports data beside its classes: the fixture's "fixture_counter" is an int.
class ExportedDataActorTest : public ActorTest {
  protected:
    std::string GameLibrary() override
    {
        return BuildDir() + "/fixtures/game_exports.so";
    }
};

// Only the library's functions are classes; its data, called as one, would crash. A class
// name from a save game reaches the same look-up through A_CallProg.
TEST_F(ExportedDataActorTest, OnlyFunctionsAreClasses)
{
    // Makes sure the symbol can be found at all. If it could not, the refusal below would pass
    // merely because the name is unknown, and would say nothing about telling data from functions.
    ASSERT_NE(SV_GetSymbolAddress("fixture_counter"), nullptr) << "exported, and known to the export reader";
    struct Case {
        const char *classname;
        bool made;
    } cases[] = {
        {"fixture_counter", false},
        {"fixture_crate", true},
        {"fixture_hidden", false}, // a function the library keeps to itself
        {"fixture_lamp", true},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        Edict *e = A_CreateActor(c.classname);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(e != nullptr, c.made) << c.classname;
        EXPECT_EQ(printed, c.made ? "" : std::string("Can't init ") + c.classname + "\n");
    }
    EXPECT_EQ(gv.maxActors, 2);

    Edict *crate = A_FindByClassName(nullptr, "fixture_crate");
    ASSERT_NE(crate, nullptr);
    // The edict itself stays valid and just its class name changes, so the refusal that follows
    // can come from nothing but the name.
    Mem_FreeString(&crate->classname);
    crate->classname = Mem_CopyString("fixture_counter");
    testing::internal::CaptureStdout();
    A_CallProg(crate);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't init fixture_counter\n");
}

// A lamp attaches its hum once when it is switched on and stops it when its think switches it
// off, or when it is freed while on; the game's frame attaches nothing. A faller's think goes
// by its class.
static std::vector<std::string> hums; // "+n" attached to edict n, "-n" stopped
// Sounds other than the lamp's hum are ignored, so the list stays comparable whatever else the
// game attaches. The position arguments are not checked.
static void RecordHum(int entity, float, float, float, const char *name)
{
    if (!strcmp(name, "demo/hum.wav"))
        hums.push_back("+" + std::to_string(entity));
}
static void RecordStop(int entity)
{
    hums.push_back("-" + std::to_string(entity));
}

TEST_F(ActorTest, LampsHumWhileOnAndFallersThinkByClass)
{
    auto saved = gameImports.S_AddLoopingSound;
    auto savedStop = gameImports.S_StopLoopingSound;
    auto savedCommand = gameImports.Cmd_ServerCommand_f;
    // The slots are swapped after the library was loaded, which works as long as the game calls
    // through this table and not through a copy of it. The table is global, so the old pointers
    // are put back at the end.
    gameImports.S_AddLoopingSound = RecordHum;
    gameImports.S_StopLoopingSound = RecordStop;
    gameImports.Cmd_ServerCommand_f = nullptr;
    Edict *e[5];
    const char *classes[5] = {"sample_lamp", "sample_prop", "sample_lamp", "sample_lamp", "sample_faller"};
    for (int i = 0; i < 5; i++) {
        e[i] = A_CreateActor(classes[i]);
        ASSERT_NE(e[i], nullptr);
    }
    // Emptied after the actors exist, so that what creating them may have recorded does not count.
    // The edicts are numbered from 0 in creation order, so "+2" in the list means e[2].
    hums.clear();
    testing::internal::CaptureStdout();
    gv.time = 1.0f;
    gameExports.pfnUse(e[0], e[4], nullptr, 1);
    gameExports.pfnUse(e[0], e[4], nullptr, 1); // on already: its time only moves
    gameExports.pfnUse(e[2], e[4], nullptr, 1);
    gameExports.pfnUse(e[1], e[4], nullptr, 1); // not a lamp
    for (int frame = 0; frame < 3; frame++)
        gameExports.pfnFrame();
    // Lamp 0 is used twice but attaches once, the prop attaches nothing, and three game frames add
    // nothing. A lamp stays on for one second: used at 1.0, its nextthink is 2.0.
    EXPECT_EQ(hums, (std::vector<std::string>{"+0", "+2"}));
    EXPECT_EQ(e[0]->nextthink, 2.0f);
    gv.time = 2.0f;
    gameExports.pfnThink(e[0]);
    ED_Free(e[2]);
    ED_Free(e[3]); // off: nothing to stop
    EXPECT_EQ(hums, (std::vector<std::string>{"+0", "+2", "-0", "-2"}));
    // Each use of a lamp prints, even when it is on already, which makes three lines. Switching
    // off through the think prints one more, while freeing lamp 2 stops its hum without a message.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "sample_lamp switched on by sample_faller\nsample_lamp switched on by sample_faller\n"
              "sample_lamp switched on by sample_faller\nsample_lamp switched off\n");

    // A faller thinks again a quarter of a second on; a prop's think leaves it alone.
    gv.time = 2.0f;
    // Both start from 0, so the values checked below come from these two thinks alone: 2.0 + 0.25
    // for the faller, untouched for the prop.
    e[4]->nextthink = 0;
    e[1]->nextthink = 0;
    gameExports.pfnThink(e[4]);
    gameExports.pfnThink(e[1]);
    EXPECT_EQ(e[4]->nextthink, 2.25f);
    EXPECT_EQ(e[1]->nextthink, 0.0f);
    gameImports.S_AddLoopingSound = saved;
    gameImports.S_StopLoopingSound = savedStop;
    gameImports.Cmd_ServerCommand_f = savedCommand;
}

TEST_F(ActorTest, CallProgRefusesBadEdicts)
{
    Edict *e = ED_Alloc();
    Edict *freed = ED_Alloc();
    ED_Free(freed);
    struct Case {
        const char *what;
        Edict *e;
        const char *classname;
    };
    const Case cases[] = {
        {"NULL", nullptr, nullptr}, {"free", freed, nullptr}, {"no class", e, nullptr}, {"empty class", e, ""}};
    for (const Case &c : cases) {
        // Names are set just on an edict in use; the null and the freed rows have to reach the
        // call as they are. The last two rows share one edict, so its earlier name is released
        // first.
        if (c.e && !c.e->free) {
            Mem_FreeString(&c.e->classname);
            c.e->classname = c.classname ? Mem_CopyString(c.classname) : nullptr;
        }
        // EXPECT_EXIT runs the call in a child process, so the exit with code 1 ends the child and
        // the loop goes on to the next row.
        EXPECT_EXIT(A_CallProg(c.e), testing::ExitedWithCode(1), "A_CallProg: bad edict") << c.what;
    }
}
