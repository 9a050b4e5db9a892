/*
 * Checks the memory manager through its public calls and its running totals. Blocks must come back
 * zeroed, aligned and counted, must keep their bytes when resized, and must raise an exception
 * when the word in front of them is not the manager's own. Short common strings are shared instead
 * of copied, which the hit and copy counters reveal. Most checks compare totals with a snapshot
 * taken first, while the leak report needs everything else to be freed already.
 */
#include "engine.h"
#include "kexception.h"
#include "log.h"
#include "mem.h"
#include "support/testutil.h"
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Mem, AllocIsZeroedAndCounted)
{
    MemTotals before = Mem_GetTotals();
    unsigned char *a = (unsigned char *)Mem_Alloc(10);
    unsigned char *b = (unsigned char *)Mem_Alloc(20);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(b[i], 0);
    EXPECT_EQ((uintptr_t)a % 16, 0u);
    Mem_Free(b);
    MemTotals t = Mem_GetTotals();
    EXPECT_EQ(t.current - before.current, 10u);
    // Both blocks were alive together, 10 + 20 bytes. An earlier peak may have been higher, hence
    // "at least".
    EXPECT_GE(t.peak, before.current + 30);
    Mem_Free(a);
    EXPECT_EQ(Mem_GetTotals().current, before.current);

    // Empty blocks are real, distinct pointers that must be freed, yet they add nothing to the
    // byte count.
    void *z1 = Mem_Alloc(0), *z2 = Mem_Alloc(0);
    EXPECT_NE(z1, nullptr);
    EXPECT_NE(z1, z2);
    EXPECT_EQ(Mem_GetTotals().current, before.current);
    Mem_Free(z1);
    Mem_Free(z2);
    Mem_Free(nullptr);
}

TEST(Mem, ReallocKeepsOldBytes)
{
    // Resizing a null pointer acts as a fresh, zeroed allocation.
    unsigned char *p = (unsigned char *)Mem_Realloc(nullptr, 16);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(p[i], 0);
    memset(p, 0xAB, 16);
    p = (unsigned char *)Mem_Realloc(p, 4096);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(p[i], 0xAB);
    p = (unsigned char *)Mem_Realloc(p, 4);
    EXPECT_EQ(p[3], 0xAB);
    Mem_Free(p);
}

TEST(Mem, BadSentinelRaises)
{
    // A block that did not come from the manager: the word in front is reported.
    alignas(16) uint32_t fake[8] = {0x1234, 0, 0, 0, 0, 0, 0, 0};
    try {
        // The pointer lies 16 bytes into the array, so the word the manager checks is fake[0].
        Mem_Free(&fake[4]);
        FAIL() << "no exception";
    } catch (const KException &e) {
        EXPECT_STREQ(e.reason, "Bad sentinel in memory block (0x1234)");
        EXPECT_STREQ(e.function, "Mem_Free");
    }
    EXPECT_THROW(Mem_Realloc(&fake[4], 8), KException);
}

TEST(Mem, StaticStrings)
{
    struct Case {
        const char *text;
        bool isStatic;
    } cases[] = {{"", true}, {"?", true}, {"0", true}, {"7", true}, {"9", true},
                 {"77", false}, {"a", false}, {"??", false}};
    for (const Case &c : cases) {
        MemTotals before = Mem_GetTotals();
        char *a = Mem_CopyString(c.text);
        char *b = Mem_CopyString(c.text);
        EXPECT_STREQ(a, c.text);
        // Shared strings give the same pointer twice; copies give two different ones.
        EXPECT_EQ(a == b, c.isStatic) << c.text;
        MemTotals after = Mem_GetTotals();
        EXPECT_EQ(after.staticHits - before.staticHits, c.isStatic ? 2 : 0) << c.text;
        EXPECT_EQ(after.copies - before.copies, c.isStatic ? 0 : 2) << c.text;
        Mem_FreeString(&a);
        Mem_FreeString(&b);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(Mem_GetTotals().current, before.current) << c.text;
    }
    EXPECT_EQ(Mem_CopyString(nullptr), nullptr);
    char *none = nullptr;
    Mem_FreeString(&none);
}

TEST(Mem, LeakReportInLog)
{
    testutil::TempDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    gv.logEnabled = 1;
    Log_Open();
    // The report must name exactly 10 bytes, so a block left behind by an earlier test would fail
    // this one.
    void *leak = Mem_Alloc(10);
    Mem_Check();
    Mem_Free(leak);
    Mem_Check();
    Log_Close();
    gv.logEnabled = 0;
    ASSERT_EQ(chdir(old), 0);

    std::string log = testutil::ReadFile(dir.path + "/Dravikon.log");
    EXPECT_NE(log.find("\n------ Mem_Check ------\n"), std::string::npos);
    EXPECT_NE(log.find("Memory usage peak: "), std::string::npos);
    EXPECT_NE(log.find("ERROR: Memory leaks detected (pool size 10)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("No memory leaks detected\n"), std::string::npos) << log;
}
