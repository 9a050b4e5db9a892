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
// The level's sound registration: muted from the start until the finish.
void S_StartRegistration();
void S_FinishRegistration();

// A registry record, opaque outside the sound system.
typedef void *SoundHandle;
// Fatal outside the registration phase for a name not yet registered.
SoundHandle S_RegisterSound(const char *name);
void S_StartSound(const float *origin, int entity, int entityChannel, float volume, float attenuation, float pitch,
                  SoundHandle sound);
void S_StartSoundByName(const float *origin, int entity, int entityChannel, float volume, float attenuation,
                        float pitch, const char *name);
void S_AddLoopingSound(int entity, float volume, float attenuation, float pitch, const char *name);
void S_StopLoopingSound(int entity);
// An actor's sound position and velocity, kept whether the sound system is started or not.
void S_UpdateActorPosition(int entity, const float origin[3]);
void S_UpdateActorVelocity(int entity, const float velocity[3]);
// The camera's listener: with an entity of 0 or more the listener becomes that entity placed
// by the matrix; with a negative one it stays and the channels are spatialised again.
void S_SetListener(int entity, const float *matrix);
