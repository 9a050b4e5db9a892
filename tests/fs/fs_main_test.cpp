// Start-up, shut-down, the search order of game folders and packages, the game directory.
#include "fs_fixture.h"

#include <physfs.h>

// A table of the wrong size and a null table are both refused and leave PhysFS uninitialised, so a
// proper start afterwards still succeeds.
TEST_F(FsTest, StartupChecksTheCallbackTableSize)
{
    FsCallbacks callbacks = FsTest_Callbacks();
    callbacks.size = sizeof(FsCallbacks) - 4;
    EXPECT_FALSE(FS_Startup(nullptr, &callbacks, false));
    EXPECT_FALSE(FS_Startup(nullptr, nullptr, false));
    EXPECT_FALSE(PHYSFS_isInit());
    EXPECT_TRUE(Start());
}

TEST_F(FsTest, StartupNeedsTheGameDirectory)
{
    // Works because SetUp leaves "base" empty; the WriteReal below creates it again.
    ASSERT_EQ(rmdir("base"), 0);
    EXPECT_FALSE(Start());
    EXPECT_FALSE(PHYSFS_isInit());
    WriteReal("base/gameinfo.txt", "x");
    // Here "base" is fine and the mod alone stops the start. A refused start must leave nothing
    // behind that would block the last one.
    EXPECT_FALSE(Start("nomod")) << "a mod directory that is not there";
    EXPECT_FALSE(Start("../base")) << "the mod directory follows the path rules";
    EXPECT_TRUE(Start());
}

// The refused second start must not disturb the running one, hence the check that PhysFS is still
// up. A full cycle can then be repeated in the same process.
TEST_F(FsTest, StartupTwiceIsRefusedAndShutdownEndsPhysfs)
{
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Start());
    EXPECT_TRUE(PHYSFS_isInit());
    FS_Shutdown();
    EXPECT_FALSE(PHYSFS_isInit());
    FS_Shutdown(); // a second one does nothing
    EXPECT_TRUE(Start());
}

TEST_F(FsTest, CallsBeforeStartupAndAfterShutdownFailSoftly)
{
    // The files exist, so the failures below come from the library's state and not from missing
    // files.
    WriteReal("base/file.txt", "data");
    WriteReal("base/save/a.sav", "s");
    // Runs the same checks twice: round 0 before the first start, then a start and shutdown at its
    // end, then round 1. Both states have to look alike to a caller.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round ? "after FS_Shutdown" : "before FS_Startup");
        int length = 7;
        EXPECT_EQ(FS_LoadFile("file.txt", &length), nullptr);
        EXPECT_EQ(length, 0);
        EXPECT_FALSE(FS_FileExists("file.txt"));
        EXPECT_EQ(FS_OpenFile("file.txt", FS_MODE_READ), nullptr);
        EXPECT_EQ(FS_OpenFile("new.txt", FS_MODE_WRITE_TEXT), nullptr);
        EXPECT_FALSE(FS_DeleteFile("file.txt"));
        EXPECT_FALSE(FS_RenameFile("file.txt", "other.txt"));
        EXPECT_EQ(FS_LoadLibrary("game.dll").loaded, 0);
        EXPECT_EQ(FS_GetLatestFileName("save", "*.sav", 13, nullptr), 0);
        EXPECT_EQ(FS_PackageChecksum("base\\file.txt"), 0);
        EXPECT_EQ(FS_LoadResourceLibrary(), nullptr);
        char dir[64] = "unchanged";
        FS_GetGameDir(dir, sizeof(dir));
        // The buffer is emptied, not left as it was, so a caller that goes on to use it gets a
        // valid string.
        EXPECT_STREQ(dir, "");
        FS_ListSearchPaths();
        // These calls fail without printing; even the listing of search paths stays silent.
        EXPECT_EQ(fsTestRecord.console, "");
        ASSERT_TRUE(RealExists("base/file.txt"));
        EXPECT_FALSE(RealExists("base/new.txt"));
        if (round == 0) {
            ASSERT_TRUE(Start());
            FS_Shutdown();
        }
    }
}

