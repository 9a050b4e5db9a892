// Loading, binding and unloading of the renderer, game, client and publishing libraries, the
// tables that cross their borders and the guarded wrappers of the game and client calls.
#include "binding.h"
#include "cmd.h"
#include "common.h"
#include "console.h"
#include "cvars.h"
#include "edict.h"
#include "engine.h"
#include "exports.h"
#include "field.h"
#include "filesystem.h"
#include "host.h"
#include "inet.h"
#include "input.h"
#include "keys.h"
#include "local.h"
#include "mathlib.h"
#include "mem.h"
#include "msg.h"
#include "physics.h"
#include "script/vm.h"
#include "sound/snd_main.h"
#include "sys_main.h"
#include "system.h"
#include "view.h"
#include <cerrno>
#include <cstdio>
#include <cstring>

// These tables have static storage, so they start zeroed, and a null entry means "no library
// there"; the wrappers below test for just that. An Imports table holds what the host offers a
// library, an Exports or Procs table what the library offers back. The libraries receive the
// addresses of the tables, so refilling one in place also reaches a library that kept its pointer.
RendererImports rendererImports;
RendererExports rendererExports;
GameImports gameImports;
GameExports gameExports;
ClientImports clientImports;
ClientProcs clientProcs;

// A loaded library: the file-system library's record and the name it was loaded under.
struct BoundLibrary {
    FsLibrary record;
    char fileName[128];
    int loadError; // the system's last error code after a failed load
};

// Zeroed at start and again by Bind_Free, so record.loaded is false except between a successful
// load and the matching unload. Unloading something that was not loaded therefore frees nothing.
static BoundLibrary rendererLibrary;
static BoundLibrary gameLibrary;
static BoundLibrary clientLibrary;
// HUD_Init accepted its table: only then does the library expect HUD_Shutdown.
static bool clientReady;

// The renderer's name is fixed. The next two are defaults, used when gameInfo leaves gamedll or
// cldll empty.
static const char RENDERER_FILE[] = "glraster.dll";
static const char GAME_FILE[] = "dlls/game.dll";
static const char CLIENT_FILE[] = "dlls/client.dll";

// Does not report failure itself: the caller must test record.loaded before using the library, and
// may print loadError when it is false.
static void Bind_Load(BoundLibrary *library, const char *fileName)
{
    // The name is copied because the unload message prints it much later. It is cut to 127
    // characters, and the cut name is also the one loaded.
    snprintf(library->fileName, sizeof(library->fileName), "%s", fileName);
    // A successful call need not reset errno, so an old value could be taken for this load's
    // error. Cleared first, it stays 0 when the load fails without setting it. It must also be
    // read straight after the load, before another call changes it.
    errno = 0;
    library->record = FS_LoadLibrary(library->fileName);
    library->loadError = errno;
}

// For commands and message handlers alike: does the handler's code lie in the library?
template <typename Handler> static bool Bind_HandlerInLibrary(Handler handler, void *context)
{
    // The context is the FsLibrary that Bind_Forget passes along. The handler is compared by its
    // code address, so a command needs no note of which library registered it.
    return FS_LibraryHolds(*static_cast<const FsLibrary *>(context), reinterpret_cast<const void *>(handler));
}

// Empties every slot of a table that points into the library: the slots are the pointer-sized
// words after the size word.
static void Bind_ClearSlotsInto(const FsLibrary &library, void *table, size_t size)
{
    // The table is walked as bytes, so one routine serves tables of different types. This works
    // only while each table keeps its size first and pointer-sized entries after it.
    uint8_t *bytes = static_cast<uint8_t *>(table);
    // The size word fills a whole pointer's width with its padding. With 8-byte pointers and a
    // 32-byte table the slots read are at 8, 16 and 24; at 32 the bound fails, so nothing past the
    // end is touched.
    for (size_t at = sizeof(void *); at + sizeof(void *) <= size; at += sizeof(void *)) {
        void *slot;
        // memcpy reads the slot as plain bytes, since the entries are function pointers of many
        // types and not void pointers.
        memcpy(&slot, bytes + at, sizeof(slot));
        if (slot && FS_LibraryHolds(library, slot))
            memset(bytes + at, 0, sizeof(slot));
    }
}

