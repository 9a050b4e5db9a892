// Landscapes ".k2l": header checks, terrain and water vertices, the strips and the water
// indices, the layer map and lightmap set-up, then height queries over the loaded grid.
#include "fuzz_renderer_support.h"
#include "fuzz_support.h"
#include "r_world.h"
#include <cstring>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_StartRenderer();
    static bool folder;
    if (!folder) {
        folder = true;
        mkdir((Fuzz_GameFolder() + "/landscape").c_str(), 0755);
    }
    Fuzz_WriteGameFile("landscape/fuzz.k2l", data, size);
    const uint16_t none[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    float mins[3] = {0, 0, 0}, maxs[3] = {0, 0, 0};
    RE_RegisterWorld("fuzz", none, none, 0, none, mins, maxs);
    if (r_world.loaded) {
        // Corners, the centre and points just outside, in both axes.
        const float f[] = {-0.5f, -0.25f, 0.0f, 0.3f, 0.5f, 0.51f};
        for (float fx : f)
            for (float fy : f) {
                float p[3] = {fx * 2 * r_world.halfX, fy * 2 * r_world.halfY, 0};
                R_World_GetHeight(p);
            }
    }
    return 0;
}
