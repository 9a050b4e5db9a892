// The sample game's game library: a player start, props, a ground to stand on,
// actors that fall until they touch something, a trigger that switches a lamp
// on, the player's experience, and a save block that carries the level and its
// actors.
#include "gameapi.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define GAME_EXPORT extern "C" __attribute__((visibility("default")))

static GameImports *gi;
static GlobalVars *globals;

// The game's own state, saved with the game.
static int32_t experience;
static int32_t levelsEntered;
// Fallers of one level are spread along x in the order they are created.
static int32_t fallersCreated;

static const uint8_t SAVE_MAGIC[4] = {'S', 'G', 'A', 'M'};
// 3: render settings, effects and scale; think and spawn times relative to the game time.
static const int32_t SAVE_VERSION = 3;
static const int32_t SAVE_VERSION_ABSOLUTE_TIMES = 2;
// A block bigger than this is no block of ours.
static const int32_t SAVE_MAX_BLOCK = 16 << 20;

// The classes the game's code tells apart. Each spawn function records its class's kind, so
// the checks made for every actor every frame compare a number, not the class name.
enum ActorKind {
    KIND_OTHER,
    KIND_PLAYER_START,
    KIND_FALLER,
    KIND_TRIGGER,
    KIND_LAMP,
    KIND_TIMESHIFT,
    KIND_FIRE,
};
static const char *const kindNames[] = {"",           "info_player_start", "sample_faller", "sample_trigger",
                                        "sample_lamp", "sample_timeshift",  "sample_fire"};

struct ActorData {
    float spawnTime;
    int32_t kind;
};

static void G_SetText(char **field, const char *text)
{
    gi->Mem_FreeString(field);
    *field = text ? gi->Mem_CopyString(text) : nullptr;
}

static void G_SetModel(Edict *e, const char *model)
{
    G_SetText(&e->model, model);
    e->modeltype = 1;
}

// A model with its decal texture and, when given, its normal map.
static void G_SetLook(Edict *e, const char *model, const char *texture, const char *normalmap)
{
    G_SetModel(e, model);
    G_SetText(&e->texture, texture);
    G_SetText(&e->normalmap, normalmap);
}

static void G_InitActor(Edict *e, ActorKind kind = KIND_OTHER)
{
    gi->ED_AllocEntPrivateData(e, sizeof(ActorData));
    if (ActorData *data = (ActorData *)e->private_data)
        data->kind = kind;
}

static void G_SetOrigin(Edict *e, float x, float y, float z)
{
    e->origin[0] = x;
    e->origin[1] = y;
    e->origin[2] = z;
}

// An actor without the game's data (not made by a spawn function of its own) goes by its name.
static bool G_Is(const Edict *e, ActorKind kind)
{
    if (!e || !e->classname)
        return false;
    if (const ActorData *data = (const ActorData *)e->private_data)
        return data->kind == kind;
    return !strcmp(e->classname, kindNames[kind]);
}

GAME_EXPORT void info_player_start(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e, KIND_PLAYER_START);
    e->solid = 0;
    e->movetype = 0;
    G_SetOrigin(e, 0, -300, 100);
    // Facing the props along +y, a little downwards.
    e->angles[0] = 15.0f;
    e->angles[2] = 90.0f;
}

// Makes the level start without waiting for a key on the loading screen.
GAME_EXPORT void info_level_nowait(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e);
    gi->Engine_SetLevelType(1);
}

GAME_EXPORT void sample_prop(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e);
    G_SetLook(e, "crate", "models/crate", "models/crate_n");
    // The sky shows faintly in its varnish.
    e->renderfx = 0x40;
    e->renderamt = 90;
    e->solid = 2;
    e->collision_radius = 16.0f;
    e->health = 10.0f;
    e->max_health = 10.0f;
    e->takedamage = 1;
}

// A big sphere whose top is the plane z = 0.
GAME_EXPORT void sample_ground(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e);
    e->solid = 2;
    e->movetype = 0;
    e->collision_radius = 1000.0f;
    G_SetOrigin(e, 0, 0, -1000);
}

