// The one command-line text the engine splits, made from the shell's argument vector.
#include "platform.h"
#include <cstring>

// Characters that would make the engine's tokenizer or command splitter cut one shell word
// into several tokens or commands; such a word goes back into quotes.
static bool Sys_NeedsQuotes(const char *arg)
{
    if (strpbrk(arg, " \t\r\n;\"{}()':"))
        return true;
    return strstr(arg, "//") || strstr(arg, "\\\\") || strstr(arg, "/*");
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
        bool quote = argv[i][0] != '+' && Sys_NeedsQuotes(argv[i]);
        if (quote)
            put('"');
        // Inside the added quotes a quote of the word's own would end them early and let the
        // rest of the word run as commands: it becomes an apostrophe.
        for (const char *c = argv[i]; *c; c++)
            put(quote && *c == '"' ? '\'' : *c);
        if (quote)
            put('"');
    }
    out[n] = 0;
    return n;
}
