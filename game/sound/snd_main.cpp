// Not built yet: the sound system. Nothing plays, so there is nothing to stop or mix.
#include "snd_main.h"

void S_PreInit() {}
void S_Init() {}
void S_Shutdown() {}
void S_Update() {}
void S_StopAllSounds() {}
void S_Unmute() {}
void S_ClearLoopingSounds(bool) {}
void S_AppActivate(bool) {}
void S_Restart() {}
void S_Mute() {}

// Not built yet: there is no registry, so there is no handle to give.
SoundHandle S_RegisterSound(const char *)
{
    return nullptr;
}

// Sounds start only while the sound system is started, which it never is yet.
void S_StartSound(const float *, int, int, float, float, float, SoundHandle) {}
void S_StartSoundByName(const float *, int, int, float, float, float, const char *) {}
void S_AddLoopingSound(int, float, float, float, const char *) {}
void S_StopLoopingSound(int) {}
// Nothing is spatialised yet, so there is no actor table to keep them in.
void S_UpdateActorPosition(int, const float *) {}
void S_UpdateActorVelocity(int, const float *) {}
void S_SetListener(int, const float *) {}
