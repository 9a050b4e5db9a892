// The engine host: the game description, the global and level registrations,
// and the road from a level command to the first frame of the new level.
#include "host.h"
#include "binding.h"
#include "cmd.h"
#include "common.h"
#include "console.h"
#include "crc.h"
#include "cvars.h"
#include "edict.h"
#include "edictdef.h"
#include "engine.h"
#include "events.h"
#include "filesystem.h"
#include "inet.h"
#include "input.h"
#include "local.h"
#include "log.h"
#include "mem.h"
#include "msg.h"
#include "platform.h"
#include "screen.h"
#include "script/vm.h"
#include "sound/snd_main.h"
#include "view.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Takes the game from a level command to the first frame of the new level, and keeps what a
// renderer restart needs to rebuild it. Both level commands end in Engine_ChangeLevel, which loads
// the script, clears the old level, lets script functions set up the new one, registers its
// resources and spawns its actors. worldDesc links these steps: it is reset before the script
// functions run and read by Engine_RegisterLevel after them. Entries of rendererExports and
// gameExports are tested before each call, so a library that is not loaded or lacks an entry just
// skips that step.
GameInfo gameInfo;
ScreenInfo screenInfo;
WorldDesc worldDesc;
static uint16_t checksums[3];

// Each text array of GameInfo holds 128 bytes; a longer value is cut to 127 characters and stays
// terminated.
static void Host_CopyField(char *dst, const char *src)
{
    snprintf(dst, 128, "%s", src);
}

// "1.5" -> 1, 5. The value is taken to the nearest tenth: a
// single-precision 1.3 lies just below 1.3, and its plain tenths digit would
// make a mod that asks for 1.3 pass as 1.2. A value that is no finite number
// from 0 up, or whose tenths leave the int range, is refused: cast to int it
// would come out as anything, and pass or fail the engine-version check at
// random.
static void Host_ParseVersion(const char *key, const char *text, int32_t *major, int32_t *minor)
{
    float v = strtof(text, nullptr);
    // "1.3" gives about 12.9999995 here; with the half added the floor is 13, hence 1 and 3. A
    // text such as "abc" reads as 0 and passes as version 0.0.
    double tenthsValue = floor((double)v * 10.0 + 0.5);
    // A refused value leaves major and minor as they were: 0 from the clearing in
    // Engine_LoadGameInfo, or what an earlier line with the same key gave.
    if (!std::isfinite(v) || v < 0.0f || tenthsValue > 2147483647.0) {
        Log_PrintfLevel(LOG_WARNING, "Engine_LoadGameInfo: bad %s \"%s\" ignored\n", key, text);
        return;
    }
    int32_t tenths = (int32_t)tenthsValue;
    *major = tenths / 10;
    *minor = tenths % 10;
}

bool Engine_LoadGameInfo()
{
    // Cleared before the load, so that a missing gameinfo.txt leaves an empty description and not
    // the previous one.
    memset(&gameInfo, 0, sizeof(gameInfo));
    char *text = (char *)FS_LoadFile("gameinfo.txt", nullptr);
    if (!text)
        return false;
    char key[256], value[256];
    const char *pos = text;
    // Keys and values alternate. A last key without a value is handled with an empty text, and the
    // test at the end of the loop then stops, since there is no position to go on from.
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
            Host_ParseVersion("version", value, &gameInfo.versionMajor, &gameInfo.versionMinor);
        else if (!Com_Stricmp(key, "gameversion"))
            Host_ParseVersion("gameversion", value, &gameInfo.gameVersionMajor, &gameInfo.gameVersionMinor);
        else
            Log_PrintfLevel(LOG_PLAIN, "Engine_LoadGameInfo: unknown parameter \"%s\"\n", key);
        if (!next)
            break;
    }
    FS_FreeFile(text);
    return true;
}

