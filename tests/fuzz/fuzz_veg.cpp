// Vegetation placements ".veg": header, counts, grid sizes and records, the plants made from
// them, the visible list and the free. The input is the file; its last byte also picks the
// strip's frame count, so a sample file given as a seed is read whole.
#include "fuzz_renderer_support.h"
#include "fuzz_support.h"
#include "r_frame.h"
#include "r_handles.h"
#include "r_vegetation.h"
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_StartRenderer();
    static int16_t texture = -1;
    if (texture == -1) {
        mkdir((Fuzz_GameFolder() + "/vegetation").c_str(), 0755);
        // inside the support's registration; a missing file gets the default texture
        texture = RegisterTexture("textures/fuzzgrass", 1);
    }
    if (size < 1)
        return 0;
    Fuzz_WriteGameFile("vegetation/fuzz.veg", data, size);
    LoadVegetation("fuzz", -1, texture, -1, (int)(int8_t)data[size - 1]);
    const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
    RE_SetCamera(origin, angles);
    R_Vegetation_Update();
    R_Vegetation_Free();
    return 0;
}
