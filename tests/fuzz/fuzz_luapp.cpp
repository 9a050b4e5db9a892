// The script preprocessor: directives, nesting, includes through the file hook (an include
// of "fuzz.lua" reads the input itself), then the symbol query.
#include "filesystem.h"
#include "fuzz_support.h"
#include "luaext.h"
#include <lua.hpp>
#include <string>
#include <sys/stat.h>

static void *Fuzz_LoadScript(const char *name, int *length)
{
    std::string path = std::string("scripts/") + name;
    return FS_LoadFile(path.c_str(), length);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    static lua_State *L;
    if (!L) {
        mkdir((Fuzz_GameFolder() + "/scripts").c_str(), 0755);
        lua_setfileiofn(Fuzz_LoadScript, FS_FreeFile);
        L = luaL_newstate();
    }
    Fuzz_WriteGameFile("scripts/fuzz.lua", data, size);
    std::string text(reinterpret_cast<const char *>(data), size);
    char *out = nullptr;
    if (lua_preprocessor(L, text.c_str(), &out) == 0)
        (void)lua_preprocessor_defined(L, "DEBUG");
    lua_free(out);
    lua_preprocessor_clear(L);
    lua_settop(L, 0);
    return 0;
}
