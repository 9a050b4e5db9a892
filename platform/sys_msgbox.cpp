// Message boxes over SDL; batch mode answers for the person who is not there.
#include "platform.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>

// Shows an SDL message box and returns the ID of the button pressed, or prints the text and
// answers at once when the batch variable is set, even to an empty value. Where there is a choice,
// batch mode agrees, while a box that cannot be shown counts as No or Cancel.
bool Sys_IsBatchMode()
{
    return getenv("DRAVIKON_BATCH") != nullptr;
}

int Sys_MessageBox(uintptr_t owner, const char *text, const char *caption, unsigned flags)
{
    // The low four bits choose the buttons and the next four the icon; an unknown button set gets
    // the single OK.
    unsigned buttons = flags & 0xF;
    if (!caption)
        caption = "Error";
    if (!text)
        text = "";
    int defaultAnswer = buttons == MB_YESNO ? IDYES : IDOK;
    if (Sys_IsBatchMode()) {
        fprintf(stderr, "[%s] %s\n", caption, text);
        return defaultAnswer;
    }

    Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
    switch (flags & 0xF0) {
    case MB_ICONERROR: kind = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONEXCLAMATION: kind = SDL_MESSAGEBOX_WARNING; break;
    default: break;
    }
    SDL_MessageBoxButtonData okCancel[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"},
    };
    SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
    };
    SDL_MessageBoxData box = {};
    box.flags = kind;
    box.window = owner ? SDL_GetWindowFromID((Uint32)owner) : nullptr;
    box.title = caption;
    box.message = text;
    if (buttons == MB_YESNO) {
        box.numbuttons = 2;
        box.buttons = yesNo;
    } else if (buttons == MB_OKCANCEL) {
        box.numbuttons = 2;
        box.buttons = okCancel;
    } else {
        // With a count of one, only the first entry, OK, is used.
        box.numbuttons = 1;
        box.buttons = okCancel;
    }
    int answer = 0;
    // A negative answer is no button's ID, so it is treated like a failed box.
    if (SDL_ShowMessageBox(&box, &answer) != 0 || answer < 0) {
        // No display to show it on: the terminal is all we have.
        fprintf(stderr, "[%s] %s\n", caption, text);
        return buttons == MB_YESNO ? IDNO : (buttons == MB_OKCANCEL ? IDCANCEL : IDOK);
    }
    return answer;
}
