// Console print path and its text ring. Not built yet: drawing, sliding and the loading
// screen; prints also go to the system console (terminal and log).
#include "console.h"
#include "binding.h"
#include "cmd.h"
#include "common.h"
#include "cvars.h"
#include "engine.h"
#include "filesystem.h"
#include "keys.h"
#include "local.h"
#include "mathlib.h"
#include "mem.h"
#include "sys_main.h"
#include "syscon.h"
#include "system.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

enum {
    CON_TEXTSIZE = 32768,
    CON_EMPTY_CELL = 0x0720, // a space in colour 7
    CON_DEFAULT_WIDTH = 86,
};

// The ring: cells of (colour << 8 | character), viewed as totallines rows of linewidth cells.
static uint16_t conText[CON_TEXTSIZE];
static int conLinewidth = -1, conTotallines, conCurrent, conX, conDisplay, conUsed;
static int conNotifyTimes[4];
static bool conInitialised;

static void Con_ClearCells()
{
    for (int i = 0; i < CON_TEXTSIZE; i++)
        conText[i] = CON_EMPTY_CELL;
}

static void Con_CheckResize()
{
    Cvar *width = Cvar_Find("r_displayWidth");
    int wanted = width ? width->integer / 11 - 2 : 0;
    if (wanted == conLinewidth)
        return;
    if (wanted < 1) {
        conLinewidth = CON_DEFAULT_WIDTH;
        conTotallines = CON_TEXTSIZE / conLinewidth;
        Con_ClearCells();
    } else {
        static uint16_t old[CON_TEXTSIZE];
        int oldWidth = conLinewidth, oldTotal = conTotallines;
        memcpy(old, conText, sizeof(old));
        conLinewidth = wanted;
        conTotallines = CON_TEXTSIZE / conLinewidth;
        Con_ClearCells();
        if (oldWidth > 0) {
            int n = conTotallines < oldTotal ? conTotallines : oldTotal;
            int m = conLinewidth < oldWidth ? conLinewidth : oldWidth;
            for (int i = 0; i < n; i++)
                for (int j = 0; j < m; j++)
                    conText[(conTotallines - 1 - i) * conLinewidth + j] =
                        old[((conCurrent - i + oldTotal) % oldTotal) * oldWidth + j];
        }
        memset(conNotifyTimes, 0, sizeof(conNotifyTimes));
    }
    conCurrent = conDisplay = conTotallines - 1;
}

static void Con_Linefeed(bool skipNotify)
{
    if (conCurrent >= 0)
        conNotifyTimes[conCurrent & 3] = skipNotify ? 0 : host.realtime;
    if (conUsed < conTotallines)
        conUsed++;
    conX = 0;
    if (conDisplay == conCurrent)
        conDisplay++;
    conCurrent++;
    uint16_t *row = conText + (conCurrent % conTotallines) * conLinewidth;
    for (int i = 0; i < conLinewidth; i++)
        row[i] = CON_EMPTY_CELL;
}

void Con_Print(const char *text)
{
    bool skipNotify = false;
    if (!strncmp(text, "[skipnotify]", 12)) {
        text += 12;
        skipNotify = true;
    }
    if (!conInitialised) {
        conLinewidth = -1;
        conUsed = 0;
        Con_CheckResize();
        conInitialised = true;
    }
    int colour = 7;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        if (c[0] == '^' && c[1] >= '0' && c[1] <= '7') {
            colour = c[1] - '0';
            c++;
            continue;
        }
        int count = 0;
        while (count < conLinewidth && c[count] > 32)
            count++;
        if (count < conLinewidth && conX + count >= conLinewidth)
            Con_Linefeed(skipNotify);
        if (*c == '\n') {
            Con_Linefeed(skipNotify);
        } else if (*c == '\r') {
            conX = 0;
        } else {
            conText[(conCurrent % conTotallines) * conLinewidth + conX] = (uint16_t)(colour << 8 | *c);
            if (++conX >= conLinewidth) {
                Con_Linefeed(skipNotify);
                conX = 0;
            }
        }
    }
    if (conCurrent >= 0)
        conNotifyTimes[(conCurrent - 1) & 3] = skipNotify ? 0 : host.realtime;
}

