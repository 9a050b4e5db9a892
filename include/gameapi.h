// The game library's tables: the engine services it imports (also handed to the publishing
// library) and the entry points its "Initialize" fills.
#pragma once
#include "edictdef.h"
#include "globalvars.h"
#include "rendererapi.h"
#include "worlddesc.h"
#include <cstddef>
#include <cstdint>

// Defines the two tables of function pointers through which the engine and the game library call
// each other. The engine hands the library's Initialize the imports and a GameExports whose size
// is already set, and Initialize assigns the entry points. From then on the engine drives
// entities, frames, saves and level changes through the exports, while the library asks for
// services through the imports. Edict, GlobalVars and WorldDesc cross the border as plain pointers
// to shared structures, so both sides must be compiled with the same headers. The asserts after
// the tables pin each pointer to its slot number at compile time.
struct FsFile;

// The result of the segment trace against the edicts' collision spheres.
struct TraceResult {
    float fraction; // 1.0 when nothing is hit
    float endpos[3];
    float normal[3];
    Edict *ent;
};

// Handed to pfnKeyValue; the game sets `handled` when it knew the key.
struct KeyValueData {
    const char *key;
    const char *value;
    // pfnKeyValue returns nothing, so the game's answer travels back in this field.
    bool handled;
};

// A sound registry record, opaque outside the sound system.
typedef void *SoundHandle;

