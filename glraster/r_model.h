// The model pool and the model rendering techniques.
// Not built yet.
#pragma once

void Mod_InitPool();
void Mod_ShutdownPool();
void R_ClearModelTechnique();
