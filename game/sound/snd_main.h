// The sound front end.
#pragma once

void S_PreInit();
void S_Init();
void S_Shutdown();
void S_Update();
void S_StopAllSounds();
void S_Unmute();
void S_AppActivate(bool active);
// Closes and reopens the output with the current console variables.
void S_Restart();
void S_ClearLoopingSounds(bool all);
void S_Mute();

// A registry record, opaque outside the sound system.
typedef void *SoundHandle;
// NULL while there is no registry.
SoundHandle S_RegisterSound(const char *name);
void S_StartSound(const float *origin, int entity, int entityChannel, float volume, float attenuation, float pitch,
                  SoundHandle sound);
void S_StartSoundByName(const float *origin, int entity, int entityChannel, float volume, float attenuation,
                        float pitch, const char *name);
void S_AddLoopingSound(int entity, float volume, float attenuation, float pitch, const char *name);
void S_StopLoopingSound(int entity);
