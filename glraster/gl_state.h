// The OpenGL state cache: one render-state word, the texture bound per unit, the active
// unit, the texture environment per unit and the bound buffer objects.
// Not built yet: the texture filter and anisotropy settings (they walk the handle table)
// and the multi-draw routine.
#pragma once
#include <cstdint>

// Forgets everything cached: the next call of each kind reaches OpenGL.
void GL_ResetStateCache();
void GL_State(uint32_t state);
void GL_BindTexture2D(unsigned texture);
void GL_BindTextureCube(unsigned texture);
void GL_SetTextureUnit(int unit);
void GL_TexEnv(int mode);
void GL_SetBuffers(unsigned vertexBuffer, unsigned indexBuffer);
// Stops through Sys_Error on an OpenGL error while r_ignoreGLErrors is 0.
void GL_CheckError(const char *tag);
void GL_GenerateNormalizationCubemap(int size);

extern unsigned gl_normalizationCubemap;
