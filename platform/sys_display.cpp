// The start of SDL's video, and whether anybody can see what it shows.
#include "platform.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <strings.h>

static bool noDisplay;

bool Sys_VideoShowsNothing()
{
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"));
}

// Whether SDL_VIDEODRIVER (a name or a comma-separated list) names the driver.
static bool Sys_VideoDriverAsked(const char *driver)
{
    const char *asked = SDL_GetHint("SDL_VIDEODRIVER");
    size_t length = strlen(driver);
    while (asked && *asked) {
        const char *end = strchr(asked, ',');
        size_t n = end ? (size_t)(end - asked) : strlen(asked);
        if (n == length && !strncasecmp(asked, driver, n))
            return true;
        asked = end ? end + 1 : nullptr;
    }
    return false;
}

bool Sys_InitVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // SDL falls back to a driver that draws into memory when there is no display: a window
    // that waits for a click there would wait for ever.
    if (!Sys_IsBatchMode() && Sys_VideoShowsNothing() && !Sys_VideoDriverAsked(SDL_GetCurrentVideoDriver())) {
        noDisplay = true;
        // The game's libraries read batch mode from the environment as well.
        setenv("DRAVIKON_BATCH", "1", 1);
    }
    return true;
}

bool Sys_NoDisplay()
{
    return noDisplay;
}
