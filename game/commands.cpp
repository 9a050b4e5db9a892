// The engine's common commands and console variables, and the restart and quit sequences.
#include "binding.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "edictdef.h"
#include "engine.h"
#include "events.h"
#include "filesystem.h"
#include "host.h"
#include "input.h"
#include "keys.h"
#include "local.h"
#include "movie.h"
#include "msg.h"
#include "platform.h"
#include "script/vm.h"
#include "sound/snd_main.h"
#include "sys_main.h"
#include "syscon.h"
#include "view.h"
#include "window.h"
#include <cstdio>
#include <cstring>

// Two static tables and their handlers give the engine its common commands and console variables;
// Com_InitCommands walks the tables once at start-up and hands each row to the registries. The
// handlers take their arguments from the tokenizer through Cmd_Arg, so those are valid only for
// the line being executed. The restart handlers share the readiness flags in host with the console
// and the loading code: they clear them, take a subsystem down, apply the latched variables, bring
// it up again and set the flags last.
static const int COM_VERSION_MAJOR = 1;
static const int COM_VERSION_MINOR = 0;

static void Com_Quit()
{
    Sys_Quit(0);
}

// A bare "quit" ends the program at once. With any argument, as in "quit ask", the player is asked
// first: by the game's own message box while a level runs, which calls Com_Quit on agreement, and
// otherwise by a system message box.
static void Com_Quit_f()
{
    if (Cmd_ArgCount() < 2)
        Sys_Quit(0);
    if (host.levelRunning) {
        MsgBox_Show(1, "#UI_ConfirmQuit", Com_Quit, nullptr);
        return;
    }
    // Any result other than IDNO quits.
    if (Sys_MessageBox(gv.hWndMain, LOCAL_Translate("#UI_ConfirmQuit"), "Confirm", MB_YESNO | MB_ICONQUESTION) != IDNO)
        Sys_Quit(0);
}

static void Com_Path_f()
{
    FS_ListSearchPaths();
}

static void Com_Error_f()
{
    // The text goes through "%s" so that a percent sign typed by the user is not read as a
    // conversion.
    if (Cmd_ArgCount() > 1)
        Sys_Error("%s", Cmd_Arg(1));
    Sys_Error("User-generated error");
}

static void Com_Echo_f()
{
    char text[CMD_MAX_TOKEN * 2];
    size_t n = 0;
    for (int i = 1; i < Cmd_ArgCount(); i++) {
        // snprintf returns the length the text would have had, so n can pass the end of the
        // buffer. With n at 2000, a 100-character argument and its space give 2101; the test below
        // then sets n to 2047, the last index, and stops before sizeof(text) - n could wrap
        // around.
        n += snprintf(text + n, sizeof(text) - n, i > 1 ? " %s" : "%s", Cmd_Arg(i));
        if (n >= sizeof(text)) {
            n = sizeof(text) - 1;
            break;
        }
    }
    // Needed for a bare "echo", where the loop never writes to the buffer.
    text[n] = 0;
    Con_Printf("%s\n", text);
}

static void Com_Version_f()
{
    Con_Printf("Dravikon version %d.%d\n", COM_VERSION_MAJOR, COM_VERSION_MINOR);
    Con_Printf("Engine build Jan 16 2009 20:25:22\n");
}

// Switches between FOCUS_GAME and FOCUS_PAUSED; with any other focus the command does nothing, so
// it cannot take the focus away from a menu or dialog.
static void Com_Pause_f()
{
    if (gv.focus == FOCUS_GAME) {
        gv.savedFocus = FOCUS_GAME;
        gv.focus = FOCUS_PAUSED;
        Con_Printf("Game paused\n");
    } else if (gv.focus == FOCUS_PAUSED) {
        gv.focus = gv.savedFocus;
        gv.savedFocus = FOCUS_GAME;
        Con_Printf("Game resumed\n");
    }
}

