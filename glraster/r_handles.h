// Resource handles and registration.
// Not built yet: the handle table; every registration answers "none" (-1).
#pragma once
#include "rendererapi.h"

void R_FreeHandles(bool all);
void RE_BeginRegistration(bool global);
int16_t RegisterTexture(const char *name, int flags);
int16_t RegisterFont(const char *name);
int16_t RE_RegisterModel(const char *name);
int16_t RE_RegisterParticle(const char *name);
void RE_EndRegistration();
int16_t RE_FindTexture(const char *name, bool required);
int16_t RE_FindModel(const char *name, bool required);
void R_CacheTexture(re_handle_t handle, int width, int height, int bytesPerPixel, const uint8_t *pixels, int flags);
// Whether the open registration pass is global (the texture loader's counters follow it).
bool IsGlobalRegistration();
