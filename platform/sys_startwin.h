// The start-up windows and the system console window, drawn as the engine
// describes them. The engine keeps their logic and answers; these windows only
// show it and report input.
#pragma once
#include "sys_uiwindow.h"
#include <cstddef>

struct SysPicture {
    int width, height;
    const uint8_t *rgba; // RGBA rows, top first; NULL: none
};

// The splash picture filling the window.
SysUiWindow *Sys_SplashOpen(const char *title, int x, int y, int width, int height, SysPicture picture);

struct SysChoiceItem {
    const char *button;
    const char *description;
    int buttonY, descriptionY, descriptionHeight;
};

// A choice window; it must live as long as the window. Texts are the engine's.
struct SysChoiceWindow {
    const char *title;
    int x, y, width, height; // client area
    int outerWidth;          // the layout's reference width
    const char *heading;
    int count;
    SysChoiceItem items[4];
    int clicked; // set by the window: identifier (1..count) of the button pressed
                 // last, 0 none
};
SysUiWindow *Sys_ChoiceWindowOpen(SysChoiceWindow *desc);

// The system console window's view and its hooks; it must live as long as the
// window.
struct SysConsoleWindow {
    const char *title;
    int x, y, width, height;
    SysPicture background, outputBackground, inputBackground;
    const char *version;
    const char *output; // the whole output text
    size_t outputLength;
    unsigned outputChanges; // raised at every change of the output
    bool scrollToEnd;       // the window scrolls the output to its end and clears it
    const char *error;      // shown in place of the input line once set
    bool blink;             // the error label's bright phase
    bool focusInput;        // the window gives the input line the focus and clears it
    char input[1024];       // the input line
    void (*enter)(const char *line);
    bool (*complete)(char *line, int size); // true: the line was replaced
    const char *(*history)(bool older);
    void (*button)(int id); // 1 copy, 2 quit, 3 clear
    void *pictures[3];      // the window's own
};
SysUiWindow *Sys_ConsoleWindowOpen(SysConsoleWindow *desc, bool shown);
