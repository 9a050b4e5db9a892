// Questions about folders and packages: the newest file of a pattern, package checksums.
#include "fs_local.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <physfs.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Nanoseconds since the epoch: loose files from the disk (saves a second apart or less must still
// order), files inside packages from PhysicsFS, to the second.
static int64_t FS_ModifiedTime(const std::string &name, const PHYSFS_Stat &info)
{
    const char *realDir = PHYSFS_getRealDir(name.c_str());
    struct stat disk;
    if (realDir && FS_IsRealDirectory(realDir) && stat(FS_JoinPath(realDir, name).c_str(), &disk) == 0)
        return int64_t(disk.st_mtim.tv_sec) * 1000000000 + disk.st_mtim.tv_nsec;
    return info.modtime * 1000000000;
}

intptr_t FS_GetLatestFileName(const char *directory, const char *pattern, int maxName, void *result)
{
    std::string clean, dir;
    if (!fsState.started || !FS_CleanPath(directory ? directory : "", &clean, true) || !FS_ResolveRead(clean, &dir))
        return 0;
    char **names = PHYSFS_enumerateFiles(dir.c_str());
    if (!names)
        return 0;
    // Among files of the same time the first by name wins (PhysicsFS lists them sorted).
    std::string newest;
    int64_t newestTime = 0;
    for (char **name = names; *name; name++) {
        std::string path = FS_JoinPath(dir, *name);
        PHYSFS_Stat info;
        if (!FS_MatchWildcard(pattern ? pattern : "*", *name) || !PHYSFS_stat(path.c_str(), &info) ||
            info.filetype == PHYSFS_FILETYPE_DIRECTORY)
            continue;
        int64_t time = FS_ModifiedTime(path, info);
        if (newest.empty() || time > newestTime) {
            newest = *name;
            newestTime = time;
        }
    }
    PHYSFS_freeList(names);
    if (newest.empty())
        return 0;

    char *buffer = result ? *static_cast<char **>(result) : nullptr;
    if (buffer && maxName > 0) {
        size_t length = std::min(newest.size(), size_t(maxName) - 1);
        memcpy(buffer, newest.data(), length);
        buffer[length] = 0;
    }
    return 1;
}

// The real file a package path names: relative to the base directory ("base\pure0.kpk"), else
// relative to the game directory when it is a loose file of the search path.
static bool FS_FindPackageFile(const char *packagePath, std::string *realPath)
{
    std::string clean, name;
    if (!FS_CleanPath(packagePath, &clean, false))
        return false;
    if (FS_ResolveReal(fsState.baseDir, clean, &name)) {
        *realPath = FS_JoinPath(fsState.baseDir, name);
        return true;
    }
    const char *realDir = FS_ResolveRead(clean, &name) ? PHYSFS_getRealDir(name.c_str()) : nullptr;
    if (!realDir || !FS_IsRealDirectory(realDir))
        return false;
    *realPath = FS_JoinPath(realDir, name);
    return true;
}

uint16_t FS_PackageChecksum(const char *packagePath)
{
    std::string realPath;
    if (!fsState.started || !fsState.callbacks.Com_CrcBlock || !FS_FindPackageFile(packagePath, &realPath))
        return 0;
    int fd = open(realPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    uint16_t crc = 0;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= INT_MAX) {
        if (info.st_size == 0) {
            static const unsigned char none = 0;
            crc = fsState.callbacks.Com_CrcBlock(&none, 0);
        } else {
            // Mapped, not copied: packages are the largest files the game has.
            void *data = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                crc = fsState.callbacks.Com_CrcBlock(data, int(info.st_size));
                munmap(data, size_t(info.st_size));
            }
        }
    }
    close(fd);
    return crc;
}
