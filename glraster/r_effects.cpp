// Not built yet: temporary effects. None is created.
#include "r_effects.h"

void TempSprite(const float *, const float *, float, float, int, const uint8_t *, uint8_t, float, int, int16_t) {}
void TempAttachedSprite(Edict *, const float *, int, int, float, float, int, const uint8_t *, uint8_t, float, int,
                        int16_t)
{
}
void BeamPoints(const float *, const float *, float, float, float, const uint8_t *, uint8_t, float, float, int, int16_t)
{
}
void BeamPointEdict(Edict *, int, const float *, float, float, float, const uint8_t *, uint8_t, float, float, int,
                    int16_t)
{
}
void BeamEdicts(Edict *, int, Edict *, int, float, float, float, const uint8_t *, uint8_t, float, float, int, int16_t)
{
}
void RE_LensFlare(Edict *, int, int, float, const uint8_t *, uint8_t) {}
void R_FreeTempEffects() {}
void R_RunTempEffects() {}
