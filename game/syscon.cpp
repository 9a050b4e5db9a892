// Start-up windows and the system console: what they show, what their buttons
// queue, the console's output rule, input line and history. Every print also
// goes to stdout, so a terminal works with or without the window.
#include "syscon.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "engine.h"
#include "filesystem.h"
#include "local.h"
#include "log.h"
#include "platform.h"
#include "sys_clipboard.h"
#include "sys_main.h"
#include "sys_startwin.h"
#include "sys_window.h"
#include <cstdio>
#include <cstring>

// Runs the start-up windows and the system console on top of the platform's window layer. Both
// choice windows share one set of helpers: creation sets state 1, and each pump returns the state
// until a button or a close changes it. The console keeps everything in one static record, so its
// text and commands work with or without a window. Typed and terminal lines gather in a pending
// buffer that SysCon_GetCommand hands over whole. Prints go to the terminal and the log first,
// then in converted form to the output buffer that the window's view points at.
enum {
    RES_CONSOLE = 101,
    RES_OUTPUT = 102,
    RES_INPUT = 103,
    RES_SPLASH = 112,
    SYSCON_PRINT_TAKEN = 16383,
    SYSCON_LINE_MAX = 1024,
    SYSCON_ERROR_MAX = 79,
    SYSCON_BLINK_MS = 1000,
    // The pumps wait this long when nothing happened, so a waiting window does
    // not spin.
    SYSWIN_IDLE_MS = 10,
};

static SysUiWindow *splashWindow;

// Both instances are static and so start in state 0: a pump before the create call returns 0 and
// asks nothing.
struct choiceWin_t {
    SysUiWindow *window;
    SysChoiceWindow desc;
    int state;
};
static choiceWin_t qualityWin, crashWin;

// One record for the whole console. The view holds pointers into it, so the buffers must stay
// where they are while a window is open.
static struct {
    SysUiWindow *window;
    SysConsoleWindow view;
    int level;
    bool closeEnds;
    char pending[SYSCON_COMMAND_SIZE];
    // The text last handed out by SysCon_GetCommand, kept apart from pending so that lines
    // arriving meanwhile can't change it under the caller.
    char taken[SYSCON_COMMAND_SIZE];
    char history[SYSCON_HISTORY_SLOTS][SYSCON_COMMAND_SIZE];
    // Stops at 31, one below the slot count, because historyIndex may become equal to it and must
    // still name a slot.
    int historyCount;
    int historyIndex;
    char output[SYSCON_OUTPUT_MAX + 1];
    size_t outputLength;
    size_t outputCount;
    char error[SYSCON_ERROR_MAX + 1];
    bool hasError;
    int32_t lastBlink;
} syscon = {nullptr, {}, 0, true, {}, {}, {}, 0, -1, {}, 0, 0, {}, false, 0};

static const FsResource *SysWin_Picture(int id)
{
    const FsResourceModule *module = FS_LoadResourceLibrary();
    return module ? FS_FindResource(module, FS_RES_BITMAP, id) : nullptr;
}

static SysPicture SysWin_SysPicture(int id)
{
    const FsResource *r = SysWin_Picture(id);
    SysPicture p = {0, 0, nullptr};
    // Pictures are four bytes per pixel; a 526 x 360 one needs 757440 bytes. Data shorter than
    // that gives the empty picture, so a drawer never reads past the resource. The cast widens the
    // product before it can overflow an int.
    if (r && r->data && r->width > 0 && r->height > 0 && (size_t)r->length >= (size_t)r->width * r->height * 4) {
        p.width = r->width;
        p.height = r->height;
        p.rgba = r->data;
    }
    // The pixels are not copied: rgba points straight into the resource's own data.
    return p;
}

// Centred as the engine places its windows: (screen - reference) / 2 on each
// axis.
static void SysWin_Centre(int referenceWidth, int referenceHeight, int *x, int *y)
{
    // For a 1920 x 1080 screen and a 600 x 454 reference this gives 660, 313. The reference need
    // not be the window's real size, and a screen smaller than it gives negative positions.
    int sw = 0, sh = 0;
    Sys_GetScreenSize(0, &sw, &sh);
    *x = (sw - referenceWidth) / 2;
    *y = (sh - referenceHeight) / 2;
}

