// The one command-line text the engine splits, made from the shell's argument vector.
#include "platform.h"
#include <cstring>

static bool Sys_HasBlank(const char *arg)
{
    return strpbrk(arg, " \t") != nullptr;
}

size_t Sys_JoinArguments(int argc, char **argv, char *out, size_t size)
{
    if (!size)
        return 0;
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < size)
            out[n++] = c;
    };
    for (int i = 0; i < argc; i++) {
        if (i)
            put(' ');
        bool quote = argv[i][0] != '+' && Sys_HasBlank(argv[i]);
        if (quote)
            put('"');
        for (const char *c = argv[i]; *c; c++)
            put(*c);
        if (quote)
            put('"');
    }
    out[n] = 0;
    return n;
}
