// The client library's table of engine services (the GUI toolkit's host table has the same
// layout) and the HUD_ procedures the engine resolves from it by name.
#pragma once
#include "rendererapi.h"
#include "screeninfo.h"
#include <cstddef>
#include <cstdint>

struct FsFile;
// Left incomplete here because the table handles it only through pointers; code that sees just
// this declaration can pass a Field along but can't read its members or take its size.
struct Field;

// The byte count travels beside the pointer, and the data is const, so a handler reads the message
// without changing it.
typedef bool (*MessageHandlerFn)(int size, const uint8_t *data);

// The layout is a binary contract: both sides find a service by its offset alone. Inserting,
// removing or reordering a member shifts the ones after it, so engine and client library must then
// be rebuilt together and the slot checks below renumbered.
struct ClientImports {
    // Occupies slot 0. With 8-byte pointers, 4 bytes of padding follow it, so Sys_Error starts at
    // offset 8; with 4-byte pointers it starts at offset 4.
    int32_t size; // sizeof(ClientImports)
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
    void (*Msg_Register)(const char *name, MessageHandlerFn handler);
    const char *(*Key_GetKeyForBinding)(const char *command);
    // Yields an integer, unlike Key_GetKeyForBinding, which yields text.
    int (*Key_GetNextKeyForBinding)(int key, const char *command);
    const char *(*Key_GetKeyName)(int key);
    Cmd_ServerCommand_fFn Cmd_ServerCommand_f;
    Cmd_ServerCommandProtected_fFn Cmd_ServerCommandProtected_f;
    Cbuf_ExecuteAllFn Cbuf_ExecuteAll;
    // Holds its place in the layout: without this pair RegisterTexture would move from slot 26 to
    // slot 24, and the entries after it would move too.
    void *empty24; // always 0
    void *empty25; // always 0
    RegisterTextureFn RegisterTexture;
    RegisterFontFn RegisterFont;
    RE_FindTextureFn RE_FindTexture;
    R_CacheTextureFn R_CacheTexture;
    // No buffer size is passed, so the pixel buffer has to be large enough for the width and
    // height requested.
    bool (*Engine_ReadFrame)(int width, int height, uint8_t *pixels, bool bgr);
    RE_DrawPicFn RE_DrawPic;
    RE_DrawQuadFn RE_DrawQuad;
    RE_DrawSubPicFn RE_DrawSubPic;
    RE_FillRectFn RE_FillRect;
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
    RE_WorldToScreenFn RE_WorldToScreen;
    RE_SetScissorFn RE_SetScissor;
    RE_SetTimeShiftColorFn RE_SetTimeShiftColor;
    Field *(*Field_Create)(int width, const char *text);
    void (*Field_Free)(Field *field);
    void (*Field_Draw)(int x, int y, re_handle_t font, Field *field);
    Field *(*Field_SetFocus)(Field *field, bool on);
    char *(*Field_GetText)(Field *field);
    LOCAL_TranslateFn LOCAL_Translate;
    void (*Engine_PlaySound)(float volume, float pitch, const char *name);
    Engine_GetLevelTypeFn Engine_GetLevelType;
    void (*Engine_SetUIFocus)(bool push);
    FS_FileExistsFn FS_FileExists;
    FS_LoadFileFn FS_LoadFile;
    FS_FreeFileFn FS_FreeFile;
    FS_ParseFileFn FS_ParseFile;
    FS_GetGameDirFn FS_GetGameDir;
    FS_ReadFileFn FS_ReadFile;
    FS_WriteFileFn FS_WriteFile;
};

// The twelve procedures of the client library, resolved by these export names.
typedef bool (*HUD_InitFn)(ClientImports *imports);
typedef void (*HUD_ResetFn)();
typedef void (*HUD_ShutdownFn)();
typedef void (*HUD_RegisterGlobalFn)(ScreenInfo *screen);
typedef void (*HUD_RegisterFn)(int levelType);
typedef void (*HUD_DrawFn)(float frametime, int focus);
typedef bool (*HUD_IsEnabledFn)();
typedef bool (*HUD_CanSaveFn)(bool userRequest);
typedef bool (*HUD_MouseClickFn)(int x, int y, bool down, bool doubleClick);
typedef bool (*HUD_MouseRClickFn)(int x, int y, bool down, bool doubleClick);
typedef bool (*HUD_MouseMoveFn)(int x, int y);
typedef bool (*HUD_KeyPressFn)(int x, int y, int key);

// Several members share a signature, such as HUD_MouseClick and HUD_MouseRClick, or HUD_Reset and
// HUD_Shutdown. The compiler can't notice if two of those are swapped, so each must be matched to
// its export name with care.
struct ClientProcs {
    HUD_InitFn HUD_Init;
    HUD_ResetFn HUD_Reset;
    HUD_ShutdownFn HUD_Shutdown;
    HUD_RegisterGlobalFn HUD_RegisterGlobal;
    HUD_RegisterFn HUD_Register;
    HUD_DrawFn HUD_Draw;
    HUD_IsEnabledFn HUD_IsEnabled;
    HUD_CanSaveFn HUD_CanSave;
    HUD_MouseClickFn HUD_MouseClick;
    HUD_MouseRClickFn HUD_MouseRClick;
    HUD_MouseMoveFn HUD_MouseMove;
    HUD_KeyPressFn HUD_KeyPress;
};

