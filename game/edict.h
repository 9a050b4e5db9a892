// The edict table: the engine's 1024 entity records, allocated in index order.
#pragma once

struct Edict;

// Allocates the table and the render list; every record starts free.
void ED_Init();
// Frees every record, the table and the render list.
void ED_Shutdown();
// The first free record in index order, marked in use; raises maxActors past its index. A full table raises KException
// "No free edicts".
Edict *ED_Alloc();
// Releases an in-use record's texts and private data and zeroes its variable block; a free record (or NULL) is left
// alone.
void ED_Free(Edict *e);
// ED_Free on every record below maxActors, then maxActors = 0 (level change, load, disconnect).
void ED_Clear();
// After the frame: frees every in-use record below maxActors whose flags bit 0 is set.
void ED_FreeDeferred();
// NULL when the table does not exist or the index is outside 0 .. maxActors - 1.
Edict *ED_GetEdict(int index);
// The render list: MAX_EDICTS pointers rewritten by the edict submission; NULL without a table.
Edict **ED_RenderList();
// A new zeroed block of size bytes; a block the edict had is freed first.
void ED_AllocEntPrivateData(Edict *e, int size);
void ED_FreeEntPrivateData(Edict *e);
