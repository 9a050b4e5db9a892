// Not built yet: think functions, the camera, edict submission and movement physics.
// No level can run before they are, so none of them is reached in a frame.
#include "view.h"

void Engine_ResetView() {}
void Engine_RunThink() {}
void Engine_MoveCamera() {}
void Engine_SubmitEdicts() {}
void Phys_Frame() {}
