// Not built yet: the landscape and water. No world is loaded; its bounds are empty.
#include "r_world.h"

void RE_RegisterWorld(const char *, const uint16_t *, const uint16_t *, int, const uint16_t *, float *mins,
                      float *maxs)
{
    for (int i = 0; i < 3; i++) {
        if (mins)
            mins[i] = 0;
        if (maxs)
            maxs[i] = 0;
    }
}

void R_World_Init() {}
void R_World_Reset() {}
void R_World_Shutdown() {}
