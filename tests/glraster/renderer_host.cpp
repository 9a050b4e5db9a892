#include "renderer_host.h"
#include "support/gl_window.h"
#include <SDL2/SDL.h>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

RendererHost *g_host;

// Formats in two passes: the first only measures the text, the second writes it. The measuring
// pass uses a copy because a va_list cannot be read twice. An empty result or a formatting error
// gives an empty string.
static std::string VFormat(const char *fmt, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string s(n > 0 ? (size_t)n : 0, '\0');
    // The size passed is n + 1 because vsnprintf also writes the terminating zero, which lands on
    // the string's own terminator.
    if (n > 0)
        vsnprintf(&s[0], (size_t)n + 1, fmt, ap);
    return s;
}

static void Host_SysError(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = VFormat(fmt, ap);
    va_end(ap);
    // Recorded before the throw, so the message stays readable in errors even when the exception
    // is caught elsewhere. Throwing also means the call never returns to the renderer.
    g_host->errors.push_back(s);
    throw HostFatal(s);
}

static void *Host_MemAlloc(unsigned size)
{
    // Memory comes back zero-filled, and a request for 0 bytes becomes 1 so that the result is a
    // distinct block rather than possibly null.
    return calloc(1, size ? size : 1);
}

static void *Host_MemRealloc(void *p, unsigned size)
{
    return realloc(p, size);
}

static void Host_MemFree(void *p)
{
    free(p);
}

static char *Host_CopyString(const char *text)
{
    g_host->liveStrings++;
    return strdup(text ? text : "");
}

static void Host_FreeString(char **text)
{
    if (text) {
        if (*text)
            g_host->liveStrings--;
        free(*text);
        *text = nullptr;
    }
}

static void Host_ConPrintf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    g_host->console += VFormat(fmt, ap);
    va_end(ap);
}

static void Host_DebugPrintf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    g_host->debug += VFormat(fmt, ap);
    va_end(ap);
}

