// Whole-file loading, open/read/write/seek/tell/get-char, delete and rename.
#include "fs_fixture.h"

#include <cstring>

// The allocation count is 1 while a loaded buffer is held and 0 once FS_FreeFile has returned it,
// which shows that both ends go through the engine's callbacks.
TEST_F(FsTest, LoadFileAllocatesThroughTheEngineAndEndsWithZero)
{
    WriteReal("base/text.txt", "hello");
    WriteReal("base/empty.txt", "");
    ASSERT_TRUE(Start());
    int length = -1;
    char *data = static_cast<char *>(FS_LoadFile("text.txt", &length));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 5);
    EXPECT_STREQ(data, "hello");
    EXPECT_EQ(fsTestRecord.allocations, 1);
    FS_FreeFile(data);
    EXPECT_EQ(fsTestRecord.allocations, 0);

    // An empty file is a success: a real buffer of length 0 that holds just the closing zero. A
    // missing file also reports length 0, so callers have to tell the two apart by the pointer.
    data = static_cast<char *>(FS_LoadFile("empty.txt", &length));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(data[0], 0);
    FS_FreeFile(data);

    // The length argument may be left out, and freeing null is allowed.
    data = static_cast<char *>(FS_LoadFile("text.txt", nullptr));
    ASSERT_NE(data, nullptr);
    FS_FreeFile(data);
    FS_FreeFile(nullptr);

    // Preset to 9 to show that a failed load writes 0 instead of leaving the old value.
    length = 9;
    EXPECT_EQ(FS_LoadFile("missing.txt", &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(fsTestRecord.allocations, 0);
}

// Loading a file and opening one for reading share one alternating flag, so the calls load, open,
// load must give three entries in which neighbours differ. A file that is not found adds no entry.
TEST_F(FsTest, ReadingShowsTheDiscIconInTurn)
{
    WriteReal("base/a.txt", "a");
    ASSERT_TRUE(Start());
    FS_FreeFile(FS_LoadFile("a.txt", nullptr));
    FS_CloseFile(FS_OpenFile("a.txt", FS_MODE_READ));
    FS_FreeFile(FS_LoadFile("a.txt", nullptr));
    ASSERT_EQ(fsTestRecord.diskFrames.size(), 3u);
    EXPECT_NE(fsTestRecord.diskFrames[0], fsTestRecord.diskFrames[1]);
    EXPECT_NE(fsTestRecord.diskFrames[1], fsTestRecord.diskFrames[2]);
    EXPECT_EQ(FS_LoadFile("missing.txt", nullptr), nullptr);
    EXPECT_EQ(fsTestRecord.diskFrames.size(), 3u);
}

// The path mixes both separators and names folders that do not exist yet. Text and binary mode
// have to give the same bytes: "\r\n" stays two characters, which makes 4 + 2 + 4 + 1 = 11 bytes
// written and the same position told.
TEST_F(FsTest, WriteCreatesFoldersAndReadsBack)
{
    ASSERT_TRUE(Start());
    for (int mode : {FS_MODE_WRITE_TEXT, FS_MODE_WRITE_BINARY}) {
        SCOPED_TRACE(mode);
        FsFile *file = FS_OpenFile("one\\two/out.txt", mode);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(FS_WriteFile(file, "line\r\nnext\n", 11), 11);
        EXPECT_EQ(FS_TellFile(file), 11);
        char buffer[4];
        EXPECT_EQ(FS_ReadFile(file, buffer, 4), 0) << "not open for reading";
        // Closed before the contents are compared, so that the check does not depend on bytes
        // still held in a buffer.
        FS_CloseFile(file);
        EXPECT_EQ(ReadReal("base/one/two/out.txt"), "line\r\nnext\n");
        EXPECT_EQ(Load("one/two/out.txt"), "line\r\nnext\n");
    }
    // Seeking back while writing overwrites in place.
    FsFile *file = FS_OpenFile("patched.bin", FS_MODE_WRITE_BINARY);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FS_WriteFile(file, "abcdef", 6), 6);
    // From "abcdef", writing "XY" at offset 2 gives "abXYef". The size stays 6, so the end is told
    // as 6 and a seek to 7 is refused: seeking does not grow a file.
    EXPECT_EQ(FS_SeekFile(file, 2, FS_SEEK_SET), 0);
    EXPECT_EQ(FS_WriteFile(file, "XY", 2), 2);
    EXPECT_EQ(FS_SeekFile(file, 0, FS_SEEK_END), 0);
    EXPECT_EQ(FS_TellFile(file), 6);
    EXPECT_EQ(FS_SeekFile(file, 7, FS_SEEK_SET), -1);
    EXPECT_EQ(FS_GetChar(file), 0xFF) << "not open for reading";
    FS_CloseFile(file);
    EXPECT_EQ(ReadReal("base/patched.bin"), "abXYef");
    // Opening for writing empties an existing file.
    FS_CloseFile(FS_OpenFile("one/two/out.txt", FS_MODE_WRITE_TEXT));
    EXPECT_EQ(ReadReal("base/one/two/out.txt"), "");
    // Modes outside the known ones are refused before anything is created on disk.
    EXPECT_EQ(FS_OpenFile("bad.txt", 0), nullptr);
    EXPECT_EQ(FS_OpenFile("bad.txt", 4), nullptr);
    EXPECT_FALSE(RealExists("base/bad.txt"));
}