// Nothing may lead into a library once it is gone: neither a slot of the tables handed to the
// other libraries nor a console command or engine-message handler it registered.
static void Bind_Forget(const FsLibrary &library)
{
    // The two remove calls take a plain void pointer as context, which a const reference does not
    // convert to; a local copy does. It only has to live until they return.
    FsLibrary record = library;
    Cmd_RemoveIf(Bind_HandlerInLibrary<CommandHandler>, &record);
    Msg_RemoveIf(Bind_HandlerInLibrary<MessageHandlerFn>, &record);
    // These two tables carry renderer procedures copied into them by the fill functions. When the
    // renderer alone is unloaded, those slots become null while the host's own functions in the
    // same tables stay. The renderer's import table holds host functions only and needs no such
    // pass.
    Bind_ClearSlotsInto(library, &gameImports, sizeof(gameImports));
    Bind_ClearSlotsInto(library, &clientImports, sizeof(clientImports));
}

// Frees the library when it is loaded and prints the outcome; the record is forgotten either way.
static void Bind_Free(BoundLibrary *library)
{
    if (library->record.loaded) {
        // Must come before the free: the addresses are matched against the library's record while
        // it is still loaded, and no command may be left pointing at unmapped code.
        Bind_Forget(library->record);
        bool freed = FS_FreeLibrary(library->record);
        Con_Printf("...unloading %s: %s\n", library->fileName, freed ? "success" : "failed");
    }
    // Clears the name and the loaded flag even when the free failed, so a second call does nothing
    // and prints nothing.
    memset(library, 0, sizeof(*library));
}

// The cast checks nothing: the caller has to name the function type that really belongs to the
// exported name, and has to test the result for null before calling it.
template <typename Fn> static Fn Bind_Proc(const BoundLibrary &library, const char *name)
{
    return reinterpret_cast<Fn>(FS_GetProcAddress(library.record, name));
}

