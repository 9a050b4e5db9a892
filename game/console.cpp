// Console print path. The text ring, drawing and loading screen are not built yet:
// prints go straight to the system console (terminal and log).
#include "console.h"
#include "engine.h"
#include "sys_main.h"
#include "syscon.h"
#include <cstdarg>
#include <cstdio>

static bool conRegistered;
static bool conForceOpen;

void Con_Init()
{
    conForceOpen = false;
    Con_Printf("Console initialized\n");
}

void Con_Shutdown() {}

void Con_Print(const char *text)
{
    (void)text; // the text ring is not built yet
}

static void Con_Output(const char *fmt, va_list ap, bool redraw)
{
    char text[4096];
    vsnprintf(text, sizeof(text), fmt, ap);
    Con_Print(text);
    SysCon_Print(text);
    if (redraw && !host.resourcesRegistered)
        Engine_LoadingFrame();
}

void Con_Printf(const char *fmt, ...)
{
    if (!fmt)
        Sys_Error("Con_Printf: NULL fmt\n");
    va_list ap;
    va_start(ap, fmt);
    Con_Output(fmt, ap, true);
    va_end(ap);
}

void Con_PrintfNoRedraw(const char *fmt, ...)
{
    if (!fmt)
        Sys_Error("Con_Printf: NULL fmt\n");
    va_list ap;
    va_start(ap, fmt);
    Con_Output(fmt, ap, false);
    va_end(ap);
}

void Con_DrawConsole() {}
void Con_RunConsole() {}

void Con_SetForceOpen(bool on)
{
    conForceOpen = on;
    Con_RunConsole();
}

bool Con_IsVisible()
{
    return false;
}

bool Con_IsWaitingForKey()
{
    return false;
}

bool Con_IsRegistered()
{
    return conRegistered;
}

void Con_SetRegistered(bool registered)
{
    conRegistered = registered;
}

void Con_ClearLoadingImage() {}

// Not built yet: the console's input line, key handling and the toggleconsole command. The
// console never opens, so keys go on to the client library and the bindings.
bool Con_IsOpen()
{
    return false;
}

void Con_KeyEvent(int, uint32_t) {}
void Con_CharEvent(int) {}
void Con_ToggleConsole_f() {}
