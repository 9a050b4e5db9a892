// Console variables and config.cfg.
#pragma once
#include "cvar.h"
#include <cstdint>

void Cvar_Init();
void Cvar_Shutdown();
Cvar *Cvar_Register(const char *name, const char *defaultValue, uint8_t flags);
Cvar *Cvar_Find(const char *name);
float Cvar_GetValue(const char *name);
int Cvar_GetInteger(const char *name);
const char *Cvar_GetString(const char *name);
Cvar *Cvar_Set2(const char *name, const char *value, bool force);
Cvar *Cvar_ForceSet(const char *name, const char *value);
// Returns false when the file could not be written.
bool Cvar_WriteConfig(const char *fileName);
