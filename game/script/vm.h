// The script VM: the single Lua state of the main program, its loader, the calls into it by
// name, the script timer and the deferred calls.
#pragma once
#include <cstdint>

void VM_Init();
void VM_Shutdown();
// Per frame while a level runs: FirstFrame and InitState after a load, then the due
// deferred calls and the timer.
void VM_Frame();
// Runs console code; a failure is printed, never fatal.
bool VM_ExecuteCode(const char *code);
// Loads and runs "scripts/<name>" (default extension ".lua"); false when it could not be read,
// preprocessed or compiled, and then the timer and deferred calls stay as they were.
bool VM_LoadScript(const char *name);
// Kilobytes held by the Lua state after a full collection; 0 while there is none.
int VM_MemoryUsage();
// Calls the global script function name without arguments; true when it existed and ran.
bool VM_CallFunction(const char *name, bool report);
// The VM's one error channel: fatal through Sys_Error, else printed. "VM ERROR: " leads.
void VM_ReportError(bool fatal, const char *format, ...) __attribute__((format(printf, 2, 3)));

struct Edict;
// Calls the edict's script think function with the edict's actor; false when it is not a function.
bool VM_CallThink(Edict *e);

// Deferred calls, newest at the head. parms is Lua source placed between the parentheses of
// the call; NULL calls without arguments. Both texts are engine string copies.
struct DeferredCall {
    char *function;
    char *parms;
    float fireTime; // game time in seconds
    DeferredCall *prev;
    DeferredCall *next;
};
// fireTime = game time + delay.
void VM_AddDeferredCall(const char *function, const char *parms, float delay);
// Inserts at the head with the given fire time (the save block's restore).
void VM_PushDeferredCall(const char *function, const char *parms, float fireTime);
void VM_RunDeferredCalls();
void VM_ClearDeferredCalls();
// The head of the list (newest), for the save block's walk; NULL when empty.
DeferredCall *VM_GetDeferredCalls();
// The deferred calls in and out of the save block on the handle of VM_Save / VM_Restore
// (vm_save.cpp): the count, then each call from the head (function, parms, fire time). The
// read replaces the list once every call was read, pushing each one, so a save and a load
// reverse the list; false, with the list unchanged, when the block holds a count or a length
// that the file cannot hold.
void VM_WriteDeferredCalls();
bool VM_ReadDeferredCalls();

// The script timer: the named function is called once the interval has passed.
enum { VM_TIMER_NAME_SIZE = 256 };
struct VMTimer {
    char name[VM_TIMER_NAME_SIZE]; // zero-terminated, the rest zero; empty: no timer
    float lastFireTime;            // game time in seconds
    float interval;                // seconds; 0.001 or less never fires
};
// The one timer, read and written by SetTimer and the save block.
VMTimer *VM_GetTimer();
// Whether the global of that name is a function.
bool VM_IsFunction(const char *name);

// Game flags (vm_flags.cpp): named integers kept across levels and saved with the game. Names
// compare on their first 63 characters; the newest flag is at the head of the list.
struct GameFlag {
    char *name;
    int value;
    int expiration; // 0: never expires
    GameFlag *prev, *next;
};
// The head of the list, for the save block's walk; NULL when empty.
GameFlag *VM_GetGameFlags();
// An existing flag gets the value, and the expiration only when expiration >= 0; a new one
// is inserted at the head with max(expiration, 0).
void VM_SetGameFlag(const char *name, int value, int expiration);
// 0 for a missing flag.
int VM_GetGameFlag(const char *name);
// 0 for a missing flag.
int VM_GetGameFlagExpiration(const char *name);
// Removes the first match; nothing when missing.
void VM_RemoveGameFlag(const char *name);
// Removes every flag with 1 <= expiration <= n; how many went.
int VM_RemoveExpired(int n);
void VM_RemoveAll();
// The number of flags before the first match; -1 when missing.
int VM_GetGameFlagPosition(const char *name);
// The modal game-flags dialog.
void VM_ShowFlagsDialog();

// The flags dialog's logic, which its window only shows: the list of the flags, the three
// edits and the True / False buttons.
enum { FLAGS_DLG_LINE = 128, FLAGS_DLG_FIELD = 32, FLAGS_DLG_EDIT = 64 };
struct FlagsDialog {
    char (*lines)[FLAGS_DLG_LINE]; // one per flag, in list order (newest first)
    int lineCount;
    int selection; // -1: none
    char name[FLAGS_DLG_EDIT];
    char value[FLAGS_DLG_EDIT];
    char expiration[FLAGS_DLG_EDIT];
    bool trueChecked, falseChecked;
};
// On opening: the fields cleared, "False" checked, the list filled without a selection.
void FlagsDlg_Open(FlagsDialog *d);
void FlagsDlg_Close(FlagsDialog *d);
// A list line: "name = TRUE", "name = FALSE" or "name = value", with " [exp. NN]" when the flag
// expires; at most 127 characters.
void FlagsDlg_FormatLine(const GameFlag *f, char line[FLAGS_DLG_LINE]);
// Selecting a line fills the fields from its text; -1 clears them.
void FlagsDlg_Select(FlagsDialog *d, int index);
void FlagsDlg_ClickTrue(FlagsDialog *d);
void FlagsDlg_ClickFalse(FlagsDialog *d);
// Typing into the edits.
void FlagsDlg_TypeName(FlagsDialog *d, const char *text);
void FlagsDlg_TypeValue(FlagsDialog *d, const char *text);
void FlagsDlg_TypeExpiration(FlagsDialog *d, const char *text);
// False (a beep) for an empty name.
bool FlagsDlg_SetFlag(FlagsDialog *d);
bool FlagsDlg_DeleteFlag(FlagsDialog *d);

// The script VM's block of a save game (vm_save.cpp): the timer, the deferred calls and the
// flags, little-endian and fixed width. False when a write failed, or a read met a count or a
// length that the rest of the file cannot hold; such a read changes nothing.
struct FsFile;
bool VM_Save(FsFile *file);
bool VM_Restore(FsFile *file);
// The block primitives, on the handle given to VM_Save or VM_Restore; each is fatal without
// one. A string is an int32 length and its bytes; NULL and "" are written with length 0 and
// read back as NULL. A time is kept relative to the game time. Reads are false on a short
// read or a length past the end of the file.
void SC_WriteLong(int32_t v);
void SC_WriteFloat(float v);
void SC_WriteTime(float t);
void SC_WriteString(const char *s);
void SC_WriteBuffer(const void *data, int size);
bool SC_ReadLong(int32_t *v);
bool SC_ReadFloat(float *v);
bool SC_ReadTime(float *t);
// *s becomes an engine copy (Mem_CopyString) or NULL.
bool SC_ReadString(char **s);
bool SC_ReadBuffer(void *data, int size);
