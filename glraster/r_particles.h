// Particles: ".vfx" definitions of particle types, one pool of r_maxParticles records and
// 512 systems that the game starts with CreateParticleSystem, updated once a frame and
// recorded as quads into the 3D batch.
#pragma once
#include <cstdint>

struct Edict;
struct re_texture_t;

enum { MAX_PARTICLE_SYSTEMS = 512, PARTICLE_COS_TABLE = 450 };

// A value of the .vfx file: a single number (a) or a random range a..b.
struct re_range_t {
    float b;
    float a;
    uint8_t given;
    uint8_t isRange;
};

enum { PARTICLE_ALIGN_VIEW = 0, PARTICLE_ALIGN_VELOCITY = 1 };

struct re_particletype_t {
    uint8_t defined;
    char name[32];
    uint32_t state;
    uint8_t colorless;
    uint8_t lightTinted;
    int32_t align;
    float offset[3];
    re_range_t lifetime;
    re_range_t startAlpha, endAlpha;
    re_range_t startRed, endRed, startGreen, endGreen, startBlue, endBlue;
    re_range_t startSize, sizeDelta, endSize;
    re_range_t startFrame, endFrame, framerate;
    re_range_t startAngle, angleDelta;
    re_range_t sprayRate, sprayForce, sprayPitch, sprayYaw, sprayCount;
    re_range_t gravity, windStrength, windYaw, drag;
    re_texture_t *sprite; // engine block, or null
    re_particletype_t *sprayType;
    re_particletype_t *overlayType;
    re_particletype_t *next;
};

// The data of a particle-system handle.
struct re_particledef_t {
    bool loaded;
    char *name; // engine string copy
    int32_t particlesPerSystem;
    re_particletype_t *mainType;
    re_particletype_t *types; // newest first
};

struct re_particle_t {
    re_particle_t *next;
    re_particle_t *chainNext;
    re_particle_t *overlay;
    re_particle_t *overlayParent; // the particle this one is the overlay of
    re_particletype_t *type;
    Edict *owner;
    int32_t attachment;
    uint8_t inUse;
    float origin[3];
    float angles[3];
    float offset[3];
    float velocity[3], acceleration[3], wind[3];
    float color[3], colorRate[3];
    float alpha, alphaRate;
    float frame, frameRate;
    float angle, angleRate;
    float size, sizeRate;
    float drag;
    float age, lifetime;
    float nextSpray;
};

struct re_particlesystem_t {
    uint8_t inUse;
    uint8_t drawn;
    float origin[3];
    float direction[3];
    float jitter[3];
    uint8_t hasJitter;
    float dieTime;
    float lifetime;
    float cullRadius;
    re_particledef_t *definition;
    re_particle_t *chain;
    re_particle_t *active, *freeList;
    re_particle_t *main;
    int32_t liveCount;
    Edict *owner;
    int32_t attachment;
    uint32_t visibilityMask;
    re_particlesystem_t *drawNext;
};

// Parses "particles/<name>.vfx" into the definition; false when it cannot.
bool R_LoadParticles(const char *name, re_particledef_t *definition);
// Frees the definition's types and their sprite textures (not its name).
void R_FreeParticleDef(re_particledef_t *definition);

bool CreateParticleSystem(Edict *owner, int visibilityBit, int attachment, const float *origin, const float *direction,
                          float lifetime, float cullRadius, const float *jitter, int16_t particle);
void R_InitParticles();
void R_ShutdownParticles();
void R_ClearParticles();
// The particle systems' frame.
void R_RunParticles();

// Whole degrees of any angle (NaN and infinities give 0) in 0..359.
int R_WrapDegrees(float degrees);
float R_CosDegrees(int degrees);
float R_SinDegrees(int degrees);
float R_EvalRange(const re_range_t *range);

// Views for tests and statistics.
re_particlesystem_t *R_ParticleSystems();
int R_ParticlesInUse();
int R_ParticlePoolSize();
int R_ParticleSystemsInUse();
