// Console variables and config.cfg.
#pragma once
#include "cvar.h"
#include <cstdint>
#include <string>

// What config.cfg can carry: a line of name and quoted value must fit an executed line
// (CMD_MAX_LINE). A longer name or value is invalid (BADNAME, BADVALUE).
enum {
    CVAR_MAX_NAME = 127,
    CVAR_MAX_VALUE = 767,
};

void Cvar_Init();
void Cvar_Shutdown();
// A name that exists gives the existing variable, with the new flags added; its value stays.
Cvar *Cvar_Register(const char *name, const char *defaultValue, uint8_t flags);
Cvar *Cvar_Find(const char *name);
float Cvar_GetValue(const char *name);     // 0 when missing
int Cvar_GetInteger(const char *name);     // 0 when missing
const char *Cvar_GetString(const char *name); // "" when missing
// Not forced: the read-only, cheat and latch rules apply, and a missing variable is not made.
Cvar *Cvar_Set2(const char *name, const char *value, bool force);
Cvar *Cvar_ForceSet(const char *name, const char *value);
Cvar *Cvar_ForceSetInteger(const char *name, int value);
void Cvar_ForceSetReadOnly(const char *name, const char *value);
// Direct setter (script class cvar, sound output): drops a latched value; no flag checks and
// any characters, but a value longer than CVAR_MAX_VALUE is BADVALUE, with the warning.
void Cvar_SetString(Cvar *var, const char *value);
// The fall-back of Cmd_Execute: shows or sets the variable named by argument 0.
// False when there is no such variable.
bool Cvar_Command(bool fromCbuf2);
Cvar *Cvar_Complete(char *text);
void Cvar_ApplyVideoLatched();
void Cvar_ApplySoundLatched();
// Returns false when the file could not be written.
bool Cvar_WriteConfig(const char *fileName);

// The number forms of a value: decimal only, in the C locale whatever the process locale;
// leading white space and a sign allowed; 0 without a number. Integers clamp to int.
float Cvar_StringToFloat(const char *text);
int Cvar_StringToInt(const char *text);

// Command handlers, registered by Com_InitCommands.
void Cvar_Toggle_f();
void Cvar_Toggle2_f();
void Cvar_List_f();
// A text as one double-quoted token of config.cfg: a quote inside is written as ', a line
// break as a space, so nothing stored in a variable or a binding can add commands to the file.
std::string Cvar_QuoteForConfig(const char *text);
