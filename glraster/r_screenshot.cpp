// Not built yet: screenshots and frame read-back. Nothing is read or written.
#include "r_screenshot.h"

bool RE_ReadScreen(int, int, uint8_t *, bool)
{
    return false;
}

void R_ScreenShot_f() {}
void R_KeepFrameForReadBack() {}
