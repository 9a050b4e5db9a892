// Not built yet: the edict table. The private-data services are the real ones.
#include "edict.h"
#include "edictdef.h"
#include "engine.h"
#include "mem.h"
#include "sys_main.h"

void ED_Init()
{
    gv.maxActors = 0;
}

void ED_Shutdown()
{
    gv.maxActors = 0;
}

void ED_FreeDeferred() {}

// There is no table yet, so no index names an edict.
Edict *ED_GetEdict(int index)
{
    (void)index;
    return nullptr;
}

void ED_AllocEntPrivateData(Edict *e, int size)
{
    if (!e)
        Sys_Error("ED_AllocEntPrivateData: edict is NULL\n");
    e->private_data = Mem_Alloc((unsigned)size);
}

void ED_FreeEntPrivateData(Edict *e)
{
    if (!e)
        Sys_Error("ED_FreeEntPrivateData: edict is NULL\n");
    if (e->private_data) {
        Mem_Free(e->private_data);
        e->private_data = nullptr;
    }
}
