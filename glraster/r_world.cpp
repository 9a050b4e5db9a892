// The landscape: registration, the ".k2l" loader, the arrays and strips, height queries,
// drawing by technique, the depth-only pass, the debug overlays and the world programs.
#include "r_world.h"
#include "r_shadow.h"
#include "filesystem.h"
#include "gl_extensions.h"
#include "gl_state.h"
#include "r_backend.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_lightmap.h"
#include "r_main.h"
#include "r_programs.h"
#include "r_sky.h"
#include "r_textures.h"
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <emmintrin.h>

// Turns a landscape file into one array of vertex records and one of 16-bit indices, then draws
// both by a technique picked for the hardware. Registration loads and checks the file, expands it
// into r_world and copies it to GL buffers where they exist. The first render after that chooses a
// technique from the programs, textures and capabilities at hand, and later frames call it through
// pfnRenderWorld. Each technique sets up texture units and arrays, calls R_World_DrawTerrain and
// ends with R_World_EndPass. Terrain positions are relative to the centre in X and Y, while water
// positions are stored in world space.
worldPrograms_t r_worldPrograms;

#define WP(field) &r_worldPrograms.field
// A slot holds the program's name, true for a fragment and false for a vertex program, and the
// handle to fill. The same name can therefore appear twice, once for each kind.
static const rProgramSlot_t worldHighPrograms[] = {
    {"WorldDecal", false, WP(vpDecal)},
    {"WorldDecal", true, WP(fpDecal)},
    {"WorldDecalLightmap", false, WP(vpDecalLightmap)},
    {"WorldDecalLightmap", true, WP(fpDecalLightmap)},
    {"WorldDetail", false, WP(vpDetail)},
    {"WorldDetail", true, WP(fpDetail)},
    {"WorldDecalDetail", false, WP(vpDecalDetail)},
    {"WorldDecalDetail", true, WP(fpDecalDetail)},
    {"WorldDecalDetailLightmap", false, WP(vpDecalDetailLightmap)},
    {"WorldDecalDetailLightmap", true, WP(fpDecalDetailLightmap)},
    {"WaterBumpEnv", false, WP(vpWaterBumpEnv)},
    {"WaterBumpEnv", true, WP(fpWaterBumpEnv)},
    {"WaterBumpEnvSpecular", false, WP(vpWaterBumpEnvSpecular)},
    {"WaterBumpEnvSpecular", true, WP(fpWaterBumpEnvSpecular)},
    {"WaterBumpEnvSurf", false, WP(vpWaterBumpEnvSurf)},
    {"WaterBumpEnvSurf", true, WP(fpWaterBumpEnvSurf)},
    {"WaterBumpEnvSurfSpecular", false, WP(vpWaterBumpEnvSurfSpecular)},
    {"WaterBumpEnvSurfSpecular", true, WP(fpWaterBumpEnvSurfSpecular)},
};
// fpDecal and fpDetail also appear in the high table. Only one of the two tables is loaded for a
// class, so the handle holds one program at a time.
static const rProgramSlot_t worldMediumPrograms[] = {
    {"WorldDecal1", false, WP(vpDecal1)},
    {"WorldDetail1", false, WP(vpDetail1)},
    {"WorldVertexLitDecal1", false, WP(vpVertexLitDecal1)},
    {"WorldVertexLitLightmap1", false, WP(vpVertexLitLightmap1)},
    {"WorldDecal", true, WP(fpDecal)},
    {"WorldDetail", true, WP(fpDetail)},
    {"WaterBumpEnv1", false, WP(vpWaterBumpEnv1)},
    {"WaterBumpEnv1", true, WP(fpWaterBumpEnv1)},
    {"WaterSpecular", false, WP(vpWaterSpecular)},
    {"WaterSpecular", true, WP(fpWaterSpecular)},
};
// Loaded on top of the class's own table wherever vertex programs exist. The low techniques use
// them, and fall back to unlit drawing when a handle is 0.
static const rProgramSlot_t worldCommonPrograms[] = {
    {"WorldVertexLit", false, WP(vpVertexLit)},
    {"WorldVertexLitLightmap", false, WP(vpVertexLitLightmap)},
    {"WorldVertexLitDetail", false, WP(vpVertexLitDetail)},
};
#undef WP

// Takes a real array only; given a pointer it would divide the pointer's size instead. The cast
// gives the signed count that the slot functions and technique lookups use.
#define COUNT(a) (int)(sizeof(a) / sizeof((a)[0]))

void R_World_LoadPrograms()
{
    // The low class has no table of its own and gets just the common programs below.
    if (r_hwClass == HWCLASS_HIGH)
        R_LoadProgramSlots(worldHighPrograms, COUNT(worldHighPrograms));
    else if (r_hwClass == HWCLASS_MEDIUM)
        R_LoadProgramSlots(worldMediumPrograms, COUNT(worldMediumPrograms));
    if (glCaps.vertexProgram) {
        R_LoadProgramSlots(worldCommonPrograms, COUNT(worldCommonPrograms));
        // The name depends on a capability, so this handle is in no table and R_World_FreePrograms
        // has to free it by itself.
        r_worldPrograms.vpWater = R_LoadVertexProgram(glCaps.cubeMap ? "WaterEnv" : "Water");
    }
}

// Whatever class loaded them; a handle shared by two tables is 0 the second time.
void R_World_FreePrograms()
{
    // All three tables are walked without looking at r_hwClass, so the result does not depend on
    // the class still being the one that was loaded.
    R_FreeProgramSlots(worldHighPrograms, COUNT(worldHighPrograms));
    R_FreeProgramSlots(worldMediumPrograms, COUNT(worldMediumPrograms));
    R_FreeProgramSlots(worldCommonPrograms, COUNT(worldCommonPrograms));
    R_FreeVertexProgram(&r_worldPrograms.vpWater);
}

// Shared by the loader, the height query and the draws. The vertex and index arrays stay in memory
// after the upload to GL, because height queries and the normals overlay read them.
re_world_t r_world;
// Loaded only for a level with water on the high class. It outlives a change of level and goes in
// R_World_Reset.
re_texture_t *r_noiseTexture;

// Header offsets: 0 "K2LS", 4 version, 8 and 12 size X and Y, 16 to 27 the centre, 28 and 32 cells
// X and Y, 36 terrain vertices, 40 water vertices, 44 water indices. Terrain records (s, t, nx,
// ny, height) follow, then water records (s, t, x, y, z), both of 20 bytes, then the 16-bit water
// indices.
enum {
    K2L_HEADER_SIZE = 48,
    K2L_VERTEX_SIZE = 20,
    K2L_MAX_VERTICES = 65536, // every index fits in 16 bits
};

// Builds the value byte by byte, so p needs no alignment. The casts come before the shifts because
// a byte of 0x80 or more shifted by 24 would not fit a signed int.
static uint32_t R_GetU32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static float R_GetF32(const uint8_t *p)
{
    // The bits are copied rather than read through a cast pointer, which would break the aliasing
    // rules.
    uint32_t v = R_GetU32(p);
    float f;
    memcpy(&f, &v, 4);
    return f;
}

static int32_t R_GetI32(const uint8_t *p)
{
    // A stored 0xFFFFFFFF comes out as -1, so the sign tests in R_World_CheckFile catch counts
    // that are too large for an int.
    return (int32_t)R_GetU32(p);
}

void R_World_GetHalfSize(float half[2])
{
    // Without a loaded landscape this is the default of 2048 that R_World_Init and
    // RE_RegisterWorld set.
    half[0] = r_world.halfX;
    half[1] = r_world.halfY;
}

bool R_World_IsLoaded()
{
    return r_world.loaded;
}

void R_World_GetCentre(float centre[2])
{
    centre[0] = r_world.centre[0];
    centre[1] = r_world.centre[1];
}

// The arrays' sizes in records: a load that fits keeps them rather than allocating and
// clearing fresh ones; one needing less than half gives the rest back.
static struct {
    // These are capacities, not the counts in use: a smaller level that keeps a block leaves its
    // number as it was. R_World_Reserve and R_World_FreeArrays change them together with the
    // pointers.
    int vertices, indices, stripCounts, stripStarts;
} r_worldRoom;

static void R_World_FreeArrays()
{
    if (r_world.vertices)
        ri.Mem_Free(r_world.vertices);
    if (r_world.indices)
        ri.Mem_Free(r_world.indices);
    if (r_world.stripCounts)
        ri.Mem_Free(r_world.stripCounts);
    if (r_world.stripStarts)
        ri.Mem_Free((void *)r_world.stripStarts);
    // Pointers and room are cleared together, so a second call does nothing and the next
    // R_World_Reserve allocates afresh.
    r_world.vertices = nullptr;
    r_world.indices = nullptr;
    r_world.stripCounts = nullptr;
    r_world.stripStarts = nullptr;
    memset(&r_worldRoom, 0, sizeof(r_worldRoom));
}

