// Game description and checksums. Not built yet: level change, the level's registration
// and the vegetation list; the host commands say so when used.
#include "host.h"
#include "common.h"
#include "cmd.h"
#include "console.h"
#include "crc.h"
#include "engine.h"
#include "filesystem.h"
#include "log.h"
#include "mem.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

GameInfo gameInfo;
ScreenInfo screenInfo;
WorldDesc worldDesc;
static uint16_t checksums[3];

static void Host_CopyField(char *dst, const char *src)
{
    snprintf(dst, 128, "%s", src);
}

// "1.5" -> 1, 5. The value is taken to the nearest tenth: a single-precision 1.3 lies just
// below 1.3, and its plain tenths digit would make a mod that asks for 1.3 pass as 1.2.
static void Host_ParseVersion(const char *text, int32_t *major, int32_t *minor)
{
    float v = strtof(text, nullptr);
    int32_t tenths = (int32_t)floor((double)v * 10.0 + 0.5);
    *major = tenths / 10;
    *minor = tenths % 10;
}

bool Engine_LoadGameInfo()
{
    memset(&gameInfo, 0, sizeof(gameInfo));
    char *text = (char *)FS_LoadFile("gameinfo.txt", nullptr);
    if (!text)
        return false;
    char key[256], value[256];
    const char *pos = text;
    while ((pos = FS_ParseFile(pos, key, nullptr)) != nullptr) {
        const char *next = FS_ParseFile(pos, value, nullptr);
        if (!next)
            value[0] = 0;
        else
            pos = next;
        if (!Com_Stricmp(key, "game"))
            Host_CopyField(gameInfo.game, value);
        else if (!Com_Stricmp(key, "gamedir"))
            Host_CopyField(gameInfo.gamedir, value);
        else if (!Com_Stricmp(key, "author"))
            Host_CopyField(gameInfo.author, value);
        else if (!Com_Stricmp(key, "gamedll"))
            Host_CopyField(gameInfo.gamedll, value);
        else if (!Com_Stricmp(key, "cldll"))
            Host_CopyField(gameInfo.cldll, value);
        else if (!Com_Stricmp(key, "local"))
            Host_CopyField(gameInfo.local, value);
        else if (!Com_Stricmp(key, "version"))
            Host_ParseVersion(value, &gameInfo.versionMajor, &gameInfo.versionMinor);
        else if (!Com_Stricmp(key, "gameversion"))
            Host_ParseVersion(value, &gameInfo.gameVersionMajor, &gameInfo.gameVersionMinor);
        else
            Log_PrintfLevel(LOG_PLAIN, "Engine_LoadGameInfo: unknown parameter \"%s\"\n", key);
        if (!next)
            break;
    }
    FS_FreeFile(text);
    return true;
}

void Engine_ComputeChecksums()
{
    // An unreadable file must not pass for a checksum of 0.
    if (!Com_CrcFile("gameinfo.txt", &checksums[0]))
        Con_Printf("^3Couldn't read \"%s\" for its checksum\n", "gameinfo.txt");
    checksums[1] = FS_PackageChecksum("base\\pure0.kpk");
    checksums[2] = FS_PackageChecksum("base\\pure1.kpk");
}

void Engine_RegisterGlobals(int progressEnd)
{
    (void)progressEnd;
    // Not built yet: renderer, sound, client and game registrations.
    host.resourcesRegistered = true;
}

void Engine_RegisterLevel(int, int, bool) {}

void Engine_AddVegetation(const char *name, const char *model, const char *texture, const char *texture2,
                          int frames)
{
    VegetationRecord *record = (VegetationRecord *)Mem_Alloc(sizeof(VegetationRecord));
    record->name = Mem_CopyString(name);
    record->model = model ? Mem_CopyString(model) : nullptr;
    record->texture = Mem_CopyString(texture);
    record->texture2 = texture2 ? Mem_CopyString(texture2) : nullptr;
    record->frames = frames;
    record->next = worldDesc.vegetation;
    worldDesc.vegetation = record;
    worldDesc.vegetationCount++;
}

void Engine_FreeVegetation()
{
    while (VegetationRecord *record = worldDesc.vegetation) {
        worldDesc.vegetation = record->next;
        Mem_FreeString(&record->name);
        Mem_FreeString(&record->model);
        Mem_FreeString(&record->texture);
        Mem_FreeString(&record->texture2);
        Mem_Free(record);
    }
    worldDesc.vegetationCount = 0;
}

int Engine_GetLevelType()
{
    return host.resourcesRegistered ? worldDesc.levelType : 0;
}

void Engine_SetLevelType(int levelType)
{
    worldDesc.levelType = levelType;
}

intptr_t Engine_GetLatestSave(char *nameOut)
{
    return FS_GetLatestFileName("save", "*.sav", 13, &nameOut);
}
void Engine_FreeWorldDesc()
{
    char **texts[] = {&worldDesc.texture1,   &worldDesc.texture2,   &worldDesc.texture3, &worldDesc.detailmap1,
                      &worldDesc.detailmap2, &worldDesc.detailmap3, &worldDesc.water1,   &worldDesc.water2,
                      &worldDesc.skyname,    &worldDesc.landscape,  &worldDesc.levelTitle};
    for (char **text : texts)
        Mem_FreeString(text);
}
void Engine_ClearPendingLoad() {}
void Engine_Autosave() {}

// Not built yet: the cursor and the game library's mouse input.
void Engine_MouseEvent(int dx, int dy)
{
    (void)dx;
    (void)dy;
}

static void Host_NotBuilt()
{
    Con_Printf("^3%s: levels and saves are not available in this build\n", Cmd_Arg(0));
}

void Host_InitCommands()
{
    static const char *const names[] = {"level", "changelevel", "save", "load", "load2",
                                        "quicksave", "quickload", "disconnect", "autosave", "publish"};
    for (const char *name : names)
        Cmd_Register(name, Host_NotBuilt, 0);
}
