// GPU programs: the pathway chosen by the hardware class, and the extension test the
// register-combiner compiler asks.
// Not built yet: loading, freeing and binding of the programs under "glprogs/".
#pragma once
#include <cstdint>

extern uint8_t r_shaderPathway; // 0 none, 1 Radeon, 2 GeForce, 3 common

void R_SetShaderPathway(uint8_t pathway);
bool R_HasExtension(const char *name);
void RE_LoadPrograms();
void R_FreePrograms();
