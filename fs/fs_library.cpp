// Loading the engine's libraries (renderer, game, client) from the search path with dlopen.
#include "fs_local.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <dlfcn.h>
#include <link.h>
#include <physfs.h>

FsLibrary FS_LoadLibrary(const char *fileName)
{
    FsLibrary library;
    memset(&library, 0, sizeof(library));
    std::string clean, name;
    if (!fsState.started || !FS_CleanPath(fileName, &clean, false))
        return library;
    // The engine names its libraries as on Windows; here they are built with the same name in ".so".
    if (clean.size() > 4 && strcasecmp(clean.c_str() + clean.size() - 4, ".dll") == 0)
        clean.replace(clean.size() - 4, 4, ".so");
    std::string realPath;
    if (FS_ResolveRead(clean, &name)) {
        const char *realDir = PHYSFS_getRealDir(name.c_str());
        if (!realDir || !FS_IsRealDirectory(realDir)) {
            FS_Printf("^1FS_LoadLibrary: \"%s\" is inside package \"%s\" and cannot be loaded\n", name.c_str(),
                      realDir ? realDir : "?");
            return library;
        }
        realPath = FS_JoinPath(realDir, name);
    } else if (FS_ResolveReal(fsState.baseDir, clean, &name)) {
        // The engine's own libraries (the renderer) sit beside the program, not in a game folder.
        realPath = FS_JoinPath(fsState.baseDir, name);
    } else {
        FS_Printf("^1FS_LoadLibrary: \"%s\" not found\n", clean.c_str());
        return library;
    }
    void *handle = dlopen(realPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        FS_Printf("^1FS_LoadLibrary: %s\n", dlerror());
        return library;
    }
    library.loaded = 1;
    library.handle = handle;
    // For reading only; a longer path is cut, the handle is what counts.
    snprintf(library.path, sizeof(library.path), "%s", realPath.c_str());
    return library;
}

// Works after FS_Shutdown too: the library stays loaded until FS_FreeLibrary.
void *FS_GetProcAddress(FsLibrary library, const char *name)
{
    if (!library.loaded || !library.handle || !name)
        return nullptr;
    return dlsym(library.handle, name);
}

void *FS_GetOwnProcAddress(FsLibrary library, const char *name)
{
    void *symbol = FS_GetProcAddress(library, name);
    if (!symbol)
        return nullptr;
    // dlsym also finds what the library's dependencies define; keep only what lies in the library
    // itself, telling the objects apart by their load addresses.
    struct link_map *map = nullptr;
    Dl_info own, found;
    if (dlinfo(library.handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(map->l_ld, &own) ||
        !dladdr(symbol, &found) || found.dli_fbase != own.dli_fbase)
        return nullptr;
    return symbol;
}

bool FS_LibraryHolds(FsLibrary library, const void *address)
{
    if (!library.loaded || !library.handle || !address)
        return false;
    struct link_map *map = nullptr;
    Dl_info own, found;
    return dlinfo(library.handle, RTLD_DI_LINKMAP, &map) == 0 && map && dladdr(map->l_ld, &own) &&
           dladdr(address, &found) && found.dli_fbase == own.dli_fbase;
}

bool FS_FreeLibrary(FsLibrary library)
{
    if (!library.loaded || !library.handle)
        return false;
    return dlclose(library.handle) == 0;
}