// Shutdown closes the open file itself and reports how many there were. The caller still has the
// old pointer, so each call must recognise it as no longer valid and answer as it would for null.
// Closing it again must do no harm.
TEST_F(FsTest, HandlesFromBeforeShutdownAreRefused)
{
    WriteReal("base/file.txt", "data");
    ASSERT_TRUE(Start());
    FsFile *file = FS_OpenFile("file.txt", FS_MODE_READ);
    ASSERT_NE(file, nullptr);
    FS_Shutdown();
    EXPECT_NE(fsTestRecord.console.find("^3FS_Shutdown: closed 1 files left open"), std::string::npos);
    char buffer[8];
    EXPECT_EQ(FS_ReadFile(file, buffer, 4), 0);
    EXPECT_EQ(FS_GetChar(file), 0xFF);
    EXPECT_EQ(FS_SeekFile(file, 0, FS_SEEK_SET), -1);
    EXPECT_EQ(FS_TellFile(file), -1);
    FS_CloseFile(file);
}

TEST_F(FsTest, GameDirectoryIsTheRealPathWithASeparator)
{
    ASSERT_TRUE(Start());
    char dir[512];
    FS_GetGameDir(dir, sizeof(dir));
    EXPECT_EQ(std::string(dir), root + "/base/");
    // Room for four characters and the zero, so the path is cut and still ends properly: a root
    // under "/tmp/" gives "/tmp".
    char small[5];
    FS_GetGameDir(small, sizeof(small));
    EXPECT_EQ(std::string(small), root.substr(0, 4));
    // A null buffer or a size of 0 has no result to check; the calls just have to return.
    FS_GetGameDir(nullptr, 10);
    FS_GetGameDir(dir, 0);
}

// Reading falls back to "base" when the mod lacks a file, while writing goes to the mod alone.
TEST_F(FsTest, ModIsSearchedFirstAndWrittenTo)
{
    WriteReal("base/shared.txt", "base");
    WriteReal("base/only_base.txt", "base only");
    WriteReal("MyMod/shared.txt", "mod");
    // "-game mymod" finds the folder "MyMod" without regard to case.
    ASSERT_TRUE(Start("mymod"));
    char dir[512];
    FS_GetGameDir(dir, sizeof(dir));
    EXPECT_EQ(std::string(dir), root + "/MyMod/");
    EXPECT_EQ(Load("shared.txt"), "mod");
    EXPECT_EQ(Load("only_base.txt"), "base only");
    FsFile *file = FS_OpenFile("written.txt", FS_MODE_WRITE_TEXT);
    ASSERT_NE(file, nullptr);
    FS_CloseFile(file);
    EXPECT_TRUE(RealExists("MyMod/written.txt"));
    EXPECT_FALSE(RealExists("base/written.txt"));
}

TEST_F(FsTest, ModNamedBaseIsTheOriginalGame)
{
    WriteReal("base/a.txt", "a");
    // Debug is on because the test counts the messages about mounts. "BASE" means the folder
    // already in use, so it must be mounted once and not a second time as a mod.
    ASSERT_TRUE(Start("BASE", true));
    EXPECT_EQ(Load("a.txt"), "a");
    size_t first = fsTestRecord.console.find("added directory");
    EXPECT_NE(first, std::string::npos);
    // Searching on from behind the first hit proves that there is exactly one.
    EXPECT_EQ(fsTestRecord.console.find("added directory", first + 1), std::string::npos) << fsTestRecord.console;
}

// Search order: the mod's packages (later names first), the mod folder, then the same for "base".
struct SearchOrderCase {
    // Also becomes part of the test's name, so it must be unique and free of spaces.
    const char *name;
    // Decides just whether the mod is passed to Start; its files are written either way.
    bool withMod;
    bool modPackage, modLoose, basePak1, basePak0, baseLoose;
    // The contents name their holder, so a wrong order shows which place won.
    const char *expected;
};

class FsSearchOrderTest : public FsTest, public ::testing::WithParamInterface<SearchOrderCase> {};