// Falls under gravity from 100 units up until it touches something, then stops
// and says so.
GAME_EXPORT void sample_faller(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e, KIND_FALLER);
    G_SetLook(e, "rock", "models/rock", nullptr);
    e->solid = 2;
    e->movetype = 2;
    e->gravity = 1.0f;
    e->friction = 1.0f;
    e->collision_radius = 16.0f;
    e->iuser1 = fallersCreated++;
    G_SetOrigin(e, 128.0f * e->iuser1, 0, 100);
}

// Touched, it switches on whatever carries the name "lamp"; once.
GAME_EXPORT void sample_trigger(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e, KIND_TRIGGER);
    e->solid = 1;
    e->movetype = 0;
    e->collision_radius = 24.0f;
    G_SetText(&e->target, "lamp");
    G_SetOrigin(e, 128, 0, 40);
}

// Switched on by a use, off again a second later by its think.
GAME_EXPORT void sample_lamp(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e, KIND_LAMP);
    G_SetText(&e->targetname, "lamp");
    G_SetLook(e, "lamppost", "models/lamppost", nullptr);
    e->solid = 0;
    G_SetOrigin(e, 128, 64, 0);
}

// Used, time shifts: the client library tints and bends the screen with rendercolor at
// renderamt / 255 and fades it out over fuser1 seconds (message "TimeShift": red, green, blue,
// alpha in 0..1, then the seconds).
GAME_EXPORT void sample_timeshift(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e, KIND_TIMESHIFT);
    e->solid = 0;
    e->movetype = 0;
    e->rendercolor[0] = 80;
    e->rendercolor[1] = 150;
    e->rendercolor[2] = 255;
    e->renderamt = 220;
    e->fuser1 = 3.0f;
}

static void G_TimeShift(Edict *e)
{
    const float seconds = e->fuser1 > 0.1f ? e->fuser1 : 0.1f;
    gi->Con_Printf("sample_timeshift: time shifts for %.1f s\n", seconds);
    gi->MessageStart("TimeShift");
    for (int i = 0; i < 3; i++)
        gi->MSG_WriteFloat(e->rendercolor[i] / 255.0f);
    gi->MSG_WriteFloat(e->renderamt / 255.0f);
    gi->MSG_WriteFloat(seconds);
    gi->MessageFinish();
}

// The demo level's point lights, one per actor, in creation order. They go to the renderer
// at creation, before the level's registration builds its lightmap from them.
static int lightsCreated;

GAME_EXPORT void sample_light(Edict **self)
{
    static const struct {
        float origin[3];
        float radius;
        uint8_t rgb[3];
    } lights[] = {
        {{350, 500, 120}, 700, {255, 170, 80}},
        {{-500, 1100, 160}, 800, {80, 130, 255}},
        {{900, 200, 200}, 600, {255, 80, 80}},
    };
    Edict *e = *self;
    G_InitActor(e);
    e->solid = 0;
    e->movetype = 0;
    const auto &l = lights[lightsCreated++ % (int)(sizeof(lights) / sizeof(lights[0]))];
    G_SetOrigin(e, l.origin[0], l.origin[1], l.origin[2]);
    if (gi->RE_AddLight)
        gi->RE_AddLight(l.origin, l.radius, l.rgb);
}

// A camp fire right of the props, and a beam that leans over it.
GAME_EXPORT void sample_fire(Edict **self)
{
    Edict *e = *self;
    G_InitActor(e, KIND_FIRE);
    e->solid = 0;
    e->movetype = 0;
    G_SetOrigin(e, 180, -80, 0);
}

