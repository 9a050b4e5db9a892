// SDL events as the platform layer receives them, built by hand for the tests that push them.
#pragma once
#include <SDL.h>
#include <cstring>

namespace sdl_events {

inline SDL_Event Key(bool down, SDL_Scancode scan, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = scan;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// `utf8` must fit SDL's text buffer (32 bytes with the terminator).
inline SDL_Event Text(const char *utf8)
{
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    strcpy(e.text.text, utf8);
    return e;
}

inline SDL_Event Button(bool down, Uint8 button, Uint8 clicks, int x, int y)
{
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event Motion(int x, int y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event Wheel(int y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

inline SDL_Event Window(Uint8 event, int data1 = 0, int data2 = 0)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

} // namespace sdl_events
