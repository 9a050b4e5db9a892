// The renderer library's tables: the engine services it imports and the entry points it
// exports from its one exported function, "Initialize".
#pragma once
#include "engineservices.h"
#include <cstddef>
#include <cstdint>

// Fixes the binary contract between the engine and a renderer library as two tables of function
// pointers. The engine passes both tables to the library's Initialize entry together with the
// level description; the library checks the size word of the first, and the engine checks the
// second once Initialize has returned. Later calls go through the exported pointers, while the
// renderer reaches memory, console and variable services through the imported ones. The assertions
// at the end pin each pointer to a numbered slot, so an edit that shifts the layout stops the
// build.
struct Edict;
// Used here only through a pointer, so a declaration is enough; code that reads the level's
// members has to include worlddesc.h itself.
struct WorldDesc;

// Index into the renderer's table of 512 resources; entry points return it signed, -1 = none.
typedef uint16_t re_handle_t;

// A fixed underlying type: a caller's out-of-range mode is a value the renderer can ignore.
enum re_blendmode_e : int {
    RE_BLEND_NONE = 0,
    // The interface code sets a picture's own mode just before drawing it and returns to this one
    // afterwards, so it treats the mode as state that outlasts a single draw call.
    RE_BLEND_ALPHA = 1,
    RE_BLEND_ADDITIVE = 2,
    RE_BLEND_MODULATE = 3,
};

// Renderer entries that the engine also copies into the game and client tables.
typedef int16_t (*RegisterTextureFn)(const char *name, int flags);
// A signed 16-bit result has room for the indexes 0 to 511 and for -1, so a caller can test the
// sign before it uses the handle.
typedef int16_t (*RegisterFontFn)(const char *name);
typedef int16_t (*RE_RegisterModelFn)(const char *name);
typedef int16_t (*RE_RegisterParticleFn)(const char *name);
typedef int16_t (*RE_FindTextureFn)(const char *name, bool required);
// Takes the unsigned handle type, so a failed registration has to be caught before this call: -1
// would arrive as 65535, far outside the 512 entries.
typedef void (*R_CacheTextureFn)(re_handle_t handle, int width, int height, int bytesPerPixel, const uint8_t *pixels,
                                 int flags);
typedef bool (*CreateParticleSystemFn)(Edict *owner, int visibilityBit, int attachment, const float *origin,
                                       const float *direction, float lifetime, float cullRadius, const float *jitter,
                                       int16_t particle);
// The [3] states the expected length, but the parameter is still a plain pointer and the language
// does not check what is passed.
typedef void (*RE_AddLightFn)(const float origin[3], float radius, const uint8_t rgb[3]);
typedef void (*TempSpriteFn)(const float *origin, const float *angles, float scale, float lifetime, int rendermode,
                             const uint8_t *rgb, uint8_t alpha, float framerate, int flags, int16_t texture);
// Takes an entity and an attachment where TempSprite takes a fixed origin. The two extra integers
// sit after angles and move the remaining arguments two places on.
typedef void (*TempAttachedSpriteFn)(Edict *owner, const float *angles, int visibilityBit, int attachment, float scale,
                                     float lifetime, int rendermode, const uint8_t *rgb, uint8_t alpha, float framerate,
                                     int flags, int16_t texture);
typedef void (*BeamPointsFn)(const float *start, const float *end, float width, float noise, float lifetime,
                             const uint8_t *rgb, uint8_t alpha, float framerate, float phaseSpeed, int flags,
                             int16_t texture);
// Shares its tail, from width to texture, with BeamPoints and BeamEdicts; the three differ in
// whether an end is a point or an entity with an attachment number.
typedef void (*BeamPointEdictFn)(Edict *startOwner, int startAttachment, const float *end, float width, float noise,
                                 float lifetime, const uint8_t *rgb, uint8_t alpha, float framerate, float phaseSpeed,
                                 int flags, int16_t texture);
typedef void (*BeamEdictsFn)(Edict *startOwner, int startAttachment, Edict *endOwner, int endAttachment, float width,
                             float noise, float lifetime, const uint8_t *rgb, uint8_t alpha, float framerate,
                             float phaseSpeed, int flags, int16_t texture);
typedef void (*RE_LensFlareFn)(Edict *owner, int visibilityBit, int attachment, float lifetime, const uint8_t *rgb,
                               uint8_t alpha);
