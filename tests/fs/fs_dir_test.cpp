// The newest file of a pattern and package checksums.
#include "fs_fixture.h"

#include <cstring>

TEST_F(FsTest, LatestFileName)
{
    WriteReal("base/save/a.sav", "a");
    WriteReal("base/save/b.sav", "b");
    WriteReal("base/save/c.sav", "c");
    WriteReal("base/save/notes.txt", "newest but no save");
    WriteReal("base/save/dir.sav/inner", "a folder is no save");
    WriteReal("base/save/long_save_name.sav", "l");
    SetModified("base/save/a.sav", 1500000000);
    SetModified("base/save/b.sav", 1600000000);
    SetModified("base/save/c.sav", 1550000000);
    SetModified("base/save/notes.txt", 1700000000);
    // Has to follow the write of dir.sav/inner, because creating an entry in a folder moves the
    // folder's own time to now.
    SetModified("base/save/dir.sav", 1700000000);
    SetModified("base/save/long_save_name.sav", 1400000000);
    ASSERT_TRUE(Start());

    struct Case {
        const char *directory, *pattern;
        // Counts the closing zero: 13 leaves room for 12 characters, so "long_save_name.sav"
        // arrives as "long_save_na", and 4 leaves "lon". A cut name still counts as found.
        int maxName;
        intptr_t found;
        const char *name; // what the buffer holds afterwards
    };
    const Case cases[] = {
        {"save", "*.sav", 13, 1, "b.sav"},
        {"SAVE\\", "*.SAV", 13, 1, "b.sav"},
        {"save", "a*", 13, 1, "a.sav"},
        {"save", "?.sav", 13, 1, "b.sav"},
        {"save", "*", 13, 1, "notes.txt"},
        {"save", "long*", 13, 1, "long_save_na"},
        {"save", "long*", 4, 1, "lon"},
        {"save", "*.none", 13, 0, "unchanged"},
        {"nosuchdir", "*.sav", 13, 0, "unchanged"},
        {"../base/save", "*.sav", 13, 0, "unchanged"},
        {"", "*.sav", 13, 0, "unchanged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.directory << " " << c.pattern << " " << c.maxName);
        // Filled anew for each case, so a miss can be shown to leave the caller's buffer as it
        // was.
        char buffer[32] = "unchanged";
        char *pointer = buffer;
        EXPECT_EQ(FS_GetLatestFileName(c.directory, c.pattern, c.maxName, &pointer), c.found);
        EXPECT_STREQ(buffer, c.name);
        EXPECT_EQ(pointer, buffer);
    }
    // With a null buffer, or no pointer at all, the search still answers 1; just the name is not
    // delivered.
    char *none = nullptr;
    EXPECT_EQ(FS_GetLatestFileName("save", "*.sav", 13, &none), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(FS_GetLatestFileName("save", "*.sav", 13, nullptr), 1);
}

// Both saves fall into second 1600000000 and differ by 0.1 against 0.6 seconds, so a comparison of
// whole seconds would see a tie.
TEST_F(FsTest, LatestFileNameTellsApartFilesOfTheSameSecond)
{
    WriteReal("base/save/auto0001.sav", "1");
    WriteReal("base/save/auto0000.sav", "0");
    SetModified("base/save/auto0000.sav", 1600000000, 100000000);
    SetModified("base/save/auto0001.sav", 1600000000, 600000000);
    WriteZip("base/pak0.kpk", {{"save/packed.sav", "from 2020"}});
    ASSERT_TRUE(Start());
    // Exactly enough for "auto0001.sav": 12 characters and the zero.
    char buffer[13];
    char *pointer = buffer;
    EXPECT_EQ(FS_GetLatestFileName("save", "*.sav", 13, &pointer), 1);
    EXPECT_STREQ(buffer, "auto0001.sav");
    // Files inside packages count too, with the package's time (2020 here).
    EXPECT_EQ(FS_GetLatestFileName("save", "packed*", 13, &pointer), 1);
    EXPECT_STREQ(buffer, "packed.sav");
    // Moves both loose saves to 2017, before the package's 2020, without a restart: the next
    // search has to read the times afresh, and the packed file now wins.
    SetModified("base/save/auto0000.sav", 1500000000);
    SetModified("base/save/auto0001.sav", 1500000000);
    EXPECT_EQ(FS_GetLatestFileName("save", "*.sav", 13, &pointer), 1);
    EXPECT_STREQ(buffer, "packed.sav");
}

TEST_F(FsTest, PackageChecksum)
{
    WriteZip("base/pure0.kpk", {{"a.txt", "first package"}});
    WriteZip("base/Pure1.kpk", {{"b.txt", "second package"}});
    WriteReal("base/empty.kpk", "");
    ASSERT_TRUE(Start());
    std::string pure0 = ReadReal("base/pure0.kpk");
    std::string pure1 = ReadReal("base/Pure1.kpk");
    // Taken over the raw bytes of the package file on disk, not over the entries inside it.
    uint16_t crc0 = FsTest_Crc16(pure0.data(), int(pure0.size()));
    uint16_t crc1 = FsTest_Crc16(pure1.data(), int(pure1.size()));
    // With equal checksums a look-up of the wrong package would go unnoticed.
    ASSERT_NE(crc0, crc1);
    // A way out and back in to the same file is still refused.
    std::string roundabout = "..\\" + root.substr(root.rfind('/') + 1) + "\\base\\pure0.kpk";
    struct Case {
        const char *path;
        // 0 stands for a refused or missing path. The empty package differs from that: with no
        // bytes to work on, the checksum stays at its start value 0xFFFF.
        uint16_t expected;
    };
    const Case cases[] = {
        {"base\\pure0.kpk", crc0},
        {"base/pure0.kpk", crc0},
        {"base\\pure1.kpk", crc1}, // found without regard to case
        {"pure0.kpk", crc0},       // relative to the game directory
        {"base\\empty.kpk", FsTest_Crc16("", 0)},
        {"base\\pure2.kpk", 0},
        {"..\\base\\pure0.kpk", 0},
        {roundabout.c_str(), 0},
        {"base", 0},
        {nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        EXPECT_EQ(FS_PackageChecksum(c.path), c.expected);
    }
}
