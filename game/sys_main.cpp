// The program entry and the two ways out of the process: Sys_Quit and Sys_Error.
#include "sys_main.h"
#include "console.h"
#include "crc.h"
#include "engine.h"
#include "events.h"
#include "filesystem.h"
#include "fscallbacks.h"
#include "host.h"
#include "input.h"
#include "kexception.h"
#include "log.h"
#include "mem.h"
#include "binding.h"
#include "platform.h"
#include "screen.h"
#include "cvars.h"
#include "sound/snd_main.h"
#include "syscon.h"
#include "window.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Starts the game process, runs its endless frame loop and ends it. WinMain checks the instance
// lock, splits the command line into gv, starts the file system and opens the start-up windows
// before Sys_RunEngine takes over. That loop has no exit of its own: Sys_Quit serves a normal end
// and Sys_Error a fatal one, and neither returns to its caller. Exceptions that escape the engine
// are turned into Sys_Error. The resource library is loaded before the splash and console windows
// because their pictures come from it.
static char *argTable[MAX_ARGS];
// Static, so the pointer given to FS_Startup stays valid after Sys_InitFileSystem returns.
static FsCallbacks fsCallbacks;

int Sys_SplitCommandLine(char *line, char **argv, int max)
{
    int count = 0;
    // Unsigned, so bytes from 0x80 up compare above 0x7E and separate tokens as spaces do. Quotes
    // have no special meaning: a quoted name with a space in it becomes two tokens.
    unsigned char *p = (unsigned char *)line;
    while (*p && count < max) {
        while (*p && (*p < 0x21 || *p > 0x7E))
            p++;
        if (!*p)
            break;
        // The tokens point into the line itself, so the line must live as long as argv is used.
        // "-log -console" gives two tokens, with the space overwritten by a zero.
        argv[count++] = (char *)p;
        while (*p >= 0x21 && *p <= 0x7E)
            p++;
        if (*p)
            *p++ = 0;
    }
    return count;
}

bool Sys_InitFileSystem()
{
    fsCallbacks.size = sizeof(FsCallbacks);
    fsCallbacks.Sys_Error = Sys_Error;
    fsCallbacks.Mem_Alloc = Mem_Alloc;
    fsCallbacks.Mem_Free = Mem_Free;
    fsCallbacks.Mem_CopyString = Mem_CopyString;
    fsCallbacks.Mem_FreeString = Mem_FreeString;
    fsCallbacks.Con_PrintfNoRedraw = Con_PrintfNoRedraw;
    fsCallbacks.SCR_SetDiskIcon = SCR_SetDiskIcon;
    fsCallbacks.Com_CrcBlock = Com_CrcBlock;
    const char *modDir = Sys_ModDir();
    // Game folders, libraries and running.ini lie beside the program, not in the current folder.
    FS_SetBaseDirectory(Sys_InstallDirectory());
    if (!FS_Startup(modDir, &fsCallbacks, Sys_CheckParm("-fsdebug", nullptr) != 0))
        return false;
    if (modDir)
        Log_Printf("FS_Startup: mod \"%s\"\n", modDir);
    else
        Log_Printf("FS_Startup: %s\n", "original game");
    return true;
}

static void Sys_RunEngine()
{
    Engine_Init();
    CreateMainWindow();
    Splash_Close();

    if (Cvar *syscon = Cvar_Find("com_syscon")) {
        if (!syscon->integer || Cvar_GetInteger("r_fullscreen")) {
            syscon->modified = 0;
            SysCon_Show(0, false);
            Win_Activate();
        }
    }

    int32_t start = Sys_Milliseconds();
    Engine_RegisterGlobals(100);
    int32_t took = Sys_Milliseconds() - start;
    // Start-up lasts at least 3000 ms from the start of registration: if that took 1200, a loading
    // frame is drawn and the remaining 1800 are slept.
    if (took < 3000) {
        Engine_LoadingFrame();
        Sys_SleepMs(3000 - took);
    }
    Engine_ReleaseStartupCommands();
    SCR_StartIntro();

    for (;;) {
        // Yields a little time while the game is paused in the background or minimised, so the
        // loop does not spin.
        if ((gv.focus == FOCUS_PAUSED && !Win_IsActive()) || Win_IsMinimized())
            Sys_SleepMs(5);
        IN_Frame();
        Engine_Frame();
    }
}

