// Particles: the ".vfx" parser, the pool and the systems, their simulation and their quads.
// Random values come from the engine's generator (mathlib, built into this library too),
// whose tick source a test can fix so that a simulation replays.
#include "r_particles.h"
#include "edictdef.h"
#include "filesystem.h"
#include "gl_state.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_math.h"
#include "r_textures.h"
#include <GL/gl.h>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Reads effect definitions into linked lists of particle types, then runs systems that take their
// records from one shared pool. R_InitParticles comes first, as it builds the cosine table and the
// pool. CreateParticleSystem reserves a system's full share of records at once, and from then on
// the system moves them between its own free and active lists. Each frame R_RunParticles ages the
// systems, links those with something to show into a draw list and sends their quads to the 3D
// batch. Particles keep pointers into their definition's types, so systems have to be cleared
// before a definition is freed.
static re_particle_t *r_particlePool;
// Stays 0 when there is no pool, so the searches and counts over the pool end at once.
static int r_particlePoolSize;
// One past the highest pool entry handed out since the last clear: every entry from here on
// is all zero bytes, so a clear needs to go no further (the pool is megabytes, mostly unused).
static int r_particlePoolTouched;
// A slot is taken while its inUse is set. Slots do not move, so the draw list can link them by
// pointer.
static re_particlesystem_t r_particleSystems[MAX_PARTICLE_SYSTEMS];
static re_particlesystem_t *r_particleDrawList;
// Indexed by whole degrees. The sine reads 90 entries further on, so an angle of 359 reaches entry
// 449.
static float r_cosTable[PARTICLE_COS_TABLE];
// Texture corners in the order in which R_DrawParticle builds its four quad corners.
static const float r_particleST[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// ---------------------------------------------------------------------------------------
// Angles and ranges

int R_WrapDegrees(float degrees)
{
    // NaN and infinities become 0, since converting them to int is undefined. The fmod that
    // follows brings a huge finite angle into int range as well.
    if (!std::isfinite(degrees))
        return 0;
    double d = std::fmod((double)degrees, 360.0);
    // The fraction is dropped before the sign is mended: 725.9 gives 5, and -30.7 gives -30 and
    // then 330. The result is 0 to 359, which is what the table lookups need.
    int a = (int)d; // truncation toward zero, as whole degrees
    a %= 360;
    if (a < 0)
        a += 360;
    return a;
}

// The index is not checked, so callers pass angles through R_WrapDegrees first.
float R_CosDegrees(int degrees)
{
    return r_cosTable[degrees];
}

// cos(a + 90) = -sin(a): the table's last 90 entries serve the sines.
float R_SinDegrees(int degrees)
{
    return -r_cosTable[degrees + 90];
}

// A fixed value draws nothing from the random generator. Turning a value into a range, or changing
// the order of evaluation, therefore shifts every later random value of a replayed simulation.
float R_EvalRange(const re_range_t *range)
{
    return range->isRange ? Com_RandomFloat(range->a, range->b) : range->a;
}

static void R_BuildCosTable()
{
    for (int i = 0; i < PARTICLE_COS_TABLE; i++)
        r_cosTable[i] = (float)std::cos(i * M_PI / 180.0);
}

// ---------------------------------------------------------------------------------------
// Definitions

static void R_SetRange(re_range_t *r, float v)
{
    // Both ends are set because some code reads b directly, such as the spray rate test in
    // R_UpdateParticle.
    r->a = r->b = v;
    r->given = 1;
    r->isRange = 0;
}

// Up to size - 1 characters of a name.
static void R_CopyName(char *to, size_t size, const char *from)
{
    size_t n = strlen(from);
    if (n > size - 1)
        n = size - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

// Finds a type by name without regard to case, or creates it with defaults. Creating on first
// mention lets a $spraytype, $overlaytype or $maintype name a block that comes later in the text;
// that block then fills in the same record. Names are compared after the cut to 31 characters, so
// two that differ only beyond that are one type.
static re_particletype_t *R_FindParticleType(re_particledef_t *def, const char *name)
{
    char key[32];
    R_CopyName(key, sizeof(key), name);
    for (re_particletype_t *t = def->types; t; t = t->next)
        if (!strcasecmp(t->name, key))
            return t;
    re_particletype_t *t = (re_particletype_t *)ri.Mem_Alloc(sizeof(re_particletype_t));
    // endSize and endFrame get no default below, so their given flag stays 0. R_InitParticleValues
    // then uses sizeDelta and framerate until the definition sets an end value.
    memset(t, 0, sizeof(*t));
    memcpy(t->name, key, sizeof(key));
    t->state = GLS_ADDITIVE;
    R_SetRange(&t->lifetime, 0);
    re_range_t *ones[] = {&t->startAlpha, &t->endAlpha,   &t->startRed,  &t->endRed,
                          &t->startGreen, &t->endGreen,   &t->startBlue, &t->endBlue};
    for (re_range_t *r : ones)
        R_SetRange(r, 1);
    R_SetRange(&t->startSize, 0);
    R_SetRange(&t->sizeDelta, 0);
    R_SetRange(&t->startFrame, 0);
    R_SetRange(&t->framerate, 0);
    // With the half turn added at spawn, 45 degrees makes a quad whose sides lie along the view's
    // axes.
    R_SetRange(&t->startAngle, 45);
    R_SetRange(&t->angleDelta, 0);
    re_range_t *zeros[] = {&t->sprayRate, &t->sprayForce, &t->sprayPitch,   &t->sprayYaw,
                           &t->gravity,   &t->windStrength, &t->windYaw, &t->drag};
    for (re_range_t *r : zeros)
        R_SetRange(r, 0);
    R_SetRange(&t->sprayCount, 1);
    t->next = def->types;
    def->types = t;
    return t;
}

// "a..b" is a range; anything else is one number.
static void R_ParseRange(const char *text, re_range_t *r)
{
    r->given = 1;
    const char *dots = strstr(text, "..");
    if (dots) {
        char left[256];
        size_t n = (size_t)(dots - text);
        memcpy(left, text, n);
        left[n] = 0;
        char *endA = nullptr, *endB = nullptr;
        float a = strtof(left, &endA);
        float b = strtof(dots + 2, &endB);
        // Both sides must be complete numbers: "1..3" gives 1 to 3, while "5.." or "1..3x" drops
        // to the single number below and gives 5 or 1.
        if (n > 0 && endA && *endA == 0 && endB != dots + 2 && *endB == 0) {
            r->a = a;
            r->b = b;
            r->isRange = 1;
            return;
        }
    }
    r->a = r->b = (float)atof(text);
    r->isRange = 0;
}

// Frees a sprite that a type owns; null is accepted.
static void R_FreeSprite(re_texture_t *t)
{
    if (!t)
        return;
    // A sprite that failed to load is a copy of the default texture and points at the default's
    // frame array. Equal first texture names reveal that, and the frames are then left alone,
    // because deleting them would take the default texture from everything else that draws with
    // it.
    bool shared = !t->frames || (r_defaultTexture.frames && t->frames[0] == r_defaultTexture.frames[0]);
    if (!shared) {
        glDeleteTextures(t->frameCount, t->frames);
        ri.Mem_Free(t->frames);
    }
    if (t->name)
        ri.Mem_FreeString(&t->name);
    ri.Mem_Free(t);
}

static void R_LoadParticleSprite(re_particletype_t *type, const char *value)
{
    char name[256];
    snprintf(name, sizeof(name), "%s", value);
    // The name is cut at its first dot, so "fx/smoke.tga" is loaded as "fx/smoke".
    char *dot = strchr(name, '.');
    if (dot)
        *dot = 0;
    // A repeated $sprite in one type replaces the earlier one, which has to be released first.
    R_FreeSprite(type->sprite);
    re_texture_t *t = (re_texture_t *)ri.Mem_Alloc(sizeof(re_texture_t));
    memset(t, 0, sizeof(*t));
    if (!R_LoadTexture(name, t, TEX_MIPMAP, nullptr, nullptr)) {
        if (t->name)
            ri.Mem_FreeString(&t->name);
        *t = r_defaultTexture;
        // The copied name still belongs to the default texture. Clearing it keeps R_FreeSprite
        // from releasing that string.
        t->name = nullptr;
    }
    type->sprite = t;
}

// Ties a keyword to a range by byte offset, so one loop can parse them all. The field must be a
// re_range_t, because R_ParseParticleType casts the address without a check.
struct re_rangekey_t {
    const char *keyword;
    size_t field; // offset of the range in the type
};

#define RANGE_KEY(kw, f) {kw, offsetof(re_particletype_t, f)}
static const re_rangekey_t r_rangeKeys[] = {
    RANGE_KEY("$gravity", gravity),       RANGE_KEY("$windyaw", windYaw),       RANGE_KEY("$windstrength", windStrength),
    RANGE_KEY("$drag", drag),             RANGE_KEY("$startalpha", startAlpha), RANGE_KEY("$endalpha", endAlpha),
    RANGE_KEY("$startred", startRed),     RANGE_KEY("$endred", endRed),         RANGE_KEY("$startgreen", startGreen),
    RANGE_KEY("$endgreen", endGreen),     RANGE_KEY("$startblue", startBlue),   RANGE_KEY("$endblue", endBlue),
    RANGE_KEY("$startsize", startSize),   RANGE_KEY("$sizedelta", sizeDelta),   RANGE_KEY("$endsize", endSize),
    RANGE_KEY("$startangle", startAngle), RANGE_KEY("$angledelta", angleDelta), RANGE_KEY("$startframe", startFrame),
    RANGE_KEY("$endframe", endFrame),     RANGE_KEY("$framerate", framerate),   RANGE_KEY("$lifetime", lifetime),
    RANGE_KEY("$sprayrate", sprayRate),   RANGE_KEY("$sprayforce", sprayForce), RANGE_KEY("$spraypitch", sprayPitch),
    RANGE_KEY("$sprayyaw", sprayYaw),     RANGE_KEY("$spraycount", sprayCount),
};
#undef RANGE_KEY

// Sets the blend state for a mode name, compared without regard to case. An unknown name changes
// nothing, which leaves a new type additive.
static void R_SetRenderMode(re_particletype_t *type, const char *mode)
{
    if (!strcasecmp(mode, "kRenderNormal"))
        type->state = 0;
    else if (!strcasecmp(mode, "kRenderTransAdd"))
        type->state = 0x10000000 | GLS_ADDITIVE;
    else if (!strcasecmp(mode, "kRenderTransAlpha"))
        type->state = 0x20000000;
    else if (!strcasecmp(mode, "kRenderTransTexture"))
        type->state = 0x10000000 | GLS_ALPHA;
    else if (!strcasecmp(mode, "kRenderTransColor")) {
        type->state = 0x10000000 | GLS_ALPHA;
        // Makes R_DrawParticle use the white texture in place of the sprite, so the quad shows the
        // particle's colour alone. The type still needs a sprite, or its layer is skipped.
        type->colorless = 1;
    } else if (!strcasecmp(mode, "kRenderTransEnvMult")) {
        type->state = 0x10000000 | GLS_ADDITIVE;
        // The colour is then multiplied by the view's diffuse light instead of the overbright
        // scale.
        type->lightTinted = 1;
    }
}

// One "$type" block up to its "}"; returns where parsing goes on.
static const char *R_ParseParticleType(re_particledef_t *def, re_particletype_t *type, const char *pos)
{
    char token[256], value[256];
    int line = 0;
    // Tells a type that has its own block from one that was merely mentioned and holds just the
    // defaults.
    type->defined = 1;
    while (pos) {
        pos = FS_ParseFile(pos, token, &line);
        if (!pos || !strcmp(token, "}"))
            break;
        // Takes three numbers, unlike the other keywords, which take one. Text that ends early
        // leaves the remaining components as they were.
        if (!strcasecmp(token, "$offset")) {
            for (int i = 0; i < 3 && pos; i++) {
                pos = FS_ParseFile(pos, value, &line);
                if (pos)
                    type->offset[i] = (float)atof(value);
            }
            continue;
        }
        bool known = false;
        for (const re_rangekey_t &k : r_rangeKeys) {
            if (!strcasecmp(token, k.keyword)) {
                known = true;
                pos = FS_ParseFile(pos, value, &line);
                // The stored offset leads back to the range inside this type.
                if (pos)
                    R_ParseRange(value, (re_range_t *)((char *)type + k.field));
                break;
            }
        }
        if (known)
            continue;
        if (!strcasecmp(token, "$sprite") || !strcasecmp(token, "$spraytype") || !strcasecmp(token, "$overlaytype") ||
            !strcasecmp(token, "$rendermode") || !strcasecmp(token, "$align")) {
            pos = FS_ParseFile(pos, value, &line);
            if (!pos)
                break;
            if (!strcasecmp(token, "$sprite"))
                R_LoadParticleSprite(type, value);
            else if (!strcasecmp(token, "$spraytype"))
                type->sprayType = R_FindParticleType(def, value);
            else if (!strcasecmp(token, "$overlaytype"))
                type->overlayType = R_FindParticleType(def, value);
            else if (!strcasecmp(token, "$rendermode"))
                R_SetRenderMode(type, value);
            else if (!strcasecmp(value, "velocity"))
                type->align = PARTICLE_ALIGN_VELOCITY;
            else {
                if (strcasecmp(value, "view"))
                    ri.Con_Printf("Parse error: unknown align type \"%s\"\n", value);
                type->align = PARTICLE_ALIGN_VIEW;
            }
            continue;
        }
        // Just the keyword is skipped. A value after it is read as the next keyword and reported
        // too.
        ri.Con_Printf("Parse error: unknown token \"%s\"\n", token);
    }
    return pos;
}

bool R_LoadParticles(const char *name, re_particledef_t *def)
{
    char path[300];
    snprintf(path, sizeof(path), "particles/%s.vfx", name);
    ri.Con_Printf("Loading: \"%s\"\n", path);
    // Reset before the file is opened, so that after a failed load CreateParticleSystem refuses
    // the definition by its count of 0.
    def->particlesPerSystem = 0;
    int length = 0;
    char *text = (char *)FS_LoadFile(path, &length);
    if (!text) {
        ri.Con_Printf("^3Cannot load particles: \"%s\"\n", path);
        return false;
    }
    // A private copy with its terminator: the parser reads up to a 0.
    char *buffer = (char *)ri.Mem_Alloc((unsigned)length + 1);
    memcpy(buffer, text, (size_t)length);
    buffer[length] = 0;
    FS_FreeFile(text);

    // Holds the name from $type until its brace opens. The size matches the key in
    // R_FindParticleType, so both cut a long name at the same place.
    char token[256], pending[32] = "";
    int line = 0;
    const char *pos = buffer;
    while (pos) {
        pos = FS_ParseFile(pos, token, &line);
        if (!pos)
            break;
        if (!strcasecmp(token, "$particles")) {
            pos = FS_ParseFile(pos, token, &line);
            if (pos)
                def->particlesPerSystem = atoi(token);
        } else if (!strcasecmp(token, "$maintype")) {
            pos = FS_ParseFile(pos, token, &line);
            if (pos)
                def->mainType = R_FindParticleType(def, token);
        } else if (!strcasecmp(token, "$type")) {
            pos = FS_ParseFile(pos, token, &line);
            if (pos)
                R_CopyName(pending, sizeof(pending), token);
        } else if (!strcmp(token, "{")) {
            // A block without a name has no type to fill, so this is a fatal error and not a
            // message. The buffer is released first because Sys_Error may not come back.
            if (!pending[0]) {
                ri.Mem_Free(buffer);
                ri.Sys_Error("Error parsing \"%s\": missing $type before {\n", path);
                return false;
            }
            re_particletype_t *type = R_FindParticleType(def, pending);
            // Each name serves one block; a second brace without a new $type is an error again.
            pending[0] = 0;
            pos = R_ParseParticleType(def, type, pos);
        }
    }
    ri.Mem_Free(buffer);
    return true;
}

// Spray and overlay types are members of this same list, so one walk along next frees each type
// once without following those links.
void R_FreeParticleDef(re_particledef_t *def)
{
    re_particletype_t *t = def->types;
    while (t) {
        re_particletype_t *next = t->next;
        R_FreeSprite(t->sprite);
        ri.Mem_Free(t);
        t = next;
    }
    def->types = nullptr;
    def->mainType = nullptr;
    def->particlesPerSystem = 0;
}

// ---------------------------------------------------------------------------------------
// Pool and systems

void R_InitParticles()
{
    R_BuildCosTable();
    // A repeated call keeps the existing pool and its size, even if r_maxParticles has changed
    // since.
    if (r_particlePool)
        return;
    int n = r_maxParticles ? r_maxParticles->integer : 10000;
    if (n < 1) {
        n = 10000;
        ri.Cvar_ForceSetInteger("r_maxParticles", n);
    }
    // The allocator takes a 32-bit size: a pool past it is refused, not wrapped into a small
    // block. Without a pool every system is refused as an exhausted one would be.
    const uint64_t bytes = (uint64_t)sizeof(re_particle_t) * (uint64_t)n;
    // The new pool is zeroed already, so a touched count of 0 lets R_ClearParticles below reset
    // the systems without writing over the pool.
    r_particlePoolTouched = 0;
    if (bytes > UINT_MAX) {
        ri.Con_Printf("^3r_maxParticles %d: a pool of %llu bytes cannot be allocated\n", n, (unsigned long long)bytes);
        r_particlePoolSize = 0;
        R_ClearParticles();
        return;
    }
    r_particlePoolSize = n;
    // Mem_Alloc hands out zeroed memory: the whole pool starts cleared.
    r_particlePool = (re_particle_t *)ri.Mem_Alloc((unsigned)bytes);
    R_ClearParticles();
}

void R_ShutdownParticles()
{
    if (r_particlePool)
        ri.Mem_Free(r_particlePool);
    r_particlePool = nullptr;
    r_particlePoolSize = 0;
    r_particlePoolTouched = 0;
    memset(r_particleSystems, 0, sizeof(r_particleSystems));
    r_particleDrawList = nullptr;
}

// Drops all systems and particles at once but keeps the pool. The draw list has to go too, since
// R_RunParticles may draw it again without rebuilding it.
void R_ClearParticles()
{
    if (r_particlePool)
        memset(r_particlePool, 0, sizeof(re_particle_t) * (size_t)r_particlePoolTouched);
    r_particlePoolTouched = 0;
    memset(r_particleSystems, 0, sizeof(r_particleSystems));
    r_particleDrawList = nullptr;
}

// Walks chainNext, which links every record the system reserved, whether it is active or free at
// the moment. Clearing inUse is enough to give a record back, because CreateParticleSystem zeroes
// it before the next use. The memset frees the slot itself.
static void R_ReleaseSystem(re_particlesystem_t *s)
{
    for (re_particle_t *p = s->chain; p; p = p->chainNext)
        p->inUse = 0;
    memset(s, 0, sizeof(*s));
}

// Starts a system, or returns false with nothing reserved. Origin, direction and jitter may be
// null. The reservation is all or nothing: a definition of 40 particles with 39 records left in
// the pool fails and gives the 39 back.
bool CreateParticleSystem(Edict *owner, int visibilityBit, int attachment, const float *origin, const float *direction,
                          float lifetime, float cullRadius, const float *jitter, int16_t particle)
{
    re_particledef_t *def = R_GetParticleByHandle((re_handle_t)particle);
    re_particlesystem_t *s = nullptr;
    for (re_particlesystem_t &c : r_particleSystems)
        if (!c.inUse) {
            s = &c;
            break;
        }
    if (!s) {
        ri.Con_Printf("^1Failed to allocate free particle system (\"%s\")\n", def->name ? def->name : "");
        return false;
    }
    if (def->particlesPerSystem < 1) {
        ri.Con_Printf("^1Particle system was not loaded\n");
        return false;
    }
    memset(s, 0, sizeof(*s));
    s->inUse = 1;
    // -1 stands for no limit: the system does not time out and is not culled.
    s->dieTime = s->lifetime = s->cullRadius = -1;
    s->attachment = -1;
    s->definition = def;
    // The cursor only moves forward, since the records behind it are in use. All reservations of
    // one call together thus cost one pass over the pool at most.
    int cursor = 0;
    for (int i = 0; i < def->particlesPerSystem; i++) {
        while (cursor < r_particlePoolSize && r_particlePool[cursor].inUse)
            cursor++;
        if (cursor >= r_particlePoolSize) {
            ri.Con_Printf("^1Failed to allocate %d free particles\n", def->particlesPerSystem - i);
            ri.Con_Printf("^1Couldn't allocate particles (\"%s\")\n", def->name ? def->name : "");
            R_ReleaseSystem(s);
            return false;
        }
        re_particle_t *p = &r_particlePool[cursor];
        // Must cover every record handed out, or R_ClearParticles would leave this one marked as
        // in use.
        if (cursor >= r_particlePoolTouched)
            r_particlePoolTouched = cursor + 1;
        memset(p, 0, sizeof(*p));
        p->inUse = 1;
        // The record joins two lists. The chain stays fixed until release, while next moves it
        // between the free and active lists.
        p->chainNext = s->chain;
        s->chain = p;
        p->next = s->freeList;
        s->freeList = p;
    }
    s->owner = owner;
    // Bit 3 gives mask 8. A negative bit gives an empty mask, which matches no effects, so a
    // system with an owner stays hidden.
    s->visibilityMask = visibilityBit < 0 ? 0 : 1u << (visibilityBit & 31);
    // Valid attachments are 0 to 7. Anything above falls back to -1, which means the owner's
    // origin.
    if (attachment > 7) {
        ri.Con_Printf("CreateParticleSystem: bad attachment %d\n", attachment);
        attachment = -1;
    }
    s->attachment = attachment;
    if (origin)
        memcpy(s->origin, origin, sizeof(s->origin));
    if (direction)
        memcpy(s->direction, direction, sizeof(s->direction));
    if (cullRadius > 0)
        s->cullRadius = cullRadius;
    if (lifetime > 0) {
        s->lifetime = lifetime;
        s->dieTime = r_frame.time + lifetime;
    }
    if (jitter) {
        memcpy(s->jitter, jitter, sizeof(s->jitter));
        s->hasJitter = 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Simulation

static void R_OwnerPoint(const Edict *owner, int attachment, float out[3])
{
    const float *from = attachment < 0 ? owner->origin : owner->attachments[attachment];
    memcpy(out, from, sizeof(float) * 3);
}

// A rate toward an end value over the lifetime; a lifetime of 0 gives no change.
static float R_RateOver(float from, float to, float lifetime)
{
    // Also avoids a division by zero. Fading from 1 to 0 over 2 seconds gives -0.5 per second.
    if (lifetime == 0)
        return 0;
    return (to - from) / lifetime;
}

// Sets the position of a particle and of the overlay layers drawn with it.
static void R_SetParticleOrigin(re_particle_t *p, const float origin[3])
{
    for (; p; p = p->overlay)
        memcpy(p->origin, origin, sizeof(p->origin));
}

static void R_SetParticleLifetime(re_particle_t *p, float lifetime)
{
    for (; p; p = p->overlay)
        p->lifetime = lifetime;
}

// The values a layer evaluates once its overlay layers exist (the ranges are drawn in this
// order, innermost layer first).
static void R_InitParticleValues(re_particle_t *p)
{
    const re_particletype_t *type = p->type;
    // The first spray becomes due once the age passes 0.01 seconds.
    p->nextSpray = 0.01f;
    float L = p->lifetime;
    p->size = R_EvalRange(&type->startSize);
    // A given end size wins over $sizedelta. Going from 2 to 6 over a lifetime of 4 grows by 1 per
    // second.
    p->sizeRate = type->endSize.given ? R_RateOver(p->size, R_EvalRange(&type->endSize), L)
                                      : R_EvalRange(&type->sizeDelta);
    p->frame = R_EvalRange(&type->startFrame);
    p->frameRate = type->endFrame.given ? R_RateOver(p->frame, R_EvalRange(&type->endFrame), L)
                                        : R_EvalRange(&type->framerate);
    p->alpha = R_EvalRange(&type->startAlpha);
    p->alphaRate = R_RateOver(p->alpha, R_EvalRange(&type->endAlpha), L);
    const re_range_t *starts[3] = {&type->startRed, &type->startGreen, &type->startBlue};
    const re_range_t *ends[3] = {&type->endRed, &type->endGreen, &type->endBlue};
    for (int i = 0; i < 3; i++) {
        p->color[i] = R_EvalRange(starts[i]);
        p->colorRate[i] = R_RateOver(p->color[i], R_EvalRange(ends[i]), L);
    }
    // The added half turn makes the default of 45 degrees 225.
    p->angle = (float)R_WrapDegrees(R_EvalRange(&type->startAngle) + 180);
    p->angleRate = R_EvalRange(&type->angleDelta);
    p->drag = R_EvalRange(&type->drag);
    float strength = R_EvalRange(&type->windStrength);
    int yaw = R_WrapDegrees(R_EvalRange(&type->windYaw));
    // Yaw turns clockwise seen from +Z: 0 blows along +X and 90 along -Y.
    p->wind[0] = R_CosDegrees(yaw) * strength;
    p->wind[1] = -R_SinDegrees(yaw) * strength;
    p->wind[2] = 0;
    memcpy(p->offset, type->offset, sizeof(p->offset));
}

// Every layer takes its overlay from the system's free list, so a chain of overlays (a type
// that is its own overlay takes every free record) ends with the free records: the layers are
// set up one after the other down the chain, then their values back up it.
static void R_InitParticle(re_particlesystem_t *s, re_particle_t *p, re_particletype_t *type)
{
    // Records from the free list keep their old contents. The walk back up the layers ends at this
    // null, so a stale parent would lead it into another particle.
    p->overlayParent = nullptr;
    re_particle_t *layer = p;
    for (;;) {
        layer->type = type;
        layer->owner = nullptr;
        layer->attachment = -1;
        layer->overlay = nullptr;
        memset(layer->angles, 0, sizeof(layer->angles));
        memset(layer->velocity, 0, sizeof(layer->velocity));
        layer->acceleration[0] = layer->acceleration[1] = 0;
        layer->acceleration[2] = R_EvalRange(&type->gravity);
        // Running out of records is no failure; the particle just gets fewer layers.
        re_particle_t *o = type->overlayType ? s->freeList : nullptr;
        if (!o)
            break;
        s->freeList = o->next;
        o->next = s->active;
        s->active = o;
        // Age and lifetime are shared before the values are evaluated, so the layers' rates span
        // the same time and they expire together.
        o->age = layer->age;
        o->lifetime = layer->lifetime;
        memcpy(o->origin, layer->origin, sizeof(o->origin));
        o->overlayParent = layer;
        layer->overlay = o;
        layer = o;
        type = type->overlayType;
    }
    for (; layer; layer = layer->overlayParent)
        R_InitParticleValues(layer);
}

// Moves a record from the free list to the head of the active list, or returns null when the
// system's share is used up. The pool itself is not searched here.
static re_particle_t *R_SpawnParticle(re_particlesystem_t *s, re_particletype_t *type)
{
    re_particle_t *p = s->freeList;
    if (!p)
        return nullptr;
    s->freeList = p->next;
    p->next = s->active;
    s->active = p;
    p->age = 0;
    p->lifetime = R_EvalRange(&type->lifetime);
    R_InitParticle(s, p, type);
    return p;
}

// Advances one particle by a frame and returns false once it should die. Both false returns come
// before any spraying, which R_UpdateParticleSystem relies on when it unlinks.
static bool R_UpdateParticle(re_particlesystem_t *s, re_particle_t *p)
{
    float ft = r_frame.frameTime;
    p->age += ft;
    // A negative lifetime does not expire, as with the main particle of a system without a time
    // limit.
    if (p->lifetime >= 0 && p->age > p->lifetime)
        return false;
    if (!p->owner) {
        // Drag pulls the velocity toward the wind, not toward rest. With drag 2, no wind and a
        // 0.05 second frame, a speed of 10 drops to 9.
        if (p->drag != 0)
            for (int i = 0; i < 3; i++)
                p->velocity[i] -= ft * p->drag * (p->velocity[i] - p->wind[i]);
        for (int i = 0; i < 3; i++) {
            p->velocity[i] += ft * p->acceleration[i];
            p->origin[i] += ft * p->velocity[i];
        }
    } else {
        // A particle tied to an owner follows it and has no motion of its own. It dies when the
        // owner's effects lose the bit, and the system spawns a new main particle once the bit is
        // back.
        if (!(s->visibilityMask & (uint32_t)p->owner->effects))
            return false;
        R_OwnerPoint(p->owner, p->attachment, p->origin);
        memcpy(p->angles, p->owner->angles, sizeof(p->angles));
    }
    re_particletype_t *type = p->type;
    if (p->nextSpray > 0.001f && p->nextSpray < p->age && type->sprayRate.b > 0.001f && type->sprayType) {
        float rate = R_EvalRange(&type->sprayRate);
        // The next spray is timed from the current age, so there is at most one per frame and
        // missed ones are not made up. A rate of 100 at 50 frames per second gives 50 sprays, and
        // more particles then need $spraycount.
        p->nextSpray = rate <= 0 ? p->age : p->age + 1.0f / rate;
        float countValue = R_EvalRange(&type->sprayCount);
        // Huge or non-finite counts are caught before the conversion, which would overflow an int.
        // They become 1, as does 0.5.
        int count = std::isfinite(countValue) && countValue < 1e6f ? (int)countValue : 1;
        if (count < 1)
            count = 1;
        for (int n = 0; n < count; n++) {
            re_particle_t *c = R_SpawnParticle(s, type->sprayType);
            if (!c)
                break;
            float at[3];
            memcpy(at, p->origin, sizeof(at));
            if (s->hasJitter)
                for (int i = 0; i < 3; i++)
                    at[i] += Com_RandomFloat(-s->jitter[i], s->jitter[i]);
            // Done after the spawn so that the jittered position reaches the overlay layers as
            // well.
            R_SetParticleOrigin(c, at);
            memcpy(c->velocity, p->velocity, sizeof(c->velocity));
            float force = R_EvalRange(&type->sprayForce);
            if (force != 0) {
                // Sprays are aimed relative to the parent's angles, which for the main particle
                // are the owner's angles or, without an owner, the system's direction. Pitch 0 and
                // yaw 0 push along +X, and pitch 90 pushes along +Z.
                int pitch = R_WrapDegrees(R_EvalRange(&type->sprayPitch) + p->angles[0]);
                int yaw = R_WrapDegrees(R_EvalRange(&type->sprayYaw) - p->angles[2]);
                float cp = R_CosDegrees(pitch);
                c->velocity[0] += R_CosDegrees(yaw) * cp * force;
                c->velocity[1] += -R_SinDegrees(yaw) * cp * force;
                c->velocity[2] += R_SinDegrees(pitch) * force;
            }
        }
    }
    // These values run on without limits. R_DrawParticle skips a size or alpha that has dropped to
    // zero and restarts a frame that is out of range.
    p->size += ft * p->sizeRate;
    p->alpha += ft * p->alphaRate;
    for (int i = 0; i < 3; i++)
        p->color[i] += ft * p->colorRate[i];
    p->frame += ft * p->frameRate;
    if (p->angleRate != 0) {
        float a = p->angle + ft * p->angleRate;
        if (!std::isfinite(a))
            a = 0;
        a = (float)std::fmod((double)a, 360.0);
        if (a < 0)
            a += 360;
        p->angle = a;
    }
    return true;
}

// Unlinks a dead particle from its overlay relations; its overlay dies with it.
static void R_KillParticleLinks(re_particle_t *p)
{
    if (p->overlayParent) {
        p->overlayParent->overlay = nullptr;
        p->overlayParent = nullptr;
    }
    if (p->overlay) {
        p->overlay->overlayParent = nullptr;
        // Age 1 past lifetime 0 makes the overlay fail its next update, which also returns it to
        // the free list. It cannot be moved there here, because the caller is walking the active
        // list.
        p->overlay->lifetime = 0;
        p->overlay->age = 1;
        p->overlay = nullptr;
    }
}

static bool R_OwnerGone(const Edict *owner)
{
    return owner && (owner->free || (owner->flags & 1));
}

// Runs one system for a frame and returns false when its slot can be released. A dying system
// spawns no new main particle but stays until its last particles are gone.
static bool R_UpdateParticleSystem(re_particlesystem_t *s)
{
    bool dying = (s->dieTime > 0 && s->dieTime < r_frame.time) || R_OwnerGone(s->owner);
    if (dying) {
        if (!s->active)
            return false;
        // Just the main particle is cut short; what it has sprayed lives out its own lifetime.
        if (s->main)
            R_SetParticleLifetime(s->main, 0.001f);
        // Keeps the system dying in the following frames, since the owner that may have caused it
        // is forgotten below.
        s->dieTime = 0.001f;
        if (s->owner) {
            // The entity may be gone or reused by the next frame, so neither the system nor its
            // main particle may keep the pointer.
            s->owner = nullptr;
            if (s->main)
                s->main->owner = nullptr;
        }
    }
    bool hidden = s->owner && !(s->visibilityMask & (uint32_t)s->owner->effects);
    if (s->owner) {
        // A hidden system with particles left goes on, so that those can finish.
        if (hidden && !s->active) {
            s->liveCount = 0;
            return true;
        }
        R_OwnerPoint(s->owner, s->attachment, s->origin);
    }
    // A busy system out of view is not simulated. With 40 particles per system this needs 21 alive
    // at the last update. The count is kept, so the system stays paused until its sphere is in
    // view again. A dying one is released at once.
    if (s->liveCount > s->definition->particlesPerSystem / 2 && s->cullRadius > 0 &&
        !R_SphereInFrustum(s->origin, s->cullRadius))
        return !dying;
    s->liveCount = 0;
    if (!s->main && !dying && !hidden && s->definition->mainType) {
        re_particle_t *m = R_SpawnParticle(s, s->definition->mainType);
        if (m) {
            m->owner = s->owner;
            m->attachment = s->attachment;
            R_SetParticleOrigin(m, s->origin);
            memcpy(m->angles, s->direction, sizeof(m->angles));
            memset(m->velocity, 0, sizeof(m->velocity));
            // The rates were already worked out from the type's own $lifetime at spawn. This
            // changes when the main particle and its overlays die, not how fast they fade or grow.
            R_SetParticleLifetime(m, s->lifetime);
            s->main = m;
        }
    }
    // The walk holds the address of the link, so the first entry and later ones unlink alike.
    // Sprayed particles are put at the head, behind the walk, and get their first update in the
    // next frame.
    re_particle_t **link = &s->active;
    while (*link) {
        re_particle_t *p = *link;
        if (R_UpdateParticle(s, p)) {
            s->liveCount++;
            link = &p->next;
            continue;
        }
        R_KillParticleLinks(p);
        *link = p->next;
        p->next = s->freeList;
        s->freeList = p;
        // Without this the system would keep a recycled record as its main particle and not spawn
        // another.
        if (s->main == p)
            s->main = nullptr;
    }
    if (!s->active)
        return !dying;
    s->drawn = 1;
    return true;
}

// ---------------------------------------------------------------------------------------
// Drawing

static void R_DrawParticle(re_particle_t *p, const re_view_t *view)
{
    // Skips the whole quad. The overlay layers drawn with this particle share its corners, so
    // their own sizes do not count here.
    if (p->size <= 0.00001f)
        return;
    float centre[3], U[3], R[3];
    for (int i = 0; i < 3; i++)
        centre[i] = p->origin[i] + p->offset[i];
    int a = R_WrapDegrees(p->angle);
    // Size is half the diagonal. At 225 degrees c is -0.707 and s is 0.707 times the size, which
    // puts corner 0 at the upper right of a square with sides of 1.414 times the size.
    float c = p->size * R_CosDegrees(a), s = -p->size * R_SinDegrees(a);
    // U runs along the flight direction and R is perpendicular to both it and the view direction,
    // so the quad stretches along its path and still faces the viewer.
    if (p->type->align == PARTICLE_ALIGN_VELOCITY) {
        memcpy(U, p->velocity, sizeof(U));
        Vec_Normalize(U);
        const float *f = view->forward;
        R[0] = f[1] * U[2] - f[2] * U[1];
        R[1] = f[2] * U[0] - f[0] * U[2];
        R[2] = f[0] * U[1] - f[1] * U[0];
        Vec_Normalize(R);
    } else {
        memcpy(U, view->up, sizeof(U));
        memcpy(R, view->right, sizeof(R));
    }
    float corners[4][3];
    for (int i = 0; i < 3; i++) {
        corners[0][i] = centre[i] + U[i] * s - R[i] * c;
        corners[1][i] = centre[i] + U[i] * c + R[i] * s;
        corners[2][i] = centre[i] - U[i] * s + R[i] * c;
        corners[3][i] = centre[i] - U[i] * c - R[i] * s;
    }
    cRenderBatch *b = RB_Get3DBatch();
    float scale = r_gammaState.overbrightScale;
    // An overlay drawn on its own is its own quad alone: its head draws the chain below it, and
    // every layer drawing the rest again made a long chain (a type that is its own overlay
    // takes the whole pool) cost the square of its length each frame.
    for (re_particle_t *layer = p; layer; layer = p->overlayParent ? nullptr : layer->overlay) {
        const re_particletype_t *type = layer->type;
        if (!type->sprite || layer->alpha <= 0)
            continue;
        const re_texture_t *tex = type->colorless ? &r_whiteTexture : type->sprite;
        // Past the last frame (or before the first, at a negative rate) it starts over.
        if (!(layer->frame >= 0 && layer->frame < (float)tex->frameCount))
            layer->frame = 0;
        int frame = (int)std::floor(layer->frame);
        unsigned name = tex->frames ? tex->frames[frame] : 0;
        float rgba[4];
        for (int i = 0; i < 3; i++) {
            rgba[i] = layer->color[i] * scale;
            if (type->lightTinted)
                rgba[i] = layer->color[i] * view->lightDiffuse[i];
        }
        rgba[3] = layer->alpha;
        b->SetTexture(name);
        b->SetState(type->state);
        b->Begin(GL_QUADS);
        for (int i = 0; i < 4; i++) {
            b->Color4fv(rgba);
            b->TexCoord2fv(r_particleST[i]);
            b->Vertex3fv(corners[i]);
        }
    }
}

void R_RunParticles()
{
    // With focus 1 or 2 the systems are not advanced, and the draw list of the last simulated
    // frame is drawn again.
    if (r_frame.focus != 1 && r_frame.focus != 2) {
        r_particleDrawList = nullptr;
        for (re_particlesystem_t &s : r_particleSystems) {
            if (!s.inUse)
                continue;
            s.drawn = 0;
            if (!R_UpdateParticleSystem(&s)) {
                R_ReleaseSystem(&s);
                continue;
            }
            if (s.drawn) {
                s.drawNext = r_particleDrawList;
                r_particleDrawList = &s;
            }
        }
    }
    if (r_particleDebug && r_particleDebug->integer)
        ri.Con_PrintfNoRedraw("Particle systems: %d/%d; particles: %d/%d\n", R_ParticleSystemsInUse(),
                              MAX_PARTICLE_SYSTEMS, R_ParticlesInUse(), r_particlePoolSize);
    // Tested after the simulation, so effects keep their timing while drawing is switched off.
    if (!r_drawParicles || !r_drawParicles->integer)
        return;
    const re_view_t *view = rb.View();
    cRenderBatch *b = RB_Get3DBatch();
    for (re_particlesystem_t *s = r_particleDrawList; s; s = s->drawNext) {
        if (!s->drawn)
            continue;
        // Decides which systems also go to the bloom pass: those without an owner, those on an
        // attachment, and those whose owner has one of the top two effects bits set.
        bool bloom = !s->owner || s->attachment >= 0 || (s->owner->effects & (int32_t)0xC0000000);
        b->SetPass(bloom ? BATCH_PASS_MAIN | BATCH_PASS_BLOOM : BATCH_PASS_MAIN);
        for (re_particle_t *p = s->active; p; p = p->next)
            R_DrawParticle(p, view);
    }
    GL_CheckError("R_RunParticles");
}

// Returns the whole array of MAX_PARTICLE_SYSTEMS slots, free ones included, so a caller has to
// test inUse.
re_particlesystem_t *R_ParticleSystems()
{
    return r_particleSystems;
}

// Counts by scanning the whole pool, so it suits debug output more than frequent calls. Records
// waiting on a system's free list count as in use.
int R_ParticlesInUse()
{
    int n = 0;
    for (int i = 0; i < r_particlePoolSize; i++)
        n += r_particlePool[i].inUse ? 1 : 0;
    return n;
}

int R_ParticlePoolSize()
{
    return r_particlePoolSize;
}

int R_ParticleSystemsInUse()
{
    int n = 0;
    for (const re_particlesystem_t &s : r_particleSystems)
        n += s.inUse ? 1 : 0;
    return n;
}
