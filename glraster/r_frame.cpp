// Not built yet: the frame bracket and the camera. Frames draw nothing.
#include "r_frame.h"

re_frame_t r_frame;

void RE_BeginFrame(int, int, bool) {}
void RE_SetCamera(const float *, const float *) {}
void RE_EndFrame(bool) {}
void RE_DrawWorld() {}
void RE_DrawFade() {}

bool RE_WorldToScreen(const float *, float *, float *)
{
    return false;
}

void R_SetupProjection() {}
void Select_f() {}
