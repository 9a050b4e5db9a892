// Not built yet: the event rings and their dispatch. The loop pass below only reads the
// clock and turns the end of the message queue (SIGINT/SIGTERM) into the orderly quit.
#include "events.h"
#include "engine.h"
#include "platform.h"
#include "sys_main.h"
#include <strings.h>

void EV_Init() {}

uint32_t EV_EventLoop()
{
    if (Sys_QuitRequested())
        Sys_Quit(0);
    return Sys_GetTime();
}

uint32_t Sys_GetTime()
{
    return (uint32_t)Sys_Milliseconds();
}

int Sys_CheckParm(const char *name, const char **valueOut)
{
    if (valueOut)
        *valueOut = nullptr;
    for (int i = 0; i < gv.argc; i++) {
        if (gv.argv[i] && !strcasecmp(gv.argv[i], name)) {
            if (valueOut && i + 1 < gv.argc)
                *valueOut = gv.argv[i + 1];
            return i + 1;
        }
    }
    return 0;
}

void Sys_AddCommandLineCommands() {}

void Sys_Init() {}
