// Channels and spatialisation: 64 one-shot and 64 looping channels, the actor table and the
// listener, and each channel's volume on each output speaker.
#include "common.h"
#include "console.h"
#include "mathlib.h"
#include "mem.h"
#include "snd_local.h"
#include <cmath>
#include <cstring>

// Decides which sounds play and how loud each is on every speaker. StartSound fills one-shot
// channels from a free list, while looping sounds live in the actor table and AddLoopSounds
// rebuilds their channels from it on each call. Respatialize takes the listener's placement, sets
// the one-shot volumes and then runs that rebuild. UpdateChannels gives new one-shots their start
// sample and frees finished ones. ClearChannels builds the free list, so it must run before the
// first StartSound.
struct Actor {
    // Zero until UpdateActorPosition is called; AddLoopSounds skips the actor until then.
    uint8_t positionValid;
    float origin[3];
    float velocity[3];
    // Owned copy of the name. It outlives loopSound, so the sound can be looked up again after
    // ClearChannels(false).
    char *loopName;
    Sound *loopSound;
    uint8_t looping;
    float loopPitch;
    // Playback state is kept here and loop channels only point to it, so a loop carries on when
    // its channel is rebuilt, even in another slot.
    int loopPosition;
    float loopLastRate;
    SoundSeek loopSeek;
    uint8_t velocityValid;
    int loopVolume;
    float loopAttenuation;
};

Channel s_channels_one[MAX_CHANNELS];
Channel s_channels_loop[MAX_CHANNELS];
int s_numLoopChannels;
int s_listenerEntity;

// Idle one-shot channels linked through next. A channel with a sound is busy and must not be on
// this list; loop channels do not use it.
static Channel *freeList;
static Actor actors[MAX_ACTORS];
static float listenerOrigin[3];
static float listenerMatrix[16];
static float speakerMatrix[MAX_SPEAKERS][16];

static float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A NULL sound is what marks a channel idle for the scans in this file, so it is cleared together
// with the relinking.
static void FreeChannel(Channel *ch)
{
    ch->sound = nullptr;
    ch->next = freeList;
    freeList = ch;
}

// Local sounds skip distance and direction in Respatialize and are not taken over by StartSound
// when channels run out.
static bool IsLocal(const Channel *ch)
{
    return ch->entity == s_listenerEntity || ch->entityChannel == LOCAL_ENTITY_CHANNEL;
}

// The oldest busy one-shot channel started strictly before now that passes the filter.
template <typename F> static Channel *OldestChannel(int now, F accept)
{
    Channel *best = nullptr;
    for (int i = 0; i < MAX_CHANNELS; i++) {
        Channel *ch = &s_channels_one[i];
        if (!ch->sound || ch->startTime >= now || !accept(ch))
            continue;
        if (!best || ch->startTime < best->startTime)
            best = ch;
    }
    return best;
}