// May be run again at any time, and has to be after the renderer is loaded: its entries are copied
// by value, so a table filled earlier keeps the nulls of that moment. Engine_LoadGameLibrary
// refills it for this reason.
void Engine_FillGameImports()
{
    GameImports &gi = gameImports;
    gi.size = sizeof(GameImports);
    gi.Sys_Error = Sys_Error;
    gi.Mem_Alloc = Mem_Alloc;
    gi.Mem_Free = Mem_Free;
    gi.Mem_CopyString = Mem_CopyString;
    gi.Mem_FreeString = Mem_FreeString;
    gi.Con_Printf = Con_Printf;
    gi.debug_printf = debug_printf;
    gi.Cvar_Register = Cvar_Register;
    gi.Cvar_ForceSet = Cvar_ForceSet;
    gi.Cvar_ForceSetInteger = Cvar_ForceSetInteger;
    gi.Cvar_GetValue = Cvar_GetValue;
    gi.Cvar_GetInteger = Cvar_GetInteger;
    gi.Cvar_GetString = Cvar_GetString;
    gi.Cvar_Find = Cvar_Find;
    gi.Cmd_RegisterForDll = Cmd_RegisterForDll;
    gi.IN_GetCursorPos = IN_GetCursorPos;
    gi.Cmd_ServerCommand_f = Cmd_ServerCommand_f;
    gi.Cmd_ServerCommandProtected_f = Cmd_ServerCommandProtected_f;
    gi.Cbuf_ExecuteAll = Cbuf_ExecuteAll;
    gi.Cmd_ArgCount = Cmd_ArgCount;
    gi.Cmd_Arg = Cmd_Arg;
    gi.Com_RandomFloat = Com_RandomFloat;
    gi.Com_RandomInt = Com_RandomInt;
    gi.Com_AnglesToVectors = Com_AnglesToVectors;
    gi.Com_VectorToAngles = Com_VectorToAngles;
    gi.Com_RotateVector = Com_RotateVector;
    gi.SV_TraceMove = SV_TraceMove;
    gi.ED_AllocEntPrivateData = ED_AllocEntPrivateData;
    gi.ED_FreeEntPrivateData = ED_FreeEntPrivateData;
    gi.A_CreateActor = A_CreateActor;
    gi.A_FreeActor = A_FreeActor;
    gi.Engine_SetView = Engine_SetView;
    gi.A_FindByClassName = A_FindByClassName;
    gi.A_FindByTargetName = A_FindByTargetName;
    gi.A_FindByTarget = A_FindByTarget;
    gi.A_FindInSphere = A_FindInSphere;
    gi.A_FireTargets = A_FireTargets;
    gi.ED_GetEdict = ED_GetEdict;
    gi.SV_GetSymbolAddress = SV_GetSymbolAddress;
    gi.SV_GetSymbolName = SV_GetSymbolName;
    gi.A_CallProg = A_CallProg;
    gi.FS_FileExists = FS_FileExists;
    gi.FS_LoadFile = FS_LoadFile;
    gi.FS_FreeFile = FS_FreeFile;
    gi.FS_ParseFile = FS_ParseFile;
    gi.FS_GetGameDir = FS_GetGameDir;
    gi.FS_ReadFile = FS_ReadFile;
    gi.FS_WriteFile = FS_WriteFile;
    // The renderer's entries as they stand now: empty before the renderer is loaded.
    gi.RegisterTexture = rendererExports.RegisterTexture;
    gi.RE_RegisterModel = rendererExports.RE_RegisterModel;
    gi.RE_RegisterParticle = rendererExports.RE_RegisterParticle;
    gi.S_RegisterSound = S_RegisterSound;
    gi.S_StartSound = S_StartSound;
    gi.S_StartSoundByName = S_StartSoundByName;
    gi.S_AddLoopingSound = S_AddLoopingSound;
    gi.S_StopLoopingSound = S_StopLoopingSound;
    gi.CreateParticleSystem = rendererExports.CreateParticleSystem;
    // Kept by the host as well: a video restart hands them to the renderer again.
    gi.RE_AddLight = rendererExports.RE_AddLight ? Engine_AddLight : nullptr;
    gi.TempSprite = rendererExports.TempSprite;
    gi.TempAttachedSprite = rendererExports.TempAttachedSprite;
    gi.BeamPoints = rendererExports.BeamPoints;
    gi.BeamPointEdict = rendererExports.BeamPointEdict;
    gi.BeamEdicts = rendererExports.BeamEdicts;
    gi.RE_LensFlare = rendererExports.RE_LensFlare;
    gi.MSG_Write = MSG_Write;
    gi.MSG_WriteShort = MSG_WriteShort;
    gi.MSG_WriteLong = MSG_WriteLong;
    gi.MSG_WriteFloat = MSG_WriteFloat;
    gi.MSG_WriteString = MSG_WriteString;
    gi.MSG_WriteAngle = MSG_WriteAngle;
    gi.MessageStart = MessageStart;
    gi.MessageFinish = MessageFinish;
    gi.LOCAL_Translate = LOCAL_Translate;
    gi.VM_SetGameFlag = VM_SetGameFlag;
    gi.VM_GetGameFlag = VM_GetGameFlag;
    gi.MsgBox_Show = MsgBox_Show;
    gi.Engine_AddVegetation = Engine_AddVegetation;
    gi.Engine_GetLevelType = Engine_GetLevelType;
    gi.Engine_SetLevelType = Engine_SetLevelType;
    gi.Engine_GetLatestSave = Engine_GetLatestSave;
}

// The table is filled before the publishing library is given its address. That library keeps the
// pointer, so the later refill by Engine_LoadGameLibrary is visible to it without another
// start-up.
void Engine_InitGameImports()
{
    Engine_FillGameImports();
    INET_Startup(&gameImports);
}

