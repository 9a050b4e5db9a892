// The wrapping GL dispatch. The program exports these functions (see the dynamic list), so the
// renderer library loaded at run time binds to them before the GL library; each finds the
// driver's own entry point behind it. Extension entry points fetched by name are handed out
// through the same wrappers.
#define GL_GLEXT_PROTOTYPES 1
#include "bench_gl.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <SDL2/SDL.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

BenchGLState benchGL;
BenchSleeps benchSleeps;
void (*benchSwapHook)();

uint64_t Bench_Nanos()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000ull + (uint64_t)t.tv_nsec;
}

uint64_t Bench_ThreadCpuNanos()
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (uint64_t)t.tv_sec * 1000000000ull + (uint64_t)t.tv_nsec;
}

double Bench_ClockCost()
{
    const int n = 200000;
    uint64_t start = Bench_Nanos();
    volatile uint64_t sink = 0;
    for (int i = 0; i < n; i++)
        sink += Bench_Nanos();
    return (double)(Bench_Nanos() - start) / n;
}

typedef void *(*BenchGetProc)(const char *);
static BenchGetProc BenchGL_RealGetProc()
{
    static BenchGetProc real = (BenchGetProc)dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    return real;
}

static void *BenchGL_Resolve(const char *name)
{
    if (void *p = dlsym(RTLD_NEXT, name))
        return p;
    return BenchGL_RealGetProc() ? BenchGL_RealGetProc()(name) : nullptr;
}

[[maybe_unused]] static uint64_t BenchGL_NullResult(const char *)
{
    return 0;
}

// GLU calls GL in turn: only the outermost call is timed.
static int glDepth;
static uint64_t glCpuStart;

static inline uint64_t BenchGL_Enter()
{
    if (glDepth++)
        return 0;
    if (benchGL.cpuTiming)
        glCpuStart = Bench_ThreadCpuNanos();
    return Bench_Nanos();
}

static inline void BenchGL_Leave(uint64_t t0)
{
    if (--glDepth)
        return;
    benchGL.glNanos += Bench_Nanos() - t0;
    if (benchGL.cpuTiming)
        benchGL.glCpuNanos += Bench_ThreadCpuNanos() - glCpuStart;
    benchGL.calls++;
}

struct BenchGLEntry {
    const char *name;
    void *wrapper;
};

#include "bench_glwrap.inc"

extern "C" void *SDL_GL_GetProcAddress(const char *name)
{
    void *p = BenchGL_RealGetProc() ? BenchGL_RealGetProc()(name) : nullptr;
    if (!p || !name)
        return p;
    for (const BenchGLEntry &e : benchGLEntries)
        if (!strcmp(e.name, name))
            return e.wrapper;
    return p;
}

extern "C" void SDL_GL_SwapWindow(SDL_Window *window)
{
    typedef void (*Swap)(SDL_Window *);
    static Swap real = (Swap)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (benchSwapHook)
        benchSwapHook();
    if (benchGL.nullDispatch) {
        benchGL.nullCalls++;
        return;
    }
    uint64_t t0 = BenchGL_Enter();
    real(window);
    BenchGL_Leave(t0);
}

// Making windows for GL, contexts and making them current load and start the driver: its
// time too.
template <typename R, typename... A> static R BenchGL_TimedSdl(const char *name, A... args)
{
    typedef R (*Fn)(A...);
    Fn real = (Fn)dlsym(RTLD_NEXT, name);
    uint64_t t0 = BenchGL_Enter();
    R r = real(args...);
    BenchGL_Leave(t0);
    return r;
}

extern "C" SDL_GLContext SDL_GL_CreateContext(SDL_Window *window)
{
    return BenchGL_TimedSdl<SDL_GLContext>("SDL_GL_CreateContext", window);
}

extern "C" int SDL_GL_MakeCurrent(SDL_Window *window, SDL_GLContext context)
{
    return BenchGL_TimedSdl<int>("SDL_GL_MakeCurrent", window, context);
}

extern "C" void SDL_GL_DeleteContext(SDL_GLContext context)
{
    typedef void (*Fn)(SDL_GLContext);
    static Fn real = (Fn)dlsym(RTLD_NEXT, "SDL_GL_DeleteContext");
    uint64_t t0 = BenchGL_Enter();
    real(context);
    BenchGL_Leave(t0);
}

extern "C" int SDL_GL_LoadLibrary(const char *path)
{
    return BenchGL_TimedSdl<int>("SDL_GL_LoadLibrary", path);
}

extern "C" int SDL_GL_SetSwapInterval(int interval)
{
    return BenchGL_TimedSdl<int>("SDL_GL_SetSwapInterval", interval);
}

extern "C" SDL_Window *SDL_CreateWindow(const char *title, int x, int y, int w, int h, Uint32 flags)
{
    typedef SDL_Window *(*Fn)(const char *, int, int, int, int, Uint32);
    static Fn real = (Fn)dlsym(RTLD_NEXT, "SDL_CreateWindow");
    if (!(flags & SDL_WINDOW_OPENGL))
        return real(title, x, y, w, h, flags);
    uint64_t t0 = BenchGL_Enter();
    SDL_Window *r = real(title, x, y, w, h, flags);
    BenchGL_Leave(t0);
    return r;
}

// The start-up figure leaves out the start-up's own pad and the processor-speed probe, the
// only sleeps of 10 ms or more before the first frame.
extern "C" int nanosleep(const struct timespec *req, struct timespec *rem)
{
    typedef int (*Sleep)(const struct timespec *, struct timespec *);
    static Sleep real = (Sleep)dlsym(RTLD_NEXT, "nanosleep");
    // Only the main thread's: the audio and driver threads sleep too.
    static pid_t mainThread = getpid();
    if (gettid() != mainThread)
        return real(req, rem);
    uint64_t t0 = Bench_Nanos();
    int r = real(req, rem);
    uint64_t took = Bench_Nanos() - t0;
    benchSleeps.allNanos += took;
    if (req && (req->tv_sec > 0 || req->tv_nsec >= 10000000L)) {
        benchSleeps.longNanos += took;
        benchSleeps.longCount++;
    }
    return r;
}

// The most called entry points since the last call, for a look at where a frame's calls go.
void Bench_TopGLCalls(void (*put)(const char *name, double count), int top)
{
    const size_t n = sizeof(benchGLEntries) / sizeof(benchGLEntries[0]);
    for (int k = 0; k < top; k++) {
        size_t best = n;
        for (size_t i = 0; i < n; i++)
            if (benchGLCounts[i] && (best == n || benchGLCounts[i] > benchGLCounts[best]))
                best = i;
        if (best == n)
            break;
        put(benchGLEntries[best].name, (double)benchGLCounts[best]);
        benchGLCounts[best] = 0;
    }
    memset(benchGLCounts, 0, sizeof(benchGLCounts));
}
