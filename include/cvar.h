// The console-variable record, shared by the engine and the libraries that read variables.
#pragma once
#include <cstdint>

enum {
    CVAR_ARCHIVE = 0x01,
    CVAR_LATCH_VIDEO = 0x02,
    CVAR_CHEAT = 0x04,
    CVAR_READONLY = 0x08,
    CVAR_SCRIPT = 0x40,
    CVAR_LATCH_SOUND = 0x80,
};

struct Cvar {
    char *name;
    char *string;
    char *latchedString;
    uint8_t flags;
    uint8_t modified;
    float value;
    int32_t integer;
    Cvar *next;
    Cvar *hashNext;
};
