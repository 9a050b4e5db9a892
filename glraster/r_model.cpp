// The model pool (".k2m" files appended into one global vertex pool and one index pool) and
// the model rendering techniques with their GPU programs.
#include "r_model.h"
#include "r_scramble.h"
#include "filesystem.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_backend.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_lightmap.h"
#include "r_main.h"
#include "r_math.h"
#include "r_programs.h"
#include "r_textures.h"
#include <cstdio>
#include <cmath>
#include <cstring>

// Shared with the tools that write model files.
const char MOD_KEY[] = "Dravikon-k2m:static-mesh#pool";
// sizeof counts the terminating zero of the string, hence the + 1. Mod_Unscramble passes the
// length without it, so the zero is not part of the key.
static_assert(sizeof(MOD_KEY) == MOD_KEY_LENGTH + 1, "the model key is 29 characters");

// Sizes in bytes of the file's fixed parts. The header ends at 164 because its last field, the
// sphere radius, is a float at offset 160. A LOD holds at most 65536 vertices, since its indices
// are 16 bits wide and reach from 0 to 65535.
enum {
    K2M_HEADER_SIZE = 164,
    K2M_LOD_HEADER_SIZE = 16,
    K2M_VERTEX_SIZE = MOD_VERTEX_FLOATS * 4,
    K2M_MAX_LOD_VERTICES = 65536,
};

// Float offsets inside a vertex record.
enum { V_ST = 0, V_NORMAL = 2, V_TANGENT = 5, V_POSITION = 8 };

// One block of memory for vertices and one for indices, shared by the loaded models. Both fill
// from the front: a load appends at usedVertices and usedIndices, and a free moves these marks
// back. A model holds start numbers into the pool and no vertex memory of its own. currentLod is
// set by Mod_Begin and read by the attribute and draw helpers, so those need a Mod_Begin first.
struct modPool_t {
    float *vertices;
    uint16_t *indices;
    int usedVertices;
    int usedIndices;
    unsigned vertexBuffer, indexBuffer;
    const re_lod_t *currentLod;
    // The model pass: whether one is on, the technique it keeps set up (null: none) and the
    // first vertex the kept technique's arrays point at (-1: not pointed yet).
    bool inPass;
    // While this is set, the GL state made by its setup is still in force. Code that draws with
    // other state has to call Mod_CloseTechnique first.
    const struct modTechnique_t *open;
    int arraysVertex;
};
static modPool_t mod;

// The counts are a snapshot and do not follow later loads. The two pointers lead into the live
// pool and are good until Mod_ShutdownPool.
modPoolState_t Mod_PoolState()
{
    return {mod.usedVertices, mod.usedIndices, mod.vertices, mod.indices};
}

// The block changes in place, and no key position is passed in or returned. A block therefore goes
// through once, in one call, with the bounds it has in the file; Mod_CheckFile makes separate
// calls for a LOD's header, vertices and indices.
void Mod_Unscramble(uint8_t *data, size_t length)
{
    R_XorWithKey(data, length, (const uint8_t *)MOD_KEY, MOD_KEY_LENGTH);
}

