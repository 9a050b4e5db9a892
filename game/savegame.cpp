// Save games. A save is written to a temporary file that replaces the old one
// only when every part of it was written; a load checks the file's header
// before the running level is torn down.
#include "savegame.h"
#include "binding.h"
#include "cmd.h"
#include "common.h"
#include "console.h"
#include "cvars.h"
#include "edict.h"
#include "engine.h"
#include "events.h"
#include "filesystem.h"
#include "host.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"
#include "script/vm.h"
#include "sound/snd_main.h"
#include "view.h"
#include <cstdio>
#include <cstring>

// Writes the running level to a file under "save/" and rebuilds a level from one. A save file
// holds a header (title and optional snapshot), then the game library's data, then the script
// state, and loading reads them in that same order through one file handle. The console commands
// lead to Engine_SaveGame and Engine_LoadGame; "load" and "quickload" may ask the player first,
// and the name then waits in m_szLoadGameName until the box is answered. An empty string there
// means that no load is pending.
static char m_szLoadGameName[SAVE_PATH_MAX];
// The next autosave number to try; -1 until the first autosave. It is kept between calls, so a
// later search resumes where the last one ended.
static int autosaveCounter = -1;

void Engine_ClearPendingLoad()
{
    m_szLoadGameName[0] = 0;
}

// Hands out the buffer itself, not a copy: the text changes as soon as a load is confirmed,
// cancelled or newly requested.
const char *Engine_PendingLoadName()
{
    return m_szLoadGameName;
}

// Turns "quick" into "save/quick.sav", while "auto0042.sav" keeps its own extension. A dot
// anywhere in the name suppresses ".sav". On failure path is the empty string.
bool Engine_SaveGamePath(const char *name, char path[SAVE_PATH_MAX])
{
    // The file-system library refuses ".." and absolute paths itself; a name is
    // refused here as well so that nothing outside "save/" is ever renamed or
    // written.
    bool bad = !name || !name[0] || name[0] == '/' || name[0] == '\\' || strstr(name, "..") || strchr(name, ':');
    if (!bad) {
        int n = snprintf(path, SAVE_PATH_MAX, "save/%s%s", name, strchr(name, '.') ? "" : ".sav");
        // snprintf returns the length it wanted, so a result of SAVE_PATH_MAX or more means the
        // path was cut. A cut path could name a different file and is refused.
        bad = n < 0 || n >= SAVE_PATH_MAX;
    }
    if (bad) {
        Con_Printf("^1Bad save name \"%s\"\n", name ? name : "");
        path[0] = 0;
        return false;
    }
    return true;
}

// Stores the low byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0.
// Save_ReadInt is the inverse.
static bool Save_WriteInt(FsFile *f, int32_t v)
{
    uint8_t b[4] = {uint8_t(v), uint8_t(uint32_t(v) >> 8), uint8_t(uint32_t(v) >> 16), uint8_t(uint32_t(v) >> 24)};
    return FS_WriteFile(f, b, 4) == 4;
}