// The data holds a zero and a byte above 0x7F on purpose: a zero must not end the file, and 0x80
// must come back as 128, not as a negative number.
TEST_F(FsTest, ReadSeekTellAndGetChar)
{
    const char bytes[] = {'a', 'b', 0, char(0x80), 'e', 'f'};
    // The length is passed because a plain C string would stop at the zero in the middle.
    WriteReal("base/data.bin", std::string(bytes, sizeof(bytes)));
    ASSERT_TRUE(Start());
    FsFile *file = FS_OpenFile("data.bin", FS_MODE_READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FS_WriteFile(file, "x", 1), 0) << "not open for writing";
    EXPECT_EQ(FS_GetChar(file), 'a');
    EXPECT_EQ(FS_TellFile(file), 1);

    // The cases run in order on one handle, so each starts where the one before left off. From 2,
    // one step forward gives 3, three back give 0, and a further step back is refused with the
    // position still 0. The end itself, 6, is a valid place; 7 is not. An unknown origin such as 3
    // fails the same way. The last case parks the position at 3 for the reads after the loop.
    struct SeekCase {
        int offset, origin, result, position;
    };
    const SeekCase cases[] = {
        {2, FS_SEEK_SET, 0, 2},   {1, FS_SEEK_CUR, 0, 3},  {-3, FS_SEEK_CUR, 0, 0},
        {-1, FS_SEEK_CUR, -1, 0}, {6, FS_SEEK_SET, 0, 6},  {7, FS_SEEK_SET, -1, 6},
        {-1, FS_SEEK_SET, -1, 6}, {-2, FS_SEEK_END, 0, 4}, {0, FS_SEEK_END, 0, 6},
        {1, FS_SEEK_END, -1, 6},  {0, 3, -1, 6},           {3, FS_SEEK_SET, 0, 3},
    };
    for (const SeekCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
        EXPECT_EQ(FS_SeekFile(file, c.offset, c.origin), c.result);
        EXPECT_EQ(FS_TellFile(file), c.position);
    }
    EXPECT_EQ(FS_GetChar(file), 0x80);
    // Zeroed so that the two bytes left, "ef", form a string; asking for 8 returns the 2 that
    // remain.
    char buffer[8] = {};
    EXPECT_EQ(FS_ReadFile(file, buffer, 8), 2);
    EXPECT_STREQ(buffer, "ef");
    EXPECT_EQ(FS_GetChar(file), 0xFF);
    EXPECT_EQ(FS_ReadFile(file, buffer, 8), 0);
    // Reaching the end does not spoil the handle. Offset 2 holds the zero byte, returned as 0 and
    // thus distinct from the 0xFF given at the end.
    EXPECT_EQ(FS_SeekFile(file, 2, FS_SEEK_SET), 0);
    EXPECT_EQ(FS_GetChar(file), 0);
    // A missing buffer or a negative count reads nothing and answers 0.
    EXPECT_EQ(FS_ReadFile(file, nullptr, 4), 0);
    EXPECT_EQ(FS_ReadFile(file, buffer, -1), 0);
    FS_CloseFile(file);
    FS_CloseFile(nullptr);
    // A null handle gives the same failure values as a bad call on a real one: 0xFF for a
    // character, -1 for seek and tell.
    EXPECT_EQ(FS_GetChar(nullptr), 0xFF);
    EXPECT_EQ(FS_SeekFile(nullptr, 0, FS_SEEK_SET), -1);
    EXPECT_EQ(FS_TellFile(nullptr), -1);
}

