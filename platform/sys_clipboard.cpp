// The clipboard through SDL, which serves it only while its video subsystem runs.
#include "sys_clipboard.h"
#include "sys_messages.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>

// Moves plain text between single-byte strings and SDL's UTF-8 clipboard, converting in both
// directions. Reading hands out a malloc'd copy that Sys_FreeClipboard releases, while SDL's own
// buffer is freed on the spot. Text that is empty after conversion counts as no text.
char *Sys_ReadClipboard()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
        return nullptr;
    char *utf8 = SDL_GetClipboardText();
    if (!utf8)
        return nullptr;
    // A character takes at least one byte in UTF-8, so the single-byte form fits in the same size.
    size_t size = strlen(utf8) + 1;
    char *text = (char *)malloc(size);
    if (text)
        Sys_Utf8ToBytes(utf8, text, size);
    SDL_free(utf8);
    if (text && !text[0]) {
        free(text);
        return nullptr;
    }
    return text;
}

void Sys_FreeClipboard(char *text)
{
    free(text);
}

bool Sys_WriteClipboard(const char *text)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !text)
        return false;
    // Bytes 128-255 are Latin-1 characters; SDL takes UTF-8.
    size_t length = strlen(text);
    // A byte grows to two at most: 0xE9 becomes C3 A9.
    char *utf8 = (char *)malloc(length * 2 + 1);
    if (!utf8)
        return false;
    size_t n = 0;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        if (*p < 0x80) {
            utf8[n++] = (char)*p;
        } else {
            utf8[n++] = (char)(0xC0 | (*p >> 6));
            utf8[n++] = (char)(0x80 | (*p & 0x3F));
        }
    }
    utf8[n] = 0;
    bool ok = SDL_SetClipboardText(utf8) == 0;
    free(utf8);
    return ok;
}
