// Loading libraries from the search path by their Windows names.
#include "fs_fixture.h"

#include <fstream>
#include <sstream>

// Reads the built library into memory for each test, so a test can put copies of it under whatever
// name and folder a case needs, or inside a package.
class FsLibraryTest : public FsTest {
  protected:
    void SetUp() override
    {
        FsTest::SetUp();
        // Opened after the base set-up has changed the working directory, so the path must not be
        // relative.
        std::ifstream in(FS_TESTLIB_PATH, std::ios::binary);
        ASSERT_TRUE(in.good()) << FS_TESTLIB_PATH;
        std::stringstream bytes;
        bytes << in.rdbuf();
        library = bytes.str();
    }
    std::string library; // the bytes of the built test library
};

// Asking for "testlib.dll" has to load "testlib.so", and the reported path names the file actually
// used. For a symbol the library defines itself, both look-ups must give the same address.
TEST_F(FsLibraryTest, LoadByDllNameAndFindOwnSymbols)
{
    WriteReal("base/testlib.so", library);
    ASSERT_TRUE(Start());
    FsLibrary lib = FS_LoadLibrary("testlib.dll");
    ASSERT_EQ(lib.loaded, 1) << fsTestRecord.console;
    EXPECT_EQ(std::string(lib.path), root + "/base/testlib.so");

    typedef int (*AnswerProc)();
    AnswerProc answer = reinterpret_cast<AnswerProc>(FS_GetProcAddress(lib, "FsTestLib_Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(FS_GetOwnProcAddress(lib, "FsTestLib_Answer"), reinterpret_cast<void *>(answer));
    EXPECT_NE(FS_GetOwnProcAddress(lib, "FsTestLib_Release"), nullptr);
    // "free" is imported by the library: dlsym finds it in libc, the own look-up refuses it.
    EXPECT_NE(FS_GetProcAddress(lib, "free"), nullptr);
    EXPECT_EQ(FS_GetOwnProcAddress(lib, "free"), nullptr);
    EXPECT_EQ(FS_GetProcAddress(lib, "NoSuchSymbol"), nullptr);
    EXPECT_EQ(FS_GetOwnProcAddress(lib, "NoSuchSymbol"), nullptr);
    // A null name is answered with null, like an unknown one.
    EXPECT_EQ(FS_GetProcAddress(lib, nullptr), nullptr);
    EXPECT_TRUE(FS_FreeLibrary(lib));
}

TEST_F(FsLibraryTest, NamesAndPlaces)
{
    WriteReal("base/testlib.so", library);
    WriteReal("base/Game/Client.so", library);
    WriteReal("mod/modlib.so", library);
    WriteReal("base/broken.so", "not a library");
    // Lies beside the game folders. "../outside.dll" is refused although "outside.dll" loads, so
    // the refusal is due to the path and not to a missing file.
    WriteReal("outside.so", library);
    // A valid library, but the system's loader needs a file on disk; this one must fail and be
    // reported.
    WriteZip("base/pak0.kpk", {{"packed.so", library}});
    ASSERT_TRUE(Start("mod"));
    struct Case {
        const char *name;
        bool loaded;
    };
    const Case cases[] = {
        {"testlib.dll", true}, {"TESTLIB.DLL", true},     {"testlib.so", true}, {"game\\client.dll", true},
        {"modlib.dll", true},  {"missing.dll", false},    {"testlib", false},   {"broken.dll", false},
        {"packed.dll", false}, {"../outside.dll", false}, {"", false},          {nullptr, false},
        // Beside the program (the directory of the game folders): the engine's own libraries.
        {"outside.dll", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        FsLibrary lib = FS_LoadLibrary(c.name);
        EXPECT_EQ(lib.loaded != 0, c.loaded) << fsTestRecord.console;
        // The flag and the handle have to agree for each outcome.
        EXPECT_EQ(lib.handle != nullptr, c.loaded);
        if (lib.loaded) {
            EXPECT_NE(FS_GetOwnProcAddress(lib, "FsTestLib_Answer"), nullptr);
            EXPECT_TRUE(FS_FreeLibrary(lib));
        } else {
            // The result of a failed load may be passed on: freeing it reports false and a look-up
            // gives null.
            EXPECT_FALSE(FS_FreeLibrary(lib));
            EXPECT_EQ(FS_GetProcAddress(lib, "FsTestLib_Answer"), nullptr);
        }
    }
    // Checked after the loop because the console text gathers the messages of all cases.
    EXPECT_NE(fsTestRecord.console.find("^1FS_LoadLibrary: \"packed.so\" is inside package"), std::string::npos)
        << fsTestRecord.console;
}