// Takes nothing from another library, so it can run before any of them is loaded. Reallocation,
// printing without a redraw, the clock and the resource data are offered to the renderer alone.
void Engine_FillRendererImports()
{
    RendererImports &ri = rendererImports;
    ri.size = sizeof(RendererImports);
    ri.Sys_Error = Sys_Error;
    ri.Mem_Alloc = Mem_Alloc;
    ri.Mem_Realloc = Mem_Realloc;
    ri.Mem_Free = Mem_Free;
    ri.Mem_CopyString = Mem_CopyString;
    ri.Mem_FreeString = Mem_FreeString;
    ri.Con_Printf = Con_Printf;
    ri.debug_printf = debug_printf;
    ri.Con_PrintfNoRedraw = Con_PrintfNoRedraw;
    ri.Sys_GetTime = Sys_GetTime;
    ri.Cvar_Register = Cvar_Register;
    ri.Cvar_ForceSet = Cvar_ForceSet;
    ri.Cvar_ForceSetInteger = Cvar_ForceSetInteger;
    ri.Cvar_GetValue = Cvar_GetValue;
    ri.Cvar_GetInteger = Cvar_GetInteger;
    ri.Cvar_GetString = Cvar_GetString;
    ri.Cvar_Find = Cvar_Find;
    ri.Cmd_RegisterForDll = Cmd_RegisterForDll;
    ri.IN_GetCursorPos = IN_GetCursorPos;
    ri.Sys_GetResourceData = Sys_GetResourceData;
}

// Loads the library and exchanges the tables; Engine_InitRenderer starts the renderer afterwards.
// Each failure ends in Sys_Error, which is relied on not to return, because the next step uses
// what was just tested.
void Engine_LoadRenderer()
{
    Engine_FillRendererImports();
    Con_Printf("Loading: %s\n", RENDERER_FILE);
    Bind_Load(&rendererLibrary, RENDERER_FILE);
    if (!rendererLibrary.record.loaded)
        Sys_Error("Failed to load refresh library: %s (%d)\n", rendererLibrary.fileName, rendererLibrary.loadError);
    RendererInitializeFn init = Bind_Proc<RendererInitializeFn>(rendererLibrary, "Initialize");
    if (!init)
        Sys_Error("Cannot find \"Initialize\" proc in refresh library: %s\n", rendererLibrary.fileName);
    // Zeroed first, so an entry the library does not fill stays null and its wrapper skips the
    // call, and a size it does not write cannot match below.
    memset(&rendererExports, 0, sizeof(rendererExports));
    // A refused or misshapen table is not called again, not even by the shut-down.
    if (!init(&rendererImports, &rendererExports, &worldDesc)) {
        memset(&rendererExports, 0, sizeof(rendererExports));
        Sys_Error("Cannot initialize refresh library: %s\n", rendererLibrary.fileName);
    }
    // The library writes the size of the table it was built with. One built with an additional
    // procedure pointer would report 8 more on a 64-bit system and be refused, since its entries
    // might not line up with the host's.
    if (rendererExports.size != (int32_t)sizeof(RendererExports)) {
        memset(&rendererExports, 0, sizeof(rendererExports));
        Sys_Error("Bad export API size in refresh library: %s\n", rendererLibrary.fileName);
    }
}

// Needs Engine_LoadRenderer first. The renderer's own answer is passed back, so a refused start is
// for the caller to handle, while a missing entry is fatal.
bool Engine_InitRenderer()
{
    if (!rendererExports.RE_Init)
        Sys_Error("Renderer not ready");
    return rendererExports.RE_Init();
}

void Engine_UnloadRenderer()
{
    // The renderer shuts down while its code and the imports it was given are both still there.
    // The exports are zeroed next, which turns the drawing wrappers into no-ops before the code
    // goes away.
    if (rendererExports.RE_Shutdown)
        rendererExports.RE_Shutdown();
    memset(&rendererExports, 0, sizeof(rendererExports));
    Con_Printf("...clearing refresh API: success\n");
    Bind_Free(&rendererLibrary);
    memset(&rendererImports, 0, sizeof(rendererImports));
}

