// Not built yet: the sound system. Nothing plays, so there is nothing to stop or mix.
#include "snd_main.h"

void S_PreInit() {}
void S_Init() {}
void S_Shutdown() {}
void S_Update() {}
void S_StopAllSounds() {}
void S_Unmute() {}
void S_ClearLoopingSounds(bool) {}
