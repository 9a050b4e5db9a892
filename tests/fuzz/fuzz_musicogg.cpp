// Music from an Ogg Vorbis file: the decoder on the file-system library's callbacks and the
// frames it pours into the raw-sample ring while the mixer runs, the file looping into itself.
#include "fuzz_sound_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    Fuzz_StreamMusic("fuzz.ogg", data, size);
    return 0;
}