void Engine_LoadGameLibrary()
{
    // Filled again here to pick up the renderer's procedures, which may have been missing when
    // Engine_InitGameImports ran.
    Engine_FillGameImports();
    const char *name = gameInfo.gamedll[0] ? gameInfo.gamedll : GAME_FILE;
    Con_Printf("Loading: %s\n", name);
    Bind_Load(&gameLibrary, name);
    if (!gameLibrary.record.loaded)
        Sys_Error("Failed to load game DLL: %s (%d)\n", gameLibrary.fileName, gameLibrary.loadError);
    GameInitializeFn init = Bind_Proc<GameInitializeFn>(gameLibrary, "Initialize");
    if (!init)
        Sys_Error("Cannot find \"Initialize\" proc in game DLL: %s\n", gameLibrary.fileName);
    // Done before Initialize runs, because the library can already call the symbol look-ups in its
    // import table from there.
    SV_LoadSymbols(gameLibrary.fileName, gameLibrary.record);
    // Here the host states its size before the call, unlike the renderer, which reports its own
    // size for the host to compare.
    gameExports.size = sizeof(GameExports);
    // The library gets the address of gv, so host and game work on the same globals. After a
    // refusal the exports are zeroed, so the unload will not call pfnShutdown on a game that never
    // started.
    if (!init(&gameImports, &gv, &gameExports)) {
        memset(&gameExports, 0, sizeof(gameExports));
        Sys_Error("Cannot initialize game DLL: %s\n", gameLibrary.fileName);
    }
}

// dlsym would also find what the library's dependencies define ("exit", "free"): a level
// script must not be able to call into the C library by naming such a class. Nor may a name
// of the library's exported data be called: the export table tells code from data.
void *Engine_GetGameProc(const char *name)
{
    if (!gameLibrary.record.loaded)
        return nullptr;
    void *proc = FS_GetOwnProcAddress(gameLibrary.record, name);
    // An unknown name and the name of a data object both give null, so the caller cannot tell them
    // apart.
    return proc && SV_IsFunctionAt(proc) ? proc : nullptr;
}

void Engine_UnloadGameLibrary()
{
    // Comes first because the game may still call the host through gameImports while it shuts
    // down; that table is wiped further below.
    if (gameExports.pfnShutdown)
        gameExports.pfnShutdown();
    // The publishing library keeps this table, so it goes first.
    INET_Shutdown();
    memset(&gameImports, 0, sizeof(gameImports));
    Con_Printf("...clearing game dll API: success\n");
    SV_ClearSymbols();
    Con_Printf("...clearing symbols: success\n");
    Bind_Free(&gameLibrary);
    // Nothing may call into the library once it is gone.
    memset(&gameExports, 0, sizeof(gameExports));
}