// Builds the value byte by byte, so it works at unaligned addresses and on machines of either byte
// order. The bytes 02 01 00 00 give 2 + 1 * 256 = 258. The shifts are done unsigned, as a top byte
// of 128 or more would overflow a signed int.
static int32_t Mod_ReadI32(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static uint16_t Mod_ReadU16(const uint8_t *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

// Moves the bits with memcpy instead of casting a pointer, which keeps to the aliasing rules. The
// bits 0x3F800000 come out as 1.0.
static float Mod_ReadF32(const uint8_t *p)
{
    uint32_t u = (uint32_t)Mod_ReadI32(p);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// What Mod_CheckFile learned about one LOD, so that Mod_LoadModel can copy without parsing again.
// The index block needs no offset of its own, as it begins right after the vertexCount records.
struct k2mLod_t {
    size_t offset; // of the vertex block
    uint32_t vertexCount, triangleCount, indexCount, primitive;
};

// Unscrambles every block in place and checks the whole file before anything enters the pool.
static bool Mod_CheckFile(uint8_t *file, size_t length, const char *path, int lodCount, int totalVertices,
                          int totalIndices, k2mLod_t lods[2])
{
    // The read position. It never passes length, because a block's size is tested against length -
    // at before at moves over it, and this keeps the unsigned subtraction from wrapping. The
    // caller has made sure that the file holds the 164 header bytes.
    size_t at = K2M_HEADER_SIZE;
    // Summed in 64 bits, so the pool tests cannot wrap even when a LOD claims a count near
    // 4294967295.
    int64_t vertices = 0, indices = 0;
    for (int l = 0; l < lodCount; l++) {
        if (length - at < K2M_LOD_HEADER_SIZE) {
            ri.Con_Printf("^3Bad header in model: \"%s\"\n", path);
            return false;
        }
        Mod_Unscramble(file + at, K2M_LOD_HEADER_SIZE);
        k2mLod_t &lod = lods[l];
        // Reading the counts as unsigned turns a negative number in the file into a huge one: -1
        // becomes 4294967295, and the upper limits below refuse it without a test of its own.
        lod.vertexCount = (uint32_t)Mod_ReadI32(file + at);
        lod.triangleCount = (uint32_t)Mod_ReadI32(file + at + 4);
        lod.indexCount = (uint32_t)Mod_ReadI32(file + at + 8);
        lod.primitive = (uint32_t)Mod_ReadI32(file + at + 12);
        at += K2M_LOD_HEADER_SIZE;
        lod.offset = at;
        // The draw takes only GL's primitive modes; anything else would stop the renderer later.
        // No primitive without an index of its own: a larger count would only feed the
        // frame's polygon counter past its range.
        if (lod.vertexCount > K2M_MAX_LOD_VERTICES || lod.triangleCount > lod.indexCount ||
            lod.primitive > GL_POLYGON) {
            ri.Con_Printf("^3Bad header in model: \"%s\"\n", path);
            return false;
        }
        vertices += lod.vertexCount;
        indices += lod.indexCount;
        // Tests the running total, with what is already in the pool, before the block itself is
        // touched. For the index count, which has no fixed limit per LOD, the matching test below
        // is the upper bound.
        if (mod.usedVertices + vertices > MAX_MODEL_VERTEX_BUFFER_SIZE) {
            ri.Con_Printf("^1Global vertex buffer overflow, increase MAX_MODEL_VERTEX_BUFFER_SIZE\n");
            return false;
        }
        if (mod.usedIndices + indices > MAX_MODEL_INDEX_BUFFER_SIZE) {
            ri.Con_Printf("^1Global index buffer overflow, increase MAX_MODEL_INDEX_BUFFER_SIZE\n");
            return false;
        }
        // Two tests instead of one sum: the first proves that the vertex bytes fit, so the second
        // subtraction cannot wrap. With 1000 bytes left and 900 of vertices, 100 remain, enough
        // for 50 indices.
        size_t vertexBytes = (size_t)lod.vertexCount * K2M_VERTEX_SIZE, indexBytes = (size_t)lod.indexCount * 2;
        if (length - at < vertexBytes || length - at - vertexBytes < indexBytes) {
            ri.Con_Printf("^3Bad header in model: \"%s\"\n", path);
            return false;
        }
        Mod_Unscramble(file + at, vertexBytes);
        at += vertexBytes;
        Mod_Unscramble(file + at, indexBytes);
        // The largest index alone decides: one pass the compiler can run many indices wide.
        uint32_t largest = 0;
        for (uint32_t i = 0; i < lod.indexCount; i++) {
            uint32_t index = Mod_ReadU16(file + at + 2 * i);
            largest = index > largest ? index : largest;
        }
        // Indices count from the LOD's own first vertex, so vertexCount is the limit: with 300
        // vertices, index 299 passes and 300 is refused. The test on indexCount lets a LOD with
        // neither vertices nor indices through, where largest is still 0.
        if (lod.indexCount > 0 && largest >= lod.vertexCount) {
            ri.Con_Printf("^3Bad index in model: \"%s\"\n", path);
            return false;
        }
        at += indexBytes;
    }
    // The totals in the file header have to equal the sums over the LODs, so a file whose parts
    // disagree is refused as a whole.
    if (vertices != totalVertices || indices != totalIndices) {
        ri.Con_Printf("^3Bad header in model: \"%s\"\n", path);
        return false;
    }
    return true;
}

// Reads, checks, then copies. The pool and the model are written after the last check has passed,
// so a false return leaves both as they were, with the file buffer freed. The data lands in the
// pool's memory alone; with buffer objects in use, Mod_UpdateBuffers has to run before the model
// is drawn.
bool Mod_LoadModel(const char *name, re_model_t *model)
{
    char path[MOD_MAX_PATH];
    // snprintf returns the length it wanted to write, so a result equal to the buffer size already
    // means the path was cut. The message then shows the cut path.
    if (snprintf(path, sizeof(path), "models/%s.k2m", name) >= (int)sizeof(path)) {
        ri.Con_Printf("^3Cannot load model: \"%s\"\n", path);
        return false;
    }
    int length = 0;
    uint8_t *file = (uint8_t *)FS_LoadFile(path, &length);
    if (!file || length <= 0) {
        // A buffer that came with a length of zero still has to be given back.
        if (file)
            FS_FreeFile(file);
        ri.Con_Printf("^3Cannot load model: \"%s\"\n", path);
        return false;
    }
    ri.Con_Printf("Loading: \"%s\"\n", path);
    const size_t size = (size_t)length;
    // Must come before the unscrambling, which writes to the 164 header bytes in place.
    if (size < K2M_HEADER_SIZE) {
        ri.Con_Printf("^3Bad header in model: \"%s\"\n", path);
        FS_FreeFile(file);
        return false;
    }
    Mod_Unscramble(file, K2M_HEADER_SIZE);
    if (memcmp(file, "K2MS", 4)) {
        FS_FreeFile(file);
        ri.Con_Printf("^3Bad header in model: \"%s\"\n", path);
        return false;
    }
    if (Mod_ReadI32(file + 4) != 1) {
        FS_FreeFile(file);
        ri.Con_Printf("^3Bad version number in model: \"%s\"\n", path);
        return false;
    }
    // Two is the limit because the lods arrays here and in the model are filled for two entries;
    // the range test also guards the subscripts in the LOD loops.
    const int lodCount = Mod_ReadI32(file + 32);
    if (lodCount < 1 || lodCount > 2) {
        FS_FreeFile(file);
        ri.Con_Printf("^3Bad LOD number number in model: \"%s\" (%d should be 1 or 2)\n", path, lodCount);
        return false;
    }
    // The header has room for 8 attachment points of 3 floats, 96 bytes from offset 36 up to 132,
    // where this count stands. A larger count would promise points that were not read.
    const int attachmentCount = Mod_ReadI32(file + 132);
    const int totalVertices = Mod_ReadI32(file + 136), totalIndices = Mod_ReadI32(file + 144);
    if (totalVertices < 0 || totalIndices < 0 || attachmentCount < 0 || attachmentCount > 8) {
        FS_FreeFile(file);
        ri.Con_Printf("^3Bad header in model: \"%s\"\n", path);
        return false;
    }
    // An early refusal from the header alone, before the blocks are gone through. The sum is made
    // in 64 bits, so a total near the int limit cannot overflow.
    if ((int64_t)mod.usedVertices + totalVertices > MAX_MODEL_VERTEX_BUFFER_SIZE) {
        FS_FreeFile(file);
        ri.Con_Printf("^1Global vertex buffer overflow, increase MAX_MODEL_VERTEX_BUFFER_SIZE\n");
        return false;
    }
    if ((int64_t)mod.usedIndices + totalIndices > MAX_MODEL_INDEX_BUFFER_SIZE) {
        FS_FreeFile(file);
        ri.Con_Printf("^1Global index buffer overflow, increase MAX_MODEL_INDEX_BUFFER_SIZE\n");
        return false;
    }
    k2mLod_t lods[2];
    if (!Mod_CheckFile(file, size, path, lodCount, totalVertices, totalIndices, lods)) {
        FS_FreeFile(file);
        return false;
    }

    for (int i = 0; i < 6; i++)
        model->reserved[i] = Mod_ReadF32(file + 8 + 4 * i);
    // Reads the 24 floats whatever the count says. Float 7 goes to point 7 / 3 = 2, component 7 %
    // 3 = 1.
    for (int i = 0; i < 24; i++)
        model->attachments[i / 3][i % 3] = Mod_ReadF32(file + 36 + 4 * i);
    model->attachmentCount = attachmentCount;
    for (int i = 0; i < 3; i++)
        model->sphereCentre[i] = Mod_ReadF32(file + 148 + 4 * i);
    model->sphereRadius = Mod_ReadF32(file + 160);
    // Both entries are reset first, so in a model with one LOD the second keeps -1 for its first
    // vertex and first index, the mark that Mod_LOD takes as nothing to draw.
    for (int l = 0; l < 2; l++)
        model->lods[l] = {-1, 0, -1, 0, 0, 0};
    for (int l = 0; l < lodCount; l++) {
        const k2mLod_t &src = lods[l];
        re_lod_t &lod = model->lods[l];
        // The current ends of the pool become this LOD's start. With 500 vertices and 1800 indices
        // in use, a LOD of 200 vertices and 600 indices starts at 500 and 1800 and leaves the
        // marks at 700 and 2400.
        lod.firstVertex = mod.usedVertices;
        lod.vertexCount = (int32_t)src.vertexCount;
        lod.firstIndex = mod.usedIndices;
        lod.indexCount = (int32_t)src.indexCount;
        lod.triangleCount = (int32_t)src.triangleCount;
        lod.primitive = src.primitive;
        const uint8_t *v = file + src.offset;
        float *to = mod.vertices + (size_t)mod.usedVertices * MOD_VERTEX_FLOATS;
        const uint8_t *ix = v + (size_t)src.vertexCount * K2M_VERTEX_SIZE;
        uint16_t *toIndex = mod.indices + mod.usedIndices;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // The file's little-endian words are the pool's own: whole blocks at once.
        memcpy(to, v, (size_t)src.vertexCount * K2M_VERTEX_SIZE);
        memcpy(toIndex, ix, (size_t)src.indexCount * 2);
#else
        for (size_t i = 0; i < (size_t)src.vertexCount * MOD_VERTEX_FLOATS; i++)
            to[i] = Mod_ReadF32(v + 4 * i);
        for (uint32_t i = 0; i < src.indexCount; i++)
            toIndex[i] = Mod_ReadU16(ix + 2 * i);
#endif
        // Moved after the copy, so the next LOD lands directly behind this one. The indices were
        // stored as they came, relative to the LOD and not shifted by firstVertex.
        mod.usedVertices += lod.vertexCount;
        mod.usedIndices += lod.indexCount;
    }
    model->lodCount = lodCount;
    FS_FreeFile(file);
    return true;
}

// Uploads the used part of the pool as a whole and replaces what both buffers held, so one call
// after a round of loading is enough. Without buffer objects there is nothing to do, as draws then
// read the pool's memory directly.
void Mod_UpdateBuffers()
{
    if (!glCaps.vertexBufferObject || !mod.vertexBuffer || mod.usedVertices <= 0 || mod.usedIndices <= 0)
        return;
    GL_SetBuffers(mod.vertexBuffer, mod.indexBuffer);
    glCaps.glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)mod.usedVertices * K2M_VERTEX_SIZE, mod.vertices,
                           GL_STATIC_DRAW_ARB);
    glCaps.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)mod.usedIndices * 2, mod.indices,
                           GL_STATIC_DRAW_ARB);
    // With a buffer left bound, array pointers set by later code would be taken as offsets into
    // it.
    GL_SetBuffers(0, 0);
    GL_CheckError("Mod_UpdateBuffers");
}

// Level models are freed together after the global ones: the pool ends at the lowest freed.
void Mod_FreeModel(re_model_t *model)
{
    // The marks move down and never up, so the order of the frees does not matter. With models
    // starting at vertex 0, 100 and 250, freeing the second puts the end at 100, and freeing the
    // third afterwards leaves it there. Freeing the second also gives up the third's space, so
    // whatever was appended after a freed model has to go with it.
    if (model->lodCount > 0 && model->lods[0].firstVertex >= 0 && model->lods[0].firstIndex >= 0) {
        if (model->lods[0].firstVertex < mod.usedVertices)
            mod.usedVertices = model->lods[0].firstVertex;
        if (model->lods[0].firstIndex < mod.usedIndices)
            mod.usedIndices = model->lods[0].firstIndex;
    }
    // Marks the model as empty for the draw entries, and makes a second free of the same model do
    // nothing.
    model->lodCount = 0;
}

// Where the arrays point: inside the buffer object when in use, else the pool in memory.
static const char *Mod_VertexBase()
{
    // With a buffer object bound, GL reads an array pointer as a byte offset into it, so a null
    // base turns the sums in Mod_Attribute into plain offsets. This holds while the buffers bound
    // by Mod_Begin stay bound.
    return glCaps.vertexBufferObject && mod.vertexBuffer ? nullptr : (const char *)mod.vertices;
}

static const char *Mod_Attribute(int floatOffset)
{
    // Starts at the LOD's first vertex and not at the start of the pool. For firstVertex 100 and
    // V_POSITION this is float 8 of record 100. Index 0 of a LOD therefore means its own first
    // vertex, and 16-bit indices are enough whatever the size of the pool.
    return Mod_VertexBase() + ((size_t)mod.currentLod->firstVertex * MOD_VERTEX_FLOATS + floatOffset) * 4;
}

