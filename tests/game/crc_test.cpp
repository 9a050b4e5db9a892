// CRC-16 over blocks and over files read through the real file-system library.
#include "crc.h"
#include "filesystem.h"
#include "support/testutil.h"
#include "sys_main.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace testutil;

// Each row hashes the whole string in one Com_CrcBlock call. The empty string gives 0xFFFF because
// no byte has touched the starting value.
TEST(Crc, CatalogueVectors)
{
    struct Case {
        std::string data;
        uint16_t crc;
    } cases[] = {
        {"", 0xFFFF},
        {"123456789", 0x29B1},
        {"A", 0xB915},
        {std::string(1, '\0'), 0xE1F0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Com_CrcBlock(c.data.data(), (int)c.data.size()), c.crc) << c.data;

    // Fed in pieces it is the same; a length of 0 or below changes nothing.
    uint16_t crc;
    // The running value lives in the caller's variable, so Com_CrcInit has to come before the
    // first update.
    Com_CrcInit(&crc);
    EXPECT_EQ(crc, 0xFFFF);
    Com_CrcUpdate(&crc, (const uint8_t *)"1234", 4);
    Com_CrcUpdate(&crc, (const uint8_t *)"x", 0);
    // "x" is not among the digits, so a byte consumed by mistake here would spoil the final
    // 0x29B1.
    Com_CrcUpdate(&crc, (const uint8_t *)"x", -3);
    Com_CrcUpdate(&crc, (const uint8_t *)"56789", 5);
    EXPECT_EQ(crc, 0x29B1);
}

TEST(Crc, FileUnreadableIsNotZero)
{
    // The directory change comes before Sys_InitFileSystem, so that "base" is found in the
    // temporary directory.
    TempDir dir;
    WriteFile(dir.path + "/base/digits.txt", "123456789");
    WriteFile(dir.path + "/base/empty.txt", "");
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof(old)));
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    ASSERT_TRUE(Sys_InitFileSystem());

    struct Case {
        const char *name;
        bool readable;
        uint16_t crc;
    } cases[] = {
        {"digits.txt", true, 0x29B1},
        {"empty.txt", true, 0xFFFF},
        {"missing.txt", false, 0},
    };
    for (const Case &c : cases) {
        // 0x1234 matches no expected result, so an output left alone can be told from a written
        // zero.
        uint16_t crc = 0x1234;
        testing::internal::CaptureStdout();
        bool ok = Com_CrcFile(c.name, &crc);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.readable) << c.name;
        if (c.readable) {
            EXPECT_EQ(crc, c.crc) << c.name;
            // The message gives the CRC in decimal: 0x29B1 is printed as 10673.
            EXPECT_EQ(out, std::string("CRC file \"") + c.name + "\": " + std::to_string(c.crc) + "\n");
        } else {
            EXPECT_EQ(crc, 0x1234) << "left alone";
            EXPECT_EQ(out, "") << "silent";
        }
    }
    FS_Shutdown();
    ASSERT_EQ(chdir(old), 0);
}
