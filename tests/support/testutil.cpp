/*
 * Gives a test a private copy of the built program, runs it as a child process and collects what
 * it prints. Install fills a temporary directory from the build tree, StartEngine forks the
 * program there with its streams on pipes, and FinishEngine reads the output, sends signals and
 * reaps the child; RunEngine joins the last two. Xvfb and XClient serve tests that need a real
 * screen: the first starts a display server and publishes its name, the second connects to a
 * display to send input and read pixels. Directories, processes and X connections are released by
 * destructors, while a Process from StartEngine must be handed to FinishEngine.
 */
#include "testutil.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace testutil {

static void RemoveTree(const std::string &path)
{
    DIR *d = opendir(path.c_str());
    if (d) {
        while (dirent *e = readdir(d)) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
                continue;
            std::string p = path + "/" + e->d_name;
            struct stat st;
            // lstat does not follow links, so a symbolic link to a directory is unlinked itself
            // and the tree it points to stays untouched.
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    // rmdir takes only an empty directory, so it has to come after the loop.
    rmdir(path.c_str());
}

TempDir::TempDir()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/dravikon-test-XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir()
{
    RemoveTree(path);
}

std::string BuildDir()
{
    const char *d = getenv("DRAVIKON_BUILD_DIR");
    return d ? d : ".";
}

void MakeDirs(const std::string &path)
{
    // Grows one component at a time: "/a//b" starts as "/", becomes "/a/", skips the empty part
    // and ends as "/a/b/". A relative path starts empty and stays relative to the current
    // directory.
    std::string cur;
    std::stringstream ss(path);
    std::string part;
    if (!path.empty() && path[0] == '/')
        cur = "/";
    while (std::getline(ss, part, '/')) {
        if (part.empty())
            continue;
        cur += part + "/";
        // The result is ignored because the leading directories usually exist already; a real
        // failure shows up later, when something is opened inside.
        mkdir(cur.c_str(), 0755);
    }
}

void WriteFile(const std::string &path, const std::string &text)
{
    size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        MakeDirs(path.substr(0, slash));
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A missing file and an empty one both give "", so ask FileExists where the difference matters.
std::string ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool FileExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

static void CopyFile(const std::string &from, const std::string &to)
{
    // WriteFile creates the file without execute permission; the mode is copied afterwards so that
    // the program can still be run from its new place.
    WriteFile(to, ReadFile(from));
    struct stat st;
    if (stat(from.c_str(), &st) == 0)
        chmod(to.c_str(), st.st_mode & 0777);
}

// What a run of the program leaves in its game folder; a test installation starts without it.
static bool IsRunOutput(const std::string &name)
{
    static const char *const outputs[] = {"config.cfg", "running.ini", "published.txt", "save", "screenshots"};
    for (const char *o : outputs)
        if (name == o)
            return true;
    return false;
}

static void CopyTree(const std::string &from, const std::string &to, bool skipRunOutput = false)
{
    MakeDirs(to);
    DIR *d = opendir(from.c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") || (skipRunOutput && IsRunOutput(e->d_name)))
            continue;
        std::string src = from + "/" + e->d_name, dst = to + "/" + e->d_name;
        struct stat st;
        // stat follows links, so a linked file arrives as a plain copy of its contents; a dangling
        // link is skipped.
        if (stat(src.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            CopyTree(src, dst);
        else
            CopyFile(src, dst);
    }
    closedir(d);
}

Install::Install()
{
    std::string build = BuildDir();
    CopyFile(build + "/Dravikon", Path("Dravikon"));
    DIR *d = opendir(build.c_str());
    if (d) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            // The size test comes first because compare would throw if the start position wrapped
            // below zero; it also rules out a file named just ".so".
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
                CopyFile(build + "/" + name, Path(name));
        }
        closedir(d);
    }
    CopyTree(build + "/base", Path("base"), true);
    // StartEngine hands this directory to the program as XDG_RUNTIME_DIR.
    MakeDirs(Path("run"));
}

Process StartEngine(const Install &install, const std::vector<std::string> &args, const RunOptions &opt)
{
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        dup2(in[0], 0);
        // The child drops its copies of the parent's pipe ends. While it held in[1] itself, its
        // standard input would never reach end of file.
        close(out[0]);
        close(in[1]);
        if (chdir(opt.cwd.empty() ? install.dir.path.c_str() : opt.cwd.c_str()) != 0)
            _exit(127);
        // The order gives the caller the last word: these defaults come first, opt.env may replace
        // them, and unsetEnv may then remove either.
        setenv("DRAVIKON_BATCH", "1", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("XDG_RUNTIME_DIR", install.Path("run").c_str(), 1);
        for (const std::string &e : opt.env)
            putenv(strdup(e.c_str()));
        for (const std::string &name : opt.unsetEnv)
            unsetenv(name.c_str());
        std::vector<char *> argv;
        // Built from the absolute path of the temporary directory, so it still resolves after the
        // chdir to opt.cwd.
        std::string prog = install.Path("Dravikon");
        argv.push_back((char *)prog.c_str());
        for (const std::string &a : args)
            argv.push_back((char *)a.c_str());
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the parent's exit handlers and buffered
        // output, which the fork duplicated; the test sees exit code 127.
        _exit(127);
    }
    // The parent must give up the write end, or reading outFd would not report end of file once
    // the program is gone.
    close(out[1]);
    close(in[0]);
    if (!opt.stdinText.empty()) {
        ssize_t n = write(in[1], opt.stdinText.data(), opt.stdinText.size());
        (void)n;
    }
    // Closed even when there is no text, so a program that reads standard input gets end of file
    // instead of waiting.
    close(in[1]);
    Process p;
    p.pid = pid;
    p.outFd = out[0];
    return p;
}

// The monotonic clock keeps timeouts right when the wall clock is changed. 2 s and 500000000 ns
// give 2500.
static long NowMs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

const char *const kStartedLine = "Done registering global resources\n";

RunResult FinishEngine(Process &p, int timeoutMs, int sigtermAfterMs, const std::vector<std::string> &sigtermAfterOutput,
                       const std::function<bool(const std::string &output)> &sigtermWhen)
{
    RunResult r;
    long start = NowMs();
    bool termSent = false, open = true;
    int status = 0;
    bool exited = false;
    // One pass checks the signals, waits up to 20 ms for output and then polls for the exit
    // without blocking. Reading while waiting matters: a program that fills the pipe would block
    // and never exit.
    while (!exited) {
        long elapsed = NowMs() - start;
        if (sigtermAfterMs > 0 && !termSent && elapsed >= sigtermAfterMs) {
            kill(p.pid, SIGTERM);
            termSent = true;
        }
        // The output parts and the predicate must both hold when both are given, and an unset one
        // counts as met. termSent is shared with the timed SIGTERM, so at most one is sent.
        if ((!sigtermAfterOutput.empty() || sigtermWhen) && !termSent &&
            (sigtermAfterOutput.empty() || InOrder(r.output, sigtermAfterOutput)) &&
            (!sigtermWhen || sigtermWhen(r.output))) {
            kill(p.pid, SIGTERM);
            termSent = true;
        }
        if (elapsed >= timeoutMs) {
            kill(p.pid, SIGKILL);
        }
        if (open) {
            struct pollfd pfd = {p.outFd, POLLIN, 0};
            if (poll(&pfd, 1, 20) > 0) {
                char buf[4096];
                ssize_t n = read(p.outFd, buf, sizeof(buf));
                if (n > 0)
                    r.output.append(buf, (size_t)n);
                else
                    open = false;
            }
        } else {
            // With the output closed there is nothing to poll, so this sleep keeps the loop from
            // spinning until the exit.
            usleep(10000);
        }
        pid_t w = waitpid(p.pid, &status, WNOHANG);
        if (w == p.pid)
            exited = true;
    }
    if (open) {
        char buf[4096];
        ssize_t n;
        // The last output may still sit in the pipe after the exit. Non-blocking mode ends the
        // drain when it is empty, even if a process started by the program still holds the write
        // end.
        fcntl(p.outFd, F_SETFL, O_NONBLOCK);
        while ((n = read(p.outFd, buf, sizeof(buf))) > 0)
            r.output.append(buf, (size_t)n);
    }
    close(p.outFd);
    // A run killed at the timeout reports 137, that is 128 + 9 for SIGKILL.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

::testing::AssertionResult InOrder(const std::string &text, const std::vector<std::string> &parts)
{
    size_t at = 0;
    for (const std::string &part : parts) {
        size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing (in order): \"" << part << "\"\n" << text;
        // Continuing past the match keeps parts from overlapping: in "aba", "ab" followed by "ba"
        // fails, because the second search starts at index 2.
        at = found + part.size();
    }
    return ::testing::AssertionSuccess();
}

int Count(const std::string &text, const std::string &part)
{
    int n = 0;
    // Steps one character on, so overlapping matches count: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

RunResult RunEngine(const Install &install, const std::vector<std::string> &args, const RunOptions &opt)
{
    Process p = StartEngine(install, args, opt);
    return FinishEngine(p, opt.timeoutMs, opt.sigtermAfterMs, opt.sigtermAfterOutput, opt.sigtermWhen);
}

Xvfb::Xvfb()
{
    if (access("/usr/bin/Xvfb", X_OK) != 0)
        return;
    for (int attempt = 0; attempt < 3; attempt++) {
        Start();
        if (!display.empty() && Reachable(5000))
            return;
        // Stop also clears the name, so after three failed attempts `display` is empty and the
        // test can tell that there is no server.
        Stop();
    }
}

Xvfb::~Xvfb()
{
    Stop();
}

void Xvfb::Start()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, 2);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", std::to_string(fds[1]).c_str(), "-screen", "0", "1024x768x24",
              "-nolisten", "tcp", (char *)nullptr);
        _exit(127);
    }
    // Must precede the read: if the server dies before naming a display, the read then returns 0
    // instead of blocking, and `display` stays empty.
    close(fds[1]);
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
    close(fds[0]);
    if (n > 0) {
        buf[n] = 0;
        // atoi stops at the newline after the number, so "99\n" becomes ":99".
        display = ":" + std::to_string(atoi(buf));
    }
}