// The client size grown by the frame the style adds, plus one pixel each way.
static void SysWin_OuterSize(int width, int height, unsigned style, int *outerWidth, int *outerHeight)
{
    SysRect r = {0, 0, width, height};
    Sys_AdjustWindowRect(&r, style, 0);
    *outerWidth = r.right - r.left + 1;
    *outerHeight = r.bottom - r.top + 1;
}

void Splash_Create()
{
    // A second call while the splash is open changes nothing.
    if (splashWindow || !SysUi_Available())
        return;
    int ow, oh, x, y;
    SysWin_OuterSize(526, 360, SYS_WS_POPUP, &ow, &oh);
    SysWin_Centre(ow, oh, &x, &y);
    splashWindow = Sys_SplashOpen("Dravikon", x, y, 526, 360, SysWin_SysPicture(RES_SPLASH));
    if (splashWindow)
        gv.hWndMain = SysUi_WindowId(splashWindow);
}

void Splash_Close()
{
    if (!splashWindow)
        return;
    SysUi_Close(splashWindow);
    splashWindow = nullptr;
}

static void ChoiceWin_Create(choiceWin_t *c, const char *title, int height, int referenceHeight, const char *heading,
                             const char *const *buttons, const char *const *descriptions, const int (*layout)[3],
                             int count)
{
    // Set before the display test, so that a pump without a window still finds an open question
    // and answers it with the default button.
    c->state = 1;
    c->window = nullptr;
    if (!SysUi_Available()) {
        // No one to ask: the batch answer follows at the first pump.
        fprintf(stderr, "[%s] %s\n", title, LOCAL_Translate(heading));
        return;
    }
    SysChoiceWindow &d = c->desc;
    // Also clears a click left from an earlier use of the same record.
    memset(&d, 0, sizeof(d));
    d.title = title;
    d.width = 520;
    d.height = height;
    int oh;
    SysWin_OuterSize(520, height, SYS_WS_CAPTION | SYS_WS_SYSMENU, &d.outerWidth, &oh);
    SysWin_Centre(520, referenceHeight, &d.x, &d.y);
    d.heading = LOCAL_Translate(heading);
    d.count = count;
    // Each layout row holds the button's y, the description's y and the description's height, in
    // that order.
    for (int i = 0; i < count; i++) {
        d.items[i].button = LOCAL_Translate(buttons[i]);
        d.items[i].description = LOCAL_Translate(descriptions[i]);
        d.items[i].buttonY = layout[i][0];
        d.items[i].descriptionY = layout[i][1];
        d.items[i].descriptionHeight = layout[i][2];
    }
    // The window gets the address of the static record, and clicks come back through its clicked
    // field. If opening fails, the window stays null with state 1, and the next pump takes the
    // default as it does without a display.
    c->window = Sys_ChoiceWindowOpen(&d);
    if (c->window)
        SysUi_Redraw(c->window);
}

// Sets state 2 even when there was no window, which is how a batch answer finishes. A caller
// closing the window itself therefore also reads as a choice made.
static void ChoiceWin_Close(choiceWin_t *c)
{
    if (c->window)
        SysUi_Close(c->window);
    c->window = nullptr;
    c->state = 2;
}

// The window's close message: the start-up ends, as the end of the message
// queue says.
static void ChoiceWin_CloseMessage(choiceWin_t *c)
{
    c->state = 0;
    Sys_RequestQuit();
}

// A pump: the batch default when there is no window; else the messages, then
// the state.
static int ChoiceWin_Pump(choiceWin_t *c, void (*button)(int), int defaultButton)
{
    // An answer sticks: later pumps repeat it without touching the window or queueing the command
    // again.
    if (c->state != 1)
        return c->state;
    if (!c->window) {
        // The handler closes the choice, so the state returned here is already 2. A default the
        // handler ignores would leave it at 1 for ever.
        button(defaultButton);
        return c->state;
    }
    if (!Sys_PumpMessages()) {
        c->state = 0;
        return 0;
    }
    // Looked at before the click, so a close wins when both arrive in one pump.
    if (SysUi_TakeCloseRequest(c->window)) {
        ChoiceWin_CloseMessage(c);
        return c->state;
    }
    if (int id = c->desc.clicked) {
        // Cleared first so that one click acts once; the state stays 1 if the handler ignores the
        // id.
        c->desc.clicked = 0;
        button(id);
    } else {
        Sys_SleepMs(SYSWIN_IDLE_MS);
    }
    return c->state;
}

