// Not built yet: shadow maps. No shadow is drawn.
#include "r_shadow.h"

void R_Shadow_RenderMaps() {}
void R_Shadow_Project() {}
