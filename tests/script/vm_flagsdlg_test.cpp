// The flags dialog's real window on the offscreen video driver, driven by SDL events: a name
// typed, "True" and "Set Flag" clicked, then "OK".
#include "vm.h"
#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

void Push(Uint32 window, Uint32 type, int x = 0, int y = 0, const char *text = nullptr)
{
    SDL_Event ev = {};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
        ev.motion.windowID = window;
        ev.motion.x = x;
        ev.motion.y = y;
    } else if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
        ev.button.windowID = window;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = 1;
        ev.button.x = x;
        ev.button.y = y;
    } else if (type == SDL_TEXTINPUT) {
        ev.text.windowID = window;
        snprintf(ev.text.text, sizeof(ev.text.text), "%s", text);
    } else if (type == SDL_KEYDOWN) {
        ev.key.windowID = window;
        ev.key.keysym.sym = SDLK_RETURN;
    }
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
}

void Click(Uint32 window, int x, int y)
{
    Push(window, SDL_MOUSEMOTION, x, y);
    Push(window, SDL_MOUSEBUTTONDOWN, x, y);
    Push(window, SDL_MOUSEBUTTONUP, x, y);
}

TEST(FlagsDialogWindow, SetsAFlagFromTypedTextAndCloses)
{
    unsetenv("DRAVIKON_BATCH");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The window under the dialog; its events are not the dialog's.
    SDL_Window *main = SDL_CreateWindow("main", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
    ASSERT_NE(main, nullptr) << SDL_GetError();
    Uint32 under = SDL_GetWindowID(main);
    Uint32 dialog = under + 1; // the next window made
    Push(under, SDL_MOUSEMOTION, 543, 320);
    Push(under, SDL_MOUSEBUTTONDOWN, 543, 320);
    // Pixels of the controls: dialog units times 2 across and 1.625 down.
    Click(dialog, 240, 298); // the name edit at (85, 180)
    Push(dialog, SDL_TEXTINPUT, 0, 0, "door");
    Click(dialog, 175, 332); // "True" at (84, 200)
    Click(dialog, 543, 320); // "Set Flag" at (247, 190)
    Click(dialog, 544, 292); // "OK" at (247, 173)
    VM_ShowFlagsDialog();
    EXPECT_EQ(VM_GetGameFlag("door"), 1);
    EXPECT_EQ(VM_GetGameFlagPosition("door"), 0);
    VM_RemoveAll();
    // The window and SDL stay: the leak checker can name the GL driver's own blocks (and pass
    // over them) only while the driver is loaded.
}

// In batch mode the dialog closes at once, as if "OK" was pressed.
TEST(FlagsDialogWindow, BatchModeClosesAtOnce)
{
    setenv("DRAVIKON_BATCH", "1", 1);
    VM_SetGameFlag("kept", 5, 0);
    VM_ShowFlagsDialog();
    EXPECT_EQ(VM_GetGameFlag("kept"), 5);
    VM_RemoveAll();
}

} // namespace
