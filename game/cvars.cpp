// Minimal registry until the full console-variable module lands: register, find, force set.
// Not built yet: flag rules, latching, the console fall-back and config.cfg writing.
#include "cvars.h"
#include "console.h"
#include "mem.h"
#include "sys_main.h"
#include <cstdlib>
#include <cstring>

static Cvar *cvarList;

static void Cvar_Parse(Cvar *v)
{
    v->value = (float)strtod(v->string, nullptr);
    v->integer = (int32_t)strtol(v->string, nullptr, 10);
}

void Cvar_Init()
{
    cvarList = nullptr;
}

void Cvar_Shutdown()
{
    while (cvarList) {
        Cvar *v = cvarList;
        cvarList = v->next;
        Mem_FreeString(&v->name);
        Mem_FreeString(&v->string);
        Mem_FreeString(&v->latchedString);
        Mem_Free(v);
    }
    Con_Printf("...freeing cvars: success\n");
}

Cvar *Cvar_Find(const char *name)
{
    for (Cvar *v = cvarList; v; v = v->next)
        if (!strcmp(v->name, name))
            return v;
    return nullptr;
}

Cvar *Cvar_Register(const char *name, const char *defaultValue, uint8_t flags)
{
    if (!name || !defaultValue)
        Sys_Error("Cvar_Register: NULL parameter");
    if (Cvar *v = Cvar_Find(name)) {
        v->flags |= flags;
        return v;
    }
    Cvar *v = (Cvar *)Mem_Alloc(sizeof(Cvar));
    v->name = Mem_CopyString(name);
    v->string = Mem_CopyString(defaultValue);
    v->flags = flags;
    v->modified = 1;
    Cvar_Parse(v);
    v->next = cvarList;
    cvarList = v;
    return v;
}

float Cvar_GetValue(const char *name)
{
    Cvar *v = Cvar_Find(name);
    return v ? v->value : 0.0f;
}

int Cvar_GetInteger(const char *name)
{
    Cvar *v = Cvar_Find(name);
    return v ? v->integer : 0;
}

const char *Cvar_GetString(const char *name)
{
    Cvar *v = Cvar_Find(name);
    return v ? v->string : "";
}

Cvar *Cvar_Set2(const char *name, const char *value, bool force)
{
    Cvar *v = Cvar_Find(name);
    if (!v)
        return Cvar_Register(name, value, 0);
    if (!force)
        return v; // the console's flag rules are not built yet: refuse
    Mem_FreeString(&v->string);
    v->string = Mem_CopyString(value);
    v->modified = 1;
    Cvar_Parse(v);
    return v;
}

Cvar *Cvar_ForceSet(const char *name, const char *value)
{
    return Cvar_Set2(name, value, true);
}

bool Cvar_WriteConfig(const char *fileName)
{
    (void)fileName;
    return false; // not built yet
}