// Positions count from the start of the entry, not of the package. In "abc", offset 2 reads 'c'
// and leaves 3; the failed read at the end does not move, so three steps back land on 'a'.
TEST_F(FsTest, SeekInsidePackageEntry)
{
    // The first entry pushes "abc" away from the package's start, so an offset counted from there
    // would read other bytes.
    WriteZip("base/pak0.kpk", {{"first.txt", "0123456789"}, {"second.txt", "abc"}});
    ASSERT_TRUE(Start());
    FsFile *file = FS_OpenFile("second.txt", FS_MODE_READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FS_SeekFile(file, 2, FS_SEEK_SET), 0);
    EXPECT_EQ(FS_GetChar(file), 'c');
    EXPECT_EQ(FS_GetChar(file), 0xFF);
    EXPECT_EQ(FS_SeekFile(file, 4, FS_SEEK_SET), -1);
    EXPECT_EQ(FS_SeekFile(file, -3, FS_SEEK_CUR), 0);
    EXPECT_EQ(FS_GetChar(file), 'a');
    FS_CloseFile(file);
}

// Names match without regard to case, but just loose files can go: an entry in a package stays
// visible after the refusal, and a folder is refused with its contents untouched.
TEST_F(FsTest, DeleteOnlyFilesOfTheWriteDirectory)
{
    WriteReal("base/a.txt", "a");
    WriteReal("base/folder/inner.txt", "i");
    WriteZip("base/pak0.kpk", {{"packed.txt", "p"}});
    ASSERT_TRUE(Start());
    EXPECT_TRUE(FS_DeleteFile("A.TXT"));
    EXPECT_FALSE(RealExists("base/a.txt"));
    EXPECT_FALSE(FS_FileExists("a.txt"));
    EXPECT_FALSE(FS_DeleteFile("a.txt"));
    EXPECT_FALSE(FS_DeleteFile("packed.txt"));
    EXPECT_TRUE(FS_FileExists("packed.txt"));
    EXPECT_FALSE(FS_DeleteFile("folder"));
    EXPECT_TRUE(RealExists("base/folder/inner.txt"));
}

// Deleting the mod's copy uncovers the one in "base", which Load then finds. The second delete
// must not fall through to it, even though the name still resolves for reading.
TEST_F(FsTest, DeleteInModLeavesBaseAlone)
{
    WriteReal("base/a.txt", "base");
    WriteReal("mod/a.txt", "mod");
    ASSERT_TRUE(Start("mod"));
    EXPECT_TRUE(FS_DeleteFile("a.txt"));
    EXPECT_EQ(Load("a.txt"), "base");
    EXPECT_FALSE(FS_DeleteFile("a.txt")) << "the game folder is read only";
    EXPECT_TRUE(RealExists("base/a.txt"));
}

TEST_F(FsTest, RenameWithinTheWriteDirectory)
{
    WriteReal("base/save/quick.sav", "newest");
    WriteReal("base/save/quick2.sav", "older");
    WriteReal("base/lower.txt", "l");
    WriteZip("base/pak0.kpk", {{"packed.txt", "p"}});
    ASSERT_TRUE(Start());
    // The quick save's rotation: an existing "quick2.sav" is replaced.
    EXPECT_TRUE(FS_RenameFile("save/quick.sav", "save\\quick2.sav"));
    EXPECT_FALSE(RealExists("base/save/quick.sav"));
    EXPECT_EQ(ReadReal("base/save/quick2.sav"), "newest");
    // The source is found in another case than on disk, and the target's missing folders are made
    // on the way.
    EXPECT_TRUE(FS_RenameFile("SAVE/QUICK2.SAV", "archive/old/quick.sav"));
    EXPECT_EQ(ReadReal("base/archive/old/quick.sav"), "newest");
    EXPECT_TRUE(FS_RenameFile("lower.txt", "LOWER.txt")) << "a change of case";
    // These look-ups take the name exactly as given, so on a disk that tells case apart they prove
    // the file's name really changed.
    EXPECT_TRUE(RealExists("base/LOWER.txt"));
    EXPECT_FALSE(RealExists("base/lower.txt"));
    // Folders that already exist are matched without regard to case and reused; just the last part
    // of the path takes the new spelling.
    EXPECT_TRUE(FS_RenameFile("archive/old/quick.sav", "ARCHIVE/Old/Quick.sav"));
    EXPECT_TRUE(RealExists("base/archive/old/Quick.sav")) << "the folders keep their case on disk";
    EXPECT_FALSE(RealExists("base/ARCHIVE"));
    // A missing source, one held just by a package, and a folder are all refused.
    EXPECT_FALSE(FS_RenameFile("missing.txt", "other.txt"));
    EXPECT_FALSE(FS_RenameFile("packed.txt", "unpacked.txt"));
    EXPECT_FALSE(FS_RenameFile("archive", "folder")) << "folders are not renamed";
}