// On a short read *v is left unset, so callers must test the result before using it.
static bool Save_ReadInt(FsFile *f, int32_t *v)
{
    uint8_t b[4];
    if (FS_ReadFile(f, b, 4) != 4)
        return false;
    *v = (int32_t)(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

// Title and snapshot; false when a write failed.
static bool Save_WriteHeader(FsFile *f)
{
    const char *title = worldDesc.levelTitle ? worldDesc.levelTitle : "";
    int32_t length = (int32_t)strlen(title);
    // From here on ok chains the writes: after one fails, the later ones are skipped and the
    // failure reaches the caller.
    bool ok = Save_WriteInt(f, length) && (length == 0 || FS_WriteFile(f, title, length) == length);
    uint8_t flag = 0;
    uint8_t *pixels = nullptr;
    if (Cvar_GetInteger("com_saveSnapshots") && rendererExports.RE_ReadScreen) {
        pixels = (uint8_t *)Mem_Alloc(SAVE_SNAPSHOT_BYTES);
        // The flag is set only when the renderer delivered the pixels. Otherwise it stays 0 and
        // the file carries neither sizes nor pixels, which is what Save_SkipHeader expects after a
        // 0.
        if (rendererExports.RE_ReadScreen(SAVE_SNAPSHOT_SIZE, SAVE_SNAPSHOT_SIZE, pixels, false))
            flag = 1;
    }
    ok = ok && FS_WriteFile(f, &flag, 1) == 1;
    if (flag)
        ok = ok && Save_WriteInt(f, SAVE_SNAPSHOT_SIZE) && Save_WriteInt(f, SAVE_SNAPSHOT_SIZE) &&
             FS_WriteFile(f, pixels, SAVE_SNAPSHOT_BYTES) == SAVE_SNAPSHOT_BYTES;
    if (pixels)
        Mem_Free(pixels);
    return ok;
}

// The final name with ".tmp" added; when that would pass the longest file name (255
// characters), the final name's last component is cut first, so the temporary file can be
// made whenever the final one can.
static void Save_TempPath(const char *path, char temp[SAVE_PATH_MAX + 4])
{
    enum { NAME_MAX_CHARS = 255, TMP_CHARS = 4 };
    size_t dirLength = 0;
    // Finds where the last component begins: for "save/quick.sav" dirLength is 5 and nameLength 9,
    // giving "save/quick.sav.tmp". A component of 255 characters is cut to 251 to make room for
    // the suffix.
    for (size_t i = 0; path[i]; i++)
        if (path[i] == '/' || path[i] == '\\')
            dirLength = i + 1;
    size_t nameLength = strlen(path) - dirLength;
    if (nameLength > NAME_MAX_CHARS - TMP_CHARS)
        nameLength = NAME_MAX_CHARS - TMP_CHARS;
    snprintf(temp, SAVE_PATH_MAX + 4, "%.*s.tmp", int(dirLength + nameLength), path);
}

void Engine_SaveGame(const char *name, bool quick)
{
    if (!host.worldReady || !host.resourcesRegistered || !host.levelRunning) {
        Con_Printf("Can't save - not connected\n");
        return;
    }
    if (!Engine_HudCanSave(true))
        return;
    if (!gameExports.pfnSaveGame) {
        Con_Printf("^1Game DLL not initialized\n");
        return;
    }
    char path[SAVE_PATH_MAX], temp[SAVE_PATH_MAX + 4];
    if (!Engine_SaveGamePath(name, path))
        return;
    Con_Printf("Saving game to: %s...\n", path);
    Save_TempPath(path, temp);
    FsFile *f = FS_OpenFile(temp, FS_MODE_WRITE_BINARY);
    if (!f) {
        Con_Printf("^1Cannot write file\n");
        return;
    }
    bool written = Save_WriteHeader(f);
    // The game library writes first and the scripts last, matching the order in Engine_LoadGame.
    // VM_Save runs only when both earlier parts succeeded.
    if (!gameExports.pfnSaveGame(f, &worldDesc) || !written || !VM_Save(f)) {
        Con_Printf("^1Failed to save game\n");
        FS_CloseFile(f);
        FS_DeleteFile(temp);
        return;
    }
    FS_CloseFile(f);
    // The backup is made only now, so a failed quick save never costs the last
    // good one.
    if (quick && FS_FileExists(path))
        FS_RenameFile(path, "save/quick2.sav");
    // Until this rename the new save exists only under its temporary name, so a failure above
    // leaves the file at path untouched.
    if (!FS_RenameFile(temp, path)) {
        Con_Printf("^1Cannot write file\n");
        FS_DeleteFile(temp);
        return;
    }
    Con_Printf("Game saved\n");
}

// Reads past the title and the snapshot; the reason when the file cannot be a
// save game.
static const char *Save_SkipHeader(FsFile *f)
{
    // On success the position is left on the first byte after the header, where pfnLoadGame starts
    // reading.
    FS_SeekFile(f, 0, FS_SEEK_END);
    int64_t size = FS_TellFile(f);
    FS_SeekFile(f, 0, FS_SEEK_SET);
    int32_t length;
    if (!Save_ReadInt(f, &length))
        return "no header";
    // The 5 bytes are the length field and the snapshot flag: a 100-byte file can hold a title of
    // at most 95. The 64-bit comparison also rejects files shorter than 5 bytes, where the right
    // side is negative.
    if (length < 0 || (int64_t)length > size - 5)
        return "bad title length";
    if (length > 0)
        FS_SeekFile(f, length, FS_SEEK_CUR);
    uint8_t flag;
    if (FS_ReadFile(f, &flag, 1) != 1 || flag > 1)
        return "bad snapshot flag";
    if (flag) {
        int32_t width, height;
        if (!Save_ReadInt(f, &width) || !Save_ReadInt(f, &height) || width != SAVE_SNAPSHOT_SIZE ||
            height != SAVE_SNAPSHOT_SIZE)
            return "bad snapshot size";
        // Checked against the remaining size because a seek past the end of a file need not fail.
        if (size - FS_TellFile(f) < SAVE_SNAPSHOT_BYTES)
            return "snapshot cut short";
        FS_SeekFile(f, SAVE_SNAPSHOT_BYTES, FS_SEEK_CUR);
    }
    return nullptr;
}

// Maps the game library's 0 to 100 percent onto 5 to 50 of the loading bar; 50 percent gives 27.
void Engine_LoadProgress(int percent)
{
    Con_SetLoadingProgress((int)(5 + percent * 0.45));
}

// A load that failed after the old level was torn down: no level, the console
// open.
static void Save_LoadFailed(FsFile *f)
{
    FS_CloseFile(f);
    host.worldReady = true;
    Con_SetOpen(true);
}

void Engine_LoadGame(const char *name)
{
    if (!gameExports.pfnLoadGame) {
        Con_Printf("^1Game DLL not initialized\n");
        return;
    }
    char path[SAVE_PATH_MAX];
    if (!Engine_SaveGamePath(name, path))
        return;
    Con_Printf("Loading game from: %s...\n", path);
    FsFile *f = FS_OpenFile(path, FS_MODE_READ);
    if (!f) {
        Con_Printf("^1File not found\n");
        return;
    }
    // The last check that can still return with the current level intact; everything below starts
    // taking it down.
    if (const char *why = Save_SkipHeader(f)) {
        Con_Printf("^1%s is no save game: %s\n", path, why);
        FS_CloseFile(f);
        return;
    }
    MsgBox_Close();

    Con_StopLoadingWait();
    Con_SetOpen(false);
    host.worldReady = false;
    S_StopAllSounds();
    Con_ClearLoadingImage();
    Con_RunConsole();
    SetLoadingQuoteCount(-1);
    Con_SetLoadingQuote("Generic");
    SetLoadingImage(nullptr);
    Con_SetLoadingProgress(0);

    host.levelRunning = false;
    Engine_ResetView();
    Engine_HudReset();
    S_ClearLoopingSounds(true);
    Engine_FreeLevelRenderer();
    ED_Clear();
    Mem_FreeString(&gv.levelname);
    Engine_ResetWorldDesc();
    gv.timeScale = 1.0f;
    Engine_FreeVegetation();

    if (!gameExports.pfnLoadGame(f, &worldDesc, Engine_LoadProgress)) {
        Con_Printf("^1Failed to load game\n");
        Save_LoadFailed(f);
        return;
    }
    // levelname was freed above, so a name found here was set by pfnLoadGame. The level's script
    // must be loaded before VM_Restore can put the saved state back.
    if (!gv.levelname || !VM_LoadScript(gv.levelname)) {
        Con_Printf("Level change failed: couldn't load script \"%s\"\n", gv.levelname ? gv.levelname : "");
        Save_LoadFailed(f);
        return;
    }
    // A failed restore does not end the load, unlike the two failures above: the level is kept and
    // only its script state is lost.
    bool restored = VM_Restore(f);
    FS_CloseFile(f);
    if (!restored)
        Con_Printf("^3The script state of %s could not be read; the level's "
                   "scripts start afresh\n",
                   path);
    Engine_RegisterLevel(50, 50, true);
    host.worldReady = true;
    Engine_UpdateCamera();
    EV_EventLoop();
    Sys_SleepMs(1);
    Engine_LevelStarted("Game loaded\n");
}

// buffer needs 13 bytes: 12 characters and the terminator. 42 gives the digits 0, 0, 4, 2 and so
// "auto0042.sav"; a number out of range is treated as 9999.
void Engine_AutoSaveName(int n, char *buffer)
{
    if (n < 0 || n > 9999)
        n = 9999;
    snprintf(buffer, 13, "auto%i%i%i%i.sav", n / 1000, n / 100 % 10, n / 10 % 10, n % 10);
}

void Engine_AutoSave()
{
    if (autosaveCounter == -1)
        autosaveCounter = 0;
    char name[16], path[32];
    // Skips numbers whose file already exists, so an autosave does not overwrite an earlier one.
    while (autosaveCounter <= 9999) {
        Engine_AutoSaveName(autosaveCounter, name);
        snprintf(path, sizeof(path), "save/%s", name);
        if (!FS_FileExists(path))
            break;
        autosaveCounter++;
    }
    if (autosaveCounter >= 9999) {
        Con_Printf("AutoSave: Couldn't create a file\n");
        return;
    }
    Engine_AutoSaveName(autosaveCounter, name);
    // Advanced before the save is tried, so a number is used up even when Engine_SaveGame refuses
    // or fails.
    autosaveCounter++;
    Engine_SaveGame(name, false);
}

intptr_t Engine_GetLatestSave(char *nameOut)
{
    // The file-system library writes through the pointer it is given the address
    // of.
    return FS_GetLatestFileName("save", "*.sav", 13, &nameOut);
}

static void Save_ConfirmLoad()
{
    if (!m_szLoadGameName[0]) {
        Con_Printf("^1m_szLoadGameName is empty\n");
        return;
    }
    char name[SAVE_PATH_MAX];
    // Copied out so that the pending name can be cleared before the load begins, while
    // Engine_LoadGame still has a valid string.
    memcpy(name, m_szLoadGameName, sizeof(name));
    m_szLoadGameName[0] = 0;
    Engine_LoadGame(name);
}

static void Save_CancelLoad()
{
    m_szLoadGameName[0] = 0;
}

static void Save_ConfirmedLoad(const char *name)
{
    // Only a running level of type 0 asks for confirmation; otherwise the load starts at once.
    if (host.levelRunning && Engine_GetLevelType() == 0) {
        // The name is stored only when the box opened. If another box is already open, the name
        // waiting for that one is not replaced.
        if (MsgBox_Show(1, "#UI_ConfirmLoadGame", Save_ConfirmLoad, Save_CancelLoad))
            snprintf(m_szLoadGameName, sizeof(m_szLoadGameName), "%s", name);
        return;
    }
    Engine_LoadGame(name);
}

static void Save_Save_f()
{
    if (Cmd_ArgCount() < 2) {
        Con_Printf("save <filename> : save game to file\n");
        return;
    }
    Engine_SaveGame(Cmd_Arg(1), false);
}

static void Save_QuickSave_f()
{
    Engine_SaveGame("quick", true);
}

static void Save_Load_f()
{
    if (Cmd_ArgCount() < 2) {
        Con_Printf("load <filename> : load game from file\n");
        return;
    }
    Save_ConfirmedLoad(Cmd_Arg(1));
}

// Unlike "load", this never asks, even in the middle of a level.
static void Save_Load2_f()
{
    if (Cmd_ArgCount() < 2) {
        Con_Printf("load2 <filename> : load game from file\n");
        return;
    }
    Engine_LoadGame(Cmd_Arg(1));
}

static void Save_QuickLoad_f()
{
    Save_ConfirmedLoad("quick");
}

void Save_InitCommands()
{
    Cmd_Register("save", Save_Save_f, 0);
    Cmd_Register("quicksave", Save_QuickSave_f, 0);
    Cmd_Register("load", Save_Load_f, 0);
    Cmd_Register("load2", Save_Load2_f, 0);
    Cmd_Register("quickload", Save_QuickLoad_f, 0);
    Cmd_Register("autosave", Engine_AutoSave, 0);
}
