// The OpenGL state cache: each call compares with what was last applied and reaches
// OpenGL only for the parts that differ.
#include "gl_state.h"
#include "gl_extensions.h"
#include "r_main.h"
#include "r_textures.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

enum { GL_MAX_UNITS = 8 };

static struct {
    unsigned texture[GL_MAX_UNITS];
    int unit;
    unsigned vertexBuffer;
    unsigned indexBuffer;
    int texEnv[GL_MAX_UNITS];
    uint32_t state;
} glState;

unsigned gl_normalizationCubemap;

void GL_ResetStateCache()
{
    memset(&glState, 0, sizeof(glState));
}

static GLenum GL_SrcBlend(uint32_t code)
{
    static const GLenum factors[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                     GL_SRC_ALPHA_SATURATE, GL_SRC_COLOR};
    if (code < 1 || code > 10)
        ri.Sys_Error("GL_State: invalid src blend state bits\n");
    return factors[(code - 1) % 10];
}

static GLenum GL_DstBlend(uint32_t code)
{
    static const GLenum factors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    if (code < 1 || code > 8)
        ri.Sys_Error("GL_State: invalid dst blend state bits\n");
    return factors[(code - 1) % 8];
}

void GL_State(uint32_t state)
{
    uint32_t diff = glState.state ^ state;
    if (!diff)
        return;

    if (!(state & 0x30000) && (diff & 0xFF)) {
        if (!(state & 0xFF)) {
            glDisable(GL_BLEND);
        } else {
            GLenum src = GL_SrcBlend(state & 0xF);
            GLenum dst = GL_DstBlend((state & 0xF0) >> 4);
            glEnable(GL_BLEND);
            glBlendFunc(src, dst);
        }
    }
    if (diff & 0x100)
        glDepthMask((state & 0x100) ? GL_TRUE : GL_FALSE);
    if (diff & 0x700000) {
        if (state & 0x100000)
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        else if (state & 0x200000)
            state = (state & ~0x700000u) | (glState.state & 0x700000u);
        else
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    }
    if (diff & 0x1000)
        glPolygonMode(GL_FRONT_AND_BACK, (state & 0x1000) ? GL_LINE : GL_FILL);
    if (!(state & 0x10000) && (diff & 0x70000000)) {
        switch (state & 0x70000000) {
        case 0: glDisable(GL_ALPHA_TEST); break;
        case 0x10000000:
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.0f);
            break;
        case 0x20000000:
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, r_alpharef->value);
            break;
        default: break;
        }
    }

    if (state & 0x10000)
        glState.state = (state & ~0x700000FFu) | (glState.state & 0x700000FFu);
    else if (state & 0x20000)
        glState.state = (state & ~0xFFu) | (glState.state & 0xFFu);
    else
        glState.state = state;
}

static void GL_BindTexture(GLenum target, unsigned texture)
{
    if (glState.texture[glState.unit] == texture)
        return;
    glState.texture[glState.unit] = texture;
    glBindTexture(target, texture);
}

void GL_BindTexture2D(unsigned texture)
{
    GL_BindTexture(GL_TEXTURE_2D, texture);
}

void GL_BindTextureCube(unsigned texture)
{
    GL_BindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture);
}

void GL_SetTextureUnit(int unit)
{
    if (unit < 0 || unit >= GL_MAX_UNITS || unit == glState.unit)
        return;
    if (glCaps.glActiveTextureARB)
        glCaps.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    if (glCaps.glClientActiveTextureARB)
        glCaps.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glState.unit = unit;
}

void GL_TexEnv(int mode)
{
    if (mode != GL_MODULATE && mode != GL_DECAL && mode != GL_REPLACE && mode != GL_ADD && mode != GL_COMBINE_ARB)
        ri.Sys_Error("GL_TexEnv: invalid env '%d' passed\n", mode);
    if (glState.texEnv[glState.unit] == mode)
        return;
    glState.texEnv[glState.unit] = mode;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

void GL_SetBuffers(unsigned vertexBuffer, unsigned indexBuffer)
{
    if (!glCaps.vertexBufferObject)
        return;
    if (glState.vertexBuffer != vertexBuffer) {
        glState.vertexBuffer = vertexBuffer;
        glCaps.glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer);
    }
    if (glState.indexBuffer != indexBuffer) {
        glState.indexBuffer = indexBuffer;
        glCaps.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
    }
}

void GL_CheckError(const char *tag)
{
    if (r_ignoreGLErrors->integer)
        return;
    GLenum err = glGetError();
    if (err == GL_NO_ERROR)
        return;
    char code[16];
    const char *name;
    switch (err) {
    case GL_INVALID_ENUM: name = "GL_INVALID_ENUM"; break;
    case GL_INVALID_VALUE: name = "GL_INVALID_VALUE"; break;
    case GL_INVALID_OPERATION: name = "GL_INVALID_OPERATION"; break;
    case GL_STACK_OVERFLOW: name = "GL_STACK_OVERFLOW"; break;
    case GL_STACK_UNDERFLOW: name = "GL_STACK_UNDERFLOW"; break;
    case GL_OUT_OF_MEMORY: name = "GL_OUT_OF_MEMORY"; break;
    default:
        snprintf(code, sizeof(code), "%u", (unsigned)err);
        name = code;
        break;
    }
    ri.Sys_Error("GL error in \"%s\": %s", tag, name);
}

void GL_GenerateNormalizationCubemap(int size)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    gl_normalizationCubemap = texture;
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    GL_BindTextureCube(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint wrap = glCaps.edgeClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_R, wrap);

    std::vector<uint8_t> pixels((size_t)size * (size_t)size * 3);
    for (int face = 0; face < 6; face++) {
        uint8_t *out = pixels.data();
        for (int j = 0; j < size; j++) {
            for (int i = 0; i < size; i++) {
                float s = 2.0f * (i + 0.5f) / size - 1.0f;
                float t = 2.0f * (j + 0.5f) / size - 1.0f;
                float v[3];
                switch (face) {
                case 0: v[0] = 1; v[1] = -t; v[2] = -s; break;
                case 1: v[0] = -1; v[1] = -t; v[2] = s; break;
                case 2: v[0] = s; v[1] = 1; v[2] = t; break;
                case 3: v[0] = s; v[1] = -1; v[2] = -t; break;
                case 4: v[0] = s; v[1] = -t; v[2] = 1; break;
                default: v[0] = -s; v[1] = -t; v[2] = -1; break;
                }
                float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                for (int k = 0; k < 3; k++)
                    *out++ = (uint8_t)(v[k] / len * 127.0f + 128.0f);
            }
        }
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     pixels.data());
        r_textureCounters.globalTexels += size * size;
        r_textureCounters.globalBytes += size * size * 3;
    }
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    GL_CheckError("GL_GenerateNormalizationCubemap");
}
