// A save game loaded as the "load" command loads it: the engine's header checks (title,
// snapshot), the game library's block (a stand-in that reads a length and skips that many
// bytes, as a game's own reader would), and the script VM's block: timer, deferred calls
// and game flags.
#include "binding.h"
#include "console.h"
#include "edict.h"
#include "engine.h"
#include "filesystem.h"
#include "fuzz_support.h"
#include "mem.h"
#include "msg.h"
#include "savegame.h"
#include "sys_main.h"
#include "vm.h"
#include <sys/stat.h>

static bool Fuzz_LoadGameBlock(FsFile *file, WorldDesc *, void (*progress)(int))
{
    int32_t size = 0;
    if (FS_ReadFile(file, &size, 4) != 4 || size < 0)
        return false;
    progress(50);
    if (FS_SeekFile(file, size, FS_SEEK_CUR) != 0)
        return false;
    gv.levelname = Mem_CopyString("fuzz");
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    static bool started;
    if (!started) {
        started = true;
        mkdir((Fuzz_GameFolder() + "/save").c_str(), 0755);
        mkdir((Fuzz_GameFolder() + "/scripts").c_str(), 0755);
        Fuzz_WriteGameFile("scripts/fuzz.lua", (const uint8_t *)"x = 1\n", 6);
        Con_Init();
        Msg_Init();
        ED_Init();
        VM_Init();
        gameExports.pfnLoadGame = Fuzz_LoadGameBlock;
    }
    Fuzz_WriteGameFile("save/fuzz.sav", data, size);
    try {
        Engine_LoadGame("fuzz");
    } catch (const SysFatalError &) {
        abort(); // nothing in a save file may stop the program
    }
    VM_ClearDeferredCalls();
    VM_RemoveAll();
    return 0;
}
