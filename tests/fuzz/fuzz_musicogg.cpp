// Music from an Ogg Vorbis file: the decoder on the file-system library's callbacks and the
// frames it pours into the raw-sample ring while the mixer runs, the file looping into itself.
#include "fuzz_sound_support.h"
#include "fuzz_support.h"
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    static bool folder;
    if (!folder) {
        folder = true;
        mkdir((Fuzz_GameFolder() + "/sound").c_str(), 0755);
    }
    Fuzz_StartSound();
    Fuzz_WriteGameFile("sound/fuzz.ogg", data, size);
    Music_Start("fuzz.ogg", "fuzz.ogg", 0);
    for (int i = 0; i < 4; i++) {
        Sys_TestAudioAdvance(4096);
        S_Update();
    }
    Music_Stop();
    return 0;
}
