// The game library's export table, read from the library file itself (an ELF shared object)
// through the file-system library: names and addresses of what the library defines.
#pragma once
#include "filesystem.h"

// Builds the table; throws KException when the file is not a readable shared library.
void SV_LoadSymbols(const char *fileName, FsLibrary library);
// The address of the first export of that name (case-sensitive), NULL when none.
void *SV_GetSymbolAddress(const char *name);
// The name of the first export at that address, NULL when none.
const char *SV_GetSymbolName(void *address);
// True when a function (not data) of the library is exported at that address.
bool SV_IsFunctionAt(void *address);
void SV_ClearSymbols();
int SV_SymbolCount();
// The i-th name (NULL when out of range or when the name was not kept).
const char *SV_SymbolNameAt(int i);
