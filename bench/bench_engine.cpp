// The figures that need the whole engine on a level: the engine frame, the renderer's frame
// with the driver and with the null dispatch, the start-up and the memory peaks. Each runs
// in a process of its own (see bench_main.cpp) and writes "name value" lines to a file.
#include "bench_engine.h"
#include "bench_gl.h"
#include "binding.h"
#include "cmd.h"
#include "cvars.h"
#include "edict.h"
#include "engine.h"
#include "filesystem.h"
#include "input.h"
#include "mem.h"
#include "host.h"
#include "platform.h"
#include "screen.h"
#include "sys_main.h"
#include "syscon.h"
#include "system.h"
#include "window.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

static FILE *results;

static void Bench_Put(const char *name, double value)
{
    fprintf(results, "%s %.6f\n", name, value);
    fflush(results);
}

static double Bench_PeakRssBytes()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_maxrss * 1024.0;
}

static void Bench_PutMemory(const char *prefix)
{
    MemTotals t = Mem_GetTotals();
    Bench_Put((std::string(prefix) + "_mem_peak").c_str(), (double)t.peak);
    Bench_Put((std::string(prefix) + "_mem_current").c_str(), (double)t.current);
    Bench_Put((std::string(prefix) + "_rss_peak").c_str(), Bench_PeakRssBytes());
}

// Start-up: the real entry with "+level demo"; the first frame that draws the demo level
// ends the run. Process start is the parent's clock reading before it started this process.
static uint64_t processStart;
static int memoryFrames;

static void Bench_StartupSwap()
{
    static bool seen;
    static int frames;
    if (!host.inFrame || !host.levelRunning || !host.worldReady)
        return;
    if (!seen) {
        seen = true;
        uint64_t now = Bench_Nanos();
        Bench_Put("startup_total_ms", (double)(now - processStart) / 1e6);
        Bench_Put("startup_sleeps_ms", (double)benchSleeps.longNanos / 1e6);
        Bench_Put("startup_sleep_count", benchSleeps.longCount);
        Bench_Put("startup_gl_ms", (double)benchGL.glNanos / 1e6);
        Bench_Put("startup_cpu_ms", (double)Bench_ThreadCpuNanos() / 1e6);
        Bench_Put("startup_gl_cpu_ms", (double)benchGL.glCpuNanos / 1e6);
    }
    // The memory figures after the demo level has run a while.
    if (++frames >= memoryFrames) {
        Bench_PutMemory("demo");
        fclose(results);
        _exit(0);
    }
}

int Bench_StartupChild(const char *install, const char *resultPath, uint64_t startNanos, int frames)
{
    results = fopen(resultPath, "w");
    if (!results)
        return 1;
    processStart = startNanos;
    memoryFrames = frames;
    benchGL.cpuTiming = true;
    benchSwapHook = Bench_StartupSwap;
    Sys_SetInstallDirectory(install);
    std::string text = "+level demo";
    std::vector<char> line(text.begin(), text.end());
    line.push_back(0);
    WinMain(nullptr, nullptr, line.data(), 1);
    return 1;
}

// The bench level: the demo level with the edict table filled by its falling rocks, made to
// fly and turn instead (no collisions among them) and to think every frame (flag 2), and no
// wait for a key on the loading screen.
static const char benchLevel[] = R"(
local DemoCreateActors = CreateActors
function CreateActors()
	DemoCreateActors()
	CreateActor("info_level_nowait")
	local g = globalvars()
	local n = 0
	while g.maxActors < 1024 do
		local a = CreateActor("sample_faller")
		local x = n % 32
		local y = math.floor(n / 32)
		a.origin = vector(-1000 + x * 64, 200 + y * 64, 40 + (n % 7) * 8)
		a.movetype = 1
		a.solid = 0
		a.velocity = vector((n % 5) - 2, (n % 3) - 1, 0)
		a.avelocity = vector(0, 10 + n % 30, 0)
		a.flags = 2
		n = n + 1
	end
	ConPrint("bench level: " .. n .. " flying rocks, " .. g.maxActors .. " edicts")
