// Game-interface services on edicts: actors by class name, think functions, searches, the camera that carries the sound
// listener, and the edict list handed to the renderer.
#pragma once
#include "edict.h"

struct Edict;

// Actors. A class is the game library's procedure of that exact name; it receives the address of the new edict's self
// field. NULL for "Initialize" (silently) and for a class the game library lacks ("Can't init %s\n").
Edict *A_CreateActor(const char *classname);
// A_CreateActor, then the game library's precache and spawn of the new edict.
Edict *A_SpawnActor(const char *classname);
// Runs the edict's class procedure again; a NULL, free or class-less edict is fatal.
void A_CallProg(Edict *e);
// The game library's key/value entry; true when it handled the pair.
bool A_DispatchKeyValue(Edict *e, const char *key, const char *value);
void A_FreeActor(Edict *e);
// The frees of the edicts marked with flags bit 0, at the end of the frame.
inline void A_FreeMarkedActors()
{
    ED_FreeDeferred();
}

// Think: when flags bit 1 is set or nextthink has come, nextthink = 0 and the script think function (or the game
// library's think) runs.
void A_RunThink(Edict *e);
// A_RunThink on every in-use edict in index order.
void A_RunThinks();
// The frame's name for A_RunThinks.
inline void Engine_RunThink()
{
    A_RunThinks();
}

// Searches: from the edict after start (the first when NULL) up to maxActors - 1, skipping free edicts and those marked
// for freeing; the first match or NULL.
Edict *A_FindByClassName(Edict *start, const char *name);
Edict *A_FindByTargetName(Edict *start, const char *name);
Edict *A_FindByTarget(Edict *start, const char *name);
// Matches an edict whose origin is at most radius away.
Edict *A_FindInSphere(Edict *start, const float origin[3], float radius);
// The game library's use of every edict carrying the targetname; returns how many were used.
int A_FireTargets(const char *targetname, Edict *activator, Edict *caller, int useType);

// The camera follows owner's origin plus offset (zero when NULL).
void Engine_SetView(Edict *owner, const float *offset);
// No owner, everything zero, and the renderer's camera set to it.
void Engine_ResetView();
// Moves the renderer's camera and the sound listener with the owner.
void Engine_UpdateCamera();
// The frame's name for Engine_UpdateCamera.
inline void Engine_MoveCamera()
{
    Engine_UpdateCamera();
}
// Puts the sound listener at the camera's edict again (after a sound restart).
void Engine_PlaceListener();
// Builds the sorted render list of the drawable edicts and hands it to the renderer.
void Engine_SubmitEdicts();