// Whether the little-endian 32-bit floats at q (words of them) are all finite: no word with
// every exponent bit set. Four words at a time, with no early exit.
static bool R_World_Finite(const uint8_t *q, size_t words)
{
    // A float with all eight exponent bits set is an infinity or a NaN. 1.0 is 0x3F800000 and
    // differs from the mask, while infinity is 0x7F800000 and matches it.
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    __m128i bad = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= words; i += 4) {
        // The load is unaligned because the records start wherever the header and the terrain end.
        const __m128i v = _mm_and_si128(_mm_loadu_si128((const __m128i *)(q + 4 * i)), exponent);
        bad = _mm_or_si128(bad, _mm_cmpeq_epi32(v, exponent));
    }
    // The last one to three words, for a count that is not a multiple of four. Five water vertices
    // give 25 words: six groups and one word here.
    uint32_t tail = 0;
    for (; i < words; i++)
        tail |= (uint32_t)((R_GetU32(q + 4 * i) & 0x7F800000u) == 0x7F800000u);
    return _mm_movemask_epi8(bad) == 0 && tail == 0;
}

// The header's counts against each other and the file's length, every value that a division
// or an index takes, and the water's records and indices. The terrain records are checked as
// they are expanded.
static bool R_World_CheckFile(const uint8_t *file, int length)
{
    // Reads the whole header, so the caller must have made sure that at least K2L_HEADER_SIZE
    // bytes are there.
    const float sizeX = R_GetF32(file + 8), sizeY = R_GetF32(file + 12);
    const int32_t cellsX = R_GetI32(file + 28), cellsY = R_GetI32(file + 32);
    const int32_t vertices = R_GetI32(file + 36), waterVertices = R_GetI32(file + 40);
    const int32_t waterIndices = R_GetI32(file + 44);
    // The cell limits come before the product, so adding 1 cannot overflow. A grid of 64 by 64
    // cells must state 65 * 65 = 4225 terrain vertices. Terrain and water share one index range,
    // which is why their sum is held to 65536.
    bool ok = std::isfinite(sizeX) && std::isfinite(sizeY) && sizeX > 0 && sizeY > 0 && cellsX >= 1 &&
              cellsY >= 1 && cellsX < K2L_MAX_VERTICES && cellsY < K2L_MAX_VERTICES &&
              (int64_t)(cellsX + 1) * (cellsY + 1) == vertices && waterVertices >= 0 && waterIndices >= 0 &&
              waterIndices % 3 == 0 && (int64_t)vertices + waterVertices <= K2L_MAX_VERTICES;
    // The three floats of the centre.
    for (int i = 16; ok && i < 28; i += 4)
        ok = std::isfinite(R_GetF32(file + i));
    // Worked out in 64 bits, so large counts cannot wrap to a small size that would pass. For 4225
    // terrain vertices and no water it is 48 + 84500 = 84548 bytes.
    const int64_t need =
        K2L_HEADER_SIZE + (int64_t)K2L_VERTEX_SIZE * ((int64_t)vertices + waterVertices) + 2 * (int64_t)waterIndices;
    ok = ok && need <= length;
    const uint8_t *water = file + K2L_HEADER_SIZE + (size_t)vertices * K2L_VERTEX_SIZE;
    // Reached only once the length is known to cover the records, five floats to a vertex.
    ok = ok && R_World_Finite(water, (size_t)5 * (size_t)waterVertices);
    const uint8_t *indices = water + (size_t)(ok ? waterVertices : 0) * K2L_VERTEX_SIZE;
    // Indices in the file count from the first water vertex, so they are held against
    // waterVertices alone. The loader adds the terrain's count afterwards.
    for (int32_t i = 0; ok && i < waterIndices; i++)
        ok = (int32_t)(indices[2 * i] | indices[2 * i + 1] << 8) < waterVertices;
    return ok;
}

// Returns a block for count records and notes its capacity in room. With a room of 1000, a count
// of 600 keeps the block, while 400 or 1200 replaces it. A kept block still holds the last level's
// data, so callers must write every record that they use.
static void *R_World_Reserve(void *block, int *room, size_t recordSize, int count)
{
    if (block && count <= *room && count >= *room / 2)
        return block;
    // The old block goes before the new one is asked for, so both are never held at once. Its
    // contents are lost, which is fine because a load rewrites them.
    if (block)
        ri.Mem_Free(block);
    *room = count;
    return ri.Mem_Alloc((unsigned)(recordSize * (size_t)count));
}

// The grid of the terrain being expanded.
struct worldGrid_t {
    // Cells along X are the rows of the record array and cells along Y its columns. The steps are
    // the size of one cell.
    int cellsX, cellsY;
    float halfX, halfY, stepX, stepY;
};