end
)";

static struct {
    void (*begin)(int, int, bool);
    void (*end)(bool);
    uint64_t start, span, cpuStart, cpuSpan;
} rendererSpan;

static void Bench_BeginFrame(int msec, int focus, bool uiOnly)
{
    rendererSpan.start = Bench_Nanos();
    rendererSpan.cpuStart = Bench_ThreadCpuNanos();
    rendererSpan.begin(msec, focus, uiOnly);
}

static void Bench_EndFrame(bool uiOnly)
{
    rendererSpan.end(uiOnly);
    rendererSpan.span += Bench_Nanos() - rendererSpan.start;
    rendererSpan.cpuSpan += Bench_ThreadCpuNanos() - rendererSpan.cpuStart;
}

// The steps of the program's entry up to its main loop, without the start-up pad.
static void Bench_StartEngine(const char *install, const char *const *vars)
{
    Sys_SetInstallDirectory(install);
    static char line[] = "-anotherinstance";
    static char *args[MAX_ARGS];
    memset(&gv, 0, sizeof(gv));
    gv.argc = Sys_SplitCommandLine(line, args, MAX_ARGS);
    gv.argv = args;
    if (!Sys_InitFileSystem() || !FS_LoadResourceLibrary()) {
        fprintf(stderr, "bench: no file system in %s\n", install);
        exit(1);
    }
    SysCon_Create(false);
    Sys_GetTime();
    Engine_Init();
    // Before the window: some of these take effect only at the renderer's start.
    for (int i = 0; vars[i]; i += 2)
        Cvar_ForceSet(vars[i], vars[i + 1]);
    CreateMainWindow();
    Splash_Close();
    SysCon_Show(0, false);
    Engine_RegisterGlobals(100);
    Engine_ReleaseStartupCommands();
    SCR_StartIntro();
}

struct FrameSample {
    double own;      // outside the driver, ns
    double renderer; // the renderer's frame, ns
    double rendererGl;
    double cpu;         // the thread's CPU time in the frame
    double rendererCpu; // and in the renderer's frame
};

// One engine frame without its wait: the frame start is put one budget back.
static FrameSample Bench_OneFrame(double clockCost)
{
    IN_Frame();
    int maxfps = Cvar_GetInteger("com_maxfps");
    host.frameStartTime = Sys_Milliseconds() - (maxfps > 0 ? 1000 / maxfps : 1);
    uint64_t gl0 = benchGL.glNanos, calls0 = benchGL.calls;
    rendererSpan.span = rendererSpan.cpuSpan = 0;
    uint64_t c0 = Bench_ThreadCpuNanos();
    uint64_t t0 = Bench_Nanos();
    Engine_Frame();
    uint64_t t1 = Bench_Nanos();
    uint64_t c1 = Bench_ThreadCpuNanos();
    FrameSample s;
    s.cpu = (double)(c1 - c0);
    s.rendererCpu = (double)rendererSpan.cpuSpan;
    double calls = (double)(benchGL.calls - calls0);
    double gl = (double)(benchGL.glNanos - gl0);
    s.own = (double)(t1 - t0) - gl - calls * clockCost;
    s.renderer = (double)rendererSpan.span;
    s.rendererGl = gl;
    return s;
}