int WinMain(void *instance, void *prevInstance, char *cmdLine, int showMode)
{
    (void)instance;
    (void)prevInstance;
    (void)showMode;
    uint32_t lock = Sys_LockInstance("Korvane_Game_Instance");

    // Must come before the arguments and the -log and -console flags are stored, or it would wipe
    // them.
    memset(&gv, 0, sizeof(gv));
    gv.argc = Sys_SplitCommandLine(cmdLine, argTable, MAX_ARGS);
    gv.argv = argTable;

    // -anotherinstance lets a second copy run in spite of the lock.
    if (!Sys_CheckParm("-anotherinstance", nullptr) && lock > 100) {
        if (lock == SYS_WAIT_FAILED) {
            char text[1200];
            snprintf(text, sizeof(text), "Dravikon cannot make sure it runs only once: %s", Sys_LockError());
            Sys_MessageBox(0, text, nullptr, MB_ICONEXCLAMATION);
        } else {
            Sys_MessageBox(0, "Dravikon is already running!", nullptr, MB_ICONEXCLAMATION);
        }
        return 1;
    }
    if (Sys_CheckParm("-log", nullptr)) {
        gv.logEnabled = 1;
        Log_Open();
    }
    if (Sys_CheckParm("-console", nullptr))
        gv.consoleEnabled = 1;

    if (!Sys_InitFileSystem()) {
        Sys_MessageBox(0, "Failed to initialize filesystem!", nullptr, MB_ICONEXCLAMATION);
        Log_Close();
        return 1;
    }
    if (!FS_LoadResourceLibrary()) {
        Sys_MessageBox(0, "Cannot load resource library!\nPlease reinstall Dravikon.", nullptr, MB_ICONEXCLAMATION);
        FS_Shutdown();
        return 1;
    }
    if (!gv.consoleEnabled)
        Splash_Create();
    SysCon_Create(gv.consoleEnabled);

    Sys_SetCriticalErrorMode();
    Sys_GetTime();
    Sys_InstallQuitSignals();

    try {
        Sys_RunEngine();
    } catch (const KException &e) {
        if (gv.logEnabled)
            Log_Printf("Engine exception!!!\n\nReason: %s\nFunction: %s\nFile: %s\nLine: %d\n", e.reason, e.function,
                       e.file, e.line);
        Sys_Error("%s", e.reason);
    } catch (...) {
        Sys_Error("Unhandled exception: access violation");
    }
    return 0;
}

void Sys_Quit(int exitCode)
{
    S_StopAllSounds();
    host.resourcesRegistered = false;
    Con_SetForceOpen(true);
    Con_Printf("\n");
    Sys_EndTimerPeriod();
    // The settings are saved only on a clean exit, and before the engine is shut down.
    if (exitCode == 0)
        Engine_WriteConfig();
    Engine_Shutdown(false);
    SysCon_Destroy();
    Con_Printf("...destroying console: success\n");
    Mem_Check();
    Log_Close();
    exit(exitCode);
}

void Sys_Error(const char *fmt, ...)
{
    static bool inError;
    char message[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(message, sizeof(message), fmt, ap);
    va_end(ap);
    size_t len = strlen(message);
    // The log and console lines below add their own line end, so one from the caller is dropped.
    if (len && message[len - 1] == '\n')
        message[len - 1] = 0;

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    throw SysFatalError();
#endif
    Log_PrintfLevel(LOG_SYS_ERROR, "%s", message);
    Log_PrintfLevel(LOG_PLAIN, "\n");
    if (inError) {
        // A fatal error while handling one: the shut-down already ran or is running.
        Log_Close();
        std::_Exit(1);
    }
    // Set before the shut-down, so that a Sys_Error raised inside it takes the short way out above
    // instead of shutting down again.
    inError = true;

    Sys_EndTimerPeriod();
    // Sys_Error may run in the entry's exception handler, where nothing would catch a second
    // exception from a service shutting down: the first error is the one to show.
    try {
        Engine_Shutdown(true);
    } catch (const KException &e) {
        Log_PrintfLevel(LOG_ERROR, "%s\n", e.reason);
    } catch (...) {
    }
    // The two handles are equal until the game has a window of its own. That window is destroyed
    // so only the console is left to show the error.
    if (gv.hWndMain != gv.hWndSysCon) {
        Win_Destroy();
        gv.hWndMain = gv.hWndSysCon;
    }
    // Large enough for the longest message: 7 characters of prefix, 1023 of text, the line end and
    // the zero make 1032.
    char line[1100];
    snprintf(line, sizeof(line), "ERROR: %s\n", message);
    SysCon_Print(line);
    SysCon_SetError(message);
    // Passing true makes closing the console request the quit that ends SysCon_WaitForClose.
    SysCon_Show(1, true);
    SysCon_WaitForClose();
    Log_Close();
    exit(1);
}
