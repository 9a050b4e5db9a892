#include "support/offscreen_renderer.h"
#include "binding.h"
#include "cvars.h"
#include "r_handles.h"
#include "r_main.h"
#include "host.h"
#include "rendererapi.h"
#include <SDL2/SDL.h>
#include <cstdlib>
#include <string>

static RendererExports exports;

void Offscreen_StartRenderer()
{
    Engine_FillRendererImports();
    if (Initialize(&rendererImports, &exports, &worldDesc) != 1)
        abort();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        abort();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window *w = SDL_CreateWindow("Dravikon", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
    if (!w)
        abort();
    Cvar_ForceSet("r_hwnd", std::to_string(SDL_GetWindowID(w)).c_str());
    Cvar_ForceSet("r_displayWidth", "64");
    Cvar_ForceSet("r_displayHeight", "64");
    Cvar_ForceSet("r_fsaaSamples", "0");
    Cvar_ForceSet("r_fullscreen", "0");
    if (!RE_Init())
        abort();
    // Loaders run inside a registration, as the engine calls them.
    RE_BeginRegistration(true);
}
