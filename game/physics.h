// Movement physics: the edicts' moves by movement type, the contacts between their collision
// spheres, and the segment trace the game library asks for.
#pragma once

struct Edict;
struct TraceResult;

// Edict movement types.
#define MOVETYPE_NONE 0
#define MOVETYPE_FLY 1
#define MOVETYPE_STEP 2
#define MOVETYPE_BOUNCE 3
#define MOVETYPE_NOSOUND 4
#define MOVETYPE_STEP_NOFREEZE 5

// Edict solidity: 0 meets nothing, a trigger only touches, any other value blocks.
#define SOLID_NOT 0
#define SOLID_TRIGGER 1
#define SOLID_BBOX 2

// Edict flag bit 2: stands still while the focus is FOCUS_GAME_PARTIAL (unless movetype 5).
#define EDICT_FLAG_PARTIAL_FREEZE 0x4

// Runs every in-use edict's step once and hands the moved ones to the sound system.
void SV_PhysicsFrame();
// One edict's step by its movetype; last_origin and last_angles then follow it.
void SV_RunEdict(Edict *e);
// True when something was hit; out (may be null) gets the nearest hit sphere.
bool SV_TraceMove(const float start[3], const float end[3], const Edict *skip, TraceResult *out);
// Moves the mover by at most move, with touches and clipping against the blocking spheres;
// out gets the move that may be made (the caller adds it to origin). move is clipped in place.
bool SV_ClipMove(Edict *mover, float move[3], bool callTouch, float out[3]);
