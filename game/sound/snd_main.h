// The sound front end.
#pragma once

void S_PreInit();
void S_Init();
void S_Shutdown();
void S_Update();
void S_StopAllSounds();
void S_Unmute();
void S_ClearLoopingSounds(bool all);