static void Com_VidRestart_f()
{
    // Before the main window exists (autoexec.cfg, "+vid_restart") there is nothing to restart:
    // the window about to be made takes the new values.
    if (!Win_Exists()) {
        Cvar_ApplyVideoLatched();
        return;
    }
    Con_Printf("\n------ Vid_Restart ------\n");
    // With worldReady false, Con_RunConsole below pins the console fully open. Clearing the
    // registered flag makes Con_DrawConsole return early, so that nothing is drawn with handles of
    // the renderer that is about to shut down.
    host.worldReady = false;
    host.resourcesRegistered = false;
    Con_SetRegistered(false);
    S_StopAllSounds();
    Con_ClearLoadingImage();
    Con_RunConsole();
    // The entry is null while no renderer is loaded.
    if (rendererExports.RE_Shutdown)
        rendererExports.RE_Shutdown();
    Win_Destroy();
    // Must stand between the two window calls: the old window is gone and the new one is created
    // from the values applied here.
    Cvar_ApplyVideoLatched();
    CreateMainWindow();
    // Windowed, the system console window comes back; it is raised, and takes the keyboard focus,
    // only when it was hidden, as after leaving full screen.
    if (Cvar_GetInteger("com_syscon") && !Cvar_GetInteger("r_fullscreen")) {
        SysCon_Show(1, false);
    } else {
        SysCon_Show(0, false);
        Win_Activate();
    }
    S_AppActivate(true);
    S_Unmute();
    Engine_RegisterGlobals(5);
    // Without a loaded level there is nothing to register again and worldReady stays false, which
    // keeps the console fully open.
    if (gv.levelname) {
        Engine_RestoreLights();
        Engine_RegisterLevel(5, 95, false);
        host.worldReady = true;
    }
    host.firstFrame = true;
    host.resourcesRegistered = true;
}

static void Com_InRestart_f()
{
    IN_Shutdown();
    IN_Init();
}

static void Com_SRestart_f()
{
    Con_Printf("\n------ S_Restart ------\n");
    // Cleared so that values meant for the restart are set at once instead of latched.
    host.soundStarted = false;
    Con_RunConsole();
    // Applied before S_Restart so that the sound system comes up with the new values.
    Cvar_ApplySoundLatched();
    S_Restart();
    S_Unmute();
    Engine_PlaceListener();
    host.soundStarted = true;
}

static void Com_Quennet_f()
{
    S_StopAllSounds();
    VM_ShowFlagsDialog();
    S_Unmute();
}

// Runs argument 1 alone, so code containing spaces has to be quoted, as in lua "x = 1".
static void Com_Lua_f()
{
    if (Cmd_ArgCount() < 2) {
        Con_Printf("lua <text> - execute Lua code (this = local player)\n");
        return;
    }
    char code[1024];
    if (Edict *player = A_FindByClassName(nullptr, "Player")) {
        // Actor numbers in scripts are one above the edict index: index 0 becomes actor(1). The
        // typed text stands on a line of its own, so a trailing "--" comment in it does not
        // swallow the line that sets "this" back to nil.
        snprintf(code, sizeof(code), "this = actor(%d);\n%s\nthis = nil;", player->index + 1, Cmd_Arg(1));
    } else {
        Con_Printf("Local player not found (this = nil)\n");
        snprintf(code, sizeof(code), "this = nil;\n%s\nthis = nil;", Cmd_Arg(1));
    }
    VM_ExecuteCode(code);
}

// One row of the command table; the three members are passed to Cmd_Register unchanged.
struct ComCommand {
    const char *name;
    CommandHandler handler;
    int flags;
};

