// The export reader on real shared objects (a fixture library and the sample game) and on
// files written here field by field, independently of the reader.
#include "exports.h"
#include "filesystem.h"
#include "kexception.h"
#include "support/testutil.h"
#include "sys_main.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testutil;

namespace {

// Gives each test its own game directory: it makes the directory current, starts the file system
// on it and undoes both at the end. The symbol table and the current directory belong to the
// process, so a test must keep this object alive for as long as it uses either.
struct GameDir {
    TempDir dir;
    std::string oldCwd;
    GameDir()
    {
        // Written before Sys_InitFileSystem below, which thus finds a base directory that already
        // holds a gameinfo.txt.
        WriteFile(dir.path + "/base/gameinfo.txt", "game \"Exports Test\"\n");
        char cwd[PATH_MAX];
        oldCwd = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
        EXPECT_EQ(chdir(dir.path.c_str()), 0);
        EXPECT_TRUE(Sys_InitFileSystem());
    }
    ~GameDir()
    {
        // The symbol table lives outside this object, so without this call its entries would carry
        // over into the next test's counts and lookups.
        SV_ClearSymbols();
        FS_Shutdown();
        // The dir member is destroyed after this body has run, so the process has already left the
        // directory by then.
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
    void Put(const std::string &rel, const std::string &bytes)
    {
        WriteFile(dir.path + "/base/" + rel, bytes);
    }
};

// A little-endian ELF64 shared object with only what the reader looks at: the header, a
// section table with a dynamic symbol table and its strings.
struct ElfWriter {
    // One dynamic symbol. The high four bits of info are the binding and the low four the type, so
    // 0x12 is global and function, 0x22 weak, 0x02 local and 0x11 a global object. Section 0 marks
    // a symbol as undefined, that is, imported.
    struct Symbol {
        std::string name;
        uint64_t value;
        uint8_t info = 0x12; // global function
        uint16_t section = 1;
    };
    std::vector<Symbol> symbols;
    // The defaults from here on describe a file the reader accepts; a test changes one of them to
    // damage one thing. Class 2 is 64-bit and 1 is 32-bit.
    uint8_t elfClass = 2;
    // 3 is a shared object, 2 an executable program.
    uint16_t type = 3;
    bool withSections = true;
    bool withDynsym = true;
    uint64_t sectionOffsetShift = 0; // moves the section table's offset past the file
    // Changes the offset stated in the section header, while the symbols themselves stay at 64.
    uint64_t dynsymOffsetShift = 0;
    // Added to the stated size alone: 24 * 100 claims a hundred entries that were not written.
    uint64_t dynsymSizeExtra = 0;
    // Index of the section that holds the names. 2 is the string table Build writes; 0 is the null
    // section, which is no string table.
    uint32_t dynsymLink = 2;
    uint32_t nameShift = 0; // added to every symbol's name offset

    // Appends the low bytes of v, lowest first, whatever the byte order of the machine: 0x1050 in
    // two bytes becomes 0x50, 0x10. Higher bits are cut off, and bytes may be at most 8, or the
    // shift would exceed the type.
    static void Put(std::string &out, uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; i++)
            out += char((v >> (8 * i)) & 0xFF);
    }