// The current LOD's elements; the arrays point at it already.
static void Mod_DrawElements()
{
    const re_lod_t *lod = mod.currentLod;
    const char *indexBase = glCaps.vertexBufferObject && mod.indexBuffer ? nullptr : (const char *)mod.indices;
    // An index takes 2 bytes, so firstIndex 1800 becomes the byte offset 3600.
    glDrawElements(lod->primitive, lod->indexCount, GL_UNSIGNED_SHORT, indexBase + (size_t)lod->firstIndex * 2);
    r_frame.drawCalls++;
    r_frame.polygons += lod->triangleCount;
}

// For draws that point their other arrays themselves. It leaves arraysVertex alone, so a technique
// built on Mod_Arrays has to start from -1 afterwards, which Mod_RunTechnique and Mod_RunWhole see
// to.
void Mod_DrawCurrentLOD()
{
    glVertexPointer(3, GL_FLOAT, K2M_VERTEX_SIZE, Mod_Attribute(V_POSITION));
    Mod_DrawElements();
}

// Takes the memory for a full pool at once, so the pool never moves while models load. The buffer
// names stay 0 without buffer objects, and the rest of the code reads 0 as drawing from memory.
void Mod_InitPool()
{
    mod.vertices = (float *)ri.Mem_Alloc((unsigned)((size_t)MAX_MODEL_VERTEX_BUFFER_SIZE * K2M_VERTEX_SIZE));
    mod.indices = (uint16_t *)ri.Mem_Alloc((unsigned)((size_t)MAX_MODEL_INDEX_BUFFER_SIZE * 2));
    mod.usedVertices = 0;
    mod.usedIndices = 0;
    mod.currentLod = nullptr;
    mod.vertexBuffer = mod.indexBuffer = 0;
    if (glCaps.vertexBufferObject) {
        glCaps.glGenBuffersARB(1, &mod.vertexBuffer);
        glCaps.glGenBuffersARB(1, &mod.indexBuffer);
    }
    R_ClearModelTechnique();
}

// Resets names, pointers and counts as well as freeing, so that later calls find no pool: Mod_LOD
// returns null once vertices is null, and Mod_UpdateBuffers returns early.
void Mod_ShutdownPool()
{
    if (glCaps.vertexBufferObject && mod.vertexBuffer) {
        GL_SetBuffers(0, 0);
        glCaps.glDeleteBuffersARB(1, &mod.vertexBuffer);
        glCaps.glDeleteBuffersARB(1, &mod.indexBuffer);
    }
    mod.vertexBuffer = mod.indexBuffer = 0;
    ri.Mem_Free(mod.vertices);
    ri.Mem_Free(mod.indices);
    mod.vertices = nullptr;
    mod.indices = nullptr;
    mod.usedVertices = mod.usedIndices = 0;
}

// ---------------------------------------------------------------------------------------------
// Techniques

modelPrograms_t r_modelPrograms;
// Null until Mod_LoadPrograms has run, then either mod_glowshell or the default texture.
// Mod_FreePrograms compares it with mod_glowshell to tell whether there is a texture of its own to
// delete.
re_texture_t *r_glowshellTexture;
static re_texture_t mod_glowshell;

// A technique in three steps: the setup makes the state every model it draws shares (arrays
// and units on, combiners, programs), the draw points the arrays at the model, binds its
// textures and draws it, the teardown puts the state back. Inside a model pass the setup stays
// from one model to the next as long as the same technique draws them.
struct modTechnique_t {
    // Setup and teardown may be null for a technique that shares nothing between models. Draw may
    // not, as Mod_RunTechnique calls it without a test.
    void (*setup)();
    void (*draw)();
    void (*teardown)();
};
// bump draws lit models that come with a normal map, plain those without one, and reflect the
// reflection pass. failed records that programs were not there, so that Mod_DrawLit does not
// repeat the selection and its message for model after model. decal and normalMap are set by the
// draw entries shortly before the draw and are borrowed pointers.
static struct {
    const modTechnique_t *bump, *plain, *reflect;
    bool failed;
    const re_texture_t *decal, *normalMap;
    const re_texture_t *skyCubemap;
    float lightmapVector[4];
} tech;

// Keeps the pointer, so the texture has to outlive its use here. Anything but a cube map with at
// least one frame counts as no sky. R_SelectModelTechnique tests this when it picks the reflection
// technique, so a sky that arrives later needs a new selection.
void Mod_SetSkyCubemap(const re_texture_t *cubemap)
{
    tech.skyCubemap = cubemap && cubemap->cubeMap && cubemap->frameCount > 0 ? cubemap : nullptr;
}

// Most lightmap techniques hand this to their vertex program in the setup. One that is already
// open in a model pass goes on with the former values until Mod_FlushModelPass or a change of
// technique closes it.
void Mod_SetLightmapVector(const float v[4])
{
    memcpy(tech.lightmapVector, v, sizeof(tech.lightmapVector));
}

const float *Mod_LightmapVector()
{
    return tech.lightmapVector;
}

// The world's rule: a lightmap of a level without lights holds no light.
static bool Mod_LightmapUsable()
{
    return !R_NoLightmap();
}

// Reads currentLod, so it belongs after Mod_Begin. It leaves the given unit active and does not
// turn texturing on.
static void Mod_TexCoords(int unit, int components, int floatOffset)
{
    GL_SetTextureUnit(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(components, GL_FLOAT, K2M_VERTEX_SIZE, Mod_Attribute(floatOffset));
}

// Unit 0 keeps its coordinate array and 2D texturing on, as the rest of the renderer expects.
static void Mod_UnitOff(int unit)
{
    // Leaves this unit active, which is why the teardowns go from the highest unit down and end on
    // unit 0.
    GL_SetTextureUnit(unit);
    GL_TexEnv(GL_MODULATE);
    if (unit > 0) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }
    if (glCaps.cubeMap)
        glDisable(GL_TEXTURE_CUBE_MAP_ARB);
}

static void Mod_Unit2D(int unit, const re_texture_t *texture)
{
    GL_SetTextureUnit(unit);
    glEnable(GL_TEXTURE_2D);
    R_BindTexture(texture);
}

// A cube map outranks 2D texturing when both are enabled on a unit, by the fixed-function rules.
// Mod_UnitOff turns it off again.
static void Mod_UnitCube(int unit, unsigned cubemap)
{
    GL_SetTextureUnit(unit);
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    GL_BindTextureCube(cubemap);
}

static void Mod_Normals(bool on)
{
    if (on) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, K2M_VERTEX_SIZE, Mod_Attribute(V_NORMAL));
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
}

// Combine modes: GL_REPLACE with src0 only, else src0 op src1 (previous).
static void Mod_Combine(int rgbOp, int rgbSrc0, int alphaOp, int alphaSrc0)
{
    GL_TexCombine(rgbOp, rgbSrc0, alphaOp, alphaSrc0);
}

static const re_view_t *Mod_View()
{
    return rb.ExecutingView();
}

// The array is static and rewritten by the next call, so use the result at once. The fourth value
// is 1, which makes the origin a point in homogeneous coordinates.
static const float *Mod_CameraOrigin()
{
    static float origin[4];
    const re_view_t *v = Mod_View();
    origin[0] = v->origin[0];
    origin[1] = v->origin[1];
    origin[2] = v->origin[2];
    origin[3] = 1.0f;
    return origin;
}

// Points the arrays at the current LOD: positions, normals when asked, and the coordinates of
// units 0 and 1 (0 components: none). Inside a kept technique only a new LOD points them again.
static void Mod_Arrays(bool normals, int components0, int offset0, int components1, int offset1)
{
    // The first vertex stands for the whole LOD. A technique asks for the same arrays on each of
    // its draws, so while it stays open a new LOD is the one thing that can change them. Another
    // technique may ask for others, and Mod_RunTechnique resets arraysVertex to -1 before a setup
    // for that reason.
    if (mod.arraysVertex == mod.currentLod->firstVertex)
        return;
    mod.arraysVertex = mod.currentLod->firstVertex;
    if (normals)
        glNormalPointer(GL_FLOAT, K2M_VERTEX_SIZE, Mod_Attribute(V_NORMAL));
    if (components0) {
        GL_SetTextureUnit(0);
        glTexCoordPointer(components0, GL_FLOAT, K2M_VERTEX_SIZE, Mod_Attribute(offset0));
    }
    if (components1) {
        GL_SetTextureUnit(1);
        glTexCoordPointer(components1, GL_FLOAT, K2M_VERTEX_SIZE, Mod_Attribute(offset1));
    }
    glVertexPointer(3, GL_FLOAT, K2M_VERTEX_SIZE, Mod_Attribute(V_POSITION));
}

