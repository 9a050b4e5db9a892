// Internal misuse: thrown with the raising place, caught at the program entry.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Carries a formatted message and its raising place in fixed arrays, so KEXCEPTION can throw it by
// value without pointing into the raiser's stack.
struct KException {
    char reason[1024];
    char file[256];
    char function[256];
    int line;
};

// Declared apart from the definition because GCC rejects a trailing attribute on a definition; it
// checks the arguments against fmt.
inline KException KException_Make(const char *file, const char *function, int line, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
inline KException KException_Make(const char *file, const char *function, int line, const char *fmt, ...)
{
    KException e;
    va_list ap;
    va_start(ap, fmt);
    // Longer messages are cut to 1023 characters.
    vsnprintf(e.reason, sizeof(e.reason), fmt, ap);
    va_end(ap);
    snprintf(e.file, sizeof(e.file), "%s", file);
    snprintf(e.function, sizeof(e.function), "%s", function);
    e.line = line;
    return e;
}

#define KEXCEPTION(...) throw KException_Make(__FILE__, __func__, __LINE__, __VA_ARGS__)
