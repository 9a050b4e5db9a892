// Formatting routines and the default extension of paths.
#include "common.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>

// Checks the text helpers at their edges: bounded formatting, fatal null formats, default
// extensions and case-blind comparison. The results are read from returned or caller-owned text,
// from captured output, or from the exit of a child process. va returns the same buffer on each
// call, so a result must be used or copied before the next one, while safe_sprintf writes into the
// caller's array and is told its size.
TEST(Common, VaFormatsIntoOneBoundedBuffer)
{
    const char *a = va("%s-%d", "x", 42);
    EXPECT_STREQ(a, "x-42");
    const char *b = va("%s", "next");
    EXPECT_EQ(a, b) << "the next call overwrites the same buffer";
    EXPECT_STREQ(a, "next");

    std::string big(5000, 'q');
    EXPECT_EQ(strlen(va("%s", big.c_str())), 2047u);
}

TEST(Common, SafeSprintfCutsAndWarns)
{
    struct Case {
        // Includes the terminator: the 10 characters need 11, so size 10 keeps 9 of them and
        // warns.
        int size;
        const char *stored;
        const char *warning;
    } cases[] = {
        {4, "012", "safe_sprintf: overflow of 10 in 4\n"},
        {10, "012345678", "safe_sprintf: overflow of 10 in 10\n"},
        {11, "0123456789", ""},
        {64, "0123456789", ""},
    };
    for (const Case &c : cases) {
        char dest[80];
        // The marks make a write past the given size visible, because dest is larger than any size
        // tested.
        memset(dest, '#', sizeof(dest));
        testing::internal::CaptureStdout();
        safe_sprintf(dest, c.size, "%s%d", "012345678", 9);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(dest, c.stored) << c.size;
        EXPECT_EQ(out, c.warning) << c.size;
        EXPECT_EQ(dest[c.size], '#') << "nothing written past size " << c.size;
    }
}

TEST(Common, NullFormatsAndBigBufferAreFatal)
{
    // Volatile keeps the compiler from treating the format as a known null constant.
    static const char *volatile nullFormat = nullptr;
    EXPECT_EXIT(va(nullFormat), testing::ExitedWithCode(1), "va: NULL format");
    EXPECT_EXIT(debug_printf(nullFormat), testing::ExitedWithCode(1), "debug_printf: NULL format");
    char dest[8];
    EXPECT_EXIT(safe_sprintf(dest, 8, nullFormat), testing::ExitedWithCode(1), "safe_sprintf: NULL fmt");
    std::string huge(40000, 'h');
    EXPECT_EXIT(safe_sprintf(dest, 8, "%s", huge.c_str()), testing::ExitedWithCode(1),
                "safe_sprintf: overflowed bigbuffer");
}

// Only the part behind the last slash or backslash decides, so the dot in "levels.old/intro" does
// not count as an extension.
TEST(Common, AddExtension)
{
    struct Case {
        const char *path;
        const char *result;
    } cases[] = {
        {"", ".lua"},
        {"intro", "intro.lua"},
        {"scripts/", "scripts/.lua"},
        {"scripts\\", "scripts\\.lua"},
        {"levels.old/intro", "levels.old/intro.lua"},
        {"levels.old\\intro", "levels.old\\intro.lua"},
        {"intro.txt", "intro.txt"},
        {"levels/intro.txt", "levels/intro.txt"},
        {"a.", "a."},
        {".hidden", ".hidden.lua"}, // the first character is not looked at
        {"x/.hidden", "x/.hidden"},
    };
    for (const Case &c : cases) {
        char path[64];
        // The extension is appended in place, so the array needs room for it.
        strcpy(path, c.path);
        Com_AddExtension(path, ".lua");
        EXPECT_STREQ(path, c.result) << c.path;
    }
}

TEST(Common, CaseInsensitiveCompare)
{
    struct Case {
        const char *a, *b;
        size_t n; // 0: whole texts
        int sign;
    } cases[] = {
        {"-LOG", "-log", 0, 0},  {"gameDir", "GAMEDIR", 0, 0}, {"a", "b", 0, -1}, {"B", "a", 0, 1},
        {"abc", "ab", 0, 1},     {"", "", 0, 0},               {"level x", "LEVEL", 5, 0},
        {"\xc9", "\xe9", 0, -1}, // bytes above ASCII compare as they are
    };
    for (const Case &c : cases) {
        int r = c.n ? Com_Strnicmp(c.a, c.b, c.n) : Com_Stricmp(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign matters.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}
