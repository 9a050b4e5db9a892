// Movement physics. Edicts are spheres (collision_radius around origin) that meet only each
// other: there is no world geometry to clip against.
#include "physics.h"
#include "binding.h"
#include "common.h"
#include "console.h"
#include "cvars.h"
#include "edict.h"
#include "edictdef.h"
#include "engine.h"
#include "gameapi.h"
#include "mathlib.h"
#include "sound/snd_main.h"
#include <cmath>
#include <cstdint>
#include <cstring>

#define PHYS_MAX_CLIP_PLANES 10
#define PHYS_MAX_SCANS 10
// Below this a radius, a speed or an angular speed counts as none.
#define PHYS_EPSILON 0.001f
// One move step per started 800 units per second, so a step never goes much further than
// the spheres it could pass through.
#define PHYS_STEP_PER_UNIT 0.00125f
// However fast an edict goes, a frame moves it in at most this many steps (64
// steps cover 51200 units per second at full resolution), so no velocity can
// stall the frame.
#define PHYS_MAX_STEPS 64

// The touched list of the current SV_ClipMove: a slot is on it when it carries the call's
// stamp, which spares clearing 1024 entries for every move step.
static uint32_t phys_touchedStamp[MAX_EDICTS];
static uint32_t phys_stamp;

static int Phys_EdictCount()
{
    return gv.maxActors > MAX_EDICTS ? MAX_EDICTS : gv.maxActors;
}

// The edict at a table index when it is in use, else null.
static Edict *Phys_InUse(int i)
{
    Edict *e = ED_GetEdict(i);
    return (e && !e->free) ? e : nullptr;
}

static const char *Phys_Name(const Edict *e)
{
    return e->classname ? e->classname : "";
}