static double Bench_Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int Bench_EngineChild(const char *install, const char *resultPath, int frames)
{
    results = fopen(resultPath, "w");
    if (!results)
        return 1;
    std::string level = std::string(install) + "/base/scripts/bench.lua";
    std::string demo = std::string(install) + "/base/scripts/demo.lua";
    {
        FILE *in = fopen(demo.c_str(), "rb");
        FILE *out = fopen(level.c_str(), "wb");
        if (!in || !out)
            return 1;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), in)) > 0)
            fwrite(buf, 1, n, out);
        fputs(benchLevel, out);
        fclose(in);
        fclose(out);
    }
    // Vertex buffers are off by default, and without them the renderer drops r_batchMode 3.
    // A smaller window than the default shortens the software rasteriser's part, which the
    // figures leave out anyway.
    static const char *const vars[] = {"com_maxfps", "120", "r_allowVBO", "1", "r_batchMode", "3",
                                       "r_displayWidth", "400", "r_displayHeight", "300", nullptr};
    Bench_StartEngine(install, vars);
    Cbuf_AddText("level bench\n");
    double clockCost = Bench_ClockCost();
    for (int i = 0; i < 400 && !(host.levelRunning && host.worldReady && host.levelStartCountdown == 0); i++)
        Bench_OneFrame(clockCost);
    if (!host.levelRunning || !host.worldReady) {
        fprintf(stderr, "bench: the bench level did not start\n");
        return 1;
    }
    rendererSpan.begin = rendererExports.RE_BeginFrame;
    rendererSpan.end = rendererExports.RE_EndFrame;
    rendererExports.RE_BeginFrame = Bench_BeginFrame;
    rendererExports.RE_EndFrame = Bench_EndFrame;
    for (int i = 0; i < 3; i++)
        Bench_OneFrame(clockCost);

    int moving = 0, thinking = 0;
    for (int i = 0; i < gv.maxActors; i++) {
        Edict *e = ED_GetEdict(i);
        if (e && !e->free) {
            moving += e->movetype != 0;
            thinking += (e->flags & 2) != 0;
        }
    }
    Bench_Put("frame_edicts", gv.maxActors);
    Bench_Put("frame_moving", moving);
    Bench_Put("frame_thinking", thinking);
    Bench_Put("frame_batch_mode", Cvar_GetInteger("r_batchMode"));

    // A negative count: that many frames under the null dispatch alone (for a profiler).
    if (frames < 0) {
        benchGL.nullDispatch = true;
        for (int i = 0; i < -frames; i++)
            Bench_OneFrame(clockCost);
        _exit(0);
    }
    std::vector<double> own, renderer, rendererOwn, nullFrame;
    uint64_t callsBefore = benchGL.calls;
    Bench_TopGLCalls([](const char *, double) {}, 0);
    for (int i = 0; i < frames; i++) {
        FrameSample s = Bench_OneFrame(clockCost);
        own.push_back(s.own);
        renderer.push_back(s.renderer);
        rendererOwn.push_back(s.renderer - s.rendererGl);
    }
    Bench_Put("frame_gl_calls", (double)(benchGL.calls - callsBefore) / frames);
    static int countedFrames;
    countedFrames = frames;
    Bench_TopGLCalls([](const char *name, double count) {
        Bench_Put((std::string("glcalls_") + name).c_str(), count / countedFrames);
    }, 12);
    // Nothing waits under the null dispatch: the thread's CPU time is the frame's cost. The
    // machine is shared, so the frames run in five rounds and the calmest round's median
    // counts (the other helpers' load comes and goes over seconds).
    benchGL.nullDispatch = true;
    double bestFrame = 0, bestRenderer = 0;
    const int rounds = frames >= 10 ? 5 : 1;
    for (int r = 0; r < rounds; r++) {
        std::vector<double> roundFrame, roundRenderer;
        for (int i = 0; i < frames; i++) {
            FrameSample s = Bench_OneFrame(clockCost);
            roundFrame.push_back(s.cpu);
            roundRenderer.push_back(s.rendererCpu);
            nullFrame.push_back(s.cpu);
        }
        double m = Bench_Median(roundFrame);
        if (r == 0 || m < bestFrame) {
            bestFrame = m;
            bestRenderer = Bench_Median(roundRenderer);
        }
    }
    benchGL.nullDispatch = false;
    Bench_Put("frame_null_all_ns", Bench_Median(nullFrame));
    Bench_Put("frame_own_ns", Bench_Median(own));
    Bench_Put("frame_null_ns", bestFrame);
    Bench_Put("renderer_real_ns", Bench_Median(renderer));
    Bench_Put("renderer_own_ns", Bench_Median(rendererOwn));
    Bench_Put("renderer_null_ns", bestRenderer);
    Bench_Put("clock_cost_ns", clockCost);
    Bench_PutMemory("bench");
    fclose(results);
    _exit(0);
}
