// The script VM: the single Lua state of the main program.
#pragma once

void VM_Init();
void VM_Shutdown();
void VM_Frame();
bool VM_ExecuteCode(const char *code);
// Loads and runs "scripts/<name>" (default extension ".lua"); false when it could not.
bool VM_LoadScript(const char *name);
// Kilobytes held by the Lua state; 0 while there is none.
int VM_MemoryUsage();
// Calls the global script function name without arguments; always true.
bool VM_CallFunction(const char *name, bool report);
// The modal game-flags dialog.
void VM_ShowFlagsDialog();

// Game flags. Not built yet: no flag is kept.
void VM_SetGameFlag(const char *name, int value, int expiration);
// 0 for a missing flag.
int VM_GetGameFlag(const char *name);

struct Edict;
// Calls the edict's script think function with the edict's actor.
bool VM_CallThink(Edict *e);
