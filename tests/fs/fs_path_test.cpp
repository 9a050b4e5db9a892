// The path rules: separators, the case-insensitive second look-up, refused paths.
#include "fs_fixture.h"

// Checks which path spellings reach a file and which are refused, for reading, writing, renaming
// and deleting. Each test first lays out real files, then calls Start, then goes through the FS
// functions and looks at the disk again where something could have changed. WriteReal paths begin
// at the test root, while FS paths begin inside base or mod, so "../" from a game path would land
// beside those folders.
struct PathCase {
    const char *path;
    const char *expected; // contents, or nullptr when refused or missing
};

TEST_F(FsTest, ReadPathRules)
{
    WriteReal("base/config.cfg", "cfg");
    WriteReal("base/Textures/Wall.TXT", "wall");
    WriteReal("outside.txt", "outside");
    ASSERT_TRUE(Start());
    // Names a file that exists, so a null result shows that the absolute form is refused and not
    // that the file is missing.
    std::string absolute = root + "/base/config.cfg";
    const PathCase cases[] = {
        {"config.cfg", "cfg"},
        {"CONFIG.CFG", "cfg"},
        {"Textures/Wall.TXT", "wall"},
        {"textures/wall.txt", "wall"},
        {"textures\\wall.txt", "wall"},
        {"TEXTURES\\\\WALL.txt", "wall"},
        {"./config.cfg", "cfg"},
        {"textures/./wall.txt", "wall"},
        {"textures//wall.txt", "wall"},
        {"missing.cfg", nullptr},
        {"textures", nullptr}, // a folder is not a file
        {"textures/wall.txt/x", nullptr},
        {"../outside.txt", nullptr},
        {"..\\outside.txt", nullptr},
        {"textures/../config.cfg", nullptr},
        {"..", nullptr},
        {absolute.c_str(), nullptr},
        {"/config.cfg", nullptr},
        {"\\config.cfg", nullptr},
        {"C:config.cfg", nullptr},
        {"C:\\config.cfg", nullptr},
        {"c:/config.cfg", nullptr},
        {"textures/c:wall.txt", nullptr},
        {"", nullptr},
        {".", nullptr},
        {nullptr, nullptr},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        // A failed load is compared as the text "<null>", and the same row must also fail the
        // existence check and the open.
        EXPECT_EQ(Load(c.path), c.expected ? c.expected : "<null>");
        EXPECT_EQ(FS_FileExists(c.path), c.expected != nullptr);
        FsFile *file = FS_OpenFile(c.path, FS_MODE_READ);
        EXPECT_EQ(file != nullptr, c.expected != nullptr);
        FS_CloseFile(file);
    }
    // A 2000-character name must simply count as not found.
    std::string longPath(2000, 'a');
    EXPECT_FALSE(FS_FileExists(longPath.c_str()));
}

TEST_F(FsTest, WritePathRules)
{
    WriteReal("base/keep.txt", "keep");
    WriteReal("victim.txt", "victim");
    ASSERT_TRUE(Start());
    std::string absolute = root + "/absolute.txt";
    const char *refused[] = {"../escape.txt", "..\\escape.txt", "sub/../../escape.txt", absolute.c_str(),
                             "/escape.txt",   "C:escape.txt",   "C:\\escape.txt",       "",
                             nullptr};
    for (const char *path : refused) {
        SCOPED_TRACE(path ? path : "(null)");
        EXPECT_EQ(FS_OpenFile(path, FS_MODE_WRITE_TEXT), nullptr);
        EXPECT_EQ(FS_OpenFile(path, FS_MODE_WRITE_BINARY), nullptr);
        // keep.txt is a valid source, so the failure has to come from the target; the next call
        // swaps the roles.
        EXPECT_FALSE(FS_RenameFile("keep.txt", path));
        EXPECT_FALSE(FS_RenameFile(path, "moved.txt"));
        EXPECT_FALSE(FS_DeleteFile(path));
    }
    EXPECT_FALSE(FS_DeleteFile("../victim.txt"));
    // From base, "../escape.txt" would end up here in the root.
    EXPECT_FALSE(RealExists("escape.txt"));
    EXPECT_FALSE(RealExists("absolute.txt"));
    EXPECT_FALSE(RealExists("base/moved.txt"));
    // Contents are compared, not just existence, so a truncated or overwritten file would be
    // noticed too.
    EXPECT_EQ(ReadReal("victim.txt"), "victim");
    EXPECT_EQ(ReadReal("base/keep.txt"), "keep");
}

TEST_F(FsTest, WritingKeepsTheCaseOnDisk)
{
    WriteReal("base/Save/Quick.sav", "old");
    ASSERT_TRUE(Start());
    FsFile *file = FS_OpenFile("save\\QUICK.SAV", FS_MODE_WRITE_BINARY);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FS_WriteFile(file, "new", 3), 3);
    FS_CloseFile(file);
    EXPECT_EQ(ReadReal("base/Save/Quick.sav"), "new");
    // A second folder spelled "save" would mean the write ignored the existing "Save".
    EXPECT_FALSE(RealExists("base/save"));
    EXPECT_FALSE(RealExists("base/Save/QUICK.SAV"));
}

TEST_F(FsTest, CaseLookUpSeesFilesTheLibraryWrote)
{
    ASSERT_TRUE(Start());
    EXPECT_FALSE(FS_FileExists("NEWFILE.TXT")); // lists the root
    // The test never makes Dir itself, so opening for writing has to create it.
    FsFile *file = FS_OpenFile("Dir/newfile.txt", FS_MODE_WRITE_TEXT);
    ASSERT_NE(file, nullptr);
    FS_CloseFile(file);
    // The root was listed before Dir existed; a stale listing would miss the file here.
    EXPECT_TRUE(FS_FileExists("DIR/NEWFILE.TXT"));
    ASSERT_TRUE(FS_RenameFile("dir/newfile.txt", "dir/renamed.txt"));
    // The old name must vanish from the case-insensitive look-up as well, not only from the disk.
    EXPECT_FALSE(FS_FileExists("DIR/NEWFILE.TXT"));
    EXPECT_TRUE(FS_FileExists("DIR/RENAMED.TXT"));
    ASSERT_TRUE(FS_DeleteFile("DIR/RENAMED.TXT"));
    EXPECT_FALSE(FS_FileExists("dir/renamed.txt"));
}

TEST_F(FsTest, CaseLookUpTriesEveryFolderSpelling)
{
    // The mod spells the folder "Textures", the game "textures": each file is found in its own.
    WriteReal("mod/Textures/a.txt", "a");
    WriteReal("base/textures/b.txt", "b");
    ASSERT_TRUE(Start("mod"));
    EXPECT_EQ(Load("textures/A.TXT"), "a");
    EXPECT_EQ(Load("TEXTURES/b.txt"), "b");
    // "Textures" matches the mod folder exactly, but b.txt isn't there, so the search has to go on
    // to base/textures.
    EXPECT_EQ(Load("Textures/B.txt"), "b");
}

TEST_F(FsTest, CaseLookUpInsidePackages)
{
    // The archive entry keeps mixed case, and both look-ups differ from it in case, the first also
    // in its separator.
    WriteZip("base/pak0.kpk", {{"Maps/Level1.map", "level"}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(Load("maps\\level1.MAP"), "level");
    EXPECT_TRUE(FS_FileExists("MAPS/LEVEL1.MAP"));
}