// The sums wait in checksums until Engine_Publish puts them into its record; before this has run,
// a record would carry zeros.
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
    const RendererExports &re = rendererExports;
    if (!re.RE_BeginRegistration)
        return;
    Con_Printf("Registering global resources...\n");
    Con_SetLoadingProgress(0);
    screenInfo.width = (int32_t)Cvar_GetValue("r_displayWidth");
    screenInfo.height = (int32_t)Cvar_GetValue("r_displayHeight");
    re.RE_BeginRegistration(true);
    Con_RegisterResources();
    Con_SetLoadingProgress(0);
    SCR_RegisterResources();
    // The bar is shared out in thirds of progressEnd: an end of 100 gives 33 here, 66 after the
    // HUD and 100 after the programs.
    Con_SetLoadingProgress((int)(progressEnd * 0.333));
    Engine_HudRegisterGlobal();
    Con_SetLoadingProgress((int)(progressEnd * 0.666));
    host.registeringGlobals = true;
    if (re.RE_LoadPrograms)
        re.RE_LoadPrograms();
    host.registeringGlobals = false;
    Con_SetLoadingProgress(progressEnd);
    if (re.RE_EndRegistration)
        re.RE_EndRegistration();
    Con_Printf("Done registering global resources\n");
    Con_SetOpen(true);
    Con_SetLoadingProgress(-1);
    host.resourcesRegistered = true;
}

// 0xFFFF stands for "no texture" throughout the registration: it is the answer for a null name or
// a renderer without the call, and the starting value of unused layers.
static uint16_t Host_RegisterTexture(const char *name, int flags)
{
    if (!name || !rendererExports.RegisterTexture)
        return 0xFFFF;
    return (uint16_t)rendererExports.RegisterTexture(name, flags);
}

