// The edict table: allocation order, maxActors, the release of a record and its private data, the deferred frees, and
// the bounds of KException.
#include "binding.h"
#include "edict.h"
#include "edictdef.h"
#include "engine.h"
#include "kexception.h"
#include "mem.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// RecordFreed appends here in the order the table reports its frees, and SetUp empties it, so its
// size counts the notifications of the current test only.
std::vector<Edict *> freedCalls;

void RecordFreed(Edict *e)
{
    freedCalls.push_back(e);
}

// Reads the record as raw bytes from EDICT_VARS_BEGIN up to, but not including, EDICT_VARS_END, so
// a field added between the two is checked without a change here.
bool VarsAreZero(const Edict *e)
{
    // self is set again after a free; everything else of the variable block is zero.
    const unsigned char *p = (const unsigned char *)e;
    // The first pointer-sized slot is skipped because it holds self. If self were moved from the
    // start of the block, a correctly freed record would fail this check.
    for (size_t i = EDICT_VARS_BEGIN + sizeof(Edict *); i < EDICT_VARS_END; i++)
        if (p[i])
            return false;
    return true;
}

// Gives each test a fresh table and balances the memory total around it: a text, private block or
// table that outlives ED_Shutdown fails the test in TearDown.
class EdictTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        memset(&gameExports, 0, sizeof(gameExports));
        gameExports.pfnEdictFreed = RecordFreed;
        freedCalls.clear();
        // The reading has to come before ED_Init, so that whatever the table itself allocates must
        // also be gone by TearDown.
        memoryBefore = Mem_GetTotals().current;
        ED_Init();
    }
    void TearDown() override
    {
        // The hook must still be set here, because the shut-down reports live records through it.
        // The call must also bear a table that is already down, since one test shuts it down
        // itself.
        ED_Shutdown();
        memset(&gameExports, 0, sizeof(gameExports));
        EXPECT_EQ(Mem_GetTotals().current, memoryBefore);
    }
    size_t memoryBefore = 0;
};

} // namespace

TEST_F(EdictTest, AllocatesInIndexOrderUntilTheTableIsFull)
{
    EXPECT_EQ(gv.maxActors, 0);
    EXPECT_EQ(ED_GetEdict(0), nullptr);

    for (int i = 0; i < MAX_EDICTS; i++) {
        Edict *e = ED_Alloc();
        // ASSERT rather than EXPECT ends the test at the first wrong index instead of repeating
        // the failure for the rest of the table.
        ASSERT_EQ(e->index, i);
        ASSERT_EQ(gv.maxActors, i + 1);
        ASSERT_EQ(ED_GetEdict(i), e);
        EXPECT_EQ(e->free, 0);
        EXPECT_EQ(e->self, e);
        EXPECT_EQ(e->private_data, nullptr);
        EXPECT_EQ(e->model_handle, EDICT_HANDLE_UNRESOLVED);
        EXPECT_EQ(e->texture_handle, EDICT_HANDLE_UNRESOLVED);
        EXPECT_EQ(e->normalmap_handle, EDICT_HANDLE_UNRESOLVED);
        ASSERT_TRUE(VarsAreZero(e)) << i;
    }
    // MAX_EDICTS equals maxActors by now and is the first index out of range; -1 covers the lower
    // bound.
    EXPECT_EQ(ED_GetEdict(MAX_EDICTS), nullptr);
    EXPECT_EQ(ED_GetEdict(-1), nullptr);

    try {
        // If the call returned normally, the next line records the failure; without it a missing
        // exception would pass unnoticed.
        ED_Alloc();
        ADD_FAILURE() << "the 1025th edict was given out";
    } catch (const KException &ex) {
        EXPECT_STREQ(ex.reason, "No free edicts");
        EXPECT_STREQ(ex.function, "ED_Alloc");
        // Only part of the path is compared, because the file text may carry a directory that
        // depends on the build.
        EXPECT_NE(strstr(ex.file, "edict.cpp"), nullptr);
        EXPECT_GT(ex.line, 0);
    }
    EXPECT_EQ(gv.maxActors, MAX_EDICTS);
}

