// Start-up order, the frame and the shut-down order of the main program.
#include "engine.h"
#include "common.h"
#include "binding.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "edict.h"
#include "events.h"
#include "filesystem.h"
#include "host.h"
#include "input.h"
#include "local.h"
#include "log.h"
#include "mem.h"
#include "movie.h"
#include "msg.h"
#include "physics.h"
#include "platform.h"
#include "screen.h"
#include "script/vm.h"
#include "sound/snd_main.h"
#include "sys_main.h"
#include "syscon.h"
#include "view.h"
#include <cstdio>
#include <cstring>

// Brings the engine up, runs it frame by frame and takes it down again. Engine_Init starts the
// services in a fixed order, runs the config scripts and then the command line, and leaves level
// commands held. Engine_Frame waits for the clock, runs queued commands, advances time, simulates
// a running level and draws. Engine_WriteConfig has to come before Engine_Shutdown, which shuts
// down the key bindings and, unless told to keep them, the variables it would write. The methods
// share host and gv, whose flags decide what a frame may do.
GlobalVars gv;

static HostState Engine_InitialHostState()
{
    HostState h = {};
    h.firstFrame = true;
    return h;
}
HostState host = Engine_InitialHostState();

static const int ENGINE_VERSION_MAJOR = 1;
static const int ENGINE_VERSION_MINOR = 0;

// A level cannot start before the first frame: the main window, the GL context and the global
// resources come after the start-up scripts and the command line (and a level started there
// would be reset right after). So the first level command, from any source, waits for the first
// frame with everything behind it, in their order.
static bool Engine_IsLevelCommandName(const char *name)
{
    static const char *const names[] = {"level", "changelevel", "load", "load2", "quickload"};
    for (const char *n : names)
        if (!strcmp(name, n))
            return true;
    return false;
}

// Must run before any start-up text is executed. Engine_Init does not release the queue, so a held
// level command is still waiting when it returns.
void Engine_HoldStartupCommands()
{
    Cbuf_HoldFrom(Engine_IsLevelCommandName);
}

void Engine_ReleaseStartupCommands()
{
    Cbuf_ReleaseHeld();
}

void Engine_Init()
{
    // 1.
    Engine_ClearPendingLoad();
    host.shuttingDown = false;
    Con_SetRegistered(false);
    host.inFrame = false;
    screenInfo.size = sizeof(ScreenInfo);

    // 2.
    Com_InitEvents();
    Cvar_Init();
    Cmd_Init();
    Engine_HoldStartupCommands();
    Msg_Init();
    Con_Init();
    if (Sys_NoDisplay())
        Con_Printf("no display: windows that wait for a person take their defaults\n");
    Con_RunConsole();
    Sys_Init();

    // 3.-4.
    Host_InitCommands();
    Com_InitCommands();
    MsgBox_Init();
    S_PreInit();
    SCR_Init();

    // 5.-8.
    VM_Init();
    Engine_InitGameImports();
    Engine_LoadRenderer();
    ED_Init();

    // 9.-11.
    if (!Engine_LoadGameInfo())
        Sys_Error("Couldn't load gameinfo.txt");
    Engine_LoadGameLibrary();
    Engine_LoadClientLibrary();
    LOCAL_Init();
    Engine_ComputeChecksums();

    // 12.
    Cbuf2_AddText("exec config.cfg\n");
    Cbuf2_AddText("exec autoexec.cfg\n");
    Cbuf2_Execute();

    // 13.-14.
    if (Cvar_GetInteger("com_firstRun")) {
        Splash_Close();
        QualityWin_Create();
        int state;
        while ((state = QualityWin_Pump()) == 1)
            ;
        if (state == 0) {
            Cbuf_AddText("quit\n");
            Cbuf_Execute();
        } else {
            Cvar_ForceSet("com_firstRun", "0");
            Cbuf_Execute();
        }
    } else if (FS_FileExists("running.ini")) {
        Splash_Close();
        CrashWin_Create();
        int state;
        while ((state = CrashWin_Pump()) == 1)
            ;
        if (state == 0) {
            // Makes Engine_WriteConfig leave running.ini in place, so the next start finds the
            // marker again.
            host.quitFromCrashWindow = true;
            Cbuf_AddText("quit\n");
        }
        Cbuf_Execute();
    }

    // 15.
    if (FsFile *marker = FS_OpenFile("running.ini", FS_MODE_WRITE_TEXT))
        FS_CloseFile(marker);

    // 16.
    Sys_AddCommandLineCommands();
    // Runs after both scripts, so a setting on the command line wins over config.cfg and
    // autoexec.cfg.
    Cbuf_Execute();

    // 17.-18.
    Engine_ResetView();
    host.lastEventTime = Com_EventTime();
    host.realtime = 0;
    host.smoothedMsec = 0;
    gv.levelname = nullptr;
    gv.time = 0;
    gv.frametime = 0.01f;
    gv.focus = gv.savedFocus = FOCUS_GAME;
    gv.timeScale = 1.0f;
    host.levelRunning = false;

    // 19.-20.
    S_Init();
    // From here on an unforced set of a CVAR_LATCH_SOUND variable is latched; the scripts and the
    // command line above could still change it directly.
    host.soundStarted = true;
    IN_Init();

    // 21.-25.
    const char *modDir = Sys_ModDir();
    if (modDir && Com_Stricmp(modDir, gameInfo.gamedir))
        Log_PrintfLevel(LOG_WARNING, "Mod directory and \"gamedir\" parameter in gameinfo.txt mismatch\n");
    // Only a newer requirement is refused: with engine 1.0, a mod asking for 1.1 or 2.0 stops
    // here, while one asking for 0.9 goes on.
    if (gameInfo.versionMajor > ENGINE_VERSION_MAJOR ||
        (gameInfo.versionMajor == ENGINE_VERSION_MAJOR && gameInfo.versionMinor > ENGINE_VERSION_MINOR))
        Sys_Error("This mod requires engine version %d.%d (current version %d.%d)", gameInfo.versionMajor,
                  gameInfo.versionMinor, ENGINE_VERSION_MAJOR, ENGINE_VERSION_MINOR);
    Con_Printf("\nGame: %s\nAuthor: %s\nVersion: %d.%d\n\n", gameInfo.game, gameInfo.author,
               gameInfo.gameVersionMajor, gameInfo.gameVersionMinor);
    Cvar_Register("gamedir", gameInfo.gamedir, CVAR_READONLY);
    Cvar_Register("game", gameInfo.game, CVAR_READONLY);
    Cvar_Register("author", gameInfo.author, CVAR_READONLY);
    S_Unmute();
}

