// Particles.
// Not built yet.
#pragma once
#include <cstdint>

struct Edict;

// The data of a particle-system handle.
struct re_particledef_t {
    bool loaded;
    char *name; // engine string copy
    // The parsed definition follows when particles are built.
};

// Parses "particles/<name>.vfx" into the definition; false when it cannot.
bool R_LoadParticles(const char *name, re_particledef_t *definition);
// Frees what the definition parsed (not its name).
void R_FreeParticleDef(re_particledef_t *definition);

bool CreateParticleSystem(Edict *owner, int visibilityBit, int attachment, const float *origin, const float *direction,
                          float lifetime, float cullRadius, const float *jitter, int16_t particle);
void R_InitParticles();
void R_ShutdownParticles();
void R_ClearParticles();
// The particle systems' frame.
void R_RunParticles();