void Engine_RegisterLevel(int progressStart, int progressRange, bool withSounds)
{
    const RendererExports &re = rendererExports;
    WorldDesc &w = worldDesc;
    Con_Printf("Registering resources...\n");
    // While this is false Engine_GetLevelType answers 0, whatever type the description holds; the
    // HUD is therefore given w.levelType directly.
    host.resourcesRegistered = false;
    if (re.RE_BeginRegistration)
        re.RE_BeginRegistration(false);
    if (withSounds)
        S_StartRegistration();

    // Integer division: a range of 85 with 20 actors and 10 vegetation records gives 85 / 42 = 2
    // per step. With 1024 actors the step is 0, and the bar moves only in the actor loop, which
    // spreads the whole remaining range in floating point.
    int step = progressRange / (gv.maxActors + w.vegetationCount + 12);
    int p = progressStart, remaining = progressRange;
    Con_RegisterLoadingImage();
    p += step;
    Con_SetLoadingProgress(p);
    Engine_HudRegister(w.levelType);
    p += step;
    remaining -= 2 * step;
    // p + remaining stays at progressStart + progressRange through every step, so the last actor
    // slot, when in use, brings the bar exactly to the end of the range.
    auto advance = [&]() {
        p += step;
        remaining -= step;
        Con_SetLoadingProgress(p);
    };

    // Starting bounds, set before RE_RegisterWorld because the renderer is handed them there.
    const float mins[3] = {-2048, -1024, -1024}, maxs[3] = {2048, 3600, 1024};
    memcpy(gv.levelMins, mins, sizeof(mins));
    memcpy(gv.levelMaxs, maxs, sizeof(maxs));

    // The layer that is not the default one is drawn over it, hence the extra
    // flag 0x800.
    const char *textures[3] = {w.texture1, w.texture2, w.texture3};
    const char *details[3] = {w.detailmap1, w.detailmap2, w.detailmap3};
    uint16_t textureHandles[3], detailHandles[3], waterHandles[2];
    for (int i = 0; i < 3; i++) {
        textureHandles[i] = 0xFFFF;
        if (textures[i]) {
            textureHandles[i] = Host_RegisterTexture(textures[i], i == w.defaultLayer ? 1 : 1 | 0x800);
            advance();
        }
    }
    for (int i = 0; i < 3; i++) {
        detailHandles[i] = 0xFFFF;
        if (details[i]) {
            detailHandles[i] = Host_RegisterTexture(details[i], i == w.defaultLayer ? 0xB : 0xB | 0x800);
            advance();
        }
    }
    waterHandles[0] = 0xFFFF;
    waterHandles[1] = 0xFFFF;
    if (w.water1) {
        waterHandles[0] = Host_RegisterTexture(w.water1, 5);
        advance();
    }
    if (w.water2) {
        waterHandles[1] = Host_RegisterTexture(w.water2, 0x405);
        advance();
    }
    if (w.skyname) {
        if (re.RE_RegisterSky)
            re.RE_RegisterSky(w.skyname);
        advance();
    }
    if (re.RE_RegisterWorld)
        re.RE_RegisterWorld(w.landscape, textureHandles, detailHandles, w.defaultLayer, waterHandles, gv.levelMins,
                            gv.levelMaxs);
    if (w.landscape)
        advance();
    // The list runs from the newest record to the oldest, since Engine_AddVegetation prepends.
    for (VegetationRecord *v = w.vegetation; v; v = v->next) {
        uint16_t model = 0xFFFF;
        if (v->model && re.RE_RegisterModel)
            model = (uint16_t)re.RE_RegisterModel(v->model);
        uint16_t texture = Host_RegisterTexture(v->texture, 1);
        uint16_t texture2 = v->texture2 ? Host_RegisterTexture(v->texture2, 5) : 0xFFFF;
        // The casts turn the missing-handle value 0xFFFF into -1.
        if (re.LoadVegetation)
            re.LoadVegetation(v->name, (int16_t)model, (int16_t)texture, (int16_t)texture2, v->frames);
        advance();
    }

    // The margin is added after the world registration, so the renderer was given the bounds
    // without it.
    for (int k = 0; k < 2; k++) {
        gv.levelMins[k] -= 256;
        gv.levelMaxs[k] += 256;
    }
    // A negative height means that none was given; Engine_ResetWorldDesc sets -1. If the starting
    // bounds still hold, x spans 4608 and y 5136 with the margin, so the height becomes 5136 and
    // the upper z bound 2568. The result is stored in the description, so registering the same
    // level again keeps it.
    if (w.height < 0) {
        float dx = gv.levelMaxs[0] - gv.levelMins[0], dy = gv.levelMaxs[1] - gv.levelMins[1];
        w.height = dx > dy ? dx : dy;
    }
    gv.levelMaxs[2] = w.height / 2;

    // The game library is called once the bounds and the height are final, and before the first
    // actor is precached.
    if (gameExports.pfnRegisterLevel)
        gameExports.pfnRegisterLevel();
    p += step;
    Con_SetLoadingProgress(p);
    remaining -= step;

    for (int i = 0; i < gv.maxActors; i++) {
        Edict *e = ED_GetEdict(i);
        if (!e || e->free)
            continue;
        // Marked unresolved first, so that pfnPrecache does not meet handles from an earlier
        // registration.
        e->model_handle = EDICT_HANDLE_UNRESOLVED;
        e->texture_handle = EDICT_HANDLE_UNRESOLVED;
        e->normalmap_handle = EDICT_HANDLE_UNRESOLVED;
        if (gameExports.pfnPrecache)
            gameExports.pfnPrecache(e);
        Con_SetLoadingProgress((int)(p + (float)(i + 1) / (float)gv.maxActors * (float)remaining));
    }

    if (re.RE_EndRegistration)
        re.RE_EndRegistration();
    if (withSounds)
        S_FinishRegistration();
    Con_Printf("Done registering resources\n");
    // Must come before the level type is asked for: until it is set Engine_GetLevelType gives 0,
    // and the cursor would be switched off for every level type.
    host.resourcesRegistered = true;
    if (Engine_GetLevelType() == 0)
        Cvar_ForceSet("in_showCursor", "0");
}

