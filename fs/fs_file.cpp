// Files: whole-file loading, open/read/write/seek, existence, delete and rename.
#include "fs_local.h"

#include <climits>
#include <cstdio>
#include <unordered_set>

#include <physfs.h>
#include <sys/stat.h>

// A file of the search path (PhysicsFS), or a real file outside it (a library's own file).
struct FsFile {
    PHYSFS_File *handle;
    bool writing;
    FILE *real;
};

// Every handle given out and not yet closed: a handle that is not here (closed, or from before
// FS_Shutdown) is refused instead of being used.
static std::unordered_set<FsFile *> fs_openFiles;

static FsFile *FS_CheckFile(FsFile *file)
{
    return file && fs_openFiles.count(file) ? file : nullptr;
}

// A file (not a folder) of the search path, under the name PhysicsFS knows it by.
static bool FS_ResolveReadFile(const char *path, std::string *name)
{
    std::string clean;
    PHYSFS_Stat info;
    if (!fsState.started || !FS_CleanPath(path, &clean, false))
        return false;
    // The name as given is the common case: one search of the path answers both questions.
    if (PHYSFS_stat(clean.c_str(), &info)) {
        *name = clean;
        return info.filetype != PHYSFS_FILETYPE_DIRECTORY;
    }
    return FS_ResolveRead(clean, name) && PHYSFS_stat(name->c_str(), &info) &&
           info.filetype != PHYSFS_FILETYPE_DIRECTORY;
}

// A path of the write directory with the case of what already exists there.
static bool FS_ResolveWrite(const char *path, std::string *name, bool *exists)
{
    std::string clean;
    if (!fsState.started || !FS_CleanPath(path, &clean, false))
        return false;
    *exists = FS_ResolveReal(fsState.gameDir, clean, name);
    return true;
}