    // Lays the file out as header, symbols, strings, section table. Symbols and strings are built
    // first because the header must already state where the section table begins.
    std::string Build() const
    {
        // Offset 0 has to be an empty name, since the null symbol refers to it.
        std::string strtab(1, '\0');
        std::vector<uint32_t> nameOffsets;
        for (const Symbol &s : symbols) {
            // Taken before the name is appended, so it points at its first character: "Initialize"
            // gets 1 and a following symbol would get 12.
            nameOffsets.push_back(uint32_t(strtab.size()));
            strtab += s.name;
            strtab += '\0';
        }
        std::string dynsym(24, '\0'); // the null symbol
        for (size_t i = 0; i < symbols.size(); i++) {
            // The fields of one entry add up to 24 bytes (4 + 1 + 1 + 2 + 8 + 8), the entry size
            // stated in the section header.
            Put(dynsym, nameOffsets[i] + nameShift, 4);
            Put(dynsym, symbols[i].info, 1);
            Put(dynsym, 0, 1);
            Put(dynsym, symbols[i].section, 2);
            Put(dynsym, symbols[i].value, 8);
            Put(dynsym, 0, 8);
        }
        // 64 is the size of the header. With the single symbol "Initialize" the symbols take 48
        // bytes, so the strings start at 112 and the section table at 124. Nothing is padded, so
        // that table may lie at an unaligned offset.
        const uint64_t dynsymAt = 64, strtabAt = dynsymAt + dynsym.size();
        const uint64_t sectionsAt = strtabAt + strtab.size();
        int sectionCount = withSections ? 3 : 0;

        std::string out = "\177ELF";
        Put(out, elfClass, 1);
        Put(out, 1, 1); // little-endian
        Put(out, 1, 1);
        // Fills the identification up to its fixed 16 bytes; every later header field depends on
        // this length.
        out.append(9, '\0');
        Put(out, type, 2);
        Put(out, 62, 2);
        Put(out, 1, 4);
        Put(out, 0, 8);                               // entry
        Put(out, 0, 8);                               // program headers
        Put(out, sectionsAt + sectionOffsetShift, 8); // section headers
        Put(out, 0, 4);
        Put(out, 64, 2);
        Put(out, 56, 2);
        Put(out, 0, 2);
        Put(out, 64, 2);
        Put(out, sectionCount, 2);
        Put(out, 0, 2);
        out += dynsym + strtab;

        // Appends one 64-byte section header. Its type parameter hides the member of the same
        // name, which is the file's type.
        auto section = [&](uint32_t type, uint64_t offset, uint64_t size, uint32_t link, uint64_t entsize) {
            Put(out, 0, 4);
            Put(out, type, 4);
            Put(out, 0, 8);
            Put(out, 0, 8);
            Put(out, offset, 8);
            Put(out, size, 8);
            Put(out, link, 4);
            Put(out, 0, 4);
            Put(out, 8, 8);
            Put(out, entsize, 8);
        };
        if (withSections) {
            // The null section takes index 0, which makes the symbols section 1 and the strings
            // section 2, as dynsymLink expects.
            section(0, 0, 0, 0, 0);
            // Without dynsym the same bytes are still there, but under another section type, so a
            // search for type 11 finds nothing.
            section(withDynsym ? 11 : 6, dynsymAt + dynsymOffsetShift, dynsym.size() + dynsymSizeExtra, dynsymLink, 24);
            section(3, strtabAt, strtab.size(), 0, 0);
        }
        return out;
    }
};

std::string Fixture(const std::string &name)
{
    return ReadFile(BuildDir() + "/fixtures/" + name + ".so");
}

// Returns the reason of the KException, or "" when loading succeeds, which matches none of the
// expected messages. Other exceptions pass through and fail the test.
std::string LoadError(const std::string &name)
{
    try {
        SV_LoadSymbols(name.c_str(), FsLibrary{});
    } catch (const KException &e) {
        EXPECT_STREQ(e.function, "SV_LoadSymbols");
        return e.reason;
    }
    return "";
}

} // namespace