TEST_F(EdictTest, FreedRecordIsReusedAndMaxActorsOnlyGrows)
{
    Edict *e[5];
    for (Edict *&p : e)
        p = ED_Alloc();
    // Freeing index 3 of 0 to 4 leaves a gap below maxActors. The next allocation fills the gap,
    // and only the one after it extends the table to index 5.
    ED_Free(e[3]);
    EXPECT_EQ(gv.maxActors, 5);
    // A free record below maxActors is still reachable by index.
    EXPECT_EQ(ED_GetEdict(3), e[3]);
    EXPECT_EQ(ED_GetEdict(5), nullptr);
    EXPECT_EQ(ED_Alloc(), e[3]);
    EXPECT_EQ(gv.maxActors, 5);
    EXPECT_EQ(ED_Alloc()->index, 5);
    EXPECT_EQ(gv.maxActors, 6);

    ED_Clear();
    EXPECT_EQ(gv.maxActors, 0);
    EXPECT_EQ(ED_GetEdict(0), nullptr);
    EXPECT_EQ(freedCalls.size(),
              7u); // record 3 once more, then the six of the clear
    // ED_Clear marks the records free but keeps their memory, so the old pointers can still be
    // read and the next allocation begins again at index 0.
    for (Edict *p : e)
        EXPECT_EQ(p->free, 1);
    EXPECT_EQ(ED_Alloc(), e[0]);
}

TEST_F(EdictTest, FreeReleasesTextsAndPrivateDataAndKeepsRenderFields)
{
    // Taken after ED_Init, so the table is included and only the texts and the private block below
    // have to vanish.
    size_t empty = Mem_GetTotals().current;
    Edict *e = ED_Alloc();
    // Taking the addresses of the pointer fields lets one loop give each field a block of its own,
    // which ED_Free can then release separately.
    char **texts[] = {&e->classname, &e->targetname, &e->target,  &e->model,   &e->texture, &e->normalmap,
                      &e->think,     &e->message,    &e->szuser1, &e->szuser2, &e->szuser3, &e->szuser4};
    for (char **t : texts)
        *t = Mem_CopyString("a text long enough to be allocated");
    ED_AllocEntPrivateData(e, 64);
    // Non-zero values of several types give VarsAreZero something to find should the clearing stop
    // short.
    e->owner = e;
    e->origin[1] = 5;
    e->health = 3;
    e->flags = 0x81;
    e->vuser4[2] = 9;
    e->model_handle = e->texture_handle = e->normalmap_handle = 7;
    // View distance and matrix must survive the free, while the three handles above go back to
    // unresolved.
    e->view_distance = 12.5f;
    e->model_matrix[13] = 4;

    ED_Free(e);
    ASSERT_EQ(freedCalls.size(), 1u);
    EXPECT_EQ(freedCalls[0], e);
    EXPECT_EQ(e->free, 1);
    EXPECT_EQ(e->self, e);
    EXPECT_TRUE(VarsAreZero(e));
    EXPECT_EQ(e->private_data, nullptr);
    EXPECT_EQ(e->model_handle, EDICT_HANDLE_UNRESOLVED);
    EXPECT_EQ(e->texture_handle, EDICT_HANDLE_UNRESOLVED);
    EXPECT_EQ(e->normalmap_handle, EDICT_HANDLE_UNRESOLVED);
    EXPECT_EQ(e->index, 0);
    EXPECT_EQ(e->view_distance, 12.5f);
    EXPECT_EQ(e->model_matrix[13], 4.0f);
    EXPECT_EQ(Mem_GetTotals().current, empty);

    // A free record is left exactly as it is, without telling the game.
    e->health = 1;
    // The health of 1 set above acts as a marker: a second free that cleared the block again would
    // wipe it.
    ED_Free(e);
    ED_Free(nullptr);
    EXPECT_EQ(freedCalls.size(), 1u);
    EXPECT_EQ(e->health, 1.0f);
    e->health = 0;
}