// Run only by Engine_LoadClientLibrary. The renderer must be loaded by then, since its procedures
// are copied as they stand; Bind_Forget later empties these slots if the renderer is freed.
static void Engine_FillClientImports()
{
    ClientImports &ci = clientImports;
    const RendererExports &re = rendererExports;
    memset(&ci, 0, sizeof(ci));
    ci.size = sizeof(ClientImports);
    ci.Sys_Error = Sys_Error;
    ci.Mem_Alloc = Mem_Alloc;
    ci.Mem_Free = Mem_Free;
    ci.Mem_CopyString = Mem_CopyString;
    ci.Mem_FreeString = Mem_FreeString;
    ci.Con_Printf = Con_Printf;
    ci.debug_printf = debug_printf;
    ci.Cvar_Register = Cvar_Register;
    ci.Cvar_ForceSet = Cvar_ForceSet;
    ci.Cvar_ForceSetInteger = Cvar_ForceSetInteger;
    ci.Cvar_GetValue = Cvar_GetValue;
    ci.Cvar_GetInteger = Cvar_GetInteger;
    ci.Cvar_GetString = Cvar_GetString;
    ci.Cvar_Find = Cvar_Find;
    ci.Cmd_RegisterForDll = Cmd_RegisterForDll;
    ci.IN_GetCursorPos = IN_GetCursorPos;
    // Only the client's table offers this. Handlers registered through it are removed by address
    // in Bind_Forget.
    ci.Msg_Register = Msg_Register;
    ci.Key_GetKeyForBinding = Key_GetKeyForBinding;
    ci.Key_GetNextKeyForBinding = Key_GetNextKeyForBinding;
    ci.Key_GetKeyName = Key_GetKeyName;
    ci.Cmd_ServerCommand_f = Cmd_ServerCommand_f;
    ci.Cmd_ServerCommandProtected_f = Cmd_ServerCommandProtected_f;
    ci.Cbuf_ExecuteAll = Cbuf_ExecuteAll;
    ci.RegisterTexture = re.RegisterTexture;
    ci.RegisterFont = re.RegisterFont;
    ci.RE_FindTexture = re.RE_FindTexture;
    ci.R_CacheTexture = re.R_CacheTexture;
    // The host's wrapper and not the renderer's RE_ReadScreen: it mutes the sound during the read
    // and copes with a missing renderer.
    ci.Engine_ReadFrame = Engine_ReadFrame;
    ci.RE_DrawPic = re.RE_DrawPic;
    ci.RE_DrawQuad = re.RE_DrawQuad;
    ci.RE_DrawSubPic = re.RE_DrawSubPic;
    ci.RE_FillRect = re.RE_FillRect;
    ci.RE_SetDrawColor = re.RE_SetDrawColor;
    ci.RE_SetColorIndex = re.RE_SetColorIndex;
    ci.RE_SetBlendMode = re.RE_SetBlendMode;
    ci.RE_SetFade = re.RE_SetFade;
    ci.RE_DrawChar = re.RE_DrawChar;
    ci.RE_DrawString = re.RE_DrawString;
    ci.RE_DrawTextBox = re.RE_DrawTextBox;
    ci.RE_GetTextSize = re.RE_GetTextSize;
    ci.RE_GetTextBoxSize = re.RE_GetTextBoxSize;
    ci.RE_GetTextLength = re.RE_GetTextLength;
    ci.RE_SetTextShadow = re.RE_SetTextShadow;
    ci.RE_WorldToScreen = re.RE_WorldToScreen;
    ci.RE_SetScissor = re.RE_SetScissor;
    ci.RE_SetTimeShiftColor = re.RE_SetTimeShiftColor;
    ci.Field_Create = Field_Create;
    ci.Field_Free = Field_Free;
    ci.Field_Draw = Field_Draw;
    ci.Field_SetFocus = Field_SetFocus;
    ci.Field_GetText = Field_GetText;
    ci.LOCAL_Translate = LOCAL_Translate;
    ci.Engine_PlaySound = Engine_PlaySound;
    ci.Engine_GetLevelType = Engine_GetLevelType;
    ci.Engine_SetUIFocus = Engine_SetUIFocus;
    ci.FS_FileExists = FS_FileExists;
    ci.FS_LoadFile = FS_LoadFile;
    ci.FS_FreeFile = FS_FreeFile;
    ci.FS_ParseFile = FS_ParseFile;
    ci.FS_GetGameDir = FS_GetGameDir;
    ci.FS_ReadFile = FS_ReadFile;
    ci.FS_WriteFile = FS_WriteFile;
}

void Engine_LoadClientLibrary()
{
    Engine_FillClientImports();
    const char *name = gameInfo.cldll[0] ? gameInfo.cldll : CLIENT_FILE;
    Bind_Load(&clientLibrary, name);
    if (!clientLibrary.record.loaded)
        Sys_Error("Failed to load client DLL: %s (%d)\n", clientLibrary.fileName, clientLibrary.loadError);

    // Pairs each exported name with the slot it fills. Storing through void ** relies on function
    // and data pointers having the same size, as they do where dlsym is used. A new client
    // procedure needs its line here, or its slot stays null and its wrapper does nothing.
    struct ProcSlot {
        const char *name;
        void **slot;
    } procs[] = {
        {"HUD_Init", (void **)&clientProcs.HUD_Init},
        {"HUD_Reset", (void **)&clientProcs.HUD_Reset},
        {"HUD_Shutdown", (void **)&clientProcs.HUD_Shutdown},
        {"HUD_RegisterGlobal", (void **)&clientProcs.HUD_RegisterGlobal},
        {"HUD_Register", (void **)&clientProcs.HUD_Register},
        {"HUD_Draw", (void **)&clientProcs.HUD_Draw},
        {"HUD_IsEnabled", (void **)&clientProcs.HUD_IsEnabled},
        {"HUD_CanSave", (void **)&clientProcs.HUD_CanSave},
        {"HUD_MouseClick", (void **)&clientProcs.HUD_MouseClick},
        {"HUD_MouseRClick", (void **)&clientProcs.HUD_MouseRClick},
        {"HUD_MouseMove", (void **)&clientProcs.HUD_MouseMove},
        {"HUD_KeyPress", (void **)&clientProcs.HUD_KeyPress},
    };
    for (const ProcSlot &proc : procs) {
        *proc.slot = FS_GetProcAddress(clientLibrary.record, proc.name);
        // Every listed procedure is required. The wrappers still test for null because they can be
        // called before the load or after the unload.
        if (!*proc.slot)
            Sys_Error("Cannot find %s proc in client DLL\n", proc.name);
    }
    // All slots are filled by now, HUD_Shutdown included, so a filled slot does not prove that the
    // client started. That is what clientReady records.
    if (!clientProcs.HUD_Init(&clientImports))
        Sys_Error("Cannot initialize client DLL\n");
    clientReady = true;
}