void Xvfb::Stop()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
    display.clear();
}

bool Xvfb::Reachable(int timeoutMs) const
{
    void *x11 = dlopen("libX11.so.6", RTLD_NOW);
    // Without libX11 nothing can be asked, so the name the server gave is taken as good; missing
    // functions are treated the same way.
    if (!x11)
        return true;
    auto openDisplay = (void *(*)(const char *))dlsym(x11, "XOpenDisplay");
    auto closeDisplay = (int (*)(void *))dlsym(x11, "XCloseDisplay");
    bool reached = !openDisplay || !closeDisplay;
    for (int waited = 0; !reached && waited < timeoutMs; waited += 100) {
        if (void *d = openDisplay(display.c_str())) {
            closeDisplay(d);
            reached = true;
        } else {
            usleep(100000);
        }
    }
    dlclose(x11);
    return reached;
}

XClient::XClient(const char *name)
{
    x11 = dlopen("libX11.so.6", RTLD_NOW);
    xtst = dlopen("libXtst.so.6", RTLD_NOW);
    // An early return leaves `display` null, which callers must check before using the other
    // methods, since those pass it on untested. The destructor closes whichever library did load.
    if (!x11 || !xtst)
        return;
    auto openDisplay = (void *(*)(const char *))dlsym(x11, "XOpenDisplay");
    closeDisplay = (int (*)(void *))dlsym(x11, "XCloseDisplay");
    rootWindow = (unsigned long (*)(void *))dlsym(x11, "XDefaultRootWindow");
    keysymToKeycode = (unsigned char (*)(void *, unsigned long))dlsym(x11, "XKeysymToKeycode");
    getInputFocus = (int (*)(void *, unsigned long *, int *))dlsym(x11, "XGetInputFocus");
    sync = (int (*)(void *, int))dlsym(x11, "XSync");
    fakeKeyEvent = (int (*)(void *, unsigned, int, unsigned long))dlsym(xtst, "XTestFakeKeyEvent");
    fakeButtonEvent = (int (*)(void *, unsigned, int, unsigned long))dlsym(xtst, "XTestFakeButtonEvent");
    getImage = (Image * (*)(void *, unsigned long, int, int, unsigned, unsigned, unsigned long, int))
        dlsym(x11, "XGetImage");
    // XDestroyImage is a macro over the image's own function table; XFree frees the rest.
    freeImage = (int (*)(Image *))dlsym(x11, "XFree");
    if (!openDisplay || !closeDisplay || !rootWindow || !keysymToKeycode || !getInputFocus || !sync || !fakeKeyEvent ||
        !fakeButtonEvent || !getImage || !freeImage)
        return;
    // A loaded server now and then refuses a connection it takes a moment later.
    for (int waited = 0; !display && waited < 5000; waited += 100) {
        display = openDisplay(name);
        if (!display)
            usleep(100000);
    }
}