static float Phys_Dot(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static void Phys_Cross(const float *a, const float *b, float *out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// All exponent bits set: not a number or infinite. Tested on the bits so that no compiler
// setting can assume the value away.
static bool Phys_IsBadFloat(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u;
}

static void Phys_Fly(Edict *e, float frametime)
{
    if (Vec_Length(e->avelocity) > PHYS_EPSILON)
        for (int k = 0; k < 3; k++)
            e->angles[k] += e->avelocity[k] * frametime;
    for (int k = 0; k < 3; k++)
        e->origin[k] += e->velocity[k] * frametime;
}

static void Phys_Step(Edict *e, float frametime)
{
    e->velocity[2] -= Cvar_GetValue("sv_gravity") * e->gravity * frametime;

    for (int k = 0; k < 3; k++) {
        if (Phys_IsBadFloat(e->velocity[k])) {
            Con_Printf("Got a NaN velocity on %s\n", Phys_Name(e));
            e->velocity[k] = 0.0f;
        }
        if (Phys_IsBadFloat(e->origin[k])) {
            Con_Printf("Got a NaN origin on %s\n", Phys_Name(e));
            e->origin[k] = 0.0f;
        }
    }
    float speed = Vec_Length(e->velocity);
    // A limit of 0 or below allows no speed at all; speed is then above it only
    // when it is above 0, so the scale never divides by zero.
    float maxVelocity = Cvar_GetValue("sv_maxvelocity");
    if (!(maxVelocity > 0.0f))
        maxVelocity = 0.0f;
    if (speed > maxVelocity) {
        float scale = maxVelocity / speed;
        for (int k = 0; k < 3; k++)
            e->velocity[k] *= scale;
        speed = maxVelocity;
    }

    if (Vec_Length(e->avelocity) > PHYS_EPSILON)
        for (int k = 0; k < 3; k++)
            e->angles[k] += e->avelocity[k] * frametime;

    if (speed <= PHYS_EPSILON)
        return;

    if (e->solid == SOLID_NOT) {
        for (int k = 0; k < 3; k++)
            e->origin[k] += e->velocity[k] * frametime;
    } else {
        // Bounded as a float: an infinite length must not reach the integer
        // conversion.
        float wanted = ceilf(Vec_Length(e->velocity) * PHYS_STEP_PER_UNIT);
        int steps = wanted < (float)PHYS_MAX_STEPS ? (int)wanted : PHYS_MAX_STEPS;
        if (steps < 1)
            steps = 1;
        float dt = frametime / (float)steps;
        for (int s = 0; s < steps; s++) {
            float move[3], out[3];
            for (int k = 0; k < 3; k++)
                move[k] = e->velocity[k] * dt;
            bool blocked = SV_ClipMove(e, move, true, out);
            for (int k = 0; k < 3; k++)
                e->origin[k] += out[k];
            // With no time passing (the frames right after a level start) there is no
            // velocity to derive from the move; dividing would leave a NaN.
            if (blocked && e->movetype == MOVETYPE_BOUNCE && dt > 0.0f)
                for (int k = 0; k < 3; k++)
                    e->velocity[k] = out[k] / dt;
        }
    }

    float stopSpeed = Cvar_GetValue("sv_stopspeed");
    speed = Vec_Length(e->velocity);
    float control = speed < stopSpeed ? stopSpeed : speed;
    float newSpeed = speed - control * Cvar_GetValue("sv_friction") * e->friction * frametime;
    if (newSpeed < 0.0f)
        newSpeed = 0.0f;
    // A bounce can stop the edict dead; there is nothing to scale then.
    if (speed > 0.0f) {
        float scale = newSpeed / speed;
        e->velocity[0] *= scale;
        e->velocity[1] *= scale;
    }
    if (newSpeed <= stopSpeed)
        e->velocity[0] = e->velocity[1] = e->velocity[2] = 0.0f;
}

void SV_RunEdict(Edict *e)
{
    if (!e)
        return;
    float frametime = gv.frametime;
    switch (e->movetype) {
    case MOVETYPE_NONE:
    case MOVETYPE_NOSOUND:
        break;
    case MOVETYPE_FLY:
        Phys_Fly(e, frametime);
        break;
    case MOVETYPE_STEP:
    case MOVETYPE_BOUNCE:
    case MOVETYPE_STEP_NOFREEZE:
        Phys_Step(e, frametime);
        break;
    default:
        Con_Printf("Unknown movetype %d for edict %d (%s)\n", e->movetype, e->index, Phys_Name(e));
        break;
    }
    memcpy(e->last_origin, e->origin, sizeof(e->last_origin));
    memcpy(e->last_angles, e->angles, sizeof(e->last_angles));
}

void SV_PhysicsFrame()
{
    for (int i = 0; i < Phys_EdictCount(); i++) {
        Edict *e = Phys_InUse(i);
        if (!e)
            continue;
        if ((e->flags & EDICT_FLAG_PARTIAL_FREEZE) && e->movetype != MOVETYPE_STEP_NOFREEZE &&
            gv.focus == FOCUS_GAME_PARTIAL)
            continue;
        SV_RunEdict(e);
        if (e->movetype != MOVETYPE_NOSOUND) {
            S_UpdateActorPosition(e->index, e->origin);
            S_UpdateActorVelocity(e->index, e->velocity);
        }
    }
}

static void Phys_TouchPair(Edict *a, Edict *b)
{
    if (a->solid != SOLID_NOT && gameExports.pfnTouch)
        gameExports.pfnTouch(a, b);
    if (b->solid != SOLID_NOT && gameExports.pfnTouch)
        gameExports.pfnTouch(b, a);
}

// True when the mover, after the move, would overlap other and is not moving away from it;
// plane (when given) then gets the unit vector from other's centre to the mover's destination.
static bool Phys_Overlap(const Edict *mover, const Edict *other, const float move[3], float plane[3])
{
    float apart[3], p[3];
    for (int k = 0; k < 3; k++)
        apart[k] = mover->origin[k] - other->origin[k];
    if (Phys_Dot(apart, move) > 0.0f)
        return false;
    for (int k = 0; k < 3; k++)
        p[k] = mover->origin[k] + move[k] - other->origin[k];
    float d = Vec_Normalize(p);
    if (d >= mover->collision_radius + other->collision_radius)
        return false;
    if (plane)
        memcpy(plane, p, sizeof(p));
    return true;
}

static void Phys_ClipVelocity(const float in[3], const float normal[3], float overbounce, float out[3])
{
    float backoff = Phys_Dot(in, normal) * overbounce;
    for (int k = 0; k < 3; k++) {
        out[k] = in[k] - normal[k] * backoff;
        if (out[k] > -0.1f && out[k] < 0.1f)
            out[k] = 0.0f;
    }
}

static void Phys_ClipToPlanes(const float initial[3], float move[3], float planes[][3], int numPlanes, bool bounce)
{
    float result[3];
    bool found = false;
    for (int i = 0; i < numPlanes && !found; i++) {
        Phys_ClipVelocity(move, planes[i], bounce ? 2.0f : 1.0f, result);
        found = true;
        for (int j = 0; j < numPlanes; j++)
            if (j != i && Phys_Dot(result, planes[j]) < 0.0f) {
                found = false;
                break;
            }
    }
    if (!found) {
        if (numPlanes != 2) {
            Con_Printf("clip velocity, numplanes == %i\n", numPlanes);
            move[0] = move[1] = move[2] = 0.0f;
            return;
        }
        // Along the crease of the two planes.
        float dir[3];
        Phys_Cross(planes[0], planes[1], dir);
        float d = Phys_Dot(dir, move);
        for (int k = 0; k < 3; k++)
            result[k] = dir[k] * d;
    }
    if (!bounce && Phys_Dot(result, initial) <= 0.0f)
        result[0] = result[1] = result[2] = 0.0f;
    memcpy(move, result, sizeof(result));
}

static bool Phys_IsTouched(int i)
{
    return phys_touchedStamp[i] == phys_stamp;
}

static void Phys_MarkTouched(int i)
{
    phys_touchedStamp[i] = phys_stamp;
}

bool SV_ClipMove(Edict *mover, float move[3], bool callTouch, float out[3])
{
    if (++phys_stamp == 0) {
        memset(phys_touchedStamp, 0, sizeof(phys_touchedStamp));
        phys_stamp = 1;
    }
    float planes[PHYS_MAX_CLIP_PLANES][3];
    int numPlanes = 0;
    bool blocked = false;

    if (mover->solid == SOLID_TRIGGER && !callTouch) {
        debug_printf("SV_ClipMove: called for trigger, but callTouch==false!\n");
        memcpy(out, move, 3 * sizeof(float));
        return false;
    }
    float initial[3];
    memcpy(initial, move, sizeof(initial));

    // The touch entry may move, free or spawn edicts: each is read when the scan reaches it.
    for (int scan = 0; scan < PHYS_MAX_SCANS; scan++) {
        bool rescan = false;
        for (int i = 0; i < Phys_EdictCount() && !rescan; i++) {
            Edict *other = Phys_InUse(i);
            if (!other || other->index == mover->index || other->solid == SOLID_NOT ||
                mover->collision_radius < PHYS_EPSILON)
                continue;
            if (mover->owner && mover->owner->index == other->index)
                continue;
            if (other->owner && other->owner->index == mover->index)
                continue;
            if (Phys_IsTouched(i))
                continue;
            if (other->solid == SOLID_TRIGGER) {
                if (callTouch && Phys_Overlap(mover, other, move, nullptr))
                    Phys_TouchPair(mover, other);
                Phys_MarkTouched(i);
            } else if (mover->solid == SOLID_TRIGGER) {
                if (Phys_Overlap(mover, other, move, nullptr))
                    Phys_TouchPair(mover, other);
                Phys_MarkTouched(i);
            } else if (Phys_Overlap(mover, other, move, planes[numPlanes])) {
                if (callTouch)
                    Phys_TouchPair(mover, other);
                Phys_MarkTouched(i);
                blocked = true;
                numPlanes++;
                Phys_ClipToPlanes(initial, move, planes, numPlanes, mover->movetype == MOVETYPE_BOUNCE);
                rescan = true;
            }
        }
        // One plane per scan, so the planes never outnumber the scans.
        if (!rescan || numPlanes == PHYS_MAX_CLIP_PLANES)
            break;
    }
    memcpy(out, move, 3 * sizeof(float));
    return blocked;
}

bool SV_TraceMove(const float start[3], const float end[3], const Edict *skip, TraceResult *out)
{
    float dir[3];
    for (int k = 0; k < 3; k++)
        dir[k] = end[k] - start[k];
    float length = Vec_Normalize(dir);

    float best = -1.0f, hitRadius = 0.0f;
    float hitPoint[3] = {}, hitNormal[3] = {};
    Edict *hit = nullptr;
    for (int i = 0; i < Phys_EdictCount(); i++) {
        Edict *e = Phys_InUse(i);
        if (!e || (skip && skip->index == e->index) || e->solid != SOLID_BBOX ||
            e->collision_radius < PHYS_EPSILON)
            continue;
        const float *c = e->origin;
        float r = e->collision_radius;
        float L[3] = {c[0] - start[0], c[1] - start[1], c[2] - start[2]};
        float L2 = Phys_Dot(L, L);
        // An earlier sphere at least as near wins, so ties keep the lower index.
        if (best >= 0.0f && best <= L2)
            continue;
        if (L2 > (length + r) * (length + r))
            continue;
        float perp[3];
        Phys_Cross(dir, L, perp);
        if (Vec_Length(perp) > r)
            continue;
        float along = Phys_Dot(L, dir);
        float h = along * along - L2 + r * r;
        if (h < 0.0f)
            continue;
        float t = along - sqrtf(h);
        if (t > length)
            continue;
        // A sphere wholly behind a start outside it lies on the line but not on the segment.
        if (t < 0.0f && L2 > r * r)
            continue;
        for (int k = 0; k < 3; k++) {
            hitPoint[k] = start[k] + dir[k] * t;
            hitNormal[k] = (hitPoint[k] - c[k]) / r;
        }
        best = L2;
        hit = e;
        hitRadius = r;
    }

    if (out) {
        memset(out, 0, sizeof(*out));
        out->fraction = 1.0f;
    }
    if (best < 0.0f)
        return false;
    if (out) {
        out->fraction = best / ((length + hitRadius) * (length + hitRadius));
        memcpy(out->endpos, hitPoint, sizeof(hitPoint));
        memcpy(out->normal, hitNormal, sizeof(hitNormal));
        out->ent = hit;
    }
    return true;
}
