// The script VM core: the one Lua state, the loader, calls by name, think calls, console
// code, the timer, the deferred calls and the error channel.
#include "vm.h"
#include "common.h"
#include "console.h"
#include "edictdef.h"
#include "engine.h"
#include "filesystem.h"
#include "luaext.h"
#include "mem.h"
#include "sys_main.h"
#include "sys_messages.h"
#include "system.h"
#include "vm_local.h"
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

enum {
    VM_MAX_PATH = 260,
    VM_ERROR_SIZE = 2048,
    // Scripts have no time limit; only a pending quit ends one, looked for this often.
    VM_QUIT_CHECK_INSTRUCTIONS = 1000000,
};

static lua_State *vmState;
static bool vmInitialized;
static VMTimer vmTimer;
static bool firstFrameDone, initStateDone;
static DeferredCall *deferredHead;
static bool vmQuitting, vmQuitSaid;

// Clamps before the cast, because converting a double outside the int range is undefined in C++.
// NaN gives 0, 3e9 gives 2147483647 and 2.9 is cut to 2.
int VM_ToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return (int)-2147483648.0;
    return (int)value;
}

// Wraps where VM_ToInt clamps. Going through int64_t keeps negative input defined: -1 becomes
// 0xFFFFFFFF and 4294967297 becomes 1.
uint32_t VM_ToBits(double value)
{
    // The limit lies just under 2^63, so the cast to int64_t cannot overflow; NaN and the
    // infinities give 0 too.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return (uint32_t)(int64_t)value;
}

void VM_ReportError(bool fatal, const char *format, ...)
{
    char message[VM_ERROR_SIZE];
    va_list ap;
    va_start(ap, format);
    vsnprintf(message, sizeof(message), format, ap);
    va_end(ap);
    if (fatal)
        Sys_Error("VM ERROR: %s", message);
    Con_Printf("VM ERROR: %s", message);
}

// A quit is pending (a signal, the window's close) while a script runs on: the script is
// unwound with an error, and then at every instruction, so that no pcall of its own holds it.
static void VM_QuitHook(lua_State *L, lua_Debug *)
{
    if (!vmQuitting) {
        if (!Sys_QuitPending())
            return;
        vmQuitting = true;
        lua_sethook(L, VM_QuitHook, LUA_MASKCOUNT, 1);
    }
    luaL_error(L, "the program is quitting");
}

// A call that failed because the quit unwound it: no error to report, the engine quits at its
// next look at the message queue.
static bool VM_StoppedForQuit()
{
    if (!vmQuitting)
        return false;
    if (!vmQuitSaid)
        Con_Printf("Script stopped: the program is quitting\n");
    vmQuitSaid = true;
    return true;
}

// The error value a failed load or call left on the top: reported fatally as plain text.
static void VM_ReportErrorValue()
{
    if (VM_StoppedForQuit()) {
        lua_pop(vmState, lua_gettop(vmState) ? 1 : 0);
        return;
    }
    if (lua_gettop(vmState) == 0 || lua_isnil(vmState, -1)) {
        lua_pop(vmState, lua_gettop(vmState) ? 1 : 0);
        return;
    }
    int type = lua_type(vmState, -1);
    const char *text = (type == LUA_TSTRING || type == LUA_TNUMBER) ? lua_tostring(vmState, -1)
                                                                    : "(error object is not a string)";
    VM_ReportError(true, "%s", text);
}

// Blocks that sit 8 bytes past a 16-byte boundary: a userdata's payload follows a 40-byte
// header, so this puts the binding library's objects (which ask for 16-byte alignment) on a
// 16-byte boundary. Lua's own records need only 8.
enum { VM_ALLOC_SHIFT = 8 };

// Lua only sees addresses 8 past the real block, so the shift is undone before free or realloc. A
// block at 0x1000 is handed out as 0x1008, and a payload 40 bytes further starts at 0x1030, a
// 16-byte boundary. When realloc fails the old block stays valid, as Lua expects.
static void *VM_Alloc(void *, void *ptr, size_t, size_t nsize)
{
    char *block = ptr ? (char *)ptr - VM_ALLOC_SHIFT : nullptr;
    if (nsize == 0) {
        free(block);
        return nullptr;
    }
    char *grown = (char *)realloc(block, nsize + VM_ALLOC_SHIFT);
    return grown ? grown + VM_ALLOC_SHIFT : nullptr;
}