// A unit's coordinate array and 2D texturing on, for a setup.
static void Mod_UnitArrays(int unit)
{
    GL_SetTextureUnit(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

// A model's own texture on a unit; the unit turns active only when its binding changes.
static void Mod_BindOn(int unit, const re_texture_t *texture)
{
    if (!texture)
        texture = &r_defaultTexture;
    if (texture->cubeMap) {
        GL_SetTextureUnit(unit);
        GL_BindTextureCube(R_GetTextureFrame(texture));
    } else {
        GL_BindTexture2DOn(unit, R_GetTextureFrame(texture));
    }
}

// Turns on texturing but no coordinate array. The high class bump techniques use it for unit 2, to
// which the vertices bring no coordinates of their own.
static void Mod_BindLightmap(int unit)
{
    GL_SetTextureUnit(unit);
    glEnable(GL_TEXTURE_2D);
    GL_BindTexture2D(r_lightmapTexture);
}

// Has no teardown to go with it: unit 0 with its coordinate array and 2D texturing on is the state
// that the rest of the renderer expects.
static void Tech_DecalSetup()
{
    Mod_UnitArrays(0);
}

static void Tech_DecalDraw()
{
    Mod_Arrays(false, 2, V_ST, 0, 0);
    Mod_BindOn(0, tech.decal);
    Mod_DrawElements();
}

static const modTechnique_t Tech_Decal = {Tech_DecalSetup, Tech_DecalDraw, nullptr};

// The light origin and ambient are taken from the executing view once, here, so the models drawn
// while this stays open share them. A change of view has to close the technique first.
static void Tech_DecalVertexLitSetup()
{
    const re_view_t *v = Mod_View();
    Mod_UnitArrays(0);
    glEnableClientState(GL_NORMAL_ARRAY);
    R_BindVertexProgram2(r_modelPrograms.vpVertexLit, v->lightOrigin, v->lightAmbient);
}

static void Tech_DecalVertexLitDraw()
{
    Mod_Arrays(true, 2, V_ST, 0, 0);
    Mod_BindOn(0, tech.decal);
    Mod_DrawElements();
}

static void Tech_DecalVertexLitTeardown()
{
    R_UnbindVertexProgram(r_modelPrograms.vpVertexLit);
    Mod_Normals(false);
}

static const modTechnique_t Tech_DecalVertexLit = {Tech_DecalVertexLitSetup, Tech_DecalVertexLitDraw,
                                                   Tech_DecalVertexLitTeardown};

// The lightmap on unit 0 added to the light, times the decal on unit 1.
static void Tech_DecalLightmapSetup()
{
    const re_view_t *v = Mod_View();
    glEnableClientState(GL_NORMAL_ARRAY);
    Mod_UnitArrays(0);
    Mod_BindLightmap(0);
    // Colour is the vertex light plus the lightmap, but alpha comes from the vertex light alone,
    // because the lightmap's alpha holds water depth and not opacity. With light 0.3, lightmap 0.2
    // and decal 0.8, unit 1 then gives (0.3 + 0.2) * 0.8 = 0.4. A sum above 1 is cut to 1 before
    // the decal is applied.
    Mod_Combine(GL_ADD, GL_TEXTURE, GL_REPLACE, GL_PREVIOUS_ARB);
    Mod_UnitArrays(1);
    Mod_Combine(GL_MODULATE, GL_TEXTURE, GL_MODULATE, GL_TEXTURE);
    R_BindVertexProgram3(r_modelPrograms.vpVertexLitLightmap, v->lightOrigin, v->lightAmbient, tech.lightmapVector);
}

static void Tech_DecalLightmapDraw()
{
    // Both units get the vertex's one pair of texture coordinates; the mapping of the lightmap
    // goes to the vertex program as lightmapVector.
    Mod_Arrays(true, 2, V_ST, 2, V_ST);
    Mod_BindOn(1, tech.decal);
    Mod_DrawElements();
}

static void Tech_DecalLightmapTeardown()
{
    R_UnbindVertexProgram(r_modelPrograms.vpVertexLitLightmap);
    Mod_UnitOff(1);
    Mod_UnitOff(0);
    Mod_Normals(false);
}

static const modTechnique_t Tech_DecalLightmap = {Tech_DecalLightmapSetup, Tech_DecalLightmapDraw,
                                                  Tech_DecalLightmapTeardown};

// Decal on unit 0, the normal map on unit 1 with the tangent (3 or 2 components) as coordinates.
static void Mod_BumpSetup()
{
    glEnableClientState(GL_NORMAL_ARRAY);
    Mod_UnitArrays(0);
    Mod_UnitArrays(1);
}

static void Mod_BumpDraw(int tangentComponents)
{
    // Unit 1's coordinate array serves as a channel that brings the tangent to the vertex program,
    // so it holds a direction and not a place in the normal map.
    Mod_Arrays(true, 2, V_ST, tangentComponents, V_TANGENT);
    Mod_BindOn(0, tech.decal);
    Mod_BindOn(1, tech.normalMap ? tech.normalMap : &r_defaultNormalTexture);
    Mod_DrawElements();
}

// Switches off units 2 and 3 for techniques that did not use them too, so that one teardown serves
// the whole bump family.
static void Mod_BumpArraysOff()
{
    Mod_UnitOff(3);
    Mod_UnitOff(2);
    Mod_UnitOff(1);
    Mod_UnitOff(0);
    Mod_Normals(false);
}

// The light origin leads the vertex parameters in the whole family, and p1 and p2 are what
// differs. A technique that needs both passes the camera origin first and the lightmap vector
// second; swapping them would raise no error but feed the program the wrong vectors.
static void Mod_BumpPrograms(uint32_t vp, uint32_t fp, const float *p1, const float *p2)
{
    const re_view_t *v = Mod_View();
    R_BindVertexProgram3(vp, v->lightOrigin, p1, p2);
    R_BindFragmentProgram(fp, v->lightAmbient, nullptr);
}

static void Mod_BumpTeardown(uint32_t vp, uint32_t fp)
{
    R_UnbindFragmentProgram(fp);
    R_UnbindVertexProgram(vp);
    Mod_BumpArraysOff();
}

// The classes differ in how much of the tangent reaches the program: three components for high,
// two for medium.
static void Mod_HighBumpDraw() { Mod_BumpDraw(3); }
static void Mod_MediumBumpDraw() { Mod_BumpDraw(2); }

static void TechHigh_BumpDiffuseSetup()
{
    Mod_BumpSetup();
    Mod_BumpPrograms(r_modelPrograms.vpBumpDiffuse, r_modelPrograms.fpBumpDiffuse, nullptr, nullptr);
}

static void Mod_BumpDiffuseTeardown()
{
    Mod_BumpTeardown(r_modelPrograms.vpBumpDiffuse, r_modelPrograms.fpBumpDiffuse);
}

static const modTechnique_t TechHigh_BumpDiffuse = {TechHigh_BumpDiffuseSetup, Mod_HighBumpDraw,
                                                    Mod_BumpDiffuseTeardown};

static void TechHigh_BumpDiffuseLightmapSetup()
{
    Mod_BumpSetup();
    Mod_BindLightmap(2);
    Mod_BumpPrograms(r_modelPrograms.vpBumpDiffuseLightmap, r_modelPrograms.fpBumpDiffuseLightmap,
                     tech.lightmapVector, nullptr);
}

static void TechHigh_BumpDiffuseLightmapTeardown()
{
    Mod_BumpTeardown(r_modelPrograms.vpBumpDiffuseLightmap, r_modelPrograms.fpBumpDiffuseLightmap);
}

static const modTechnique_t TechHigh_BumpDiffuseLightmap = {TechHigh_BumpDiffuseLightmapSetup, Mod_HighBumpDraw,
                                                            TechHigh_BumpDiffuseLightmapTeardown};

// The camera origin is fixed at setup like the light, so specular models drawn while this stays
// open share one camera.
static void TechHigh_BumpDiffuseSpecularSetup()
{
    Mod_BumpSetup();
    Mod_BumpPrograms(r_modelPrograms.vpBumpDiffuseSpecular, r_modelPrograms.fpBumpDiffuseSpecular,
                     Mod_CameraOrigin(), nullptr);
}

static void Mod_BumpDiffuseSpecularTeardown()
{
    Mod_BumpTeardown(r_modelPrograms.vpBumpDiffuseSpecular, r_modelPrograms.fpBumpDiffuseSpecular);
}

static const modTechnique_t TechHigh_BumpDiffuseSpecular = {TechHigh_BumpDiffuseSpecularSetup, Mod_HighBumpDraw,
                                                            Mod_BumpDiffuseSpecularTeardown};

static void TechHigh_BumpDiffuseSpecularLightmapSetup()
{
    Mod_BumpSetup();
    Mod_BindLightmap(2);
    Mod_BumpPrograms(r_modelPrograms.vpBumpDiffuseSpecularLightmap, r_modelPrograms.fpBumpDiffuseSpecularLightmap,
                     Mod_CameraOrigin(), tech.lightmapVector);
}

static void TechHigh_BumpDiffuseSpecularLightmapTeardown()
{
    Mod_BumpTeardown(r_modelPrograms.vpBumpDiffuseSpecularLightmap, r_modelPrograms.fpBumpDiffuseSpecularLightmap);
}

static const modTechnique_t TechHigh_BumpDiffuseSpecularLightmap = {
    TechHigh_BumpDiffuseSpecularLightmapSetup, Mod_HighBumpDraw, TechHigh_BumpDiffuseSpecularLightmapTeardown};

// The medium class normalises its vectors through the cube map on units 2 (and 3).
static void TechMedium_BumpDiffuseSetup()
{
    Mod_BumpSetup();
    Mod_UnitCube(2, gl_normalizationCubemap);
    Mod_BumpPrograms(r_modelPrograms.vpBumpDiffuse, r_modelPrograms.fpBumpDiffuse, nullptr, nullptr);
}

static const modTechnique_t TechMedium_BumpDiffuse = {TechMedium_BumpDiffuseSetup, Mod_MediumBumpDraw,
                                                      Mod_BumpDiffuseTeardown};

static void TechMedium_BumpDiffuseSpecularSetup()
{
    Mod_BumpSetup();
    Mod_UnitCube(2, gl_normalizationCubemap);
    Mod_UnitCube(3, gl_normalizationCubemap);
    Mod_BumpPrograms(r_modelPrograms.vpBumpDiffuseSpecular, r_modelPrograms.fpBumpDiffuseSpecular,
                     Mod_CameraOrigin(), nullptr);
}

static const modTechnique_t TechMedium_BumpDiffuseSpecular = {TechMedium_BumpDiffuseSpecularSetup,
                                                              Mod_MediumBumpDraw, Mod_BumpDiffuseSpecularTeardown};

// A technique's three steps at once, for the two-pass techniques that draw it inside.
static void Mod_RunWhole(const modTechnique_t &t)
{
    // The lightmap pass pointed the arrays by itself, so -1 makes Mod_Arrays set them again
    // although the LOD is the same. The three steps are called without a test, so a technique with
    // a null setup or teardown cannot be run here.
    mod.arraysVertex = -1;
    t.setup();
    t.draw();
    t.teardown();
}

// The lightmap pass, then the bump pass added on top. Two passes with render states of their
// own: the whole technique runs for each model.
static void Mod_MediumLightmapPass()
{
    // Keeps the low eight bits of the state in force and sets the rest for this pass. The callers
    // save the whole state beforehand and put it back after their second pass.
    GL_State((GL_GetState() & 0xFF) | 0x100 | 0x20000);
    Mod_TexCoords(0, 2, V_ST);
    Mod_Unit2D(0, tech.decal);
    Mod_Combine(GL_MODULATE, GL_TEXTURE, GL_MODULATE, GL_TEXTURE);
    Mod_TexCoords(1, 2, V_ST);
    Mod_BindLightmap(1);
    // Alpha passes through from unit 0, so the decal's alpha survives and the water depth in the
    // lightmap's alpha has no say.
    Mod_Combine(GL_MODULATE, GL_TEXTURE, GL_REPLACE, GL_PREVIOUS_ARB);
    // White for this pass; R_SetDiffuseColor below sets the renderer's own colour again before the
    // bump pass draws.
    glColor4f(1, 1, 1, 1);
    R_BindVertexProgram2(r_modelPrograms.vpLightmap, tech.lightmapVector, nullptr);
    Mod_DrawCurrentLOD();
    R_UnbindVertexProgram(r_modelPrograms.vpLightmap);
    Mod_UnitOff(1);
    Mod_UnitOff(0);
    R_SetDiffuseColor();
    // The state for the bump pass that both callers run next.
    GL_State(0x10000000 | 0x22);
}

// Inside a model pass Mod_RunTechnique keeps this one open as well, but without a setup there is
// nothing to save: both passes switch their units and programs on and off for each model.
static void TechMedium_BumpDiffuseLightmapDraw()
{
    const uint32_t state = GL_GetState();
    Mod_MediumLightmapPass();
    Mod_RunWhole(TechMedium_BumpDiffuse);
    GL_State(state);
}

static const modTechnique_t TechMedium_BumpDiffuseLightmap = {nullptr, TechMedium_BumpDiffuseLightmapDraw, nullptr};

static void TechMedium_BumpDiffuseSpecularLightmapDraw()
{
    const uint32_t state = GL_GetState();
    Mod_MediumLightmapPass();
    Mod_RunWhole(TechMedium_BumpDiffuseSpecular);
    GL_State(state);
}

static const modTechnique_t TechMedium_BumpDiffuseSpecularLightmap = {
    nullptr, TechMedium_BumpDiffuseSpecularLightmapDraw, nullptr};

// Does without a fragment program. A normal map serves as a mask here: its colour is ignored and
// its alpha multiplies the reflection's alpha, so 0.25 leaves a quarter of it. Without a normal
// map, unit 1 takes no part.
static void Tech_ReflectSimpleDraw()
{
    if (tech.normalMap) {
        Mod_TexCoords(1, 2, V_ST);
        Mod_Unit2D(1, tech.normalMap);
        Mod_Combine(GL_REPLACE, GL_PREVIOUS_ARB, GL_MODULATE, GL_TEXTURE);
    }
    Mod_Normals(true);
    GL_SetTextureUnit(0);
    glDisable(GL_TEXTURE_2D);
    Mod_UnitCube(0, R_GetTextureFrame(tech.skyCubemap));
    if (tech.normalMap)
        Mod_Combine(GL_MODULATE, GL_TEXTURE, GL_REPLACE, GL_PREVIOUS_ARB);
    R_BindVertexProgram2(r_modelPrograms.vpReflectSimple, Mod_CameraOrigin(), nullptr);
    Mod_DrawCurrentLOD();
    R_UnbindVertexProgram(r_modelPrograms.vpReflectSimple);
    Mod_UnitOff(1);
    Mod_UnitOff(0);
    // Acts on unit 0, which the last Mod_UnitOff left active, and undoes the glDisable above.
    glEnable(GL_TEXTURE_2D);
    Mod_Normals(false);
}

static const modTechnique_t Tech_ReflectSimple = {nullptr, Tech_ReflectSimpleDraw, nullptr};

// cubeUnit is the unit that gets the sky, 1 for the high class and 3 for the medium. On the high
// class the sky shares unit 1 with the tangents, which travel as that unit's coordinates; on the
// medium class unit 1 gets the default normal texture in its place.
static void Mod_ReflectPerPixel(int cubeUnit)
{
    Mod_Normals(true);
    Mod_TexCoords(0, 2, V_ST);
    Mod_Unit2D(0, tech.normalMap ? tech.normalMap : &r_defaultNormalTexture);
    Mod_TexCoords(1, 3, V_TANGENT);
    if (cubeUnit != 1)
        Mod_Unit2D(1, &r_defaultNormalTexture);
    Mod_UnitCube(cubeUnit, R_GetTextureFrame(tech.skyCubemap));
    R_BindVertexProgram2(r_modelPrograms.vpReflect, Mod_CameraOrigin(), nullptr);
    R_BindFragmentProgram(r_modelPrograms.fpReflect, nullptr, nullptr);
    Mod_DrawCurrentLOD();
    R_UnbindFragmentProgram(r_modelPrograms.fpReflect);
    R_UnbindVertexProgram(r_modelPrograms.vpReflect);
    Mod_BumpArraysOff();
}

static void TechHigh_ReflectDraw() { Mod_ReflectPerPixel(1); }
static void TechMedium_ReflectDraw() { Mod_ReflectPerPixel(3); }
static const modTechnique_t TechHigh_Reflect = {nullptr, TechHigh_ReflectDraw, nullptr};
static const modTechnique_t TechMedium_Reflect = {nullptr, TechMedium_ReflectDraw, nullptr};

// The depth pass: positions alone.
static void Tech_DepthSetup()
{
    // This technique takes unit 0's coordinate array away, which the others leave on, so its
    // teardown has to give it back or later draws would have no texture coordinates.
    GL_SetTextureUnit(0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

static void Tech_DepthDraw()
{
    Mod_Arrays(false, 0, 0, 0, 0);
    Mod_DrawElements();
}

static void Tech_DepthTeardown()
{
    GL_SetTextureUnit(0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

static const modTechnique_t Tech_Depth = {Tech_DepthSetup, Tech_DepthDraw, Tech_DepthTeardown};

// Tears down the technique a model pass keeps set up.
static void Mod_CloseTechnique()
{
    // The field is cleared before the teardown runs, so closing twice does nothing the second
    // time.
    const modTechnique_t *t = mod.open;
    mod.open = nullptr;
    if (t && t->teardown)
        t->teardown();
}

// Draws the current LOD with a technique. Kept (inside a model pass), it stays set up for the
// next model the same technique draws; else it is torn down at once.
static void Mod_RunTechnique(const modTechnique_t *t, bool keep)
{
    // When the same technique is still open, the setup is skipped. Otherwise the open one is torn
    // down first, as its units and programs would leak into the new setup. For three models in a
    // pass drawn by plain, plain and bump, the steps are setup, draw, draw, teardown, setup, draw.
    if (mod.open != t) {
        Mod_CloseTechnique();
        mod.arraysVertex = -1;
        if (t->setup)
            t->setup();
    }
    t->draw();
    if (keep) {
        mod.open = t;
    } else {
        mod.open = nullptr;
        if (t->teardown)
            t->teardown();
    }
}

// Until Mod_EndModelPass, lit and depth draws keep their technique from one model to the next.
// Other drawing code in between needs a Mod_FlushModelPass first, or it inherits the open
// technique's arrays, units and programs.
void Mod_BeginModelPass()
{
    Mod_CloseTechnique();
    mod.inPass = true;
}

// Closes the technique but not the pass. The next model runs its setup again and so picks up the
// view and lightmap vector current by then.
void Mod_FlushModelPass()
{
    Mod_CloseTechnique();
}

void Mod_EndModelPass()
{
    Mod_CloseTechnique();
    mod.inPass = false;
}

// ---------------------------------------------------------------------------------------------
// Choosing the techniques

static const char *const lowNames[] = {"None", "LowEnd_Render_Decal", "LowEnd_Render_DecalVertexLit",
                                       "LowEnd_Render_DecalLightmap"};
// Indexed by the number that Mod_ChooseBump returns, 1 to 4, so the order here and the cases there
// belong together.
static const char *const mediumNames[] = {"None", "MidEnd_Render_BumpDiffuse", "MidEnd_Render_BumpDiffuseLightmap",
                                          "MidEnd_Render_BumpDiffuseSpecular",
                                          "MidEnd_Render_BumpDiffuseSpecularLightmap"};
static const char *const highNames[] = {"None", "HighEnd_Render_BumpDiffuse", "HighEnd_Render_BumpDiffuseLightmap",
                                        "HighEnd_Render_BumpDiffuseSpecular",
                                        "HighEnd_Render_BumpDiffuseSpecularLightmap"};

// Forgets the choice, so the next lit draw selects again. Whatever the choice rests on, such as
// r_modelLighting, the lights or the sky, takes effect through a new selection.
void R_ClearModelTechnique()
{
    Mod_CloseTechnique();
    tech.bump = tech.plain = tech.reflect = nullptr;
    tech.failed = false;
}

// The low technique (index into lowNames) and its function, or the failed flag.
static int Mod_ChooseLow(const modTechnique_t **out)
{
    *out = nullptr;
    // Technique 3 needs a usable lightmap and two texture units, 2 needs vertex programs and
    // r_modelLighting above 0, and 1 works without programs. When a program is not loaded there is
    // no step down to a simpler one: out stays null, failed is set, and the number of the wanted
    // technique is still returned for its name.
    if (glCaps.vertexProgram && r_modelLighting->integer > 0) {
        if (Mod_LightmapUsable() && glCaps.textureUnits >= 2) {
            if (r_modelPrograms.vpVertexLitLightmap)
                *out = &Tech_DecalLightmap;
            else
                tech.failed = true;
            return 3;
        }
        if (r_modelPrograms.vpVertexLit)
            *out = &Tech_DecalVertexLit;
        else
            tech.failed = true;
        return 2;
    }
    *out = &Tech_Decal;
    return 1;
}

static int Mod_ChooseBump(bool high, const modTechnique_t **out)
{
    const modelPrograms_t &p = r_modelPrograms;
    const bool lightmap = Mod_LightmapUsable();
    // Below 3, r_modelLighting gives diffuse light alone; from 3 on specular joins in. So 2 with a
    // lightmap gives choice 2, 3 without one gives 3, and 3 with one gives 4. The caller sends
    // values under 2 to Mod_ChooseLow.
    const int choice = r_modelLighting->integer < 3 ? (lightmap ? 2 : 1) : (lightmap ? 4 : 3);
    bool have = false;
    const modTechnique_t *fn = nullptr;
    switch (choice) {
    case 1:
        have = p.vpBumpDiffuse && p.fpBumpDiffuse;
        fn = high ? &TechHigh_BumpDiffuse : &TechMedium_BumpDiffuse;
        break;
    case 2:
        // The medium class draws this in two passes, the lightmap with vpLightmap and then its
        // plain bump technique, so it needs the programs of both.
        have = high ? p.vpBumpDiffuseLightmap && p.fpBumpDiffuseLightmap
                    : p.vpBumpDiffuse && p.fpBumpDiffuse && p.vpLightmap;
        fn = high ? &TechHigh_BumpDiffuseLightmap : &TechMedium_BumpDiffuseLightmap;
        break;
    case 3:
        have = p.vpBumpDiffuseSpecular && p.fpBumpDiffuseSpecular;
        fn = high ? &TechHigh_BumpDiffuseSpecular : &TechMedium_BumpDiffuseSpecular;
        break;
    default:
        have = high ? p.vpBumpDiffuseSpecularLightmap && p.fpBumpDiffuseSpecularLightmap
                    : p.vpBumpDiffuseSpecular && p.fpBumpDiffuseSpecular && p.vpLightmap;
        fn = high ? &TechHigh_BumpDiffuseSpecularLightmap : &TechMedium_BumpDiffuseSpecularLightmap;
        break;
    }
    *out = have ? fn : nullptr;
    if (!have)
        tech.failed = true;
    return choice;
}

void R_SelectModelTechnique()
{
    R_ClearModelTechnique();
    // Models without a normal map are drawn by the low set on every hardware class.
    Mod_ChooseLow(&tech.plain);
    if (tech.failed)
        ri.Con_Printf("^3Error in model technique: shaders not loaded\n");

    const modelPrograms_t &p = r_modelPrograms;
    const bool sky = tech.skyCubemap != nullptr;
    // Where no sky or no program is there, reflect stays null and the reflection pass draws
    // nothing. This does not set failed, so lit drawing goes on.
    if (r_hwClass <= HWCLASS_LOW || r_reflections->integer < 2) {
        if (glCaps.vertexProgram && glCaps.cubeMap && sky && p.vpReflectSimple)
            tech.reflect = &Tech_ReflectSimple;
    } else if (r_hwClass == HWCLASS_MEDIUM) {
        if (sky && p.vpReflect && p.fpReflect)
            tech.reflect = &TechMedium_Reflect;
    } else if (r_hwClass == HWCLASS_HIGH) {
        if (sky && p.vpReflect && p.fpReflect)
            tech.reflect = &TechHigh_Reflect;
    }

    const char *name;
    if (r_hwClass <= HWCLASS_LOW || r_modelLighting->integer < 2)
        name = lowNames[Mod_ChooseLow(&tech.bump)];
    else if (r_hwClass == HWCLASS_MEDIUM)
        name = mediumNames[Mod_ChooseBump(false, &tech.bump)];
    else
        name = highNames[Mod_ChooseBump(true, &tech.bump)];
    // Forced, because the variable is registered as read-only. The name is that of the wanted
    // technique, even when its programs were not loaded.
    ri.Cvar_ForceSet("r_modelRenderTechnique", name);
    if (tech.failed)
        ri.Con_Printf("^3Error in model technique: shaders not loaded\n");
}

bool Mod_TechniquesReady()
{
    return tech.bump && tech.plain;
}

// ---------------------------------------------------------------------------------------------
// Draw entries

int Mod_ChooseLOD(const re_model_t *model, int lod)
{
    // With r_himodels at 0, LOD 1 is asked for whatever the caller wants. A number outside the
    // model falls back to 0, so a model with a single LOD still draws, and lod 5 of a model with
    // two draws LOD 0.
    int index = r_himodels->integer ? lod : 1;
    if (index < 0 || index >= model->lodCount)
        index = 0;
    return index;
}

// The chosen LOD, or null when the model has nothing to draw.
static const re_lod_t *Mod_LOD(const re_model_t *model, int lod)
{
    // Null for no model, a freed one (its lodCount is 0) or a pool that is not allocated. The draw
    // entries then return before they touch GL.
    if (!model || model->lodCount <= 0 || !mod.vertices)
        return nullptr;
    const re_lod_t *l = &model->lods[Mod_ChooseLOD(model, lod)];
    if (l->firstVertex < 0 && l->firstIndex < 0)
        return nullptr;
    return l;
}

static const re_lod_t *Mod_LastLOD(const re_model_t *model)
{
    if (!model || model->lodCount <= 0 || !mod.vertices)
        return nullptr;
    const re_lod_t *l = &model->lods[model->lodCount - 1];
    return l->firstVertex < 0 && l->firstIndex < 0 ? nullptr : l;
}

// matrix x scale, the model-to-world transform that the arrays and programs see.
static void Mod_Placement(const float matrix[16], const float *scale, float out[16])
{
    memcpy(out, matrix, sizeof(float) * 16);
    // Scales the first three columns, the model's own axes, so the scale acts before the rotation
    // and leaves the translation in column 3 alone. A scale of 2, 1, 1 doubles elements 0 to 3.
    // Null means no scaling.
    if (scale)
        for (int c = 0; c < 3; c++)
            for (int r = 0; r < 4; r++)
                out[4 * c + r] *= scale[c];
}

static void Mod_PlacementAt(const float position[3], float yaw, float scale, float out[16])
{
    // A turn about Z with one scale for the three axes. With yaw 90 and scale 2, c is 0 and s is
    // 2, so the model point (1, 0, 0) lands at position + (0, 2, 0).
    memset(out, 0, sizeof(float) * 16);
    const float a = yaw * (float)M_PI / 180.0f, c = cosf(a) * scale, s = sinf(a) * scale;
    out[0] = c;
    out[1] = s;
    out[4] = -s;
    out[5] = c;
    out[10] = scale;
    out[12] = position[0];
    out[13] = position[1];
    out[14] = position[2];
    out[15] = 1.0f;
}

// Must be matched by Mod_End, which pops the matrix pushed here. The buffers are bound before a
// technique points its arrays, since GL ties an array to the buffer bound at that moment. Both
// names are 0 without buffer objects, and the arrays then come from memory.
static void Mod_Begin(const re_lod_t *lod, const float placement[16], bool programMatrix)
{
    mod.currentLod = lod;
    // Gives vertex programs the model-to-world transform by itself in program matrix 0; the
    // model-view matrix below holds it already combined with the camera.
    if (programMatrix && glCaps.vertexProgram) {
        glMatrixMode(GL_MATRIX0_ARB);
        glLoadMatrixf(placement);
        glMatrixMode(GL_MODELVIEW);
    }
    glPushMatrix();
    glMultMatrixf(placement);
    GL_SetBuffers(mod.vertexBuffer, mod.indexBuffer);
}

static void Mod_End(const char *tag)
{
    GL_SetTextureUnit(0);
    glPopMatrix();
    GL_CheckError(tag);
}

// Debug drawing over the model just drawn, before Mod_End, so the placement still applies.
// Mod_DrawLit keeps no technique open while either variable is on; the lines would otherwise go
// through the model's programs.
static void Mod_DrawOverlays()
{
    const re_lod_t *lod = mod.currentLod;
    if (r_showtris->integer) {
        const uint32_t state = GL_GetState();
        GL_SetTextureUnit(0);
        GL_State(GLS_WIREFRAME);
        R_BindTexture(&r_whiteTexture);
        Mod_TexCoords(0, 2, V_ST);
        // A depth range of 0 to 0 puts the wires at the nearest depth, so surfaces in front do not
        // hide them. The full range has to come back right after, or later models would be
        // flattened too.
        glDepthRange(0, 0);
        Mod_DrawCurrentLOD();
        glDepthRange(0, 1);
        GL_State(state);
    }
    if (r_showTBN->integer) {
        const float s = r_gammaState.overbrightScale;
        GL_SetTextureUnit(0);
        R_BindTexture(&r_whiteTexture);
        glBegin(GL_LINES);
        for (int i = 0; i < lod->vertexCount; i++) {
            // Read from the pool's memory, which stays filled even when the model itself is drawn
            // from buffer objects.
            const float *v = mod.vertices + (size_t)(lod->firstVertex + i) * MOD_VERTEX_FLOATS;
            const float *n = v + V_NORMAL, *t = v + V_TANGENT, *p = v + V_POSITION;
            const float b[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
            const float *dirs[3] = {n, t, b};
            const float colours[3][3] = {{0, 0, s}, {s, 0, 0}, {0, s, 0}};
            for (int k = 0; k < 3; k++) {
                glColor3fv(colours[k]);
                glVertex3fv(p);
                glVertex3f(p[0] + dirs[k][0] * 10, p[1] + dirs[k][1] * 10, p[2] + dirs[k][2] * 10);
            }
        }
        glEnd();
    }
}

static void Mod_DrawLit(const float placement[16], const re_model_t *model, const re_texture_t *texture,
                        const re_texture_t *normalMap, int lod, const char *tag)
{
    const re_lod_t *l = Mod_LOD(model, lod);
    if (!l)
        return;
    // The choice is put off until the first lit draw after a clear. Once it has failed it is not
    // tried again before the next R_ClearModelTechnique, which keeps the console message from
    // repeating for each model.
    if ((!tech.bump || !tech.plain) && !tech.failed)
        R_SelectModelTechnique();
    // Both techniques are required, whichever of the two this model would use.
    if (!tech.bump || !tech.plain)
        return;
    tech.decal = texture ? texture : &r_defaultTexture;
    tech.normalMap = normalMap;
    // The overlays draw with states of their own: the technique goes first.
    const bool overlays = r_showtris->integer || r_showTBN->integer;
    Mod_Begin(l, placement, true);
    // Having a normal map or not decides between the two techniques. It is kept for the next model
    // only inside a pass and with no overlay on.
    Mod_RunTechnique(normalMap ? tech.bump : tech.plain, mod.inPass && !overlays);
    Mod_DrawOverlays();
    Mod_End(tag);
}

void Mod_DrawModel(const float matrix[16], const float *scale, const re_model_t *model, const re_texture_t *texture,
                   const re_texture_t *normalMap, int lod)
{
    float placement[16];
    Mod_Placement(matrix, scale, placement);
    // The tag tells the two overloads apart when a GL error is reported.
    Mod_DrawLit(placement, model, texture, normalMap, lod, "Mod_DrawModel@1");
}

void Mod_DrawModel(const float position[3], float yaw, float scale, const re_model_t *model,
                   const re_texture_t *texture, const re_texture_t *normalMap, int lod)
{
    float placement[16];
    Mod_PlacementAt(position, yaw, scale, placement);
    Mod_DrawLit(placement, model, texture, normalMap, lod, "Mod_DrawModel@2");
}

void Mod_DrawModelFullbright(const float matrix[16], const float *scale, const re_model_t *model,
                             const re_texture_t *texture, int lod)
{
    const re_lod_t *l = Mod_LOD(model, lod);
    if (!l)
        return;
    float placement[16];
    Mod_Placement(matrix, scale, placement);
    // An open lit technique still has its programs and units on, so it goes before the
    // fixed-function decal is drawn. Since no program runs here, Mod_Begin is told to leave the
    // program matrix alone.
    Mod_CloseTechnique();
    tech.decal = texture ? texture : &r_defaultTexture;
    Mod_Begin(l, placement, false);
    Mod_RunTechnique(&Tech_Decal, false);
    Mod_DrawOverlays();
    Mod_End("Mod_DrawModelFullbright");
}

void Mod_DrawModel_GlowShell(const float matrix[16], const float *scale, const re_model_t *model,
                             const re_texture_t *shell, int lod)
{
    const re_lod_t *l = Mod_LOD(model, lod);
    if (!l)
        return;
    float placement[16];
    Mod_Placement(matrix, scale, placement);
    Mod_CloseTechnique();
    Mod_Begin(l, placement, false);
    GL_SetTextureUnit(0);
    // Repeats the shell texture four times along each direction: an s of 0.25 becomes 1.0. The
    // texture matrix belongs to the active unit, hence the switch to unit 0 first, and it takes
    // effect because Tech_Decal draws without a vertex program.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glScalef(4, 4, 1);
    glMatrixMode(GL_MODELVIEW);
    // The shell has the same triangles as the model beneath it, so it is shifted in depth to keep
    // the two from fighting. The amount is whatever glPolygonOffset was last given.
    glEnable(GL_POLYGON_OFFSET_FILL);
    tech.decal = shell ? shell : &r_defaultTexture;
    Mod_RunTechnique(&Tech_Decal, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    // Back to model-view before Mod_End, whose pop would otherwise hit the texture matrix stack.
    glMatrixMode(GL_MODELVIEW);
    Mod_End("Mod_DrawModel_GlowShell");
}

void Mod_DrawModel_Reflection(const float matrix[16], const float *scale, const re_model_t *model,
                              const re_texture_t *normalMap, int lod)
{
    const re_lod_t *l = Mod_LOD(model, lod);
    // Unlike the lit draws this does not select a technique, so it draws nothing until
    // R_SelectModelTechnique has run. Setting r_reflections to 0 stops it at once, while a change
    // between 1 and 2 waits for the next selection.
    if (!l || !tech.reflect || !r_reflections->integer)
        return;
    float placement[16];
    Mod_Placement(matrix, scale, placement);
    Mod_CloseTechnique();
    tech.normalMap = normalMap;
    Mod_Begin(l, placement, true);
    Mod_RunTechnique(tech.reflect, false);
    Mod_End("Mod_DrawModel_Reflection");
}

void Mod_DrawModelToDepthBuffer(const float matrix[16], const float *scale, const re_model_t *model, int lod)
{
    const re_lod_t *l = Mod_LOD(model, lod);
    if (!l)
        return;
    float placement[16];
    Mod_Placement(matrix, scale, placement);
    // There is no Mod_CloseTechnique before this, as it would break up a run of depth draws;
    // Mod_RunTechnique closes an open technique of another kind by itself.
    Mod_Begin(l, placement, false);
    Mod_RunTechnique(&Tech_Depth, mod.inPass);
    Mod_End("Mod_DrawModelToDepthBuffer");
}

// The least detailed LOD, coloured by the current colour and cut by the bound texture's alpha.
static void Mod_DrawShadow(const float placement[16], const re_model_t *model, const re_texture_t *texture,
                           const char *tag)
{
    const re_lod_t *l = Mod_LastLOD(model);
    if (!l)
        return;
    // The shadow is drawn by hand without a technique, so an open one has to go first, or its
    // programs would still be on.
    Mod_CloseTechnique();
    Mod_Begin(l, placement, false);
    Mod_TexCoords(0, 2, V_ST);
    // With null, the texture that the caller has bound stays and supplies the alpha. The matrix
    // overload relies on this, while the position overload passes the default texture in place of
    // null.
    if (texture)
        R_BindTexture(texture);
    Mod_Combine(GL_REPLACE, GL_PREVIOUS_ARB, GL_REPLACE, GL_TEXTURE);
    Mod_DrawCurrentLOD();
    GL_TexEnv(GL_MODULATE);
    Mod_End(tag);
}

void Mod_DrawModelShadows(const float matrix[16], const float *scale, const re_model_t *model)
{
    float placement[16];
    Mod_Placement(matrix, scale, placement);
    Mod_DrawShadow(placement, model, nullptr, "Mod_DrawModelShadows@1");
}

void Mod_DrawModelShadows(const float position[3], float yaw, float scale, const re_model_t *model,
                          const re_texture_t *texture)
{
    float placement[16];
    Mod_PlacementAt(position, yaw, scale, placement);
    Mod_DrawShadow(placement, model, texture ? texture : &r_defaultTexture, "Mod_DrawModelShadows@2");
}

void Mod_DrawModelShadowReceiver(const float matrix[16], const float *scale, const re_model_t *model, int lod)
{
    const re_lod_t *l = Mod_LOD(model, lod);
    if (!l)
        return;
    float placement[16];
    Mod_Placement(matrix, scale, placement);
    Mod_CloseTechnique();
    Mod_Begin(l, placement, false);
    // The second unit is set up for r_shadows of 2 and more where the hardware has one.
    const int units = r_shadows->integer > 1 && glCaps.textureUnits >= 2 ? 2 : 1;
    for (int u = 0; u < units; u++) {
        // The vertex position itself is the texture coordinate, and the placement is multiplied
        // onto the unit's texture matrix. A position thus goes from model to world space first and
        // then through the matrix the caller had set there.
        Mod_TexCoords(u, 3, V_POSITION);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glMultMatrixf(placement);
        glMatrixMode(GL_MODELVIEW);
    }
    Mod_DrawCurrentLOD();
    // Counts down so that unit 0 is the active one at the end. Its coordinate array stays on, as
    // the rest of the renderer expects.
    for (int u = units - 1; u >= 0; u--) {
        GL_SetTextureUnit(u);
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        if (u > 0)
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    Mod_End("Mod_DrawModelShadowReceiver");
}

// ---------------------------------------------------------------------------------------------
// Programs
#define MP(field) &r_modelPrograms.field
// A row gives the program's name, true for a fragment program, and the field that receives the
// handle. Several fields appear in the medium table too, so the class that was loaded decides what
// stands behind them.
static const rProgramSlot_t modelHighPrograms[] = {
    {"ModelBumpDiffuseLightmap", false, MP(vpBumpDiffuseLightmap)},
    {"ModelBumpDiffuseLightmap", true, MP(fpBumpDiffuseLightmap)},
    {"ModelBumpDiffuseSpecularLightmap", false,
     MP(vpBumpDiffuseSpecularLightmap)},
    {"ModelBumpDiffuseSpecularLightmap", true,
     MP(fpBumpDiffuseSpecularLightmap)},
    {"ModelBumpDiffuse", false, MP(vpBumpDiffuse)},
    {"ModelBumpDiffuse", true, MP(fpBumpDiffuse)},
    {"ModelBumpDiffuseSpecular", false, MP(vpBumpDiffuseSpecular)},
    {"ModelBumpDiffuseSpecular", true, MP(fpBumpDiffuseSpecular)},
    {"ModelReflect", false, MP(vpReflect)},
    {"ModelReflect", true, MP(fpReflect)},
};
// vpReflect has no row here because its program name depends on glCaps.pathway; Mod_LoadPrograms
// loads it separately.
static const rProgramSlot_t modelMediumPrograms[] = {
    {"ModelBumpDiffuse", false, MP(vpBumpDiffuse)},
    {"ModelBumpDiffuseSpecular", false, MP(vpBumpDiffuseSpecular)},
    {"ModelLightmap", false, MP(vpLightmap)},
    {"ModelBumpDiffuse", true, MP(fpBumpDiffuse)},
    {"ModelBumpDiffuseSpecular", true, MP(fpBumpDiffuseSpecular)},
    {"ModelReflect", true, MP(fpReflect)},
};
static const rProgramSlot_t modelCommonPrograms[] = {
    {"ModelVertexLit", false, MP(vpVertexLit)},
    {"ModelVertexLitLightmap", false, MP(vpVertexLitLightmap)},
    {"ModelReflectSimple", false, MP(vpReflectSimple)},
};
#undef MP

#define COUNT(a) (int)(sizeof(a) / sizeof((a)[0]))

// Needs r_hwClass and glCaps settled beforehand. A class below medium gets the common programs
// alone, and those only with vertex program support, the same condition that Mod_ChooseLow tests.
void Mod_LoadPrograms()
{
    if (r_hwClass == HWCLASS_HIGH) {
        R_LoadProgramSlots(modelHighPrograms, COUNT(modelHighPrograms));
    } else if (r_hwClass == HWCLASS_MEDIUM) {
        R_LoadProgramSlots(modelMediumPrograms, COUNT(modelMediumPrograms));
        r_modelPrograms.vpReflect = R_LoadVertexProgram(glCaps.pathway == 1 ? "ModelReflectATI" : "ModelReflect");
    }
    if (glCaps.vertexProgram)
        R_LoadProgramSlots(modelCommonPrograms, COUNT(modelCommonPrograms));
    // Loaded once and kept over repeated calls. When it cannot be loaded the default texture takes
    // its place, so the pointer is not null afterwards.
    if (!r_glowshellTexture) {
        if (R_LoadTexture("glowshell", &mod_glowshell, TEX_MIPMAP, nullptr, nullptr))
            r_glowshellTexture = &mod_glowshell;
        else
            r_glowshellTexture = &r_defaultTexture;
    }
}

// Whatever class loaded them; a handle shared by two tables is 0 the second time.
void Mod_FreePrograms()
{
    R_FreeProgramSlots(modelHighPrograms, COUNT(modelHighPrograms));
    R_FreeProgramSlots(modelMediumPrograms, COUNT(modelMediumPrograms));
    R_FreeProgramSlots(modelCommonPrograms, COUNT(modelCommonPrograms));
    // Needed for the medium class, whose table has no row for this field.
    R_FreeVertexProgram(&r_modelPrograms.vpReflect);
    // The default texture may stand here instead, and it is not this module's to delete. The
    // memset leaves an empty record for the next load.
    if (r_glowshellTexture == &mod_glowshell) {
        glDeleteTextures(mod_glowshell.frameCount, mod_glowshell.frames);
        ri.Mem_Free(mod_glowshell.frames);
        ri.Mem_FreeString(&mod_glowshell.name);
        memset(&mod_glowshell, 0, sizeof(mod_glowshell));
    }
    r_glowshellTexture = nullptr;
    R_ClearModelTechnique();
}

// Handles arrive as signed 16-bit values; 65535 is compared unsigned, as the table stores it.
static const re_texture_t *R_ModelTexture(int16_t handle, const re_texture_t *fallback)
{
    // A handle of -1 becomes 65535 in the cast and means that none was given. Handles above 32767
    // also arrive negative, and the same cast puts them right.
    uint16_t h = (uint16_t)handle;
    return h == 0xFFFF ? fallback : R_GetTextureByHandle(h);
}

bool RE_DrawModel(const float origin[3], const float angles[3], int16_t model, int16_t texture, int16_t normalMap,
                  int lod)
{
    const re_model_t *m = R_GetModelByHandle((re_handle_t)(uint16_t)model);
    float centre[3];
    for (int i = 0; i < 3; i++)
        centre[i] = m->sphereCentre[i] + origin[i];
    // Tested before the textures are looked up and the matrix is built, so a model out of view
    // costs little. False tells the caller that it was skipped.
    if (!R_SphereInFrustum(centre, m->sphereRadius))
        return false;
    const re_texture_t *decal = R_ModelTexture(texture, &r_defaultTexture);
    // The fallback is a real texture and not null, so a model given no normal map handle still
    // goes through the bump technique, with the default normal map.
    const re_texture_t *normals = R_ModelTexture(normalMap, &r_defaultNormalTexture);
    float matrix[16];
    // The angles are stored as pitch, roll, yaw, while this call takes the yaw first, then pitch
    // and roll.
    Com_AnglesToMatrix(angles[2], angles[0], angles[1], origin, matrix);
    Mod_DrawModel(matrix, nullptr, m, decal, normals, lod);
    GL_CheckError("RE_DrawModel");
    return true;
}
