// The file-system library: game data, configuration, saves, packages and libraries.
// Shared by the main program and the renderer; one instance per process.
#pragma once
#include <cstdint>

struct FsCallbacks;

// Paths use "\" or "/" as separator and are relative to the game directory. A name not found with
// its case is looked up again without regard to (ASCII) case. Absolute paths, drive letters (any ":")
// and ".." components are refused for reading and writing alike; "." and empty components are dropped.
// Search order: the mod folder's ".kpk" packages, the mod folder, then the same for "base"; packages
// of one folder in descending name order ("pak1.kpk" before "pak0.kpk"). Writes go to the mod folder
// when there is one, else "base". Before FS_Startup and after FS_Shutdown every call that reaches the
// search path fails softly (NULL, false, 0, -1).
enum {
    FS_MODE_READ = 1,
    FS_MODE_WRITE_TEXT = 2,
    FS_MODE_WRITE_BINARY = 3,
};

enum {
    FS_SEEK_SET = 0,
    FS_SEEK_CUR = 1,
    FS_SEEK_END = 2, // an addition: the Ogg Vorbis reader's seek callback asks for it
};

// A loaded module, passed around by value; the engine only reads `loaded`.
struct FsLibrary {
    uint8_t loaded;
    void *handle;
    char path[256];
};

// Resource types of the built-in resource module.
enum {
    FS_RES_BITMAP = 2,
    FS_RES_ICON = 3,
    FS_RES_RAWDATA = 10,
};

// One picture or data block of the resource module; pictures are 32-bit RGBA rows, top first.
struct FsResource {
    int type;
    int id;
    int width;
    int height;
    const uint8_t *data;
    int length;
};

struct FsResourceModule;
struct FsFile;

// False when callbacks->size is not sizeof(FsCallbacks), when "base" (or the mod folder) is not a folder
// of the base directory, or when already started. `debug` prints each mount.
bool FS_Startup(const char *modDir, FsCallbacks *callbacks, bool debug);
// The directory that holds the game folders and the engine's own libraries, for the next
// FS_Startup; NULL (the default) is the current directory.
void FS_SetBaseDirectory(const char *dir);
void FS_Shutdown();

FsResourceModule *FS_LoadResourceLibrary();
void FS_FreeResourceLibrary();
// NULL when the module has no such resource.
const FsResource *FS_FindResource(const FsResourceModule *module, int type, int id);

// A name ending in ".dll" loads the same name ending in ".so"; libraries inside packages are refused.
FsLibrary FS_LoadLibrary(const char *fileName);
void *FS_GetProcAddress(FsLibrary library, const char *name);
// Only symbols the library itself defines (not those it imports), NULL otherwise.
void *FS_GetOwnProcAddress(FsLibrary library, const char *name);
bool FS_FreeLibrary(FsLibrary library);
// The file a library was loaded from, opened for reading (the export reader), wherever it was
// found; NULL when it cannot be opened.
FsFile *FS_OpenLibraryFile(FsLibrary library);
// Whether an address (a function, a datum) lies in the library's own image.
bool FS_LibraryHolds(FsLibrary library, const void *address);

// The path as the library will use it (separators "/", empty and "." parts dropped), cut to fit
// `size`; false (and "") when the library refuses it.
bool FS_TidyPath(const char *path, char *out, int size);

bool FS_FileExists(const char *path);
void *FS_LoadFile(const char *path, int *length);
void FS_FreeFile(void *buffer);
// Adds the line breaks it passes to *line. "//" where a token would begin comments to the line's end;
// a double quote there opens a quoted token. Tokens are cut to 255 characters.
const char *FS_ParseFile(const char *pos, char *token /* 256 bytes */, int *line);

FsFile *FS_OpenFile(const char *path, int mode);
void FS_CloseFile(FsFile *file);
int FS_ReadFile(FsFile *file, void *buffer, int length);
int FS_WriteFile(FsFile *file, const void *buffer, int length);
// 0, or -1 when the position would fall outside the file (0 to its length).
int FS_SeekFile(FsFile *file, int offset, int origin);
int FS_TellFile(FsFile *file);
int FS_GetChar(FsFile *file); // 0xFF at end of file

bool FS_DeleteFile(const char *path);
// Files of the write directory only; an existing new file is replaced.
bool FS_RenameFile(const char *oldPath, const char *newPath);
// The write directory's absolute real path followed by "/", so a file name can be appended directly.
void FS_GetGameDir(char *buffer, int size);
// Newest file in `directory` matching `pattern` (at most `maxName` - 1 characters);
// copies its name to *(char**)result when that is not NULL. Returns 1 when found, else 0.
intptr_t FS_GetLatestFileName(const char *directory, const char *pattern, int maxName, void *result);
// Com_CrcBlock of the package file's bytes; the path is relative to the directory holding the game
// folders ("base\\pure0.kpk"), else to the game directory. 0 when there is no such file.
uint16_t FS_PackageChecksum(const char *packagePath);
void FS_ListSearchPaths();
