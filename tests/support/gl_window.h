// A window for the renderer in the tests, in the pixel format the platform layer asks for when it
// makes the main window (RGBA 8/8/8/8, depth 24, double buffer): SDL fixes a window's format
// when the window is made.
#pragma once
#include <SDL2/SDL.h>

// Null when SDL cannot make it (SDL_GetError says why).
inline SDL_Window *TestGL_CreateWindow(int x, int y, int width, int height)
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    return SDL_CreateWindow("Dravikon", x, y, width, height, SDL_WINDOW_OPENGL);
}