// One terrain record from its file record at p, with stn = (s, t, nx, ny), its height and
// nzX = (normal Z, position X, ...); row 0's record of the column gives grid Y and position Y.
// Every field is written, three 16-byte stores.
static inline void R_World_PutTerrain(worldVertex_t *out, const worldVertex_t *column, __m128 stn, __m128 height,
                                      __m128 nzX, __m128 rowGrid, __m128 *lowest, __m128 *highest)
{
    // The column's values are loaded before the first store. In row 0 out and column are the same
    // record, and the stores then write back what was read.
    const __m128 grid = _mm_unpacklo_ps(rowGrid, _mm_load_ss(&column->grid[1]));
    const __m128 posY = _mm_load_ss(&column->position[1]);
    float *v = (float *)out;
    // The three stores rely on the field order of worldVertex_t: st and grid, then normal and
    // position X, then position Y, position Z and the two unused floats. A reordered field would
    // be filled with another's value. The unused floats become 0 because posY and height hold
    // zeros above their lowest element.
    _mm_storeu_ps(v, _mm_movelh_ps(stn, grid));
    _mm_storeu_ps(v + 4, _mm_shuffle_ps(stn, nzX, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storeu_ps(v + 8, _mm_unpacklo_ps(posY, height));
    // In file order, as a compare and keep per vertex would.
    *lowest = _mm_min_ss(height, *lowest);
    *highest = _mm_max_ss(height, *highest);
}

// The terrain records from the file at p into out: row r, column c at r * (cells Y + 1) + c,
// normal Z sqrt(1 - nx^2 - ny^2) or 0 where that is not above 0, four vertices at a time. Row 0
// works out each column's grid Y and position Y; the rows after it take them from row 0. False
// when a field is not finite or a normal is longer than 1 (with a little slack); out then
// holds a part of the records.
static bool R_World_ExpandTerrain(const uint8_t *p, const worldGrid_t &g, worldVertex_t *out, float *lowestHeight,
                                  float *highestHeight)
{
    // Vertices in a row, one more than the cells. The outer loop steps along X and the inner one
    // along Y.
    const int row = g.cellsY + 1;
    worldVertex_t *first = out;
    // Done for the whole of row 0 first, since R_World_PutTerrain reads these two fields for that
    // row too. With 4 cells, a half of 100 and a step of 50, column 1 gets grid Y 0.25 and
    // position Y -50.
    for (int c = 0; c < row; c++) {
        first[c].grid[1] = (float)c / (float)g.cellsY;
        first[c].position[1] = -g.halfY + (float)c * g.stepY;
    }
    // The limit applies to the squared length nx^2 + ny^2, so rounding in the stored normals does
    // not reject a file.
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), limit = _mm_set1_ps(1.0f + 1e-4f);
    // Start values that heights between -99999 and 99999 replace at the first vertex.
    __m128 lowest = _mm_set_ss(99999), highest = _mm_set_ss(-99999);
    // A field times 0 is 0 (of either sign) when the field is finite, else NaN, which stays NaN
    // when more bits are or-ed in.
    __m128 notFinite = zero, tooLong = zero;
    bool tailTooLong = false;
    for (int r = 0; r <= g.cellsX; r++, out += row) {
        // Cannot divide by zero, since R_World_CheckFile requires at least one cell each way.
        const __m128 rowGrid = _mm_set_ss((float)r / (float)g.cellsX);
        const __m128 rowX = _mm_set1_ps(-g.halfX + (float)r * g.stepX);
        int c = 0;
        for (; c + 4 <= row; c += 4, p += 4 * K2L_VERTEX_SIZE) {
            // Each load takes s, t, nx and ny, 16 of the record's 20 bytes. The height is read on
            // its own, so the last group never reads past the end of the records.
            const __m128 s0 = _mm_loadu_ps((const float *)p), s1 = _mm_loadu_ps((const float *)(p + 20));
            const __m128 s2 = _mm_loadu_ps((const float *)(p + 40)), s3 = _mm_loadu_ps((const float *)(p + 60));
            const __m128 h0 = _mm_set_ss(R_GetF32(p + 16)), h1 = _mm_set_ss(R_GetF32(p + 36));
            const __m128 h2 = _mm_set_ss(R_GetF32(p + 56)), h3 = _mm_set_ss(R_GetF32(p + 76));
            // Gathered into one vector just for the finite test; the records take h0 to h3 singly.
            const __m128 heights = _mm_movelh_ps(_mm_unpacklo_ps(h0, h1), _mm_unpacklo_ps(h2, h3));
            const __m128 z01 = _mm_or_ps(_mm_mul_ps(s0, zero), _mm_mul_ps(s1, zero));
            const __m128 z23 = _mm_or_ps(_mm_mul_ps(s2, zero), _mm_mul_ps(s3, zero));
            // The NaNs pile up over the whole grid and are looked at once after the loops, which
            // keeps branches out of them.
            notFinite = _mm_or_ps(notFinite, _mm_or_ps(_mm_or_ps(z01, z23), _mm_mul_ps(heights, zero)));
            // The squares and their sum in the same order as one vertex at a time.
            __m128 n01 = _mm_shuffle_ps(s0, s1, _MM_SHUFFLE(3, 2, 3, 2)); // nx0 ny0 nx1 ny1
            __m128 n23 = _mm_shuffle_ps(s2, s3, _MM_SHUFFLE(3, 2, 3, 2));
            n01 = _mm_mul_ps(n01, n01);
            n23 = _mm_mul_ps(n23, n23);
            // Sorts the squares from pairs by vertex into one vector of nx^2 and one of ny^2.
            const __m128 nx2 = _mm_shuffle_ps(n01, n23, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 ny2 = _mm_shuffle_ps(n01, n23, _MM_SHUFFLE(3, 1, 3, 1));
            // A NaN compares false here and slips by, but notFinite has already caught it.
            tooLong = _mm_or_ps(tooLong, _mm_cmpgt_ps(_mm_add_ps(nx2, ny2), limit));
            // A sum slightly above 1 would leave a negative number under the root, so it is raised
            // to 0 first. nx = 0.6 with ny = 0 gives sqrt(0.64) = 0.8, and 0.6 with 0.8 gives
            // about 0.
            const __m128 nz = _mm_sqrt_ps(_mm_max_ps(_mm_sub_ps(_mm_sub_ps(one, nx2), ny2), zero));
            // Pairs each normal Z with the row's position X: vertices 0 and 1 in the first vector,
            // 2 and 3 in the second. The movehl calls below bring the upper pair of each down to
            // where R_World_PutTerrain expects it.
            const __m128 nzX01 = _mm_unpacklo_ps(nz, rowX), nzX23 = _mm_unpackhi_ps(nz, rowX);
            R_World_PutTerrain(out + c, first + c, s0, h0, nzX01, rowGrid, &lowest, &highest);
            R_World_PutTerrain(out + c + 1, first + c + 1, s1, h1, _mm_movehl_ps(nzX01, nzX01), rowGrid, &lowest,
                               &highest);
            R_World_PutTerrain(out + c + 2, first + c + 2, s2, h2, nzX23, rowGrid, &lowest, &highest);
            R_World_PutTerrain(out + c + 3, first + c + 3, s3, h3, _mm_movehl_ps(nzX23, nzX23), rowGrid, &lowest,
                               &highest);
        }
        // The columns left over when the row is not a multiple of four. A row of 65 is 16 groups
        // and one vertex here.
        for (; c < row; c++, p += K2L_VERTEX_SIZE) {
            const __m128 stn = _mm_loadu_ps((const float *)p);
            const __m128 height = _mm_set_ss(R_GetF32(p + 16));
            notFinite = _mm_or_ps(notFinite, _mm_or_ps(_mm_mul_ps(stn, zero), _mm_mul_ps(height, zero)));
            const __m128 sq = _mm_mul_ps(stn, stn);
            const __m128 nx2 = _mm_movehl_ps(sq, sq);
            const __m128 ny2 = _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(3, 3, 3, 3));
            // Written as "not within the limit", so a NaN sets the flag as well.
            tailTooLong |= !(_mm_cvtss_f32(_mm_add_ss(nx2, ny2)) <= 1.0f + 1e-4f);
            const __m128 nz = _mm_sqrt_ss(_mm_max_ss(_mm_sub_ss(_mm_sub_ss(one, nx2), ny2), zero));
            R_World_PutTerrain(out + c, first + c, stn, height, _mm_unpacklo_ps(nz, rowX), rowGrid, &lowest,
                               &highest);
        }
    }
    *lowestHeight = _mm_cvtss_f32(lowest);
    *highestHeight = _mm_cvtss_f32(highest);
    // Only a NaN is unordered with itself, so the first test asks whether any field was not
    // finite.
    return _mm_movemask_ps(_mm_cmpunord_ps(notFinite, notFinite)) == 0 && _mm_movemask_ps(tooLong) == 0 &&
           !tailTooLong;
}

// Each terrain strip is the pairs (W (r + 1) + c, W r + c) for c = 0..cells Y, W = cells Y + 1:
// as little-endian 32-bit words a start plus c * 0x10001, neither half carrying into the
// other since every index fits in 16 bits.
static uint16_t *R_World_BuildStrips(uint16_t *index)
{
    // With 2 cells along Y a row has 3 vertices, and strip 0 is 3, 0, 4, 1, 5, 2. Its triangles
    // share the diagonal from (r, c) to (r + 1, c + 1), the one that R_World_GetHeight uses.
    const int row = r_world.cellsY + 1;
    const __m128i step = _mm_set1_epi32(4 * 0x10001);
    for (int r = 0; r < r_world.cellsX; r++) {
        // The low half is stored first in memory, so the vertex of row r + 1 leads each pair.
        const uint32_t start = (uint32_t)(row * (r + 1)) | (uint32_t)(row * r) << 16;
        __m128i pairs = _mm_add_epi32(_mm_set1_epi32((int)start), _mm_set_epi32(3 * 0x10001, 2 * 0x10001, 0x10001, 0));
        int c = 0;
        for (; c + 4 <= row; c += 4, index += 8) {
            _mm_storeu_si128((__m128i *)index, pairs);
            pairs = _mm_add_epi32(pairs, step);
        }
        // Finishes the row one pair at a time; storing a full vector here would run into the next
        // strip or past the array.
        for (; c < row; c++, index += 2) {
            index[0] = (uint16_t)(row * (r + 1) + c);
            index[1] = (uint16_t)(row * r + c);
        }
    }
    // One past the last terrain index, where the loader puts the water's indices.
    return index;
}

// Fills r_world from the named landscape and returns whether it worked. mins and maxs are written
// only on success. The arrays may have been released on failure, so the result has to go into
// r_world.loaded, which the draws test before they use them.
bool R_World_LoadFile(const char *name, float mins[3], float maxs[3])
{
    char path[260];
    snprintf(path, sizeof(path), "landscape/%s.k2l", name);
    int length = 0;
    uint8_t *file = (uint8_t *)FS_LoadFile(path, &length);
    // An empty file counts as missing, but its block still has to be freed.
    if (!file || length <= 0) {
        if (file)
            FS_FreeFile(file);
        ri.Con_Printf("^3Cannot load landscape: \"%s\"\n", path);
        return false;
    }
    ri.Con_Printf("Loading: \"%s\"\n", path);
    // The length is tested first, so neither the compare nor the header reads below leave the
    // file.
    if (length < K2L_HEADER_SIZE || memcmp(file, "K2LS", 4) != 0) {
        ri.Con_Printf("^3Bad header in landscape: \"%s\"\n", path);
        FS_FreeFile(file);
        return false;
    }
    if (R_GetI32(file + 4) != 1) {
        ri.Con_Printf("^3Bad version number in landscape: \"%s\"\n", path);
        FS_FreeFile(file);
        return false;
    }
    // Tested apart from R_World_CheckFile, before the counts are used for anything.
    if (R_GetI32(file + 36) <= 0) {
        ri.Con_Printf("^3Bad data in landscape: \"%s\"(numverts = %d)\n", path, R_GetI32(file + 36));
        FS_FreeFile(file);
        return false;
    }
    const float sizeX = R_GetF32(file + 8), sizeY = R_GetF32(file + 12);
    const int32_t cellsX = R_GetI32(file + 28), cellsY = R_GetI32(file + 32);
    const int32_t terrainVertices = R_GetI32(file + 36), waterVertices = R_GetI32(file + 40);
    re_world_t &w = r_world;
    bool ok = R_World_CheckFile(file, length);
    // Summed only after the check has bounded both counts.
    const int vertexCount = ok ? terrainVertices + waterVertices : 0;
    float lowest = 0, highest = 0;
    if (ok) {
        // One array holds the terrain's records and then the water's, so a single buffer and a
        // single set of pointers serve both draws.
        w.vertices =
            (worldVertex_t *)R_World_Reserve(w.vertices, &r_worldRoom.vertices, sizeof(worldVertex_t), vertexCount);
        const worldGrid_t g = {cellsX, cellsY, sizeX * 0.5f, sizeY * 0.5f, sizeX / (float)cellsX,
                               sizeY / (float)cellsY};
        // The remaining checks of the terrain happen in here, so a file can still be refused after
        // the array has been reserved.
        ok = R_World_ExpandTerrain(file + K2L_HEADER_SIZE, g, w.vertices, &lowest, &highest);
        // No half-written records stay behind.
        if (!ok)
            R_World_FreeArrays();
    }
    if (!ok) {
        ri.Con_Printf("^3Bad data in landscape: \"%s\"(numverts = %d)\n", path, terrainVertices);
        FS_FreeFile(file);
        return false;
    }

    // The counts are stored only once the terrain has expanded, so none of the returns above
    // changes them.
    w.cellsX = cellsX;
    w.cellsY = cellsY;
    w.terrainVertices = terrainVertices;
    w.waterVertices = waterVertices;
    w.waterTriangles = R_GetI32(file + 44) / 3;
    // One strip for each cell along X, with two indices for each of the cells Y + 1 columns. 64 by
    // 64 cells make 64 * 130 = 8320 indices and 8192 triangles.
    w.terrainIndices = w.cellsX * (2 * w.cellsY + 2);
    w.terrainTriangles = w.cellsX * w.cellsY * 2;
    w.lowestHeight = lowest;
    w.highestHeight = highest;
    const int indexCount = w.terrainIndices + w.waterTriangles * 3;
    w.indices =
        (uint16_t *)R_World_Reserve(w.indices, &r_worldRoom.indices, sizeof(uint16_t), indexCount ? indexCount : 1);
    w.stripCounts = (int *)R_World_Reserve(w.stripCounts, &r_worldRoom.stripCounts, sizeof(int), w.cellsX);
    w.stripStarts =
        (const void **)R_World_Reserve((void *)w.stripStarts, &r_worldRoom.stripStarts, sizeof(void *), w.cellsX);

    w.halfX = sizeX * 0.5f;
    w.halfY = sizeY * 0.5f;
    for (int i = 0; i < 3; i++)
        w.centre[i] = R_GetF32(file + 16 + 4 * i);
    // Has to come before the water loop, which reads r_lightmapState.world for its grid
    // coordinates.
    R_SetLightmapTransform(w.halfX, w.halfY, w.centre[0], w.centre[1]);

    const uint8_t *p = file + K2L_HEADER_SIZE + (size_t)w.terrainVertices * K2L_VERTEX_SIZE;
    // Stays at -99999 when there is no water, and waterDepthRange then describes nothing.
    w.highestWater = -99999;
    const float *lm = r_lightmapState.world;
    // Leaves p at the first water index, where the index loop below carries on.
    for (int i = 0; i < w.waterVertices; i++, p += K2L_VERTEX_SIZE) {
        worldVertex_t &v = w.vertices[w.terrainVertices + i];
        v.st[0] = R_GetF32(p);
        v.st[1] = R_GetF32(p + 4);
        for (int k = 0; k < 3; k++)
            v.position[k] = R_GetF32(p + 8 + 4 * k);
        // Water has no grid of its own, so its coordinates come from the world position by a scale
        // and an offset for each axis.
        v.grid[0] = v.position[0] * lm[0] + lm[1];
        v.grid[1] = v.position[1] * lm[2] + lm[3];
        v.normal[0] = v.normal[1] = 0;
        // Water records store no normal; all of them point straight up.
        v.normal[2] = 1;
        v.unused[0] = v.unused[1] = 0;
        if (v.position[2] > w.highestWater)
            w.highestWater = v.position[2];
    }
    w.waterDepthRange = w.highestWater - w.lowestHeight;

    // Terrain strips first, then the water's triangles, so the water starts at terrainIndices, as
    // R_World_DrawWater expects. File index 0 becomes 4225 behind a grid of 64 by 64 cells, and
    // the check on the vertex sum keeps the result within 16 bits.
    uint16_t *index = R_World_BuildStrips(w.indices);
    for (int i = 0; i < w.waterTriangles * 3; i++, p += 2)
        *index++ = (uint16_t)((p[0] | p[1] << 8) + w.terrainVertices);

    const bool buffers = glCaps.vertexBufferObject && w.vertexBuffer && w.indexBuffer;
    // With a buffer bound GL takes these pointers as byte offsets from its start, so they count
    // from null. Without one they point into the array itself.
    const char *base = buffers ? nullptr : (const char *)w.indices;
    for (int r = 0; r < w.cellsX; r++) {
        w.stripCounts[r] = 2 * w.cellsY + 2;
        // In bytes, two to an index. With 2 cells along Y a strip has 6 indices, so strip 1 starts
        // at byte 12.
        w.stripStarts[r] = base + (size_t)r * w.stripCounts[r] * 2;
    }
    if (buffers) {
        // The uploads go to whatever is bound, so the binding comes first. It is dropped
        // afterwards, or later client-memory arrays would be taken as offsets.
        GL_SetBuffers(w.vertexBuffer, w.indexBuffer);
        glCaps.glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)(sizeof(worldVertex_t) * vertexCount),
                               w.vertices, GL_STATIC_DRAW_ARB);
        glCaps.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)(sizeof(uint16_t) * indexCount),
                               w.indices, GL_STATIC_DRAW_ARB);
        GL_SetBuffers(0, 0);
    }

    // The centre moves the box in X and Y only, since heights are drawn as stored. The Z range is
    // that of the terrain and leaves the water out.
    mins[0] = w.centre[0] - w.halfX;
    mins[1] = w.centre[1] - w.halfY;
    mins[2] = w.lowestHeight;
    maxs[0] = w.centre[0] + w.halfX;
    maxs[1] = w.centre[1] + w.halfY;
    maxs[2] = w.highestHeight;
    FS_FreeFile(file);
    return true;
}

