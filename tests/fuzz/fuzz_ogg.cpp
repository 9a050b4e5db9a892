// Sound effects from Ogg Vorbis through the decoder's memory callbacks, resampling into the
// pool as 16-bit samples or ADPCM (the first byte of the input chooses).
#include "fuzz_sound_support.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    Fuzz_DecodeSoundEffect("fuzz.ogg", S_DecodeOgg, data, size);
    return 0;
}
