// Not built yet: the Lua state.
#include "vm.h"
#include "console.h"

void VM_Init() {}
void VM_Shutdown() {}
void VM_Frame() {}

bool VM_ExecuteCode(const char *)
{
    Con_Printf("^3The script VM is not available in this build\n");
    return false;
}

bool VM_LoadScript(const char *name)
{
    Con_Printf("^3The script VM is not available in this build (%s)\n", name ? name : "");
    return false;
}

int VM_MemoryUsage()
{
    return 0;
}

bool VM_CallFunction(const char *name, bool)
{
    Con_Printf("^3The script VM is not available in this build (%s)\n", name ? name : "");
    return true;
}

void VM_ShowFlagsDialog()
{
    Con_Printf("^3Game flags are not available in this build\n");
}

void VM_SetGameFlag(const char *name, int, int)
{
    Con_Printf("^3Game flags are not available in this build (%s)\n", name ? name : "");
}

int VM_GetGameFlag(const char *)
{
    return 0;
}

bool VM_CallThink(Edict *)
{
    return false;
}
