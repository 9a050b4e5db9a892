// The renderer library's entry: the table handshake, the console variables and commands,
// and the start, stop and level release that drive every other renderer module in order.
#include "r_main.h"
#include "gl_init.h"
#include "r_backend.h"
#include "r_bloom.h"
#include "r_draw2d.h"
#include "r_edicts.h"
#include "r_effects.h"
#include "r_frame.h"
#include "r_handles.h"
#include "r_lightmap.h"
#include "r_model.h"
#include "r_particles.h"
#include "r_programs.h"
#include "r_screenshot.h"
#include "r_sky.h"
#include "r_text.h"
#include "r_textures.h"
#include "r_vegetation.h"
#include "r_world.h"
#include <cstring>

// Connects the engine to the renderer modules and runs their life cycle. Initialize comes first:
// it copies the export table out, takes its own copy of the engine's services, keeps the level
// description pointer, and registers variables and commands through those services. RE_Init then
// opens OpenGL and starts the modules, RE_FreeLevel drops one level's data while the model pool
// and the GL context stay up, and RE_Shutdown takes the modules down with OpenGL last. The
// variable records are globals that other modules read directly, so registration has to succeed
// before they run.
RendererImports ri;
// The pointer is kept, not a copy of the struct, so the engine's WorldDesc must stay alive. What
// the engine writes into it later is seen here without another call.
WorldDesc *r_worldDesc;

// Filled by R_FillExports and copied whole into the engine's struct, so a later change to this
// table would not reach the engine.
static RendererExports re;

Cvar *r_renderer;
Cvar *r_extensions;
Cvar *r_swapInterval;
Cvar *r_showtris;
Cvar *r_showTBN;
Cvar *r_stats;
Cvar *r_ignorehwgamma;
Cvar *r_overbrightBits;
Cvar *r_intensity;
Cvar *r_gamma;
Cvar *r_fsaaSamples;
Cvar *r_fsaaHint;
Cvar *r_fsaaAlphaToCoverage;
Cvar *r_fsaa;
Cvar *r_textureMode;
Cvar *r_textureCompression;
Cvar *r_textureAnisotropy;
Cvar *r_textureBpp;
Cvar *r_watersurf;
Cvar *r_wateralpha;
Cvar *r_water;
Cvar *r_ignoreGLErrors;
Cvar *r_detailTextures;
Cvar *r_worldRenderTechnique;
Cvar *r_modelRenderTechnique;
Cvar *r_hardwareClass;
Cvar *r_maxTextureSize;
Cvar *r_nosky;
Cvar *r_alpharef;
Cvar *r_bloom_brightness;
Cvar *r_bloom_quality;
Cvar *r_bloom;
Cvar *r_fov;
Cvar *r_himodels;
Cvar *r_drawActors;
Cvar *r_drawWorld;
Cvar *r_drawWater;
Cvar *r_drawEffects;
Cvar *r_drawParicles;
Cvar *r_drawClipSpheres;
Cvar *r_drawSun;
Cvar *r_maxParticles;
Cvar *r_batchMode;
Cvar *r_smp;
Cvar *r_smpDebug;
Cvar *r_forceSinglePassShaders;
Cvar *r_lightmap;
Cvar *r_actorLodDist;
Cvar *r_actorEndFadeDist;
Cvar *r_actorStartFadeDist;
Cvar *r_grassEndFadeDist;
Cvar *r_grassStartFadeDist;
Cvar *r_lensFlareAlpha;
Cvar *r_shadowResolution;
Cvar *r_shadows;
Cvar *r_reflections;
Cvar *r_vegetation;
Cvar *r_allowVBO;
Cvar *r_modelLighting;
Cvar *r_particleDebug;
Cvar *r_postprocess;

