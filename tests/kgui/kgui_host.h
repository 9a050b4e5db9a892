// A recording host table for the GUI toolkit: memory with live-block accounting, console
// variables, key bindings, and every drawing and sound call kept in order.
#pragma once
#include "clientapi.h"
#include "cvar.h"
#include <map>
#include <set>
#include <string>
#include <vector>

struct HostCall {
    std::string fn;         // "fill", "color", "pic", "subpic", "text", "string", "index", "blend", "scissor",
                            // "shadow", "sound"
    std::vector<float> v;   // the numeric arguments in order
    std::string text;       // text drawn or sound name
};

struct RecordingHost {
    ClientImports imports;
    std::vector<HostCall> calls;
    std::vector<std::string> debug;
    std::vector<std::string> errors;
    std::set<void *> live;
    std::set<std::string> missingTextures;
    std::map<std::string, int> textureHandles;
    std::map<std::string, Cvar *> cvars;
    std::map<int, std::string> bindings; // key -> command
    std::map<int, std::string> keyNames;
    std::vector<std::string> commands; // text the console would run, as executed
    std::vector<bool> uiFocus;         // Engine_SetUIFocus calls
    std::vector<std::string> printed;  // Con_Printf texts
    std::map<std::string, MessageHandlerFn> messages; // Msg_Register handlers by name
    float cursor[2] = {0, 0};
    std::string pending;

    RecordingHost();
    ~RecordingHost();
    Cvar *AddCvar(const char *name, const char *value, uint8_t flags = 0);
    void SetCvar(const char *name, const char *value);
    std::vector<HostCall> Calls(const std::string &fn) const;
    std::vector<std::string> Sounds() const;
    void Clear() { calls.clear(); }
    // Runs queued console text: variable lines set variables, bind and unbind change bindings.
    void Execute();

    static RecordingHost *current;
};

// Sets every pixel covered by the recorded fills of a w x h area; counts overdraw too.
struct Raster {
    int w, h;
    std::vector<int> hits;
    Raster(int w_, int h_) : w(w_), h(h_), hits(w_ * h_, 0) {}
    void Add(const std::vector<HostCall> &fills);
    int At(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : hits[y * w + x]; }
};
