// The console: the print path and its text ring, notify lines, the slide, the input line with
// history and completion, and the loading screen; prints also go to the system console.
#include "console.h"
#include "binding.h"
#include "cmd.h"
#include "common.h"
#include "cvars.h"
#include "engine.h"
#include "field.h"
#include "host.h"
#include "filesystem.h"
#include "keys.h"
#include "local.h"
#include "mathlib.h"
#include "mem.h"
#include "platform.h"
#include "sys_main.h"
#include "syscon.h"
#include "system.h"
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Printed text is formatted once, then laid into a ring of coloured cells and passed on to the
// system console. Row numbers keep counting up and are reduced modulo the number of rows when
// cells are touched; scrolling, notify lines and the dump all work from the current row.
// Con_RunConsole moves the open fraction, and Con_DrawConsole turns it into the full console, the
// notify lines or a loading screen. Key events scroll, edit the input line or send it to Cbuf.
// Nothing is drawn until Con_RegisterResources has fetched the handles and set the registered
// flag.
enum {
    CON_TEXTSIZE = 32768,
    CON_EMPTY_CELL = 0x0720, // a space in colour 7
    CON_DEFAULT_WIDTH = 86,
    // Any display width leaves at least 32 rows in the ring.
    CON_MAX_LINEWIDTH = CON_TEXTSIZE / 32,
    CON_HISTORY = 32,
};

// The ring: cells of (colour << 8 | character), viewed as totallines rows of linewidth cells.
static uint16_t conText[CON_TEXTSIZE];
// A conLinewidth of -1 means the ring has no layout yet. conCurrent is the row being written and
// conX its next column; conDisplay is the row the view ends at, equal to conCurrent when not
// scrolled back; conUsed counts the rows started, up to conTotallines, and limits scrolling.
static int conLinewidth = -1, conTotallines, conCurrent, conX, conDisplay, conUsed;
// Print times of the last four rows, in slot row & 3; 0 means the row is not shown as a notify
// line.
static int conNotifyTimes[4];
static bool conInitialised;

static bool conRegistered;
// The player's own toggle. It is separate from conForceOpen and from the wait for a key, both of
// which hold the console fully open whatever this says.
static bool conOpen;
static bool conWaitingForKey;
static uint32_t conLoadingStart;
// A negative value means there is no progress to draw.
static int conLoadingProgress = -1;
static int conQuoteCount;
// Owned copy, freed with Mem_FreeString before it is replaced; conLoadingImage is owned in the
// same way.
static char *conQuote;
static char *conLoadingImage;
// 0xFFFF stands for no picture; it is also what a handle of -1 becomes when stored in this type.
static uint16_t conLoadingImageHandle = 0xFFFF;
static bool conForceOpen;
// Set by Con_SetLoadingQuote and cleared by Con_RunConsole once the console has finished sliding.
static bool conLoadingMode;
// How far the console is open (fraction of the screen height), where it slides to, and the
// height of the last full drawing.
static float conFraction, conTarget;
static int conVislines;
static Field conInput;
static Field conHistory[CON_HISTORY];
// Both count up and are reduced modulo CON_HISTORY on access. conHistoryLine is the entry being
// looked at; when it equals conNextHistory, no old line has been recalled.
static int conNextHistory, conHistoryLine;
static char conVersion[259];
static int16_t conFont = -1, conBackground = -1, conBackground2 = -1, conStartupPicture = -1;

static void Con_SetInputWidth(int width)
{
    conInput.width = width > MAX_EDIT_LINE ? MAX_EDIT_LINE : width;
}

static void Con_ClearCells()
{
    for (int i = 0; i < CON_TEXTSIZE; i++)
        conText[i] = CON_EMPTY_CELL;
}

