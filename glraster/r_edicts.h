// Edict rendering and sprite quads.
// Not built yet.
#pragma once

struct Edict;

void RE_SetEdictList(Edict **list, int count);
// Per-frame update of the edicts' render fields; the edict passes (which 1 opaque, 2 translucent).
void R_UpdateEdicts();
void R_DrawEdicts(bool bloomPass, int which);
