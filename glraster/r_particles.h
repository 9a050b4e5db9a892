// Particles.
// Not built yet.
#pragma once
#include <cstdint>

struct Edict;

bool CreateParticleSystem(Edict *owner, int visibilityBit, int attachment, const float *origin, const float *direction,
                          float lifetime, float cullRadius, const float *jitter, int16_t particle);
void R_InitParticles();
void R_ShutdownParticles();
void R_ClearParticles();