static void Con_CheckResize()
{
    Cvar *width = Cvar_Find("r_displayWidth");
    // Characters are 11 pixels wide and two columns are left free: a width of 800 gives 72 - 2 =
    // 70 cells, and so 32768 / 70 = 468 rows.
    int wanted = width ? width->integer / 11 - 2 : 0;
    if (wanted > CON_MAX_LINEWIDTH)
        wanted = CON_MAX_LINEWIDTH;
    if (wanted == conLinewidth)
        return;
    // Text can be printed before r_displayWidth is registered; wanted is then 0 and the default
    // width is used, giving 381 rows.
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
        Con_SetInputWidth(conLinewidth);
        Con_ClearCells();
        if (oldWidth > 0) {
            // Rows are carried over from the newest backwards and cut at the narrower width, not
            // wrapped again. Going from 70 to 91 cells leaves 360 rows in place of 468, so the
            // oldest 108 are lost.
            int n = conTotallines < oldTotal ? conTotallines : oldTotal;
            int m = conLinewidth < oldWidth ? conLinewidth : oldWidth;
            for (int i = 0; i < n; i++)
                for (int j = 0; j < m; j++)
                    conText[(conTotallines - 1 - i) * conLinewidth + j] =
                        old[((conCurrent - i + oldTotal) % oldTotal) * oldWidth + j];
        }
        // The times belong to the old row numbers, which the next step replaces.
        memset(conNotifyTimes, 0, sizeof(conNotifyTimes));
    }
    conCurrent = conDisplay = conTotallines - 1;
}

// Finishes the current row and opens the next one. The finished row gets its notify time here, or
// 0 when the print asked not to be shown.
static void Con_Linefeed(bool skipNotify)
{
    if (conCurrent >= 0)
        conNotifyTimes[conCurrent & 3] = skipNotify ? 0 : host.realtime;
    if (conUsed < conTotallines)
        conUsed++;
    conX = 0;
    // The view follows new text only while it is at the bottom; scrolled back, it stays on its
    // row.
    if (conDisplay == conCurrent)
        conDisplay++;
    conCurrent++;
    uint16_t *row = conText + (conCurrent % conTotallines) * conLinewidth;
    // The ring reuses its oldest row here, so the old text must be blanked.
    for (int i = 0; i < conLinewidth; i++)
        row[i] = CON_EMPTY_CELL;
}

void Con_Print(const char *text)
{
    bool skipNotify = false;
    // The tag counts only at the very start of the text, and it covers the whole print.
    if (!strncmp(text, "[skipnotify]", 12)) {
        text += 12;
        skipNotify = true;
    }
    // The first print lays out the ring itself, because messages arrive before Con_Init has run.
    if (!conInitialised) {
        conLinewidth = -1;
        conUsed = 0;
        Con_CheckResize();
        conInitialised = true;
    }
    int colour = 7;
    bool inWord = false;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        // "^0" to "^7" choose the colour for the rest of this print and take up no cell. A "^" at
        // the end of the text is printed as it is, since the terminator is no digit.
        if (c[0] == '^' && c[1] >= '0' && c[1] <= '7') {
            colour = c[1] - '0';
            c++;
            continue;
        }
        // A word that fits a row moves to the next one whole; the check is made where the word
        // begins, so a word longer than a row is cut at the row's end and not half-way.
        if (!inWord) {
            // With 70 cells and conX at 66, a word of four or more characters starts a new row; an
            // exact fit moves too. Colour codes inside the word are counted, so a coloured word
            // can move slightly early.
            int count = 0;
            while (count < conLinewidth && c[count] > 32)
                count++;
            if (count < conLinewidth && conX + count >= conLinewidth)
                Con_Linefeed(skipNotify);
        }
        inWord = *c > 32;
        if (*c == '\n') {
            Con_Linefeed(skipNotify);
        } else if (*c == '\r') {
            // Nothing is erased: the text that follows overwrites the row from its start.
            conX = 0;
        } else {
            conText[(conCurrent % conTotallines) * conLinewidth + conX] = (uint16_t)(colour << 8 | *c);
            // The row is ended as soon as its last cell is filled, so the next character has a
            // valid column.
            if (++conX >= conLinewidth) {
                Con_Linefeed(skipNotify);
                conX = 0;
            }
        }
    }
    // After a closing newline the last text row is conCurrent - 1. It is stamped once more, so
    // that it takes the setting of this print.
    if (conCurrent >= 0)
        conNotifyTimes[(conCurrent - 1) & 3] = skipNotify ? 0 : host.realtime;
}

