// The engine host: game description, level change and resource registration.
#pragma once
#include <cstdint>

struct GameInfo {
    char game[128];
    char gamedir[128];
    char author[128];
    char gamedll[128];
    char cldll[128];
    char local[128];
    int32_t versionMajor, versionMinor;
    int32_t gameVersionMajor, gameVersionMinor;
};

struct ScreenInfo {
    int32_t size;
    int32_t width;
    int32_t height;
};

extern GameInfo gameInfo;
extern ScreenInfo screenInfo;

bool Engine_LoadGameInfo();
void Engine_ComputeChecksums();
void Engine_RegisterGlobals(int progressEnd);
void Engine_FreeVegetation();
void Engine_FreeWorldDesc();
void Engine_ClearPendingLoad();
void Host_InitCommands();
void Engine_Autosave();