// The fire's particle definition and the beam's texture (iuser3, iuser4), then its effects.
// They last the level, and every registration of it follows a renderer that let go of its
// effects: a level start, a game load (which spawns nothing) and a video restart.
static void G_PrecacheFire(Edict *e)
{
    e->iuser3 = gi->RE_RegisterParticle ? gi->RE_RegisterParticle("fire") : -1;
    e->iuser4 = gi->RegisterTexture ? gi->RegisterTexture("effects/beam", 1) : -1;
    if (e->iuser3 >= 0 && gi->CreateParticleSystem) {
        const float up[3] = {0, 0, 0}, jitter[3] = {6, 6, 0};
        gi->CreateParticleSystem(nullptr, -1, -1, e->origin, up, -1, 0, jitter, (int16_t)e->iuser3);
    }
    if (e->iuser4 >= 0 && gi->BeamPoints) {
        const float start[3] = {e->origin[0] - 60, e->origin[1] + 40, e->origin[2] + 120};
        const float end[3] = {e->origin[0] + 80, e->origin[1] - 60, e->origin[2] + 10};
        const uint8_t blue[3] = {120, 170, 255};
        gi->BeamPoints(start, end, 10, 8, -1, blue, 255, 0, 2, 0, (int16_t)e->iuser4);
    }
}

static void G_Precache(Edict *e)
{
    if (G_Is(e, KIND_FIRE))
        G_PrecacheFire(e);
    if (e->model && gi->RE_RegisterModel)
        e->model_handle = (uint16_t)gi->RE_RegisterModel(e->model);
    // Mipmapped; the edict list finds them by name.
    if (gi->RegisterTexture) {
        if (e->texture)
            gi->RegisterTexture(e->texture, 1);
        if (e->normalmap)
            gi->RegisterTexture(e->normalmap, 1);
    }
}

static void G_Spawn(Edict *e)
{
    if (ActorData *data = (ActorData *)e->private_data)
        data->spawnTime = globals->time;
    if (G_Is(e, KIND_FALLER))
        e->nextthink = globals->time + 0.25f;
    if (G_Is(e, KIND_PLAYER_START)) {
        const float eye[3] = {0, 0, 64};
        gi->Engine_SetView(e, eye);
    }
}

static void G_Think(Edict *e)
{
    if (G_Is(e, KIND_FALLER)) {
        // iuser2: the rest was reported.
        if (e->movetype == 0 && !e->iuser2) {
            e->iuser2 = 1;
            gi->Con_Printf("sample_faller %d rests at %.0f %.0f %.0f\n", e->iuser1, e->origin[0], e->origin[1],
                           e->origin[2]);
        }
        if (!e->iuser2)
            e->nextthink = globals->time + 0.25f;
    } else if (G_Is(e, KIND_LAMP) && e->iuser1) {
        e->iuser1 = 0;
        if (gi->S_StopLoopingSound)
            gi->S_StopLoopingSound(e->index);
        gi->Con_Printf("sample_lamp switched off\n");
    }
}

static void G_PlayAt(Edict *e, const char *name);

// A looping sound stays attached until it is stopped; attaching it again restarts it.
static void G_Hum(Edict *lamp)
{
    if (gi->S_AddLoopingSound)
        gi->S_AddLoopingSound(lamp->index, 1.0f, 1.0f, 1.0f, "demo/hum.wav");
}

static void G_Touch(Edict *e, Edict *other)
{
    if (G_Is(e, KIND_FALLER) && e->movetype != 0) {
        e->movetype = 0;
        e->velocity[0] = e->velocity[1] = e->velocity[2] = 0;
        gi->Con_Printf("sample_faller %d touched %s\n", e->iuser1, other->classname ? other->classname : "");
        G_PlayAt(e, "demo/beep.wav");
    } else if (G_Is(e, KIND_TRIGGER) && !e->iuser1) {
        e->iuser1 = 1;
        G_PlayAt(e, "demo/chime.ogg");
        gi->A_FireTargets(e->target, other, e, 1);
    }
}

static void G_Use(Edict *e, Edict *activator, Edict *, int)
{
    if (G_Is(e, KIND_LAMP)) {
        if (!e->iuser1)
            G_Hum(e);
        e->iuser1 = 1;
        e->nextthink = globals->time + 1.0f;
        gi->Con_Printf("sample_lamp switched on by %s\n",
                       activator && activator->classname ? activator->classname : "nobody");
    } else if (G_Is(e, KIND_TIMESHIFT)) {
        G_TimeShift(e);
    }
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
    // A lamp removed while it is on takes its hum with it.
    if (G_Is(e, KIND_LAMP) && e->iuser1 && gi->S_StopLoopingSound)
        gi->S_StopLoopingSound(e->index);
    gi->ED_FreeEntPrivateData(e);
}