void Engine_UnloadClientLibrary()
{
    // The library may still use its table while it shuts down.
    if (clientReady && clientProcs.HUD_Shutdown)
        clientProcs.HUD_Shutdown();
    clientReady = false;
    memset(&clientImports, 0, sizeof(clientImports));
    Con_Printf("...clearing client dll API: success\n");
    Bind_Free(&clientLibrary);
    // Cleared last, after the library is freed; from here on the HUD wrappers return their
    // defaults again.
    memset(&clientProcs, 0, sizeof(clientProcs));
}

void Engine_HudRegisterGlobal()
{
    if (clientProcs.HUD_RegisterGlobal)
        clientProcs.HUD_RegisterGlobal(&screenInfo);
}

void Engine_HudRegister(int levelType)
{
    if (clientProcs.HUD_Register)
        clientProcs.HUD_Register(levelType);
}

void Engine_HudReset()
{
    if (clientProcs.HUD_Reset)
        clientProcs.HUD_Reset();
}

void Engine_HudDraw()
{
    // Time step and focus come from gv, the globals shared with the game library.
    if (clientProcs.HUD_Draw)
        clientProcs.HUD_Draw(gv.frametime, gv.focus);
}

// Without a client nothing objects, so saving is allowed. The input wrappers below default the
// other way: false, as no client took the event.
bool Engine_HudCanSave(bool userRequest)
{
    return clientProcs.HUD_CanSave ? clientProcs.HUD_CanSave(userRequest) : true;
}

bool Engine_HudMouseClick(bool down, bool doubleClick)
{
    // The position is the cursor's at the time of this call; the caller passes only the button
    // state.
    return clientProcs.HUD_MouseClick ? clientProcs.HUD_MouseClick(in_cursorX, in_cursorY, down, doubleClick) : false;
}

bool Engine_HudMouseRClick(bool down, bool doubleClick)
{
    return clientProcs.HUD_MouseRClick ? clientProcs.HUD_MouseRClick(in_cursorX, in_cursorY, down, doubleClick) : false;
}

bool Engine_HudMouseMove()
{
    return clientProcs.HUD_MouseMove ? clientProcs.HUD_MouseMove(in_cursorX, in_cursorY) : false;
}

bool Engine_HudKeyPress(int key)
{
    // Mouse buttons reach the client through the click procedures only.
    if (key == MOUSE1 || key == MOUSE2 || key == MOUSE1_DOUBLE || key == MOUSE2_DOUBLE)
        return false;
    return clientProcs.HUD_KeyPress ? clientProcs.HUD_KeyPress(in_cursorX, in_cursorY, key) : false;
}

// This and the following game wrappers drop the request silently when no game library is loaded,
// so callers need no test of their own.
void Engine_StartDatalinkTransmission(const char *text, float value, int code)
{
    if (gameExports.pfnStartDatalinkTransmission)
        gameExports.pfnStartDatalinkTransmission(text, value, code);
}

void Engine_ShowMessage(const char *text, float a, float b, float c, float d, int e)
{
    if (gameExports.pfnShowMessage)
        gameExports.pfnShowMessage(text, a, b, c, d, e);
}