void Engine_ResetWorldDesc()
{
    Engine_FreeWorldDesc();
    memset(&worldDesc, 0, sizeof(worldDesc));
    // -1 asks Engine_RegisterLevel to work the height out from the level bounds; the 0 left by the
    // clearing would be taken as a real height.
    worldDesc.height = -1;
    worldDesc.lightDiffuse[0] = worldDesc.lightDiffuse[1] = worldDesc.lightDiffuse[2] = 1;
}

// Everything of the old level that the engine and the libraries hold, apart
// from the texts of the level description (a level change resets them, a
// disconnect keeps them).
static void Host_ClearLevelState()
{
    Engine_ResetView();
    Engine_HudReset();
    S_ClearLoopingSounds(true);
    Engine_FreeLevelRenderer();
    ED_Clear();
}

void Engine_LevelStarted(const char *startedText)
{
    // Level type 1 goes straight into play with the console closed. Any other type keeps the
    // console open and waits for a key.
    if (worldDesc.levelType == 1) {
        Con_SetOpen(false);
    } else {
        Con_SetOpen(true);
        Con_StartLoadingWait();
    }
    Engine_LoadingFrame();
    S_Unmute();
    Con_Printf("Lua scripts occupy %d kb of memory\n", VM_MemoryUsage());
    host.firstFrame = true;
    host.levelRunning = true;
    Con_Printf("%s", startedText);
    host.levelStartCountdown = 5;
}

// With travel set the game library is told of leaving and entering, the result is published and an
// autosave may follow; without it the level simply starts anew.
void Engine_ChangeLevel(const char *name, bool travel)
{
    MsgBox_Close();
    // The script is loaded before anything is torn down, which is what lets a failure return with
    // the old level still running.
    if (!VM_LoadScript(name)) {
        Con_Printf("Level change failed: couldn't load script \"%s\"\n", name);
        return;
    }
    // The name may live in the command's arguments or in the old level's state.
    char levelName[256];
    snprintf(levelName, sizeof(levelName), "%s", name);

    // A wait for a key still pending from the level before would keep the focus it saved.
    Con_StopLoadingWait();
    Con_SetOpen(false);
    Con_SetLoadingQuote(nullptr);
    host.worldReady = false;
    S_StopAllSounds();
    Con_RunConsole();
    Con_SetLoadingQuote(levelName);
    Con_SetLoadingProgress(0);
    host.levelRunning = false;
    // The old level's edicts still exist here; after Host_ClearLevelState there would be nothing
    // left for the game library to carry over.
    if (travel && gameExports.pfnLeaveLevel)
        gameExports.pfnLeaveLevel();

    Host_ClearLevelState();
    gv.time = 0;
    if (gameExports.pfnClearLevel)
        gameExports.pfnClearLevel();
    // Reset before CreateWorld runs, so that a texture, title or height the new script does not
    // give is not inherited from the old level.
    Engine_ResetWorldDesc();
    gv.timeScale = 1.0f;
    Engine_FreeVegetation();

    VM_CallFunction("CreateWorld", true);
    Con_SetLoadingProgress(2);
    VM_CallFunction("CreateActors", true);
    Con_SetLoadingProgress(5);
    // The bar's 100 points are split: up to 5 for the script functions, 5 to 90 for the
    // registration, 90 to 100 for the spawning below.
    Engine_RegisterLevel(5, 85, true);

    // Actors spawn only after all of them have been precached. Free slots are skipped but count
    // for the bar: slot 511 of 1024 shows 95.
    for (int i = 0; i < gv.maxActors; i++) {
        Edict *e = ED_GetEdict(i);
        if (!e || e->free)
            continue;
        if (gameExports.pfnSpawn)
            gameExports.pfnSpawn(e);
        Con_SetLoadingProgress((int)(90 + (float)(i + 1) / (float)gv.maxActors * 10));
    }
    if (travel && gameExports.pfnEnterLevel)
        gameExports.pfnEnterLevel();

    host.worldReady = true;
    Engine_UpdateCamera();
    EV_EventLoop();
    Sys_SleepMs(1);
    // This function leaves the old name in gv.levelname until here, so pfnLeaveLevel and the
    // spawning still find it there.
    Mem_FreeString(&gv.levelname);
    gv.levelname = Mem_CopyString(levelName);
    // Publishing needs the new gv.levelname, its substitute for a missing title, and must precede
    // the clearing of cheatsUsed: cheats on the level just left still block the record.
    if (travel)
        Engine_Publish();
    host.cheatsUsed = 0;
    Engine_LevelStarted("Game started\n");
    if (travel && Cvar_GetInteger("com_autosave"))
        host.autosavePending = true;
}

