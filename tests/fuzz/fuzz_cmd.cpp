// Text through both command buffers: the splitter, the tokenizer, the flag checks and the
// commands of configuration scripts (exec, echo, wait, toggle, set through the variables).
#include "cmd.h"
#include "cvars.h"
#include "fuzz_support.h"
#include "sys_main.h"
#include <string>


static void Fuzz_Echo_f()
{
    for (int i = 0; i < Cmd_ArgCount(); i++)
        (void)Cmd_Arg(i);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool registered;
    Fuzz_Start();
    if (!registered) {
        registered = true;
        Cmd_Register("exec", Cmd_Exec_f, 0);
        Cmd_Register("wait", Cmd_Wait_f, 0);
        Cmd_Register("echo", Fuzz_Echo_f, 0);
        Cmd_Register("toggle", Cvar_Toggle_f, 0);
        Cmd_Register("toggle2", Cvar_Toggle2_f, 0);
        Cmd_Register("cheat", Fuzz_Echo_f, CMD_CHEAT);
        Cvar_Register("com_cheats", "0", CVAR_LATCH_VIDEO);
        Cvar_Register("archived", "1", CVAR_ARCHIVE);
        Cvar_Register("readonly", "1", CVAR_READONLY);
        Cvar_Register("latched", "1", CVAR_LATCH_VIDEO);
    }
    // The first byte chooses the buffer; the rest is also a script that exec can run.
    std::string text(reinterpret_cast<const char *>(data), size);
    bool trusted = size && (data[0] & 1);
    Fuzz_WriteGameFile("fuzz.cfg", data, size);
    try {
        if (trusted)
            Cbuf2_AddText(text.c_str());
        else
            Cbuf_AddText(text.c_str());
        Cbuf_ExecuteAll();
        // "wait" may hold text back for later frames: run it out, then start clean.
        for (int i = 0; i < 4; i++)
            Cbuf_ExecuteAll();
    } catch (const SysFatalError &) {
    }
    Cbuf_Clear();
    Cbuf2_Clear();
    return 0;
}