static void Con_Clear_f()
{
    Con_ClearCells();
    conDisplay = conCurrent;
}

static bool Con_RowEmpty(const uint16_t *row)
{
    for (int i = 0; i < conLinewidth; i++)
        if ((row[i] & 0xFF) != ' ')
            return false;
    return true;
}

// A dump is plain text; it must never become a script the engine trusts. The name is judged
// as the file system will use it ("autoexec.cfg/" is "autoexec.cfg").
static bool Con_DumpNameAllowed(const char *name)
{
    char tidy[1024];
    if (!FS_TidyPath(name, tidy, sizeof(tidy)))
        return true; // refused by the file system anyway: "couldn't open"
    size_t n = strlen(tidy);
    return !(n >= 4 && !Com_Stricmp(tidy + n - 4, ".cfg"));
}

static void Con_Dump_f()
{
    if (Cmd_ArgCount() != 2) {
        Con_Printf("usage: condump <filename>\n");
        return;
    }
    const char *name = Cmd_Arg(1);
    if (!Con_DumpNameAllowed(name)) {
        Con_Printf("^1condump: will not write a \".cfg\" file\n");
        return;
    }
    FsFile *f = FS_OpenFile(name, FS_MODE_WRITE_TEXT);
    if (!f) {
        Con_Printf("ERROR: couldn't open.\n");
        return;
    }
    bool ok = true;
    if (conInitialised) {
        int row = conCurrent - conTotallines + 1;
        for (; row <= conCurrent; row++) {
            if (row >= 0 && !Con_RowEmpty(conText + (row % conTotallines) * conLinewidth))
                break;
        }
        char line[CON_TEXTSIZE + 2];
        for (; row <= conCurrent; row++) {
            int n = 0;
            if (row >= 0) {
                const uint16_t *cells = conText + (row % conTotallines) * conLinewidth;
                for (int i = 0; i < conLinewidth; i++)
                    line[n++] = (char)(cells[i] & 0xFF);
                while (n > 0 && line[n - 1] == ' ')
                    n--;
            }
            line[n++] = '\n';
            ok = FS_WriteFile(f, line, n) == n && ok;
        }
    }
    FS_CloseFile(f);
    if (ok)
        Con_Printf("Dumped console text to %s.\n", name);
    else
        Con_Printf("ERROR: couldn't write %s.\n", name);
}

static bool conRegistered;
static bool conOpen;
static bool conWaitingForKey;
static uint32_t conLoadingStart;
static int conLoadingProgress = -1;
static int conQuoteCount;
static char *conQuote;
static char *conLoadingImage;
static uint16_t conLoadingImageHandle = 0xFFFF;
static bool conForceOpen;

void Con_Init()
{
    conForceOpen = false;
    Cmd_Register("toggleconsole", Con_ToggleConsole_f, 0);
    Cmd_Register("clear", Con_Clear_f, 0);
    Cmd_Register("condump", Con_Dump_f, 0);
    Con_Printf("Console initialized\n");
}

void Con_Shutdown()
{
    Con_ClearLoadingImage();
    Mem_FreeString(&conQuote);
}

static void Con_Output(const char *fmt, va_list ap, bool redraw)
{
    char text[4096];
    vsnprintf(text, sizeof(text), fmt, ap);
    Con_Print(text);
    SysCon_Print(text);
    if (redraw && !host.resourcesRegistered)
        Engine_LoadingFrame();
}

void Con_Printf(const char *fmt, ...)
{
    if (!fmt)
        Sys_Error("Con_Printf: NULL fmt\n");
    va_list ap;
    va_start(ap, fmt);
    Con_Output(fmt, ap, true);
    va_end(ap);
}

