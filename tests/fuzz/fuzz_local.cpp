// Localisation tables: one table file read into a fresh set of strings, every key looked up.
#include "fuzz_support.h"
#include "local.h"
#include "sys_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    Fuzz_WriteGameFile("local_fuzz.txt", data, size);
    LOCAL_Shutdown();
    try {
        LOCAL_Parse("local_fuzz.txt");
    } catch (const SysFatalError &) {
        // A broken structure is fatal by design; the tables stay consistent for the shut-down.
    }
    (void)LOCAL_Translate("#Loading_demo_00");
    (void)LOCAL_Translate("#");
    LOCAL_Shutdown();
    return 0;
}
