// Not built yet: resource handles and registration. Nothing is registered.
#include "r_handles.h"

void R_FreeHandles(bool) {}
void RE_BeginRegistration(bool) {}

int16_t RegisterTexture(const char *, int)
{
    return -1;
}

int16_t RegisterFont(const char *)
{
    return -1;
}

int16_t RE_RegisterModel(const char *)
{
    return -1;
}

int16_t RE_RegisterParticle(const char *)
{
    return -1;
}

void RE_EndRegistration() {}

int16_t RE_FindTexture(const char *, bool)
{
    return -1;
}

int16_t RE_FindModel(const char *, bool)
{
    return -1;
}

void R_CacheTexture(re_handle_t, int, int, int, const uint8_t *, int) {}

// Not built yet: no registration pass is tracked; loads count as global.
bool IsGlobalRegistration()
{
    return true;
}