void StartSound(const float *origin, int entity, int entityChannel, float volume, float attenuation, float pitch,
                Sound *sound)
{
    // Without an origin, the position comes from the actor table, so the entity must index it
    // unless the sound is local.
    if (!origin && (entity < 0 || entity >= MAX_ACTORS) && entityChannel != LOCAL_ENTITY_CHANNEL) {
        Con_Printf("^1StartSound: bad edictnum %i", entity);
        return;
    }
    if (!sound || sound->marker != SND_MARKER) {
        Con_Printf("^1StartSound: bad sound handle %p\n", (void *)sound);
        return;
    }
    if (!sound->resident)
        SR_Load(sound);
    if (s_show->integer == 1)
        Con_Printf("%i : %s\n", s_paintedtime, sound->name);

    int now = S_Now();
    int copies = 0;
    for (int i = 0; i < MAX_CHANNELS; i++) {
        Channel *ch = &s_channels_one[i];
        if (ch->sound != sound || ch->entity != entity)
            continue;
        // The same sound from the same entity within 50 ms is treated as a repeat and dropped.
        if (now - ch->startTime < 50)
            return;
        copies++;
    }
    // copies counts those already playing, so an entity can reach five at once and the listener
    // nine; the next one is dropped.
    if (copies > (entity == s_listenerEntity ? 8 : 4))
        return;
    sound->lastUse = now;

    // A nonzero entity channel holds one sound per entity: a new one cuts off the old. Channel 0
    // lets sounds overlap.
    if (entityChannel != 0 && entity >= 0) {
        for (int i = 0; i < MAX_CHANNELS; i++) {
            Channel *ch = &s_channels_one[i];
            if (ch->sound && ch->entity == entity && ch->entityChannel == entityChannel) {
                // Off the free list's order: unlink is not needed, a busy channel is not on it.
                FreeChannel(ch);
                break;
            }
        }
    }

    Channel *ch = freeList;
    if (ch) {
        freeList = ch->next;
    } else {
        // With no idle channel, the oldest sound of the same entity is replaced first, then the
        // oldest of any entity. The channel taken is busy and so not on the free list; it is
        // simply overwritten below. Sounds started at this same time are spared.
        ch = OldestChannel(now, [&](const Channel *c) { return c->entity == entity && !IsLocal(c); });
        if (!ch)
            ch = OldestChannel(now, [&](const Channel *c) { return !IsLocal(c); });
        if (!ch) {
            debug_printf("Dropping sound (%s)\n", sound->name);
            return;
        }
    }
    ch->startTime = now;

    ch->fixedOrigin = origin != nullptr;
    if (origin)
        memcpy(ch->origin, origin, sizeof(ch->origin));
    else
        memset(ch->origin, 0, sizeof(ch->origin));
    // One-shots point at their own playback state, where loops point into the actor; code that
    // goes through these pointers can treat both alike.
    ch->ownPosition = 0;
    ch->ownLastRate = 0;
    ch->position = &ch->ownPosition;
    ch->lastRate = &ch->ownLastRate;
    memset(&ch->ownSeek, 0, sizeof(ch->ownSeek));
    ch->seek = &ch->ownSeek;
    ch->entity = entity;
    ch->sound = sound;
    // Marks the channel as not yet begun; UpdateChannels replaces it with the painted time.
    ch->startSample = 0x7FFFFFFF;
    ch->entityChannel = entityChannel;
    // The range is 2 to 510, with 255 as normal volume.
    ch->masterVolume = (int)(Clamp(volume, 0.01f, 2.0f) * 255);
    // Speaker volumes stay zero until the next Respatialize computes them.
    memset(ch->speakerVolume, 0, sizeof(ch->speakerVolume));
    ch->volumeSum = 0;
    ch->attenuation = Clamp(attenuation, 0.1f, 10.0f);
    ch->pitch = ch->effectivePitch = Clamp(pitch, 0.5f, 5.0f);
    ch->pitched = fabsf(ch->pitch - 1.0f) > 0.001f;
    ch->next = nullptr;
}

void Spatialise(const float *origin, int masterVolume, float attenuation, int *volumes)
{
    float d[3] = {origin[0] - listenerOrigin[0], origin[1] - listenerOrigin[1], origin[2] - listenerOrigin[2]};
    // Full volume within 150 units, then a linear fall. With attenuation 1, a sound 1150 units
    // away keeps 1 - 1000 * 0.00015 = 0.85 of its volume, and it is silent from about 6817 units.
    float dist = Vec_Length(d) - 150.0f;
    if (dist < 0)
        dist = 0;
    float scale = (1.0f - dist * attenuation * 0.00015f) * (float)masterVolume;
    memset(volumes, 0, sizeof(int) * MAX_SPEAKERS);
    if (scale <= 0)
        return;
    // One speaker has no direction to weigh. Half scale keeps the largest master volume, 510,
    // within 255.
    if (s_layout.count == 1) {
        for (int i = 0; i < MAX_SPEAKERS; i++)
            volumes[i] = (int)(scale * 0.5f);
        return;
    }
    for (int i = 0; i < s_layout.count; i++) {
        float t[3];
        Mat_TransformPoint(speakerMatrix[i], d, t);
        Vec_Normalize(t);
        // After normalising, only direction counts: t[0] runs from -1 to 1 and the layout turns it
        // into this speaker's share. Negative shares become silence.
        float g = t[0] * s_layout.speakers[i].a + s_layout.speakers[i].b;
        if (g < 0)
            g = 0;
        int v = (int)(g * scale);
        volumes[i] = v < 0 ? 0 : (v > 255 ? 255 : v);
    }
}

static int Sum(const int *v)
{
    int sum = 0;
    for (int i = 0; i < MAX_SPEAKERS; i++)
        sum += v[i];
    return sum;
}