static bool FS_IsRealFile(const std::string &name)
{
    struct stat info;
    return lstat(FS_JoinPath(fsState.gameDir, name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

static bool FS_MakeParent(const std::string &name)
{
    size_t slash = name.rfind('/');
    return slash == std::string::npos || PHYSFS_mkdir(name.substr(0, slash).c_str());
}

FsFile *FS_OpenFile(const char *path, int mode)
{
    std::string name;
    PHYSFS_File *handle = nullptr;
    if (mode == FS_MODE_READ) {
        if (!FS_ResolveReadFile(path, &name))
            return nullptr;
        handle = PHYSFS_openRead(name.c_str());
        if (handle)
            FS_ShowDiskIcon();
    } else if (mode == FS_MODE_WRITE_TEXT || mode == FS_MODE_WRITE_BINARY) {
        // Text and binary are written alike: Linux translates no line ends.
        bool exists;
        if (!FS_ResolveWrite(path, &name, &exists))
            return nullptr;
        if (FS_MakeParent(name))
            handle = PHYSFS_openWrite(name.c_str());
        FS_ForgetListings();
    }
    if (!handle)
        return nullptr;
    FsFile *file = new FsFile{handle, mode != FS_MODE_READ, nullptr};
    fs_openFiles.insert(file);
    return file;
}

FsFile *FS_OpenLibraryFile(FsLibrary library)
{
    if (!fsState.started || !library.loaded || !library.path[0])
        return nullptr;
    FILE *real = fopen(library.path, "rb");
    if (!real)
        return nullptr;
    FsFile *file = new FsFile{nullptr, false, real};
    fs_openFiles.insert(file);
    FS_ShowDiskIcon();
    return file;
}

// The length and position of either kind of file; -1 on failure.
static int64_t FS_Length(FsFile *file)
{
    if (!file->real)
        return PHYSFS_fileLength(file->handle);
    struct stat info;
    return fstat(fileno(file->real), &info) == 0 ? int64_t(info.st_size) : -1;
}

static int64_t FS_Tell(FsFile *file)
{
    return file->real ? int64_t(ftello(file->real)) : int64_t(PHYSFS_tell(file->handle));
}

static int64_t FS_Read(FsFile *file, void *buffer, size_t length)
{
    if (file->real)
        return int64_t(fread(buffer, 1, length, file->real));
    return PHYSFS_readBytes(file->handle, buffer, PHYSFS_uint64(length));
}

static void FS_Close(FsFile *file)
{
    if (file->real)
        fclose(file->real);
    else if (!PHYSFS_close(file->handle))
        FS_Printf("^1FS_CloseFile: %s\n", PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    fs_openFiles.erase(file);
    delete file;
}

void FS_CloseFile(FsFile *file)
{
    if (FS_CheckFile(file))
        FS_Close(file);
}

int FS_CloseAllFiles()
{
    int count = int(fs_openFiles.size());
    while (!fs_openFiles.empty())
        FS_Close(*fs_openFiles.begin());
    return count;
}

int FS_ReadFile(FsFile *file, void *buffer, int length)
{
    file = FS_CheckFile(file);
    if (!file || file->writing || !buffer || length <= 0)
        return 0;
    int64_t count = FS_Read(file, buffer, size_t(length));
    return count > 0 ? int(count) : 0;
}

int FS_WriteFile(FsFile *file, const void *buffer, int length)
{
    file = FS_CheckFile(file);
    if (!file || !file->writing || !buffer || length <= 0)
        return 0;
    PHYSFS_sint64 count = PHYSFS_writeBytes(file->handle, buffer, PHYSFS_uint64(length));
    return count > 0 ? int(count) : 0;
}

int FS_SeekFile(FsFile *file, int offset, int origin)
{
    file = FS_CheckFile(file);
    if (!file)
        return -1;
    int64_t length = FS_Length(file);
    int64_t from;
    if (origin == FS_SEEK_SET)
        from = 0;
    else if (origin == FS_SEEK_CUR)
        from = FS_Tell(file);
    else if (origin == FS_SEEK_END)
        from = length;
    else
        return -1;
    // Within the file only: a zip entry cannot seek past its end, so neither can a loose file.
    int64_t position = from + offset;
    if (from < 0 || length < 0 || position < 0 || position > length)
        return -1;
    if (file->real)
        return fseeko(file->real, off_t(position), SEEK_SET) == 0 ? 0 : -1;
    return PHYSFS_seek(file->handle, PHYSFS_uint64(position)) ? 0 : -1;
}

int FS_TellFile(FsFile *file)
{
    file = FS_CheckFile(file);
    if (!file)
        return -1;
    int64_t position = FS_Tell(file);
    return position < 0 ? -1 : position > INT_MAX ? INT_MAX : int(position);
}

int FS_GetChar(FsFile *file)
{
    file = FS_CheckFile(file);
    unsigned char c;
    if (!file || file->writing || FS_Read(file, &c, 1) != 1)
        return 0xFF;
    return c;
}

void *FS_LoadFile(const char *path, int *length)
{
    if (length)
        *length = 0;
    std::string name;
    if (!fsState.callbacks.Mem_Alloc || !FS_ResolveReadFile(path, &name))
        return nullptr;
    PHYSFS_File *handle = PHYSFS_openRead(name.c_str());
    if (!handle)
        return nullptr;
    PHYSFS_sint64 size = PHYSFS_fileLength(handle);
    if (size < 0 || size >= INT_MAX) {
        FS_Printf("^1FS_LoadFile: \"%s\" has no length that fits\n", name.c_str());
        PHYSFS_close(handle);
        return nullptr;
    }
    unsigned char *buffer = static_cast<unsigned char *>(fsState.callbacks.Mem_Alloc(unsigned(size) + 1));
    if (!buffer) {
        PHYSFS_close(handle);
        return nullptr;
    }
    FS_ShowDiskIcon();
    PHYSFS_sint64 count = PHYSFS_readBytes(handle, buffer, PHYSFS_uint64(size));
    PHYSFS_close(handle);
    if (count != size) {
        FS_Printf("^1FS_LoadFile: cannot read \"%s\"\n", name.c_str());
        if (fsState.callbacks.Mem_Free)
            fsState.callbacks.Mem_Free(buffer);
        return nullptr;
    }
    buffer[size] = 0;
    if (length)
        *length = int(size);
    return buffer;
}

void FS_FreeFile(void *buffer)
{
    if (buffer && fsState.callbacks.Mem_Free)
        fsState.callbacks.Mem_Free(buffer);
}

bool FS_FileExists(const char *path)
{
    std::string name;
    return FS_ResolveReadFile(path, &name);
}

bool FS_DeleteFile(const char *path)
{
    std::string name;
    bool exists;
    if (!FS_ResolveWrite(path, &name, &exists) || !exists || !FS_IsRealFile(name))
        return false;
    bool deleted = PHYSFS_delete(name.c_str()) != 0;
    FS_ForgetListings();
    return deleted;
}

bool FS_RenameFile(const char *oldPath, const char *newPath)
{
    std::string oldName, newName;
    bool oldExists, newExists;
    if (!FS_ResolveWrite(oldPath, &oldName, &oldExists) || !oldExists || !FS_IsRealFile(oldName) ||
        !FS_ResolveWrite(newPath, &newName, &newExists))
        return false;
    // A new name that differs only in case names the same file: give it the new name's case.
    if (newName == oldName) {
        std::string given;
        FS_CleanPath(newPath, &given, false);
        size_t slash = newName.rfind('/');
        newName = newName.substr(0, slash == std::string::npos ? 0 : slash + 1) + given.substr(given.rfind('/') + 1);
    }
    // PhysicsFS has no rename; rename(2) on the real paths replaces an existing new file.
    bool renamed = FS_MakeParent(newName) && rename(FS_JoinPath(fsState.gameDir, oldName).c_str(),
                                                    FS_JoinPath(fsState.gameDir, newName).c_str()) == 0;
    FS_ForgetListings();
    return renamed;
}
