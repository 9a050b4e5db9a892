// Our additions to the Lua library on a bare state: the preprocessor's directives and line
// numbers, includes through the file hook, precompiled chunks and their loader's checks.
#include "luaext.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// Exercises the preprocessor, the compiler and the binary loader through a fixture that opens a
// new Lua state for each test. Includes are served from this map instead of the disk: a test fills
// it, and the library reaches it through MapLoad and MapFree. Pre stops after preprocessing and
// returns the text, while RunChunk goes on to load and run it, as source or as a compiled chunk.
// The map is shared by the tests, so SetUp empties it.
static std::map<std::string, std::string> files;

static void *MapLoad(const char *name, int *length)
{
    auto it = files.find(name);
    if (it == files.end())
        return nullptr;
    // The extra byte holds the terminating zero, which length leaves out: a file of 5 characters
    // takes 6 bytes and reports 5. The buffer comes from malloc because MapFree hands it to free.
    char *p = (char *)malloc(it->second.size() + 1);
    memcpy(p, it->second.c_str(), it->second.size() + 1);
    if (length)
        *length = (int)it->second.size();
    return p;
}

static void MapFree(void *p)
{
    free(p);
}

class LuaExt : public ::testing::Test {
  protected:
    void SetUp() override
    {
        files.clear();
        // The hook takes no state, so it holds for the whole library until TearDown resets it.
        lua_setfileiofn(MapLoad, MapFree);
        L = luaL_newstate();
        luaL_requiref(L, "_G", luaopen_vmbase, 1);
        // luaL_requiref leaves the module on the stack; dropping it lets the tests count stack
        // entries from zero.
        lua_settop(L, 0);
    }
    void TearDown() override
    {
        // This needs a live state, so it has to come before lua_close.
        lua_preprocessor_clear(L);
        lua_close(L);
        lua_setfileiofn(nullptr, nullptr);
    }

    // The preprocessed text, or "<fail>".
    std::string Pre(const char *text)
    {
        char *out = nullptr;
        int rc = lua_preprocessor(L, text, &out);
        // A nonzero result and a null text both count as failure. The text is copied before
        // lua_free releases it.
        std::string s = rc || !out ? "<fail>" : out;
        lua_free(out);
        return s;
    }

    // Runs text (preprocessed, then compiled or as text) and gives the error message or "".
    std::string RunChunk(const char *text, bool compiled, const char *name)
    {
        char *pre = nullptr;
        EXPECT_EQ(lua_preprocessor(L, text, &pre), 0);
        int status;
        char *chunk = nullptr;
        if (compiled) {
            int size = lua_compile(L, pre, &chunk, 1);
            EXPECT_GT(size, 0);
            status = luaL_loadbinary(L, chunk, (size_t)size, name);
        } else {
            status = luaL_loadbufferx(L, pre, strlen(pre), name, "t");
        }
        if (status == LUA_OK)
            status = lua_pcall(L, 0, 0, 0);
        // The message belongs to Lua and may be collected once it is off the stack, so it is
        // copied before lua_settop.
        std::string err = status == LUA_OK ? "" : lua_tostring(L, -1);
        lua_settop(L, 0);
        lua_free(pre);
        lua_free(chunk);
        return err;
    }

    lua_State *L = nullptr;
};