// A row ties a global record pointer to its console name, default text and flags. The name need
// not match the global: r_fov is registered as "fov". A global without a row would keep the null
// it started with, and code reading its integer field would crash.
static const struct {
    Cvar **var;
    const char *name;
    const char *value;
    uint8_t flags;
} r_cvarTable[] = {
    {&r_renderer, "r_renderer", "", CVAR_READONLY},
    {&r_extensions, "r_extensions", "1", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_swapInterval, "r_swapInterval", "0", CVAR_ARCHIVE},
    {&r_showtris, "r_showtris", "0", CVAR_CHEAT},
    {&r_showTBN, "r_showTBN", "0", CVAR_CHEAT},
    {&r_stats, "r_stats", "0", 0},
    {&r_ignorehwgamma, "r_ignorehwgamma", "0", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_overbrightBits, "r_overbrightBits", "1", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_intensity, "r_intensity", "1", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_gamma, "r_gamma", "1", CVAR_ARCHIVE},
    {&r_fsaaSamples, "r_fsaaSamples", "4", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_fsaaHint, "r_fsaaHint", "0", CVAR_ARCHIVE},
    {&r_fsaaAlphaToCoverage, "r_fsaaAlphaToCoverage", "0", CVAR_ARCHIVE},
    {&r_fsaa, "r_fsaa", "1", CVAR_ARCHIVE},
    {&r_textureMode, "r_textureMode", "GL_LINEAR_MIPMAP_LINEAR", CVAR_ARCHIVE},
    {&r_textureCompression, "r_textureCompression", "1", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_textureAnisotropy, "r_textureAnisotropy", "4", CVAR_ARCHIVE},
    {&r_textureBpp, "r_textureBpp", "0", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_watersurf, "r_watersurf", "1", CVAR_ARCHIVE},
    {&r_wateralpha, "r_wateralpha", "0.75", CVAR_ARCHIVE},
    {&r_water, "r_water", "2", CVAR_ARCHIVE},
    {&r_ignoreGLErrors, "r_ignoreGLErrors", "1", CVAR_ARCHIVE},
    {&r_detailTextures, "r_detailTextures", "1", CVAR_ARCHIVE},
    {&r_worldRenderTechnique, "r_worldRenderTechnique", "None", CVAR_READONLY},
    {&r_modelRenderTechnique, "r_modelRenderTechnique", "None", CVAR_READONLY},
    {&r_hardwareClass, "r_hardwareClass", "", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_maxTextureSize, "r_maxTextureSize", "2048", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_nosky, "r_nosky", "0", CVAR_ARCHIVE},
    {&r_alpharef, "r_alpharef", "0.25", CVAR_ARCHIVE},
    {&r_bloom_brightness, "r_bloom_brightness", "0.33", CVAR_ARCHIVE},
    {&r_bloom_quality, "r_bloom_quality", "1", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_bloom, "r_bloom", "1", CVAR_ARCHIVE},
    {&r_fov, "fov", "90", CVAR_ARCHIVE},
    {&r_himodels, "r_himodels", "1", CVAR_ARCHIVE},
    {&r_drawActors, "r_drawActors", "1", CVAR_CHEAT},
    {&r_drawWorld, "r_drawWorld", "1", CVAR_CHEAT},
    {&r_drawWater, "r_drawWater", "1", CVAR_CHEAT},
    {&r_drawEffects, "r_drawEffects", "1", CVAR_CHEAT},
    {&r_drawParicles, "r_drawParicles", "1", CVAR_CHEAT},
    {&r_drawClipSpheres, "r_drawClipSpheres", "0", CVAR_CHEAT},
    {&r_drawSun, "r_drawSun", "1", CVAR_CHEAT},
    {&r_maxParticles, "r_maxParticles", "10000", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_batchMode, "r_batchMode", "3", CVAR_ARCHIVE},
    {&r_smp, "r_smp", "0", CVAR_ARCHIVE},
    {&r_smpDebug, "r_smpDebug", "0", CVAR_ARCHIVE},
    {&r_forceSinglePassShaders, "r_forceSinglePassShaders", "1", CVAR_ARCHIVE},
    {&r_lightmap, "r_lightmap", "1", CVAR_ARCHIVE},
    {&r_actorLodDist, "r_actorLodDist", "3500", CVAR_ARCHIVE},
    {&r_actorEndFadeDist, "r_actorEndFadeDist", "8192", CVAR_ARCHIVE},
    {&r_actorStartFadeDist, "r_actorStartFadeDist", "7500", CVAR_ARCHIVE},
    {&r_grassEndFadeDist, "r_grassEndFadeDist", "1536", CVAR_ARCHIVE},
    {&r_grassStartFadeDist, "r_grassStartFadeDist", "1024", CVAR_ARCHIVE},
    {&r_lensFlareAlpha, "r_lensFlareAlpha", "0.7", CVAR_ARCHIVE},
    {&r_shadowResolution, "r_shadowResolution", "2048", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_shadows, "r_shadows", "2", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_reflections, "r_reflections", "2", CVAR_ARCHIVE},
    {&r_vegetation, "r_vegetation", "3", CVAR_ARCHIVE},
    {&r_allowVBO, "r_allowVBO", "0", CVAR_ARCHIVE | CVAR_LATCH_VIDEO},
    {&r_modelLighting, "r_modelLighting", "3", CVAR_ARCHIVE},
    {&r_particleDebug, "r_particleDebug", "0", 0},
    {&r_postprocess, "r_postprocess", "1", CVAR_ARCHIVE},
};
// Adding or removing a row breaks the build until the count here is changed too, so a row cannot
// vanish unnoticed.
static_assert(sizeof(r_cvarTable) / sizeof(r_cvarTable[0]) == 61, "the renderer registers 61 variables");

