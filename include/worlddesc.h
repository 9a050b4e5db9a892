// The description of the current level: written by the engine host and the scripts,
// advanced every frame, read by the renderer and saved by the game library.
#pragma once
#include <cstdint>

// One vegetation entry of the level; the list is newest first and engine-owned.
struct VegetationRecord {
    char *name;
    char *model; // NULL: grass
    char *texture;
    char *texture2; // NULL: none
    int32_t frames;
    VegetationRecord *next;
};

struct WorldDesc {
    char *levelTitle;
    char *landscape;
    char *texture1;
    char *texture2;
    char *texture3;
    char *detailmap1;
    char *detailmap2;
    char *detailmap3;
    char *water1;
    char *water2;
    char *skyname;
    int32_t defaultLayer;
    float height; // negative: computed from the level bounds at registration
    float skyRotation[3];
    float lightOrigin[3];
    float lightAmbient[3];
    float lightDiffuse[3];
    float lightLuminary[3];
    float skyAngle[3];
    float waterOffset[3]; // not visible to scripts
    float waterScroll[3];
    float waterColor[3];
    uint8_t luminaryType;
    int32_t vegetationCount;
    VegetationRecord *vegetation;
    int32_t levelType;
};