// The position in these tables ties everything together: entry i is button i + 1 and runs line i
// of QualityWin_Button. Reordering one table means reordering all.
void QualityWin_Create()
{
    static const char *const buttons[4] = {"#FirstRun_LowQuality", "#FirstRun_MediumQuality", "#FirstRun_HighwQuality",
                                           "#FirstRun_UltraQuality"};
    static const char *const descriptions[4] = {"#FirstRun_LowQualityDesc", "#FirstRun_MediumQualityDesc",
                                                "#FirstRun_HighwQualityDesc", "#FirstRun_UltraQualityDesc"};
    // Each description ends two units above its button: in the last row 340 + 78 = 418, and the
    // button is at 420.
    static const int layout[4][3] = {{96, 34, 60}, {196, 134, 60}, {296, 234, 60}, {420, 340, 78}};
    ChoiceWin_Create(&qualityWin, "Dravikon: First Run", 460, 460, "#FirstRun_SelectQuality", buttons, descriptions,
                     layout, 4);
}

void QualityWin_Button(int id)
{
    static const char *const lines[4] = {"exec low_quality.cfg\n", "exec medium_quality.cfg\n",
                                         "exec high_quality.cfg\n", "exec ultra_quality.cfg\n"};
    // Other ids queue nothing and leave the window open.
    if (id < 1 || id > 4)
        return;
    Cbuf_AddText(lines[id - 1]);
    QualityWin_Close();
}

int QualityWin_Pump()
{
    // Batch answer: the second choice, medium quality.
    return ChoiceWin_Pump(&qualityWin, QualityWin_Button, 2);
}

void QualityWin_Close()
{
    ChoiceWin_Close(&qualityWin);
}

void QualityWin_CloseMessage()
{
    ChoiceWin_CloseMessage(&qualityWin);
}

// The height is 240 but the window is centred as if it were 420 high, so it sits above the middle:
// y is 330 on a 1080-line screen, not 420.
void CrashWin_Create()
{
    static const char *const buttons[2] = {"#CrashWindow_NormalMode", "#CrashWindow_SafeMode"};
    static const char *const descriptions[2] = {"#CrashWindow_NormalModeDesc", "#CrashWindow_SafeModeDesc"};
    static const int layout[2][3] = {{96, 50, 60}, {196, 134, 60}};
    ChoiceWin_Create(&crashWin, "Dravikon: Crash Recovery", 240, 420, "#CrashWindow_Title", buttons, descriptions,
                     layout, 2);
}

void CrashWin_Button(int id)
{
    // Normal mode queues no command. Safe mode queues its line before the close, so it is in the
    // buffer by the time a pump reports state 2.
    if (id == 2)
        Cbuf_AddText("exec safemode.cfg\n");
    if (id == 1 || id == 2)
        CrashWin_Close();
}

int CrashWin_Pump()
{
    // Batch answer: the first choice, normal mode.
    return ChoiceWin_Pump(&crashWin, CrashWin_Button, 1);
}

void CrashWin_Close()
{
    ChoiceWin_Close(&crashWin);
}

void CrashWin_CloseMessage()
{
    ChoiceWin_CloseMessage(&crashWin);
}

// ---- system console ----

static void SysCon_AddHistory(const char *line)
{
    // Slot 0 is the newest line. Moving the slots down by one drops the last, and the ranges
    // overlap, hence memmove.
    memmove(syscon.history[1], syscon.history[0], sizeof(syscon.history[0]) * (SYSCON_HISTORY_SLOTS - 1));
    size_t n = strnlen(line, sizeof(syscon.history[0]) - 1);
    memcpy(syscon.history[0], line, n);
    syscon.history[0][n] = 0;
    if (syscon.historyCount < SYSCON_HISTORY_SLOTS - 1)
        syscon.historyCount++;
    // Back to "no line shown", so the next older step starts at the line just added.
    syscon.historyIndex = -1;
}

