// The export reader over a game library file: ELF headers, sections and the dynamic symbols.
#include "exports.h"
#include "fuzz_support.h"
#include "kexception.h"
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    Fuzz_WriteGameFile("fuzz.so", data, size);
    FsLibrary library = {};
    snprintf(library.path, sizeof(library.path), "%s/fuzz.so", Fuzz_GameFolder().c_str());
    try {
        SV_LoadSymbols("fuzz.so", library);
        for (int i = 0; i < SV_SymbolCount(); i++)
            if (const char *name = SV_SymbolNameAt(i))
                (void)SV_GetSymbolAddress(name);
    } catch (const KException &) {
    }
    SV_ClearSymbols();
    return 0;
}
