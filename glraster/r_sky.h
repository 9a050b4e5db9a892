// The sky and the luminary.
// Not built yet.
#pragma once

bool RE_RegisterSky(const char *name);
void R_Sky_Init();
void R_Sky_Free();
