// The landscape: the ".k2l" loader, the vertex, index and strip arrays shared with the water
// and the shadows, height queries, the world techniques and their GPU programs.
#pragma once

struct re_texture_t;
#include <cstdint>

// Handles of the landscape and water programs (0 when not loaded), by hardware
// class.
struct worldPrograms_t {
  // high
  uint32_t vpDecal, fpDecal, vpDecalLightmap, fpDecalLightmap, vpDetail,
      fpDetail;
  uint32_t vpDecalDetail, fpDecalDetail, vpDecalDetailLightmap,
      fpDecalDetailLightmap;
  uint32_t vpWaterBumpEnv, fpWaterBumpEnv, vpWaterBumpEnvSpecular,
      fpWaterBumpEnvSpecular;
  uint32_t vpWaterBumpEnvSurf, fpWaterBumpEnvSurf, vpWaterBumpEnvSurfSpecular,
      fpWaterBumpEnvSurfSpecular;
  // medium; its fragment programs "WorldDecal" and "WorldDetail" go to fpDecal
  // and fpDetail
  uint32_t vpDecal1, vpDetail1, vpVertexLitDecal1, vpVertexLitLightmap1;
  uint32_t vpWaterBumpEnv1, fpWaterBumpEnv1, vpWaterSpecular, fpWaterSpecular;
  // every class with vertex programs; vpWater is "WaterEnv" with cube maps,
  // else "Water"
  uint32_t vpVertexLit, vpVertexLitLightmap, vpVertexLitDetail, vpWater;
};
extern worldPrograms_t r_worldPrograms;

void R_World_LoadPrograms();
void R_World_FreePrograms();

// One vertex record, 48 bytes, as uploaded into the vertex buffer.
struct worldVertex_t {
    float st[2];     // texture coordinates
    float grid[2];   // lightmap coordinates
    float normal[3];
    float position[3]; // terrain: relative to the centre in x and y; water: world
    float unused[2];   // the records keep a 48-byte stride
};
static_assert(sizeof(worldVertex_t) == 48, "a landscape vertex is 48 bytes");

// The landscape of the current level. The arrays stay from one load to the next (or shut-down),
// kept for the next landscape when it fits; `loaded` says whether they belong to the current
// level. A file whose vertex records are bad releases them.
struct re_world_t {
    bool loaded;
    bool hasWater;
    int defaultLayer; // 0..2
    float halfX, halfY;
    float centre[3];
    int cellsX, cellsY;
    int terrainVertices, waterVertices, waterTriangles;
    int terrainIndices;  // cellsX * (2 * cellsY + 2)
    int terrainTriangles; // cellsX * cellsY * 2
    float lowestHeight, highestHeight, highestWater, waterDepthRange;
    worldVertex_t *vertices; // terrain first, then water
    uint16_t *indices;       // terrain strips, then water triangles
    int *stripCounts;        // per row
    const void **stripStarts; // per row: a buffer offset with buffer objects, else an address
    unsigned vertexBuffer, indexBuffer; // 0 without buffer objects
    re_texture_t *textures[3], *detailMaps[3], *waterTextures[2];
    unsigned layerMap;
    bool layerMapOwned;
    float layerVector[4];
    void (*pfnRenderWorld)();
    void (*pfnRenderWater)();
    bool worldFailed;
};
extern re_world_t r_world;

void RE_RegisterWorld(const char *landscape, const uint16_t textures[3],
                      const uint16_t detailMaps[3], int defaultLayer,
                      const uint16_t waterTextures[2], float *mins,
                      float *maxs);
// Reads "landscape/<name>.k2l" into the arrays; false (with its console line) for a missing or
// malformed file, the landscape then counting as not loaded.
bool R_World_LoadFile(const char *name, float mins[3], float maxs[3]);
void R_World_Init();
void R_World_Reset();
void R_World_Shutdown();
// The DrawWorld command: sky and landscape, then later the water.
void R_World_Render();
void R_World_RenderWater();
void R_World_RenderWorldToDepthBuffer();
void R_World_DrawMeshAux();
// Issue the strips / the water triangles with the arrays as they are set up.
void R_World_DrawTerrain();
void R_World_DrawWater();
// The terrain height under a point given relative to the centre (x and y used); 0 outside
// the landscape or without one.
float R_World_GetHeight(const float point[3]);
void R_World_SelectTechnique();
void R_World_SelectWaterTechnique();

// The technique choice as a table: what the choice looks at, and the technique number it
// gives (0: none) whose name R_World_TechniqueName gives for that class.
struct worldChoice_t {
    bool detail;      // r_detailTextures and the detail maps the class needs
    bool lightmap;    // the lightmap is usable
    bool singlePass;  // r_forceSinglePassShaders
    bool combine;     // texture-environment combine with 2 or more units
    // High: whether both programs of each name are loaded.
    bool decal, decalLightmap, detailPass, decalDetail, decalDetailLightmap;
    // Low: ARB vertex programs available and the named vertex program loaded.
    bool vpLit, vpLitLightmap, vpLitDetail;
};
int R_World_ChooseTechnique(int hwClass, const worldChoice_t &choice, bool *failed);
const char *R_World_TechniqueName(int hwClass, int technique);

// The landscape centre in x and y (0, 0 without a landscape).
void R_World_GetCentre(float centre[2]);
// Half the landscape's size in x and y.
void R_World_GetHalfSize(float half[2]);
// Whether the current level has a landscape.
bool R_World_IsLoaded();
// The terrain with its positions as 3-component texture coordinates on units 0..units-1.
void R_World_DrawTerrainPositions(int units);
// The world's "noise" texture, null until loaded.
extern re_texture_t *r_noiseTexture;