// Appends the line and its "\n" to the pending text, cut to what the buffer
// holds.
static void SysCon_AddPending(const char *line)
{
    size_t used = strlen(syscon.pending);
    size_t room = sizeof(syscon.pending) - 1 - used;
    // With no room left the line is dropped; going on would make room - 1 wrap round to a huge
    // size.
    if (room == 0)
        return;
    size_t n = strnlen(line, SYSCON_LINE_MAX);
    // Keeps a byte for the newline, so a cut line still ends and can't join the next. With 500
    // bytes used, room is 11: ten characters go in, the newline lands at 510 and the terminator at
    // 511.
    if (n > room - 1)
        n = room - 1;
    memcpy(syscon.pending + used, line, n);
    syscon.pending[used + n] = '\n';
    syscon.pending[used + n + 1] = 0;
}

void SysCon_EnterLine(const char *line)
{
    // The line is copied first because it may be a pointer from SysCon_HistoryStep, whose slot
    // changes when the history moves down.
    char text[SYSCON_LINE_MAX + 1];
    snprintf(text, sizeof(text), "%s", line ? line : "");
    SysCon_AddPending(text);
    // An empty line still queues its newline, but is neither remembered nor echoed.
    if (text[0]) {
        SysCon_AddHistory(text);
        Con_Printf("]%s\n", text);
    }
}

// Commands are tried before variables, so a command wins when both match. On success the whole
// line is replaced by the name and a space, cut to size; otherwise it is left as typed.
bool SysCon_CompleteLine(char *line, int size)
{
    if (!line || size <= 0)
        return false;
    const char *name = nullptr;
    if (Command *c = Cmd_Complete(line))
        name = c->name;
    else if (Cvar *v = Cvar_Complete(line))
        name = v->name;
    if (!name)
        return false;
    snprintf(line, (size_t)size, "%s ", name);
    return true;
}

// With two lines stored, older steps go from -1 to 0, 1 and 2, where slot 2 is still empty. Newer
// steps stop at 0; entering a line brings back -1. The pointer returned is into the history
// itself.
const char *SysCon_HistoryStep(bool older)
{
    // One step past the oldest reachable line shows the slot after it.
    if (older) {
        if (syscon.historyIndex < syscon.historyCount)
            syscon.historyIndex++;
    } else if (syscon.historyIndex > 0) {
        syscon.historyIndex--;
    }
    return syscon.historyIndex >= 0 ? syscon.history[syscon.historyIndex] : "";
}

static void SysCon_ClearOutput()
{
    syscon.output[0] = 0;
    syscon.outputLength = 0;
    syscon.outputCount = 0;
    syscon.view.outputLength = 0;
    syscon.view.outputChanges++;
    if (syscon.window)
        SysUi_Invalidate(syscon.window);
}

void SysCon_Button(int id)
{
    if (id == 1) {
        Sys_WriteClipboard(syscon.output);
    } else if (id == 3) {
        SysCon_ClearOutput();
    } else if (id == 2) {
        // Either asks for the end directly or queues "quit", so that a running engine leaves
        // through its own command.
        if (syscon.closeEnds)
            Sys_RequestQuit();
        else
            Cbuf_PrependText("quit\n");
    }
}

void SysCon_CloseMessage()
{
    if (syscon.closeEnds) {
        Sys_RequestQuit();
        return;
    }
    // The variable follows the window, so that the setting agrees with the hidden console. The
    // window is only hidden and can be shown again.
    Cvar_ForceSet("com_syscon", "0");
    SysCon_Show(0, false);
}

static void SysCon_EnterHook(const char *line)
{
    SysCon_EnterLine(line);
}

static void SysCon_ButtonHook(int id)
{
    SysCon_Button(id);
}