TEST(Exports, ListsWhatTheLibraryDefines)
{
    GameDir dir;
    dir.Put("dlls/exports.so", Fixture("game_exports"));
    dir.Put("dlls/game.so", ReadFile(BuildDir() + "/base/dlls/game.so"));

    FsLibrary library = FS_LoadLibrary("dlls/exports.dll");
    // Stops the test here, as the comparisons below need the addresses of a really loaded library.
    ASSERT_TRUE(library.loaded);
    SV_LoadSymbols("dlls/exports.dll", library);

    struct Case {
        const char *name;
        const char *symbol; // what the system loader calls it; NULL: not an export
    } cases[] = {
        {"Initialize", "Initialize"},
        {"fixture_crate", "fixture_crate"},
        {"fixture_counter", "fixture_counter"},
        {"fixture::Score", "_ZN7fixture5ScoreEi"},
        {"_ZN7fixture5ScoreEi", nullptr}, // kept undecorated only
        {"fixture_hidden", nullptr},      // defined but not shown
        {"exit", nullptr},                // imported
        {"initialize", nullptr},          // case-sensitive
    };
    for (const Case &c : cases) {
        void *address = SV_GetSymbolAddress(c.name);
        if (!c.symbol) {
            EXPECT_EQ(address, nullptr) << c.name;
            continue;
        }
        void *real = FS_GetProcAddress(library, c.symbol);
        // Without this check two null pointers would compare equal and a missing export would
        // pass.
        ASSERT_NE(real, nullptr) << c.symbol;
        EXPECT_EQ(address, real) << c.name;
        EXPECT_STREQ(SV_GetSymbolName(real), c.name);
    }
    // Both overloads are kept under the bare name; the first one answers.
    void *scale = SV_GetSymbolAddress("Scale");
    // Which overload comes first depends on the order in the library's symbol table, so either
    // address will do.
    EXPECT_TRUE(scale == FS_GetProcAddress(library, "_Z5Scalef") || scale == FS_GetProcAddress(library, "_Z5Scalei"));
    EXPECT_EQ(SV_GetSymbolName(nullptr), nullptr);

    // Cleared before the library is freed, because the stored addresses point into it.
    SV_ClearSymbols();
    EXPECT_EQ(SV_SymbolCount(), 0);
    EXPECT_EQ(SV_GetSymbolAddress("fixture_crate"), nullptr);
    FS_FreeLibrary(library);

    // The sample game shows its classes and its entry, and nothing of what it keeps private.
    FsLibrary game = FS_LoadLibrary("dlls/game.dll");
    ASSERT_TRUE(game.loaded);
    SV_LoadSymbols("dlls/game.dll", game);
    std::vector<std::string> names;
    for (int i = 0; i < SV_SymbolCount(); i++)
        names.push_back(SV_SymbolNameAt(i) ? SV_SymbolNameAt(i) : "(null)");
    std::sort(names.begin(), names.end());
    // Compares the whole sorted list, so one export too many fails just like a missing one, while
    // the order in the file doesn't matter.
    EXPECT_EQ(names, (std::vector<std::string>{"Initialize", "info_level_nowait", "info_player_start", "sample_faller",
                                               "sample_fire", "sample_ground", "sample_lamp", "sample_light",
                                               "sample_prop", "sample_timeshift", "sample_trigger"}));
    EXPECT_EQ(SV_GetSymbolAddress("sample_prop"), FS_GetProcAddress(game, "sample_prop"));
    SV_ClearSymbols();
    FS_FreeLibrary(game);
}

