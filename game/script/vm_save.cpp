// The script VM's block of a save game: the timer, the deferred calls and the
// game flags.
#include "engine.h"
#include "filesystem.h"
#include "mem.h"
#include "sys_main.h"
#include "vm.h"
#include <cmath>
#include <cstring>
#include <vector>

// A save file is outside input, yet whatever a save wrote must read back whole: a length or a
// count is bounded only by the bytes the file still holds.
enum { SC_MIN_RECORD = 12 }; // a call or a flag: two longs and a string's length at least

static FsFile *scFile;
static bool scWriteOk;
static int scEnd; // the size of the file being restored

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

static int64_t SC_BytesLeft()
{
    return (int64_t)scEnd - FS_TellFile(scFile);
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

bool SC_ReadString(char **s)
{
    SC_CheckHandle("SC_ReadString - bad file handle\n");
    *s = nullptr;
    int32_t length;
    if (!SC_GetLong(&length) || length < 0 || length > SC_BytesLeft())
        return false;
    if (length == 0)
        return true;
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

// A call or a flag read from the block, kept aside until the whole block has been read.
struct ScRecord {
    char *name; // a call's function or a flag's name; "" when saved empty
    char *parms;
    float fireTime;
    int32_t value, expiration;
};

static void SC_FreeRecords(std::vector<ScRecord> &records)
{
    for (ScRecord &r : records) {
        Mem_FreeString(&r.name);
        Mem_FreeString(&r.parms);
    }
    records.clear();
}

static bool SC_ReadCount(int32_t *count)
{
    return SC_ReadLong(count) && *count >= 0 && *count <= SC_BytesLeft() / SC_MIN_RECORD;
}

// A name is written empty as a length of 0, which reads back as NULL: it is the empty name.
static bool SC_ReadName(char **name)
{
    if (!SC_ReadString(name))
        return false;
    if (!*name)
        *name = Mem_CopyString("");
    return true;
}

// The deferred calls (function, parms, fire time) or the flags (name, value, expiration).
static bool SC_ReadRecords(std::vector<ScRecord> &records, bool calls)
{
    int32_t count;
    if (!SC_ReadCount(&count))
        return false;
    for (int32_t i = 0; i < count; i++) {
        ScRecord r = {};
        bool ok = SC_ReadName(&r.name) && (calls ? SC_ReadString(&r.parms) && SC_ReadTime(&r.fireTime)
                                                 : SC_ReadLong(&r.value) && SC_ReadLong(&r.expiration));
        records.push_back(r);
        if (!ok)
            return false;
    }
    return true;
}

// Each record read goes to the head: a save and a load reverse both lists.
static void SC_PutCalls(const std::vector<ScRecord> &calls)
{
    VM_ClearDeferredCalls();
    for (const ScRecord &r : calls)
        VM_PushDeferredCall(r.name, r.parms, r.fireTime);
}

static void SC_PutFlags(const std::vector<ScRecord> &flags)
{
    VM_RemoveAll();
    for (const ScRecord &r : flags) {
        VM_RemoveGameFlag(r.name);
        VM_SetGameFlag(r.name, r.value, r.expiration);
    }
}

static void SC_Begin(FsFile *file)
{
    scFile = file;
    int at = FS_TellFile(file);
    FS_SeekFile(file, 0, FS_SEEK_END);
    scEnd = FS_TellFile(file);
    FS_SeekFile(file, at, FS_SEEK_SET);
}

bool VM_ReadDeferredCalls()
{
    std::vector<ScRecord> calls;
    bool ok = SC_ReadRecords(calls, true);
    if (ok)
        SC_PutCalls(calls);
    SC_FreeRecords(calls);
    return ok;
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

// Nothing changes unless the whole block was read: a block that cannot be read leaves the
// timer, the deferred calls and the flags as they were.
bool VM_Restore(FsFile *file)
{
    if (!file)
        Sys_Error("VM_Restore - bad file handle\n");
    SC_Begin(file);
    VMTimer read;
    std::vector<ScRecord> calls, flags;
    bool ok = SC_ReadTime(&read.lastFireTime) && SC_ReadFloat(&read.interval) &&
              SC_ReadBuffer(read.name, sizeof(read.name)) && SC_ReadRecords(calls, true) &&
              SC_ReadRecords(flags, false);
    if (ok) {
        // The name is used as a C string: it ends inside its field whatever the file says.
        read.name[sizeof(read.name) - 1] = 0;
        *VM_GetTimer() = read;
        SC_PutCalls(calls);
        SC_PutFlags(flags);
    }
    SC_FreeRecords(calls);
    SC_FreeRecords(flags);
    scFile = nullptr;
    return ok;
}
