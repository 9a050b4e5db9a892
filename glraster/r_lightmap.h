// Level lightmaps and the light list: one RGBA map over the landscape from above, colour from
// the level's point lights, alpha the water depth from the level's height map.
#pragma once
#include <cstdint>

struct re_light_t {
    float x, y; // relative to the landscape centre current when the light was added
    float z;
    float radius;
    uint8_t r, g, b;
    re_light_t *next;
};

struct re_lightmap_t {
    re_light_t *lights; // newest first
    char *name;          // "levels/<land>_lm"
    char *heightmapName; // "levels/<land>_hm"
    int width, height;
    uint8_t *pixels; // width * height RGBA, bottom row first
    unsigned internalFormat;
    int memory; // bytes of the current upload
    // s = x * world[0] + world[1], t = y * world[2] + world[3] on world positions; `local` the
    // same on positions relative to the landscape centre.
    float world[4];
    float local[4];
};
extern re_lightmap_t r_lightmapState;

// The level lightmap's GL name, 0 while none is loaded.
extern unsigned r_lightmapTexture;

void RE_AddLight(const float origin[3], float radius, const uint8_t rgb[3]);
void R_LoadLevelLightmap(const char *landscapeName);
void R_SetLightmapTransform(float halfX, float halfY, float centreX, float centreY);
// Whether the lightmap is unusable: no lights, r_lightmap 0 or no lightmap texture.
bool R_NoLightmap();
void R_BuildLightmap();
void R_PutLightIntoLightmap(const re_light_t *light, uint8_t *pixels);
void R_PutHeightmapIntoLightmap();
void R_UploadLightmap();
void R_FreeLightmap();
void R_FreeLights();
void R_RebuildLightmap_f();
