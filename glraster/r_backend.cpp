// Not built yet: the render back end.
#include "r_backend.h"

void RB_Init() {}
void RB_Shutdown() {}
