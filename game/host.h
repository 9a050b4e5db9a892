// The engine host: game description, level change and resource registration.
#pragma once
#include "savegame.h"
#include "screeninfo.h"
#include "worlddesc.h"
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

extern GameInfo gameInfo;
extern ScreenInfo screenInfo;
// The running level's description; the renderer reads it every frame.
extern WorldDesc worldDesc;

bool Engine_LoadGameInfo();
void Engine_ComputeChecksums();
void Engine_RegisterGlobals(int progressEnd);
void Engine_RegisterLevel(int progressStart, int progressRange, bool withSounds);
void Engine_FreeVegetation();
// Game import slot 58: the light goes to the renderer and is kept for the level, so that
// vid_restart can give the renderer's new start the same lights (Engine_RestoreLights).
void Engine_AddLight(const float origin[3], float radius, const uint8_t rgb[3]);
void Engine_RestoreLights();
void Engine_FreeLights();
// The renderer's RE_FreeLevel and the level's kept lights.
void Engine_FreeLevelRenderer();
// Prepends a record with copies of the texts; model and texture2 may be NULL.
void Engine_AddVegetation(const char *name, const char *model, const char *texture, const char *texture2, int frames);
// levelType while the level's resources are registered, else 0.
int Engine_GetLevelType();
void Engine_SetLevelType(int levelType);
// Frees the texts of the level description.
void Engine_FreeWorldDesc();
// The texts freed and every field at its value for a new level.
void Engine_ResetWorldDesc();
// The road of a level change; a script that cannot be loaded leaves the old
// level running.
void Engine_ChangeLevel(const char *name, bool travel);
void Engine_Disconnect();
void Engine_Publish();
// The last steps shared by a level start and a game load: the loading screen's
// wait (unless the level type is 1), the loading frame, the print of
// startedText and the five-frame countdown.
void Engine_LevelStarted(const char *startedText);
// level, changelevel, disconnect, publish and the save-game commands.
void Host_InitCommands();
// The handler of mouse events: movement in pixels since the last reading.
void Engine_MouseEvent(int dx, int dy);