static void R_World_FreeLayerMap()
{
    // Only a texture loaded for this level is deleted. The black fallback is shared with other
    // code and has to stay.
    if (r_world.layerMap && r_world.layerMapOwned)
        glDeleteTextures(1, &r_world.layerMap);
    r_world.layerMap = 0;
    r_world.layerMapOwned = false;
}

static void R_World_LoadLayerMap(const char *name)
{
    // Drops the last level's map first, because the name is about to be overwritten.
    R_World_FreeLayerMap();
    char path[256];
    snprintf(path, sizeof(path), "levels/%s_tm", name);
    re_texture_t t;
    memset(&t, 0, sizeof(t));
    if (R_LoadTexture(path, &t, TEX_MIPMAP | TEX_CLAMP | TEX_NO_GAMMA, nullptr, nullptr)) {
        // The frame's GL name moves to r_world. What else the temporary holds is released here:
        // further frames, the frame array and the name string.
        r_world.layerMap = t.frames[0];
        r_world.layerMapOwned = true;
        // Only the first frame is kept.
        if (t.frameCount > 1)
            glDeleteTextures(t.frameCount - 1, t.frames + 1);
        ri.Mem_Free(t.frames);
        ri.Mem_FreeString(&t.name);
    } else {
        // Not marked as owned, so R_World_FreeLayerMap leaves it alone.
        r_world.layerMap = R_GetTextureFrame(&r_blackTexture);
    }
    // A scale and an offset for each axis, taking centre-relative positions to 0..1. With a half
    // size of 2048, x = -2048 gives 0, x = 0 gives 0.5 and x = 2048 gives 1. The half size must be
    // the loaded level's, so the landscape is loaded before.
    r_world.layerVector[0] = 1.0f / (2 * r_world.halfX);
    r_world.layerVector[1] = 0.5f;
    r_world.layerVector[2] = 1.0f / (2 * r_world.halfY);
    r_world.layerVector[3] = 0.5f;
}

static void R_World_FreeNoise()
{
    // The frame names are deleted before the array that holds them, and the array and name before
    // the record itself.
    if (!r_noiseTexture)
        return;
    if (r_noiseTexture->frames) {
        glDeleteTextures(r_noiseTexture->frameCount, r_noiseTexture->frames);
        ri.Mem_Free(r_noiseTexture->frames);
    }
    ri.Mem_FreeString(&r_noiseTexture->name);
    ri.Mem_Free(r_noiseTexture);
    r_noiseTexture = nullptr;
}

static re_texture_t *R_World_Texture(uint16_t handle, bool ground)
{
    // 0xFFFF means no texture. Ground layers then get the default texture, so there is something
    // to draw. Detail maps and water textures stay null, and a null detail map is what turns the
    // detail techniques off.
    if (handle == 0xFFFF)
        return ground ? &r_defaultTexture : nullptr;
    return R_GetTextureByHandle((re_handle_t)handle);
}

// Replaces the current level's landscape; a null name leaves the level without one. When nothing
// loads, mins and maxs keep what the caller put there.
void RE_RegisterWorld(const char *landscape, const uint16_t textures[3], const uint16_t detailMaps[3],
                      int defaultLayer, const uint16_t waterTextures[2], float *mins, float *maxs)
{
    if (!R_IsRegistering())
        ri.Sys_Error("RE_RegisterWorld: not in registration process");
    re_world_t &w = r_world;
    // Clamped because it indexes textures and detailMaps later without another test.
    w.defaultLayer = defaultLayer < 0 ? 0 : defaultLayer > 2 ? 2 : defaultLayer;
    // The default that remains if no landscape loads; R_World_LoadFile overwrites it on success.
    w.halfX = w.halfY = 2048;
    if (landscape) {
        for (int i = 0; i < 3; i++) {
            w.textures[i] = R_World_Texture(textures[i], true);
            w.detailMaps[i] = R_World_Texture(detailMaps[i], false);
        }
        for (int i = 0; i < 2; i++)
            w.waterTextures[i] = R_World_Texture(waterTextures[i], false);
        float bmins[3], bmaxs[3];
        w.loaded = R_World_LoadFile(landscape, bmins, bmaxs);
        if (w.loaded) {
            for (int i = 0; i < 3; i++) {
                mins[i] = bmins[i];
                maxs[i] = bmaxs[i];
            }
        }
    } else {
        w.loaded = false;
    }
    if (w.loaded) {
        w.hasWater = w.waterTriangles > 0;
        // Both calls need the half size and centre of the landscape just loaded.
        R_World_LoadLayerMap(landscape);
        R_LoadLevelLightmap(landscape);
        // Kept from level to level once loaded. After a failed load the pointer stays null, so the
        // next level with water tries again.
        if (w.hasWater && r_hwClass == HWCLASS_HIGH && !r_noiseTexture) {
            re_texture_t *noise = (re_texture_t *)ri.Mem_Alloc(sizeof(re_texture_t));
            memset(noise, 0, sizeof(*noise));
            if (R_LoadTexture("noise", noise, TEX_MIPMAP | TEX_GAMMA_ONLY, nullptr, nullptr)) {
                r_noiseTexture = noise;
            } else {
                ri.Mem_Free(noise);
            }
        }
    } else {
        w.hasWater = false;
    }
    // Makes the next R_World_Render choose again, since detail maps and lightmap may differ from
    // the last level's.
    w.pfnRenderWorld = nullptr;
    GL_CheckError("RE_RegisterWorld");
    R_Shadow_CreateTargets();
}