TEST_F(LuaExt, DirectivesBecomeEmptyLinesAndSwitchCodeOff)
{
    struct Case {
        const char *text, *expected;
    };
    const Case cases[] = {
        {"a\nb", "a\nb"},
        {"#define X\na", "\na"},
        {"#define X 1\n#ifdef X\nyes\n#else\nno\n#endif\n", "\n\nyes\n\n\n\n"},
        {"#ifdef X\nyes\n#else\nno\n#endif", "\n\n\nno\n"},
        {"#ifndef X\nyes\n#endif", "\nyes\n"},
        {"  #ifdef X\n#ifdef Y\nin\n#else\ninner\n#endif\n#else\nouter\n#endif", "\n\n\n\n\n\n\nouter\n"},
        {"#ifdef X\n#define Y\n#endif\n#ifdef Y\ny\n#endif", "\n\n\n\n\n"},
        // not our directives: Lua's length operator, unknown words
        {"n = 1 +\n#t\n#defined\n", "n = 1 +\n#t\n#defined\n"},
        {"#ifdef X\n", "<fail>"},
        {"#endif\n", "<fail>"},
        {"#else\n", "<fail>"},
        {"#ifdef X\n#else\n#else\n#endif\n", "<fail>"},
        {"#ifdef\n#endif\n", "<fail>"},
        {"#include \"missing.lua\"\n", "<fail>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pre(c.text), c.expected) << c.text;
}

TEST_F(LuaExt, DefinedSymbolsAreThoseOfTheLastTextUntilCleared)
{
    // NEVER is not defined, so the #define inside its block must have no effect.
    Pre("#define DEBUG\n#ifdef NEVER\n#define HIDDEN\n#endif\n");
    EXPECT_TRUE(lua_preprocessor_defined(L, "DEBUG"));
    EXPECT_FALSE(lua_preprocessor_defined(L, "HIDDEN"));
    lua_preprocessor_clear(L);
    EXPECT_FALSE(lua_preprocessor_defined(L, "DEBUG"));
    Pre("#define DEBUG\n");
    // No clear in between: processing a second text is enough to drop the symbols of the first.
    Pre("x = 1\n");
    EXPECT_FALSE(lua_preprocessor_defined(L, "DEBUG"));
}

// An include runs in place as its own chunk, so both files keep their line numbers.
TEST_F(LuaExt, IncludesKeepTheLineNumbersOfBothFiles)
{
    files["lib.lua"] = "#define FROM_LIB\nlibValue = 'a\"b\\\\c'\n\nfunction LibFail() error('lib') end\n";
    files["loop.lua"] = "#include \"loop.lua\"\n";
    const char *main = "x = 1\n#include \"lib.lua\"\n#ifdef FROM_LIB\nfromLib = true\n#endif\nerror('main')\n";
    for (bool compiled : {false, true}) {
        EXPECT_EQ(RunChunk(main, compiled, "@level"), "level:6: main") << compiled;
        lua_getglobal(L, "libValue");
        EXPECT_STREQ(lua_tostring(L, -1), "a\"b\\c");
        lua_getglobal(L, "fromLib");
        EXPECT_TRUE(lua_toboolean(L, -1));
        lua_getglobal(L, "LibFail");
        EXPECT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
        EXPECT_STREQ(lua_tostring(L, -1), "lib.lua:4: lib");
        lua_settop(L, 0);
    }
    // A file that includes itself has to end in an error, not in endless nesting.
    EXPECT_EQ(Pre("#include \"loop.lua\"\n"), "<fail>");
}

TEST_F(LuaExt, CompiledChunksCarryTheLoadersChunkName)
{
    const char *text = "local t = {}\n"
                       "function Outer()\n"
                       "  local function inner()\n"
                       "    error('deep')\n"
                       "  end\n"
                       "  inner()\n"
                       "end\n";
    char *chunk = nullptr;
    int size = lua_compile(L, text, &chunk, 1);
    ASSERT_GT(size, 0);
    // The same bytes are loaded twice under different names. The error is raised in a function
    // nested two levels down, so the name must reach inner functions too. Lua drops the "@" in
    // messages, hence name + 1.
    for (const char *name : {"@first", "@second"}) {
        ASSERT_EQ(luaL_loadbinary(L, chunk, (size_t)size, name), LUA_OK);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
        lua_getglobal(L, "Outer");
        ASSERT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
        EXPECT_EQ(std::string(lua_tostring(L, -1)), std::string(name + 1) + ":4: deep");
        lua_settop(L, 0);
    }
    lua_free(chunk);

    // Without debug information Lua has no line, so the message carries no position.
    size = lua_compile(L, text, &chunk, 0);
    ASSERT_GT(size, 0);
    ASSERT_EQ(luaL_loadbinary(L, chunk, (size_t)size, "@stripped"), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
    lua_getglobal(L, "Outer");
    ASSERT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "deep");
    lua_settop(L, 0);
    lua_free(chunk);

    // A syntax error gives size 0, sets the pointer to null and leaves no message on the stack.
    EXPECT_EQ(lua_compile(L, "function (", &chunk, 1), 0);
    EXPECT_EQ(chunk, nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Only our own chunks load, and a damaged one is refused without reading past its end.
TEST_F(LuaExt, LoadBinaryRefusesAnythingElse)
{
    char *chunk = nullptr;
    int size = lua_compile(L, "a = {1, 'two', 3.5, true, nil}\nfunction f(x) return x end\n", &chunk, 1);
    // The first 12 bytes are the header: bytes 8 to 11 hold the number of bytes that follow, low
    // byte first.
    ASSERT_GT(size, 12);
    std::string good(chunk, (size_t)size);
    lua_free(chunk);

    std::string plainDump = "\x1bLua";
    struct Case {
        const char *what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"text", "x = 1"},
        {"a plain dump without our header", plainDump + std::string(40, '\0')},
        {"wrong size word", good.substr(0, 8) + std::string("\x01\x00\x00\x00", 4) + good.substr(12)},
    };
    // The first cut keeps the header alone; the later ones end at 19, 26 and so on, at differing
    // places in the body.
    for (size_t cut = 12; cut < good.size(); cut += 7)
        cases.push_back({"cut", good.substr(0, cut)});
    for (const Case &c : cases) {
        std::string bytes = c.bytes;
        // Keep the size word true for the cut ones, so the walk itself must notice.
        if (c.what == std::string("cut")) {
            // A cut at 26 bytes leaves 14 after the header, stored as 14, 0, 0, 0.
            uint32_t n = (uint32_t)(bytes.size() - 12);
            for (int i = 0; i < 4; i++)
                bytes[8 + i] = (char)((n >> (8 * i)) & 0xFF);
        }
        EXPECT_NE(luaL_loadbinary(L, bytes.data(), bytes.size(), "@bad"), LUA_OK) << c.what << " " << bytes.size();
        // A refused load leaves exactly one value, the error message.
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
    }
    // The uncut bytes must still load, which shows that the refusals above come from the changes
    // made to them.
    ASSERT_EQ(luaL_loadbinary(L, good.data(), good.size(), "@good"), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
    ASSERT_EQ(luaL_loadstring(L, "return a[2] .. a[3] .. tostring(a[4]) .. f('!')"), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "two3.5true!");
}
