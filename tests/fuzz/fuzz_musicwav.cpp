// Music from a WAV file: the chunk walk of the streamer and the frames it pours into the
// raw-sample ring while the mixer runs.
#include "fuzz_sound_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    Fuzz_StreamMusic("fuzz.wav", data, size);
    return 0;
}