typedef void (*RE_SetTimeShiftColorFn)(const float rgba[4]);
typedef void (*RE_DrawPicFn)(float x, float y, float w, float h, bool mirrorS, bool mirrorT, int16_t texture);
// Both arguments are passed as pointers to pairs of floats, four pairs expected, so a flat float
// pointer does not convert to them.
typedef void (*RE_DrawQuadFn)(const float st[4][2], const float xy[4][2], int16_t texture);
typedef void (*RE_DrawSubPicFn)(float x, float y, float w, float h, float ds, float dt, float s, float t,
                                int16_t texture);
typedef void (*RE_FillRectFn)(float x, float y, float w, float h);
// Colour is given as floats here, unlike the byte triples of lights, sprites and beams; a byte
// passed along would silently become a float of the same number.
typedef void (*RE_SetDrawColorFn)(float r, float g, float b, float a);
typedef void (*RE_SetColorIndexFn)(int index, float alpha);
typedef void (*RE_SetBlendModeFn)(re_blendmode_e mode);
typedef void (*RE_SetFadeFn)(float r, float g, float b, float alpha, float duration, float hold, bool fadeIn);
typedef float (*RE_DrawCharFn)(float x, float y, uint8_t character, int16_t font);
typedef void (*RE_DrawStringFn)(float x, float y, const char *text, int16_t font, float *endX, float *endY);
typedef void (*RE_DrawTextBoxFn)(float x, float y, float boxWidth, const char *text, int layout, int maxChars,
                                 int16_t font, float *endX, float *endY);
typedef void (*RE_GetTextSizeFn)(const char *text, bool raw, int16_t font, float *width, float *height);
typedef void (*RE_GetTextBoxSizeFn)(const char *text, bool raw, float boxWidth, int16_t font, float *width,
                                    float *height);
typedef int (*RE_GetTextLengthFn)(const char *text, bool raw);
typedef void (*RE_SetTextShadowFn)(bool on);
typedef void (*RE_SetScissorFn)(int x, int y, int w, int h);
typedef bool (*RE_WorldToScreenFn)(const float point[3], float *x, float *y);

// Filled in by the engine before it calls Initialize. Apart from the leading size word each member
// is a function pointer, so the table carries addresses and no state.
struct RendererImports {
    int32_t size; // sizeof(RendererImports); the renderer refuses another size
    Sys_ErrorFn Sys_Error;
    Mem_AllocFn Mem_Alloc;
    // The size is an unsigned int and not a size_t, so on a 64-bit build a wider value is narrowed
    // to 32 bits at the call.
    void *(*Mem_Realloc)(void *ptr, unsigned size);
    Mem_FreeFn Mem_Free;
    Mem_CopyStringFn Mem_CopyString;
    Mem_FreeStringFn Mem_FreeString;
    Con_PrintfFn Con_Printf;
    debug_printfFn debug_printf;
    // Variadic, so the format string alone tells the callee what follows; text that may contain a
    // percent sign belongs behind a "%s".
    void (*Con_PrintfNoRedraw)(const char *fmt, ...);
    // Being unsigned, two readings can be subtracted across a 32-bit wrap: 5 minus 0xFFFFFFFB
    // gives 10.
    uint32_t (*Sys_GetTime)();
    Cvar_RegisterFn Cvar_Register;
    Cvar_ForceSetFn Cvar_ForceSet;
    Cvar_ForceSetIntegerFn Cvar_ForceSetInteger;
    Cvar_GetValueFn Cvar_GetValue;
    Cvar_GetIntegerFn Cvar_GetInteger;
    Cvar_GetStringFn Cvar_GetString;
    Cvar_FindFn Cvar_Find;
    Cmd_RegisterForDllFn Cmd_RegisterForDll;
    IN_GetCursorPosFn IN_GetCursorPos;
    const void *(*Sys_GetResourceData)();
};