// Lua comes here for an error raised outside a protected call and aborts the program if the
// handler returns.
static int VM_Panic(lua_State *L)
{
    Sys_Error("VM ERROR: unprotected error in call to Lua API (%s)\n",
              lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "?");
}

static void VM_CheckInitialized(const char *function)
{
    if (!vmInitialized)
        Sys_Error("%s: VM not initialized!\n", function);
}

// The file hook: names given to dofile and loadfile are taken relative to scripts/.
static void *VM_LoadScriptFile(const char *name, int *length)
{
    char path[VM_MAX_PATH + 1];
    safe_sprintf(path, sizeof(path), "scripts/%s", name ? name : "");
    return FS_LoadFile(path, length);
}

static void VM_FreeScriptFile(void *buffer)
{
    FS_FreeFile(buffer);
}

VMTimer *VM_GetTimer()
{
    return &vmTimer;
}

DeferredCall *VM_GetDeferredCalls()
{
    return deferredHead;
}

// Null parms stay null and are not turned into "": null makes VM_CallWithParms call by name, while
// "" builds and runs the text "f();".
void VM_PushDeferredCall(const char *function, const char *parms, float fireTime)
{
    DeferredCall *d = (DeferredCall *)Mem_Alloc(sizeof(DeferredCall));
    d->function = Mem_CopyString(function ? function : "");
    d->parms = parms ? Mem_CopyString(parms) : nullptr;
    d->fireTime = fireTime;
    d->prev = nullptr;
    d->next = deferredHead;
    if (deferredHead)
        deferredHead->prev = d;
    deferredHead = d;
}

void VM_AddDeferredCall(const char *function, const char *parms, float delay)
{
    VM_PushDeferredCall(function, parms, gv.time + delay);
}

static void VM_FreeDeferredCall(DeferredCall *d)
{
    if (d->prev)
        d->prev->next = d->next;
    else
        deferredHead = d->next;
    if (d->next)
        d->next->prev = d->prev;
    Mem_FreeString(&d->function);
    Mem_FreeString(&d->parms);
    Mem_Free(d);
}

void VM_ClearDeferredCalls()
{
    while (deferredHead)
        VM_FreeDeferredCall(deferredHead);
}

// The interval of 1 fires nothing by itself, since VM_Frame calls only when the name is not empty.
// The whole name array is zeroed to keep the rule that the bytes after the text are zero.
static void VM_ResetTimerAndCalls()
{
    memset(vmTimer.name, 0, sizeof(vmTimer.name));
    vmTimer.lastFireTime = 0;
    vmTimer.interval = 1.0f;
    VM_ClearDeferredCalls();
}

bool VM_IsFunction(const char *name)
{
    if (!vmState || !name)
        return false;
    lua_getglobal(vmState, name);
    bool isFunction = lua_isfunction(vmState, -1);
    lua_pop(vmState, 1);
    return isFunction;
}

// Pushes the global; when it is no function, reports (when asked), pops it and gives false.
static bool VM_PushFunction(const char *name, bool report)
{
    // lua_getglobal pushes a value even for an unknown name (nil), so the failure path has one to
    // pop.
    lua_getglobal(vmState, name);
    if (lua_isfunction(vmState, -1))
        return true;
    if (report)
        VM_ReportError(false, "attempt to call an undefined function (%s)\n", name);
    lua_pop(vmState, 1);
    return false;
}

// Loads text (never a precompiled chunk) and runs it; false with the error value on the top.
static bool VM_RunText(const std::string &text)
{
    // The text is also its own chunk name, so Lua's messages quote the code that failed.
    if (luaL_loadbufferx(vmState, text.c_str(), text.size(), text.c_str(), "t") != LUA_OK)
        return false;
    // All results stay on the stack, so callers have to restore the top even after success.
    return lua_pcall(vmState, 0, LUA_MULTRET, 0) == LUA_OK;
}

static bool VM_CallByName(const char *name, bool report)
{
    int top = lua_gettop(vmState);
    if (!VM_PushFunction(name, report))
        return false;
    if (lua_pcall(vmState, 0, 0, 0) != LUA_OK)
        VM_ReportErrorValue();
    lua_settop(vmState, top);
    return true;
}