TEST_P(FsSearchOrderTest, FirstHolderWins)
{
    const SearchOrderCase &c = GetParam();
    // Makes the mod folder exist even when a case puts nothing in it, since a start with a missing
    // mod directory is refused.
    WriteReal("mod/.keep", "");
    if (c.modPackage)
        WriteZip("mod/mod.kpk", {{"shared.txt", "mod package"}});
    if (c.modLoose)
        WriteReal("mod/shared.txt", "mod loose");
    // The extension in capitals has to be accepted as a package too.
    if (c.basePak1)
        WriteZip("base/pak1.KPK", {{"shared.txt", "pak1"}});
    if (c.basePak0)
        WriteZip("base/pak0.kpk", {{"shared.txt", "pak0"}});
    if (c.baseLoose)
        WriteReal("base/shared.txt", "base loose");
    ASSERT_TRUE(Start(c.withMod ? "mod" : nullptr));
    EXPECT_EQ(Load("shared.txt"), c.expected);
}

// The first three cases take away the winner one by one: pak1, then pak0, then the loose file. The
// mod cases do the same above them, down to a mod without the file, where the search goes on to
// pak0. The function at the end names each run after its case.
INSTANTIATE_TEST_SUITE_P(
    Packages, FsSearchOrderTest,
    ::testing::Values(SearchOrderCase{"LaterPackageFirst", false, false, false, true, true, true, "pak1"},
                      SearchOrderCase{"PackageBeforeLoose", false, false, false, false, true, true, "pak0"},
                      SearchOrderCase{"LooseAlone", false, false, false, false, false, true, "base loose"},
                      SearchOrderCase{"ModLooseBeforeBasePackages", true, false, true, true, true, true, "mod loose"},
                      SearchOrderCase{"ModPackageBeforeModLoose", true, true, true, true, true, true, "mod package"},
                      SearchOrderCase{"ModWithoutTheFile", true, false, false, false, true, true, "pak0"},
                      SearchOrderCase{"NoModIgnoresModFolder", false, true, true, false, false, true, "base loose"}),
    [](const ::testing::TestParamInfo<SearchOrderCase> &info) { return std::string(info.param.name); });

// Packages are listed before the folder that holds them and later names before earlier ones, so
// pak1 stands above pak0. A file with the extension ".zip" is not taken for a package.
TEST_F(FsTest, DebugPrintsEachMountAndListSearchPathsInOrder)
{
    WriteZip("base/pak0.kpk", {{"a.txt", "a"}});
    WriteZip("base/pak1.kpk", {{"b.txt", "b"}});
    WriteReal("base/notapackage.zip", "x");
    ASSERT_TRUE(Start(nullptr, true));
    // A reference, not a copy: clearing the console below empties it too, so the checks on it have
    // to come first.
    const std::string &log = fsTestRecord.console;
    EXPECT_NE(log.find("added package \"" + root + "/base/pak1.kpk\""), std::string::npos) << log;
    EXPECT_NE(log.find("added package \"" + root + "/base/pak0.kpk\""), std::string::npos) << log;
    EXPECT_NE(log.find("added directory \"" + root + "/base\""), std::string::npos) << log;
    EXPECT_EQ(log.find("notapackage"), std::string::npos) << log;

    fsTestRecord.console.clear();
    FS_ListSearchPaths();
    std::string expected = "Current search path:\n" + root + "/base/pak1.kpk\n" + root + "/base/pak0.kpk\n" + root +
                           "/base\nWrite directory: " + root + "/base\n";
    EXPECT_EQ(fsTestRecord.console, expected);
}

// One unreadable package costs a message but not the start, and the loose files beside it stay
// available.
TEST_F(FsTest, BrokenPackageIsReportedAndSkipped)
{
    WriteReal("base/broken.kpk", "this is no zip");
    WriteReal("base/a.txt", "a");
    ASSERT_TRUE(Start());
    EXPECT_NE(fsTestRecord.console.find("^3FS_Startup: cannot mount package"), std::string::npos);
    EXPECT_EQ(Load("a.txt"), "a");
}
