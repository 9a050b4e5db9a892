// The file-system library: game data, configuration, saves, packages and libraries.
// Shared by the main program and the renderer; one instance per process.
#pragma once
#include <cstdint>

struct FsCallbacks;

// Paths use "\" or "/" as separator and are relative to the game directory.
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

bool FS_Startup(const char *modDir, FsCallbacks *callbacks, bool debug);
void FS_Shutdown();

FsResourceModule *FS_LoadResourceLibrary();
void FS_FreeResourceLibrary();
// NULL when the module has no such resource.
const FsResource *FS_FindResource(const FsResourceModule *module, int type, int id);

FsLibrary FS_LoadLibrary(const char *fileName);
void *FS_GetProcAddress(FsLibrary library, const char *name);
// Only symbols the library itself defines (not those it imports), NULL otherwise.
void *FS_GetOwnProcAddress(FsLibrary library, const char *name);
bool FS_FreeLibrary(FsLibrary library);

bool FS_FileExists(const char *path);
void *FS_LoadFile(const char *path, int *length);
void FS_FreeFile(void *buffer);
const char *FS_ParseFile(const char *pos, char *token /* 256 bytes */, int *line);

FsFile *FS_OpenFile(const char *path, int mode);
void FS_CloseFile(FsFile *file);
int FS_ReadFile(FsFile *file, void *buffer, int length);
int FS_WriteFile(FsFile *file, const void *buffer, int length);
int FS_SeekFile(FsFile *file, int offset, int origin);
int FS_TellFile(FsFile *file);
int FS_GetChar(FsFile *file); // 0xFF at end of file

bool FS_DeleteFile(const char *path);
bool FS_RenameFile(const char *oldPath, const char *newPath);
void FS_GetGameDir(char *buffer, int size);
// Newest file in `directory` matching `pattern` (at most `maxName` - 1 characters);
// copies its name to *(char**)result when that is not NULL. Returns 1 when found, else 0.
intptr_t FS_GetLatestFileName(const char *directory, const char *pattern, int maxName, void *result);
uint16_t FS_PackageChecksum(const char *packagePath);
void FS_ListSearchPaths();
