#include "fuzz_renderer_support.h"
#include "binding.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "fuzz_support.h"
#include "host.h"
#include "input.h"
#include "mem.h"
#include "r_handles.h"
#include "r_main.h"
#include "rendererapi.h"
#include "sys_main.h"
#include "system.h"
#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>

static RendererExports exports;

void Fuzz_StartRenderer()
{
    static bool started;
    if (started)
        return;
    started = true;
    Fuzz_Start();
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
