// The display description handed to the client library; the GUI toolkit's screen
// description has this layout.
#pragma once
#include <cstdint>

struct ScreenInfo {
    int32_t size; // sizeof(ScreenInfo)
    int32_t width;
    int32_t height;
};
static_assert(sizeof(ScreenInfo) == 12, "ScreenInfo is 12 bytes");
