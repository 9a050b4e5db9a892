// Not built yet: think functions, the camera, edict submission and movement physics.
// No level can run before they are, so none of them is reached in a frame.
#include "view.h"
#include "console.h"
#include "gameapi.h"
#include "sys_main.h"
#include <cstring>

void Engine_ResetView() {}
void Engine_RunThink() {}
void Engine_MoveCamera() {}
void Engine_SubmitEdicts() {}
void Phys_Frame() {}
void Engine_PlaceListener() {}

Edict *A_FindByClassName(Edict *, const char *)
{
    return nullptr;
}

Edict *A_CreateActor(const char *classname)
{
    Con_Printf("^3Actors are not available in this build (%s)\n", classname ? classname : "");
    return nullptr;
}

void A_FreeActor(Edict *) {}

// No edict can be in use, so every edict handed in is a bad one.
void A_CallProg(Edict *)
{
    Sys_Error("A_CallProg: bad edict\n");
}

Edict *A_FindByTargetName(Edict *, const char *)
{
    return nullptr;
}

Edict *A_FindByTarget(Edict *, const char *)
{
    return nullptr;
}

Edict *A_FindInSphere(Edict *, const float *, float)
{
    return nullptr;
}

int A_FireTargets(const char *, Edict *, Edict *, int)
{
    return 0;
}

void Engine_SetView(Edict *, const float *) {}

bool SV_TraceMove(const float *, const float *, const Edict *, TraceResult *out)
{
    if (out) {
        memset(out, 0, sizeof(*out));
        out->fraction = 1.0f;
    }
    return false;
}
