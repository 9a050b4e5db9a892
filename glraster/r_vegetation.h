// Vegetation: model plants and grass tufts placed on the landscape from ".veg" files, the
// visible list rebuilt when the camera moves, and the plants' shadows.
#pragma once
#include <cstdint>

struct re_model_t;
struct re_texture_t;

enum { PLANT_MODEL = 1, PLANT_GRASS = 2 };

struct re_plant_t {
    int kind;
    bool thinned;
    bool visible;
    float alpha; // -1: not fading
    float distance;
    int lod;
    float origin[3];
    float yaw, scale;
    float radius;
    re_model_t *model;
    re_texture_t *texture, *texture2;
    float *coords; // grass: 4 (s, t) pairs
    int frames;
    re_plant_t *next;
};

void LoadVegetation(const char *name, int16_t model, int16_t texture, int16_t texture2, int frames);
void R_Vegetation_Free();
void R_Vegetation_Update();
void R_RenderVegetation();
void R_Vegetation_DrawShadows();

// The plant list (newest first), its count and the visible list of the last update.
re_plant_t *R_Vegetation_Plants();
int R_Vegetation_Count();
int R_Vegetation_Visible(re_plant_t ***list);
// Set when r_vegetation changes; the static shadow map clears it when it redraws.
extern bool r_vegetationChanged;
// Whether plant a comes before plant b in the visible list: not fading first, nearest first;
// then fading, farthest first; distances compared in whole units.
bool R_Vegetation_Before(const re_plant_t *a, const re_plant_t *b);
// The header fields of a ".veg" file, checked: false for a file that cannot be used.
bool R_Vegetation_CheckHeader(int32_t gridWidth, int32_t gridHeight, int32_t count);
