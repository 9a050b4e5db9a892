// Engine callbacks handed to the file-system library at FS_Startup.
#pragma once
#include <cstddef>
#include <cstdint>

struct FsCallbacks {
    int32_t size; // sizeof(FsCallbacks); the library checks it
    void (*Sys_Error)(const char *fmt, ...);
    void *(*Mem_Alloc)(unsigned size);
    void (*Mem_Free)(void *ptr);
    char *(*Mem_CopyString)(const char *text);
    void (*Mem_FreeString)(char **text);
    void (*Con_PrintfNoRedraw)(const char *fmt, ...);
    void (*SCR_SetDiskIcon)(bool secondFrame);
    uint16_t (*Com_CrcBlock)(const void *data, int length);
};

// Slot order is the contract; the byte size follows the pointer width.
#define FSCB_SLOT(n) (offsetof(FsCallbacks, size) + sizeof(void *) * (n))
static_assert(offsetof(FsCallbacks, Sys_Error) == FSCB_SLOT(1), "FsCallbacks slot 1");
static_assert(offsetof(FsCallbacks, Com_CrcBlock) == FSCB_SLOT(8), "FsCallbacks slot 8");
static_assert(sizeof(FsCallbacks) == sizeof(void *) * 9, "FsCallbacks: size word + 8 slots");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(FsCallbacks) == 36, "FsCallbacks is 36 bytes on 32-bit");
#endif
#undef FSCB_SLOT