// Checks that a member sits n pointer widths from the start. RegisterTexture with n = 26 must be
// at byte 104 with 4-byte pointers and at 208 with 8-byte ones. Only the position is tested, so a
// changed signature in the same slot still compiles.
#define CIMP_SLOT(f, n) static_assert(offsetof(ClientImports, f) == sizeof(void *) * (n), "ClientImports slot " #n)
CIMP_SLOT(Sys_Error, 1);
CIMP_SLOT(Mem_Alloc, 2);
CIMP_SLOT(Mem_Free, 3);
CIMP_SLOT(Mem_CopyString, 4);
CIMP_SLOT(Mem_FreeString, 5);
CIMP_SLOT(Con_Printf, 6);
CIMP_SLOT(debug_printf, 7);
CIMP_SLOT(Cvar_Register, 8);
CIMP_SLOT(Cvar_ForceSet, 9);
CIMP_SLOT(Cvar_ForceSetInteger, 10);
CIMP_SLOT(Cvar_GetValue, 11);
CIMP_SLOT(Cvar_GetInteger, 12);
CIMP_SLOT(Cvar_GetString, 13);
CIMP_SLOT(Cvar_Find, 14);
CIMP_SLOT(Cmd_RegisterForDll, 15);
CIMP_SLOT(IN_GetCursorPos, 16);
CIMP_SLOT(Msg_Register, 17);
CIMP_SLOT(Key_GetKeyForBinding, 18);
CIMP_SLOT(Key_GetNextKeyForBinding, 19);
CIMP_SLOT(Key_GetKeyName, 20);
CIMP_SLOT(Cmd_ServerCommand_f, 21);
CIMP_SLOT(Cmd_ServerCommandProtected_f, 22);
CIMP_SLOT(Cbuf_ExecuteAll, 23);
CIMP_SLOT(empty24, 24);
CIMP_SLOT(empty25, 25);
CIMP_SLOT(RegisterTexture, 26);
CIMP_SLOT(RegisterFont, 27);
CIMP_SLOT(RE_FindTexture, 28);
CIMP_SLOT(R_CacheTexture, 29);
CIMP_SLOT(Engine_ReadFrame, 30);
CIMP_SLOT(RE_DrawPic, 31);
CIMP_SLOT(RE_DrawQuad, 32);
CIMP_SLOT(RE_DrawSubPic, 33);
CIMP_SLOT(RE_FillRect, 34);
CIMP_SLOT(RE_SetDrawColor, 35);
CIMP_SLOT(RE_SetColorIndex, 36);
CIMP_SLOT(RE_SetBlendMode, 37);
CIMP_SLOT(RE_SetFade, 38);
CIMP_SLOT(RE_DrawChar, 39);
CIMP_SLOT(RE_DrawString, 40);
CIMP_SLOT(RE_DrawTextBox, 41);
CIMP_SLOT(RE_GetTextSize, 42);
CIMP_SLOT(RE_GetTextBoxSize, 43);
CIMP_SLOT(RE_GetTextLength, 44);
CIMP_SLOT(RE_SetTextShadow, 45);
CIMP_SLOT(RE_WorldToScreen, 46);
CIMP_SLOT(RE_SetScissor, 47);
CIMP_SLOT(RE_SetTimeShiftColor, 48);
// Swapping two members leaves the total size unchanged, so these per-slot lines are what catches a
// reordering.
CIMP_SLOT(Field_Create, 49);
CIMP_SLOT(Field_Free, 50);
CIMP_SLOT(Field_Draw, 51);
CIMP_SLOT(Field_SetFocus, 52);
CIMP_SLOT(Field_GetText, 53);
CIMP_SLOT(LOCAL_Translate, 54);
CIMP_SLOT(Engine_PlaySound, 55);
CIMP_SLOT(Engine_GetLevelType, 56);
CIMP_SLOT(Engine_SetUIFocus, 57);
CIMP_SLOT(FS_FileExists, 58);
CIMP_SLOT(FS_LoadFile, 59);
CIMP_SLOT(FS_FreeFile, 60);
CIMP_SLOT(FS_ParseFile, 61);
CIMP_SLOT(FS_GetGameDir, 62);
CIMP_SLOT(FS_ReadFile, 63);
CIMP_SLOT(FS_WriteFile, 64);
// Catches a member appended after FS_WriteFile, which no slot line would notice. A new entry needs
// its own slot line and a higher count here.
static_assert(sizeof(ClientImports) == sizeof(void *) * 65, "ClientImports: size word + 64 slots");
#undef CIMP_SLOT

#if UINTPTR_MAX == 0xFFFFFFFFu
// 65 slots of 4 bytes make 260. The guard is needed because 8-byte pointers give 520.
static_assert(sizeof(ClientImports) == 260, "ClientImports is 260 bytes on 32-bit");
#endif
