// Not built yet: particles. No system is created.
#include "r_particles.h"

bool CreateParticleSystem(Edict *, int, int, const float *, const float *, float, float, const float *, int16_t)
{
    return false;
}

void R_InitParticles() {}
void R_ShutdownParticles() {}
void R_ClearParticles() {}
void R_RunParticles() {}

bool R_LoadParticles(const char *, re_particledef_t *)
{
    return false;
}

void R_FreeParticleDef(re_particledef_t *) {}