// The level's sounds (made by the data maker under sound/demo/ and sound/music/), and the
// GUI toolkit's clicks for the client's menu: the client has no way to register sounds, and
// every level's registration forgets the last one's.
static const char *const levelSounds[] = {"demo/beep.wav",   "demo/chime.ogg",  "demo/hum.wav",
                                          "kgui/click1.wav", "kgui/click2.wav", "kgui/click3.wav"};
static bool musicStarted;
// A loaded game is not spawned: the hum of a lamp that is on is started again in the first
// frame after the load (the fire's effects start at the level's registration).
static bool restartLoaded;

static void G_ClearLevel()
{
    fallersCreated = 0;
    musicStarted = false;
    lightsCreated = 0;
    restartLoaded = false;
}

static void G_RegisterLevel()
{
    if (gi->S_RegisterSound)
        for (const char *name : levelSounds)
            gi->S_RegisterSound(name);
}

static void G_RestartLoaded()
{
    for (int i = 0; i < globals->maxActors; i++) {
        Edict *e = gi->ED_GetEdict(i);
        if (!e || e->free)
            continue;
        if (G_Is(e, KIND_LAMP) && e->iuser1)
            G_Hum(e);
    }
}

// Every frame: the music once per level, and once after a load what the load did not spawn.
static void G_Frame()
{
    if (!musicStarted && gi->Cmd_ServerCommand_f) {
        musicStarted = true;
        gi->Cmd_ServerCommand_f("music music/theme.ogg music/theme_loop.ogg\n");
    }
    if (restartLoaded) {
        restartLoaded = false;
        G_RestartLoaded();
    }
}

static void G_PlayAt(Edict *e, const char *name)
{
    if (gi->S_StartSoundByName)
        gi->S_StartSoundByName(e->origin, e->index, 0, 1.0f, 1.0f, 1.0f, name);
}

// The save block: "SGAM", version, payload size, then the payload: the player's
// state, the level name, the level description with its vegetation, and every
// actor in index order. Little-endian fixed-width fields; a text is an int32
// length (-1: none) and its bytes. Times are seconds from the game time of the
// save, so they hold in a process whose clock started elsewhere (version 2 kept
// them absolute and had no render settings). No standard containers here: their
// template code would be exported with the classes.
struct Writer {
    uint8_t *bytes = nullptr;
    int size = 0, capacity = 0;
    ~Writer() { free(bytes); }
    void Put(const void *data, int n)
    {
        if (size + n > capacity) {
            capacity = (size + n) * 2 + 256;
            bytes = (uint8_t *)realloc(bytes, (size_t)capacity);
        }
        memcpy(bytes + size, data, (size_t)n);
        size += n;
    }
    void Int(int32_t v)
    {
        uint32_t u = (uint32_t)v;
        uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        Put(b, 4);
    }
    void Float(float f)
    {
        int32_t v;
        memcpy(&v, &f, 4);
        Int(v);
    }
    void Vec(const float *v)
    {
        for (int i = 0; i < 3; i++)
            Float(v[i]);
    }
    void Text(const char *s)
    {
        if (!s) {
            Int(-1);
            return;
        }
        int32_t n = (int32_t)strlen(s);
        Int(n);
        Put(s, n);
    }
};

struct Reader {
    const uint8_t *p, *end;
    bool ok;
    int32_t Int()
    {
        if (end - p < 4) {
            ok = false;
            return 0;
        }
        uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        return (int32_t)u;
    }
    float Float()
    {
        int32_t v = Int();
        float f;
        memcpy(&f, &v, 4);
        return f;
    }
    void Vec(float *v)
    {
        for (int i = 0; i < 3; i++)
            v[i] = Float();
    }
    // An engine copy, or NULL for a missing text (and for a damaged one, with ok
    // false).
    char *Copy()
    {
        int32_t n = Int();
        if (!ok || n < -1 || n > end - p) {
            ok = false;
            return nullptr;
        }
        if (n < 0)
            return nullptr;
        char *text = (char *)malloc((size_t)n + 1);
        memcpy(text, p, (size_t)n);
        text[n] = 0;
        p += n;
        char *copy = gi->Mem_CopyString(text);
        free(text);
        return copy;
    }
};