// The engine reaches these handlers by the names registered here, which is why they do not appear
// in the export table.
static const struct {
    const char *name;
    void (*handler)();
} r_commandTable[] = {
    {"screenshot", R_ScreenShot_f},
    {"rebuild_lightmap", R_RebuildLightmap_f},
    {"select", Select_f},
    {"texels", R_Texels_f},
    {"checkvidmem", R_CheckVidMem_f},
};

// Builds the table afresh. The memset leaves null in an entry that is not assigned below, so a
// function added to RendererExports needs its own line here or the engine would call through null.
static void R_FillExports()
{
    memset(&re, 0, sizeof(re));
    re.size = sizeof(RendererExports);
    re.RE_Shutdown = RE_Shutdown;
    re.RE_Init = RE_Init;
    re.RE_FreeLevel = RE_FreeLevel;
    re.RE_BeginRegistration = RE_BeginRegistration;
    re.RegisterTexture = RegisterTexture;
    re.RegisterFont = RegisterFont;
    re.RE_RegisterModel = RE_RegisterModel;
    re.RE_RegisterParticle = RE_RegisterParticle;
    re.RE_RegisterWorld = RE_RegisterWorld;
    re.RE_RegisterSky = RE_RegisterSky;
    re.RE_LoadPrograms = RE_LoadPrograms;
    re.RE_EndRegistration = RE_EndRegistration;
    re.RE_FindTexture = RE_FindTexture;
    re.RE_FindModel = RE_FindModel;
    re.LoadVegetation = LoadVegetation;
    re.R_CacheTexture = R_CacheTexture;
    re.CreateParticleSystem = CreateParticleSystem;
    re.RE_AddLight = RE_AddLight;
    re.TempSprite = TempSprite;
    re.TempAttachedSprite = TempAttachedSprite;
    re.BeamPoints = BeamPoints;
    re.BeamPointEdict = BeamPointEdict;
    re.BeamEdicts = BeamEdicts;
    re.RE_LensFlare = RE_LensFlare;
    re.RE_SetTimeShiftColor = RE_SetTimeShiftColor;
    re.RE_BeginFrame = RE_BeginFrame;
    re.RE_SetCamera = RE_SetCamera;
    re.RE_EndFrame = RE_EndFrame;
    re.RE_DrawPic = RE_DrawPic;
    re.RE_DrawQuad = RE_DrawQuad;
    re.RE_DrawSubPic = RE_DrawSubPic;
    re.RE_DrawDisc = RE_DrawDisc;
    re.RE_FillRect = RE_FillRect;
    re.RE_DrawModel = RE_DrawModel;
    re.RE_SetDrawColor = RE_SetDrawColor;
    re.RE_SetColorIndex = RE_SetColorIndex;
    re.RE_SetBlendMode = RE_SetBlendMode;
    re.RE_SetFade = RE_SetFade;
    re.RE_DrawChar = RE_DrawChar;
    re.RE_DrawString = RE_DrawString;
    re.RE_DrawTextBox = RE_DrawTextBox;
    re.RE_GetTextSize = RE_GetTextSize;
    re.RE_GetTextBoxSize = RE_GetTextBoxSize;
    re.RE_GetTextLength = RE_GetTextLength;
    re.RE_SetTextShadow = RE_SetTextShadow;
    re.RE_DrawWorld = RE_DrawWorld;
    re.RE_DrawFade = RE_DrawFade;
    re.RE_SetScissor = RE_SetScissor;
    re.RE_SetEdictList = RE_SetEdictList;
    re.RE_WorldToScreen = RE_WorldToScreen;
    re.RE_ReadScreen = RE_ReadScreen;
}

