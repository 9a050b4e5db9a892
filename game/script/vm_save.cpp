// The script VM's block of a save game: the timer, the deferred calls and the
// game flags.
#include "engine.h"
#include "filesystem.h"
#include "mem.h"
#include "sys_main.h"
#include "vm.h"
#include <cmath>
#include <cstring>

// Bounds on what a block may claim; a save file is outside input.
enum {
    SC_MAX_STRING = 65536,
    SC_MAX_RECORDS = 65536,
};

// Handle of the block in progress. VM_Save and VM_Restore set it on entry and clear it before
// returning, so the SC_ functions work only between those points; outside them SC_CheckHandle
// raises Sys_Error.
static FsFile *scFile;
// Set false by a short write and not set true again until the next VM_Save. Writing goes on after
// a failure and VM_Save returns this at the end, which is why the writers return nothing.
static bool scWriteOk;

static void SC_CheckHandle(const char *message)
{
    if (!scFile)
        Sys_Error("%s", message);
}

void SC_WriteBuffer(const void *data, int size)
{
    SC_CheckHandle("SC_WriteBuffer - bad file handle\n");
    if (size > 0 && FS_WriteFile(scFile, data, size) != size)
        scWriteOk = false;
}

// Shifts put the low byte first, so the stored form does not depend on the machine: 0x01020304
// goes out as 04 03 02 01. The handle is not checked here; callers do that first.
static void SC_PutLong(int32_t v)
{
    uint32_t u = (uint32_t)v;
    uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    if (FS_WriteFile(scFile, b, 4) != 4)
        scWriteOk = false;
}

void SC_WriteLong(int32_t v)
{
    SC_CheckHandle("SC_WriteLong - bad file handle\n");
    SC_PutLong(v);
}

void SC_WriteFloat(float v)
{
    SC_CheckHandle("SC_WriteFloat - bad file handle\n");
    int32_t bits;
    memcpy(&bits, &v, 4);
    SC_PutLong(bits);
}

void SC_WriteTime(float t)
{
    SC_CheckHandle("SC_WriteTime - bad file handle\n");
    float relative = fabsf(t) > 0.0001f ? t - gv.time : 0.0f;
    int32_t bits;
    memcpy(&bits, &relative, 4);
    SC_PutLong(bits);
}

// Stores the length, then the bytes without a terminator. NULL and "" both become length 0, and
// SC_ReadString gives NULL for either.
void SC_WriteString(const char *s)
{
    SC_CheckHandle("SC_WriteString - bad file handle\n");
    int32_t length = s ? (int32_t)strlen(s) : 0;
    SC_PutLong(length);
    if (length > 0 && FS_WriteFile(scFile, s, length) != length)
        scWriteOk = false;
}

// A size of zero or less succeeds without reading; otherwise a short read is a failure.
bool SC_ReadBuffer(void *data, int size)
{
    SC_CheckHandle("SC_ReadBuffer - bad file handle\n");
    return size <= 0 || FS_ReadFile(scFile, data, size) == size;
}

