// The engine's globals block, handed to the game library and read by scripts.
#pragma once
#include <cstdint>

enum FocusState {
    FOCUS_GAME = 0,
    FOCUS_PAUSED = 1,
    FOCUS_UI = 2,
    FOCUS_GAME_PARTIAL = 3,
};

#define MAX_ARGS 64

// A window handle is the SDL window id (0 = none) carried in a pointer-sized word.
typedef uintptr_t WindowHandle;

struct GlobalVars {
    WindowHandle hWndMain;
    WindowHandle hWndSysCon;
    uint8_t logEnabled;
    uint8_t consoleEnabled;
    int32_t argc;
    char **argv;
    float time;
    float frametime;
    char *levelname;
    float levelMins[3];
    float levelMaxs[3];
    int32_t maxActors;
    int32_t focus;
    int32_t savedFocus;
    float timeScale;
};