// Also the handler of the "disconnect" command. Unlike a travelling level change it does not call
// pfnLeaveLevel, and it leaves no level name behind.
void Engine_Disconnect()
{
    Con_StopLoadingWait();
    host.worldReady = false;
    Con_SetOpen(true);
    S_StopAllSounds();
    Con_SetLoadingProgress(-1);
    Con_RunConsole();
    host.levelRunning = false;
    Host_ClearLevelState();
    if (gameExports.pfnClearLevel)
        gameExports.pfnClearLevel();
    Mem_FreeString(&gv.levelname);
    Con_Printf("Disconnected\n");
}

void Engine_Publish()
{
    // Once set, the flag sticks until a level change clears it; turning com_cheats off after a
    // refused attempt does not make the next one pass.
    if (!host.cheatsUsed)
        host.cheatsUsed = Cvar_GetInteger("com_cheats");
    if (host.cheatsUsed) {
        Con_Printf("^1Publishing N/A: cheats used\n");
        return;
    }
    int a = 0, b = 0, c = 0;
    // A library without the query is reported like a query that fails.
    if (!gameExports.pfnQueryPlayerStats || !gameExports.pfnQueryPlayerStats(&a, &b, &c)) {
        Con_Printf("^1QueryPlayerStats failed\n");
        return;
    }
    // Without a positive b there is nothing to record, and the call ends without a message.
    if (b <= 0)
        return;
    // The record only points at the texts. That suffices because INET_Publish formats them into
    // its line before it returns.
    PublishRecord record;
    record.game = gameInfo.game;
    record.a = a;
    record.level = worldDesc.levelTitle ? LOCAL_Translate(worldDesc.levelTitle) : (gv.levelname ? gv.levelname : "");
    record.b = b;
    record.c = c;
    record.gameinfoCrc = checksums[0];
    record.pure0Checksum = checksums[1];
    record.pure1Checksum = checksums[2];
    INET_Publish(&record);
}

// worldDesc owns the record and its text copies until Engine_FreeVegetation. Records added as A,
// B, C are registered as C, B, A; the count feeds the progress step of Engine_RegisterLevel.
void Engine_AddVegetation(const char *name, const char *model, const char *texture, const char *texture2, int frames)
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

// The level's lights as the game library handed them to the renderer, oldest first. The
// renderer's own list ends with every video restart; vid_restart hands these to it again, in
// the same order, before the level's lightmap is set up.
struct HostLight {
    float origin[3];
    float radius;
    uint8_t rgb[3];
    HostLight *next;
};
// hostLightsEnd points at the link the next light goes into: hostLights itself while the list is
// empty, otherwise the last light's next. Lights are so appended in order without walking the
// list.
static HostLight *hostLights, **hostLightsEnd = &hostLights;

void Engine_AddLight(const float origin[3], float radius, const uint8_t rgb[3])
{
    // Without a renderer that takes lights, none is kept either.
    if (!rendererExports.RE_AddLight)
        return;
    // next is not set here; the end of the list relies on Mem_Alloc handing out cleared memory.
    HostLight *light = (HostLight *)Mem_Alloc(sizeof(HostLight));
    memcpy(light->origin, origin, sizeof(light->origin));
    light->radius = radius;
    memcpy(light->rgb, rgb, sizeof(light->rgb));
    *hostLightsEnd = light;
    hostLightsEnd = &light->next;
    rendererExports.RE_AddLight(origin, radius, rgb);
}

