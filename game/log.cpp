// Log file with start and shut-down banners; every call is a no-op while logging is off.
#include "log.h"
#include "engine.h"
#include "mem.h"
#include "platform.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

// Writes a text log beside the program and flushes after each write, so what was logged is not
// lost in the stdio buffer if the process dies. Log_Open creates the file and the one format
// buffer that the printf-style calls share; until it succeeds, the writing calls do nothing.
// Log_Close adds the end banner and releases both.
static const int LOG_BUFFER_SIZE = 8192;
static FILE *logFile;
static char *logBuffer;

static const char LOG_RULE[] = "=================================================================";

static void Log_TimeText(char *out, size_t size)
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // strftime returns 0 when the text does not fit and leaves the buffer undefined, so it is made
    // an empty string.
    if (!strftime(out, size, "%H:%M:%S %d/%B/%Y %A", &local))
        out[0] = 0;
}

void Log_Open()
{
    if (!gv.logEnabled)
        return;
    if (!logBuffer)
        logBuffer = (char *)calloc(1, LOG_BUFFER_SIZE);
    // Beside the program, wherever it was started from; no length limit on the path.
    std::string path = std::string(Sys_InstallDirectory()) + "/Dravikon.log";
    // Mode "w" empties the log of the previous run.
    logFile = fopen(path.c_str(), "w");
    if (!logFile)
        return;
    char when[128];
    Log_TimeText(when, sizeof(when));
    fprintf(logFile, "%s\n\tDravikon started at %s \n%s\n", LOG_RULE, when, LOG_RULE);
    fflush(logFile);
}

void Log_Close()
{
    if (gv.logEnabled && logFile) {
        char when[128];
        Log_TimeText(when, sizeof(when));
        fprintf(logFile, "%s\n\tDravikon shutdown at %s \n%s", LOG_RULE, when, LOG_RULE);
        fclose(logFile);
        logFile = nullptr;
    }
    // Runs even when no file was opened; the null lets a later Log_Open allocate again.
    free(logBuffer);
    logBuffer = nullptr;
}

void Log_WriteText(const char *text)
{
    if (!gv.logEnabled || !logFile || !text)
        return;
    fputs(text, logFile);
    fflush(logFile);
}

static void Log_VPrint(const char *prefix, const char *fmt, va_list ap)
{
    // Callers have already checked the file and the buffer. Text beyond 8191 characters is cut;
    // the prefix is written separately and does not count.
    vsnprintf(logBuffer, LOG_BUFFER_SIZE, fmt, ap);
    if (prefix)
        fputs(prefix, logFile);
    fputs(logBuffer, logFile);
    fflush(logFile);
}

void Log_Printf(const char *fmt, ...)
{
    if (!gv.logEnabled || !logFile || !logBuffer)
        return;
    va_list ap;
    va_start(ap, fmt);
    Log_VPrint(nullptr, fmt, ap);
    va_end(ap);
}

void Log_PrintfLevel(int level, const char *fmt, ...)
{
    if (!gv.logEnabled || !logFile || !logBuffer)
        return;
    static const char *const prefixes[] = {nullptr, "WARNING: ", "ERROR: ", "SYS_MESSAGE: ",
                                           "\n\n---------- SYS_ERROR ----------\n"};
    // A level outside the table is logged without a prefix.
    const char *prefix = level >= 0 && level <= LOG_SYS_ERROR ? prefixes[level] : nullptr;
    va_list ap;
    va_start(ap, fmt);
    Log_VPrint(prefix, fmt, ap);
    va_end(ap);
}
