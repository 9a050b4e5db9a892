// Game-interface services: think functions, camera and the edict list for the renderer.
#pragma once

struct Edict;

void Engine_ResetView();
// Puts the sound listener at the camera's edict again (after a sound restart).
void Engine_PlaceListener();
// The next in-use edict after start (NULL: from the first) whose classname is name.
Edict *A_FindByClassName(Edict *start, const char *name);
void Engine_RunThink();
void Engine_MoveCamera();
void Engine_SubmitEdicts();
void Phys_Frame();

struct TraceResult;

// Actors and searches for the game library. Not built yet: no edict exists, so searches
// find nothing and no class can be created.
Edict *A_CreateActor(const char *classname);
void A_FreeActor(Edict *e);
void A_CallProg(Edict *e);
Edict *A_FindByTargetName(Edict *start, const char *name);
Edict *A_FindByTarget(Edict *start, const char *name);
Edict *A_FindInSphere(Edict *start, const float origin[3], float radius);
int A_FireTargets(const char *targetname, Edict *activator, Edict *caller, int useType);
void Engine_SetView(Edict *owner, const float *offset);
// The segment trace against the edicts' collision spheres; true when something was hit.
bool SV_TraceMove(const float start[3], const float end[3], const Edict *skip, TraceResult *out);