// The call text grows with the parameters, so a long text is never cut into a parse error.
static void VM_CallWithParms(const char *function, const char *parms)
{
    if (!parms) {
        VM_CallByName(function, true);
        return;
    }
    int top = lua_gettop(vmState);
    if (!VM_PushFunction(function, true))
        return;
    lua_pop(vmState, 1);
    std::string call = std::string(function) + "(" + parms + ");";
    if (!VM_RunText(call)) {
        if (!vmQuitting)
            VM_ReportError(false, "failed to call function \"%s\" with parms \"%s\"\n", function, parms);
        VM_ReportErrorValue();
    }
    lua_settop(vmState, top);
}

void VM_Init()
{
    Con_Printf("Initializing VM\n");
    vmState = lua_newstate(VM_Alloc, nullptr);
    if (!vmState)
        Sys_Error("VM_Init: failed to create global state");
    lua_atpanic(vmState, VM_Panic);
    vmQuitting = vmQuitSaid = false;
    lua_sethook(vmState, VM_QuitHook, LUA_MASKCOUNT, VM_QUIT_CHECK_INSTRUCTIONS);
    Con_Printf("...opening global state: success\n");

    lua_setfileiofn(VM_LoadScriptFile, VM_FreeScriptFile);
    Con_Printf("...configuring base io: success\n");

    luaL_requiref(vmState, "_G", luaopen_vmbase, 1);
    luaL_requiref(vmState, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(vmState, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(vmState, LUA_MATHLIBNAME, luaopen_math, 1);
    lua_settop(vmState, 0);
    Con_Printf("...loading tables: success\n");

    VM_OpenBinding(vmState);
    VM_BindFlags(vmState);
    VM_BindActor(vmState);
    VM_BindClasses(vmState);
    VM_BindFunctions(vmState);
    lua_settop(vmState, 0);
    Con_Printf("...binding classes: success\n");

    VM_ResetTimerAndCalls();
    vmInitialized = true;
}

void VM_Shutdown()
{
    VM_ResetTimerAndCalls();
    VM_RemoveAll();
    if (vmState) {
        // Needs a live state, so it comes before lua_close.
        lua_preprocessor_clear(vmState);
        lua_close(vmState);
        vmState = nullptr;
        Con_Printf("...closing global state: success\n");
    }
    vmInitialized = false;
}

bool VM_LoadScript(const char *name)
{
    VM_CheckInitialized("VM_LoadScript");
    name = VM_Str(name);
    // The path is limited to VM_MAX_PATH characters; the extra bytes leave room for ".lua" after a
    // name cut at that limit.
    char path[VM_MAX_PATH + 8];
    safe_sprintf(path, VM_MAX_PATH + 1, "scripts/%s", name);
    Com_AddExtension(path, ".lua");

    char *file = (char *)FS_LoadFile(path, nullptr);
    if (!file)
        return false;
    lua_gc(vmState, LUA_GCCOLLECT, 0);

    char *text = nullptr;
    if (lua_preprocessor(vmState, file, &text) || !text) {
        FS_FreeFile(file);
        lua_free(text);
        VM_ReportError(false, "cannot preprocess script \"%s\"\n", name);
        return false;
    }
    // Has to be read before lua_preprocessor_clear drops the symbols. A script that defines DEBUG
    // is loaded from its text, others from a compiled chunk.
    bool debug = lua_preprocessor_defined(vmState, "DEBUG") != 0;
    char *chunk = nullptr;
    int chunkSize = 0;
    if (!debug) {
        chunkSize = lua_compile(vmState, text, &chunk, 1);
        if (chunkSize == 0) {
            FS_FreeFile(file);
            lua_free(text);
            lua_free(chunk);
            lua_preprocessor_clear(vmState);
            VM_ReportError(false, "cannot compile script \"%s\"\n", name);
            return false;
        }
    }

    // Only now, with a script that will run: a failed load leaves the running level's timer
    // and deferred calls alone.
    VM_ResetTimerAndCalls();
    SetLoadingQuoteCount(0);
    SetLoadingImage(nullptr);
    lua_preprocessor_clear(vmState);

    char chunkName[VM_MAX_PATH + 1];
    // The leading @ makes Lua treat the name as a file name, so messages read "name:line:".
    snprintf(chunkName, sizeof(chunkName), "@%s", name);
    lua_settop(vmState, 0);
    int status = debug ? luaL_loadbufferx(vmState, text, strlen(text), chunkName, "t")
                       : luaL_loadbinary(vmState, chunk, (size_t)chunkSize, chunkName);
    // Whichever step fails leaves its error value on the top, so one report serves both.
    if (status != LUA_OK || lua_pcall(vmState, 0, 0, 0) != LUA_OK)
        VM_ReportErrorValue();

    FS_FreeFile(file);
    lua_free(text);
    lua_free(chunk);

    char seed[64];
    snprintf(seed, sizeof(seed), "math.randomseed(%u);\n", (unsigned)Sys_GetTime());
    if (!VM_RunText(seed)) {
        VM_ReportError(false, "failed to load code for execution (\"%s\")\n", seed);
        lua_settop(vmState, 0);
        return false;
    }
    lua_settop(vmState, 0);
    firstFrameDone = false;
    initStateDone = false;
    return true;
}

bool VM_CallFunction(const char *name, bool report)
{
    VM_CheckInitialized("VM_CallFunction");
    return VM_CallByName(VM_Str(name), report);
}

bool VM_ExecuteCode(const char *code)
{
    VM_CheckInitialized("VM_ExecuteCode");
    code = VM_Str(code);
    int top = lua_gettop(vmState);
    if (!VM_RunText(code)) {
        VM_ReportError(false, "failed to load code for execution (\"%s\")\n", code);
        lua_settop(vmState, top);
        return false;
    }
    lua_settop(vmState, top);
    return true;
}

bool VM_CallThink(Edict *e)
{
    VM_CheckInitialized("VM_CallThink");
    if (!e || !e->think)
        return false;
    int top = lua_gettop(vmState);
    if (!VM_PushFunction(e->think, true))
        return false;
    lua_pop(vmState, 1);
    std::string call = std::string(e->think) + "(actor(" + std::to_string(e->index + 1) + "));";
    if (!VM_RunText(call)) {
        if (!vmQuitting)
            VM_ReportError(false, "failed to load think code for execution (\"%s\")\n", call.c_str());
        VM_ReportErrorValue();
    }
    lua_settop(vmState, top);
    return true;
}

void VM_RunDeferredCalls()
{
    DeferredCall *d = deferredHead;
    while (d) {
        // The list is not sorted by time, so it is walked to the end. A call added at time 10 with
        // delay 2 runs in the first frame at 12 or later.
        if (d->fireTime > gv.time) {
            d = d->next;
            continue;
        }
        // Calls queued by this one go in at the head and wait for a later frame.
        DeferredCall *next = d->next;
        VM_CallWithParms(d->function, d->parms);
        VM_FreeDeferredCall(d);
        d = next;
    }
}

void VM_Frame()
{
    VM_CheckInitialized("VM_Frame");
    if (!firstFrameDone) {
        // The started flag is saved with the game: FirstFrame runs once per level in a game.
        if (gv.levelname && gv.levelname[0]) {
            char flag[256];
            safe_sprintf(flag, sizeof(flag), "%s_Started", gv.levelname);
            if (VM_GetGameFlag(flag) == 0) {
                // Set before the call, with expiration 0 so that it never expires.
                VM_SetGameFlag(flag, 1, 0);
                VM_CallByName("FirstFrame", false);
            }
        }
        firstFrameDone = true;
    }
    if (!initStateDone) {
        VM_CallByName("InitState", false);
        initStateDone = true;
        // The frame that runs InitState does nothing else; deferred calls and the timer start with
        // the next one.
        return;
    }
    VM_RunDeferredCalls();
    if (vmTimer.interval > 0.001f && vmTimer.lastFireTime + vmTimer.interval < gv.time) {
        // Counted from the current time, not the due time, so delays add up: with interval 1, a
        // call at 11.02 is followed by one after 12.02. Stored before the call, so a function that
        // sets the timer anew keeps its values.
        vmTimer.lastFireTime = gv.time;
        if (vmTimer.name[0])
            VM_CallByName(vmTimer.name, true);
    }
}

int VM_MemoryUsage()
{
    if (!vmInitialized || !vmState)
        return 0;
    lua_gc(vmState, LUA_GCCOLLECT, 0);
    return lua_gc(vmState, LUA_GCCOUNT, 0);
}
