// Not built yet: the model pool and techniques.
#include "r_model.h"

void Mod_InitPool() {}
void Mod_ShutdownPool() {}
void R_ClearModelTechnique() {}