void R_World_Init()
{
    // Forgets pointers without freeing them, so it may only run before anything is loaded or after
    // R_World_Shutdown.
    memset(&r_world, 0, sizeof(r_world));
    r_world.halfX = r_world.halfY = 2048;
    if (glCaps.vertexBufferObject) {
        // The names are made once here, and each load refills the same two buffers.
        glCaps.glGenBuffersARB(1, &r_world.vertexBuffer);
        glCaps.glGenBuffersARB(1, &r_world.indexBuffer);
    }
}

// Ends the level but keeps the arrays and the GL buffers, so the next load can reuse them.
// R_World_Shutdown frees those too.
void R_World_Reset()
{
    re_world_t &w = r_world;
    w.centre[0] = w.centre[1] = w.centre[2] = 0;
    w.loaded = false;
    w.hasWater = false;
    w.defaultLayer = 0;
    for (int i = 0; i < 3; i++)
        w.textures[i] = w.detailMaps[i] = nullptr;
    w.waterTextures[0] = w.waterTextures[1] = nullptr;
    w.pfnRenderWorld = nullptr;
    w.pfnRenderWater = nullptr;
    w.worldFailed = false;
    R_World_FreeLayerMap();
    R_World_FreeNoise();
    R_Shadow_FreeTargets();
}

void R_World_Shutdown()
{
    R_World_Reset();
    if (glCaps.vertexBufferObject && glCaps.glDeleteBuffersARB) {
        // Unbound first, so that no deleted buffer is left as the current one.
        GL_SetBuffers(0, 0);
        if (r_world.vertexBuffer)
            glCaps.glDeleteBuffersARB(1, &r_world.vertexBuffer);
        if (r_world.indexBuffer)
            glCaps.glDeleteBuffersARB(1, &r_world.indexBuffer);
    }
    r_world.vertexBuffer = r_world.indexBuffer = 0;
    // Comes after R_World_Reset has cleared loaded, so no draw or height query follows the freed
    // pointers.
    R_World_FreeArrays();
}

// The terrain's height under a point whose X and Y are relative to the centre, on the same
// triangles that are drawn. Outside the grid, or without a landscape, it is 0.
float R_World_GetHeight(const float point[3])
{
    const re_world_t &w = r_world;
    const float x = point[0], y = point[1];
    // The range test is negated as a whole, so a NaN coordinate also returns 0 and never becomes
    // an index.
    if (!w.loaded || !w.vertices || !(x >= -w.halfX && x <= w.halfX && y >= -w.halfY && y <= w.halfY))
        return 0;
    // Position in cells from the low edge. With a half size of 2048 and 64 cells, x = 0 gives 32.
    const float gx = (x / (2 * w.halfX) + 0.5f) * (float)w.cellsX;
    const float gy = (y / (2 * w.halfY) + 0.5f) * (float)w.cellsY;
    int r0 = (int)floorf(gx), c0 = (int)floorf(gy);
    // At x = halfX the floor gives cellsX, one past the last cell. Clamped, that point belongs to
    // the last cell, and r0 + 1 stays a valid row.
    r0 = r0 < 0 ? 0 : r0 > w.cellsX - 1 ? w.cellsX - 1 : r0;
    c0 = c0 < 0 ? 0 : c0 > w.cellsY - 1 ? w.cellsY - 1 : c0;
    const int row = w.cellsY + 1;
    // A is the cell's low corner, B one step along Y, C one step along X and D both.
    const float *a = w.vertices[r0 * row + c0].position;
    const float *b = w.vertices[r0 * row + c0 + 1].position;
    const float *c = w.vertices[(r0 + 1) * row + c0].position;
    const float *d = w.vertices[(r0 + 1) * row + c0 + 1].position;
    // The cell's diagonal runs from A to D; B lies on its side where (B - C) points. The side is
    // a question of the plane position alone.
    const float ex = b[0] - c[0], ey = b[1] - c[1];
    // In a cell of 64 by 64, B - C is (-64, 64). A point 10 along X and 40 along Y gives -640 +
    // 2560 > 0, so triangle A, D, B is used. With the offsets swapped it is A, C, D.
    const bool upper = ex * (x - a[0]) + ey * (y - a[1]) > 0;
    const float *t0 = a, *t1 = upper ? d : c, *t2 = upper ? b : d;
    const float u[3] = {t1[0] - t0[0], t1[1] - t0[1], t1[2] - t0[2]};
    const float v[3] = {t2[0] - t0[0], t2[1] - t0[1], t2[2] - t0[2]};
    // The cross product of two edges is the triangle's normal, and the return below solves its
    // plane for Z.
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // A triangle seen edge-on has no single height, and the division would fail, so A's height
    // stands in.
    if (n[2] == 0.0f)
        return t0[2];
    return t0[2] - (n[0] * (x - t0[0]) + n[1] * (y - t0[1])) / n[2];
}

// Draws all strips with the arrays and programs that the caller has set up. The landscape's
// buffers must be bound if they exist, because stripStarts then holds offsets.
void R_World_DrawTerrain()
{
    if (!r_world.loaded)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Positions are relative to the centre in X and Y; heights are already final, so Z is not
    // moved. The matrix mode is left at modelview.
    glTranslatef(r_world.centre[0], r_world.centre[1], 0);
    GL_DrawElementsMulti(GL_TRIANGLE_STRIP, r_world.stripCounts, GL_UNSIGNED_SHORT, r_world.stripStarts,
                         r_world.cellsX);
    r_frame.polygons += r_world.terrainTriangles;
    glPopMatrix();
}

void R_World_DrawWater()
{
    if (!r_world.loaded || r_world.waterTriangles <= 0)
        return;
    // Must agree with the choice made in R_World_LoadFile. No matrix is pushed, because water
    // vertices are in world space.
    const bool buffers = glCaps.vertexBufferObject && r_world.indexBuffer;
    const char *base = buffers ? nullptr : (const char *)r_world.indices;
    glDrawElements(GL_TRIANGLES, r_world.waterTriangles * 3, GL_UNSIGNED_SHORT,
                   base + (size_t)r_world.terrainIndices * 2);
    r_frame.drawCalls++;
    r_frame.polygons += r_world.waterTriangles;
}

// Vertex arrays over the landscape's records.

static const char *R_World_ArrayBase()
{
    // Null when the buffer is in use, so that adding a field's offset gives a byte offset into it.
    // Callers bind the buffer first, since GL ties it to a pointer at the gl*Pointer call.
    return glCaps.vertexBufferObject && r_world.vertexBuffer ? nullptr : (const char *)r_world.vertices;
}

enum { TC_NONE, TC_ST, TC_GRID };

// Texture coordinates for a unit: its s, t or its grid coordinates.
static void R_World_TexCoords(int unit, int source)
{
    GL_SetTextureUnit(unit);
    // Switches the array off on this unit, for passes that need no coordinates from the records.
    // The unit is left active.
    if (source == TC_NONE) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        return;
    }
    const size_t offset = source == TC_ST ? offsetof(worldVertex_t, st) : offsetof(worldVertex_t, grid);
    glTexCoordPointer(2, GL_FLOAT, sizeof(worldVertex_t), R_World_ArrayBase() + offset);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