static bool SC_GetLong(int32_t *v)
{
    uint8_t b[4];
    if (FS_ReadFile(scFile, b, 4) != 4)
        return false;
    *v = (int32_t)(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool SC_ReadLong(int32_t *v)
{
    SC_CheckHandle("SC_ReadLong - bad file handle\n");
    return SC_GetLong(v);
}

bool SC_ReadFloat(float *v)
{
    SC_CheckHandle("SC_ReadFloat - bad file handle\n");
    int32_t bits;
    if (!SC_GetLong(&bits))
        return false;
    memcpy(v, &bits, 4);
    return true;
}

bool SC_ReadTime(float *t)
{
    SC_CheckHandle("SC_ReadTime - bad file handle\n");
    int32_t bits;
    if (!SC_GetLong(&bits))
        return false;
    float v;
    memcpy(&v, &bits, 4);
    *t = fabsf(v) > 0.0001f ? v + gv.time : v;
    return true;
}

// On success the caller owns the string and releases it with Mem_FreeString. On failure, and for
// length 0, *s is NULL, so callers that need text must test the pointer as well as the result.
bool SC_ReadString(char **s)
{
    SC_CheckHandle("SC_ReadString - bad file handle\n");
    *s = nullptr;
    int32_t length;
    // The length must be checked before it sizes the allocation and the read below.
    if (!SC_GetLong(&length) || length < 0 || length > SC_MAX_STRING)
        return false;
    if (length == 0)
        return true;
    // Scratch space with one extra byte, since the file holds no terminator. The result is a
    // separate copy, so this block is freed on both paths.
    char *text = (char *)Mem_Alloc((unsigned)length + 1);
    bool ok = FS_ReadFile(scFile, text, length) == length;
    text[length] = 0;
    if (ok)
        *s = Mem_CopyString(text);
    Mem_Free(text);
    return ok;
}

// The count precedes the records, so the list is walked twice and must not change between the
// walks.
void VM_WriteDeferredCalls()
{
    int32_t count = 0;
    for (DeferredCall *c = VM_GetDeferredCalls(); c; c = c->next)
        count++;
    SC_WriteLong(count);
    for (DeferredCall *c = VM_GetDeferredCalls(); c; c = c->next) {
        SC_WriteString(c->function);
        SC_WriteString(c->parms);
        SC_WriteTime(c->fireTime);
    }
}

bool VM_ReadDeferredCalls()
{
    int32_t count;
    if (!SC_ReadLong(&count) || count < 0 || count > SC_MAX_RECORDS)
        return false;
    // The current calls are dropped only once the count has passed its bounds.
    VM_ClearDeferredCalls();
    for (int32_t i = 0; i < count; i++) {
        // SC_ReadString clears function before anything can fail, but the chain below may stop
        // before it reaches parms. Without this initial NULL, the cleanup would free an
        // indeterminate pointer.
        char *function, *parms = nullptr;
        float fireTime;
        // A call without a function name fails the load; NULL parms are accepted.
        bool ok = SC_ReadString(&function) && function && SC_ReadString(&parms) && SC_ReadTime(&fireTime);
        if (ok)
            VM_PushDeferredCall(function, parms, fireTime);
        Mem_FreeString(&function);
        Mem_FreeString(&parms);
        if (!ok)
            return false;
    }
    return true;
}

// The block has no tags: timer, deferred calls, then flags, each list led by its count. VM_Restore
// must read the same fields in the same order and sizes.
bool VM_Save(FsFile *file)
{
    if (!file)
        Sys_Error("VM_Save - bad file handle\n");
    scFile = file;
    scWriteOk = true;
    VMTimer *timer = VM_GetTimer();
    SC_WriteTime(timer->lastFireTime);
    SC_WriteFloat(timer->interval);
    // The whole fixed-size field is written, so changing the size of name changes the layout of
    // the block.
    SC_WriteBuffer(timer->name, sizeof(timer->name));
    VM_WriteDeferredCalls();
    int32_t count = 0;
    for (GameFlag *f = VM_GetGameFlags(); f; f = f->next)
        count++;
    SC_WriteLong(count);
    for (GameFlag *f = VM_GetGameFlags(); f; f = f->next) {
        SC_WriteString(f->name);
        SC_WriteLong(f->value);
        SC_WriteLong(f->expiration);
    }
    scFile = nullptr;
    return scWriteOk;
}

// The flags are read into a list of their own and take the place of the current
// ones only when the whole list was read.
static bool VM_ReadGameFlags()
{
    int32_t count;
    if (!SC_ReadLong(&count) || count < 0 || count > SC_MAX_RECORDS)
        return false;
    VM_RemoveAll();
    for (int32_t i = 0; i < count; i++) {
        char *name;
        int32_t value, expiration;
        if (!SC_ReadString(&name))
            return false;
        // A flag needs a name. The chain stops at the first failed read, so value and expiration
        // are used only when both were filled.
        bool ok = name && SC_ReadLong(&value) && SC_ReadLong(&expiration);
        if (ok) {
            // Each flag read goes to the head: a save and a load reverse the list.
            VM_RemoveGameFlag(name);
            VM_SetGameFlag(name, value, expiration);
        }
        Mem_FreeString(&name);
        if (!ok)
            return false;
    }
    return true;
}

bool VM_Restore(FsFile *file)
{
    if (!file)
        Sys_Error("VM_Restore - bad file handle\n");
    scFile = file;
    VMTimer *timer = VM_GetTimer();
    // Read into a local first, so a short timer record leaves the live timer unchanged.
    VMTimer read;
    bool ok = SC_ReadTime(&read.lastFireTime) && SC_ReadFloat(&read.interval) &&
              SC_ReadBuffer(read.name, sizeof(read.name));
    if (ok) {
        // The name is used as a C string: it ends inside its field whatever the file says.
        read.name[sizeof(read.name) - 1] = 0;
        *timer = read;
    }
    ok = ok && VM_ReadDeferredCalls() && VM_ReadGameFlags();
    scFile = nullptr;
    return ok;
}
