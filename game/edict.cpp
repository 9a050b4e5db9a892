/*
 * Owns a fixed table of entity records and hands out the lowest free one. Single records are not
 * returned to the heap: freeing releases what a record owns, resets it and marks it free for
 * reuse. gv.maxActors bounds the lookups and most loops; it rises with allocation and returns to 0
 * when the whole table is cleared, not when single records are freed.
 */
#include "edict.h"
#include "binding.h"
#include "edictdef.h"
#include "engine.h"
#include "kexception.h"
#include "log.h"
#include "mem.h"
#include "sys_main.h"
#include <cstring>

static Edict *ed_table;
static Edict **ed_renderList;

// The state of a free record: only the index and the render fields survive.
static void ED_ResetRecord(Edict *e)
{
    memset((char *)e + EDICT_VARS_BEGIN, 0, EDICT_VARS_END - EDICT_VARS_BEGIN);
    e->self = e;
    e->model_handle = EDICT_HANDLE_UNRESOLVED;
    e->texture_handle = EDICT_HANDLE_UNRESOLVED;
    e->normalmap_handle = EDICT_HANDLE_UNRESOLVED;
    // The pointer is dropped without freeing, so a block must be released before the reset, as
    // ED_Free does.
    e->private_data = nullptr;
    e->free = 1;
}

void ED_Init()
{
    gv.maxActors = 0;
    ed_table = (Edict *)Mem_Alloc(sizeof(Edict) * MAX_EDICTS);
    ed_renderList = (Edict **)Mem_Alloc(sizeof(Edict *) * MAX_EDICTS);
    for (int i = 0; i < MAX_EDICTS; i++) {
        Edict *e = &ed_table[i];
        e->index = (int16_t)i;
        ED_ResetRecord(e);
    }
    Log_PrintfLevel(LOG_PLAIN, "ED_Init: %d edicts occupy %.1f kb of memory\n", MAX_EDICTS,
                    (double)(sizeof(Edict) * MAX_EDICTS) / 1024.0);
}

void ED_Shutdown()
{
    if (ed_table) {
        for (int i = 0; i < MAX_EDICTS; i++)
            ED_Free(&ed_table[i]);
        Mem_Free(ed_table);
        Mem_Free(ed_renderList);
        ed_table = nullptr;
        ed_renderList = nullptr;
    }
    gv.maxActors = 0;
}

Edict *ED_Alloc()
{
    for (int i = 0; ed_table && i < MAX_EDICTS; i++) {
        Edict *e = &ed_table[i];
        if (!e->free)
            continue;
        e->free = 0;
        // maxActors is one past the highest index handed out: reusing record 2 while it is 10
        // leaves it at 10.
        if (i + 1 > gv.maxActors)
            gv.maxActors = i + 1;
        return e;
    }
    KEXCEPTION("No free edicts");
}

void ED_Free(Edict *e)
{
    if (!e || e->free)
        return;
    // The game is told first, while the record still has its texts and private data.
    if (gameExports.pfnEdictFreed)
        gameExports.pfnEdictFreed(e);
    // A text the edict owns must be in this list to be released with it.
    char **texts[] = {&e->classname, &e->targetname, &e->target,  &e->model,   &e->texture, &e->normalmap,
                      &e->think,     &e->message,    &e->szuser1, &e->szuser2, &e->szuser3, &e->szuser4};
    for (char **text : texts)
        Mem_FreeString(text);
    ED_FreeEntPrivateData(e);
    ED_ResetRecord(e);
}

void ED_Clear()
{
    for (int i = 0; ed_table && i < gv.maxActors; i++)
        ED_Free(&ed_table[i]);
    gv.maxActors = 0;
}

void ED_FreeDeferred()
{
    // Records are reset in place, so freeing during the walk does not disturb it.
    for (int i = 0; ed_table && i < gv.maxActors; i++) {
        Edict *e = &ed_table[i];
        if (!e->free && (e->flags & 1))
            ED_Free(e);
    }
}

Edict *ED_GetEdict(int index)
{
    if (!ed_table || index < 0 || index >= gv.maxActors)
        return nullptr;
    // The record may be a free one, since maxActors does not shrink when single records are freed;
    // callers must check the free mark.
    return &ed_table[index];
}

Edict **ED_RenderList()
{
    return ed_renderList;
}

void ED_AllocEntPrivateData(Edict *e, int size)
{
    if (!e)
        Sys_Error("ED_AllocEntPrivateData: edict is NULL\n");
    // A class procedure run again on the edict asks for a new block; the old one
    // would leak.
    ED_FreeEntPrivateData(e);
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
