// Game flags: named integers that live for the whole game, across levels and
// save games.
#include "console.h"
#include "mem.h"
#include "vm.h"
#include <cstring>

static GameFlag *flagHead;

// Two names that agree on their first 63 characters are the same flag.
static GameFlag *VM_FindGameFlag(const char *name)
{
    for (GameFlag *f = flagHead; f && name; f = f->next)
        if (!strncmp(f->name, name, 63))
            return f;
    return nullptr;
}

GameFlag *VM_GetGameFlags()
{
    return flagHead;
}

void VM_SetGameFlag(const char *name, int value, int expiration)
{
    if (!name)
        return;
    if (GameFlag *f = VM_FindGameFlag(name)) {
        f->value = value;
        if (expiration >= 0)
            f->expiration = expiration;
        return;
    }
    GameFlag *f = (GameFlag *)Mem_Alloc(sizeof(GameFlag));
    f->name = Mem_CopyString(name);
    f->value = value;
    f->expiration = expiration > 0 ? expiration : 0;
    f->prev = nullptr;
    f->next = flagHead;
    if (flagHead)
        flagHead->prev = f;
    flagHead = f;
}

int VM_GetGameFlag(const char *name)
{
    GameFlag *f = VM_FindGameFlag(name);
    return f ? f->value : 0;
}

int VM_GetGameFlagExpiration(const char *name)
{
    GameFlag *f = VM_FindGameFlag(name);
    return f ? f->expiration : 0;
}

static void VM_UnlinkGameFlag(GameFlag *f)
{
    if (f->prev)
        f->prev->next = f->next;
    else
        flagHead = f->next;
    if (f->next)
        f->next->prev = f->prev;
    Mem_FreeString(&f->name);
    Mem_Free(f);
}

void VM_RemoveGameFlag(const char *name)
{
    if (GameFlag *f = VM_FindGameFlag(name))
        VM_UnlinkGameFlag(f);
}

int VM_GetGameFlagPosition(const char *name)
{
    int position = 0;
    for (GameFlag *f = flagHead; f && name; f = f->next, position++)
        if (!strncmp(f->name, name, 63))
            return position;
    return -1;
}

int VM_RemoveExpired(int n)
{
    int removed = 0;
    for (GameFlag *f = flagHead, *next; f; f = next) {
        next = f->next;
        if (f->expiration >= 1 && f->expiration <= n) {
            VM_UnlinkGameFlag(f);
            removed++;
        }
    }
    return removed;
}

void VM_RemoveAll()
{
    while (flagHead)
        VM_UnlinkGameFlag(flagHead);
}

// Not built yet: the dialog window.
void VM_ShowFlagsDialog()
{
    Con_Printf("^3The game flags dialog is not available in this build\n");
}
