/*
 * Starts the renderer inside the calling process: the import table is filled, function tables are
 * exchanged, and a window is created and named through console variables before the renderer
 * initialises.
 */
#include "support/offscreen_renderer.h"
#include "support/gl_window.h"
#include "binding.h"
#include "cvars.h"
#include "r_handles.h"
#include "r_main.h"
#include "host.h"
#include "rendererapi.h"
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
    SDL_Window *w = TestGL_CreateWindow(0, 0, 64, 64);
    if (!w)
        abort();
    // The window is passed on as its SDL id in decimal text.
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
