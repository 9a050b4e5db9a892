// The script VM's block of a save game alone: timer, deferred calls and game flags read back
// with every length and count bounded; what was read is written again.
#include "filesystem.h"
#include "fuzz_support.h"
#include "sys_main.h"
#include "vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    static bool started;
    if (!started) {
        started = true;
        VM_Init();
    }
    Fuzz_WriteGameFile("block.bin", data, size);
    try {
        FsFile *in = FS_OpenFile("block.bin", FS_MODE_READ);
        if (!in)
            abort();
        bool restored = VM_Restore(in);
        FS_CloseFile(in);
        if (restored) {
            FsFile *out = FS_OpenFile("again.bin", FS_MODE_WRITE_BINARY);
            if (!out || !VM_Save(out))
                abort();
            FS_CloseFile(out);
        }
    } catch (const SysFatalError &) {
        abort();
    }
    VM_ClearDeferredCalls();
    VM_RemoveAll();
    return 0;
}
