// Publishing stand-in: one line per published result, appended to a file of the game
// directory through the file-system library.
#include "inet.h"
#include "filesystem.h"
#include "gameapi.h"
#include <cstdio>
#include <cstring>

static const char INET_RESULTS_FILE[] = "published.txt";

static GameImports *inetImports;
// Allocated through the table at start-up and given back at shut-down, as a library that
// lives on the engine's memory services would.
static char *inetFileName;

void INET_Startup(GameImports *imports)
{
    inetImports = imports;
    inetFileName = imports->Mem_CopyString(INET_RESULTS_FILE);
}

// A text field of the line: tabs and line ends would split the record.
static void INET_CleanField(char *dest, size_t size, const char *text)
{
    snprintf(dest, size, "%s", text ? text : "");
    for (char *p = dest; *p; p++)
        if (*p == '\t' || *p == '\n' || *p == '\r')
            *p = ' ';
}

void INET_Publish(const PublishRecord *record)
{
    if (!inetImports || !inetFileName || !record)
        return;
    char game[256], level[256], line[700];
    INET_CleanField(game, sizeof(game), record->game);
    INET_CleanField(level, sizeof(level), record->level);
    int length = snprintf(line, sizeof(line), "%s\t%d\t%s\t%d\t%d\t%u\t%u\t%u\n", game, (int)record->a, level,
                          (int)record->b, (int)record->c, (unsigned)record->gameinfoCrc,
                          (unsigned)record->pure0Checksum, (unsigned)record->pure1Checksum);
    if (length < 0 || length >= (int)sizeof(line))
        length = (int)strlen(line);

    // The file-system library has no append mode: rewrite what is there, then the new line.
    int oldLength = 0;
    bool exists = FS_FileExists(inetFileName);
    void *old = exists ? FS_LoadFile(inetFileName, &oldLength) : nullptr;
    bool written = false;
    // An existing file that cannot be read is left alone rather than overwritten.
    FsFile *file = exists && !old ? nullptr : FS_OpenFile(inetFileName, FS_MODE_WRITE_TEXT);
    if (file) {
        written = (oldLength <= 0 || FS_WriteFile(file, old, oldLength) == oldLength) &&
                  FS_WriteFile(file, line, length) == length;
        FS_CloseFile(file);
    }
    if (old)
        FS_FreeFile(old);
    if (!written)
        inetImports->Con_Printf("^1Couldn't record the published result in %s\n", inetFileName);
}

void INET_Shutdown()
{
    if (!inetImports)
        return;
    inetImports->Mem_FreeString(&inetFileName);
    inetImports = nullptr;
}
