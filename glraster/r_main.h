// The renderer library's entry: its copy of the engine's services, its export table, the
// level description it reads, its console variables and commands, and its life cycle.
#pragma once
#include "cvar.h"
#include "rendererapi.h"

// Every engine service is called through this copy.
extern RendererImports ri;
// The engine's description of the current level, read every frame.
extern WorldDesc *r_worldDesc;

// The renderer's console variables, in the order Initialize registers them.
extern Cvar *r_renderer;
extern Cvar *r_extensions;
extern Cvar *r_swapInterval;
extern Cvar *r_showtris;
extern Cvar *r_showTBN;
extern Cvar *r_stats;
extern Cvar *r_ignorehwgamma;
extern Cvar *r_overbrightBits;
extern Cvar *r_intensity;
extern Cvar *r_gamma;
extern Cvar *r_fsaaSamples;
extern Cvar *r_fsaaHint;
extern Cvar *r_fsaaAlphaToCoverage;
extern Cvar *r_fsaa;
extern Cvar *r_textureMode;
extern Cvar *r_textureCompression;
extern Cvar *r_textureAnisotropy;
extern Cvar *r_textureBpp;
extern Cvar *r_watersurf;
extern Cvar *r_wateralpha;
extern Cvar *r_water;
extern Cvar *r_ignoreGLErrors;
extern Cvar *r_detailTextures;
extern Cvar *r_worldRenderTechnique;
extern Cvar *r_modelRenderTechnique;
extern Cvar *r_hardwareClass;
extern Cvar *r_maxTextureSize;
extern Cvar *r_nosky;
extern Cvar *r_alpharef;
extern Cvar *r_bloom_brightness;
extern Cvar *r_bloom_quality;
extern Cvar *r_bloom;
extern Cvar *r_fov; // "fov"
extern Cvar *r_himodels;
extern Cvar *r_drawActors;
extern Cvar *r_drawWorld;
extern Cvar *r_drawWater;
extern Cvar *r_drawEffects;
extern Cvar *r_drawParicles;
extern Cvar *r_drawClipSpheres;
extern Cvar *r_drawSun;
extern Cvar *r_maxParticles;
extern Cvar *r_batchMode;
extern Cvar *r_smp;
extern Cvar *r_smpDebug;
extern Cvar *r_forceSinglePassShaders;
extern Cvar *r_lightmap;
extern Cvar *r_actorLodDist;
extern Cvar *r_actorEndFadeDist;
extern Cvar *r_actorStartFadeDist;
extern Cvar *r_grassEndFadeDist;
extern Cvar *r_grassStartFadeDist;
extern Cvar *r_lensFlareAlpha;
extern Cvar *r_shadowResolution;
extern Cvar *r_shadows;
extern Cvar *r_reflections;
extern Cvar *r_vegetation;
extern Cvar *r_allowVBO;
extern Cvar *r_modelLighting;
extern Cvar *r_particleDebug;
extern Cvar *r_postprocess;

// The library's one export. Returns 0, changing nothing, for an import table of another size.
extern "C" __attribute__((visibility("default"))) int Initialize(RendererImports *imports, RendererExports *exports,
                                                                 WorldDesc *world);

bool RE_Init();
void RE_Shutdown();
void RE_FreeLevel();