static void Con_Clear_f()
{
    // Only the cells are blanked. Row numbers and conUsed stay, so the player can still scroll
    // back, over empty rows.
    Con_ClearCells();
    conDisplay = conCurrent;
}

static bool Con_RowEmpty(const uint16_t *row)
{
    // The colour byte is ignored: a coloured space still counts as empty.
    for (int i = 0; i < conLinewidth; i++)
        if ((row[i] & 0xFF) != ' ')
            return false;
    return true;
}

static void Con_Dump_f()
{
    if (Cmd_ArgCount() != 2) {
        Con_Printf("usage: condump <filename>\n");
        return;
    }
    const char *name = Cmd_Arg(1);
    // A dump is plain text; a name the file system refuses fails at the open: "couldn't open".
    if (Com_IsScriptName(name)) {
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
        // Starts at the oldest row still in the ring and passes over leading empty rows; empty
        // rows further down are written as blank lines.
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
                // Cells after the text are filled with spaces, which would otherwise pad each line
                // to the full width.
                while (n > 0 && line[n - 1] == ' ')
                    n--;
            }
            line[n++] = '\n';
            // The write stands before "&& ok" so that later rows are still written after a
            // failure, while the failure itself is remembered.
            ok = FS_WriteFile(f, line, n) == n && ok;
        }
    }
    FS_CloseFile(f);
    if (ok)
        Con_Printf("Dumped console text to %s.\n", name);
    else
        Con_Printf("ERROR: couldn't write %s.\n", name);
}


