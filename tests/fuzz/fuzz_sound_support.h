// The sound system on the test audio device, started once for the sound harnesses, and the
// sound-effect decoders driven as the loader drives them.
#pragma once
#include "fuzz_support.h"
#include "snd_local.h"
#include "snd_main.h"
#include "sys_audio.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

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

// Decodes the input as the loader hands a sound effect's bytes to its decoder, then frees the
// chain; the input's first byte chooses 16-bit samples or ADPCM.
inline void Fuzz_DecodeSoundEffect(const char *fileName, bool (*decode)(Sound *, const uint8_t *, int),
                                   const uint8_t *data, size_t size)
{
    Fuzz_StartSound();
    Sound sound;
    memset(&sound, 0, sizeof(sound));
    sound.marker = SND_MARKER;
    sound.compress = size && (data[0] & 1);
    char name[64];
    snprintf(name, sizeof(name), "%s", fileName);
    sound.name = name;
    decode(&sound, data, int(size));
    SR_FreeChain(&sound);
}

// Streams the input as a music file of that name (under "sound/") looping into itself, for a
// few updates of the mixer.
inline void Fuzz_StreamMusic(const char *fileName, const uint8_t *data, size_t size)
{
    static bool folder;
    if (!folder) {
        folder = true;
        mkdir((Fuzz_GameFolder() + "/sound").c_str(), 0755);
    }
    Fuzz_StartSound();
    Fuzz_WriteGameFile((std::string("sound/") + fileName).c_str(), data, size);
    Music_Start(fileName, fileName, 0);
    for (int i = 0; i < 4; i++) {
        Sys_TestAudioAdvance(4096);
        S_Update();
    }
    Music_Stop();
}
