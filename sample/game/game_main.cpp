// The sample game's game library: a player start and a prop with health, the player's
// experience, and a save block that carries it.
#include "gameapi.h"
#include <cstdlib>
#include <cstring>

#define GAME_EXPORT extern "C" __attribute__((visibility("default")))

static GameImports *gi;
static GlobalVars *globals;

// The game's own state, saved with the game.
static int32_t experience;
static int32_t levelsEntered;

static const uint8_t SAVE_MAGIC[4] = {'S', 'G', 'A', 'M'};
static const int32_t SAVE_VERSION = 1;

struct ActorData {
    float spawnTime;
};

static void G_SetModel(Edict *e, const char *model)
{
    gi->Mem_FreeString(&e->model);
    e->model = gi->Mem_CopyString(model);
    e->modeltype = 1;
}

static void G_InitActor(Edict *e)
{
    gi->ED_AllocEntPrivateData(e, sizeof(ActorData));
}

GAME_EXPORT void info_player_start(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e);
    e->solid = 0;
    e->movetype = 0;
}

GAME_EXPORT void sample_prop(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e);
    G_SetModel(e, "models/sample_prop");
    e->solid = 2;
    e->collision_radius = 16.0f;
    e->health = 10.0f;
    e->max_health = 10.0f;
    e->takedamage = 1;
}

static void G_Precache(Edict *e)
{
    if (e->model && gi->RE_RegisterModel)
        e->model_handle = (uint16_t)gi->RE_RegisterModel(e->model);
}

static void G_Spawn(Edict *e)
{
    if (ActorData *data = (ActorData *)e->private_data)
        data->spawnTime = globals->time;
}

static void G_KeyValue(Edict *e, KeyValueData *kv)
{
    if (!strcmp(kv->key, "health")) {
        e->health = (float)atof(kv->value);
        kv->handled = true;
    }
}

static void G_RemoveActor(Edict *e)
{
    gi->A_FreeActor(e);
}

static void G_EdictFreed(Edict *e)
{
    gi->ED_FreeEntPrivateData(e);
}

static void G_PutInt(uint8_t *p, int32_t v)
{
    uint32_t u = (uint32_t)v;
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

static int32_t G_GetInt(const uint8_t *p)
{
    return (int32_t)(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The block: "SGAM", version, experience, levels entered; little-endian int32 fields.
static bool G_SaveGame(FsFile *file, WorldDesc *)
{
    uint8_t block[16];
    memcpy(block, SAVE_MAGIC, 4);
    G_PutInt(block + 4, SAVE_VERSION);
    G_PutInt(block + 8, experience);
    G_PutInt(block + 12, levelsEntered);
    return gi->FS_WriteFile(file, block, sizeof(block)) == (int)sizeof(block);
}

static bool G_LoadGame(FsFile *file, WorldDesc *, void (*progress)(int))
{
    uint8_t block[16];
    if (gi->FS_ReadFile(file, block, sizeof(block)) != (int)sizeof(block) || memcmp(block, SAVE_MAGIC, 4) != 0 ||
        G_GetInt(block + 4) != SAVE_VERSION) {
        gi->Con_Printf("^1The saved game block is not one of this game\n");
        return false;
    }
    experience = G_GetInt(block + 8);
    levelsEntered = G_GetInt(block + 12);
    if (progress)
        progress(100);
    return true;
}

static void G_EnterLevel()
{
    levelsEntered++;
}

static void G_AddExperiencePoints(int points)
{
    experience += points;
}

static bool G_QueryPlayerStats(int *a, int *b, int *c)
{
    *a = experience;
    *b = levelsEntered;
    *c = 0;
    return true;
}

static void G_NotifyMessage(const char *text)
{
    gi->Con_Printf("%s\n", gi->LOCAL_Translate(text));
}

static void G_QueryPlayerTrait(int trait, int *result)
{
    // The only trait: 0, the player's level, one per 1000 points of experience.
    if (trait == 0)
        *result = experience / 1000;
}

GAME_EXPORT int Initialize(GameImports *imports, GlobalVars *engineGlobals, GameExports *exports)
{
    if (!imports || imports->size != (int32_t)sizeof(GameImports) || !exports ||
        exports->size != (int32_t)sizeof(GameExports))
        return 0;
    gi = imports;
    globals = engineGlobals;
    experience = 0;
    levelsEntered = 0;

    exports->pfnPrecache = G_Precache;
    exports->pfnSpawn = G_Spawn;
    exports->pfnKeyValue = G_KeyValue;
    exports->pfnRemoveActor = G_RemoveActor;
    exports->pfnSaveGame = G_SaveGame;
    exports->pfnLoadGame = G_LoadGame;
    exports->pfnEdictFreed = G_EdictFreed;
    exports->pfnEnterLevel = G_EnterLevel;
    exports->pfnQueryPlayerStats = G_QueryPlayerStats;
    exports->pfnNotifyMessage = G_NotifyMessage;
    exports->pfnAddExperiencePoints = G_AddExperiencePoints;
    exports->pfnQueryPlayerTrait = G_QueryPlayerTrait;
    return 1;
}
