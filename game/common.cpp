// Formatting routines and the default-extension routine for paths.
#include "common.h"
#include "console.h"
#include "filesystem.h"
#include "log.h"
#include "sys_main.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Each formatting routine writes to a static buffer of its own, so a later call overwrites the
// earlier text and none may run on two threads at once. The path and comparison helpers keep no
// state. A null format ends in Sys_Error.
static char vaBuffer[2048];
static char debugBuffer[2048];
static char safeBuffer[32000];

const char *va(const char *fmt, ...)
{
    if (!fmt)
        Sys_Error("va: NULL format\n");
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(vaBuffer, sizeof(vaBuffer), fmt, ap);
    va_end(ap);
    return vaBuffer;
}

void debug_printf(const char *fmt, ...)
{
    if (!fmt)
        Sys_Error("debug_printf: NULL format\n");
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(debugBuffer, sizeof(debugBuffer), fmt, ap);
    va_end(ap);
    Log_Printf("DEBUG: %s", debugBuffer);
}

void safe_sprintf(char *dest, int size, const char *fmt, ...)
{
    if (!fmt)
        Sys_Error("safe_sprintf: NULL fmt\n");
    va_list ap;
    va_start(ap, fmt);
    int length = vsnprintf(safeBuffer, sizeof(safeBuffer), fmt, ap);
    va_end(ap);
    // Passing the big buffer is fatal, whereas a destination that is too small merely gets a cut
    // text and a report.
    if (length < 0 || length >= (int)sizeof(safeBuffer))
        Sys_Error("safe_sprintf: overflowed bigbuffer");
    if (length >= size) {
        Con_Printf("safe_sprintf: overflow of %i in %i\n", length, size);
        if (size <= 0)
            return; // no room even for the terminator
        // Ten characters for a size of 8 leave length at 7, with the terminator in dest[7].
        length = size - 1;
    }
    memcpy(dest, safeBuffer, (size_t)length);
    dest[length] = 0;
}

void Com_AddExtension(char *path, const char *ext)
{
    size_t length = strlen(path);
    // The first character is not tested: a leading dot names the file, it is no extension.
    for (size_t i = length; i > 1; i--) {
        char c = path[i - 1];
        if (c == '/' || c == '\\')
            break;
        // "maps/e1" gets the extension, "maps/e1.x" keeps its own, and "a.b/e1" gets it because
        // the slash ends the search first.
        if (c == '.')
            return;
    }
    strcat(path, ext);
}

bool Com_IsScriptName(const char *name)
{
    char tidy[1024];
    if (!FS_TidyPath(name, tidy, sizeof(tidy)))
        return false; // refused by the file system anyway
    size_t n = strlen(tidy);
    return n >= 4 && !Com_Stricmp(tidy + n - 4, ".cfg");
}

static int Com_LowerAscii(unsigned char c)
{
    // Written out instead of using tolower, whose result depends on the locale.
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int Com_Strnicmp(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        int ca = Com_LowerAscii((unsigned char)a[i]), cb = Com_LowerAscii((unsigned char)b[i]);
        if (ca != cb)
            return ca - cb;
        if (!ca)
            return 0;
    }
    return 0;
}

int Com_Stricmp(const char *a, const char *b)
{
    // The huge count is never reached, since the comparison ends at the terminator.
    return Com_Strnicmp(a, b, (size_t)-1);
}
