// A stand-in for the engine around the renderer: a RendererImports table whose services
// record what the renderer asks (console text, variables, commands, fatal errors), and the
// engine's main window (an SDL GL window named by "r_hwnd").
#pragma once
#include "cvar.h"
#include "rendererapi.h"
#include <deque>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

struct HostFatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct HostVar {
    Cvar record;
    std::string name;
    std::string value;
};

struct HostCommand {
    std::string name;
    void (*handler)();
    int flags;
};

class RendererHost {
public:
    RendererHost();
    ~RendererHost();

    RendererImports imports;
    std::string console; // Con_Printf and Con_PrintfNoRedraw, in order
    std::string debug;   // debug_printf
    std::vector<std::string> registered; // variable names as the renderer registered them
    std::vector<HostCommand> commands;
    std::vector<std::string> errors; // Sys_Error messages (each also throws HostFatal)
    float cursorX = 0, cursorY = 0;  // what IN_GetCursorPos answers (window pixels from the top)
    int liveStrings = 0;             // Mem_CopyString copies not yet given to Mem_FreeString

    // The engine's variables; Set is what a player's "set" would do before a start.
    HostVar *Find(const std::string &name);
    void Set(const std::string &name, const std::string &value);
    std::string Get(const std::string &name);
    int GetInt(const std::string &name);

    // The engine's main window: an OpenGL window of the display size given, published in "r_hwnd".
    void CreateWindow(int width = 320, int height = 240);
    void DestroyWindow();
    // Console text printed since the mark.
    size_t Mark() const { return console.size(); }
    std::string Since(size_t mark) const { return console.substr(mark); }

    HostVar *ForceSet(const std::string &name, const std::string &value);

private:
    std::deque<HostVar> vars_;
};

// The host whose imports are being called; one at a time.
extern RendererHost *g_host;

// Counts the occurrences of `what` in `text`.
size_t CountOf(const std::string &text, const std::string &what);
// Whether `lines` occur in `text` in this order (each one after the end of the previous).
::testing::AssertionResult ContainsInOrder(const std::string &text, const std::vector<std::string> &lines);
