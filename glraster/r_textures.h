// Texture files and loading: the texture memory counters and the two reporting commands.
// Not built yet: the ".k2t" reader and writer, texture loading and the built-in textures.
#pragma once

struct re_texcounters_t {
    int globalBytes;
    int globalTexels;
    int levelBytes;
    int levelTexels;
};
extern re_texcounters_t r_textureCounters;

void R_CreateDefaultTextures();
void R_FreeDefaultTextures();
void R_CreateDiscTexture();
void R_Texels_f();
void R_CheckVidMem_f();
void R_FreeVideoMemoryQuery();
