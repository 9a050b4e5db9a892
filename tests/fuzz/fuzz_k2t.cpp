// Texture files ".k2t": header, frame records, run-length frames, unscrambling, cube faces,
// uploads into GL, and the image reader. The input is the file; its last byte also picks the
// load flags, so a sample file given as a seed is read whole.
#include "fuzz_renderer_support.h"
#include "fuzz_support.h"
#include "r_textures.h"
#include "rendererapi.h"
#include "mem.h"
#include <GL/gl.h>
#include <cstring>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_StartRenderer();
    static bool folder;
    if (!folder) {
        folder = true;
        mkdir((Fuzz_GameFolder() + "/textures").c_str(), 0755);
    }
    if (size < 1)
        return 0;
    static const int flagSets[] = {0, TEX_MIPMAP, TEX_MIPMAP | TEX_GREY_MIPS, TEX_CUBEMAP, TEX_CLAMP | TEX_NO_GAMMA,
                                   TEX_MIPMAP | TEX_NO_COMPRESSION, TEX_HW_SIZE_LIMIT, TEX_GAMMA_ONLY};
    const uint8_t pick = data[size - 1];
    int flags = flagSets[pick & 7];
    Fuzz_WriteGameFile("textures/fuzz.k2t", data, size);

    re_texture_t texture;
    memset(&texture, 0, sizeof(texture));
    int glyphWidth = 0, glyphHeight = 0;
    bool font = pick & 8;
    if (R_LoadTexture("fuzz", &texture, flags, font ? &glyphWidth : nullptr, font ? &glyphHeight : nullptr)) {
        if (texture.frames)
            for (int i = 0; i < texture.frameCount; i++)
                glDeleteTextures(1, &texture.frames[i]);
        Mem_Free(texture.frames);
        Mem_FreeString(&texture.name);
    }
    int w, h, bpp;
    uint8_t *pixels = nullptr;
    if (R_LoadTextureImage("fuzz", &w, &h, &bpp, flags, &pixels))
        Mem_Free(pixels);
    return 0;
}
