// Not built yet: edict rendering. The list is not kept.
#include "r_edicts.h"

void RE_SetEdictList(Edict **, int) {}
void R_UpdateEdicts() {}
void R_DrawEdicts(bool, int) {}
