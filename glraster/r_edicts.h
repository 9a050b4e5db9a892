// Edict rendering and sprite quads.
// Not built yet.
#pragma once

struct Edict;

void RE_SetEdictList(Edict **list, int count);
