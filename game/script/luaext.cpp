// Our additions to the Lua library (see luaext.h).
#include "luaext.h"
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// Extends Lua with script files read through a host hook, a small line preprocessor and a
// container for precompiled chunks. The hook must be set before dofile, loadfile or an #include
// can find a file. Preprocessing turns source into plain Lua text in which each include is a call
// to a global function, so the text has to run in the state that preprocessed it or one with the
// same global. lua_compile and luaL_loadbinary are the two ends of the container, and both pass
// the dump through RewriteDump, which checks its layout while copying it.
static lua_FileLoader fileLoader;
static lua_FileRelease fileRelease;

void lua_setfileiofn(lua_FileLoader loader, lua_FileRelease release)
{
    fileLoader = loader;
    fileRelease = release;
}

// Releases the blocks that lua_preprocessor and lua_compile return, on the same heap that
// allocated them.
void lua_free(void *block)
{
    free(block);
}

static char *DupBlock(const std::string &s)
{
    char *p = (char *)malloc(s.size() + 1);
    if (p) {
        memcpy(p, s.data(), s.size());
        p[s.size()] = 0;
    }
    return p;
}

// Loads a file through the hook as a text chunk named "@name"; the result of luaL_loadbufferx,
// or LUA_ERRFILE with a message when the file cannot be read.
static int LoadHookedFile(lua_State *L, const char *name)
{
    // The loader may leave the length at -1; the text is then measured up to its terminator.
    int length = -1;
    char *text = fileLoader ? (char *)fileLoader(name, &length) : nullptr;
    if (!text) {
        lua_pushfstring(L, "cannot open %s", name);
        return LUA_ERRFILE;
    }
    size_t size = length >= 0 ? (size_t)length : strlen(text);
    std::string chunkName = std::string("@") + name;
    // Mode "t" accepts source text only. The chunk is complete when this returns, so the file's
    // text can be released right after it.
    int status = luaL_loadbufferx(L, text, size, chunkName.c_str(), "t");
    if (fileRelease)
        fileRelease(text);
    return status;
}

