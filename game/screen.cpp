// Not built yet: the intro stages and drawing of the screen layer.
#include "screen.h"

void SCR_Init() {}
void SCR_Draw() {}
void SCR_RegisterResources() {}
void SCR_StartIntro() {}

bool SCR_SkipIntro()
{
    return false;
}

bool SCR_IntroRunning()
{
    return false;
}
