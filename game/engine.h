// The spine of the main program: start-up order, the frame and the orderly and fatal exits.
#pragma once
#include "globalvars.h"
#include <cstdint>

struct HostState {
    int32_t frameStartTime;
    int32_t lastEventTime;
    int32_t frameMsec;
    int32_t smoothedMsec;
    int32_t realtime;
    int32_t levelStartCountdown;
    bool firstFrame;
    bool shuttingDown;
    bool inFrame;
    bool registeringGlobals;
    bool resourcesRegistered;
    bool worldReady;
    bool levelRunning;
    bool autosavePending;
    int32_t cheatsUsed;
    bool quitFromCrashWindow;
    bool soundStarted;
};

extern GlobalVars gv;
extern HostState host;

void Engine_Init();
void Engine_Frame();
int Engine_FrameMsec(int elapsed);
void Engine_LoadingFrame();
void Engine_SetUIFocus(bool push);
void Engine_WriteConfig();
void Engine_Shutdown(bool keepCvars);
// From Engine_Init on, the first level command (level, changelevel, load, load2, quickload) of
// either buffer waits, with everything behind it, until Engine_ReleaseStartupCommands, which the
// entry calls once the main window and the global resources exist.
void Engine_HoldStartupCommands();
void Engine_ReleaseStartupCommands();
// Frame-time bookkeeping of steps 6 to 9 of the frame, apart so it can be checked on its own.
void Engine_AdvanceFrameTime(int elapsed);
