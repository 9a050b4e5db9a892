// The engine's entity record, shared by the engine, the game library and the renderer.
#pragma once
#include <cstddef>
#include <cstdint>

#define MAX_EDICTS 1024

// Handle fields: not looked up yet, and none.
#define EDICT_HANDLE_UNRESOLVED 0xFFFE
#define EDICT_HANDLE_NONE 0xFFFF

struct Edict {
    uint8_t free;
    int16_t index;
    // The variable block, from self to szuser4, is released and zeroed when the edict is freed.
    Edict *self;
    Edict *owner;
    char *classname;
    char *targetname;
    char *target;
    float origin[3];
    float angles[3];
    float ideal_origin[3];
    float ideal_angles[3];
    float velocity[3];
    float avelocity[3];
    uint8_t movetype;
    float speed;
    float yaw_speed;
    float gravity;
    float friction;
    int32_t button;
    uint8_t solid;
    float collision_radius;
    char *think;
    float nextthink;
    char *model;
    char *texture;
    char *normalmap;
    uint8_t modeltype;
    uint8_t rendermode;
    uint8_t rendercolor[3];
    uint8_t renderamt;
    int32_t renderfx;
    float scale;
    float attachments[8][3];
    float health;
    float max_health;
    float volition;
    float max_volition;
    int32_t armorclass;
    uint8_t takedamage;
    float dmg;
    int32_t ltime;
    char *message;
    int32_t children_spawned;
    int32_t children_killed;
    int32_t effects;
    int32_t flags;
    float last_origin[3];
    float last_angles[3];
    uint8_t lod;
    float renderfx_start;
    int32_t iuser1, iuser2, iuser3, iuser4;
    float fuser1, fuser2, fuser3, fuser4;
    float tuser1, tuser2, tuser3, tuser4;
    float vuser1[3], vuser2[3], vuser3[3], vuser4[3];
    char *szuser1, *szuser2, *szuser3, *szuser4;
    // Render fields: written by the edict submission and the renderer each frame.
    void *private_data;
    uint16_t model_handle;
    uint16_t texture_handle;
    uint16_t normalmap_handle;
    float view_distance;
    uint8_t visible;
    float render_origin[3];
    float render_scale[3];
    float uniform_scale;
    uint8_t scaled;
    float model_matrix[16];
    float fade_alpha;
};

// The variable block, for the code that releases and zeroes it.
#define EDICT_VARS_BEGIN offsetof(Edict, self)
#define EDICT_VARS_END (offsetof(Edict, szuser4) + sizeof(char *))

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(Edict) == 576, "Edict is 576 bytes on 32-bit");
#endif