// The cap comes before the scales: an 800 ms stall counts as 500 ms with both scales at 1, and as
// 1000 ms if one is 2. The result is cut to whole milliseconds, so 1 ms at half speed becomes 0.
int Engine_FrameMsec(int elapsed)
{
    if (elapsed > 500)
        elapsed = 500;
    return (int)((float)elapsed * Cvar_GetValue("com_timeScale") * gv.timeScale);
}

// A smoothedMsec of 0 means no history, and the new frame is taken as it is. Otherwise the two are
// averaged in whole numbers: 16 before and 33 now give 24.
void Engine_AdvanceFrameTime(int elapsed)
{
    host.frameMsec = Engine_FrameMsec(elapsed);
    host.realtime += host.frameMsec;
    if (host.smoothedMsec)
        host.smoothedMsec = (host.frameMsec + host.smoothedMsec) / 2;
    else
        host.smoothedMsec = host.frameMsec;
}

void Engine_Frame()
{
    int maxfps = Cvar_GetInteger("com_maxfps");
    // A limit of 60 gives 16 ms. Above 1000 the division gives 0 and the loop does not wait; 0 or
    // less means at least 1 ms.
    int minMsec = maxfps > 0 ? 1000 / maxfps : 1;

    // The wait spins on the clock and keeps dispatching events.
    int elapsed;
    do {
        host.lastEventTime = (int32_t)EV_EventLoop();
        // If the clock reads earlier than the frame start, elapsed begins again at 0 instead of
        // going negative, which would keep the loop waiting.
        if (host.frameStartTime > host.lastEventTime)
            host.frameStartTime = host.lastEventTime;
        elapsed = host.lastEventTime - host.frameStartTime;
    } while (elapsed < minMsec);

    if (!host.cheatsUsed)
        host.cheatsUsed = Cvar_GetInteger("com_cheats");

    Cbuf_Execute();
    Cbuf2_Execute();

    host.frameStartTime = host.lastEventTime;
    Engine_AdvanceFrameTime(elapsed);

    if (host.levelStartCountdown > 0) {
        host.levelStartCountdown--;
        // Makes gv.frametime 0 below, so gv.time stands still during the countdown. A pending
        // autosave also waits for its end.
        host.smoothedMsec = 0;
    } else if (host.autosavePending && !Con_IsVisible() && Engine_HudCanSave(false)) {
        host.autosavePending = false;
        Engine_AutoSave();
    }

    gv.frametime = host.smoothedMsec * 0.001f;
    if (gv.focus != FOCUS_PAUSED && gv.focus != FOCUS_UI && !Con_IsWaitingForKey())
        gv.time += gv.frametime;

    if (Cvar *syscon = Cvar_Find("com_syscon")) {
        if (syscon->modified) {
            syscon->modified = 0;
            SysCon_Show(syscon->integer ? 1 : 0, false);
        }
    }

    // A command run above may have begun the shut-down, and then nothing more may be simulated or
    // drawn.
    if (host.shuttingDown)
        return;
    if (host.firstFrame) {
        host.firstFrame = false;
        gv.frametime = 0.01f;
        return;
    }
    if (!host.resourcesRegistered)
        Sys_Error("Not registered till Engine_Frame");

    Con_RunConsole();
    S_ClearLoopingSounds(false);

    if (host.levelRunning) {
        if (!Con_IsWaitingForKey()) {
            // Under FOCUS_UI the simulation stands while the camera still moves; FOCUS_PAUSED
            // stops both. FOCUS_GAME_PARTIAL simulates, but leaves sky and water where they are.
            if (gv.focus == FOCUS_GAME || gv.focus == FOCUS_GAME_PARTIAL) {
                Bind_GameFrame();
                SV_PhysicsFrame();
                Engine_RunThink();
                VM_Frame();
            }
            if (gv.focus != FOCUS_PAUSED)
                Engine_MoveCamera();
            if (gv.focus == FOCUS_GAME) {
                for (int i = 0; i < 3; i++) {
                    worldDesc.skyAngle[i] += worldDesc.skyRotation[i] * gv.frametime;
                    if (worldDesc.skyAngle[i] > 360.0f)
                        worldDesc.skyAngle[i] -= 360.0f;
                    worldDesc.waterOffset[i] += worldDesc.waterScroll[i] * gv.frametime;
                }
            }
        }
        Engine_SubmitEdicts();
    }

    S_Update();
    // Stays set until the frame has ended, so that Engine_LoadingFrame cannot begin a second frame
    // inside this one.
    host.inFrame = true;
    Bind_RE_BeginFrame(host.frameMsec, gv.focus, false);
    if (host.levelRunning && host.worldReady)
        Bind_RE_DrawWorld();
    Bind_RE_DrawFade();
    if (host.levelRunning)
        Engine_HudDraw();
    SCR_Draw();
    Bind_RE_EndFrame(false);
    host.inFrame = false;

    // Waits until the frame is finished, because the render list points at edicts submitted for
    // it.
    ED_FreeDeferred();
    Movie_CaptureFrame();
}