static char **G_WorldTexts(WorldDesc *w, int i)
{
    char **texts[] = {&w->levelTitle, &w->landscape,  &w->texture1, &w->texture2, &w->texture3, &w->detailmap1,
                      &w->detailmap2, &w->detailmap3, &w->water1,   &w->water2,   &w->skyname};
    return texts[i];
}
static const int WORLD_TEXTS = 11;

static float *G_WorldVec(WorldDesc *w, int i)
{
    float *vecs[] = {w->skyRotation,   w->lightOrigin, w->skyAngle,    w->lightAmbient, w->lightDiffuse,
                     w->lightLuminary, w->waterOffset, w->waterScroll, w->waterColor};
    return vecs[i];
}
static const int WORLD_VECS = 9;

static bool G_SaveGame(FsFile *file, WorldDesc *world)
{
    Writer w;
    w.Int(experience);
    w.Int(levelsEntered);
    w.Text(globals->levelname);
    for (int i = 0; i < WORLD_TEXTS; i++)
        w.Text(*G_WorldTexts(world, i));
    w.Int(world->defaultLayer);
    w.Float(world->height);
    for (int i = 0; i < WORLD_VECS; i++)
        w.Vec(G_WorldVec(world, i));
    w.Int(world->luminaryType);
    w.Int(world->levelType);
    // Oldest first, so adding them again in that order gives the same list.
    int32_t plants = 0;
    for (VegetationRecord *v = world->vegetation; v; v = v->next)
        plants++;
    w.Int(plants);
    for (int32_t i = plants - 1; i >= 0; i--) {
        VegetationRecord *v = world->vegetation;
        for (int32_t k = 0; k < i; k++)
            v = v->next;
        w.Text(v->name);
        w.Text(v->model);
        w.Text(v->texture);
        w.Text(v->texture2);
        w.Int(v->frames);
    }
    int32_t actors = 0;
    for (int i = 0; i < globals->maxActors; i++) {
        Edict *e = gi->ED_GetEdict(i);
        actors += e && !e->free && e->classname;
    }
    w.Int(actors);
    for (int i = 0; i < globals->maxActors; i++) {
        Edict *e = gi->ED_GetEdict(i);
        if (!e || e->free || !e->classname)
            continue;
        w.Text(e->classname);
        w.Text(e->targetname);
        w.Text(e->target);
        w.Text(e->think);
        w.Text(e->model);
        w.Text(e->texture);
        w.Text(e->normalmap);
        w.Vec(e->origin);
        w.Vec(e->angles);
        w.Vec(e->velocity);
        w.Vec(e->avelocity);
        w.Int(e->movetype);
        w.Int(e->solid);
        w.Float(e->collision_radius);
        w.Float(e->gravity);
        w.Float(e->friction);
        w.Float(e->health);
        // The engine runs a think whose time is set (above 0) and due.
        const bool thinks = e->nextthink > 0.000001f;
        w.Int(thinks);
        w.Float(thinks ? e->nextthink - globals->time : 0.0f);
        w.Int(e->flags);
        w.Int(e->iuser1);
        w.Int(e->iuser2);
        const ActorData *data = (const ActorData *)e->private_data;
        w.Float(data ? data->spawnTime - globals->time : 0.0f);
        w.Int(e->modeltype);
        w.Int(e->rendermode);
        for (int k = 0; k < 3; k++)
            w.Int(e->rendercolor[k]);
        w.Int(e->renderamt);
        w.Int(e->renderfx);
        w.Float(e->renderfx_start - globals->time);
        w.Float(e->scale);
        w.Int(e->effects);
    }
    uint8_t header[12];
    memcpy(header, SAVE_MAGIC, 4);
    Writer h;
    h.Int(SAVE_VERSION);
    h.Int(w.size);
    memcpy(header + 4, h.bytes, 8);
    return gi->FS_WriteFile(file, header, sizeof(header)) == (int)sizeof(header) &&
           (w.size == 0 || gi->FS_WriteFile(file, w.bytes, w.size) == w.size);
}

