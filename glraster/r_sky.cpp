// The sky: ".k2s" loading, the box, stars and sprites, the cube map, the luminary and its flare.
#include "r_sky.h"
#include "filesystem.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_edicts.h"
#include "r_frame.h"
#include "r_main.h"
#include "r_math.h"
#include "r_model.h"
#include "r_textures.h"
#include "worlddesc.h"
#include <GL/gl.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// Loads a sky with its textures and draws it, then adds the sun or moon and the lens flare.
// RE_RegisterSky releases the previous sky's textures, has R_Sky_LoadFile check the file and fill
// the arrays in r_sky, and hands a valid cube map to the model code. R_RenderSky draws from those
// arrays, rewriting the sprite quads in place just before GL reads the same memory. The counts in
// r_sky.header say how much of the arrays is valid, so header and arrays are cleared together. The
// luminary textures are kept apart and outlive a change of sky.
re_sky_t r_sky;

unsigned R_EnvironmentCubeMap()
{
    if (!glCaps.cubeMap)
        return 0;
    // The normalisation cube map is made with the programs, after start-up.
    return r_sky.cubeMap ? r_sky.cubeMap->frames[0] : gl_normalizationCubemap;
}

static const char *const r_starNames[SKY_STAR_GROUPS] = {"star", "star2", "star3"};
// Texture pixels to half the quad's size in sky units: a 64 pixel wide "star" reaches 64 x 0.025 =
// 1.6 to each side of its centre.
static const float r_starScale[SKY_STAR_GROUPS] = {0.025f, 0.05f, 0.05f};

// Floats per record; a quad is 4 vertices of 9 floats. The loader's sizes (28, 144 and 20 bytes)
// and the strides in R_RenderSky (28 and 36) are the same layouts written as literals and must
// change with these.
enum {
    SKY_POINT_FLOATS = 7,
    SKY_QUAD_FLOATS = 36,
    SKY_TWINKLE_FLOATS = 5,
};

// Takes the address of the owner's pointer so that it can null it, which makes a second release
// harmless.
static void R_Sky_ReleaseTexture(re_texture_t **texture)
{
    re_texture_t *t = *texture;
    if (!t)
        return;
    // The GL names go before the array that holds them. A record can lack frames, as when
    // RE_RegisterSky rejects a cube map.
    if (t->frames) {
        glDeleteTextures(t->frameCount, t->frames);
        ri.Mem_Free(t->frames);
    }
    ri.Mem_FreeString(&t->name);
    ri.Mem_Free(t);
    *texture = nullptr;
}

// A texture record of its own, or null when the file does not load.
static re_texture_t *R_Sky_LoadTexture(const char *name, int flags)
{
    re_texture_t *t = (re_texture_t *)ri.Mem_Alloc(sizeof(re_texture_t));
    // Zeroed so that a field the loader does not set reads as null or 0, which
    // R_Sky_ReleaseTexture relies on for frames.
    memset(t, 0, sizeof(*t));
    if (!R_LoadTexture(name, t, flags, nullptr, nullptr)) {
        ri.Mem_Free(t);
        return nullptr;
    }
    return t;
}

// The model code has to let go of the pointer before the record behind it is freed.
static void R_Sky_ForgetCubeMap()
{
    Mod_SetSkyCubemap(nullptr);
    R_Sky_ReleaseTexture(&r_sky.cubeMap);
}

// Leaves the counts in the header alone, so the caller must zero the header as well:
// R_Sky_UpdateSprites walks header.sprites and indexes the arrays without a null test.
static void R_Sky_FreeArrays()
{
    ri.Mem_Free(r_sky.points);
    ri.Mem_Free(r_sky.quads);
    ri.Mem_Free(r_sky.twinkle);
    r_sky.points = r_sky.quads = r_sky.twinkle = nullptr;
    r_sky.spriteTotal = 0;
}

// Overwrites the pointers without releasing them, so a loaded sky has to go through R_Sky_Free
// first.
void R_Sky_Init()
{
    r_sky.cubeMap = nullptr;
    r_sky.boxTexture = nullptr;
    r_sky.spriteTotal = 0;
}

// Zeroing the header also sets version to 0, which R_RenderSky takes as no sky loaded. Sun, moon
// and lens stay until R_Sky_FreeLuminaries.
void R_Sky_Free()
{
    R_Sky_ForgetCubeMap();
    R_Sky_ReleaseTexture(&r_sky.boxTexture);
    for (int g = 0; g < SKY_STAR_GROUPS; g++)
        R_Sky_ReleaseTexture(&r_sky.stars[g]);
    R_Sky_FreeArrays();
    memset(&r_sky.header, 0, sizeof(r_sky.header));
}

