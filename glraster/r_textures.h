// Texture files and loading: the ".k2t" reader and writer, the texture record, the built-in
// textures, binding a texture's current frame, the texture memory counters and the two
// reporting commands.
#pragma once
#include <cstdint>

// One loaded texture; the handle table owns the records it points to.
struct re_texture_t {
    char *name;       // engine string copy
    int width, height;
    int frameRate;    // frames per second of an animated texture
    int frameCount;   // GL names in frames (1 for a cube map)
    uint32_t *frames; // engine block of frameCount GL texture names
    float currentFrame; // animation position; the frame shown is its floor
    bool mipmapped;
    int memory;       // bytes of texture memory of all frames
    bool cubeMap;     // frames[0] is a cube map: bound and filtered with the cube-map target
};

// Load flags (the registration flags share the word).
enum {
    TEX_MIPMAP = 0x0001,
    TEX_GREY_MIPS = 0x0002,
    TEX_NO_CORRECTION = 0x0004,
    TEX_HW_SIZE_LIMIT = 0x0008,
    TEX_CUBEMAP = 0x0010,
    TEX_CLAMP = 0x0040,
    TEX_GAMMA_ONLY = 0x0080,
    TEX_NO_COMPRESSION = 0x0100,
    TEX_NO_GAMMA = 0x0200,
    TEX_HIGH_ONLY = 0x0400,
    TEX_NOT_LOW = 0x0800,
    TEX_ANY_CLASS = 0x1000,
    TEX_PATH = 0x2000,
};

struct re_texcounters_t {
    int globalBytes;
    int globalTexels;
    int levelBytes;
    int levelTexels;
};
extern re_texcounters_t r_textureCounters;

// The built-in textures, alive from GL start-up to GL shut-down; never in the handle table.
extern re_texture_t r_defaultTexture;       // "default"
extern re_texture_t r_defaultNormalTexture; // "default_n"
extern re_texture_t r_whiteTexture;         // "white"
extern re_texture_t r_blackTexture;         // "black"
extern unsigned r_discTexture;              // the disc icon's GL name, 0 when none

// Loads "textures/<name>.k2t" into GL textures and fills the record; with both glyph
// pointers also measures the digit glyphs of the first frame (fonts). False on failure,
// after one console line; the record then holds no GL names.
bool R_LoadTexture(const char *name, re_texture_t *texture, int flags, int *glyphWidth, int *glyphHeight);
// The first frame of a texture file, size-limited and gamma-corrected, in an engine block the
// caller frees with Mem_Free.
bool R_LoadTextureImage(const char *name, int *width, int *height, int *bytesPerPixel, int flags, uint8_t **pixels);
// Builds the 1 x 1 placeholder of a name beginning with '#'.
void R_CreatePlaceholderTexture(const char *name, re_texture_t *texture);
// Replaces frame 0 of a texture with the caller's pixels.
void R_ReloadTextureFromMemory(re_texture_t *texture, int width, int height, int bytesPerPixel,
                               const uint8_t *pixels, int flags);
// Writes "textures/<name>.k2t": one run-length RGBA frame of width x height pixels.
void R_WriteLightmap(const char *name, int width, int height, const uint8_t *rgba);

// Packs pixelCount pixels in place into run-length packets and returns the packed size. The
// buffer holds at least R_RLEPackBound bytes.
int R_RLEPack(int bytesPerPixel, int pixelCount, uint8_t *data);
int R_RLEPackBound(int bytesPerPixel, int pixelCount);
// Expands run-length packets; false unless the input is whole packets that fill the output
// exactly.
bool R_RLEUnpack(int bytesPerPixel, const uint8_t *in, int inSize, uint8_t *out, int outSize);
// The digit glyph box of a 16 x 16 character sheet (rows bottom first): the widest and the
// tallest box over "0" to "9".
void R_MeasureDigitGlyphs(const uint8_t *pixels, int width, int height, int bytesPerPixel, int *glyphWidth,
                          int *glyphHeight);
void R_ScaleImage(int width, int height, int glFormat, int newWidth, int newHeight, const uint8_t *from, uint8_t *to);

// The GL name of the current animation frame (0 for a record without names).
uint32_t R_GetTextureFrame(const re_texture_t *texture);
// Binds the current frame on the active unit through the state cache; null binds "default".
void R_BindTexture(const re_texture_t *texture);

void R_CreateDefaultTextures();
void R_FreeDefaultTextures();
void R_CreateDiscTexture();
void R_Texels_f();
void R_CheckVidMem_f();
void R_FreeVideoMemoryQuery();