// Draws only the console, for loading progress between normal frames. It reuses the last frameMsec
// and does not advance time.
void Engine_LoadingFrame()
{
    if (host.inFrame || host.registeringGlobals || host.shuttingDown || !Con_IsRegistered())
        return;
    Bind_RE_BeginFrame(host.frameMsec, gv.focus, true);
    Con_DrawConsole();
    Bind_RE_EndFrame(true);
}

// Holds a single saved focus, so pushes and pops must alternate: a second push would overwrite the
// saved focus with FOCUS_UI.
void Engine_SetUIFocus(bool push)
{
    if (push) {
        gv.savedFocus = gv.focus;
        gv.focus = FOCUS_UI;
    } else {
        gv.focus = gv.savedFocus;
        gv.savedFocus = FOCUS_GAME;
    }
}

void Engine_WriteConfig()
{
    // Set before the writing, so a frame whose commands led here returns before it simulates or
    // draws.
    host.shuttingDown = true;
    if (Cvar_WriteConfig("config.cfg"))
        Con_Printf("Writing config.cfg\n");
    else
        Con_Printf("^1Couldn't write config.cfg\n");
    // Without the marker the next start does not open the crash window.
    if (!host.quitFromCrashWindow)
        FS_DeleteFile("running.ini");
}

void Engine_Shutdown(bool keepCvars)
{
    // A fatal error inside the shut-down must not start it again.
    static bool shutdownStarted;
    if (shutdownStarted)
        return;
    shutdownStarted = true;

    host.shuttingDown = true;
    Movie_End();
    S_StopAllSounds();
    Mem_FreeString(&gv.levelname);
    Engine_FreeWorldDesc();
    Engine_FreeVegetation();
    Engine_FreeLights();
    MsgBox_Close();
    IN_Shutdown();
    S_Shutdown();
    Engine_UnloadRenderer();
    Con_Printf("Shutting down game\n");
    LOCAL_Shutdown();
    ED_Shutdown();
    Engine_UnloadClientLibrary();
    // Also shuts the publishing library down, while the table it was given is still filled.
    Engine_UnloadGameLibrary();
    VM_Shutdown();
    Cmd_Shutdown();
    Msg_Shutdown();
    Key_Shutdown();
    // Left until the libraries and the script machine are down, since they may hold pointers to
    // the records.
    if (!keepCvars)
        Cvar_Shutdown();
    Con_Shutdown();
    FS_FreeResourceLibrary();
    FS_Shutdown();
    Con_Printf("...shutting down engine: success\n");
}