static void G_ReadText(Reader &r, char **field)
{
    gi->Mem_FreeString(field);
    *field = r.Copy();
}

// A think time read back: one due at once (or overdue) stays due in the first frame.
static float G_ThinkTime(bool thinks, float fromNow)
{
    if (!thinks)
        return 0.0f;
    float at = globals->time + (fromNow > 0 ? fromNow : 0.0f);
    return at > 0.000001f ? at : 0.00001f;
}

// The fields the class's spawn function set at creation are replaced by the saved ones.
static bool G_LoadActor(Reader &r, Edict *e, int32_t version)
{
    const bool relative = version != SAVE_VERSION_ABSOLUTE_TIMES;
    G_ReadText(r, &e->targetname);
    G_ReadText(r, &e->target);
    G_ReadText(r, &e->think);
    if (relative) {
        G_ReadText(r, &e->model);
        G_ReadText(r, &e->texture);
        G_ReadText(r, &e->normalmap);
    }
    r.Vec(e->origin);
    r.Vec(e->angles);
    r.Vec(e->velocity);
    r.Vec(e->avelocity);
    e->movetype = (uint8_t)r.Int();
    e->solid = (uint8_t)r.Int();
    e->collision_radius = r.Float();
    e->gravity = r.Float();
    e->friction = r.Float();
    e->health = r.Float();
    if (relative) {
        const bool thinks = r.Int() != 0;
        e->nextthink = G_ThinkTime(thinks, r.Float());
    } else {
        e->nextthink = r.Float();
    }
    e->flags = r.Int();
    e->iuser1 = r.Int();
    e->iuser2 = r.Int();
    float spawnTime = r.Float();
    if (relative)
        spawnTime += globals->time;
    if (ActorData *data = (ActorData *)e->private_data)
        data->spawnTime = spawnTime;
    if (relative) {
        e->modeltype = (uint8_t)r.Int();
        e->rendermode = (uint8_t)r.Int();
        for (int k = 0; k < 3; k++)
            e->rendercolor[k] = (uint8_t)r.Int();
        e->renderamt = (uint8_t)r.Int();
        e->renderfx = r.Int();
        e->renderfx_start = globals->time + r.Float();
        e->scale = r.Float();
        e->effects = r.Int();
    }
    return r.ok;
}

static bool G_LoadBlock(Reader &r, WorldDesc *world, int32_t version, void (*progress)(int))
{
    // The classes' spawn functions count their actors from the level's start.
    fallersCreated = 0;
    lightsCreated = 0;
    experience = r.Int();
    levelsEntered = r.Int();
    gi->Mem_FreeString(&globals->levelname);
    globals->levelname = r.Copy();
    for (int i = 0; i < WORLD_TEXTS; i++) {
        char **text = G_WorldTexts(world, i);
        gi->Mem_FreeString(text);
        *text = r.Copy();
    }
    world->defaultLayer = r.Int();
    world->height = r.Float();
    for (int i = 0; i < WORLD_VECS; i++)
        r.Vec(G_WorldVec(world, i));
    world->luminaryType = (uint8_t)r.Int();
    world->levelType = r.Int();
    int32_t plants = r.Int();
    if (!r.ok || plants < 0 || plants > 4096)
        return false;
    for (int32_t i = 0; i < plants; i++) {
        char *name = r.Copy(), *model = r.Copy(), *texture = r.Copy(), *texture2 = r.Copy();
        int32_t frames = r.Int();
        bool ok = r.ok && name && texture;
        if (ok)
            gi->Engine_AddVegetation(name, model, texture, texture2, frames);
        gi->Mem_FreeString(&name);
        gi->Mem_FreeString(&model);
        gi->Mem_FreeString(&texture);
        gi->Mem_FreeString(&texture2);
        if (!ok)
            return false;
    }
    int32_t count = r.Int();
    if (!r.ok || count < 0 || count > 1024)
        return false;
    for (int32_t i = 0; i < count; i++) {
        char *classname = r.Copy();
        Edict *e = classname ? gi->A_CreateActor(classname) : nullptr;
        gi->Mem_FreeString(&classname);
        if (!e || !G_LoadActor(r, e, version))
            return false;
        if (G_Is(e, KIND_PLAYER_START)) {
            const float eye[3] = {0, 0, 64};
            gi->Engine_SetView(e, eye);
        }
        if (progress)
            progress((i + 1) * 100 / count);
    }
    return r.ok && r.p == r.end;
}

