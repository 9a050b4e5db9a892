// The system console is the terminal: output mirrored to stdout and the log.
// Not built yet: the splash, the quality and crash windows and the console window itself;
// the choice windows answer their default as batch mode does.
#include "syscon.h"
#include "cmd.h"
#include "engine.h"
#include "log.h"
#include <cstdio>
#include <cstring>

static int sysconLevel;
static bool sysconCloseEnds;
static int qualityState, crashState;

void Splash_Create() {}
void Splash_Close() {}

void QualityWin_Create()
{
    qualityState = 1;
}

int QualityWin_Pump()
{
    // Default answer: the second choice, medium quality.
    if (qualityState == 1) {
        Cbuf_AddText("exec medium_quality.cfg\n");
        qualityState = 3;
    }
    return qualityState;
}

void QualityWin_Close()
{
    qualityState = 0;
}

void CrashWin_Create()
{
    crashState = 1;
}

int CrashWin_Pump()
{
    // Default answer: the first choice, normal mode.
    if (crashState == 1)
        crashState = 2;
    return crashState;
}

void CrashWin_Close()
{
    crashState = 0;
}

void SysCon_Create(bool shown)
{
    sysconLevel = shown ? 1 : 0;
    sysconCloseEnds = true;
}

void SysCon_Destroy()
{
    sysconLevel = 0;
}

void SysCon_Show(int level, bool closeEndsProgram)
{
    sysconCloseEnds = closeEndsProgram;
    sysconLevel = level;
}

const char *SysCon_GetCommand()
{
    return nullptr;
}

void SysCon_Print(const char *text)
{
    // Colour codes are dropped, as the console window does.
    char out[4096];
    size_t n = 0;
    for (const char *p = text; *p && n < sizeof(out) - 1; p++) {
        if (p[0] == '^' && p[1] >= '0' && p[1] <= '7') {
            p++;
            continue;
        }
        out[n++] = *p;
    }
    out[n] = 0;
    fputs(out, stdout);
    fflush(stdout);
    Log_WriteText(out);
}

void SysCon_SetError(const char *text)
{
    fprintf(stderr, "%.79s\n", text);
}

void SysCon_WaitForClose() {}