// Filled in by Initialize. The named types are shared with other tables that copy the pointer, so
// changing one of those signatures reaches beyond this struct; the types spelled out in place
// belong to this table alone.
struct RendererExports {
    int32_t size; // sizeof(RendererExports) after Initialize; the engine checks it
    void (*RE_Shutdown)();
    bool (*RE_Init)();
    void (*RE_FreeLevel)();
    void (*RE_BeginRegistration)(bool global);
    RegisterTextureFn RegisterTexture;
    RegisterFontFn RegisterFont;
    RE_RegisterModelFn RE_RegisterModel;
    RE_RegisterParticleFn RE_RegisterParticle;
    // Texture handles come in as unsigned arrays, so a -1 from RegisterTexture would read as 65535
    // here.
    void (*RE_RegisterWorld)(const char *landscape, const uint16_t textures[3], const uint16_t detailMaps[3],
                             int defaultLayer, const uint16_t waterTextures[2], float *mins, float *maxs);
    bool (*RE_RegisterSky)(const char *name);
    void (*RE_LoadPrograms)();
    void (*RE_EndRegistration)();
    RE_FindTextureFn RE_FindTexture;
    int16_t (*RE_FindModel)(const char *name, bool required);
    void (*LoadVegetation)(const char *name, int16_t model, int16_t texture, int16_t texture2, int frames);
    R_CacheTextureFn R_CacheTexture;
    CreateParticleSystemFn CreateParticleSystem;
    RE_AddLightFn RE_AddLight;
    TempSpriteFn TempSprite;
    TempAttachedSpriteFn TempAttachedSprite;
    BeamPointsFn BeamPoints;
    BeamPointEdictFn BeamPointEdict;
    BeamEdictsFn BeamEdicts;
    RE_LensFlareFn RE_LensFlare;
    RE_SetTimeShiftColorFn RE_SetTimeShiftColor;
    void (*RE_BeginFrame)(int msec, int focus, bool uiOnly);
    void (*RE_SetCamera)(const float origin[3], const float angles[3]);
    void (*RE_EndFrame)(bool uiOnly);
    RE_DrawPicFn RE_DrawPic;
    RE_DrawQuadFn RE_DrawQuad;
    RE_DrawSubPicFn RE_DrawSubPic;
    void (*RE_DrawDisc)(float x, float y, float w, float h, bool secondFrame);
    RE_FillRectFn RE_FillRect;
    bool (*RE_DrawModel)(const float origin[3], const float angles[3], int16_t model, int16_t texture,
                         int16_t normalMap, int lod);
    RE_SetDrawColorFn RE_SetDrawColor;
    RE_SetColorIndexFn RE_SetColorIndex;
    RE_SetBlendModeFn RE_SetBlendMode;
    RE_SetFadeFn RE_SetFade;
    RE_DrawCharFn RE_DrawChar;
    RE_DrawStringFn RE_DrawString;
    RE_DrawTextBoxFn RE_DrawTextBox;
    RE_GetTextSizeFn RE_GetTextSize;
    RE_GetTextBoxSizeFn RE_GetTextBoxSize;
    RE_GetTextLengthFn RE_GetTextLength;
    RE_SetTextShadowFn RE_SetTextShadow;
    void (*RE_DrawWorld)();
    void (*RE_DrawFade)();
    RE_SetScissorFn RE_SetScissor;
    void (*RE_SetEdictList)(Edict **list, int count);
    RE_WorldToScreenFn RE_WorldToScreen;
    bool (*RE_ReadScreen)(int width, int height, uint8_t *pixels, bool bgr);
};

// The renderer's one export; returns 0 when it refuses the import table.
typedef int (*RendererInitializeFn)(RendererImports *imports, RendererExports *exports, WorldDesc *world);

// Slot order is the contract; the byte size follows the pointer width.
#define RIMP_SLOT(f, n) static_assert(offsetof(RendererImports, f) == sizeof(void *) * (n), "RendererImports slot " #n)
// Slot 0 is the size word. It is four bytes wide, yet the first pointer starts at slot 1 on 64-bit
// too, because alignment pads the gap: offset 8 there, offset 4 on 32-bit.
RIMP_SLOT(Sys_Error, 1);
RIMP_SLOT(Mem_Alloc, 2);
RIMP_SLOT(Mem_Realloc, 3);
RIMP_SLOT(Mem_Free, 4);
RIMP_SLOT(Mem_CopyString, 5);
RIMP_SLOT(Mem_FreeString, 6);
RIMP_SLOT(Con_Printf, 7);
RIMP_SLOT(debug_printf, 8);
RIMP_SLOT(Con_PrintfNoRedraw, 9);
RIMP_SLOT(Sys_GetTime, 10);
RIMP_SLOT(Cvar_Register, 11);
RIMP_SLOT(Cvar_ForceSet, 12);
RIMP_SLOT(Cvar_ForceSetInteger, 13);
RIMP_SLOT(Cvar_GetValue, 14);
RIMP_SLOT(Cvar_GetInteger, 15);
RIMP_SLOT(Cvar_GetString, 16);
RIMP_SLOT(Cvar_Find, 17);
RIMP_SLOT(Cmd_RegisterForDll, 18);
RIMP_SLOT(IN_GetCursorPos, 19);
RIMP_SLOT(Sys_GetResourceData, 20);
// Catches what the slot checks cannot: a member added after the last one leaves the earlier
// offsets alone but makes the size 22 pointers.
static_assert(sizeof(RendererImports) == sizeof(void *) * 21, "RendererImports: size word + 20 slots");
#undef RIMP_SLOT