// Slot order is the binary contract with the game library. A new service goes at the end, with its
// own GIMP_SLOT line and a higher count in the sizeof assert; inserted in the middle, it would
// shift the later slots and make a library built with the old order call the wrong functions.
struct GameImports {
    // Four bytes wide but takes a whole slot: with 8-byte pointers, padding follows it so that
    // Sys_Error starts at offset 8.
    int32_t size; // sizeof(GameImports)
    Sys_ErrorFn Sys_Error;
    Mem_AllocFn Mem_Alloc;
    Mem_FreeFn Mem_Free;
    Mem_CopyStringFn Mem_CopyString;
    Mem_FreeStringFn Mem_FreeString;
    Con_PrintfFn Con_Printf;
    debug_printfFn debug_printf;
    Cvar_RegisterFn Cvar_Register;
    Cvar_ForceSetFn Cvar_ForceSet;
    Cvar_ForceSetIntegerFn Cvar_ForceSetInteger;
    Cvar_GetValueFn Cvar_GetValue;
    Cvar_GetIntegerFn Cvar_GetInteger;
    Cvar_GetStringFn Cvar_GetString;
    Cvar_FindFn Cvar_Find;
    Cmd_RegisterForDllFn Cmd_RegisterForDll;
    IN_GetCursorPosFn IN_GetCursorPos;
    Cmd_ServerCommand_fFn Cmd_ServerCommand_f;
    Cmd_ServerCommandProtected_fFn Cmd_ServerCommandProtected_f;
    Cbuf_ExecuteAllFn Cbuf_ExecuteAll;
    int (*Cmd_ArgCount)();
    const char *(*Cmd_Arg)(int i);
    float (*Com_RandomFloat)(float min, float max);
    int (*Com_RandomInt)(int min, int max);
    void (*Com_AnglesToVectors)(const float *angles, float *forward, float *right, float *up);
    void (*Com_VectorToAngles)(const float *direction, float *angles);
    void (*Com_RotateVector)(const float *in, const float *angles, float *out);
    bool (*SV_TraceMove)(const float start[3], const float end[3], const Edict *skip, TraceResult *out);
    // private_data lies behind EDICT_VARS_END, so zeroing the variable block does not reach it;
    // its memory is handled through this pair of calls instead.
    void (*ED_AllocEntPrivateData)(Edict *e, int size);
    void (*ED_FreeEntPrivateData)(Edict *e);
    Edict *(*A_CreateActor)(const char *classname);
    void (*A_FreeActor)(Edict *e);
    void (*Engine_SetView)(Edict *owner, const float *offset);
    Edict *(*A_FindByClassName)(Edict *start, const char *name);
    Edict *(*A_FindByTargetName)(Edict *start, const char *name);
    Edict *(*A_FindByTarget)(Edict *start, const char *name);
    Edict *(*A_FindInSphere)(Edict *start, const float origin[3], float radius);
    int (*A_FireTargets)(const char *targetname, Edict *activator, Edict *caller, int useType);
    Edict *(*ED_GetEdict)(int index);
    // This pair translates between a symbol's name and its address. Edict keeps think as a string,
    // and a name still means the same when the library is loaded at another address, which a raw
    // pointer would not.
    void *(*SV_GetSymbolAddress)(const char *name);
    const char *(*SV_GetSymbolName)(void *address);
    void (*A_CallProg)(Edict *e);
    FS_FileExistsFn FS_FileExists;
    // The buffer goes back through FS_FreeFile, not Mem_Free; length receives the size through the
    // pointer.
    FS_LoadFileFn FS_LoadFile;
    FS_FreeFileFn FS_FreeFile;
    FS_ParseFileFn FS_ParseFile;
    FS_GetGameDirFn FS_GetGameDir;
    // The table has no call to open or close a file. The FsFile for reading and writing is the one
    // the engine passes to pfnSaveGame or pfnLoadGame, so its lifetime is not the library's to
    // manage.
    FS_ReadFileFn FS_ReadFile;
    FS_WriteFileFn FS_WriteFile;
    RegisterTextureFn RegisterTexture;
    RE_RegisterModelFn RE_RegisterModel;
    RE_RegisterParticleFn RE_RegisterParticle;
    // SoundHandle is a plain void pointer, so the compiler accepts any non-const object pointer in
    // its place. Only pass S_StartSound what this call returned; to play by name, use
    // S_StartSoundByName.
    SoundHandle (*S_RegisterSound)(const char *name);
    void (*S_StartSound)(const float *origin, int entity, int entityChannel, float volume, float attenuation,
                         float pitch, SoundHandle sound);
    void (*S_StartSoundByName)(const float *origin, int entity, int entityChannel, float volume, float attenuation,
                               float pitch, const char *name);
    void (*S_AddLoopingSound)(int entity, float volume, float attenuation, float pitch, const char *name);
    // Names the entity alone, so a caller cannot pick out one loop by its sound name here.
    void (*S_StopLoopingSound)(int entity);
    CreateParticleSystemFn CreateParticleSystem;
    RE_AddLightFn RE_AddLight;
    TempSpriteFn TempSprite;
    TempAttachedSpriteFn TempAttachedSprite;
    BeamPointsFn BeamPoints;
    BeamPointEdictFn BeamPointEdict;
    BeamEdictsFn BeamEdicts;
    RE_LensFlareFn RE_LensFlare;
    // The writers take no message handle, so they depend on engine-side state set up by
    // MessageStart. Call MessageStart with the name, then the writers, then MessageFinish, and
    // finish one message before starting another. The receiver has to read the values in the same
    // order and widths.
    void (*MSG_Write)(int b);
    void (*MSG_WriteShort)(int v);
    void (*MSG_WriteLong)(int v);
    void (*MSG_WriteFloat)(float f);
    void (*MSG_WriteString)(const char *s);
    void (*MSG_WriteAngle)(float degrees);
    void (*MessageStart)(const char *name);
    void (*MessageFinish)();
    LOCAL_TranslateFn LOCAL_Translate;
    void (*VM_SetGameFlag)(const char *name, int value, int expiration);
    int (*VM_GetGameFlag)(const char *name);
    // The yes and no callbacks take no arguments, so the library must itself remember what the
    // question was about until one of them runs. Both point into the library's code, which has to
    // stay loaded while they can still be called.
    bool (*MsgBox_Show)(int flags, const char *text, void (*yes)(), void (*no)());
    void (*Engine_AddVegetation)(const char *name, const char *model, const char *texture, const char *texture2,
                                 int frames);
    Engine_GetLevelTypeFn Engine_GetLevelType;
    void (*Engine_SetLevelType)(int levelType);
    // The newest "save/*.sav" name (at most 12 characters) is copied into nameOut when found.
    intptr_t (*Engine_GetLatestSave)(char *nameOut);
};

// The same slot rule as for GameImports applies. An entry that Initialize does not assign keeps
// whatever value the engine left in the table before the call.
struct GameExports {
    int32_t size; // written by the engine before Initialize
    void (*pfnThink)(Edict *e);
    void (*pfnPrecache)(Edict *e);
    void (*pfnSpawn)(Edict *e);
    void (*pfnTouch)(Edict *toucher, Edict *other);
    void (*pfnUse)(Edict *e, Edict *activator, Edict *caller, int useType);
    void (*pfnKeyValue)(Edict *e, KeyValueData *data);
    void (*pfnRemoveActor)(Edict *e);
    // Saving and loading work on a plain byte stream, so pfnLoadGame must read back the same
    // fields in the same order and sizes as pfnSaveGame wrote them.
    bool (*pfnSaveGame)(FsFile *file, WorldDesc *world);
    // progress takes a percentage, not a fraction: after 3 of 12 equal steps the value to report
    // is 25.
    bool (*pfnLoadGame)(FsFile *file, WorldDesc *world, void (*progress)(int percent));
    void (*pfnClearLevel)();
    void (*pfnRegisterLevel)();
    void (*pfnMouseInput)(int dx, int dy);
    void (*pfnFrame)();
    void (*pfnShutdown)();
    void (*pfnEdictFreed)(Edict *e);
    void (*pfnLeaveLevel)();
    void (*pfnEnterLevel)();
    // The script-facing calls take the arguments the script functions pass on.
    void (*pfnStartDatalinkTransmission)(const char *text, float value, int code);
    void (*pfnShowMessage)(const char *text, float a, float b, float c, float d, int e);
    void (*pfnRecalcPlayerTraits)();
    bool (*pfnQueryPlayerStats)(int *a, int *b, int *c);
    void (*pfnNotifyMessage)(const char *text);
    void (*pfnAddExperiencePoints)(int points);
    // With no return value, an unknown trait cannot be reported directly. A caller that needs a
    // defined result should set *result before the call; the same holds for pfnQueryPlayerAbility.
    void (*pfnQueryPlayerTrait)(int trait, int *result);
    void (*pfnQueryPlayerAbility)(int ability, int *result);
    int (*pfnQueryAbilityKillStats)(Edict *e, int n);
};

