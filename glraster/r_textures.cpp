// Texture memory counters and the "texels" and "checkvidmem" commands. The loaders and the
// built-in textures are not built yet.
#include "r_textures.h"
#include "gl_platform.h"
#include "r_main.h"

re_texcounters_t r_textureCounters;

static void *r_vidMemQuery;
static bool r_vidMemQueryOpened;

// Not built yet: no built-in texture exists.
void R_CreateDefaultTextures() {}
void R_FreeDefaultTextures() {}
void R_CreateDiscTexture() {}

void R_Texels_f()
{
    ri.Con_Printf("%u uploaded texels\n", (unsigned)(r_textureCounters.levelTexels + r_textureCounters.globalTexels));
    ri.Con_Printf("%.2f Mb of texture memory used\n",
                  (double)(r_textureCounters.levelBytes + r_textureCounters.globalBytes) / 1048576.0);
}

void R_CheckVidMem_f()
{
    if (!r_vidMemQueryOpened) {
        r_vidMemQuery = GLW_OpenVideoMemoryQuery();
        r_vidMemQueryOpened = r_vidMemQuery != nullptr;
    }
    uint64_t total = 0, available = 0;
    if (!r_vidMemQuery || !GLW_QueryVideoMemory(r_vidMemQuery, &total, &available))
        return;
    ri.Con_Printf("Video memory usage: %.1f Mb (%.1f Mb total)\n", (double)(total - available) / 1048576.0,
                  (double)total / 1048576.0);
}

void R_FreeVideoMemoryQuery()
{
    if (r_vidMemQuery)
        GLW_CloseVideoMemoryQuery(r_vidMemQuery);
    r_vidMemQuery = nullptr;
    r_vidMemQueryOpened = false;
}
