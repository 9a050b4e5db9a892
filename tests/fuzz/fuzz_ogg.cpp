// Sound effects from Ogg Vorbis through the decoder's memory callbacks, resampling into the
// pool as 16-bit samples or ADPCM (the first byte of the input chooses).
#include "fuzz_sound_support.h"
#include "fuzz_support.h"
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    Fuzz_StartSound();
    Sound sound;
    memset(&sound, 0, sizeof(sound));
    sound.marker = SND_MARKER;
    sound.compress = size && (data[0] & 1);
    char name[] = "fuzz.ogg";
    sound.name = name;
    S_DecodeOgg(&sound, data, int(size));
    SR_FreeChain(&sound);
    return 0;
}