void Respatialize(int entity, const float *matrix)
{
    // A negative entity or NULL matrix keeps the previous listener, and volumes are still
    // recomputed.
    if (entity >= 0 && matrix) {
        s_listenerEntity = entity;
        Mat_Copy(listenerMatrix, matrix);
        Mat_GetTranslation(matrix, listenerOrigin);
        float inverse[16];
        Mat_InvertTransform(inverse, matrix);
        // The speaker matrices are built here once per listener move, and Spatialise reuses them
        // for every sound.
        for (int i = 0; i < s_layout.count && i < MAX_SPEAKERS; i++) {
            float rot[16];
            Mat_RotationZ(rot, s_layout.speakers[i].angle);
            Mat_Multiply(speakerMatrix[i], inverse, rot);
        }
    }
    for (int i = 0; i < MAX_CHANNELS; i++) {
        Channel *ch = &s_channels_one[i];
        if (!ch->sound)
            continue;
        // Local sounds play at master volume on all speakers, without the 255 limit that
        // Spatialise applies.
        if (IsLocal(ch)) {
            for (int c = 0; c < MAX_SPEAKERS; c++)
                ch->speakerVolume[c] = ch->masterVolume;
        } else {
            const float *origin = ch->fixedOrigin ? ch->origin
                                  : (ch->entity >= 0 && ch->entity < MAX_ACTORS) ? actors[ch->entity].origin
                                                                                  : ch->origin;
            Spatialise(origin, ch->masterVolume, ch->attenuation, ch->speakerVolume);
        }
        ch->volumeSum = Sum(ch->speakerVolume);
    }
    // Runs last because the loops are placed against the listener set above.
    AddLoopSounds();
}

void AddLoopSounds()
{
    s_numLoopChannels = 0;
    int now = S_Now();
    for (int e = 0; e < MAX_ACTORS; e++) {
        Actor *a = &actors[e];
        if (!a->looping || !a->positionValid)
            continue;
        // ClearChannels(false) drops the pointer but keeps the name, so the sound is found and
        // loaded again here. If the name is no longer known, the loop is switched off, which also
        // stops the message from repeating.
        if (!a->loopSound) {
            Sound *sound = a->loopName ? SR_FindName(a->loopName) : nullptr;
            if (!sound) {
                Con_Printf("^1AddLoopSounds: sound \"%s\" was lost\n", a->loopName ? a->loopName : "");
                a->looping = 0;
                continue;
            }
            if (!sound->resident)
                SR_Load(sound);
            a->loopSound = sound;
        }
        int volumes[MAX_SPEAKERS];
        Spatialise(a->origin, a->loopVolume, a->loopAttenuation, volumes);
        // Stamped before the audibility test, so a loop out of earshot still counts as in use.
        a->loopSound->lastUse = now;
        // Inaudible loops take no channel, leaving the slots to those that can be heard.
        if (!Sum(volumes))
            continue;
        if (s_numLoopChannels == MAX_CHANNELS) {
            debug_printf("AddLoopSounds: numLoopChannels == MAX_CHANNELS\n");
            break;
        }
        Channel *ch = &s_channels_loop[s_numLoopChannels++];
        memset(ch, 0, sizeof(*ch));
        for (int c = 0; c < MAX_SPEAKERS; c++) {
            int v = volumes[c] > 255 ? 255 : volumes[c];
            ch->speakerVolume[c] = (int)((float)v * s_layout.speakers[c].gain);
        }
        ch->volumeSum = Sum(ch->speakerVolume);
        ch->masterVolume = a->loopVolume;
        ch->attenuation = a->loopAttenuation;
        ch->entity = e;
        ch->sound = a->loopSound;
        ch->pitch = ch->effectivePitch = a->loopPitch;
        ch->position = &a->loopPosition;
        ch->lastRate = &a->loopLastRate;
        ch->seek = &a->loopSeek;
        if (s_doppler->value != 0 && a->velocityValid && s_listenerEntity >= 0 && s_listenerEntity < MAX_ACTORS) {
            const float *lo = actors[s_listenerEntity].origin;
            float d[3] = {lo[0] - a->origin[0], lo[1] - a->origin[1], lo[2] - a->origin[2]};
            float len = Vec_Normalize(d);
            if (len > 0.001f) {
                // Speed toward the listener along the unit direction; the listener's own velocity
                // is not counted. Approaching at 300 units per second gives a factor of 1.3,
                // receding at 300 gives 0.7.
                float dot = d[0] * a->velocity[0] + d[1] * a->velocity[1] + d[2] * a->velocity[2];
                ch->effectivePitch = Clamp(dot * 0.001f + 1.0f, 0.4f, 2.5f) * ch->pitch;
            }
        }
        // Tested on the effective pitch, so a loop at pitch 1 is still marked as pitched when
        // Doppler shifts it.
        ch->pitched = fabsf(ch->effectivePitch - 1.0f) > 0.001f;
    }
}

void UpdateActorPosition(int entity, const float *origin)
{
    if (entity < 0 || entity >= MAX_ACTORS) {
        Con_Printf("^1UpdateActorPosition: bad edictnum %i", entity);
        return;
    }
    memcpy(actors[entity].origin, origin, sizeof(actors[entity].origin));
    actors[entity].positionValid = 1;
}

void UpdateActorVelocity(int entity, const float *velocity)
{
    if (entity < 0 || entity >= MAX_ACTORS) {
        Con_Printf("^1UpdateActorVelocity: bad edictnum %i", entity);
        return;
    }
    Actor *a = &actors[entity];
    memcpy(a->velocity, velocity, sizeof(a->velocity));
    // Squared length is compared, so an actor that is almost at rest skips the Doppler step.
    a->velocityValid = velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2] >= 0.001f;
}