// The game library's "Initialize": non-zero when it is ready.
typedef int (*GameInitializeFn)(GameImports *imports, GlobalVars *globals, GameExports *exports);
// A class procedure, named after its class; it receives the address of the edict's `self`.
typedef void (*GameClassProc)(Edict **self);

// Checks that field f starts n pointers into the table, the size word being slot 0.
// RegisterTexture, slot 49, must therefore start at byte 196 with 4-byte pointers and at 392 with
// 8-byte ones. #n puts the slot number into the error text.
#define GIMP_SLOT(f, n) static_assert(offsetof(GameImports, f) == sizeof(void *) * (n), "GameImports slot " #n)
GIMP_SLOT(Sys_Error, 1);
GIMP_SLOT(Mem_Alloc, 2);
GIMP_SLOT(Mem_Free, 3);
GIMP_SLOT(Mem_CopyString, 4);
GIMP_SLOT(Mem_FreeString, 5);
GIMP_SLOT(Con_Printf, 6);
GIMP_SLOT(debug_printf, 7);
GIMP_SLOT(Cvar_Register, 8);
GIMP_SLOT(Cvar_ForceSet, 9);
GIMP_SLOT(Cvar_ForceSetInteger, 10);
GIMP_SLOT(Cvar_GetValue, 11);
GIMP_SLOT(Cvar_GetInteger, 12);
GIMP_SLOT(Cvar_GetString, 13);
GIMP_SLOT(Cvar_Find, 14);
GIMP_SLOT(Cmd_RegisterForDll, 15);
GIMP_SLOT(IN_GetCursorPos, 16);
GIMP_SLOT(Cmd_ServerCommand_f, 17);
GIMP_SLOT(Cmd_ServerCommandProtected_f, 18);
GIMP_SLOT(Cbuf_ExecuteAll, 19);
GIMP_SLOT(Cmd_ArgCount, 20);
GIMP_SLOT(Cmd_Arg, 21);
GIMP_SLOT(Com_RandomFloat, 22);
GIMP_SLOT(Com_RandomInt, 23);
GIMP_SLOT(Com_AnglesToVectors, 24);
GIMP_SLOT(Com_VectorToAngles, 25);
GIMP_SLOT(Com_RotateVector, 26);
GIMP_SLOT(SV_TraceMove, 27);
GIMP_SLOT(ED_AllocEntPrivateData, 28);
GIMP_SLOT(ED_FreeEntPrivateData, 29);
GIMP_SLOT(A_CreateActor, 30);
GIMP_SLOT(A_FreeActor, 31);
GIMP_SLOT(Engine_SetView, 32);
GIMP_SLOT(A_FindByClassName, 33);
GIMP_SLOT(A_FindByTargetName, 34);
GIMP_SLOT(A_FindByTarget, 35);
GIMP_SLOT(A_FindInSphere, 36);
GIMP_SLOT(A_FireTargets, 37);
GIMP_SLOT(ED_GetEdict, 38);
GIMP_SLOT(SV_GetSymbolAddress, 39);
GIMP_SLOT(SV_GetSymbolName, 40);
GIMP_SLOT(A_CallProg, 41);
GIMP_SLOT(FS_FileExists, 42);
GIMP_SLOT(FS_LoadFile, 43);
GIMP_SLOT(FS_FreeFile, 44);
GIMP_SLOT(FS_ParseFile, 45);
GIMP_SLOT(FS_GetGameDir, 46);
GIMP_SLOT(FS_ReadFile, 47);
GIMP_SLOT(FS_WriteFile, 48);
GIMP_SLOT(RegisterTexture, 49);
GIMP_SLOT(RE_RegisterModel, 50);
GIMP_SLOT(RE_RegisterParticle, 51);
GIMP_SLOT(S_RegisterSound, 52);
GIMP_SLOT(S_StartSound, 53);
GIMP_SLOT(S_StartSoundByName, 54);
GIMP_SLOT(S_AddLoopingSound, 55);
GIMP_SLOT(S_StopLoopingSound, 56);
GIMP_SLOT(CreateParticleSystem, 57);
GIMP_SLOT(RE_AddLight, 58);
GIMP_SLOT(TempSprite, 59);
GIMP_SLOT(TempAttachedSprite, 60);
GIMP_SLOT(BeamPoints, 61);
GIMP_SLOT(BeamPointEdict, 62);
GIMP_SLOT(BeamEdicts, 63);
GIMP_SLOT(RE_LensFlare, 64);
GIMP_SLOT(MSG_Write, 65);
GIMP_SLOT(MSG_WriteShort, 66);
GIMP_SLOT(MSG_WriteLong, 67);
GIMP_SLOT(MSG_WriteFloat, 68);
GIMP_SLOT(MSG_WriteString, 69);
GIMP_SLOT(MSG_WriteAngle, 70);
GIMP_SLOT(MessageStart, 71);
GIMP_SLOT(MessageFinish, 72);
GIMP_SLOT(LOCAL_Translate, 73);
GIMP_SLOT(VM_SetGameFlag, 74);
GIMP_SLOT(VM_GetGameFlag, 75);
GIMP_SLOT(MsgBox_Show, 76);
GIMP_SLOT(Engine_AddVegetation, 77);
GIMP_SLOT(Engine_GetLevelType, 78);
GIMP_SLOT(Engine_SetLevelType, 79);
GIMP_SLOT(Engine_GetLatestSave, 80);
// Catches what the offset checks miss: a field appended after the last slot without a line of its
// own. The size is 81 pointers, 324 bytes on 32-bit and 648 on 64-bit.
static_assert(sizeof(GameImports) == sizeof(void *) * 81, "GameImports: size word + 80 slots");
#undef GIMP_SLOT

