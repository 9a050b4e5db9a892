// The clipboard through SDL, which serves it only while its video subsystem runs.
#include "sys_clipboard.h"
#include "sys_messages.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>

char *Sys_ReadClipboard()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
        return nullptr;
    char *utf8 = SDL_GetClipboardText();
    if (!utf8)
        return nullptr;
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
