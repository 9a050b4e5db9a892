// The OpenGL state cache: each call compares with what was last applied and reaches
// OpenGL only for the parts that differ.
#include "gl_state.h"
#include "gl_extensions.h"
#include "r_main.h"
#include "r_frame.h"
#include "r_math.h"
#include "r_handles.h"
#include "r_lightmap.h"
#include "r_textures.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Remembers the last applied bindings, texture environments and render-state word in one static
// struct, glState, and drops requests that match it. Bindings, environments and combiner
// parameters are filed under the active texture unit, so the cached unit has to agree with the one
// OpenGL has active. A GL call made past this cache leaves a stale entry, and a later request
// equal to that entry is then skipped. The filter and anisotropy setters walk the texture table
// and bind through the same cache, so afterwards the active unit may hold another texture. The
// error check and the normalization cube map build on the same calls.
enum { GL_MAX_UNITS = 8 };

// All zero is a valid start: unit 0, no bindings, and a word with blending, alpha test and depth
// writes off. No accepted environment mode has the value 0, so a zeroed texEnv entry cannot match
// a request.
static struct {
    // OpenGL keeps one binding per target on a unit, so binding a cube map leaves the unit's 2D
    // binding in place; one shared array would lose track of that.
    unsigned texture2D[GL_MAX_UNITS];
    unsigned textureCube[GL_MAX_UNITS];
    int unit;
    unsigned vertexBuffer;
    unsigned indexBuffer;
    int texEnv[GL_MAX_UNITS]; // 0: unknown, the next request is applied
    // The combiner parameters last set through GL_TexCombine. GL keeps them while the unit
    // is in another mode; the other combiner users set theirs right after a GL_TexEnv of
    // GL_COMBINE_ARB, which forgets these.
    int combine[GL_MAX_UNITS][4];
    // While false, the unit's row in combine is not compared, so the next GL_TexCombine sends its
    // whole set.
    bool combineKnown[GL_MAX_UNITS];
    // May still contain the keep bits 0x10000 and 0x20000 of the last request, but its blend and
    // alpha-test bits describe what was really applied.
    uint32_t state;
} glState;

// minMipmap is for textures with mipmaps, min for those without. min takes the magnification
// filter's value, because a mipmap filter on a texture without mipmaps would leave it incomplete.
static struct {
    int minMipmap;
    int mag;
    int min;
} glFilters = {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_LINEAR};

unsigned gl_normalizationCubemap;

// Both entry points are required because the server-side and client-side active units are switched
// together.
static bool GL_HasMultitexture()
{
    return glCaps.glActiveTextureARB && glCaps.glClientActiveTextureARB && glCaps.textureUnits > 0;
}

// Units that can be reset: 1 without multitexturing, else the driver's count capped at the size of
// the cache arrays. A driver with 4 units gives 4, one with 32 gives 8.
static int GL_UnitCount()
{
    if (!GL_HasMultitexture())
        return 1;
    return glCaps.textureUnits < GL_MAX_UNITS ? glCaps.textureUnits : GL_MAX_UNITS;
}

void GL_ClearStateCache()
{
    memset(&glState, 0, sizeof(glState));
}