TEST_F(EdictTest, PrivateDataIsZeroedAndFreedOnce)
{
    Edict *e = ED_Alloc();
    size_t before = Mem_GetTotals().current;
    ED_AllocEntPrivateData(e, 32);
    ASSERT_NE(e->private_data, nullptr);
    const unsigned char *p = (const unsigned char *)e->private_data;
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(p[i], 0) << i;
    EXPECT_GT(Mem_GetTotals().current, before);
    ED_FreeEntPrivateData(e);
    EXPECT_EQ(e->private_data, nullptr);
    // The first call left the pointer null, so the second finds nothing to release and the memory
    // total stays put.
    ED_FreeEntPrivateData(e);
    EXPECT_EQ(Mem_GetTotals().current, before);

    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
    // run.
    EXPECT_EXIT(ED_AllocEntPrivateData(nullptr, 8), testing::ExitedWithCode(1),
                "ED_AllocEntPrivateData: edict is NULL");
    EXPECT_EXIT(ED_FreeEntPrivateData(nullptr), testing::ExitedWithCode(1), "ED_FreeEntPrivateData: edict is NULL");
}

TEST_F(EdictTest, DeferredFreesTakeOnlyMarkedRecords)
{
    struct Case {
        int flags;
        bool freed;
    };
    // Only bit 0 decides: 0x81 is 0x80 + 1 and is freed, while 2 and 0x80 lack the bit and stay.
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {0x81, true}, {0x80, false}};
    Edict *e[5];
    for (int i = 0; i < 5; i++) {
        e[i] = ED_Alloc();
        e[i]->flags = cases[i].flags;
    }
    ED_FreeDeferred();
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(e[i]->free, cases[i].freed ? 1 : 0) << "flags " << cases[i].flags;
    EXPECT_EQ(freedCalls.size(), 2u);
    EXPECT_EQ(gv.maxActors, 5);
}

TEST_F(EdictTest, ShutdownFreesEveryRecordAndTheTable)
{
    ED_Alloc();
    Edict *b = ED_Alloc();
    ED_AllocEntPrivateData(b, 16);
    ED_Shutdown();
    // Both live records are reported, the one without private data as well as the one with it.
    EXPECT_EQ(freedCalls.size(), 2u);
    EXPECT_EQ(gv.maxActors, 0);
    EXPECT_EQ(ED_GetEdict(0), nullptr);
    EXPECT_EQ(ED_RenderList(), nullptr);
    EXPECT_EQ(Mem_GetTotals().current, memoryBefore);
}

TEST(KExceptionTest, BoundsItsTexts)
{
    // Both inputs exceed their limits: 400 characters are cut to 255 and 2000 to 1023, each still
    // ended by a zero, or strlen would run on.
    std::string longName(400, 'f');
    std::string longReason(2000, 'r');
    struct Case {
        std::string file, function, reason;
        size_t fileLen, functionLen, reasonLen;
    };
    const Case cases[] = {
        {"edict.cpp", "ED_Alloc", "No free edicts", 9, 8, 14},
        {longName, longName, longReason, 255, 255, 1023},
    };
    for (const Case &c : cases) {
        KException ex = KException_Make(c.file.c_str(), c.function.c_str(), 42, "%s", c.reason.c_str());
        EXPECT_EQ(strlen(ex.file), c.fileLen);
        EXPECT_EQ(strlen(ex.function), c.functionLen);
        EXPECT_EQ(strlen(ex.reason), c.reasonLen);
        // Comparing with the prefix proves that the start of the text is kept, not its end.
        EXPECT_EQ(std::string(ex.file), c.file.substr(0, c.fileLen));
        EXPECT_EQ(ex.line, 42);
    }
}