// A separate macro is needed because the struct name is written into the check; the arithmetic is
// that of GIMP_SLOT.
#define GEXP_SLOT(f, n) static_assert(offsetof(GameExports, f) == sizeof(void *) * (n), "GameExports slot " #n)
GEXP_SLOT(pfnThink, 1);
GEXP_SLOT(pfnPrecache, 2);
GEXP_SLOT(pfnSpawn, 3);
GEXP_SLOT(pfnTouch, 4);
GEXP_SLOT(pfnUse, 5);
GEXP_SLOT(pfnKeyValue, 6);
GEXP_SLOT(pfnRemoveActor, 7);
GEXP_SLOT(pfnSaveGame, 8);
GEXP_SLOT(pfnLoadGame, 9);
GEXP_SLOT(pfnClearLevel, 10);
GEXP_SLOT(pfnRegisterLevel, 11);
GEXP_SLOT(pfnMouseInput, 12);
GEXP_SLOT(pfnFrame, 13);
GEXP_SLOT(pfnShutdown, 14);
GEXP_SLOT(pfnEdictFreed, 15);
GEXP_SLOT(pfnLeaveLevel, 16);
GEXP_SLOT(pfnEnterLevel, 17);
GEXP_SLOT(pfnStartDatalinkTransmission, 18);
GEXP_SLOT(pfnShowMessage, 19);
GEXP_SLOT(pfnRecalcPlayerTraits, 20);
GEXP_SLOT(pfnQueryPlayerStats, 21);
GEXP_SLOT(pfnNotifyMessage, 22);
GEXP_SLOT(pfnAddExperiencePoints, 23);
GEXP_SLOT(pfnQueryPlayerTrait, 24);
GEXP_SLOT(pfnQueryPlayerAbility, 25);
GEXP_SLOT(pfnQueryAbilityKillStats, 26);
// 26 entry points plus the size word: 108 bytes on 32-bit, 216 on 64-bit. Raise the count together
// with any new slot.
static_assert(sizeof(GameExports) == sizeof(void *) * 27, "GameExports: size word + 26 slots");
#undef GEXP_SLOT

#if UINTPTR_MAX == 0xFFFFFFFFu
// These literal sizes also fail if a 32-bit build changes packing or pointer width, which the
// pointer-relative checks could let through.
static_assert(sizeof(GameImports) == 324, "GameImports is 324 bytes on 32-bit");
static_assert(sizeof(GameExports) == 108, "GameExports is 108 bytes on 32-bit");
#endif