// Several handlers live with the data they work on (buffers, variables, messages). The result of
// Cmd_Register is not looked at, so a row whose name is already taken is dropped without a
// message. CMD_CHEAT rows are refused from Cbuf while com_cheats is 0.
static const ComCommand comCommands[] = {
    {"quit", Com_Quit_f, 0},
    {"path", Com_Path_f, 0},
    {"error", Com_Error_f, 0},
    {"echo", Com_Echo_f, 0},
    {"exec", Cmd_Exec_f, 0},
    {"cmdlist", Cmd_List_f, 0},
    {"cvarlist", Cvar_List_f, 0},
    {"msglist", Msg_List_f, 0},
    {"version", Com_Version_f, 0},
    {"pause", Com_Pause_f, 0},
    {"vid_restart", Com_VidRestart_f, 0},
    {"toggle", Cvar_Toggle_f, 0},
    {"toggle2", Cvar_Toggle2_f, 0},
    {"in_restart", Com_InRestart_f, 0},
    {"s_restart", Com_SRestart_f, 0},
    {"quennet", Com_Quennet_f, CMD_CHEAT},
    {"lua", Com_Lua_f, CMD_CHEAT},
    {"wait", Cmd_Wait_f, 0},
};

// A null defaultValue marks a variable whose value is found at start-up and forced, instead of
// being registered with a default.
struct ComVariable {
    const char *name;
    const char *defaultValue;
    uint8_t flags;
};

static const ComVariable comVariables[] = {
    {"r_winClassName", "", CVAR_READONLY},
    {"r_hwnd", "0", CVAR_READONLY},
    {"com_cheats", "0", CVAR_LATCH_VIDEO},
    {"com_firstRun", "1", CVAR_ARCHIVE},
    {"com_maxfps", "120", CVAR_ARCHIVE},
    {"com_syscon", "1", CVAR_ARCHIVE | CVAR_CHEAT},
    {"com_timeScale", "1", CVAR_CHEAT},
    {"com_disableAltTab", "1", CVAR_ARCHIVE},
    {"com_saveSnapshots", "1", CVAR_ARCHIVE},
    {"com_autosave", "1", CVAR_ARCHIVE},
    {"com_modname", nullptr, CVAR_READONLY}, // forced from "-game", then made read only
    {"in_mouse", "1", CVAR_ARCHIVE},
    {"in_showCursor", "0", 0},
    {"in_joystick", "1", CVAR_ARCHIVE},
    {"in_joyBallScale", "0.02", CVAR_ARCHIVE},
    {"in_joyThreshold", "0.15", CVAR_ARCHIVE},
    {"r_displayBpp", "32", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {"r_displayHeight", "600", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {"r_displayWidth", "800", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {"r_fullscreen", "0", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
};

// The movement physics reads these; they are registered with the common variables.
static const ComVariable physVariables[] = {
    {"sv_maxvelocity", "2000", CVAR_ARCHIVE},
    {"sv_stopspeed", "0.1", CVAR_ARCHIVE},
    {"sv_gravity", "800", CVAR_ARCHIVE},
    {"sv_friction", "4", CVAR_ARCHIVE},
};

// Searches comVariables, with exact case. NULL therefore means an unknown name, com_modname, or
// one of the sv_ variables, which stand in a table of their own.
const char *Com_DefaultValue(const char *name)
{
    for (const ComVariable &v : comVariables)
        if (!strcmp(v.name, name))
            return v.defaultValue;
    return nullptr;
}

void Com_InitCommands()
{
    for (const ComCommand &c : comCommands)
        Cmd_Register(c.name, c.handler, c.flags);
    for (const ComVariable &v : comVariables) {
        if (v.defaultValue) {
            Cvar_Register(v.name, v.defaultValue, v.flags);
            continue;
        }
        // Reached for rows without a default, at present com_modname: it takes the mod directory,
        // or "base" when there is none.
        const char *modDir = Sys_ModDir();
        Cvar_ForceSetReadOnly(v.name, modDir ? modDir : "base");
    }
    Key_Init();
    for (const ComVariable &v : physVariables)
        Cvar_Register(v.name, v.defaultValue, v.flags);
    Movie_Init();
}
