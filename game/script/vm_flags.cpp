// Not built yet: game flags and the flags dialog. No flag is kept, every query gives 0.
#include "console.h"
#include "vm.h"

void VM_SetGameFlag(const char *name, int, int)
{
    Con_Printf("^3Game flags are not available in this build (%s)\n", name ? name : "");
}

int VM_GetGameFlag(const char *)
{
    return 0;
}

int VM_GetGameFlagExpiration(const char *)
{
    return 0;
}

void VM_RemoveGameFlag(const char *) {}

int VM_RemoveExpired(int)
{
    return 0;
}

void VM_RemoveAll() {}

int VM_GetGameFlagPosition(const char *)
{
    return -1;
}

void VM_ShowFlagsDialog()
{
    Con_Printf("^3Game flags are not available in this build\n");
}