void Engine_NotifyMessage(const char *text)
{
    if (gameExports.pfnNotifyMessage)
        gameExports.pfnNotifyMessage(text);
}

void Engine_AddExperiencePoints(int points)
{
    if (gameExports.pfnAddExperiencePoints)
        gameExports.pfnAddExperiencePoints(points);
}

void Engine_RecalcPlayerTraits()
{
    if (gameExports.pfnRecalcPlayerTraits)
        gameExports.pfnRecalcPlayerTraits();
}

void Engine_RemoveActor(Edict *e)
{
    if (gameExports.pfnRemoveActor)
        gameExports.pfnRemoveActor(e);
}

int Engine_QueryPlayerTrait(int trait)
{
    // The game answers through the pointer. Starting from 0 gives a defined result both without a
    // game and when the game leaves the value alone.
    int result = 0;
    if (gameExports.pfnQueryPlayerTrait)
        gameExports.pfnQueryPlayerTrait(trait, &result);
    return result;
}

int Engine_QueryPlayerAbility(int ability)
{
    int result = 0;
    if (gameExports.pfnQueryPlayerAbility)
        gameExports.pfnQueryPlayerAbility(ability, &result);
    return result;
}

int Engine_QueryAbilityKillStats(Edict *e, int n)
{
    return gameExports.pfnQueryAbilityKillStats ? gameExports.pfnQueryAbilityKillStats(e, n) : 0;
}

// Colours and alpha come in as 0 to 255 and go out as 0 to 1: 51 becomes 0.2 and 255 becomes 1.
// The divisor is a float on purpose, as whole-number division would turn everything below 255 into
// 0.
void Engine_ScreenFade(int r, int g, int b, int a, float duration, float hold, bool fadeIn)
{
    if (rendererExports.RE_SetFade)
        rendererExports.RE_SetFade(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f, duration, hold, fadeIn);
}

// Heard everywhere, tied to no actor: no origin, entity -1, channel 7, no attenuation.
void Engine_PlaySound(float volume, float pitch, const char *name)
{
    // The order differs from this function's own parameters: the zero between volume and pitch is
    // the attenuation.
    S_StartSoundByName(nullptr, -1, 7, volume, 0.0f, pitch, name);
}

// Without a renderer it returns false before touching the sound or the pixels. Otherwise the mute
// is lifted whether or not the read succeeded, so keep an early return out of the space between
// the two calls.
bool Engine_ReadFrame(int width, int height, uint8_t *pixels, bool bgr)
{
    if (!rendererExports.RE_ReadScreen)
        return false;
    S_Mute();
    bool read = rendererExports.RE_ReadScreen(width, height, pixels, bgr);
    S_Unmute();
    return read;
}

// The file-system library calls it while it reads; before the renderer is there it does nothing.
void SCR_SetDiskIcon(bool secondFrame)
{
    // Puts the 32 by 32 icon in the top right corner: on a screen 1024 wide it covers x from 992
    // to 1024.
    if (rendererExports.RE_DrawDisc)
        rendererExports.RE_DrawDisc((float)(screenInfo.width - 32), 0.0f, 32.0f, 32.0f, secondFrame);
}

void Bind_GameFrame()
{
    if (gameExports.pfnFrame)
        gameExports.pfnFrame();
}

// The frame wrappers from here on do nothing without a renderer, so the host can run its frame
// while none is loaded.
void Bind_RE_BeginFrame(int msec, int focus, bool uiOnly)
{
    if (rendererExports.RE_BeginFrame)
        rendererExports.RE_BeginFrame(msec, focus, uiOnly);
}

void Bind_RE_DrawWorld()
{
    if (rendererExports.RE_DrawWorld)
        rendererExports.RE_DrawWorld();
}

void Bind_RE_DrawFade()
{
    if (rendererExports.RE_DrawFade)
        rendererExports.RE_DrawFade();
}

void Bind_RE_EndFrame(bool uiOnly)
{
    if (rendererExports.RE_EndFrame)
        rendererExports.RE_EndFrame(uiOnly);
}