void SysCon_Create(bool shown)
{
    // The history and the level start afresh on every call, even when a window exists or none can
    // be opened. Output and pending text are kept.
    syscon.closeEnds = true;
    memset(syscon.history, 0, sizeof(syscon.history));
    syscon.historyCount = 0;
    syscon.historyIndex = -1;
    syscon.level = shown ? 1 : 0;
    if (syscon.window || !SysUi_Available())
        return;
    SysConsoleWindow &v = syscon.view;
    memset(&v, 0, sizeof(v));
    v.title = "Dravikon Console";
    v.width = 540;
    v.height = 454;
    SysWin_Centre(600, 454, &v.x, &v.y);
    v.background = SysWin_SysPicture(RES_CONSOLE);
    v.outputBackground = SysWin_SysPicture(RES_OUTPUT);
    v.inputBackground = SysWin_SysPicture(RES_INPUT);
    // Static because the view keeps the pointer after this function returns.
    static char version[32];
    snprintf(version, sizeof(version), "Korvane Engine %d.%d", 1, 0);
    v.version = version;
    // Text printed before the window existed is already in this buffer, so it shows from the
    // start.
    v.output = syscon.output;
    v.outputLength = syscon.outputLength;
    v.scrollToEnd = true;
    v.focusInput = true;
    v.enter = SysCon_EnterHook;
    v.complete = SysCon_CompleteLine;
    v.history = SysCon_HistoryStep;
    v.button = SysCon_ButtonHook;
    syscon.window = Sys_ConsoleWindowOpen(&v, shown);
    if (!syscon.window)
        return;
    gv.hWndMain = gv.hWndSysCon = SysUi_WindowId(syscon.window);
    syscon.lastBlink = Sys_Milliseconds();
    if (shown)
        SysUi_Redraw(syscon.window);
}

// Only the window goes; later prints still collect in the output buffer.
void SysCon_Destroy()
{
    if (!syscon.window)
        return;
    SysUi_Close(syscon.window);
    syscon.window = nullptr;
}

void SysCon_Show(int level, bool closeEndsProgram)
{
    // Taken over before the level test, so a call with the current level can still change what
    // closing does.
    syscon.closeEnds = closeEndsProgram;
    if (level == syscon.level)
        return;
    if (level < 0 || level > 2)
        Sys_Error("Invalid visLevel %d sent to SysCon_Show\n", level);
    // Recorded without a window too, so SysCon_GetLevel reports the level last asked for.
    syscon.level = level;
    if (!syscon.window)
        return;
    SysUi_Show(syscon.window, level);
    if (level == 1)
        syscon.view.scrollToEnd = true;
}

int SysCon_GetLevel()
{
    return syscon.level;
}

// What the window's timer and close message do; runs with every command poll.
static void SysCon_Poll()
{
    if (!syscon.window)
        return;
    int32_t now = Sys_Milliseconds();
    // A late poll flips the blink once, not once per second missed, because the new period starts
    // from now.
    if (now - syscon.lastBlink >= SYSCON_BLINK_MS) {
        syscon.lastBlink = now;
        syscon.view.blink = !syscon.view.blink;
        SysUi_Invalidate(syscon.window);
    }
    if (SysUi_TakeCloseRequest(syscon.window))
        SysCon_CloseMessage();
}

// Returns all waiting lines as one string, or null when there are none. The string lasts until a
// later call returns text.
const char *SysCon_GetCommand()
{
    SysCon_Poll();
    char line[SYSCON_LINE_MAX + 1];
    // Terminal lines skip SysCon_EnterLine, so they enter no history and are not echoed.
    while (Sys_ReadTerminalLine(line, sizeof(line)))
        SysCon_AddPending(line);
    if (!syscon.pending[0])
        return nullptr;
    memcpy(syscon.taken, syscon.pending, sizeof(syscon.taken));
    syscon.pending[0] = 0;
    return syscon.taken;
}

