// Every block carries a sentinel and its size in front; totals feed the leak report at exit.
#include "mem.h"
#include "log.h"
#include <cstdlib>
#include <cstring>
#include "kexception.h"

// Heap blocks are handed out just past a hidden header, and that header is checked and its size
// taken off the running total when a block is resized or freed. String copies use the same
// allocator, except that an empty text, "?" and single digits share a constant table. A copied
// string therefore has to be released through Mem_FreeString, which tells the two kinds apart. The
// allocation and copy paths update one static record of totals, which Mem_Check prints.
static const uint32_t MEM_SENTINEL = 0xBEBE;

// 16 bytes keep the caller's block 16-byte aligned on 64-bit.
struct MemHeader {
    uint32_t sentinel;
    uint32_t pad;
    uint64_t size;
};
static_assert(sizeof(MemHeader) == 16, "memory header is 16 bytes");

static MemTotals totals;

// Two bytes per entry, the character and its terminator. Mem_CopyString relies on the order:
// empty, "?", then the digits from index 2.
static const char staticStrings[12][2] = {"", "?", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

static MemHeader *Mem_Header(void *ptr)
{
    return (MemHeader *)((char *)ptr - sizeof(MemHeader));
}

static void Mem_Count(size_t size)
{
    totals.current += size;
    if (totals.current > totals.peak)
        totals.peak = totals.current;
}

void *Mem_Alloc(unsigned size)
{
    MemHeader *h = (MemHeader *)calloc(1, sizeof(MemHeader) + (size_t)size);
    if (!h)
        KEXCEPTION("Memory allocation failure (failed on %d bytes)", (int)size);
    h->sentinel = MEM_SENTINEL;
    h->size = size;
    Mem_Count(size);
    return h + 1;
}

// A null ptr makes this a plain allocation. Bytes gained by growing are not zeroed, unlike those
// of a new block.
void *Mem_Realloc(void *ptr, unsigned size)
{
    if (!ptr)
        return Mem_Alloc(size);
    MemHeader *h = Mem_Header(ptr);
    if (h->sentinel != MEM_SENTINEL)
        KEXCEPTION("Bad sentinel in memory block (0x%x)", h->sentinel);
    // The old size is subtracted first because h may be invalid after realloc. Growing 100 bytes
    // to 150 thus raises the total by 50.
    totals.current -= h->size;
    MemHeader *n = (MemHeader *)realloc(h, sizeof(MemHeader) + (size_t)size);
    if (!n)
        KEXCEPTION("Memory allocation failure (failed on %d bytes)", (int)size);
    if (n->sentinel != MEM_SENTINEL)
        KEXCEPTION("Reallocated memory was damaged (0x%x)", n->sentinel);
    n->size = size;
    Mem_Count(size);
    return n + 1;
}

void Mem_Free(void *ptr)
{
    if (!ptr)
        return;
    MemHeader *h = Mem_Header(ptr);
    if (h->sentinel != MEM_SENTINEL)
        KEXCEPTION("Bad sentinel in memory block (0x%x)", h->sentinel);
    totals.current -= h->size;
    h->sentinel = 0; // a second free of the same block is caught
    free(h);
}

static bool Mem_IsStatic(const char *text)
{
    const char *first = &staticStrings[0][0];
    // Compares addresses, not text, so a heap copy never matches.
    return text >= first && text < first + sizeof(staticStrings);
}

char *Mem_CopyString(const char *text)
{
    if (!text)
        return nullptr;
    if (!text[0]) {
        totals.staticHits++;
        return (char *)staticStrings[0];
    }
    if (!text[1]) {
        if (text[0] == '?') {
            totals.staticHits++;
            return (char *)staticStrings[1];
        }
        if (text[0] >= '0' && text[0] <= '9') {
            totals.staticHits++;
            // For "7" the index is 2 + 7 = 9.
            return (char *)staticStrings[2 + text[0] - '0'];
        }
    }
    size_t len = strlen(text);
    char *copy = (char *)Mem_Alloc((unsigned)(len + 1));
    memcpy(copy, text, len + 1);
    totals.copies++;
    return copy;
}

void Mem_FreeString(char **text)
{
    if (!text || !*text)
        return;
    if (!Mem_IsStatic(*text))
        Mem_Free(*text);
    *text = nullptr;
}

MemTotals Mem_GetTotals()
{
    return totals;
}

void Mem_Check()
{
    Log_PrintfLevel(LOG_PLAIN, "\n------ Mem_Check ------\n");
    int sum = totals.staticHits + totals.copies;
    // With no strings copied yet the percentage is 0, which avoids dividing by zero.
    double percent = sum ? totals.staticHits * 100.0 / sum : 0.0;
    Log_PrintfLevel(LOG_PLAIN, "SZ: %d/%d static memory hits (%.0f%%)\n", totals.staticHits, sum, percent);
    Log_PrintfLevel(LOG_PLAIN, "Memory usage peak: %.2f kb\n", totals.peak / 1024.0);
    if (totals.current)
        Log_PrintfLevel(LOG_ERROR, "Memory leaks detected (pool size %d)\n", (int)totals.current);
    else
        Log_PrintfLevel(LOG_PLAIN, "No memory leaks detected\n");
}
