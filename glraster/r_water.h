// The level's water: its techniques by hardware class, the surf level and the draw.
#pragma once

enum {
    WATER_NONE = 0,
    WATER_BUMPENV,
    WATER_BUMPENV_SPECULAR,
    WATER_BUMPENV_SURF,
    WATER_BUMPENV_SURF_SPECULAR,
    WATER_MEDIUM,
    WATER_MEDIUM_SPECULAR,
    WATER_LOW_ENV,
    WATER_LOW_PROGRAM,
    WATER_LOW_LIGHTMAP,
    WATER_LOW_FLAT,
};

// What the technique choice looks at.
struct waterChoice_t {
    int water;           // r_water
    bool surf;           // r_watersurf
    bool lightmap;       // a lightmap texture exists
    bool combinersOnly;  // the register-combiner pathway without texture shaders
    bool vertexProgram;  // ARB vertex programs
    bool lowProgram;     // the low water program is loaded
    bool cubeMapSupport; // cube maps: the low program is "WaterEnv", else "Water"
    bool cubeMap;        // an environment cube map exists to sample
    bool combine;        // texture-environment combine
};
int R_Water_ChooseTechnique(int hwClass, const waterChoice_t &choice);
const char *R_Water_TechniqueName(int technique);
// The technique chosen last (WATER_NONE until then).
int R_Water_CurrentTechnique();

// The surf level, kept across frames and levels; the surf vector of one BumpEnvSurf draw.
extern float r_surfLevel;
void R_Water_SurfVector(float time, float frameTime, float out[4]);
