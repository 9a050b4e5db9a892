// tools/bench's program: makes a temporary installation from the build tree, runs the engine
// figures in processes of their own and the mixer and loader benchmarks here, then prints
// every figure as a ratio measured in this run beside its mark.
#include "bench_engine.h"
#include "bench_gl.h"
#include "bench_micro.h"
#include "platform.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fsys = std::filesystem;

// The path of the running program, set at the top of main. Bench_Child executes it again for the
// engine runs, and its folder is taken as the build tree, so it has to be set before either use.
static std::string self;

// The program, its libraries and base/ as the build tree has them.
static std::string Bench_MakeInstall(const std::string &build)
{
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array; it
    // is read back as the folder's path below.
    char pattern[] = "/tmp/dravikon-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("mkdtemp");
        exit(1);
    }
    std::string dir = pattern;
    for (const auto &e : fsys::directory_iterator(build))
        if (e.is_regular_file() && e.path().extension() == ".so")
            fsys::copy_file(e.path(), dir + "/" + e.path().filename().string());
    // Without the recursive option the copy would stop at the files directly in base and leave its
    // subfolders out.
    fsys::copy(build + "/base", dir + "/base", fsys::copy_options::recursive);
    // A run leaves a config.cfg behind; each process starts from the sample game as built.
    return dir;
}

// A file that can't be opened gives an empty map, and reading stops at the first pair that doesn't
// parse, keeping those before it. A name that comes twice keeps its last value.
static std::map<std::string, double> Bench_ReadResults(const std::string &path)
{
    std::map<std::string, double> out;
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return out;
    char name[128];
    double v;
    while (fscanf(f, "%127s %lf", name, &v) == 2)
        out[name] = v;
    fclose(f);
    return out;
}

// Runs this program again with args; its output goes to log. The clock reading just before
// the process is made is the first argument after the mode.
static std::map<std::string, double> Bench_Child(const std::string &mode, const std::string &install,
                                                 const std::string &extra, const std::string &log)
{
    // The results lie inside the installation, so they are read before main removes it.
    std::string results = install + "/" + mode + ".results";
    // The monotonic clock is common to all processes, so the child can subtract this reading from
    // its own. Taken before the fork, it makes the start-up figure include the fork, the exec and
    // the loading of libraries.
    uint64_t start = Bench_Nanos();
    pid_t pid = fork();
    if (pid == 0) {
        // The redirected descriptors survive the exec, so the whole engine run prints to the log.
        // If the log can't be opened, the output stays where the parent's goes.
        FILE *out = fopen(log.c_str(), "w");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        std::string startText = std::to_string(start);
        // The order is what main expects: mode, installation, results path, start clock, frame
        // count, which with the program's name makes the argc of 6 it tests for.
        execl(self.c_str(), self.c_str(), mode.c_str(), install.c_str(), results.c_str(), startText.c_str(),
              extra.c_str(), (char *)nullptr);
        // Reached only when the exec fails. _exit leaves out the exit handlers and the stdio
        // buffers copied from the parent, which would otherwise be written twice.
        _exit(127);
    }
    int status = 0;
    // Waiting here keeps the runs one after another, so they don't compete with each other for the
    // processor.
    waitpid(pid, &status, 0);
    std::map<std::string, double> r = Bench_ReadResults(results);
    // A failure is only reported: figures written before it are still returned, since the child
    // flushes each one as it is made.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || r.empty())
        fprintf(stderr, "bench: %s failed (status %d), see %s\n", mode.c_str(), status, log.c_str());
    return r;
}

// One line of the final table, with its texts already formatted.
struct Row {
    std::string figure, measured, ratio, mark;
    int holds; // 1 yes, 0 no, -1 reported only
};

// Each conversion in fmt must be one for a double, so counts are printed with %.0f. Arguments the
// format doesn't use are ignored, and text beyond 255 characters is cut.
static std::string Fmt(const char *fmt, double a, double b = 0, double c = 0)
{
    char buf[256];
    snprintf(buf, sizeof(buf), fmt, a, b, c);
    return buf;
}