static bool G_LoadGame(FsFile *file, WorldDesc *world, void (*progress)(int))
{
    uint8_t header[12];
    if (gi->FS_ReadFile(file, header, sizeof(header)) != (int)sizeof(header) || memcmp(header, SAVE_MAGIC, 4) != 0) {
        gi->Con_Printf("^1The saved game block is not one of this game\n");
        return false;
    }
    Reader h{header + 4, header + 12, true};
    int32_t version = h.Int(), size = h.Int();
    if ((version != SAVE_VERSION && version != SAVE_VERSION_ABSOLUTE_TIMES) || size < 0 || size > SAVE_MAX_BLOCK) {
        gi->Con_Printf("^1The saved game block is not one of this game\n");
        return false;
    }
    uint8_t *payload = (uint8_t *)malloc((size_t)size + 1);
    if (size > 0 && gi->FS_ReadFile(file, payload, size) != size) {
        free(payload);
        gi->Con_Printf("^1The saved game block is cut short\n");
        return false;
    }
    Reader r{payload, payload + size, true};
    bool loaded = G_LoadBlock(r, world, version, progress);
    free(payload);
    if (!loaded) {
        gi->Con_Printf("^1The saved game block is damaged\n");
        return false;
    }
    // The load stopped every sound, the music too.
    musicStarted = false;
    restartLoaded = true;
    return true;
}

static void G_LeaveLevel()
{
    gi->Con_Printf("sample game: leaving %s\n", globals->levelname ? globals->levelname : "no level");
}

static void G_EnterLevel()
{
    levelsEntered++;
    gi->Con_Printf("sample game: entered level %d\n", levelsEntered);
}

// The player looks around with the mouse: yaw and pitch, 0.2 degrees per pixel.
static void G_MouseInput(int dx, int dy)
{
    Edict *player = gi->A_FindByClassName(nullptr, "info_player_start");
    if (!player)
        return;
    player->angles[1] -= dx * 0.2f;
    player->angles[0] += dy * 0.2f;
    if (player->angles[0] > 89)
        player->angles[0] = 89;
    if (player->angles[0] < -89)
        player->angles[0] = -89;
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
    fallersCreated = 0;

    exports->pfnThink = G_Think;
    exports->pfnPrecache = G_Precache;
    exports->pfnSpawn = G_Spawn;
    exports->pfnTouch = G_Touch;
    exports->pfnUse = G_Use;
    exports->pfnKeyValue = G_KeyValue;
    exports->pfnRemoveActor = G_RemoveActor;
    exports->pfnSaveGame = G_SaveGame;
    exports->pfnLoadGame = G_LoadGame;
    exports->pfnClearLevel = G_ClearLevel;
    exports->pfnRegisterLevel = G_RegisterLevel;
    exports->pfnFrame = G_Frame;
    exports->pfnMouseInput = G_MouseInput;
    exports->pfnEdictFreed = G_EdictFreed;
    exports->pfnLeaveLevel = G_LeaveLevel;
    exports->pfnEnterLevel = G_EnterLevel;
    exports->pfnQueryPlayerStats = G_QueryPlayerStats;
    exports->pfnNotifyMessage = G_NotifyMessage;
    exports->pfnAddExperiencePoints = G_AddExperiencePoints;
    exports->pfnQueryPlayerTrait = G_QueryPlayerTrait;
    return 1;
}