static uint32_t Host_GetTime()
{
    using namespace std::chrono;
    // Milliseconds of a monotonic clock cut to 32 bits: the value wraps after about 49.7 days, so
    // only differences between two readings mean anything.
    return (uint32_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The engine refuses a name that exists and hands back no record.
static Cvar *Host_CvarRegister(const char *name, const char *value, uint8_t flags)
{
    // The name is noted before the duplicate test, so registered also lists refused attempts. A
    // refusal lands in errors but, unlike Sys_Error, does not throw.
    g_host->registered.push_back(name);
    if (g_host->Find(name)) {
        g_host->errors.push_back(std::string("Cannot register variable \"") + name + "\", already defined\n");
        return nullptr;
    }
    HostVar *v = g_host->ForceSet(name, value);
    v->record.flags = flags;
    // ForceSet marks the variable as modified; a fresh registration has to start out unmodified.
    v->record.modified = 0;
    return &v->record;
}

static Cvar *Host_CvarForceSet(const char *name, const char *value)
{
    return &g_host->ForceSet(name, value)->record;
}

static Cvar *Host_CvarForceSetInteger(const char *name, int value)
{
    return &g_host->ForceSet(name, std::to_string(value))->record;
}

static float Host_CvarGetValue(const char *name)
{
    HostVar *v = g_host->Find(name);
    return v ? v->record.value : 0.0f;
}

static int Host_CvarGetInteger(const char *name)
{
    HostVar *v = g_host->Find(name);
    return v ? v->record.integer : 0;
}

static const char *Host_CvarGetString(const char *name)
{
    HostVar *v = g_host->Find(name);
    return v ? v->record.string : "";
}

static Cvar *Host_CvarFind(const char *name)
{
    HostVar *v = g_host->Find(name);
    return v ? &v->record : nullptr;
}

static Command *Host_CmdRegister(const char *name, void (*handler)(), int flags)
{
    // The handler is kept so that a test can call it through commands; no command record is handed
    // back.
    g_host->commands.push_back({name, handler, flags});
    return nullptr;
}

static void Host_GetCursorPos(float *x, float *y)
{
    *x = g_host->cursorX;
    *y = g_host->cursorY;
}

static const void *Host_GetResourceData()
{
    // Static storage is zero-initialised, so the same all-zero block is returned on each call and
    // the caller must not free it.
    static uint8_t disc[64 * 32 * 4];
    return disc;
}

RendererHost::RendererHost()
{
    g_host = this;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
        // Kept loaded for the process: SDL would unload the driver with the last GL window,
        // and the leak checker cannot name what an unloaded driver left behind.
        SDL_GL_LoadLibrary(nullptr);
    }
    // Services not assigned below stay null pointers.
    memset(&imports, 0, sizeof(imports));
    imports.size = sizeof(RendererImports);
    imports.Sys_Error = Host_SysError;
    imports.Mem_Alloc = Host_MemAlloc;
    imports.Mem_Realloc = Host_MemRealloc;
    imports.Mem_Free = Host_MemFree;
    imports.Mem_CopyString = Host_CopyString;
    imports.Mem_FreeString = Host_FreeString;
    imports.Con_Printf = Host_ConPrintf;
    imports.debug_printf = Host_DebugPrintf;
    imports.Con_PrintfNoRedraw = Host_ConPrintf;
    imports.Sys_GetTime = Host_GetTime;
    imports.Cvar_Register = Host_CvarRegister;
    imports.Cvar_ForceSet = Host_CvarForceSet;
    imports.Cvar_ForceSetInteger = Host_CvarForceSetInteger;
    imports.Cvar_GetValue = Host_CvarGetValue;
    imports.Cvar_GetInteger = Host_CvarGetInteger;
    imports.Cvar_GetString = Host_CvarGetString;
    imports.Cvar_Find = Host_CvarFind;
    imports.Cmd_RegisterForDll = Host_CmdRegister;
    imports.IN_GetCursorPos = Host_GetCursorPos;
    imports.Sys_GetResourceData = Host_GetResourceData;

    // The engine's own variables that the renderer reads.
    ForceSet("r_hwnd", "0");
    ForceSet("r_displayWidth", "320");
    ForceSet("r_displayHeight", "240");
    ForceSet("r_displayBpp", "0");
    ForceSet("r_fullscreen", "0");
    ForceSet("r_winClassName", "KorvaneWindow");
}

RendererHost::~RendererHost()
{
    DestroyWindow();
    g_host = nullptr;
}

HostVar *RendererHost::Find(const std::string &name)
{
    for (HostVar &v : vars_)
        if (v.name == name)
            return &v;
    return nullptr;
}

// Creates the variable on first use, otherwise updates it in place. The Cvar pointers given to the
// renderer stay valid because vars_ is a deque, which does not move its elements when it grows at
// the end.
HostVar *RendererHost::ForceSet(const std::string &name, const std::string &value)
{
    HostVar *v = Find(name);
    if (!v) {
        vars_.emplace_back();
        v = &vars_.back();
        memset(&v->record, 0, sizeof(v->record));
        v->name = name;
        v->record.name = &v->name[0];
    }
    v->value = value;
    // Assigning the value may reallocate its buffer, so the record's string pointer is taken again
    // on each change.
    v->record.string = &v->value[0];
    // Text that is not a number gives 0 in both numeric fields; "1.5" gives 1.5 in value and 1 in
    // integer.
    v->record.value = (float)atof(value.c_str());
    v->record.integer = atoi(value.c_str());
    v->record.modified = 1;
    return v;
}

void RendererHost::Set(const std::string &name, const std::string &value)
{
    ForceSet(name, value);
}

std::string RendererHost::Get(const std::string &name)
{
    HostVar *v = Find(name);
    return v ? v->value : std::string();
}

int RendererHost::GetInt(const std::string &name)
{
    HostVar *v = Find(name);
    return v ? v->record.integer : 0;
}

void RendererHost::CreateWindow(int width, int height)
{
    SDL_Window *w = TestGL_CreateWindow(100, 50, width, height);
    if (!w)
        throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
    // The window travels as its SDL id in text form, and the display variables follow its size. A
    // failed creation throws before any of them changes.
    ForceSet("r_hwnd", std::to_string(SDL_GetWindowID(w)));
    ForceSet("r_displayWidth", std::to_string(width));
    ForceSet("r_displayHeight", std::to_string(height));
}

void RendererHost::DestroyWindow()
{
    // SDL ids start at 1, so "0" finds no window and a second call, such as the destructor's after
    // an explicit one, destroys nothing.
    SDL_Window *w = SDL_GetWindowFromID((uint32_t)GetInt("r_hwnd"));
    if (w)
        SDL_DestroyWindow(w);
    ForceSet("r_hwnd", "0");
}

size_t CountOf(const std::string &text, const std::string &what)
{
    size_t n = 0;
    // The search resumes behind each match, so overlapping matches count once: "aa" occurs twice
    // in "aaaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

::testing::AssertionResult ContainsInOrder(const std::string &text, const std::vector<std::string> &lines)
{
    size_t at = 0;
    for (const std::string &line : lines) {
        size_t found = text.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in this order): \"" << line << "\"\n--- text ---\n"
                                                 << text;
        // Moving past the match means that a line listed twice must also occur twice in the text.
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}
