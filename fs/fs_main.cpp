// Start-up and shut-down of the one PhysicsFS instance, the search path and the game directory.
#include "fs_local.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <physfs.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

FsState fsState;

void FS_Printf(const char *fmt, ...)
{
    if (!fsState.callbacks.Con_PrintfNoRedraw)
        return;
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    fsState.callbacks.Con_PrintfNoRedraw("%s", text);
}

void FS_ShowDiskIcon()
{
    static bool secondFrame;
    if (fsState.callbacks.SCR_SetDiskIcon)
        fsState.callbacks.SCR_SetDiskIcon(secondFrame);
    secondFrame = !secondFrame;
}

static const char *FS_PhysfsError()
{
    return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
}

static bool FS_IsPackageName(const char *name)
{
    size_t length = strlen(name);
    return length > 4 && strcasecmp(name + length - 4, ".kpk") == 0;
}

// Later names first, so that a package named after another ("pak1" after "pak0") overrides it.
static bool FS_PackageSearchedFirst(const std::string &a, const std::string &b)
{
    int order = strcasecmp(a.c_str(), b.c_str());
    if (order == 0)
        order = strcmp(a.c_str(), b.c_str());
    return order > 0;
}

// Appends a game folder's packages and then the folder itself to the search path.
static bool FS_MountGameFolder(const std::string &folder)
{
    std::vector<std::string> packages;
    if (DIR *dir = opendir(folder.c_str())) {
        while (struct dirent *entry = readdir(dir)) {
            struct stat info;
            std::string path = folder + "/" + entry->d_name;
            if (FS_IsPackageName(entry->d_name) && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                packages.push_back(entry->d_name);
        }
        closedir(dir);
    }
    std::sort(packages.begin(), packages.end(), FS_PackageSearchedFirst);

    for (const std::string &package : packages) {
        std::string path = folder + "/" + package;
        if (!PHYSFS_mount(path.c_str(), nullptr, 1)) {
            FS_Printf("^3FS_Startup: cannot mount package \"%s\": %s\n", path.c_str(), FS_PhysfsError());
            continue;
        }
        if (fsState.debug)
            FS_Printf("FS_Startup: added package \"%s\"\n", path.c_str());
    }
    if (!PHYSFS_mount(folder.c_str(), nullptr, 1)) {
        FS_Printf("^1FS_Startup: cannot mount \"%s\": %s\n", folder.c_str(), FS_PhysfsError());
        return false;
    }
    if (fsState.debug)
        FS_Printf("FS_Startup: added directory \"%s\"\n", folder.c_str());
    return true;
}

// The real absolute path of a game folder of the base directory, found without regard to case.
static bool FS_FindGameFolder(const std::string &baseDir, const char *name, std::string *realPath)
{
    std::string clean, resolved;
    if (!FS_CleanPath(name, &clean, false)) {
        FS_Printf("^1FS_Startup: game directory \"%s\" is not a relative path\n", name);
        return false;
    }
    char real[PATH_MAX];
    if (!FS_ResolveReal(baseDir, clean, &resolved) || !realpath((baseDir + "/" + resolved).c_str(), real) ||
        !FS_IsRealDirectory(real)) {
        FS_Printf("^1FS_Startup: game directory \"%s\" not found in \"%s\"\n", name, baseDir.c_str());
        return false;
    }
    *realPath = real;
    return true;
}

static std::string fs_baseDirectory;

void FS_SetBaseDirectory(const char *dir)
{
    fs_baseDirectory = dir ? dir : "";
}

bool FS_Startup(const char *modDir, FsCallbacks *callbacks, bool debug)
{
    if (fsState.started || !callbacks || callbacks->size != int32_t(sizeof(FsCallbacks)))
        return false;
    fsState.callbacks = *callbacks;
    fsState.debug = debug;

    char cwd[PATH_MAX];
    if (!fs_baseDirectory.empty()) {
        snprintf(cwd, sizeof(cwd), "%s", fs_baseDirectory.c_str());
    } else if (!getcwd(cwd, sizeof(cwd))) {
        FS_Printf("^1FS_Startup: cannot read the current directory\n");
        return false;
    }
    std::string baseFolder, modFolder;
    if (!FS_FindGameFolder(cwd, "base", &baseFolder))
        return false;
    if (modDir && *modDir) {
        if (!FS_FindGameFolder(cwd, modDir, &modFolder))
            return false;
        if (modFolder == baseFolder)
            modFolder.clear();
    }

    if (!PHYSFS_init(nullptr)) {
        FS_Printf("^1FS_Startup: PhysicsFS: %s\n", FS_PhysfsError());
        return false;
    }
    // Game data may be linked in from elsewhere; ".." stays refused by the path rules.
    PHYSFS_permitSymbolicLinks(1);
    const std::string &writeFolder = modFolder.empty() ? baseFolder : modFolder;
    bool mounted = (modFolder.empty() || FS_MountGameFolder(modFolder)) && FS_MountGameFolder(baseFolder);
    // The write directory is one of the mounted game folders, so what is written can be read back.
    if (mounted && !PHYSFS_setWriteDir(writeFolder.c_str())) {
        FS_Printf("^1FS_Startup: cannot write to \"%s\": %s\n", writeFolder.c_str(), FS_PhysfsError());
        mounted = false;
    }
    if (!mounted) {
        PHYSFS_deinit();
        return false;
    }
    if (debug)
        FS_Printf("FS_Startup: write directory \"%s\"\n", writeFolder.c_str());

    fsState.baseDir = cwd;
    fsState.gameDir = writeFolder;
    FS_ForgetListings();
    fsState.started = true;
    return true;
}

void FS_Shutdown()
{
    if (!fsState.started)
        return;
    if (int open = FS_CloseAllFiles())
        FS_Printf("^3FS_Shutdown: closed %d files left open\n", open);
    FS_ForgetListings();
    PHYSFS_deinit();
    fsState.started = false;
    fsState.baseDir.clear();
    fsState.gameDir.clear();
    // The callbacks stay: FS_FreeFile may still release a buffer handed out before.
}

void FS_ListSearchPaths()
{
    if (!fsState.started)
        return;
    FS_Printf("Current search path:\n");
    char **paths = PHYSFS_getSearchPath();
    if (!paths)
        return;
    for (char **path = paths; *path; path++)
        FS_Printf("%s\n", *path);
    PHYSFS_freeList(paths);
    FS_Printf("Write directory: %s\n", fsState.gameDir.c_str());
}

void FS_GetGameDir(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // With the separator at the end: callers append file names directly (the movie capture does).
    if (fsState.started)
        snprintf(buffer, size_t(size), "%s/", fsState.gameDir.c_str());
    else
        buffer[0] = 0;
}
