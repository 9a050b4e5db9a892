// Save games: the file under "save/", the save and the load, the quick save and
// its backup, the numbered autosaves and the confirmation before a running
// level is replaced.
#pragma once
#include <cstdint>

enum {
    SAVE_SNAPSHOT_SIZE = 256,
    SAVE_SNAPSHOT_BYTES = SAVE_SNAPSHOT_SIZE * SAVE_SNAPSHOT_SIZE * 3,
    SAVE_PATH_MAX = 260,
};

// "save/" + name, with ".sav" when the name holds no "."; false (and nothing
// written) for a name that could leave "save/" or does not fit.
bool Engine_SaveGamePath(const char *name, char path[SAVE_PATH_MAX]);
void Engine_SaveGame(const char *name, bool quick);
void Engine_LoadGame(const char *name);
// The progress callback of the game library's load: 0..100 become 5..50.
void Engine_LoadProgress(int percent);
void Engine_AutoSave();
// "auto%i%i%i%i.sav" for 0..9999, else "auto9999.sav"; buffer holds at least 13
// bytes.
void Engine_AutoSaveName(int n, char *buffer);
// The newest "save/*.sav" name (at most 12 characters) is copied into nameOut
// when found.
intptr_t Engine_GetLatestSave(char *nameOut);
// Empties the name of a load that waits for the player's confirmation.
void Engine_ClearPendingLoad();
const char *Engine_PendingLoadName();
// save, quicksave, load, load2, quickload, autosave.
void Save_InitCommands();
