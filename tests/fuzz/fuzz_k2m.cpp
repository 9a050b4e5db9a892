// Model files ".k2m": header, LOD headers, vertex and index blocks, unscrambling, the checks
// before the pool, and the pool given back. The input is the file; its last byte also picks
// the extras (so a sample file given as a seed is read whole): bit 0 loads the input twice
// (the second behind the first), bit 1 draws it fullbright.
#include "fuzz_renderer_support.h"
#include "fuzz_support.h"
#include "r_model.h"
#include "rendererapi.h"
#include <cstring>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_StartRenderer();
    static bool folder;
    if (!folder) {
        folder = true;
        mkdir((Fuzz_GameFolder() + "/models").c_str(), 0755);
    }
    if (size < 1)
        return 0;
    const int mode = data[size - 1];
    Fuzz_WriteGameFile("models/fuzz.k2m", data, size);

    const modPoolState_t before = Mod_PoolState();
    re_model_t models[2];
    const int count = (mode & 1) ? 2 : 1;
    for (int i = 0; i < count; i++) {
        memset(&models[i], 0, sizeof(models[i]));
        Mod_LoadModel("fuzz", &models[i]);
    }
    if (mode & 2) {
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < count; i++)
            for (int lod = 0; lod < 3; lod++)
                Mod_DrawModelFullbright(matrix, nullptr, &models[i], nullptr, lod);
    }
    for (int i = count - 1; i >= 0; i--)
        Mod_FreeModel(&models[i]);
    const modPoolState_t after = Mod_PoolState();
    if (after.usedVertices != before.usedVertices || after.usedIndices != before.usedIndices)
        __builtin_trap();
    return 0;
}