// Calls the renderer directly. Going through Engine_AddLight would append a copy of each light to
// the list being walked, and the loop would never reach its end.
void Engine_RestoreLights()
{
    if (rendererExports.RE_AddLight)
        for (const HostLight *light = hostLights; light; light = light->next)
            rendererExports.RE_AddLight(light->origin, light->radius, light->rgb);
}

void Engine_FreeLights()
{
    while (HostLight *light = hostLights) {
        hostLights = light->next;
        Mem_Free(light);
    }
    // Without this the end pointer would still aim into a freed light, and the next
    // Engine_AddLight would write there.
    hostLightsEnd = &hostLights;
}

void Engine_FreeLevelRenderer()
{
    if (rendererExports.RE_FreeLevel)
        rendererExports.RE_FreeLevel();
    Engine_FreeLights();
}

void Engine_FreeVegetation()
{
    // Each record is unlinked before it is freed, so the list head never points at freed memory.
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

// Each text that the description owns must be listed here: Engine_ResetWorldDesc zeroes the
// structure right afterwards, and the pointer to an unlisted one would be lost.
void Engine_FreeWorldDesc()
{
    char **texts[] = {&worldDesc.texture1,   &worldDesc.texture2,   &worldDesc.texture3,  &worldDesc.detailmap1,
                      &worldDesc.detailmap2, &worldDesc.detailmap3, &worldDesc.water1,    &worldDesc.water2,
                      &worldDesc.skyname,    &worldDesc.landscape,  &worldDesc.levelTitle};
    for (char **text : texts)
        Mem_FreeString(text);
}

static int Host_Clamp(int v, int hi)
{
    return v < 0 ? 0 : (v > hi ? hi : v);
}

void Engine_MouseEvent(int dx, int dy)
{
    // With the cursor hidden it is pinned to the window's centre, and the movement goes to the
    // game as it is, provided the game has the focus.
    if (!Cvar_GetInteger("in_showCursor")) {
        IN_GetWindowCentre(&in_cursorX, &in_cursorY);
        // An open console takes the mouse from the game only when it is enabled or waits for a
        // key; merely being open is not enough.
        bool consoleHoldsKeys = Con_IsOpen() && (gv.consoleEnabled || Con_IsWaitingForKey());
        if (!consoleHoldsKeys && (gv.focus == FOCUS_GAME || gv.focus == FOCUS_GAME_PARTIAL) &&
            gameExports.pfnMouseInput)
            gameExports.pfnMouseInput(dx, dy);
        return;
    }
    // The last pixel is width - 1: a cursor at the width would sit outside the
    // display.
    in_cursorX = Host_Clamp(in_cursorX + dx, (int)Cvar_GetValue("r_displayWidth") - 1);
    in_cursorY = Host_Clamp(in_cursorY + dy, (int)Cvar_GetValue("r_displayHeight") - 1);
    Engine_HudMouseMove();
}

static void Host_Level_f()
{
    if (Cmd_ArgCount() < 2) {
        Con_Printf("level <scriptname> : spawn new game level\n");
        return;
    }
    // Not a travel: no leave or enter calls, no publishing and no autosave.
    Engine_ChangeLevel(Cmd_Arg(1), false);
}

static void Host_ChangeLevel_f()
{
    if (Cmd_ArgCount() < 2) {
        Con_Printf("changelevel <scriptname> : continue playing on new game level\n");
        return;
    }
    // Called before the new script is loaded, so it is the old level's PreTravel that runs.
    VM_CallFunction("PreTravel", false);
    Engine_ChangeLevel(Cmd_Arg(1), true);
}

void Host_InitCommands()
{
    Cmd_Register("level", Host_Level_f, 0);
    Cmd_Register("changelevel", Host_ChangeLevel_f, 0);
    Cmd_Register("disconnect", Engine_Disconnect, 0);
    Cmd_Register("publish", Engine_Publish, 0);
    Save_InitCommands();
}
