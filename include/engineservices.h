// Prototypes of the engine services offered in more than one library table, so that every
// table and the functions behind it agree on them exactly.
#pragma once
#include <cstdint>

// Gives each shared engine service one function-pointer type, so the compiler checks a table slot
// and the function assigned to it against the same signature. The structs are only
// forward-declared because the signatures use them through pointers.
struct Cvar;
struct Command;
struct FsFile;

typedef void (*Sys_ErrorFn)(const char *fmt, ...);
typedef void *(*Mem_AllocFn)(unsigned size);
typedef void (*Mem_FreeFn)(void *ptr);
typedef char *(*Mem_CopyStringFn)(const char *text);
// Takes the address of the caller's pointer, unlike Mem_FreeFn, so pass &field and not the string
// itself.
typedef void (*Mem_FreeStringFn)(char **text);
typedef void (*Con_PrintfFn)(const char *fmt, ...);
typedef void (*debug_printfFn)(const char *fmt, ...);
// flags is eight bits wide and CVAR_LATCH_SOUND (0x80) already uses the top one; a flag of 0x100
// would be cut to 0 here.
typedef Cvar *(*Cvar_RegisterFn)(const char *name, const char *defaultValue, uint8_t flags);
typedef Cvar *(*Cvar_ForceSetFn)(const char *name, const char *value);
typedef Cvar *(*Cvar_ForceSetIntegerFn)(const char *name, int value);
typedef float (*Cvar_GetValueFn)(const char *name);
typedef int (*Cvar_GetIntegerFn)(const char *name);
typedef const char *(*Cvar_GetStringFn)(const char *name);
typedef Cvar *(*Cvar_FindFn)(const char *name);
typedef Command *(*Cmd_RegisterForDllFn)(const char *name, void (*handler)(), int flags);
typedef void (*IN_GetCursorPosFn)(float *x, float *y);
typedef void (*Cmd_ServerCommand_fFn)(const char *fmt, ...);
typedef void (*Cmd_ServerCommandProtected_fFn)(const char *fmt, ...);
typedef void (*Cbuf_ExecuteAllFn)();
typedef bool (*FS_FileExistsFn)(const char *path);
typedef void *(*FS_LoadFileFn)(const char *path, int *length);
typedef void (*FS_FreeFileFn)(void *buffer);
// The type carries no size for token: the caller must supply 256 bytes, room for the 255-character
// cut plus the terminator.
typedef const char *(*FS_ParseFileFn)(const char *pos, char *token, int *line);
typedef void (*FS_GetGameDirFn)(char *buffer, int size);
typedef int (*FS_ReadFileFn)(FsFile *file, void *buffer, int length);
typedef int (*FS_WriteFileFn)(FsFile *file, const void *buffer, int length);
typedef const char *(*LOCAL_TranslateFn)(const char *text);
typedef int (*Engine_GetLevelTypeFn)();