void GL_ResetStateCache()
{
    // Clearing comes first, and the calls below go straight to OpenGL: through the cached
    // functions they would match the zeroed cache and be skipped.
    GL_ClearStateCache();
    // OpenGL is brought to what the zeroed cache says, whatever it was left at.
    glDisable(GL_BLEND);
    // Word 0 lacks bit 0x100, so depth writes are off here, unlike OpenGL's own default.
    glDepthMask(GL_FALSE);
    // Destination alpha stays write-protected, the same mask GL_State sets when colour writes are
    // on.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_ALPHA_TEST);
    // Counting down makes unit 0 the last one selected, which is the unit the cleared cache names.
    for (int unit = GL_UnitCount() - 1; unit >= 0; unit--) {
        if (GL_HasMultitexture()) {
            glCaps.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
            glCaps.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        if (glCaps.cubeMap)
            glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
    }
    if (glCaps.vertexBufferObject) {
        glCaps.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glCaps.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
}

// A word saved from here can carry keep bits. Passed back to GL_State, those bits apply again, and
// blending then stays as it is at that moment.
uint32_t GL_GetState()
{
    return glState.state;
}

// Maps the low nibble to a factor; code 5 picks index 4, GL_SRC_ALPHA. Code 0 is rejected too, so
// a word with a destination factor needs a source factor as well: 0x60 is an error, 0x65 is not.
static GLenum GL_SrcBlend(uint32_t code)
{
    static const GLenum factors[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                     GL_SRC_ALPHA_SATURATE, GL_SRC_COLOR};
    if (code < 1 || code > 10)
        ri.Sys_Error("GL_State: invalid src blend state bits\n");
    // The remainder keeps the index inside the table even for a rejected code.
    return factors[(code - 1) % 10];
}

// Takes the nibble already shifted down: 0x65 arrives as 6 and gives GL_ONE_MINUS_SRC_ALPHA. Codes
// 9 and 10, valid as source factors, are rejected here.
static GLenum GL_DstBlend(uint32_t code)
{
    static const GLenum factors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
    if (code < 1 || code > 8)
        ri.Sys_Error("GL_State: invalid dst blend state bits\n");
    return factors[(code - 1) % 8];
}

// Applies the groups of bits that differ, then stores the word with the kept parts taken from the
// old one. For example, with 0x165 applied, a request for 0x11100 turns on wireframe, leaves
// blending alone and stores 0x11165. A following 0x100 then differs in the low byte, so blending
// is switched off as it should be.
void GL_State(uint32_t state)
{
    uint32_t diff = glState.state ^ state;
    if (!diff)
        return;

    // Either keep bit skips this step; the low byte of such a request is ignored here and replaced
    // by the cached one when the word is stored.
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
    // With 0x200000 the request's mask bits are replaced by the cached ones, so the stored word
    // still tells the mask OpenGL has. diff was taken before this change, so the later tests are
    // unaffected.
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
    // Only 0x10000 protects the alpha test; with 0x20000 it is still updated.
    if (!(state & 0x10000) && (diff & 0x70000000)) {
        switch (state & 0x70000000) {
        case 0: glDisable(GL_ALPHA_TEST); break;
        case 0x10000000:
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.0f);
            break;
        case 0x20000000:
            glEnable(GL_ALPHA_TEST);
            // r_alpharef is read at this point, when the alpha-test bits change, and not on
            // requests that leave them alone.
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

void GL_BindTexture2D(unsigned texture)
{
    if (glState.texture2D[glState.unit] == texture)
        return;
    glState.texture2D[glState.unit] = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
}

// When the unit already has the texture, the call returns without selecting the unit, so a caller
// that goes on to set other state of that unit must call GL_SetTextureUnit itself.
void GL_BindTexture2DOn(int unit, unsigned texture)
{
    // A unit GL_SetTextureUnit passes over leaves the active one in place.
    const bool reachable = unit >= 0 && unit < GL_MAX_UNITS && GL_HasMultitexture();
    if (glState.texture2D[reachable ? unit : glState.unit] == texture)
        return;
    GL_SetTextureUnit(unit);
    GL_BindTexture2D(texture);
}

void GL_BindTextureCube(unsigned texture)
{
    if (glState.textureCube[glState.unit] == texture)
        return;
    glState.textureCube[glState.unit] = texture;
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, texture);
}

void GL_SetTextureUnit(int unit)
{
    if (unit < 0 || unit >= GL_MAX_UNITS || unit == glState.unit)
        return;
    // Without the entry points there is only unit 0; caching another would misfile bindings.
    if (!GL_HasMultitexture())
        return;
    glCaps.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glCaps.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glState.unit = unit;
}

int GL_GetTextureUnit()
{
    return glState.unit;
}

// Shared by GL_TexEnv and GL_TexCombine. It leaves combineKnown alone, so GL_TexCombine can return
// to combine mode without losing its remembered parameters.
static void GL_ApplyTexEnv(int mode)
{
    if (mode != GL_MODULATE && mode != GL_DECAL && mode != GL_REPLACE && mode != GL_ADD && mode != GL_COMBINE_ARB)
        ri.Sys_Error("GL_TexEnv: invalid env '%d' passed\n", mode);
    if (glState.texEnv[glState.unit] == mode)
        return;
    glState.texEnv[glState.unit] = mode;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

void GL_TexEnv(int mode)
{
    // The caller is about to set combiner parameters directly, so the remembered ones can no
    // longer be relied on.
    if (mode == GL_COMBINE_ARB)
        glState.combineKnown[glState.unit] = false;
    GL_ApplyTexEnv(mode);
}

void GL_TexCombine(int rgbOp, int rgbSrc0, int alphaOp, int alphaSrc0)
{
    // The mode is applied before the comparison: after a spell in GL_MODULATE the unit needs
    // combine mode back even if its parameters are unchanged.
    GL_ApplyTexEnv(GL_COMBINE_ARB);
    const int unit = glState.unit;
    const int wanted[4] = {rgbOp, rgbSrc0, alphaOp, alphaSrc0};
    if (glState.combineKnown[unit] && memcmp(glState.combine[unit], wanted, sizeof(wanted)) == 0)
        return;
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, rgbOp);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, rgbSrc0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, alphaOp);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, alphaSrc0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_ARB, GL_SRC_ALPHA);
    memcpy(glState.combine[unit], wanted, sizeof(wanted));
    glState.combineKnown[unit] = true;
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

// Here count is the number of ranges, while counts holds the indices in each range. Three ranges
// add 1 to drawCalls with the multi-draw entry point and 3 without it.
void GL_DrawElementsMulti(unsigned mode, const int *counts, unsigned type, const void *const *indices, int count)
{
    if (count <= 0)
        return;
    if (glCaps.glMultiDrawElementsEXT) {
        glCaps.glMultiDrawElementsEXT(mode, counts, type, (const void **)indices, count);
        r_frame.drawCalls++;
        return;
    }
    for (int i = 0; i < count; i++)
        glDrawElements(mode, counts[i], type, indices[i]);
    r_frame.drawCalls += count;
}

// Binds a texture record's frame with its own target (a cube map is never bound as 2D).
static GLenum GL_BindTextureFrame(const re_texture_t *texture, int frame)
{
    if (texture->cubeMap) {
        GL_BindTextureCube(texture->frames[frame]);
        return GL_TEXTURE_CUBE_MAP_ARB;
    }
    GL_BindTexture2D(texture->frames[frame]);
    return GL_TEXTURE_2D;
}

// The loop stops at the end of the shorter string, and the final comparison then fails unless both
// ended, so GL_LINEAR does not match GL_LINEAR_MIPMAP_LINEAR. The casts are needed because tolower
// is undefined for negative char values.
static bool GL_SameName(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
            return false;
    return *a == *b;
}

void GL_SetTextureFilter(const char *name)
{
    static const struct {
        const char *name;
        int minimize, maximize;
    } modes[] = {
        {"GL_NEAREST", GL_NEAREST, GL_NEAREST},
        {"GL_LINEAR", GL_LINEAR, GL_LINEAR},
        {"GL_NEAREST_MIPMAP_NEAREST", GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {"GL_LINEAR_MIPMAP_NEAREST", GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {"GL_NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
        {"GL_LINEAR_MIPMAP_LINEAR", GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    };
    int found = -1;
    for (size_t i = 0; i < sizeof(modes) / sizeof(modes[0]); i++)
        if (name && GL_SameName(name, modes[i].name))
            found = (int)i;
    // A null name also ends up here, and the filters and textures stay as they were.
    if (found < 0) {
        ri.Con_Printf("bad filter name\n");
        return;
    }
    // GL_NEAREST_MIPMAP_LINEAR, for instance, gives mipmapped textures that minification filter,
    // while textures without mipmaps and magnification get GL_NEAREST.
    glFilters.minMipmap = modes[found].minimize;
    glFilters.mag = modes[found].maximize;
    glFilters.min = modes[found].maximize;

    unsigned short cursor = 0;
    // The cursor starts at 0 and is advanced by R_NextTexture until that returns null. Records
    // without a frame array have nothing to bind and are passed over.
    while (re_texture_t *texture = R_NextTexture(&cursor)) {
        if (!texture->frames)
            continue;
        for (int frame = 0; frame < texture->frameCount; frame++) {
            GLenum target = GL_BindTextureFrame(texture, frame);
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, texture->mipmapped ? glFilters.minMipmap : glFilters.min);
            glTexParameteri(target, GL_TEXTURE_MAG_FILTER, glFilters.mag);
        }
    }
}

int GL_MinFilterMipmap()
{
    return glFilters.minMipmap;
}

int GL_MinFilter()
{
    return glFilters.min;
}

int GL_MagFilter()
{
    return glFilters.mag;
}

void GL_SetAnisotropy(int level)
{
    // A request for 16 with a driver maximum of 8 becomes 8; zero and negative requests become 1,
    // which switches the effect off on textures that had it.
    if (level > glCaps.maxAnisotropy)
        level = glCaps.maxAnisotropy;
    if (level <= 1) {
        ri.Con_Printf("Texture anisotropy: none\n");
        level = 1;
    } else {
        ri.Con_Printf("Texture anisotropy: %dx\n", level);
    }
    // Without driver support the level is still printed, but the texture parameter must not be
    // sent, as OpenGL would raise an error for it.
    if (glCaps.maxAnisotropy < 2)
        return;
    unsigned short cursor = 0;
    while (re_texture_t *texture = R_NextTexture(&cursor)) {
        if (!texture->frames)
            continue;
        for (int frame = 0; frame < texture->frameCount; frame++) {
            GLenum target = GL_BindTextureFrame(texture, frame);
            glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, (float)level);
        }
    }
    // The lightmap is handled separately from the table walk, and is skipped while its name is 0.
    if (r_lightmapTexture) {
        GL_BindTexture2D(r_lightmapTexture);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, (float)level);
    }
}

// With a driver maximum of 8, a setting of 4 gives 4, 16 gives 8 and 0 gives 0.
int GL_TextureAnisotropy()
{
    if (glCaps.maxAnisotropy <= 1 || r_textureAnisotropy->integer < 1)
        return 0;
    return r_textureAnisotropy->integer < glCaps.maxAnisotropy ? r_textureAnisotropy->integer : glCaps.maxAnisotropy;
}

// Reads one error flag per call. The tag tells where the error was noticed; the failing call may
// be any since the previous check.
static void GL_CheckErrorEnding(const char *tag, const char *ending)
{
    // Returning before glGetError leaves a pending error recorded, so it can surface under a later
    // tag once checking is on again.
    if (r_ignoreGLErrors->integer)
        return;
    GLenum err = glGetError();
    if (err == GL_NO_ERROR)
        return;
    // Declared outside the switch because name may point into it until the message is formatted;
    // 16 bytes hold any 32-bit value in decimal.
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
    ri.Sys_Error("GL error in \"%s\": %s%s", tag, name, ending);
}

void GL_CheckError(const char *tag)
{
    GL_CheckErrorEnding(tag, "");
}

void GL_CheckErrorLine(const char *tag)
{
    GL_CheckErrorEnding(tag, "\n");
}

// Fills six faces with the unit vector from the cube's centre through each texel, packed into RGB
// bytes, so a lookup with a vector returns its normalized form. Needs a current context with cube
// map support. The texture stays bound on the active unit, and the cache knows it.
void GL_GenerateNormalizationCubemap(int size)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    gl_normalizationCubemap = texture;
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    GL_BindTextureCube(texture);
    // Rows are packed without padding. At the default alignment of 4, a face of size 2 with rows
    // of 6 bytes would be read as if they took 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps the linear filter at a face's border from blending in texels of the opposite
    // border.
    GLint wrap = glCaps.edgeClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_R, wrap);

    std::vector<uint8_t> pixels((size_t)size * (size_t)size * 3);
    for (int face = 0; face < 6; face++) {
        uint8_t *out = pixels.data();
        for (int j = 0; j < size; j++) {
            for (int i = 0; i < size; i++) {
                // Texel centres are mapped into -1 to 1: with size 2 the columns give -0.5 and
                // 0.5.
                float s = 2.0f * (i + 0.5f) / size - 1.0f;
                float t = 2.0f * (j + 0.5f) / size - 1.0f;
                float v[3];
                // The face order follows the consecutive GL targets +X, -X, +Y, -Y, +Z, -Z used in
                // the upload below. One component is 1 or -1, so the vector is never zero when
                // normalized.
                switch (face) {
                case 0: v[0] = 1; v[1] = -t; v[2] = -s; break;
                case 1: v[0] = -1; v[1] = -t; v[2] = s; break;
                case 2: v[0] = s; v[1] = 1; v[2] = t; break;
                case 3: v[0] = s; v[1] = -1; v[2] = -t; break;
                case 4: v[0] = s; v[1] = -t; v[2] = 1; break;
                default: v[0] = -s; v[1] = -t; v[2] = -1; break;
                }
                // After this each component lies in -1 to 1 and is stored as v * 127 + 128: -1
                // becomes 1, 0 becomes 128 and 1 becomes 255, so the byte cannot overflow.
                Vec_Normalize(v);
                for (int k = 0; k < 3; k++)
                    *out++ = (uint8_t)(v[k] * 127.0f + 128.0f);
            }
        }
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + face, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     pixels.data());
        // Counted per face: a size of 32 adds 6144 texels and 18432 bytes over the six faces.
        r_textureCounters.globalTexels += size * size;
        r_textureCounters.globalBytes += size * size * 3;
    }
    glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    GL_CheckError("GL_GenerateNormalizationCubemap");
}
