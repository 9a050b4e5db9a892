// config.cfg round trip: archived variables and key bindings set from the input are written,
// overwritten and read back with exec; what the engine held must come back, with the file's
// one documented change (a double quote becomes ', a line break a space).
#include "cmd.h"
#include "cvars.h"
#include "fuzz_support.h"
#include "keys.h"
#include "sys_main.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static std::string AsWritten(const std::string &text)
{
    std::string out = text;
    for (char &c : out) {
        if (c == '"')
            c = '\'';
        else if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

static void Expect(bool ok, const char *what, const std::string &name, const std::string &want, const char *got)
{
    if (ok)
        return;
    fprintf(stderr, "config round trip lost %s \"%s\": wrote \"%s\", read back \"%s\"\n", what, name.c_str(),
            want.c_str(), got ? got : "(null)");
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    static bool registered;
    if (!registered) {
        registered = true;
        Cmd_Register("exec", Cmd_Exec_f, 0);
    }
    // Records separated by 0 bytes, in pairs: name, value. A name of one byte below 0x20
    // stands for a key binding of key (byte * 8 + 7), anything else for a variable.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i])
            parts.back() += char(data[i]);
        else
            parts.emplace_back();
    }
    // What the engine holds once every record is applied (a later record of the same variable
    // or key wins, as it does in the file) is what must come back.
    std::vector<Cvar *> vars;
    std::vector<int> keys;
    for (size_t i = 0; i + 1 < parts.size() && vars.size() + keys.size() < 64; i += 2) {
        const std::string &name = parts[i], &value = parts[i + 1];
        if (name.size() == 1 && uint8_t(name[0]) < 0x20) {
            int key = uint8_t(name[0]) * 8 + 7;
            Key_SetBinding(key, value.c_str());
            keys.push_back(key);
            continue;
        }
        Cvar *v = Cvar_Register(name.c_str(), "default", CVAR_ARCHIVE);
        if (!v || !(v->flags & CVAR_ARCHIVE))
            continue;
        Cvar_ForceSet(v->name, value.c_str());
        vars.push_back(v);
    }
    std::vector<std::string> varWant, keyWant;
    for (Cvar *v : vars)
        varWant.push_back(AsWritten(v->string));
    for (int key : keys) {
        const char *held = Key_GetBinding(key);
        keyWant.push_back(held ? AsWritten(held) : "");
    }
    if (!Cvar_WriteConfig("config.cfg"))
        abort();
    for (Cvar *v : vars)
        Cvar_ForceSet(v->name, "overwritten");
    for (int key : keys)
        Key_SetBinding(key, "overwritten");
    try {
        Cbuf2_AddText("exec config.cfg\n");
        Cbuf_ExecuteAll();
    } catch (const SysFatalError &) {
        abort();
    }
    for (size_t i = 0; i < vars.size(); i++)
        Expect(vars[i]->string == varWant[i], "variable", vars[i]->name, varWant[i], vars[i]->string);
    // An empty binding is not written: unbindall at the file's top leaves the key unbound.
    for (size_t i = 0; i < keys.size(); i++) {
        const char *got = Key_GetBinding(keys[i]);
        Expect(keyWant[i] == (got ? got : ""), "binding", Key_KeynumToString(keys[i]), keyWant[i], got);
    }
    for (int key : keys)
        Key_SetBinding(key, "");
    return 0;
}
