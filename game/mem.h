// Memory manager: checked blocks with running totals, and engine-owned string copies.
#pragma once
#include <cstddef>
#include <cstdint>

void *Mem_Alloc(unsigned size);
void *Mem_Realloc(void *ptr, unsigned size);
void Mem_Free(void *ptr);
char *Mem_CopyString(const char *text);
void Mem_FreeString(char **text);
void Mem_Check();

struct MemTotals {
    size_t current;
    size_t peak;
    int32_t staticHits;
    int32_t copies;
};
MemTotals Mem_GetTotals();
