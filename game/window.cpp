// Not built yet: the main window. Start-up runs without one.
#include "window.h"
#include "console.h"

void CreateMainWindow()
{
    Con_Printf("^3Main window not available in this build\n");
}

bool Win_IsActive()
{
    return true;
}

bool Win_IsMinimized()
{
    return false;
}

void Win_Destroy() {}