static int Base_Loadfile(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    // Tests for a missing argument rather than for nil, so an explicit nil as third argument does
    // become the environment.
    int env = !lua_isnone(L, 3) ? 3 : 0;
    if (LoadHookedFile(L, name) != LUA_OK) {
        // Puts nil below the message, so the script receives nil and the reason instead of an
        // error.
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env) {
        // The first upvalue of a loaded main chunk is its _ENV. When there is no such upvalue,
        // lua_setupvalue leaves the value on the stack and it is popped here.
        lua_pushvalue(L, env);
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

static int Base_Dofile(lua_State *L)
{
    const char *name = luaL_checkstring(L, 1);
    // Leaves only the name on the stack, so what lies above it after the call are the chunk's
    // results: with three results the top is 4 and 3 is returned.
    lua_settop(L, 1);
    if (LoadHookedFile(L, name) != LUA_OK)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// load and loadstring of the base library, with the mode forced to text.
static int Base_LoadText(lua_State *L)
{
    // Fills up to three arguments so that slot 3, the mode, exists and can be overwritten. A
    // fourth argument, the environment, is passed on only if the caller gave one, because the
    // original tells a missing one from nil.
    if (lua_gettop(L) < 3)
        lua_settop(L, 3);
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

int luaopen_vmbase(lua_State *L)
{
    luaopen_base(L);
    lua_pushcfunction(L, Base_Dofile);
    lua_setfield(L, -2, "dofile");
    lua_pushcfunction(L, Base_Loadfile);
    lua_setfield(L, -2, "loadfile");
    // Each original function becomes the upvalue of its replacement, which calls it with the
    // changed mode. A name the library does not provide is skipped.
    for (const char *name : {"load", "loadstring"}) {
        lua_getfield(L, -1, name);
        if (lua_isfunction(L, -1)) {
            lua_pushcclosure(L, Base_LoadText, 1);
            lua_setfield(L, -2, name);
        } else {
            lua_pop(L, 1);
        }
    }
    return 1;
}

// Preprocessor.

static std::map<lua_State *, std::set<std::string>> defines;

enum { PP_MAX_INCLUDE_DEPTH = 8 };

// Runs an included file's preprocessed text in place; set as a global by lua_preprocessor so
// the code it writes can reach it at run time.
static const char PP_INCLUDE_FN[] = "__preprocessor_include";

// The included text runs as a chunk of its own, so its locals stay invisible to the including file
// and its return values are dropped. Load errors are raised at the point of the include.
static int PP_Include(lua_State *L)
{
    size_t size;
    const char *text = luaL_checklstring(L, 1, &size);
    const char *name = luaL_checkstring(L, 2);
    if (luaL_loadbufferx(L, text, size, name, "t") != LUA_OK)
        return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

// A Lua string literal on one line: the included text with its line breaks escaped.
static void PP_Quote(std::string &out, const std::string &text)
{
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 32 || c == 127) {
            char esc[8];
            // Always three digits, so a digit that follows is not taken into the escape: byte 1
            // before "2" is written as \0012 and reads back as byte 1 and "2".
            snprintf(esc, sizeof(esc), "\\%03u", c);
            out += esc;
        } else {
            out += (char)c;
        }
    }
    out += '"';
}

static const char *PP_SkipBlanks(const char *p, const char *end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    return p;
}

// The directive word at p (after '#'), when it is one of ours followed by a blank or the line's end.
static int PP_Directive(const char *p, const char *end, const char **rest)
{
    static const char *const words[] = {"define", "ifdef", "ifndef", "else", "endif", "include"};
    for (int i = 0; i < 6; i++) {
        size_t n = strlen(words[i]);
        // The character after the word is checked as well, so "#defined" is no directive; PP_Run
        // treats such a line as ordinary text.
        if ((size_t)(end - p) >= n && !memcmp(p, words[i], n) &&
            (p + n == end || p[n] == ' ' || p[n] == '\t' || p[n] == '\r')) {
            *rest = PP_SkipBlanks(p + n, end);
            return i;
        }
    }
    return -1;
}

static std::string PP_Word(const char *p, const char *end)
{
    const char *q = p;
    while (q < end && (isalnum((unsigned char)*q) || *q == '_'))
        q++;
    return std::string(p, q);
}

// Handles one file line by line and calls itself for includes. All depths share the state's set of
// defines, so a symbol defined in an included file also holds for the rest of the including one.
// The conditions are local, so each file must close its own. False means a malformed directive or
// an include that failed.
static bool PP_Run(lua_State *L, const char *text, std::string &out, int depth)
{
    std::set<std::string> &defs = defines[L];
    struct Cond {
        // parentOn is whether the surrounding text was active, on whether this branch's own test
        // holds, and seenElse refuses a second else.
        bool parentOn, on, seenElse;
    };
    std::vector<Cond> conds;
    bool on = true;
    const char *p = text;
    for (;;) {
        const char *eol = strchr(p, '\n');
        const char *end = eol ? eol : p + strlen(p);
        const char *q = PP_SkipBlanks(p, end);
        const char *rest = nullptr;
        int d = (q < end && *q == '#') ? PP_Directive(q + 1, end, &rest) : -1;
        switch (d) {
        case 0: // define
            if (on) {
                std::string name = PP_Word(rest, end);
                if (name.empty())
                    return false;
                defs.insert(name);
            }
            break;
        case 1: // ifdef
        case 2: { // ifndef
            std::string name = PP_Word(rest, end);
            if (name.empty())
                return false;
            bool test = defs.count(name) != 0;
            // Pushed even inside an inactive part, so that the inner else and endif find their own
            // entry and not the outer one.
            conds.push_back({on, d == 1 ? test : !test, false});
            on = on && conds.back().on;
            break;
        }
        case 3: // else
            if (conds.empty() || conds.back().seenElse)
                return false;
            conds.back().seenElse = true;
            conds.back().on = !conds.back().on;
            // Inside an inactive part the inner else turns its own flag on, but parentOn is false
            // and the text stays off.
            on = conds.back().parentOn && conds.back().on;
            break;
        case 4: // endif
            if (conds.empty())
                return false;
            on = conds.back().parentOn;
            conds.pop_back();
            break;
        case 5: // include
            if (on) {
                char close = *rest == '"' ? '"' : *rest == '<' ? '>' : 0;
                const char *nameEnd = close ? (const char *)memchr(rest + 1, close, end - rest - 1) : nullptr;
                // The main text has depth 0, so files may nest eight deep. A file that includes
                // itself unconditionally ends here with a failure and not in endless recursion.
                if (!nameEnd || nameEnd == rest + 1 || depth >= PP_MAX_INCLUDE_DEPTH || !fileLoader)
                    return false;
                std::string name(rest + 1, nameEnd);
                // No length is asked for, so the text must end with a terminator, which PP_Run
                // relies on.
                char *inc = (char *)fileLoader(name.c_str(), nullptr);
                if (!inc)
                    return false;
                std::string incText;
                bool ok = PP_Run(L, inc, incText, depth + 1);
                if (fileRelease)
                    fileRelease(inc);
                if (!ok)
                    return false;
                out += PP_INCLUDE_FN;
                out += '(';
                PP_Quote(out, incText);
                out += ", ";
                // The "@" makes Lua report errors under the included file's name.
                PP_Quote(out, "@" + name);
                out += ");";
            }
            break;
        default:
            if (on)
                out.append(p, end);
            break;
        }
        if (!eol)
            break;
        // Each input line gives exactly one output line: directives and inactive lines become
        // empty and an include stays on one line. Line numbers in Lua's messages therefore match
        // the source.
        out += '\n';
        p = eol + 1;
    }
    // An ifdef still open at the end of the file is a failure.
    return conds.empty();
}

// Returns 0 on success and 1 on failure, with *out null on failure. On success the caller owns the
// text.
int lua_preprocessor(lua_State *L, const char *text, char **out)
{
    if (!out)
        return 1;
    *out = nullptr;
    if (!L || !text)
        return 1;
    // Each run starts without symbols; the set is kept afterwards for lua_preprocessor_defined.
    defines[L].clear();
    std::string result;
    if (!PP_Run(L, text, result, 0))
        return 1;
    lua_pushcfunction(L, PP_Include);
    lua_setglobal(L, PP_INCLUDE_FN);
    *out = DupBlock(result);
    return *out ? 0 : 1;
}

int lua_preprocessor_defined(lua_State *L, const char *symbol)
{
    // Looks the state up with find, since indexing the map would add an entry for each state asked
    // about.
    auto it = defines.find(L);
    return symbol && it != defines.end() && it->second.count(symbol) ? 1 : 0;
}

// Entries are keyed by the state's address and outlive the state unless they are erased here.
void lua_preprocessor_clear(lua_State *L)
{
    defines.erase(L);
}

// Precompiled chunks: our container around the library's own dump of the function.
// "DVKC", int32 version, int32 size of the dump, the dump.

static const char CHUNK_MAGIC[4] = {'D', 'V', 'K', 'C'};
enum { CHUNK_VERSION = 1, CHUNK_HEADER = 12, DUMP_HEADER = 18 };

// A cursor over the dump with the type sizes its header declares. Reads move p forward and must
// never pass end.
struct DumpReader {
    const uint8_t *p, *end;
    size_t intSize, sizetSize, instrSize, numberSize;
};

static bool Take(DumpReader &r, size_t n, const uint8_t **at)
{
    if ((size_t)(r.end - r.p) < n)
        return false;
    *at = r.p;
    r.p += n;
    return true;
}

static bool CopyBytes(DumpReader &r, size_t n, std::string &out)
{
    const uint8_t *at;
    if (!Take(r, n, &at))
        return false;
    out.append((const char *)at, n);
    return true;
}

// A count (the dump's int) that must be 0 or more and, with each item at least minItem bytes,
// fit in what is left.
static bool ReadCount(DumpReader &r, size_t minItem, int32_t *count, std::string *out)
{
    const uint8_t *at;
    if (r.intSize != 4 || !Take(r, 4, &at))
        return false;
    memcpy(count, at, 4);
    // Dividing the bytes left keeps the test free of overflow: with 100 bytes left and items of 4,
    // a count above 25 is refused. Callers can then multiply the count by the item size.
    if (*count < 0 || (minItem && (size_t)*count > (size_t)(r.end - r.p) / minItem))
        return false;
    if (out)
        out->append((const char *)at, 4);
    return true;
}

static bool ReadString(DumpReader &r, std::string *out)
{
    const uint8_t *at;
    if (r.sizetSize != sizeof(size_t) || !Take(r, sizeof(size_t), &at))
        return false;
    // The stored length includes the terminator, and 0 stands for no string at all. WriteString
    // follows the same rule, so "ab" has length 3.
    size_t len;
    memcpy(&len, at, sizeof(len));
    if (len > (size_t)(r.end - r.p))
        return false;
    if (out) {
        out->append((const char *)at, sizeof(size_t));
        out->append((const char *)r.p, len);
    }
    r.p += len;
    return true;
}

static void WriteString(std::string &out, const char *s)
{
    size_t len = s ? strlen(s) + 1 : 0;
    out.append((const char *)&len, sizeof(len));
    if (s)
        out.append(s, len);
}

static void WriteZeroCount(std::string &out)
{
    int32_t zero = 0;
    out.append((const char *)&zero, 4);
}

// Copies one function of the dump, replacing its source name (and those of the functions it
// holds) by source when that is given, and dropping the debug information when strip is set.
static bool CopyFunction(DumpReader &r, std::string &out, const char *source, bool strip, int depth)
{
    int32_t n;
    // Two line numbers of 4 bytes, then one byte each for parameters, vararg flag and stack size.
    // The depth limit bounds the recursion through nested functions.
    if (depth > 200 || !CopyBytes(r, 4 + 4 + 3, out))
        return false;
    if (!ReadCount(r, r.instrSize, &n, &out) || !CopyBytes(r, (size_t)n * r.instrSize, out))
        return false;
    if (!ReadCount(r, 1, &n, &out))
        return false;
    for (int32_t i = 0; i < n; i++) {
        const uint8_t *type;
        if (!Take(r, 1, &type))
            return false;
        out += (char)*type;
        bool ok;
        switch (*type) {
        case LUA_TNIL: ok = true; break;
        case LUA_TBOOLEAN: ok = CopyBytes(r, 1, out); break;
        case LUA_TNUMBER: ok = CopyBytes(r, r.numberSize, out); break;
        case LUA_TSTRING: ok = ReadString(r, &out); break;
        default: ok = false; break;
        }
        if (!ok)
            return false;
    }
    if (!ReadCount(r, 1, &n, &out))
        return false;
    for (int32_t i = 0; i < n; i++)
        if (!CopyFunction(r, out, source, strip, depth + 1))
            return false;
    if (!ReadCount(r, 2, &n, &out) || !CopyBytes(r, (size_t)n * 2, out))
        return false;

    // Read into a buffer of its own, length prefix included, so it can be dropped, replaced or
    // appended unchanged.
    std::string original;
    if (!ReadString(r, &original))
        return false;
    if (strip)
        WriteString(out, nullptr);
    else if (source)
        WriteString(out, source);
    else
        out += original;

    // When stripping, the debug tables are still read in full, because the next function's data
    // begins behind them; a null target just discards them.
    std::string *keep = strip ? nullptr : &out;
    if (!ReadCount(r, 4, &n, keep))
        return false;
    const uint8_t *at;
    if (!Take(r, (size_t)n * 4, &at))
        return false;
    if (keep)
        keep->append((const char *)at, (size_t)n * 4);
    if (!ReadCount(r, sizeof(size_t) + 8, &n, keep))
        return false;
    for (int32_t i = 0; i < n; i++) {
        if (!ReadString(r, keep) || !Take(r, 8, &at))
            return false;
        if (keep)
            keep->append((const char *)at, 8);
    }
    if (!ReadCount(r, sizeof(size_t), &n, keep))
        return false;
    for (int32_t i = 0; i < n; i++)
        if (!ReadString(r, keep))
            return false;
    // Line numbers, local variables and upvalue names each still need a count, so three zeros take
    // their place.
    if (strip) {
        WriteZeroCount(out);
        WriteZeroCount(out);
        WriteZeroCount(out);
    }
    return true;
}

// Rewrites a whole dump (header and main function); false when it is not one this library made.
static bool RewriteDump(const uint8_t *dump, size_t size, std::string &out, const char *source, bool strip)
{
    // Byte 4 is the Lua version, 5.2, and byte 5 the format. The bytes that follow give the byte
    // order and the type sizes, which must suit this build.
    if (size < DUMP_HEADER || memcmp(dump, LUA_SIGNATURE, 4) || dump[4] != 0x52 || dump[5] != 0)
        return false;
    DumpReader r{dump + DUMP_HEADER, dump + size, dump[7], dump[8], dump[9], dump[10]};
    if (dump[6] != 1 || r.instrSize != 4 || r.numberSize != sizeof(lua_Number))
        return false;
    out.assign((const char *)dump, DUMP_HEADER);
    // The walk must end exactly at the last byte, so a dump with anything behind it is refused.
    return CopyFunction(r, out, source, strip, 0) && r.p == r.end;
}

static int DumpWriter(lua_State *, const void *p, size_t size, void *ud)
{
    ((std::string *)ud)->append((const char *)p, size);
    return 0;
}

static void PutInt32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out += (char)((v >> (8 * i)) & 0xFF);
}

static uint32_t GetInt32(const char *p)
{
    const uint8_t *b = (const uint8_t *)p;
    // The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
    // run into the sign bit of an int.
    return b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
}

// Returns the size of the block in *out, or 0 on failure. The block has no terminator, so the
// caller must keep that size.
int lua_compile(lua_State *L, const char *text, char **out, int debug)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!L || !text)
        return 0;
    int top = lua_gettop(L);
    // "=?" is only a placeholder name, since luaL_loadbinary puts its own chunk name in place.
    // Resetting the stack also discards the compiler's message.
    if (luaL_loadbufferx(L, text, strlen(text), "=?", "t") != LUA_OK) {
        lua_settop(L, top);
        return 0;
    }
    std::string dump, rewritten;
    lua_dump(L, DumpWriter, &dump);
    lua_settop(L, top);
    // The limit keeps the whole chunk, 12 header bytes included, within the int that is returned.
    if (!RewriteDump((const uint8_t *)dump.data(), dump.size(), rewritten, nullptr, !debug) ||
        rewritten.size() > 0x7FFFFFF0u - CHUNK_HEADER)
        return 0;
    std::string chunk(CHUNK_MAGIC, 4);
    PutInt32(chunk, CHUNK_VERSION);
    PutInt32(chunk, (uint32_t)rewritten.size());
    chunk += rewritten;
    *out = (char *)malloc(chunk.size());
    if (!*out)
        return 0;
    memcpy(*out, chunk.data(), chunk.size());
    return (int)chunk.size();
}

int luaL_loadbinary(lua_State *L, const char *chunk, size_t size, const char *chunkname)
{
    if (!chunkname)
        chunkname = "=?";
    std::string rewritten;
    // The stored size must match exactly: a 112-byte chunk has to say 100. The given name replaces
    // the source in every function, even in a stripped chunk, so messages can name the script.
    if (!chunk || size < CHUNK_HEADER || memcmp(chunk, CHUNK_MAGIC, 4) || GetInt32(chunk + 4) != CHUNK_VERSION ||
        GetInt32(chunk + 8) != size - CHUNK_HEADER ||
        !RewriteDump((const uint8_t *)chunk + CHUNK_HEADER, size - CHUNK_HEADER, rewritten, chunkname, false)) {
        lua_pushfstring(L, "%s: not a precompiled chunk", chunkname);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbufferx(L, rewritten.data(), rewritten.size(), chunkname, "b");
}