int main(int argc, char **argv)
{
    self = fsys::canonical("/proc/self/exe").string();
    // The last argument, 0, lets a value already in the environment win. Set before the modes
    // branch off, these reach the engine runs too.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("DRAVIKON_BATCH", "1", 0);
    if (!getenv("XDG_RUNTIME_DIR")) {
        // The engine runs inherit the variable, so they use this folder and don't make others.
        char pattern[] = "/tmp/dravikon-bench-run-XXXXXX";
        if (mkdtemp(pattern))
            setenv("XDG_RUNTIME_DIR", pattern, 1);
    }

    // The child modes leave main here, before the benchmark library sees their arguments. Only the
    // start-up run uses the clock reading in argv[4].
    if (argc >= 6 && !strcmp(argv[1], "startup"))
        return Bench_StartupChild(argv[2], argv[3], strtoull(argv[4], nullptr, 10), atoi(argv[5]));
    if (argc >= 6 && !strcmp(argv[1], "frame"))
        return Bench_EngineChild(argv[2], argv[3], atoi(argv[5]));

    // The program's own options are taken out here; the rest go on to the benchmark library.
    bool brief = false, partsOnly = false;
    std::vector<char *> args = {argv[0]};
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--brief"))
            brief = true;
        else if (!strcmp(argv[i], "--parts-only"))
            partsOnly = true; // the mixer and loaders alone, while working on them
        else
            args.push_back(argv[i]);
    }
    static char minTime[] = "--benchmark_min_time=0.01";
    if (brief)
        args.push_back(minTime);
    int benchArgc = (int)args.size();
    benchmark::Initialize(&benchArgc, args.data());

    std::string build = fsys::path(self).parent_path().string();
    // Separate copies keep one run's leftovers, such as its config.cfg or the bench.lua the frame
    // run writes, away from the next. This one only holds the logs, so it can outlast the others.
    std::string logs = Bench_MakeInstall(build);
    std::string startupInstall = Bench_MakeInstall(build);
    std::string frameInstall = Bench_MakeInstall(build);
    std::string partsInstall = Bench_MakeInstall(build);

    std::map<std::string, double> startup, frame;
    if (!partsOnly) {
        printf("Start-up and memory on the demo level...\n");
        fflush(stdout);
        startup = Bench_Child("startup", startupInstall, brief ? "10" : "120", logs + "/startup.log");
        printf("Engine frames on the bench level...\n");
        fflush(stdout);
        // With 40, the child measures 40 frames with the driver, then five rounds of 40 with the
        // null dispatch; with 3, below its limit of 10, it runs a single round.
        frame = Bench_Child("frame", frameInstall, brief ? "3" : "40", logs + "/frame.log");
    }

    // What the engine prints goes to a log; the benchmark's own table stays on the terminal.
    fflush(stdout);
    // Keeps the terminal reachable while descriptor 1 points to the log.
    int saved = dup(1);
    FILE *partsLog = fopen((logs + "/parts.log").c_str(), "w");
    if (partsLog)
        dup2(fileno(partsLog), 1);
    Bench_StartParts(partsInstall.c_str());
    {
        // The engine's parts print while they run: the table goes to the terminal kept aside.
        std::ofstream terminal("/proc/self/fd/" + std::to_string(saved));
        benchmark::ConsoleReporter reporter;
        reporter.SetOutputStream(&terminal);
        reporter.SetErrorStream(&std::cerr);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        terminal.flush();
    }
    // Flushed before the terminal comes back, so the engine's buffered text ends in the log and
    // not in the report.
    fflush(stdout);
    dup2(saved, 1);
    // Looking up a missing name in these maps adds it with 0, hence the count() test before each
    // group of figures.
    auto &m = benchFigures;

    std::vector<Row> rows;
    // One frame at the 120 frames a second the frame run sets: 8.33 ms, so the 5% mark is about
    // 0.417 ms. A frame of 0.3 ms gives 3.6% and holds.
    const double budget = 1000.0 / 120.0;
    if (frame.count("frame_own_ns")) {
        double ms = frame["frame_null_ns"] / 1e6;
        rows.push_back({"engine frame (" + Fmt("%.0f edicts, %.0f moving", frame["frame_edicts"], frame["frame_moving"]) + ")",
                        Fmt("%.3f ms CPU with the null dispatch, of the %.2f ms budget", ms, budget),
                        Fmt("%.1f%%", 100 * ms / budget), "<= 5%", ms / budget <= 0.05});
        double own = frame["frame_own_ns"] / 1e6;
        rows.push_back({"engine frame beside llvmpipe", Fmt("%.3f ms outside GL calls, llvmpipe in the same process", own),
                        Fmt("%.1f%%", 100 * own / budget), "reported", -1});
        // The null figure is CPU time, while the one with GL is elapsed time that includes the
        // driver.
        double real = frame["renderer_real_ns"] / 1e6, rown = frame["renderer_own_ns"] / 1e6,
               null = frame["renderer_null_ns"] / 1e6;
        rows.push_back({"renderer frame, r_batchMode " + Fmt("%.0f", frame["frame_batch_mode"]),
                        Fmt("null dispatch %.3f ms / with GL %.2f ms (outside GL %.3f ms)", null, real, rown),
                        Fmt("%.1f%%", 100 * null / real), "reported", -1});
    } else {
        // Holds is 0 here, so absent figures count as a missed mark and don't drop out of the
        // total.
        rows.push_back({"engine frame", "failed", "-", "<= 5%", 0});
    }
    // The mark is the painting's: the frames' mix-ahead paints each sample about six times.
    if (m.count("mixer_realtime_x"))
        rows.push_back({"mixer (" + Fmt("%.0f one-shot + %.0f looping", m["mixer_oneshot_channels"], m["mixer_loop_channels"]) + ")",
                        Fmt("%.1f s of %.0f Hz stereo per run, mixed ahead", m["mixer_audio_s"], m["mixer_speed"]),
                        Fmt("%.0fx", m["mixer_realtime_x"]), "reported", -1});
    // Each run paints 1000 steps of 10 ms, so 500x means 10 s of sound in at most 20 ms.
    if (m.count("mixer_paint_realtime_x"))
        rows.push_back({"mixer, painting each sample once", Fmt("the same %.0f channels, 10 ms of output at a time", m["mixer_paint_channels"]),
                        Fmt("%.0fx", m["mixer_paint_realtime_x"]), ">= 500x", m["mixer_paint_realtime_x"] >= 500});
    // These names must match the figure names of the loader benchmark. A kind without sample files
    // has no ratio and gets no row.
    const char *formats[] = {"k2t", "k2t_rle", "k2m", "k2l", "wav", "ogg"};
    for (const char *f : formats) {
        std::string k = std::string("load_") + f;
        if (!m.count(k + "_ratio"))
            continue;
        // Run-length textures and Ogg are the compressed kinds: reported.
        bool ogg = !strcmp(f, "ogg") || !strcmp(f, "k2t_rle");
        // The ratio is raw read time over load time, so a load may take up to twice the raw read:
        // 40 us raw and 70 us loading give 57%, which holds.
        std::string mark = ogg ? "reported" : ">= 50%";
        std::string what = !strcmp(f, "k2t_rle") ? "load .k2t run-length" : std::string("load .") + f;
        rows.push_back({what + Fmt(" (%.0f files, %.0f bytes)", m[k + "_files"], m[k + "_bytes"]),
                        Fmt("raw read %.1f us / load %.1f us", m[k + "_raw_us"], m[k + "_us"]),
                        Fmt("%.0f%%", 100 * m[k + "_ratio"]), mark, ogg ? -1 : m[k + "_ratio"] >= 0.5});
    }
    if (m.count("load_ogg_realtime_x"))
        rows.push_back({"Ogg decode rate", "audio seconds per decode second", Fmt("%.0fx", m["load_ogg_realtime_x"]),
                        "reported", -1});
    if (startup.count("startup_total_ms")) {
        double total = startup["startup_total_ms"], sleeps = startup["startup_sleeps_ms"],
               gl = startup["startup_gl_ms"];
        // For example, 400 ms in total less 250 ms of sleeps and 80 ms in GL leaves 70 ms, within
        // the mark.
        double ms = total - sleeps - gl;
        rows.push_back({"start-up to the demo level's first frame",
                        Fmt("%.0f ms less %.0f ms pad and probe sleeps, %.0f ms in GL", total, sleeps, gl),
                        Fmt("%.0f ms", ms), "<= 100 ms", ms <= 100});
        rows.push_back({"start-up with the driver's time", "the same, the GL driver's time left in",
                        Fmt("%.0f ms", total - sleeps), "reported", -1});
        // The CPU clock doesn't run during sleeps, so only the GL share is taken off.
        rows.push_back({"start-up, main thread's CPU", Fmt("%.0f ms CPU less %.0f ms CPU in GL", startup["startup_cpu_ms"],
                                                           startup["startup_gl_cpu_ms"]),
                        Fmt("%.0f ms", startup["startup_cpu_ms"] - startup["startup_gl_cpu_ms"]), "reported", -1});
    } else {
        rows.push_back({"start-up", "failed", "-", "<= 100 ms", 0});
    }
    // Tested apart from the start-up time because the run writes its memory figures some frames
    // later and may end in between.
    if (startup.count("demo_mem_peak"))
        rows.push_back({"memory on the demo level",
                        Fmt("Mem_ peak %.1f MB (now %.1f MB), process peak RSS", startup["demo_mem_peak"] / 1048576.0,
                            startup["demo_mem_current"] / 1048576.0),
                        Fmt("%.0f MB", startup["demo_rss_peak"] / 1048576.0), "reported", -1});
    if (frame.count("bench_mem_peak"))
        rows.push_back({"memory on the bench level", Fmt("Mem_ peak %.1f MB, process peak RSS", frame["bench_mem_peak"] / 1048576.0),
                        Fmt("%.0f MB", frame["bench_rss_peak"] / 1048576.0), "reported", -1});

    printf("\nDravikon benchmarks%s: each ratio measured in this run\n", brief ? " (brief run: figures are rough)" : "");
    printf("%-46s %-62s %-9s %-10s %s\n", "figure", "measured", "ratio", "mark", "holds");
    int held = 0, marked = 0;
    for (const Row &r : rows) {
        printf("%-46s %-62s %-9s %-10s %s\n", r.figure.c_str(), r.measured.c_str(), r.ratio.c_str(), r.mark.c_str(),
               r.holds < 0 ? "-" : r.holds ? "yes" : "NO");
        // Rows that are only reported (-1) enter neither count.
        if (r.holds >= 0) {
            marked++;
            held += r.holds;
        }
    }
    // The exit status follows this, not the marks: a run with missed marks still returns 0. The
    // lookups above sit behind count() tests, so an empty map is still empty here.
    bool ran = !frame.empty() && !startup.empty();
    if (ran)
        printf("%d of %d marks hold.\n", held, marked);
    else
        printf("%d of %d marks hold. Logs of the engine's runs: %s\n", held, marked, logs.c_str());
    if (frame.count("frame_gl_calls"))
        printf("(%.0f GL calls a frame; each timed call's clock reading, %.0f ns, is taken off the engine's side)\n",
               frame["frame_gl_calls"], frame["clock_cost_ns"]);
    fsys::remove_all(startupInstall);
    fsys::remove_all(frameInstall);
    // The parts' installation is still in use by the file system; it goes at exit.
    std::error_code ec;
    // The error code form doesn't throw, so a failed removal can't stop the remaining steps.
    fsys::remove_all(partsInstall, ec);
    // After a failed run the logs stay, at the path printed above.
    if (ran)
        fsys::remove_all(logs, ec);
    // The 24 characters are the length of the prefix made at the top of main; a runtime folder
    // that came from the user's environment under another name is left alone.
    if (const char *run = getenv("XDG_RUNTIME_DIR"))
        if (!strncmp(run, "/tmp/dravikon-bench-run-", 24))
            fsys::remove_all(run, ec);
    return ran ? 0 : 1;
}