// The text ring is deliberately not touched here: messages printed earlier are already in it.
void Con_Init()
{
    conForceOpen = false;
    Field_Clear(&conInput);
    conInput.width = CON_DEFAULT_WIDTH;
    // Unused entries are made valid empty fields, since recalling history copies a whole entry
    // into the input line.
    for (Field &f : conHistory) {
        Field_Clear(&f);
        f.width = CON_DEFAULT_WIDTH;
    }
    conNextHistory = conHistoryLine = 0;
    conLoadingMode = false;
    Mem_FreeString(&conQuote);
    Cvar_Register("con_notifytime", "3", CVAR_ARCHIVE);
    Cvar_Register("con_speed", "3", CVAR_ARCHIVE);
    Cvar_Register("con_menufadespeed", "0.5", CVAR_ARCHIVE);
    Cvar_Register("con_numLoadingQuotes", "10", CVAR_ARCHIVE);
    snprintf(conVersion, sizeof(conVersion), "Dravikon version %d.%d", 1, 0);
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
    // Longer text is cut at 4095 characters.
    char text[4096];
    vsnprintf(text, sizeof(text), fmt, ap);
    Con_Print(text);
    // The system console gets the same raw text, including the colour codes and the "[skipnotify]"
    // tag.
    SysCon_Print(text);
    // While resources are still being registered, each print through Con_Printf also draws a
    // loading frame, so the messages show up during the load.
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

// The renderer's 2D and text entries, or nothing while no renderer is loaded.
static bool Con_CanDraw()
{
    // Con_DrawConsole makes this test once, so the drawing routines below can call these entries
    // without checking them.
    const RendererExports &re = rendererExports;
    return re.RE_SetColorIndex && re.RE_SetDrawColor && re.RE_SetBlendMode && re.RE_DrawPic && re.RE_DrawSubPic &&
           re.RE_FillRect && re.RE_DrawChar && re.RE_DrawString && re.RE_DrawTextBox && re.RE_GetTextSize &&
           re.RE_SetTextShadow;
}

static int Con_DisplayWidth()
{
    return Cvar_GetInteger("r_displayWidth");
}

static int Con_DisplayHeight()
{
    return Cvar_GetInteger("r_displayHeight");
}

void Con_ClearNotify()
{
    memset(conNotifyTimes, 0, sizeof(conNotifyTimes));
}

void Con_ScrollUp()
{
    // The carets drawn when scrolled back take the bottom row, so a first step of one would not
    // move the text. With conCurrent at 100 and an empty current row, rows 99, 98, 97 are shown
    // from the bottom up; stepping to 98 shows carets and then row 97, one row lower than before.
    conDisplay -= conDisplay == conCurrent ? 2 : 1;
    // conCurrent - conUsed + 1 is the oldest row that was written and is still in the ring.
    if (conDisplay < conCurrent - conUsed + 1)
        conDisplay = conCurrent - conUsed + 1;
}

void Con_ScrollDown()
{
    // The counterpart of the first step in Con_ScrollUp: from two rows above the bottom, it
    // returns straight to the bottom.
    conDisplay += conDisplay == conCurrent - 2 ? 2 : 1;
    if (conDisplay > conCurrent)
        conDisplay = conCurrent;
}

void Con_ScrollTop()
{
    conDisplay = conCurrent - conUsed + 1;
    if (conDisplay <= 0)
        conDisplay = 0;
}

void Con_ScrollBottom()
{
    conDisplay = conCurrent;
}

int Con_DisplayRow()
{
    return conDisplay;
}

int Con_CurrentRow()
{
    return conCurrent;
}

float Con_GetFraction()
{
    return conFraction;
}

Field *Con_GetInputField()
{
    return &conInput;
}

// The non-space characters of one ring row, 11 pixels apart, switching the colour index (the
// alpha kept) whenever a character's colour differs.
static void Con_DrawRow(int row, float y, float alpha)
{
    const RendererExports &re = rendererExports;
    const uint16_t *cells = conText + (row % conTotallines) * conLinewidth;
    // Relies on the caller having set colour index 7 with this alpha, and leaves that state behind
    // for the next row.
    int colour = 7;
    for (int column = 0; column < conLinewidth; column++) {
        uint8_t c = (uint8_t)(cells[column] & 0xFF);
        if (c == ' ')
            continue;
        int cellColour = (cells[column] >> 8) & 7;
        if (cellColour != colour) {
            colour = cellColour;
            re.RE_SetColorIndex(colour, alpha);
        }
        re.RE_DrawChar((float)(2 + 11 * column), y, c, conFont);
    }
    if (colour != 7)
        re.RE_SetColorIndex(7, alpha);
}

static void Con_DrawNotify()
{
    const RendererExports &re = rendererExports;
    re.RE_SetColorIndex(7, 1);
    re.RE_SetTextShadow(true);
    float y = 2;
    // Seconds become milliseconds, 3 giving 3000, to match host.realtime; the clamp keeps a huge
    // setting from overflowing the integer.
    int shownFor = Com_ClampToInt(Cvar_GetValue("con_notifytime") * 1000.0f, INT_MIN, INT_MAX);
    // The four rows above the current one, matching the four time slots; a row still being written
    // is not shown.
    for (int row = conCurrent - 4; row < conCurrent; row++) {
        if (row < 0)
            continue;
        int t = conNotifyTimes[row & 3];
        if (!t || host.realtime - t > shownFor)
            continue;
        Con_DrawRow(row, y, 1);
        y += 18;
    }
    re.RE_SetTextShadow(false);
}

// The progress bar and percentage while loading, or the call for a key once loaded.
static void Con_DrawLoadingInfo(bool withConsole)
{
    if (!conRegistered)
        return;
    const RendererExports &re = rendererExports;
    int width = Con_DisplayWidth(), height = Con_DisplayHeight();
    char text[256];
    if (!host.worldReady && conLoadingProgress >= 0) {
        re.RE_SetColorIndex(7, 1);
        // The bar is left out when the full console is drawn, where the percentage alone is shown.
        // At 25 percent and a width of 800 it is 200 pixels long.
        if (!withConsole)
            re.RE_FillRect(0, (float)(height - 6), (float)(width * conLoadingProgress / 100), 6);
        snprintf(text, sizeof(text), "%s: %d%%", LOCAL_Translate("#Loading"), conLoadingProgress);
        re.RE_DrawString(2, (float)(height - 32), text, conFont, nullptr, nullptr);
    } else if (conWaitingForKey) {
        snprintf(text, sizeof(text), "%s", LOCAL_Translate("#PressAnyKey"));
        float textWidth = 0;
        re.RE_GetTextSize(text, false, conFont, &textWidth, nullptr);
        re.RE_DrawString(((float)width - textWidth) * 0.5f, (float)(height - 32), text, conFont, nullptr, nullptr);
    }
}

static void Con_DrawStartupPicture(float alpha)
{
    if (alpha < 0.001f)
        return;
    const RendererExports &re = rendererExports;
    re.RE_SetColorIndex(7, alpha);
    re.RE_DrawPic(0, 0, 65535, 65535, false, false, conStartupPicture);
    Con_DrawLoadingInfo(false);
}

static void Con_DrawLoadingBackground(float alpha)
{
    if (alpha < 0.001f)
        return;
    const RendererExports &re = rendererExports;
    int width = Con_DisplayWidth(), height = Con_DisplayHeight();
    // Without a picture the screen is filled with colour index 0, and index 7 is set again for the
    // quote and the progress text.
    if (conLoadingImageHandle != 0xFFFF) {
        re.RE_SetColorIndex(7, alpha);
        re.RE_DrawPic(0, 0, 65535, 65535, false, false, (int16_t)conLoadingImageHandle);
    } else {
        re.RE_SetColorIndex(0, alpha);
        re.RE_FillRect(0, 0, (float)width, (float)height);
        re.RE_SetColorIndex(7, alpha);
    }
    if (conQuote)
        re.RE_DrawTextBox(40, (float)(height - 130), (float)(width - 80), conQuote, 5, -1, conFont, nullptr, nullptr);
    Con_DrawLoadingInfo(false);
}

static void Con_DrawFull(float fraction)
{
    const RendererExports &re = rendererExports;
    // The player's console rests at a fraction of 0.5, which doubled makes it fully opaque; while
    // it slides in, it also fades in.
    float alpha = conForceOpen ? fraction : fraction * 2;
    re.RE_SetColorIndex(7, alpha);
    int width = Con_DisplayWidth(), height = Con_DisplayHeight();
    int lines = (int)((float)height * fraction + 16);
    if (lines > height)
        lines = height;
    if (lines <= 0)
        return;
    int bottom = (int)((float)height * fraction);
    if (bottom >= 1) {
        // The picture keeps its full height and moves with the lower edge: at 300 of 600 pixels
        // its top is at -300.
        float top = (float)(bottom - height);
        if (conLoadingMode) {
            if (conLoadingImageHandle != 0xFFFF) {
                re.RE_DrawPic(0, top, 65535, 65535, false, false, (int16_t)conLoadingImageHandle);
            } else {
                re.RE_SetColorIndex(0, alpha);
                re.RE_FillRect(0, top, (float)width, (float)height);
                re.RE_SetColorIndex(7, alpha);
            }
        } else {
            re.RE_DrawPic(0, top, 65535, 65535, false, false, conBackground);
            re.RE_SetColorIndex(7, alpha * 0.1f);
            re.RE_SetBlendMode(RE_BLEND_ADDITIVE);
            re.RE_DrawSubPic(0, top, 65535, 65535, 4, 3, gv.time * -0.2f, gv.time * 0.15f, conBackground2);
            // Must be put back, or the text and everything drawn later would be blended
            // additively.
            re.RE_SetBlendMode(RE_BLEND_ALPHA);
        }
    }
    re.RE_SetDrawColor(0.3f, 0.3f, 1.0f, alpha);
    re.RE_FillRect(0, (float)(bottom < 1 ? 0 : bottom), (float)width, 2);

    float versionWidth = 0;
    re.RE_GetTextSize(conVersion, false, conFont, &versionWidth, nullptr);
    re.RE_DrawString((float)width - versionWidth - 8, 4, conVersion, conFont, nullptr, nullptr);

    conVislines = lines;
    // For a height of 600 at fraction 0.5, lines is 316: the input line stands at 284, just above
    // the edge at 300, and 17 text rows run upwards from 268.
    int rows = lines / 16 - 2;
    float y = (float)(lines - 48);
    if (conDisplay != conCurrent) {
        // Scrolled back: a row of carets says so.
        for (int column = 0; column < conLinewidth; column += 4)
            re.RE_DrawChar((float)(4 + 11 * column), y, '^', conFont);
        y -= 16;
        rows--;
    }
    // A conX of 0, as after a newline, means the current row is still empty, so drawing starts one
    // row higher.
    int row = conDisplay - (conX == 0 ? 1 : 0);
    // The edge was drawn in a colour of its own; Con_DrawRow expects index 7.
    re.RE_SetColorIndex(7, alpha);
    for (int i = 0; i < rows; i++, y -= 16, row--) {
        if (row < 0)
            break;
        // Such a row has been overwritten by newer text, which can happen when the view is
        // scrolled back and printing goes on.
        if (conCurrent - row >= conTotallines)
            continue;
        Con_DrawRow(row, y, alpha);
    }
    Con_DrawLoadingInfo(true);
    // No input line is drawn while loading or waiting for a key, although the console is fully
    // open then.
    if (!conWaitingForKey && conOpen && host.resourcesRegistered) {
        re.RE_DrawChar(2, (float)(conVislines - 32), ']', conFont);
        Field_DrawText(&conInput, 13, conVislines - 32, false, true, (re_handle_t)conFont);
    }
}

void Con_DrawConsole()
{
    if (!conRegistered || !Con_CanDraw())
        return;
    // With the console disabled, this same fraction serves as the opacity of the loading or
    // start-up picture, so the picture fades out as the console closes.
    if (!gv.consoleEnabled) {
        if (conLoadingMode)
            Con_DrawLoadingBackground(conFraction);
        else
            Con_DrawStartupPicture(conFraction);
        return;
    }
    // Laying out the ring here, before any row is drawn, lets a changed r_displayWidth take effect
    // at the next drawing.
    Con_CheckResize();
    if (conFraction > 0.0001f)
        Con_DrawFull(conFraction);
    else
        Con_DrawNotify();
}

void Con_RunConsole()
{
    // Returning here skips the slide and also keeps conLoadingMode set for as long as the load or
    // the wait lasts.
    if (conForceOpen || !host.worldReady || conWaitingForKey) {
        conFraction = conTarget = 1;
        return;
    }
    // If the console is disabled while open, it vanishes at once without sliding, and the typed
    // text is dropped.
    if (!gv.consoleEnabled && conOpen) {
        Field_Clear(&conInput);
        Con_ClearNotify();
        Con_ScrollBottom();
        conFraction = 0;
        conOpen = false;
    }
    conTarget = conOpen ? 0.5f : 0;
    if (conTarget < conFraction) {
        float speed = Engine_GetLevelType() != 0 && !gv.consoleEnabled ? Cvar_GetValue("con_menufadespeed")
                                                                        : Cvar_GetValue("con_speed");
        // A frametime of 0.02 at speed 3 moves the fraction by 0.06; the clamp below stops it from
        // overshooting the target and swinging back.
        conFraction -= gv.frametime * speed;
        if (conFraction < conTarget)
            conFraction = conTarget;
    } else if (conTarget > conFraction) {
        conFraction += gv.frametime * Cvar_GetValue("con_speed");
        if (conFraction > conTarget)
            conFraction = conTarget;
    }
    // Loading mode ends only after the slide has arrived, so the loading picture stays in use
    // during its own fade-out.
    if (conFraction <= conTarget && conLoadingMode) {
        Field_Clear(&conInput);
        conLoadingMode = false;
    }
}

void Con_SetForceOpen(bool on)
{
    conForceOpen = on;
    // Run at once so that the fraction is right for a drawing made before the next frame.
    Con_RunConsole();
}

bool Con_IsVisible()
{
    return conFraction > 0.001f;
}

bool Con_IsRegistered()
{
    return conRegistered;
}

void Con_SetRegistered(bool registered)
{
    conRegistered = registered;
}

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

// The input with its colour codes taken out, as it goes to the command buffer.
static void Con_StripColours(const char *in, char *out, size_t size)
{
    size_t n = 0;
    // Keeps one byte free for the terminator. The test for a code matches the one in Con_Print, so
    // "^1map e1" is sent as "map e1".
    for (; *in && n + 1 < size; in++) {
        if (in[0] == '^' && in[1] >= '0' && in[1] <= '7') {
            in++;
            continue;
        }
        out[n++] = *in;
    }
    out[n] = 0;
}

static void Con_Enter()
{
    Con_Printf("]%s\n", conInput.buffer);
    char line[MAX_EDIT_LINE];
    Con_StripColours(conInput.buffer, line, sizeof(line));
    Cbuf_AddLine(line);
    // The history keeps the line as typed, colour codes included. When all 32 slots are used, the
    // oldest entry is overwritten.
    conHistory[conNextHistory % CON_HISTORY] = conInput;
    conNextHistory++;
    // Browsing starts again from the newest entry.
    conHistoryLine = conNextHistory;
    Field_Clear(&conInput);
    Con_ScrollBottom();
    conInput.width = CON_DEFAULT_WIDTH;
}

static void Con_Complete()
{
    char text[MAX_EDIT_LINE];
    // Completion works on a copy, because it cuts white space off the text it is given.
    snprintf(text, sizeof(text), "%s", conInput.buffer);
    const char *name = nullptr;
    // Commands come first; variables are tried only when no command matches.
    if (Command *cmd = Cmd_Complete(text))
        name = cmd->name;
    else if (Cvar *var = Cvar_Complete(text))
        name = var->name;
    if (!name)
        return;
    // The space at the end makes the next TAB walk on to the following name instead of finding the
    // same one again.
    snprintf(conInput.buffer, sizeof(conInput.buffer), "%s ", name);
    conInput.cursor = (int32_t)strlen(conInput.buffer);
    // Scrolls so that the end of the name stays visible: cursor 100 with width 86 gives 14.
    conInput.scroll = conInput.cursor > conInput.width ? conInput.cursor - conInput.width : 0;
}

// The key that ends the loading screen's wait: the level runs from the next frame on.
static void Con_AnswerLoadingWait()
{
    gv.focus = gv.savedFocus;
    gv.savedFocus = FOCUS_GAME;
    conWaitingForKey = false;
    conOpen = false;
}

void Con_KeyEvent(int key, uint32_t time)
{
    bool ctrl = Key_IsDown(CTRL), shift = Key_IsDown(SHIFT);
    if (key == 'l' && ctrl) {
        // Goes through the buffer, so it takes effect in order with the commands already waiting
        // there.
        Cbuf_AddText("clear\n");
        return;
    }
    // During the wait for a key, the input and history keys are not handled here and can end the
    // wait. The scrolling keys below return first, so the player can read the log without starting
    // the level.
    if (!conWaitingForKey) {
        if (key == ENTER || key == KP_ENTER) {
            if (conInput.buffer[0])
                Con_Enter();
            return;
        }
        if (key == TAB) {
            Con_Complete();
            return;
        }
        if (key == UPARROW || key == KP_UPARROW || (key == MWHEELUP && shift) || (key == 'p' && ctrl)) {
            // Goes back 32 entries at most. With conNextHistory at 40 the last one reached is 8,
            // which shares its slot with entry 40, not yet written.
            if (conNextHistory - conHistoryLine < CON_HISTORY && conHistoryLine > 0)
                conHistoryLine--;
            conInput = conHistory[conHistoryLine % CON_HISTORY];
            return;
        }
        if (key == DOWNARROW || key == KP_DOWNARROW || (key == MWHEELDOWN && shift) || (key == 'n' && ctrl)) {
            if (conHistoryLine == conNextHistory)
                return;
            conHistoryLine++;
            conInput = conHistory[conHistoryLine % CON_HISTORY];
            return;
        }
    }
    switch (key) {
    case PGUP:
        Con_ScrollUp();
        return;
    case PGDN:
        Con_ScrollDown();
        return;
    case MWHEELUP:
        for (int i = 0; i < (ctrl ? 3 : 1); i++)
            Con_ScrollUp();
        return;
    case MWHEELDOWN:
        for (int i = 0; i < (ctrl ? 3 : 1); i++)
            Con_ScrollDown();
        return;
    case HOME:
        if (ctrl) {
            Con_ScrollTop();
            return;
        }
        // Without CTRL the key moves on to the input line, or ends the wait.
        break;
    case END:
        if (ctrl) {
            Con_ScrollBottom();
            return;
        }
        break;
    }
    if (conWaitingForKey) {
        // CTRL and keys from before the level was ready do not end the wait.
        if (key != CTRL && time > conLoadingStart)
            Con_AnswerLoadingWait();
        return;
    }
    if (gv.consoleEnabled)
        Field_KeyDown(&conInput, key);
}

void Con_CharEvent(int ch)
{
    Field_CharEvent(&conInput, ch);
}

void Con_ToggleConsole_f()
{
    // Refused while loading or waiting, when the console is held open anyway and a toggle would
    // only show its effect later.
    if (!gv.consoleEnabled || !host.worldReady || conWaitingForKey)
        return;
    Field_Clear(&conInput);
    conInput.width = CON_DEFAULT_WIDTH;
    Con_ClearNotify();
    Con_ScrollBottom();
    conOpen = !conOpen;
}

void Con_StopLoadingWait()
{
    // Without a wait there is no UI focus to give back.
    if (!conWaitingForKey)
        return;
    conWaitingForKey = false;
    Engine_SetUIFocus(false);
}

void Con_StartLoadingWait()
{
    Engine_SetUIFocus(true);
    conWaitingForKey = true;
    // Con_KeyEvent compares key times with this moment, so a key pressed during the load does not
    // skip the wait.
    conLoadingStart = Sys_GetTime();
    // Nobody is there to press the key: batch mode presses it at once.
    if (Sys_IsBatchMode())
        Con_AnswerLoadingWait();
}

void Con_SetLoadingProgress(int percent)
{
    // An unchanged percentage is not worth a drawn frame; a new one is drawn at once, since
    // loading does not return to the normal frame loop in between.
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
    // A negative count asks for the configured default; 0 turns the quotes off.
    conQuoteCount = n < 0 ? Cvar_GetInteger("con_numLoadingQuotes") : n;
}

void Con_SetLoadingQuote(const char *levelName)
{
    // Set before the early return, so a level without quotes still gets the loading screen.
    conLoadingMode = true;
    Mem_FreeString(&conQuote);
    if (!levelName || !levelName[0] || conQuoteCount <= 0)
        return;
    char key[128];
    // Level "e1" with a draw of 3 looks up "#Loading_e1_03".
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
    // The old handle is dropped together with the name; the new picture shows once
    // Con_RegisterLoadingImage has run.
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
    conFont = re.RegisterFont ? re.RegisterFont("console/console_font") : -1;
    if (re.RegisterTexture) {
        conBackground = re.RegisterTexture("console/console", 0);
        conBackground2 = re.RegisterTexture("console/console2", 0);
        char name[64];
        // The draw starts at 0, the picture names at 1.
        snprintf(name, sizeof(name), "console/startup%d", Com_RandomInt(0, 4) + 1);
        conStartupPicture = re.RegisterTexture(name, 0xC0);
    }
    // The handle is forgotten but the name is kept, so the loading picture has to be registered
    // again separately.
    conLoadingImageHandle = 0xFFFF;
    Con_SetRegistered(true);
}

void Con_RegisterLoadingImage()
{
    // Without a name or a loaded renderer the handle falls back to none, and the loading screen
    // draws its plain background.
    if (conLoadingImage && rendererExports.RegisterTexture)
        conLoadingImageHandle = (uint16_t)rendererExports.RegisterTexture(conLoadingImage, 0x1C0);
    else
        conLoadingImageHandle = 0xFFFF;
}
