// The OpenGL state cache. Every state change of the renderer goes through it: each call
// compares with what was applied last and reaches OpenGL only for the parts that differ.
// Code that changes OpenGL state behind its back restores it, or calls GL_ResetStateCache.
//
// The render-state word (the argument of GL_State):
//   0x0000000F  source blend factor: 1 zero, 2 one, 3 dst colour, 4 1-dst colour, 5 src alpha,
//               6 1-src alpha, 7 dst alpha, 8 1-dst alpha, 9 src alpha saturate, 10 src colour
//   0x000000F0  destination blend factor: 0x10 zero, 0x20 one, 0x30 src colour, 0x40 1-src colour,
//               0x50 src alpha, 0x60 1-src alpha, 0x70 dst alpha, 0x80 1-dst alpha
//               (a low byte of 0 is blending off)
//   0x00000100  depth writes on
//   0x00001000  wireframe (polygon mode line)
//   0x00010000  leave blending and the alpha test as they are
//   0x00020000  leave blending as it is
//   0x00100000  colour writes off
//   0x00200000  leave the colour write mask as it is
//   0x10000000  alpha test: alpha > 0
//   0x20000000  alpha test: alpha > r_alpharef
#pragma once
#include <cstdint>

// Words used throughout the renderer.
enum {
    GLS_OPAQUE = 0x100,         // depth writes, no blending
    GLS_ALPHA = 0x65,           // src alpha, 1 - src alpha
    GLS_ADDITIVE = 0x25,        // src alpha, one
    GLS_MODULATE = 0x13,        // dst colour, zero
    GLS_WIREFRAME = 0x11100,    // the r_showtris overlay: keeps blending, wireframe, depth writes
};

// Makes OpenGL match the cache's reset values (blending, alpha test, depth writes, colour
// mask, polygon mode, unit 0, no textures, no buffers) and marks every unit's texture
// environment unknown, so no later request is skipped while OpenGL is elsewhere.
void GL_ResetStateCache();
// Forgets what the cache holds, without a GL call: for a context just made, whose bindings
// are all 0 and whose unit is 0, as the cleared cache says. Names of the previous context
// are handed out again, and a stale cached binding would skip their binds.
void GL_ClearStateCache();
// The word last applied (with the kept parts merged in).
uint32_t GL_GetState();
void GL_State(uint32_t state);
// 2D and cube-map bindings have their own cache per unit.
void GL_BindTexture2D(unsigned texture);
void GL_BindTextureCube(unsigned texture);
// A 2D binding on a unit, which turns active only when its binding changes.
void GL_BindTexture2DOn(int unit, unsigned texture);
// Units 0 to 7; without multitexturing only unit 0 exists and other units are ignored.
void GL_SetTextureUnit(int unit);
int GL_GetTextureUnit();
// GL_MODULATE, GL_DECAL, GL_REPLACE, GL_ADD or GL_COMBINE_ARB; anything else is fatal.
void GL_TexEnv(int mode);
// The active unit in GL_COMBINE_ARB: RGB = src0 rgbOp previous, alpha = src0 alphaOp previous
// (GL_REPLACE takes src0 alone); the parameters reach OpenGL only when they differ from
// what this call set last on the unit.
void GL_TexCombine(int rgbOp, int rgbSrc0, int alphaOp, int alphaSrc0);
// Only with vertex buffer objects; binds whichever target's name differs.
void GL_SetBuffers(unsigned vertexBuffer, unsigned indexBuffer);
// One multi-draw call when the driver has it, else one element draw per range; counts the
// frame's draw calls either way.
void GL_DrawElementsMulti(unsigned mode, const int *counts, unsigned type, const void *const *indices, int count);
// Stops through Sys_Error on an OpenGL error while r_ignoreGLErrors is 0.
void GL_CheckError(const char *tag);
// The same check with the back end's message, which ends in a line break.
void GL_CheckErrorLine(const char *tag);

// Texture filters by name ("GL_LINEAR_MIPMAP_LINEAR", ... any case), applied to every
// texture and font of the handle table; an unknown name prints "bad filter name".
void GL_SetTextureFilter(const char *name);
// The current filters: minification with and without mipmaps, magnification.
int GL_MinFilterMipmap();
int GL_MinFilter();
int GL_MagFilter();
// Clamps to the driver's maximum (none: 1), prints the level and sets it on every texture,
// font and the level lightmap.
void GL_SetAnisotropy(int level);
// The anisotropy a newly loaded texture gets: 0 for none (a driver maximum of 1 or less, or
// r_textureAnisotropy below 1, negative included), else min(r_textureAnisotropy, maximum).
int GL_TextureAnisotropy();

void GL_GenerateNormalizationCubemap(int size);
extern unsigned gl_normalizationCubemap;
