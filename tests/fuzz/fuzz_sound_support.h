// The sound system on the test audio device, started once for the sound harnesses.
#pragma once
#include "snd_local.h"
#include "snd_main.h"
#include "sys_audio.h"

inline void Fuzz_StartSound()
{
    static bool started;
    if (started)
        return;
    started = true;
    Sys_AudioUseTestDevice(true, 2);
    S_PreInit();
    S_Init();
    S_Unmute();
}