// Needs ri filled in already, since both loops call through it. Variables go first, so a command
// handler finds their records in place.
static void R_Register()
{
    for (const auto &v : r_cvarTable) {
        *v.var = ri.Cvar_Register(v.name, v.value, v.flags);
        // Every renderer module reads its records directly; there is no running without them.
        if (!*v.var)
            ri.Sys_Error("Initialize: cannot register variable \"%s\"\n", v.name);
    }
    for (const auto &c : r_commandTable)
        ri.Cmd_RegisterForDll(c.name, c.handler, 0);
}

// The order of the steps matters: the size test comes before anything is written, and the imports
// are copied before R_Register, which calls through ri.
extern "C" int Initialize(RendererImports *imports, RendererExports *exports, WorldDesc *world)
{
    // The size is the compatibility check on the import table. A struct one pointer longer or
    // shorter is refused with 0, and so is a null pointer; neither the exports nor ri has been
    // touched by then.
    if (!imports || imports->size != (int32_t)sizeof(RendererImports))
        return 0;
    R_FillExports();
    // The size word the engine wrote there is ignored: the engine checks it after the call.
    *exports = re;
    // A copy, so the engine may drop or reuse its own struct after the call. Services it changes
    // there later are not picked up.
    memcpy(&ri, imports, sizeof(RendererImports));
    r_worldDesc = world;
    R_Register();
    R_FreeHandles(true);
    return 1;
}

// Returns false when OpenGL cannot be started, and then none of the modules below has been
// initialised. The frame fields and the glyph table are set in either case.
bool RE_Init()
{
    // The clock restarts at zero with viewChanged set, so values left by an earlier run do not
    // carry over.
    r_frame.time = 0.0f;
    r_frame.frameTime = 0.0f;
    r_frame.viewChanged = true;
    R_BuildGlyphTable();
    if (!R_InitOpenGL())
        return false;
    RB_Init();
    // Has to follow R_InitOpenGL: with buffer objects available the pool generates its buffer
    // names here, which needs a current GL context.
    Mod_InitPool();
    R_World_Init();
    R_Sky_Init();
    R_InitParticles();
    R_BloomInit();
    return true;
}

// Releases the modules while the GL context still exists. Unlike RE_FreeLevel it passes true to
// R_FreeHandles and also gives up the model pool, the programs and the context itself.
void RE_Shutdown()
{
    R_FreeVideoMemoryQuery();
    R_BloomShutdown();
    R_TimeShift_Free();
    R_FreeTempEffects();
    R_FreeHandles(true);
    R_FreeTextBatch();
    R_Vegetation_Free();
    // Frees the vertex and index memory and zeroes the used counts, so models have to be loaded
    // again after the next RE_Init.
    Mod_ShutdownPool();
    R_World_Shutdown();
    R_ShutdownParticles();
    R_FreeLightmap();
    R_FreeLights();
    R_FreePrograms();
    R_Sky_Free();
    R_Sky_FreeLuminaries();
    RB_Shutdown();
    R_FreeReadBackCopy();
    // Stays last: Mod_ShutdownPool above deletes buffer objects, and such a call has nothing to
    // act on once the context is gone.
    R_ShutdownOpenGL();
}

// Clears one level's data. The model pool memory, the programs and the GL context stay, so the
// next level can be registered without another RE_Init.
void RE_FreeLevel()
{
    R_EndFade();
    R_FreeTempEffects();
    R_FreeHandles(false);
    R_Vegetation_Free();
    R_World_Reset();
    // The chosen model techniques depend on the level, through its sky cube map and whether its
    // lightmap is usable. Clearing them makes the next lit model draw choose again, and gives a
    // failed choice another try.
    R_ClearModelTechnique();
    R_ClearParticles();
    R_FreeLightmap();
    R_FreeLights();
    R_Sky_Free();
    R_Sky_FreeLuminaries();
    // Runs once the modules have let go of their level objects, so the next level does not start
    // from the state the last draw left.
    GL_SetDefaultState();
    // The level's own texture counts restart at zero, so the next level's totals do not include
    // this one's.
    r_textureCounters.levelTexels = 0;
    r_textureCounters.levelBytes = 0;
}
