// Helpers shared by the tests: temporary game directories and runs of the real program.
#pragma once
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace testutil {

// A fresh directory under /tmp, removed with its contents when the object goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
};

std::string BuildDir(); // DRAVIKON_BUILD_DIR, set by CTest
void WriteFile(const std::string &path, const std::string &text);
std::string ReadFile(const std::string &path); // "" when missing
bool FileExists(const std::string &path);
void MakeDirs(const std::string &path);

// A runnable installation: the program, its libraries and base/ copied from the build tree.
struct Install {
    TempDir dir;
    Install();
    std::string Path(const std::string &rel) const { return dir.path + "/" + rel; }
};

struct RunResult {
    int exitCode = -1; // exit status, or 128 + signal
    std::string output; // stdout and stderr together
};

struct RunOptions {
    std::vector<std::string> env;      // extra "NAME=value" entries
    std::vector<std::string> unsetEnv; // names taken out of the environment, after `env`
    int timeoutMs = 30000;             // killed with SIGKILL after this
    int sigtermAfterMs = 0;            // when > 0, SIGTERM is sent after this many ms
    // When not empty, SIGTERM is sent once these parts have appeared in the output in order:
    // a slow machine then still gets to the lines the test waits for.
    std::vector<std::string> sigtermAfterOutput;
    // When set, SIGTERM waits for it to hold too: asked with the output so far every 20 ms or
    // so, once the awaited output parts are there.
    std::function<bool(const std::string &output)> sigtermWhen;
    std::string stdinText;
    std::string cwd; // the folder it is started in; the installation's own when empty
};

// Runs <install>/Dravikon with args in the installation's directory (or opt.cwd), in batch mode with
// the offscreen video and dummy audio drivers.
// Whether each part occurs in `text` after the end of the part before it.
::testing::AssertionResult InOrder(const std::string &text, const std::vector<std::string> &parts);
// How many times `part` occurs in `text`.
int Count(const std::string &text, const std::string &part);

RunResult RunEngine(const Install &install, const std::vector<std::string> &args, const RunOptions &opt = {});

struct Process {
    int pid = -1;
    int outFd = -1;
};
// Starts the engine without waiting; Finish collects its output and status.
Process StartEngine(const Install &install, const std::vector<std::string> &args, const RunOptions &opt = {});
RunResult FinishEngine(Process &p, int timeoutMs, int sigtermAfterMs = 0,
                       const std::vector<std::string> &sigtermAfterOutput = {},
                       const std::function<bool(const std::string &output)> &sigtermWhen = nullptr);

// The last line of a start: the main loop runs from here on, and SIGTERM is its orderly quit.
extern const char *const kStartedLine;

// An X server of our own; Xvfb tells the display it took through -displayfd. On a loaded
// machine a server now and then names a display that no client can reach: such a server is
// replaced by a fresh one. `display` stays empty when there is no Xvfb.
struct Xvfb {
    int pid = -1;
    std::string display;
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;
    void Start();
    void Stop();
    // True once a client can connect; asked through libX11 when it is there.
    bool Reachable(int timeoutMs) const;
};

// The few X client calls a test makes as a person at the X server would: the keyboard focus,
// key presses and screen pixels. Looked up at run time, so that the tests build without the X
// development files; `display` stays null without libX11, libXtst or the server.
struct XClient {
    void *x11 = nullptr, *xtst = nullptr, *display = nullptr;
    explicit XClient(const char *name = nullptr); // null: $DISPLAY
    ~XClient();
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;
    // Waits until a window holds the keyboard focus (not "none", not "under the pointer").
    bool WaitForFocus(int timeoutMs);
    void Press(unsigned long keysym);
    // A press and release of a mouse button (1 the left one) where the pointer is.
    void Click(unsigned button = 1);
    // The red, green and blue of a pixel of a 24-bit screen, and of a w x h box (rows top first).
    bool Pixel(int x, int y, int rgb[3]);
    bool Grab(int x, int y, int w, int h, std::vector<uint8_t> &rgb);

private:
    struct Image { // the leading fields of XImage
        int width, height, xoffset, format;
        char *data;
        int byteOrder, bitmapUnit, bitmapBitOrder, bitmapPad, depth, bytesPerLine, bitsPerPixel;
    };
    int (*closeDisplay)(void *) = nullptr;
    unsigned long (*rootWindow)(void *) = nullptr;
    unsigned char (*keysymToKeycode)(void *, unsigned long) = nullptr;
    int (*getInputFocus)(void *, unsigned long *, int *) = nullptr;
    int (*sync)(void *, int) = nullptr;
    int (*fakeKeyEvent)(void *, unsigned, int, unsigned long) = nullptr;
    int (*fakeButtonEvent)(void *, unsigned, int, unsigned long) = nullptr;
    Image *(*getImage)(void *, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    int (*freeImage)(Image *) = nullptr;
};

} // namespace testutil