static void R_World_Positions(bool normals)
{
    const char *base = R_World_ArrayBase();
    if (normals) {
        glNormalPointer(GL_FLOAT, sizeof(worldVertex_t), base + offsetof(worldVertex_t, normal));
        glEnableClientState(GL_NORMAL_ARRAY);
    } else {
        // Switched off explicitly, since an earlier pass may have left normals on.
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    glVertexPointer(3, GL_FLOAT, sizeof(worldVertex_t), base + offsetof(worldVertex_t, position));
    glEnableClientState(GL_VERTEX_ARRAY);
}

// Back to what the rest of the renderer expects: unit 0's coordinates and the positions on,
// no normals, units above 0 without arrays, textures or combiners, MODULATE everywhere touched.
static int r_worldUnitsTouched;

// Passes bind through here so that r_worldUnitsTouched covers the units R_World_EndPass must undo.
// The unit stays active, and callers rely on that for the combiner or texture matrix that follows.
static void R_World_BindUnit(int unit, unsigned glName)
{
    GL_SetTextureUnit(unit);
    glEnable(GL_TEXTURE_2D);
    GL_BindTexture2D(glName);
    if (unit + 1 > r_worldUnitsTouched)
        r_worldUnitsTouched = unit + 1;
}

static void R_World_BindTexture(int unit, const re_texture_t *t)
{
    // Drawing a layer without a texture uses the default one rather than whatever the unit had.
    R_World_BindUnit(unit, t ? R_GetTextureFrame(t) : R_GetTextureFrame(&r_defaultTexture));
}

static void R_World_EndPass()
{
    for (int unit = r_worldUnitsTouched - 1; unit >= 0; unit--) {
        GL_SetTextureUnit(unit);
        // A scale of 2 left by R_World_Combine would brighten whatever uses the unit next.
        if (glCaps.texEnvCombine)
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 1.0f);
        GL_TexEnv(GL_MODULATE);
        if (unit > 0) {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
        }
    }
    // Coordinate arrays on units that were not bound are also switched off. The bounds keep GL
    // from being asked for a unit that it does not have.
    for (int unit = r_worldUnitsTouched; unit < 8 && unit < glCaps.textureUnits; unit++) {
        GL_SetTextureUnit(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    r_worldUnitsTouched = 0;
    // Unit 0 is selected last, so callers find it active.
    GL_SetTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
}

// The combiner of the active unit: RGB = texture op previous, alpha = previous.
static void R_World_Combine(GLenum op, float scale)
{
    // On unit 0 "previous" is the vertex colour, and on unit 1 the result of unit 0. The scale
    // multiplies RGB after op and the result is clamped to 1.
    GL_TexEnv(GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, (GLint)op);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, scale);
}

// The detail factors add source times destination to itself, giving twice the product. A detail
// value of 0.5 therefore leaves the colour as it was, lower values darken it and higher ones
// brighten it.
enum {
    WORLD_STATE = GLS_OPAQUE | 0x20000000, // depth writes, alpha above r_alpharef
    DETAIL_STATE = 0x33,                   // dst colour, src colour
};

// Belongs to the view that the back end is drawing, so it is meant to be asked for during a draw.
static const float *R_World_Light()
{
    return rb.ExecutingView()->lightPosition;
}

static const float *R_World_Ambient()
{
    return rb.ExecutingView()->lightAmbient;
}

// A reference, so it sees handles that are loaded or freed later.
static const worldPrograms_t &wp = r_worldPrograms;

// The detail maps modulated over the decal pass; the high class also keeps the alpha test on.
static void R_World_DetailPass(uint32_t state, uint32_t vp)
{
    // Draws the terrain a second time over the colours of an earlier pass. The three detail maps
    // are on units 0 to 2 and the layer map on 3, as the ground textures are in the decal pass.
    GL_State(state);
    R_World_TexCoords(0, TC_ST);
    R_World_Positions(false);
    for (int i = 0; i < 3; i++)
        R_World_BindTexture(i, r_world.detailMaps[i]);
    R_World_BindUnit(3, r_world.layerMap);
    R_BindVertexProgram4(vp, r_world.layerVector, nullptr, nullptr, nullptr);
    R_BindFragmentProgram(wp.fpDetail, nullptr, nullptr);
    R_World_DrawTerrain();
    R_UnbindFragmentProgram(wp.fpDetail);
    R_UnbindVertexProgram(vp);
    R_World_EndPass();
}

static void R_World_HighDetailPass() { R_World_DetailPass(DETAIL_STATE | 0x20000000, wp.vpDetail); }
static void R_World_MidDetailPass() { R_World_DetailPass(DETAIL_STATE, wp.vpDetail1); }

// High class.

static void R_World_HighDecal(bool lightmap)
{
    // The first pass, which writes depth; a detail pass may follow. Ground textures are on units 0
    // to 2, the layer map on 3 and the lightmap, if used, on 4. Units, programs and parameters
    // have to change together.
    GL_State(WORLD_STATE);
    R_World_TexCoords(0, TC_ST);
    R_World_Positions(true);
    for (int i = 0; i < 3; i++)
        R_World_BindTexture(i, r_world.textures[i]);
    R_World_BindUnit(3, r_world.layerMap);
    uint32_t vp = lightmap ? wp.vpDecalLightmap : wp.vpDecal, fp = lightmap ? wp.fpDecalLightmap : wp.fpDecal;
    if (lightmap)
        R_World_BindUnit(4, r_lightmapTexture);
    // The fourth parameter is the lightmap's transform, passed only when the lightmap program is
    // bound.
    R_BindVertexProgram4(vp, R_World_Light(), R_World_Ambient(), r_world.layerVector,
                         lightmap ? r_lightmapState.local : nullptr);
    R_BindFragmentProgram(fp, nullptr, nullptr);
    R_World_DrawTerrain();
    R_UnbindFragmentProgram(fp);
    R_UnbindVertexProgram(vp);
    R_World_EndPass();
}

// Ground and detail in one pass: ground textures on units 0 to 2, detail maps on 3 to 5, the layer
// map on 6 and the lightmap on 7. With the lightmap it fills eight units.
static void R_World_HighDecalDetail(bool lightmap)
{
    GL_State(WORLD_STATE);
    R_World_TexCoords(0, TC_ST);
    R_World_Positions(true);
    for (int i = 0; i < 3; i++) {
        R_World_BindTexture(i, r_world.textures[i]);
        R_World_BindTexture(3 + i, r_world.detailMaps[i]);
    }
    R_World_BindUnit(6, r_world.layerMap);
    if (lightmap)
        R_World_BindUnit(7, r_lightmapTexture);
    uint32_t vp = lightmap ? wp.vpDecalDetailLightmap : wp.vpDecalDetail;
    uint32_t fp = lightmap ? wp.fpDecalDetailLightmap : wp.fpDecalDetail;
    R_BindVertexProgram4(vp, R_World_Light(), R_World_Ambient(), r_world.layerVector,
                         lightmap ? r_lightmapState.local : nullptr);
    R_BindFragmentProgram(fp, nullptr, nullptr);
    R_World_DrawTerrain();
    R_UnbindFragmentProgram(fp);
    R_UnbindVertexProgram(vp);
    R_World_EndPass();
}

static void HighEnd_Render_Decal() { R_World_HighDecal(false); }
static void HighEnd_Render_DecalLightmap() { R_World_HighDecal(true); }
static void HighEnd_Render_DecalDetail_1Pass() { R_World_HighDecalDetail(false); }
static void HighEnd_Render_DecalLightmapDetail_1Pass() { R_World_HighDecalDetail(true); }
// The decal pass has to come first, since the detail pass multiplies what is already in the frame.
static void HighEnd_Render_DecalDetail_2Pass()
{
    R_World_HighDecal(false);
    R_World_HighDetailPass();
}
static void HighEnd_Render_DecalLightmapDetail_2Pass()
{
    R_World_HighDecal(true);
    R_World_HighDetailPass();
}

// Medium class.

static void R_World_MidDecal(bool vertexLit)
{
    // Both variants share fpDecal and differ in the vertex program. The lit one needs normals,
    // light and ambient and takes the layer vector third; the other takes it first.
    GL_State(WORLD_STATE);
    R_World_TexCoords(0, TC_ST);
    R_World_Positions(vertexLit);
    for (int i = 0; i < 3; i++)
        R_World_BindTexture(i, r_world.textures[i]);
    R_World_BindUnit(3, r_world.layerMap);
    uint32_t vp = vertexLit ? wp.vpVertexLitDecal1 : wp.vpDecal1;
    if (vertexLit)
        R_BindVertexProgram3(vp, R_World_Light(), R_World_Ambient(), r_world.layerVector);
    else
        R_BindVertexProgram4(vp, r_world.layerVector, nullptr, nullptr, nullptr);
    R_BindFragmentProgram(wp.fpDecal, nullptr, nullptr);
    R_World_DrawTerrain();
    R_UnbindFragmentProgram(wp.fpDecal);
    R_UnbindVertexProgram(vp);
    R_World_EndPass();
}

// Adds the lightmap to the vertex light and multiplies the frame by the sum. It needs a decal pass
// before it, and that pass is the unlit one, or the light would count twice.
static void R_World_MidLightmapPass()
{
    GL_State(GLS_MODULATE);
    // No coordinate array is on; the vertex program is given r_lightmapState.local in its place.
    R_World_TexCoords(0, TC_NONE);
    R_World_Positions(true);
    R_World_BindUnit(0, r_lightmapTexture);
    R_World_Combine(GL_ADD, 1.0f);
    R_BindVertexProgram3(wp.vpVertexLitLightmap1, R_World_Light(), R_World_Ambient(), r_lightmapState.local);
    R_World_DrawTerrain();
    R_UnbindVertexProgram(wp.vpVertexLitLightmap1);
    R_World_EndPass();
}

static void MidEnd_Render_DecalVertexLit() { R_World_MidDecal(true); }
static void MidEnd_Render_DecalVertexLitDetail_2Pass()
{
    R_World_MidDecal(true);
    R_World_MidDetailPass();
}
static void MidEnd_Render_DecalVertexLitLightmap_2Pass()
{
    R_World_MidDecal(false);
    R_World_MidLightmapPass();
}
// Base, detail, then light. The latter two both multiply the frame.
static void MidEnd_Render_DecalVertexLitLightmapDetail_3Pass()
{
    R_World_MidDecal(false);
    R_World_MidDetailPass();
    R_World_MidLightmapPass();
}

// Low class: the default layer's ground texture and detail map.

static const re_texture_t *R_World_LowGround()
{
    return r_world.textures[r_world.defaultLayer];
}

// Without the vertex program the texture is multiplied by the current colour, which R_World_Render
// sets through R_SetDiffuseColor.
static void R_World_LowDecal(bool vertexLit)
{
    GL_State(GLS_OPAQUE);
    R_World_TexCoords(0, TC_ST);
    R_World_Positions(vertexLit);
    R_World_BindTexture(0, R_World_LowGround());
    GL_TexEnv(GL_MODULATE);
    if (vertexLit)
        R_BindVertexProgram2(wp.vpVertexLit, R_World_Light(), R_World_Ambient());
    R_World_DrawTerrain();
    if (vertexLit)
        R_UnbindVertexProgram(wp.vpVertexLit);
    R_World_EndPass();
}

// Unit 0 adds the lightmap to the vertex colour and unit 1 multiplies by the ground texture. A
// lightmap of 0.4 and a light of 0.3 over ground of 0.5 give 0.7 * 0.5 = 0.35. The sum must come
// first, so the lightmap has to be on unit 0.
static void R_World_LowLightmap(bool vertexLit)
{
    GL_State(GLS_OPAQUE);
    // The lit program is given the lightmap's transform; without it the records' grid coordinates
    // serve.
    R_World_TexCoords(0, vertexLit ? TC_NONE : TC_GRID);
    R_World_BindUnit(0, r_lightmapTexture);
    R_World_Combine(GL_ADD, 1.0f);
    R_World_TexCoords(1, TC_ST);
    R_World_BindTexture(1, R_World_LowGround());
    R_World_Combine(GL_MODULATE, 1.0f);
    R_World_Positions(vertexLit);
    if (vertexLit)
        R_BindVertexProgram3(wp.vpVertexLitLightmap, R_World_Light(), R_World_Ambient(), r_lightmapState.local);
    R_World_DrawTerrain();
    if (vertexLit)
        R_UnbindVertexProgram(wp.vpVertexLitLightmap);
    R_World_EndPass();
}

// Repeats the detail map four times as often as the ground texture, which shares its coordinates.
// Acts on the active unit's matrix stack, so R_World_RestoreTextureMatrix has to run with the same
// unit active. Modelview mode is restored because R_World_DrawTerrain and others work on that
// matrix.
static void R_World_ScaledTextureMatrix()
{
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glScalef(4, 4, 1);
    glMatrixMode(GL_MODELVIEW);
}

static void R_World_RestoreTextureMatrix()
{
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

static void R_World_LowDetailPass()
{
    GL_State(DETAIL_STATE);
    // White, so that the current colour does not darken the detail map. R_SetDiffuseColor puts the
    // usual colour back at the end.
    glColor4f(1, 1, 1, 1);
    R_World_TexCoords(0, TC_ST);
    R_World_Positions(false);
    R_World_BindTexture(0, r_world.detailMaps[r_world.defaultLayer]);
    GL_TexEnv(GL_MODULATE);
    R_World_ScaledTextureMatrix();
    R_World_DrawTerrain();
    // Selects the unit whose matrix was pushed before it is popped.
    GL_SetTextureUnit(0);
    R_World_RestoreTextureMatrix();
    R_World_EndPass();
    R_SetDiffuseColor();
}

static void R_World_LowDetail1Pass(bool vertexLit)
{
    GL_State(GLS_OPAQUE);
    R_World_TexCoords(0, TC_ST);
    R_World_BindTexture(0, R_World_LowGround());
    GL_TexEnv(GL_MODULATE);
    R_World_TexCoords(1, TC_ST);
    R_World_BindTexture(1, r_world.detailMaps[r_world.defaultLayer]);
    // The scale of 2 gives what the blend of the two-pass form gives: a detail value of 0.5
    // becomes 1 and changes nothing.
    R_World_Combine(GL_MODULATE, 2.0f);
    // Unit 1 is still active from binding the detail map, so only its matrix is scaled and the
    // ground texture keeps its own repeat.
    R_World_ScaledTextureMatrix();
    R_World_Positions(vertexLit);
    if (vertexLit)
        R_BindVertexProgram2(wp.vpVertexLitDetail, R_World_Light(), R_World_Ambient());
    R_World_DrawTerrain();
    if (vertexLit)
        R_UnbindVertexProgram(wp.vpVertexLitDetail);
    // Goes back to unit 1, where the matrix was pushed, before the pop.
    GL_SetTextureUnit(1);
    R_World_RestoreTextureMatrix();
    R_World_EndPass();
}

static void LowEnd_Render_DecalVertexLit_1Pass() { R_World_LowDecal(true); }
static void LowEnd_Render_Decal_1Pass() { R_World_LowDecal(false); }
static void LowEnd_Render_DecalVertexLitLightmap_1Pass() { R_World_LowLightmap(true); }
static void LowEnd_Render_DecalLightmap_1Pass() { R_World_LowLightmap(false); }
static void LowEnd_Render_DecalDetail_2Pass()
{
    R_World_LowDecal(false);
    R_World_LowDetailPass();
}
static void LowEnd_Render_DecalDetail_1Pass() { R_World_LowDetail1Pass(false); }
static void LowEnd_Render_DecalVertexLitDetail_2Pass()
{
    R_World_LowDecal(true);
    R_World_LowDetailPass();
}
static void LowEnd_Render_DecalVertexLitDetail_1Pass() { R_World_LowDetail1Pass(true); }
static void LowEnd_Render_DecalVertexLitLightmapDetail_2Pass()
{
    R_World_LowLightmap(true);
    R_World_LowDetailPass();
}
static void LowEnd_Render_DecalLightmapDetail_2Pass()
{
    R_World_LowLightmap(false);
    R_World_LowDetailPass();
}

// The name is what r_worldRenderTechnique shows; a null render means that nothing is drawn.
struct worldTechnique_t {
    const char *name;
    void (*render)();
};

// Makes the name out of the function's own name, so renaming a function also changes the cvar's
// text.
#define TECH(f) {#f, f}
// The position in each table is the number that R_World_ChooseTechnique returns. An entry added or
// moved has to be matched there.
static const worldTechnique_t worldHighTechniques[] = {
    {"None", nullptr},
    TECH(HighEnd_Render_Decal),
    TECH(HighEnd_Render_DecalLightmap),
    TECH(HighEnd_Render_DecalDetail_1Pass),
    TECH(HighEnd_Render_DecalLightmapDetail_1Pass),
    TECH(HighEnd_Render_DecalDetail_2Pass),
    TECH(HighEnd_Render_DecalLightmapDetail_2Pass),
};
static const worldTechnique_t worldMediumTechniques[] = {
    {"None", nullptr},
    TECH(MidEnd_Render_DecalVertexLit),
    TECH(MidEnd_Render_DecalVertexLitDetail_2Pass),
    TECH(MidEnd_Render_DecalVertexLitLightmap_2Pass),
    TECH(MidEnd_Render_DecalVertexLitLightmapDetail_3Pass),
};
static const worldTechnique_t worldLowTechniques[] = {
    {"None", nullptr},
    TECH(LowEnd_Render_DecalVertexLit_1Pass),
    TECH(LowEnd_Render_Decal_1Pass),
    TECH(LowEnd_Render_DecalVertexLitLightmap_1Pass),
    TECH(LowEnd_Render_DecalLightmap_1Pass),
    TECH(LowEnd_Render_DecalDetail_2Pass),
    TECH(LowEnd_Render_DecalDetail_1Pass),
    TECH(LowEnd_Render_DecalVertexLitDetail_2Pass),
    TECH(LowEnd_Render_DecalVertexLitDetail_1Pass),
    TECH(LowEnd_Render_DecalVertexLitLightmapDetail_2Pass),
    TECH(LowEnd_Render_DecalLightmapDetail_2Pass),
};
#undef TECH

static const worldTechnique_t *R_World_Techniques(int hwClass, int *count)
{
    if (hwClass == HWCLASS_HIGH) {
        *count = COUNT(worldHighTechniques);
        return worldHighTechniques;
    }
    if (hwClass == HWCLASS_MEDIUM) {
        *count = COUNT(worldMediumTechniques);
        return worldMediumTechniques;
    }
    *count = COUNT(worldLowTechniques);
    // A class that is neither high nor medium gets the low table.
    return worldLowTechniques;
}

const char *R_World_TechniqueName(int hwClass, int technique)
{
    int count;
    const worldTechnique_t *table = R_World_Techniques(hwClass, &count);
    // A number outside the table gives "None", so callers need not know its length.
    return technique >= 0 && technique < count ? table[technique].name : "None";
}

// Works from its arguments alone and touches no renderer state. Only the high class can set
// failed; the low class steps down to a plainer technique when a program is absent.
int R_World_ChooseTechnique(int hwClass, const worldChoice_t &c, bool *failed)
{
    *failed = false;
    if (hwClass == HWCLASS_HIGH) {
        int t;
        bool loaded;
        if (!c.detail) {
            t = c.lightmap ? 2 : 1;
            loaded = c.lightmap ? c.decalLightmap : c.decal;
        } else if (c.singlePass) {
            t = c.lightmap ? 4 : 3;
            loaded = c.lightmap ? c.decalDetailLightmap : c.decalDetail;
        } else {
            t = c.lightmap ? 6 : 5;
            // Two passes need both pairs of programs, the base pass's and the detail pass's.
            loaded = (c.lightmap ? c.decalLightmap : c.decal) && c.detailPass;
        }
        // Index 0 is "None", whose render function is null.
        if (!loaded) {
            *failed = true;
            return 0;
        }
        return t;
    }
    if (hwClass == HWCLASS_MEDIUM)
        return c.lightmap ? (c.detail ? 4 : 3) : (c.detail ? 2 : 1);
    // The lightmap needs the add combiner and a second unit, so without them the low class draws
    // as if there were no lightmap.
    const bool lightmap = c.lightmap && c.combine;
    if (c.detail) {
        if (lightmap)
            return c.vpLitLightmap ? 9 : 10;
        // The combiner does detail in one pass, otherwise it takes two. With detail, a combiner
        // and no lit detail program the result is 6, LowEnd_Render_DecalDetail_1Pass.
        if (c.combine)
            return c.vpLitDetail ? 8 : 6;
        return c.vpLit ? 7 : 5;
    }
    if (lightmap)
        return c.vpLitLightmap ? 3 : 4;
    return c.vpLit ? 1 : 2;
}

// Gathers the current cvars, textures and programs, picks a technique and publishes its name. Must
// run again when one of those changes, because the result is kept.
void R_World_SelectTechnique()
{
    re_world_t &w = r_world;
    w.worldFailed = false;
    w.pfnRenderWorld = nullptr;
    const int hwClass = r_hwClass;
    worldChoice_t c;
    memset(&c, 0, sizeof(c));
    c.lightmap = !R_NoLightmap();
    if (r_detailTextures->integer) {
        // The low class draws only the default layer, so one detail map is enough. The others
        // blend three layers and need all three maps.
        if (hwClass == HWCLASS_LOW)
            c.detail = w.detailMaps[w.defaultLayer] != nullptr;
        else
            c.detail = w.detailMaps[0] && w.detailMaps[1] && w.detailMaps[2];
    }
    c.singlePass = r_forceSinglePassShaders->integer != 0;
    // The techniques that depend on this use units 0 and 1.
    c.combine = glCaps.texEnvCombine && glCaps.textureUnits >= 2;
    c.decal = wp.vpDecal && wp.fpDecal;
    c.decalLightmap = wp.vpDecalLightmap && wp.fpDecalLightmap;
    c.detailPass = wp.vpDetail && wp.fpDetail;
    c.decalDetail = wp.vpDecalDetail && wp.fpDecalDetail;
    c.decalDetailLightmap = wp.vpDecalDetailLightmap && wp.fpDecalDetailLightmap;
    c.vpLit = glCaps.vertexProgram && wp.vpVertexLit;
    c.vpLitLightmap = glCaps.vertexProgram && wp.vpVertexLitLightmap;
    c.vpLitDetail = glCaps.vertexProgram && wp.vpVertexLitDetail;
    bool failed = false;
    int t = R_World_ChooseTechnique(hwClass, c, &failed);
    int count;
    const worldTechnique_t *table = R_World_Techniques(hwClass, &count);
    // On failure t is 0 and the pointer becomes null, so worldFailed is what tells a failure from
    // a choice not yet made.
    w.pfnRenderWorld = table[t].render;
    w.worldFailed = failed;
    ri.Cvar_ForceSet("r_worldRenderTechnique", table[t].name);
    if (failed)
        ri.Con_Printf("^3Error in world technique: shaders not loaded\n");
}

void R_World_DrawMeshAux()
{
    if (r_showtris->integer) {
        GL_SetTextureUnit(0);
        GL_BindTexture2D(R_GetTextureFrame(&r_whiteTexture));
        GL_State(GLS_OPAQUE | 0x1000);
        // Puts the lines at the very front of the depth range, so the terrain does not hide them.
        // The full range is restored below.
        glDepthRange(0, 0);
        R_World_TexCoords(0, TC_NONE);
        R_World_Positions(false);
        R_World_DrawTerrain();
        if (r_world.hasWater)
            R_World_DrawWater();
        GL_State(GLS_OPAQUE);
        glDepthRange(0, 1);
        // Turns unit 0's coordinate array back on, which TC_NONE had switched off.
        R_World_EndPass();
        GL_CheckError("R_World_DrawMeshAux");
    }
    if (r_showTBN->integer) {
        GL_State(0);
        GL_SetTextureUnit(0);
        GL_BindTexture2D(R_GetTextureFrame(&r_whiteTexture));
        glColor3f(0, 0, r_gammaState.overbrightScale);
        const int total = r_world.terrainVertices + r_world.waterVertices;
        glBegin(GL_LINES);
        for (int i = 0; i < total; i++) {
            const worldVertex_t &v = r_world.vertices[i];
            // Terrain is drawn under the centre translation, water as stored.
            float dx = i < r_world.terrainVertices ? r_world.centre[0] : 0;
            float dy = i < r_world.terrainVertices ? r_world.centre[1] : 0;
            glVertex3f(v.position[0] + dx, v.position[1] + dy, v.position[2]);
            glVertex3f(v.position[0] + dx + 10 * v.normal[0], v.position[1] + dy + 10 * v.normal[1],
                       v.position[2] + 10 * v.normal[2]);
        }
        glEnd();
        // Undoes the blue set for the lines.
        R_SetDiffuseColor();
        GL_CheckError("R_World_DrawMeshAux");
    }
}

void R_World_Render()
{
    // The sky is drawn even when the landscape is switched off or not loaded.
    R_RenderSky();
    if (!r_drawWorld->integer || !r_world.loaded || !r_world.textures[0] || !r_world.textures[1] ||
        !r_world.textures[2])
        return;
    // Chooses on the first draw after a load. After a failure worldFailed stops the attempt, and
    // its message, from being repeated every frame.
    if (!r_world.pfnRenderWorld) {
        if (r_world.worldFailed)
            return;
        R_World_SelectTechnique();
        if (!r_world.pfnRenderWorld)
            return;
    }
    // Bound before the technique runs, as its array pointers and strip offsets refer to these
    // buffers. Where buffers are unsupported both names are 0.
    GL_SetBuffers(r_world.vertexBuffer, r_world.indexBuffer);
    R_SetDiffuseColor();
    r_world.pfnRenderWorld();
    GL_CheckError("pfnRenderWorld");
    R_World_DrawMeshAux();
    GL_SetBuffers(0, 0);
    GL_CheckError("R_World_Render");
}

// Lays down the terrain with positions alone: no texture, coordinates or program. The GL state
// found on entry is put back at the end.
void R_World_RenderWorldToDepthBuffer()
{
    if (!r_drawWorld->integer || !r_world.loaded)
        return;
    const uint32_t state = GL_GetState();
    GL_State(GLS_OPAQUE | 0x100000);
    GL_SetTextureUnit(0);
    glDisable(GL_TEXTURE_2D);
    GL_SetBuffers(r_world.vertexBuffer, r_world.indexBuffer);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    R_World_Positions(false);
    R_World_DrawTerrain();
    // Unit 0 is expected to have its coordinate array on between draws.
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GL_SetBuffers(0, 0);
    glEnable(GL_TEXTURE_2D);
    GL_State(state);
    GL_CheckError("R_World_RenderWorldToDepthBuffer");
}

// The shadow projection: the terrain's centre-relative positions as 3-component texture
// coordinates on units 0..units-1, under the shadow maps' texture matrices.
void R_World_DrawTerrainPositions(int units)
{
    if (!r_world.loaded)
        return;
    if (glCaps.vertexBufferObject)
        GL_SetBuffers(r_world.vertexBuffer, r_world.indexBuffer);
    const char *positions = R_World_ArrayBase() + offsetof(worldVertex_t, position);
    // All units read the same positions and differ only in their texture matrices, which the
    // caller sets beforehand.
    for (int u = 0; u < units; u++) {
        GL_SetTextureUnit(u);
        glTexCoordPointer(3, GL_FLOAT, sizeof(worldVertex_t), positions);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    R_World_Positions(false);
    R_World_DrawTerrain();
    // Unit 0 is left out, because its array stays on for the rest of the renderer.
    for (int u = units - 1; u > 0; u--) {
        GL_SetTextureUnit(u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    GL_SetTextureUnit(0);
    // Unit 0 goes back to two-component s, t. This happens while the buffer is still bound, so the
    // null base remains valid; the binding itself stays in place on return.
    glTexCoordPointer(2, GL_FLOAT, sizeof(worldVertex_t), R_World_ArrayBase() + offsetof(worldVertex_t, st));
}
