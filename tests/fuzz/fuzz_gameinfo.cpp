// The game description "gameinfo.txt".
#include "fuzz_support.h"
#include "host.h"
#include "sys_main.h"

// Loads the input as the game description; SysFatalError is an accepted result, other exceptions
// escape.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    Fuzz_WriteGameFile("gameinfo.txt", data, size);
    try {
        Engine_LoadGameInfo();
    } catch (const SysFatalError &) {
    }
    return 0;
}