// The pointers become null, so the next RE_RegisterSky loads these textures again.
void R_Sky_FreeLuminaries()
{
    R_Sky_ReleaseTexture(&r_sky.sun);
    R_Sky_ReleaseTexture(&r_sky.moon);
    R_Sky_ReleaseTexture(&r_sky.lens);
}

// Built byte by byte, so neither the host's byte order nor the odd header offsets (253, 257)
// matter: 01 02 00 00 gives 513. The unsigned casts keep the shift by 24 clear of the sign bit.
static int32_t R_Sky_I32(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// Reads count little-endian floats; false when the file ends first.
static bool R_Sky_ReadFloats(FsFile *f, float *out, int64_t count)
{
    // Works in pieces of at most 64 floats, 256 bytes, on the stack. A count of 0 reads nothing
    // and succeeds, which a star group without sprites needs.
    uint8_t buf[4 * 64];
    while (count > 0) {
        const int n = count > 64 ? 64 : (int)count;
        if (FS_ReadFile(f, buf, n * 4) != n * 4)
            return false;
        for (int i = 0; i < n; i++) {
            const uint32_t u = (uint32_t)R_Sky_I32(buf + i * 4);
            // Copies the bit pattern; a cast would convert the integer's value instead.
            memcpy(&out[i], &u, 4);
        }
        out += n;
        count -= n;
    }
    return true;
}

// Reads in file order: the header, 768 bytes of box vertices, the point stars, then for each group
// its quads followed by its twinkle records. Every failure leaves the header zeroed, so a
// half-read sky is not drawn. The caller must already have released the box and star textures,
// because their pointers are overwritten here.
static bool R_Sky_LoadFile(const char *name)
{
    memset(&r_sky.header, 0, sizeof(r_sky.header));
    R_Sky_FreeArrays();
    char path[256];
    snprintf(path, sizeof(path), "sky/%s.k2s", name);
    FsFile *f = FS_OpenFile(path, FS_MODE_READ);
    if (!f) {
        ri.Con_Printf("^3Cannot load sky: \"%s\"\n", path);
        return false;
    }
    ri.Con_Printf("Loading: \"%s\"\n", path);

    // Stays -1 when the seek fails, and the size check below then refuses the file.
    int64_t fileSize = -1;
    if (FS_SeekFile(f, 0, FS_SEEK_END) == 0)
        fileSize = FS_TellFile(f);
    FS_SeekFile(f, 0, FS_SEEK_SET);

    uint8_t h[SKY_HEADER_SIZE];
    re_skyheader_t &hd = r_sky.header;
    if (FS_ReadFile(f, h, sizeof(h)) != (int)sizeof(h) || memcmp(h, "K2SH", 4) != 0) {
        FS_CloseFile(f);
        memset(&hd, 0, sizeof(hd));
        ri.Con_Printf("^3Bad header in sky: \"%s\"\n", path);
        return false;
    }
    memcpy(hd.magic, h, 4);
    hd.version = h[4];
    if (hd.version != 1) {
        FS_CloseFile(f);
        memset(&hd, 0, sizeof(hd));
        ri.Con_Printf("^3Bad version number in sky: \"%s\"\n", path);
        return false;
    }
    // The name fills 128 bytes from offset 125, so the counts start at 253 and the last one ends
    // at 257 + 3 x 4 = 269, the header size. The final byte is forced to zero because the file may
    // not terminate the name.
    memcpy(hd.boxTexture, h + 125, sizeof(hd.boxTexture));
    hd.boxTexture[sizeof(hd.boxTexture) - 1] = 0;
    hd.pointStars = R_Sky_I32(h + 253);
    // Summed in 64 bits so that three large counts cannot wrap before they are checked.
    int64_t total = 0;
    for (int g = 0; g < SKY_STAR_GROUPS; g++) {
        hd.sprites[g] = R_Sky_I32(h + 257 + g * 4);
        total += hd.sprites[g];
    }
    // Every count must be non-negative and its records inside the file.
    bool counts = hd.pointStars >= 0 && hd.sprites[0] >= 0 && hd.sprites[1] >= 0 && hd.sprites[2] >= 0;
    // 768 is 24 box vertices of 32 bytes. With 100 point stars and 10 sprites the file needs 269 +
    // 768 + 2800 + 1640 = 5477 bytes; a longer file is accepted. The INT_MAX limit keeps the quad
    // allocation and the int spriteTotal in range.
    const int64_t need = SKY_HEADER_SIZE + 768 + (int64_t)hd.pointStars * 28 + total * (144 + 20);
    if (!counts || fileSize < 0 || need > fileSize || total > INT_MAX / 144) {
        FS_CloseFile(f);
        memset(&hd, 0, sizeof(hd));
        ri.Con_Printf("^3Bad header in sky: \"%s\"\n", path);
        return false;
    }

    bool ok = R_Sky_ReadFloats(f, &r_sky.box[0][0], SKY_BOX_VERTICES * 8);
    if (ok && hd.pointStars > 0) {
        r_sky.points = (float *)ri.Mem_Alloc((unsigned)hd.pointStars * 28);
        ok = R_Sky_ReadFloats(f, r_sky.points, (int64_t)hd.pointStars * SKY_POINT_FLOATS);
    }
    if (ok && total > 0) {
        r_sky.spriteTotal = (int)total;
        r_sky.quads = (float *)ri.Mem_Alloc((unsigned)total * 144);
        r_sky.twinkle = (float *)ri.Mem_Alloc((unsigned)total * 20);
        // Counted in sprites, not floats. The file alternates quads and twinkle records by group,
        // while memory keeps each kind in one array. With groups of 2, 3 and 1, the second group
        // starts at quad float 72 and twinkle float 10.
        int first = 0;
        for (int g = 0; ok && g < SKY_STAR_GROUPS; g++) {
            ok = R_Sky_ReadFloats(f, r_sky.quads + (size_t)first * SKY_QUAD_FLOATS,
                                  (int64_t)hd.sprites[g] * SKY_QUAD_FLOATS) &&
                 R_Sky_ReadFloats(f, r_sky.twinkle + (size_t)first * SKY_TWINKLE_FLOATS,
                                  (int64_t)hd.sprites[g] * SKY_TWINKLE_FLOATS);
            first += hd.sprites[g];
        }
    }
    if (!ok) {
        FS_CloseFile(f);
        R_Sky_FreeArrays();
        memset(&hd, 0, sizeof(hd));
        ri.Con_Printf("^3Bad header in sky: \"%s\"\n", path);
        return false;
    }

    // A box texture that is missing or unusable does not fail the load, since the box can be drawn
    // from its vertex colours.
    if (hd.boxTexture[0]) {
        r_sky.boxTexture = R_Sky_LoadTexture(hd.boxTexture, TEX_CLAMP);
        // One frame per face, or the box keeps its vertex colours.
        if (r_sky.boxTexture && r_sky.boxTexture->frameCount != 6) {
            ri.Con_Printf("^3Sky box texture \"%s\" needs 6 frames\n", hd.boxTexture);
            R_Sky_ReleaseTexture(&r_sky.boxTexture);
        }
    }
    // A group whose texture does not load keeps a null pointer, and R_RenderSky skips it.
    for (int g = 0; g < SKY_STAR_GROUPS; g++)
        if (hd.sprites[g] > 0)
            r_sky.stars[g] = R_Sky_LoadTexture(r_starNames[g], TEX_CLAMP | TEX_MIPMAP);
    FS_CloseFile(f);
    return true;
}

// The old textures go first, so a failed load does not fall back on the previous sky.
bool RE_RegisterSky(const char *name)
{
    R_Sky_ForgetCubeMap();
    R_Sky_ReleaseTexture(&r_sky.boxTexture);
    for (int g = 0; g < SKY_STAR_GROUPS; g++)
        R_Sky_ReleaseTexture(&r_sky.stars[g]);
    r_sky.noSky = false;
    r_sky.spriteTotal = 0;

    // Loaded once and before the name is tested, so even a call without a sky name provides the
    // luminaries.
    if (!r_sky.sun)
        r_sky.sun = R_Sky_LoadTexture("sun", TEX_NO_COMPRESSION | TEX_CLAMP);
    if (!r_sky.moon)
        r_sky.moon = R_Sky_LoadTexture("moon", TEX_CLAMP);
    if (!r_sky.lens)
        r_sky.lens = R_Sky_LoadTexture("sun_lens", TEX_CLAMP);

    if (!name || !R_Sky_LoadFile(name)) {
        r_sky.noSky = true;
        return false;
    }
    if (!glCaps.cubeMap)
        return true;
    char path[256];
    snprintf(path, sizeof(path), "sky/%s.k2t", name);
    // The cube map is optional: a sky without one loaded well; a broken one is a failure.
    if (!FS_FileExists(path))
        return true;
    r_sky.cubeMap = R_Sky_LoadTexture(path, TEX_PATH | TEX_CUBEMAP);
    // A file that loads but is no cube map is dropped here and then reported as a failure.
    if (r_sky.cubeMap && (!r_sky.cubeMap->cubeMap || !r_sky.cubeMap->frames)) {
        R_Sky_ReleaseTexture(&r_sky.cubeMap);
    }
    // noSky stays false, so the box and stars are still drawn although the call returns false.
    if (!r_sky.cubeMap)
        return false;
    Mod_SetSkyCubemap(r_sky.cubeMap);
    return true;
}

void R_Sky_PointStarRanges(int count, bool rotating, int first[3], int counts[3])
{
    if (count < 0)
        count = 0;
    if (!rotating) {
        first[0] = 0, counts[0] = count;
        first[1] = first[2] = count;
        counts[1] = counts[2] = 0;
        return;
    }
    const int third = count / 3;
    first[0] = 0;
    first[1] = third;
    // Doubled in 64 bits, as twice a large count would overflow an int. A count of 100 gives
    // starts 0, 33 and 66 with 33 stars each, so the ranges never overlap or pass the end.
    first[2] = (int)((2LL * count) / 3);
    counts[0] = counts[1] = counts[2] = third;
}

// The factor swings between 0.6 and 1.0, so a sprite dims but does not go out; at time 0 it is
// 0.8.
float R_Sky_TwinkleAlpha(float time, float frequency, float brightness)
{
    return (sinf(time * frequency) * 0.2f + 0.8f) * brightness;
}

// Rewrites the sprites' alpha and corners to face the camera (right and up in sky space).
static void R_Sky_UpdateSprites(float time, const float right[3], const float up[3])
{
    int first = 0;
    for (int g = 0; g < SKY_STAR_GROUPS; g++) {
        // Without a texture the size is 0 and the corners collapse onto the centre; the array
        // positions of later groups are unaffected.
        const re_texture_t *t = r_sky.stars[g];
        const float w = (t ? t->width : 0) * r_starScale[g];
        const float h = (t ? t->height : 0) * r_starScale[g];
        for (int i = first; i < first + r_sky.header.sprites[g]; i++) {
            const float *tw = r_sky.twinkle + (size_t)i * SKY_TWINKLE_FLOATS;
            float *q = r_sky.quads + (size_t)i * SKY_QUAD_FLOATS;
            const float alpha = R_Sky_TwinkleAlpha(time, tw[1], tw[0]);
            // Signs along up and right for the corners: upper left, upper right, lower right,
            // lower left. The offsets are half sizes, so the quad spans twice w and h.
            static const float su[4] = {1, 1, -1, -1}, sr[4] = {-1, 1, 1, -1};
            for (int v = 0; v < 4; v++) {
                // Only alpha (float 3) and position (floats 6 to 8) change; the colour and texture
                // coordinates from the file stay.
                float *p = q + v * 9;
                p[3] = alpha;
                for (int k = 0; k < 3; k++)
                    p[6 + k] = tw[2 + k] + up[k] * h * su[v] + right[k] * w * sr[v];
            }
        }
        first += r_sky.header.sprites[g];
    }
}

void R_RenderSky()
{
    if (r_sky.noSky || r_nosky->integer || !r_sky.header.version)
        return;
    const re_view_t *view = rb.ExecutingView();
    GL_State(0);
    // The pointers below are client memory; with a vertex buffer bound, GL would take them as
    // offsets into it.
    GL_SetBuffers(0, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(r_camera.skyMatrix);
    // Read back after the multiplication, so it holds the view and the sky's own rotation
    // together. GL stores columns first, which makes a row every fourth element.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Rows of the rotation: the camera's right and up in sky space.
    const float right[3] = {m[0], m[4], m[8]}, up[3] = {m[1], m[5], m[9]};
    R_Sky_UpdateSprites(view->time, right, up);

    GL_SetTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // A box vertex is 32 bytes: colour at float 0, texture coordinates at 3, position at 5.
    glColorPointer(3, GL_FLOAT, 32, &r_sky.box[0][0]);
    glVertexPointer(3, GL_FLOAT, 32, &r_sky.box[0][5]);
    if (r_sky.boxTexture) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 32, &r_sky.box[0][3]);
        // The faces have separate textures, so each needs its own bind and draw.
        for (int face = 0; face < 6; face++) {
            GL_BindTexture2D(r_sky.boxTexture->frames[face]);
            glDrawArrays(GL_QUADS, face * 4, 4);
            r_frame.drawCalls++;
        }
    } else {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDrawArrays(GL_QUADS, 0, SKY_BOX_VERTICES);
        r_frame.drawCalls++;
        // Both branches must leave texturing and the coordinate array on, because the sprites
        // below use them.
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    r_frame.polygons += 6;

    // Stars and sprites are blended additively onto the box, so they have to follow it.
    GL_State(0x10000000 | GLS_ADDITIVE);
    if (r_sky.header.pointStars > 0 && r_sky.points) {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glColorPointer(4, GL_FLOAT, 28, r_sky.points);
        glVertexPointer(3, GL_FLOAT, 28, r_sky.points + 4);
        const bool rotating = r_worldDesc && fabsf(r_worldDesc->skyRotation[0]) > 0.001f;
        int first[3], counts[3];
        // Without rotation the first range holds all the stars and the other two draws are
        // skipped.
        R_Sky_PointStarRanges(r_sky.header.pointStars, rotating, first, counts);
        glDrawArrays(GL_POINTS, first[0], counts[0]);
        r_frame.drawCalls++;
        if (rotating) {
            const float a = r_worldDesc->skyAngle[0];
            glPushMatrix();
            glRotatef(a * -0.7f, 1, 0, 0);
            glDrawArrays(GL_POINTS, first[1], counts[1]);
            // Applied on top of the -0.7 turn, so the third range ends at +0.7 of the angle: for
            // 10 degrees the ranges stand at 0, -7 and +7.
            glRotatef(a * 1.4f, 1, 0, 0);
            glDrawArrays(GL_POINTS, first[2], counts[2]);
            glPopMatrix();
            r_frame.drawCalls += 2;
        }
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    if (r_sky.spriteTotal > 0 && r_sky.quads) {
        glColorPointer(4, GL_FLOAT, 36, r_sky.quads);
        glTexCoordPointer(2, GL_FLOAT, 36, r_sky.quads + 4);
        glVertexPointer(3, GL_FLOAT, 36, r_sky.quads + 6);
        int first = 0;
        for (int g = 0; g < SKY_STAR_GROUPS; g++) {
            const int n = r_sky.header.sprites[g];
            if (n > 0 && r_sky.stars[g]) {
                R_BindTexture(r_sky.stars[g]);
                // Both branches draw the same vertices from the same arrays; this one passes them
                // one at a time.
                if (r_batchMode->integer < 1) {
                    glBegin(GL_QUADS);
                    for (int v = first * 4; v < (first + n) * 4; v++)
                        glArrayElement(v);
                    glEnd();
                } else {
                    glDrawArrays(GL_QUADS, first * 4, n * 4);
                }
                r_frame.drawCalls++;
                r_frame.polygons += n;
            }
            // Advances past skipped groups too, or the next group would draw the wrong sprites.
            first += n;
        }
    }
    glDisableClientState(GL_COLOR_ARRAY);
    // The current colour is undefined after drawing with a colour array, so it is set again.
    glColor4f(1, 1, 1, 1);

    if (r_showtris->integer) {
        GL_State(GLS_WIREFRAME);
        // A zero depth range puts the outlines in front of the scene; the full range is restored
        // below.
        glDepthRange(0, 0);
        R_BindTexture(&r_whiteTexture);
        glVertexPointer(3, GL_FLOAT, 32, &r_sky.box[0][5]);
        glDrawArrays(GL_QUADS, 0, SKY_BOX_VERTICES);
        if (r_sky.header.sprites[0] > 0 && r_sky.quads) {
            glVertexPointer(3, GL_FLOAT, 36, r_sky.quads + 6);
            glDrawArrays(GL_QUADS, 0, r_sky.header.sprites[0] * 4);
        }
        glDepthRange(0, 1);
    }
    glPopMatrix();
    GL_CheckError("R_RenderSky");
}

void R_DrawLuminary(const float position[3])
{
    float p[3];
    R_TransformPoint(position, r_camera.skyMatrix, p);
    // Any other type, or no world description, gives the moon.
    const bool sun = r_worldDesc && r_worldDesc->luminaryType == 1;
    const re_texture_t *t = sun ? r_sky.sun : r_sky.moon;
    const re_view_t *view = rb.View();
    const float rgba[4] = {view->lightLuminary[0], view->lightLuminary[1], view->lightLuminary[2], 1};
    if (t) {
        const float size = sun ? 10.0f : 4.0f, scale[2] = {size, size};
        cRenderBatch *b = RB_Get3DBatch();
        // The bloom pass is meant for this sprite alone, so the pass goes back to main right after
        // it is queued.
        b->SetPass(BATCH_PASS_MAIN | BATCH_PASS_BLOOM);
        R_DrawSpriteBatch(t, p, nullptr, scale, rgba, 0x22, -1);
        b->SetPass(BATCH_PASS_MAIN);
    }
    // Uses the transformed position, and does not depend on the sun's own texture having loaded.
    if (sun)
        R_DrawLensFlare(p, rgba, 1);
}

float R_LensFlareAlpha(const float position[3], const float origin[3], const float forward[3], float intensity)
{
    float d[3] = {position[0] - origin[0], position[1] - origin[1], position[2] - origin[2]};
    const float len = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A source at the camera has no direction, and the division below would be by zero.
    if (len <= 0)
        return 0;
    // Cosine of the angle off the view direction, for a unit forward vector. It is squared below,
    // so a source 60 degrees off centre gives 0.5 x 0.5 = 0.25 of full strength; one behind the
    // camera gives 0.
    const float c = (d[0] * forward[0] + d[1] * forward[1] + d[2] * forward[2]) / len;
    if (c <= 0.001f)
        return 0;
    const float lens = r_lensFlareAlpha ? fminf(r_lensFlareAlpha->value, 1.0f) : 1.0f;
    const float alpha = c * c * lens * intensity;
    // Faint and negative results become exactly 0, which the caller tests for.
    return alpha <= 0.001f ? 0 : alpha;
}

// s is half the side length and angle is in degrees about the centre (x, y); a size of 360 covers
// 720 units.
static void R_FlareQuad(cRenderBatch *b, const float rgba[4], float x, float y, float s, float angle)
{
    static const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    static const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const float c = cosf(angle * (float)M_PI / 180.0f), sn = sinf(angle * (float)M_PI / 180.0f);
    b->Begin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        const float cx = corner[i][0] * s, cy = corner[i][1] * s;
        b->Color4fv(rgba);
        b->TexCoord2fv(st[i]);
        b->Vertex2f(x + cx * c - cy * sn, y + cx * sn + cy * c);
    }
    b->End();
}

void R_DrawLensFlare(const float position[3], const float colour[3], float intensity)
{
    const float alpha = R_LensFlareAlpha(position, r_camera.origin, r_camera.forward, intensity);
    if (alpha <= 0 || !r_sky.lens)
        return;
    float x, y;
    if (!RE_WorldToScreen(position, &x, &y))
        return;
    // Measured from the other edge of the screen from here on, to suit the 2D batch.
    y = glConfig.height - y;
    // From the source to the screen centre. Factor 0 is the source, 1 the centre, and negative
    // factors lie on the far side of the source: at width 1600 and x = 200, dx is 600, so 0.25
    // gives 350 and -0.8 gives -280.
    const float dx = glConfig.width * 0.5f - x, dy = glConfig.height * 0.5f - y;
    cRenderBatch *b = RB_Get2DBatch();
    b->SetState(GLS_ADDITIVE);
    const float rgba[4] = {colour[0], colour[1], colour[2], alpha};
    const re_texture_t *t = r_sky.lens;
    b->SetTexture(t->frames[0]);
    // Only the glare turns with the camera's third angle; the ghosts below are drawn unturned.
    R_FlareQuad(b, rgba, x, y, 360, r_camera.angles[2]);
    static const float factor[7] = {-0.8f, -0.6f, 0.25f, 0.45f, 0.6f, 0.85f, 1.0f};
    static const float size[7] = {80, 220, 128, 128, 160, 128, 200};
    // Without the eight frames the glare alone is drawn.
    if (t->frameCount < 8)
        return;
    for (int i = 0; i < 7; i++) {
        b->SetTexture(t->frames[i + 1]);
        R_FlareQuad(b, rgba, x + dx * factor[i], y + dy * factor[i], size[i], 0);
    }
}
