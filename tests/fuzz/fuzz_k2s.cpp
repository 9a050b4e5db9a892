// Sky files ".k2s": header, counts, box, point stars and sprite groups, the box texture
// name, then a draw of whatever loaded.
#include "fuzz_renderer_support.h"
#include "fuzz_support.h"
#include "r_sky.h"
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_StartRenderer();
    static bool folder;
    if (!folder) {
        folder = true;
        mkdir((Fuzz_GameFolder() + "/sky").c_str(), 0755);
    }
    Fuzz_WriteGameFile("sky/fuzz.k2s", data, size);
    RE_RegisterSky("fuzz");
    R_RenderSky();
    R_Sky_Free();
    R_Sky_FreeLuminaries();
    return 0;
}
