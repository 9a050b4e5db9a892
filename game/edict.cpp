// Not built yet: the edict table.
#include "edict.h"
#include "engine.h"

void ED_Init()
{
    gv.maxActors = 0;
}

void ED_Shutdown()
{
    gv.maxActors = 0;
}

void ED_FreeDeferred() {}