size_t SysCon_ConvertText(const char *text, char *out)
{
    size_t length = strlen(text);
    // Keeps the tail: of 20000 characters the first 3617 are skipped. Even 16383 bare newlines
    // then grow to only 32766 characters, which fits.
    if (length > SYSCON_PRINT_TAKEN)
        text += length - SYSCON_PRINT_TAKEN;
    size_t n = 0;
    for (const char *p = text; *p && n < SYSCON_CONVERT_SIZE - 1; p++) {
        // A pair in either order is one line end, while "\n\n" is two. Reading p[1] is fine at the
        // end of the text, where it is the terminator.
        if ((p[0] == '\n' && p[1] == '\r') || (p[0] == '\r' && p[1] == '\n') || *p == '\n' || *p == '\r') {
            if (n + 2 > SYSCON_CONVERT_SIZE - 1)
                break;
            out[n++] = '\r';
            out[n++] = '\n';
            if ((p[0] == '\n' && p[1] == '\r') || (p[0] == '\r' && p[1] == '\n'))
                p++;
        } else if (p[0] == '^' && p[1] >= '0' && p[1] <= '7') {
            // Steps onto the digit, and the loop steps past it. A caret before anything but 0 to 7
            // is kept as text.
            p++;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
    return n;
}

const char *SysCon_GetOutput()
{
    return syscon.output;
}

size_t SysCon_GetOutputCount()
{
    return syscon.outputCount;
}

// Work space for SysCon_Print, overwritten by each call, so two prints must not run at once.
static char sysconConverted[SYSCON_CONVERT_SIZE];

void SysCon_Print(const char *text)
{
    if (!text)
        return;
    // The terminal and the log get the text as printed, without its colour codes.
    char plain[4096];
    // Long text goes out in pieces of at most 4095 characters. The inner loop alone moves p, and
    // it reads the colour codes from the source text, so a code never gets split between pieces.
    for (const char *p = text; *p;) {
        size_t n = 0;
        for (; *p && n < sizeof(plain) - 1; p++) {
            if (p[0] == '^' && p[1] >= '0' && p[1] <= '7') {
                p++;
                continue;
            }
            plain[n++] = *p;
        }
        plain[n] = 0;
        fputs(plain, stdout);
        Log_WriteText(plain);
    }
    fflush(stdout);

    size_t n = SysCon_ConvertText(text, sysconConverted);
    syscon.outputCount += n;
    // With 32000 characters held, 1000 more would make 33000, so the old text goes and only the
    // new 1000 stay. One conversion is at most 32767 long, so it fits an emptied buffer.
    if (syscon.outputCount > SYSCON_OUTPUT_MAX) {
        // The whole output is selected, so the new text replaces it.
        syscon.outputLength = 0;
        syscon.outputCount = n;
    }
    memcpy(syscon.output + syscon.outputLength, sysconConverted, n);
    syscon.outputLength += n;
    syscon.output[syscon.outputLength] = 0;
    syscon.view.outputLength = syscon.outputLength;
    syscon.view.outputChanges++;
    if (syscon.window) {
        syscon.view.scrollToEnd = true;
        SysUi_Invalidate(syscon.window);
    }
}

void SysCon_SetError(const char *text)
{
    snprintf(syscon.error, sizeof(syscon.error), "%s", text ? text : "");
    // A flag of its own, so that an empty message still counts as an error in SysCon_GetError.
    syscon.hasError = true;
    syscon.view.error = syscon.error;
    if (syscon.window)
        SysUi_Invalidate(syscon.window);
    else
        fprintf(stderr, "%s\n", syscon.error);
}

const char *SysCon_GetError()
{
    return syscon.hasError ? syscon.error : nullptr;
}

void SysCon_WaitForClose()
{
    if (!syscon.window || Sys_IsBatchMode())
        return;
    // Shows the window without changing the recorded level.
    SysUi_Show(syscon.window, 1);
    // Runs until the message pump reports the end. SysCon_Poll asks for that end on a close only
    // while closeEnds is set; otherwise a close just hides the window and the loop goes on.
    while (Sys_PumpMessages()) {
        SysCon_Poll();
        Sys_SleepMs(SYSWIN_IDLE_MS);
    }
}

SysUiWindow *Splash_Window()
{
    return splashWindow;
}

SysUiWindow *QualityWin_Window()
{
    return qualityWin.window;
}

SysUiWindow *CrashWin_Window()
{
    return crashWin.window;
}

// Stays non-null while the console is hidden at level 0.
SysUiWindow *SysCon_Window()
{
    return syscon.window;
}
