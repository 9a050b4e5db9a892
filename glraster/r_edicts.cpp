// Not built yet: edict rendering. The list is not kept.
#include "r_edicts.h"

void RE_SetEdictList(Edict **, int) {}