XClient::~XClient()
{
    // The connection goes first, because closeDisplay points into libX11 and is invalid once that
    // is unloaded.
    if (display)
        closeDisplay(display);
    if (xtst)
        dlclose(xtst);
    if (x11)
        dlclose(x11);
}

bool XClient::WaitForFocus(int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        unsigned long focus = 0;
        int revert = 0;
        getInputFocus(display, &focus, &revert);
        // X reports 0 for no focus and 1 for focus that follows the pointer; real window ids are
        // larger.
        if (focus > 1)
            return true;
        usleep(50000);
    }
    return false;
}

void XClient::Press(unsigned long keysym)
{
    unsigned code = keysymToKeycode(display, keysym);
    fakeKeyEvent(display, code, 1, 0);
    fakeKeyEvent(display, code, 0, 0);
    // Requests are buffered on the client side; the sync sends them and waits until the server has
    // processed them.
    sync(display, 0);
}

void XClient::Click(unsigned button)
{
    fakeButtonEvent(display, button, 1, 0);
    sync(display, 0);
    // The press is synced and held for 50 ms, so the program has time to see the button down
    // before the release.
    usleep(50000);
    fakeButtonEvent(display, button, 0, 0);
    sync(display, 0);
}

// A 24-bit screen keeps a pixel as blue, green, red and a pad byte.
bool XClient::Grab(int x, int y, int w, int h, std::vector<uint8_t> &rgb)
{
    // ~0ul asks for all colour planes and 2 is ZPixmap, whole pixels in sequence. The box must lie
    // within the screen, or the server answers with an error.
    Image *img = getImage(display, rootWindow(display), x, y, (unsigned)w, (unsigned)h, ~0ul, 2);
    if (!img)
        return false;
    bool ok = img->bitsPerPixel == 32;
    rgb.assign(size_t(w) * h * 3, 0);
    for (int row = 0; ok && row < h; row++)
        for (int col = 0; col < w; col++)
            for (int i = 0; i < 3; i++)
                rgb[(size_t(row) * w + col) * 3 + i] = (uint8_t)img->data[row * img->bytesPerLine + col * 4 + 2 - i];
    free(img->data);
    freeImage(img);
    return ok;
}

bool XClient::Pixel(int x, int y, int rgb[3])
{
    std::vector<uint8_t> px;
    if (!Grab(x, y, 1, 1, px))
        return false;
    for (int i = 0; i < 3; i++)
        rgb[i] = px[i];
    return true;
}

} // namespace testutil
