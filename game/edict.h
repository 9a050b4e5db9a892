// The edict table: the engine's entity records.
#pragma once

struct Edict;

void ED_Init();
void ED_Shutdown();
// Frees the edicts that were marked for freeing after the frame.
void ED_FreeDeferred();
// NULL when the table does not exist or the index is outside 0 .. maxActors - 1.
Edict *ED_GetEdict(int index);
// A new zeroed block of size bytes; a block the edict had is not freed first.
void ED_AllocEntPrivateData(Edict *e, int size);
void ED_FreeEntPrivateData(Edict *e);