void Con_PrintfNoRedraw(const char *fmt, ...)
{
    if (!fmt)
        Sys_Error("Con_Printf: NULL fmt\n");
    va_list ap;
    va_start(ap, fmt);
    Con_Output(fmt, ap, false);
    va_end(ap);
}

void Con_DrawConsole() {}
void Con_RunConsole() {}

void Con_SetForceOpen(bool on)
{
    conForceOpen = on;
    Con_RunConsole();
}

bool Con_IsVisible()
{
    return false;
}

bool Con_IsRegistered()
{
    return conRegistered;
}

void Con_SetRegistered(bool registered)
{
    conRegistered = registered;
}

// Not built yet: the console's drawing, input line, key handling (apart from
// the end of the loading wait) and the toggleconsole command.

bool Con_IsOpen()
{
    return conOpen;
}

void Con_SetOpen(bool open)
{
    conOpen = open;
}

bool Con_IsWaitingForKey()
{
    return conWaitingForKey;
}

void Con_KeyEvent(int key, uint32_t time)
{
    // CTRL and keys from before the level was ready do not end the wait.
    if (conWaitingForKey && key != CTRL && time > conLoadingStart) {
        gv.focus = gv.savedFocus;
        gv.savedFocus = FOCUS_GAME;
        conWaitingForKey = false;
        conOpen = false;
    }
}

void Con_StopLoadingWait()
{
    if (!conWaitingForKey)
        return;
    conWaitingForKey = false;
    Engine_SetUIFocus(false);
}

void Con_StartLoadingWait()
{
    Engine_SetUIFocus(true);
    conWaitingForKey = true;
    conLoadingStart = Sys_GetTime();
}

void Con_SetLoadingProgress(int percent)
{
    if (percent == conLoadingProgress)
        return;
    conLoadingProgress = percent;
    Engine_LoadingFrame();
}

int Con_GetLoadingProgress()
{
    return conLoadingProgress;
}

void SetLoadingQuoteCount(int n)
{
    conQuoteCount = n < 0 ? Cvar_GetInteger("con_numLoadingQuotes") : n;
}

void Con_SetLoadingQuote(const char *levelName)
{
    Mem_FreeString(&conQuote);
    if (!levelName || !levelName[0] || conQuoteCount <= 0)
        return;
    char key[128];
    snprintf(key, sizeof(key), "#Loading_%s_%02d", levelName, Com_RandomInt(0, conQuoteCount - 1));
    conQuote = Mem_CopyString(LOCAL_Translate(key));
}

const char *Con_GetLoadingQuote()
{
    return conQuote;
}

void SetLoadingImage(const char *name)
{
    Mem_FreeString(&conLoadingImage);
    conLoadingImageHandle = 0xFFFF;
    if (name && name[0])
        conLoadingImage = Mem_CopyString(name);
}

void Con_ClearLoadingImage()
{
    Mem_FreeString(&conLoadingImage);
    conLoadingImageHandle = 0xFFFF;
}

void Con_RegisterResources()
{
    const RendererExports &re = rendererExports;
    if (re.RegisterFont)
        re.RegisterFont("console/console_font");
    if (re.RegisterTexture) {
        re.RegisterTexture("console/console", 0);
        re.RegisterTexture("console/console2", 0);
        char name[64];
        snprintf(name, sizeof(name), "console/startup%d", Com_RandomInt(0, 4) + 1);
        re.RegisterTexture(name, 0xC0);
    }
    conLoadingImageHandle = 0xFFFF;
    Con_SetRegistered(true);
}

void Con_RegisterLoadingImage()
{
    if (conLoadingImage && rendererExports.RegisterTexture)
        conLoadingImageHandle = (uint16_t)rendererExports.RegisterTexture(conLoadingImage, 0x1C0);
    else
        conLoadingImageHandle = 0xFFFF;
}
void Con_CharEvent(int) {}
void Con_ToggleConsole_f()
{
    Con_Printf("^3toggleconsole: the console cannot be shown in this build\n");
}