// To add an entry, append it with its slot line and raise the total below; one inserted in the
// middle moves the later pointers and fails their checks. A changed signature passes both kinds of
// check, since a pointer keeps its width, so the two sides must then be rebuilt together.
#define REXP_SLOT(f, n) static_assert(offsetof(RendererExports, f) == sizeof(void *) * (n), "RendererExports slot " #n)
REXP_SLOT(RE_Shutdown, 1);
REXP_SLOT(RE_Init, 2);
REXP_SLOT(RE_FreeLevel, 3);
REXP_SLOT(RE_BeginRegistration, 4);
REXP_SLOT(RegisterTexture, 5);
REXP_SLOT(RegisterFont, 6);
REXP_SLOT(RE_RegisterModel, 7);
REXP_SLOT(RE_RegisterParticle, 8);
REXP_SLOT(RE_RegisterWorld, 9);
REXP_SLOT(RE_RegisterSky, 10);
REXP_SLOT(RE_LoadPrograms, 11);
REXP_SLOT(RE_EndRegistration, 12);
REXP_SLOT(RE_FindTexture, 13);
REXP_SLOT(RE_FindModel, 14);
REXP_SLOT(LoadVegetation, 15);
REXP_SLOT(R_CacheTexture, 16);
REXP_SLOT(CreateParticleSystem, 17);
REXP_SLOT(RE_AddLight, 18);
REXP_SLOT(TempSprite, 19);
REXP_SLOT(TempAttachedSprite, 20);
REXP_SLOT(BeamPoints, 21);
REXP_SLOT(BeamPointEdict, 22);
REXP_SLOT(BeamEdicts, 23);
REXP_SLOT(RE_LensFlare, 24);
REXP_SLOT(RE_SetTimeShiftColor, 25);
REXP_SLOT(RE_BeginFrame, 26);
REXP_SLOT(RE_SetCamera, 27);
REXP_SLOT(RE_EndFrame, 28);
REXP_SLOT(RE_DrawPic, 29);
REXP_SLOT(RE_DrawQuad, 30);
REXP_SLOT(RE_DrawSubPic, 31);
REXP_SLOT(RE_DrawDisc, 32);
REXP_SLOT(RE_FillRect, 33);
REXP_SLOT(RE_DrawModel, 34);
REXP_SLOT(RE_SetDrawColor, 35);
REXP_SLOT(RE_SetColorIndex, 36);
REXP_SLOT(RE_SetBlendMode, 37);
REXP_SLOT(RE_SetFade, 38);
REXP_SLOT(RE_DrawChar, 39);
REXP_SLOT(RE_DrawString, 40);
REXP_SLOT(RE_DrawTextBox, 41);
REXP_SLOT(RE_GetTextSize, 42);
REXP_SLOT(RE_GetTextBoxSize, 43);
REXP_SLOT(RE_GetTextLength, 44);
REXP_SLOT(RE_SetTextShadow, 45);
REXP_SLOT(RE_DrawWorld, 46);
REXP_SLOT(RE_DrawFade, 47);
REXP_SLOT(RE_SetScissor, 48);
REXP_SLOT(RE_SetEdictList, 49);
REXP_SLOT(RE_WorldToScreen, 50);
REXP_SLOT(RE_ReadScreen, 51);
// With 8-byte pointers this comes to 52 times 8, or 416 bytes.
static_assert(sizeof(RendererExports) == sizeof(void *) * 52, "RendererExports: size word + 51 slots");
#undef REXP_SLOT

#if UINTPTR_MAX == 0xFFFFFFFFu
// This is 21 slots of 4 bytes. The preprocessor cannot evaluate sizeof, so the branch is chosen by
// the range of a pointer-sized integer.
static_assert(sizeof(RendererImports) == 84, "RendererImports is 84 bytes on 32-bit");
static_assert(sizeof(RendererExports) == 208, "RendererExports is 208 bytes on 32-bit");
#endif
