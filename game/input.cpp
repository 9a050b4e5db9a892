// Not built yet: mouse, joystick and key bindings.
#include "input.h"

void IN_Init() {}
void IN_Shutdown() {}
void IN_Frame() {}
void Key_Shutdown() {}