// Attaches a loop to an actor, replacing any it had and starting from the beginning, even for the
// same sound. The loop is not heard until UpdateActorPosition has been called afterwards, since
// the position is invalidated here.
void AddLoopingSound(int entity, float volume, float attenuation, float pitch, const char *name)
{
    Sound *sound = SR_FindName(name);
    if (!sound) {
        Con_Printf("Can't play \"%s\", not registered\n", name);
        return;
    }
    if (entity < 0 || entity >= MAX_ACTORS) {
        Con_Printf("^1AddLoopingSound: bad edictnum %i", entity);
        return;
    }
    Actor *a = &actors[entity];
    // The copy is replaced only when the name differs apart from case, which also spares it when
    // the caller passes the actor's own loopName.
    if (!a->loopName || Com_Stricmp(a->loopName, name)) {
        Mem_FreeString(&a->loopName);
        a->loopName = Mem_CopyString(name);
    }
    if (s_started) {
        if (!sound->resident)
            SR_Load(sound);
        if (sound->length == 0) {
            Con_Printf("^1AddLoopingSound: \"%s\" has length 0", name);
            return;
        }
    }
    memset(a->origin, 0, sizeof(a->origin));
    memset(a->velocity, 0, sizeof(a->velocity));
    a->positionValid = 0;
    a->velocityValid = 0;
    a->looping = 1;
    a->loopSound = sound;
    a->loopPosition = 0;
    a->loopLastRate = 0;
    a->loopVolume = (int)(Clamp(volume, 0.01f, 2.0f) * 255);
    a->loopAttenuation = Clamp(attenuation, 0.1f, 10.0f);
    a->loopPitch = Clamp(pitch, 0.5f, 5.0f);
}

void StopLoopingSound(int entity)
{
    if (entity >= 0 && entity < MAX_ACTORS)
        actors[entity].looping = 0;
}

// With all false, only loops whose sound turned out to have length 0 are stopped, and only once
// sound has started. Either way the channel list is emptied until AddLoopSounds refills it.
void ClearLoopingSounds(bool all)
{
    for (int e = 0; e < MAX_ACTORS; e++) {
        Actor *a = &actors[e];
        if (all)
            a->looping = 0;
        else if (s_started && a->looping && a->loopSound && a->loopSound->length == 0)
            a->looping = 0;
    }
    s_numLoopChannels = 0;
}

void ClearChannels(bool all)
{
    memset(s_channels_one, 0, sizeof(s_channels_one));
    memset(s_channels_loop, 0, sizeof(s_channels_loop));
    s_numLoopChannels = 0;
    freeList = nullptr;
    // Linked from the last channel down, so the lowest index is handed out first.
    for (int i = MAX_CHANNELS - 1; i >= 0; i--) {
        s_channels_one[i].next = freeList;
        freeList = &s_channels_one[i];
    }
    if (all) {
        // The names must be freed before the memset wipes the pointers to them.
        FreeLoopNames();
        memset(actors, 0, sizeof(actors));
    } else {
        // Loops stay attached by name; AddLoopSounds looks the sound up again.
        for (int e = 0; e < MAX_ACTORS; e++)
            actors[e].loopSound = nullptr;
    }
}

void UpdateChannels()
{
    for (int i = 0; i < MAX_CHANNELS; i++) {
        Channel *ch = &s_channels_one[i];
        if (!ch->sound)
            continue;
        // A new channel begins at the current painted time and is not tested for its end until a
        // later call.
        if (ch->startSample == 0x7FFFFFFF) {
            ch->startSample = s_paintedtime;
            ch->ownPosition = 0;
            ch->ownLastRate = 0;
        } else if (ch->ownPosition >= ch->sound->length) {
            FreeChannel(ch);
        }
    }
}

// Detaches a sound from its channels. One-shots return to the free list; loop channels only lose
// the pointer, since the next AddLoopSounds rebuilds that list.
void S_StopChannelsOf(const Sound *sound)
{
    for (int i = 0; i < MAX_CHANNELS; i++)
        if (s_channels_one[i].sound == sound)
            FreeChannel(&s_channels_one[i]);
    for (int i = 0; i < s_numLoopChannels; i++)
        if (s_channels_loop[i].sound == sound)
            s_channels_loop[i].sound = nullptr;
    // The actor keeps the record: it is not reloaded until attached again or the channels clear.
}

void FreeLoopNames()
{
    for (int e = 0; e < MAX_ACTORS; e++)
        Mem_FreeString(&actors[e].loopName);
}