TEST(Exports, NamesAsTheFileHoldsThem)
{
    GameDir dir;
    ElfWriter elf;
    elf.symbols = {
        {"plain", 0x1000},
        {"_ZN4game5ThinkEP5Edict", 0x1010},
        {"_ZNK3Foo3BarEv", 0x1020},
        {"_ZNKSt4hashIiEclEi", 0x1030},
        {"_Zbogus", 0x1040},
        {std::string(600, 'x'), 0x1050},
        {"local_one", 0x1060, 0x02},                        // local binding
        {"imported", 0, 0x12, 0},                           // undefined
        {"data_item", 0x2000, 0x11},                        // global object
        {"weak_one", 0x1070, 0x22},                         // weak function
        {std::string("cut") + char(0xFF) + "tail", 0x1080}, // 0xFF ends a name
    };
    dir.Put("dlls/synthetic.so", elf.Build());
    SV_LoadSymbols("dlls/synthetic.dll", FsLibrary{});

    // Without a loaded library the base offset is 0: addresses are the file's values.
    struct Case {
        const char *name;
        uintptr_t address;
    } cases[] = {
        {"plain", 0x1000},   {"game::Think", 0x1010}, {"Foo::Bar", 0x1020}, {"std::hash<int>::operator()", 0x1030},
        {"_Zbogus", 0x1040}, {"data_item", 0x2000},   {"weak_one", 0x1070}, {"cut", 0x1080},
        {"local_one", 0},    {"imported", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ((uintptr_t)SV_GetSymbolAddress(c.name), c.address) << c.name;
    EXPECT_EQ(SV_SymbolCount(), 9);
    // The overlong name is counted but not kept.
    EXPECT_EQ(SV_GetSymbolName((void *)0x1050), nullptr);
    EXPECT_STREQ(SV_GetSymbolName((void *)0x1010), "game::Think");
    // Code and data are told apart by the symbol's type, weak or not.
    for (uintptr_t code : {0x1000, 0x1010, 0x1070})
        EXPECT_TRUE(SV_IsFunctionAt((void *)code)) << code;
    for (uintptr_t other : {0x2000, 0x1060, 0x3000})
        EXPECT_FALSE(SV_IsFunctionAt((void *)other)) << other;
}

TEST(Exports, RefusesWhatIsNotALibrary)
{
    GameDir dir;
    // Builds a valid one-symbol file with a single change. The lambdas passed in must capture
    // nothing, or they would not convert to a plain function pointer.
    auto variant = [](void (*change)(ElfWriter &)) {
        ElfWriter elf;
        elf.symbols = {{"Initialize", 0x1000}};
        change(elf);
        return elf.Build();
    };
    // The damage shows in the numbers: a nameShift of 4096 puts the first name at 4097 in a
    // 12-byte table, and a dynsymOffsetShift of 4096 puts the symbols at 4160 in a file of 316
    // bytes.
    struct Case {
        const char *what;
        std::string bytes; // "": no file
        std::string message;
    } cases[] = {
        {"missing", "", "DLL file not found (%s)"},
        {"text", "hello, world\n", "File does not have a valid DLL signature (%s)"},
        {"Windows library", std::string("MZ\x90\0", 4) + std::string(60, '\0'),
         "File does not have a valid DLL signature (%s)"},
        {"header cut short", std::string("\177ELF\x02\x01\x01", 7), "File does not have a valid NT signature (%s)"},
        {"32-bit", variant([](ElfWriter &e) { e.elfClass = 1; }), "File does not have a valid NT signature (%s)"},
        {"program", variant([](ElfWriter &e) { e.type = 2; }), "File does not have a valid NT signature (%s)"},
        {"no sections", variant([](ElfWriter &e) { e.withSections = false; }),
         "File does not have an optional header (%s)"},
        {"sections past the end", variant([](ElfWriter &e) { e.sectionOffsetShift = 4096; }),
         "Error seeking to new exe header (%s)"},
        {"no dynamic symbols", variant([](ElfWriter &e) { e.withDynsym = false; }),
         "File does not have a valid exports section (%s)"},
        {"symbols past the end", variant([](ElfWriter &e) { e.dynsymOffsetShift = 4096; }),
         "File does not have a valid exports section (%s)"},
        {"symbols cut short", variant([](ElfWriter &e) { e.dynsymSizeExtra = 24 * 100; }),
         "File does not have a valid export address section (%s)"},
        {"strings not a string table", variant([](ElfWriter &e) { e.dynsymLink = 0; }),
         "File does not have a valid names section (%s)"},
        {"name past its table", variant([](ElfWriter &e) { e.nameShift = 4096; }),
         "Error in names section for ordinal 1 (%s)"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A new name for each case, so no case can find the file of an earlier one. The bytes are
        // stored as "dlls/case1.so" while "dlls/case1.dll" is asked for.
        std::string name = "dlls/case" + std::to_string(n++) + ".dll";
        if (!c.bytes.empty())
            dir.Put(name.substr(0, name.size() - 4) + ".so", c.bytes);
        std::string expected = c.message;
        // Each message must contain "%s"; otherwise find returns npos and replace throws.
        expected.replace(expected.find("%s"), 2, name);
        EXPECT_EQ(LoadError(name), expected) << c.what;
        // A refused file must leave no entries behind, even when the fault lies in the names, the
        // last part to be read.
        EXPECT_EQ(SV_SymbolCount(), 0) << c.what;
    }
}
