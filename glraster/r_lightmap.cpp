// Level lightmaps: the light list, reading the stored lightmap or building it from the lights
// and the height map, writing it, and its upload.
#include "r_lightmap.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_gamma.h"
#include "r_main.h"
#include "r_model.h"
#include "r_textures.h"
#include "r_world.h"
#include <GL/glu.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Turns a level's point lights and height map into one RGBA texture seen from above. RE_AddLight
// fills the list in r_lightmapState, then R_LoadLevelLightmap either reads the stored image or has
// R_BuildLightmap sum the lights into RGB, put water depth into alpha and write the result out.
// Both paths end in R_UploadLightmap, and the pixels stay in memory so that a rebuild can reuse
// them. A build reads r_world and the light list, so the landscape and its lights must be in place
// before the load.
re_lightmap_t r_lightmapState;
unsigned r_lightmapTexture;

enum { LIGHTMAP_MAX_SIZE = 512 };

// Stores x and y relative to the landscape centre at the time of the call, so the centre must be
// set first; z stays a world height. The origin and colour are copied, and the node belongs to the
// list until R_FreeLights.
void RE_AddLight(const float origin[3], float radius, const uint8_t rgb[3])
{
    float centre[2];
    R_World_GetCentre(centre);
    re_light_t *light = (re_light_t *)ri.Mem_Alloc(sizeof(re_light_t));
    light->x = origin[0] - centre[0];
    light->y = origin[1] - centre[1];
    light->z = origin[2];
    light->radius = radius;
    light->r = rgb[0];
    light->g = rgb[1];
    light->b = rgb[2];
    light->next = r_lightmapState.lights;
    r_lightmapState.lights = light;
}

void R_FreeLights()
{
    while (re_light_t *light = r_lightmapState.lights) {
        // The head moves on before the node is freed, so the list never points at freed memory and
        // ends up null, ready for the next level.
        r_lightmapState.lights = light->next;
        ri.Mem_Free(light);
    }
}

// Maps the landscape's extent to 0..1 on each axis. With halfX 1000 and centreX 200, world[0] is
// 0.0005 and world[1] is 0.4: x = -800 gives s = 0 and x = 1200 gives s = 1.
void R_SetLightmapTransform(float halfX, float halfY, float centreX, float centreY)
{
    re_lightmap_t &lm = r_lightmapState;
    lm.world[0] = 1.0f / (2 * halfX);
    lm.world[1] = (halfX - centreX) / (2 * halfX);
    lm.world[2] = 1.0f / (2 * halfY);
    lm.world[3] = (halfY - centreY) / (2 * halfY);
    lm.local[0] = lm.world[0];
    lm.local[1] = 0.5f;
    lm.local[2] = lm.world[2];
    lm.local[3] = 0.5f;
    // Models light from the same map by their world positions.
    Mod_SetLightmapVector(lm.world);
}

// A map read from its file also counts as unusable when the level added no lights.
bool R_NoLightmap()
{
    return !r_lightmapState.lights || r_lightmap->integer == 0 || !r_lightmapTexture;
}

// Subtracts what the upload counted, so it must run while memory, width and height still describe
// that upload. The light list is left alone; R_FreeLights handles it.
void R_FreeLightmap()
{
    re_lightmap_t &lm = r_lightmapState;
    if (r_lightmapTexture) {
        glDeleteTextures(1, &r_lightmapTexture);
        r_lightmapTexture = 0;
        r_textureCounters.levelBytes -= lm.memory;
        r_textureCounters.levelTexels -= lm.width * lm.height;
    }
    lm.memory = 0;
    ri.Mem_FreeString(&lm.name);
    ri.Mem_FreeString(&lm.heightmapName);
    if (lm.pixels)
        ri.Mem_Free(lm.pixels);
    lm.pixels = nullptr;
}

// A map one texel wide still has its one texel at coordinate 0.
static float R_Span(int texels)
{
    return texels > 1 ? (float)(texels - 1) : 1.0f;
}

// Adds one light to the RGB of the texels around it and leaves alpha untouched. Since it only
// adds, the caller clears the pixels before the first light.
void R_PutLightIntoLightmap(const re_light_t *light, uint8_t *pixels)
{
    const re_lightmap_t &lm = r_lightmapState;
    const int w = lm.width, h = lm.height;
    const float sx = 1.0f / (2 * r_world.halfX), sy = 1.0f / (2 * r_world.halfY);
    const float fx = (sx * light->x + 0.5f) * (float)(w - 1), fy = (sy * light->y + 0.5f) * (float)(h - 1);
    // Compared before the truncation: a far light must not wrap into the map.
    if (!(fx > -1.0f && fx < (float)w && fy > -1.0f && fy < (float)h)) {
        ri.Con_Printf("^3R_PutLightIntoLightmap: light outside world at (%.3f, %.3f, %.3f)\n", light->x, light->y,
                      light->z);
        return;
    }
    const int px = (int)fx, py = (int)fy; // truncation: -0.5 is texel 0
    // The negated test also drops a NaN radius, which would otherwise reach the integer
    // conversions below.
    if (!(light->radius > 0.0f))
        return;
    const float rxf = light->radius / (2 * r_world.halfX) * (float)w;
    const float ryf = light->radius / (2 * r_world.halfY) * (float)h;
    // Radius in texels, capped at the map size before the conversion to int so that a huge radius
    // cannot overflow. Radius 256 on a landscape 8192 wide with 512 texels gives 16; under one
    // texel it gives 0 and the light adds nothing.
    const int rx = rxf < (float)w ? (int)rxf : w, ry = ryf < (float)h ? (int)ryf : h;
    const uint8_t colour[3] = {light->r, light->g, light->b};
    // A texel's world x depends on its column alone: worked out once a column, not once a texel.
    const int i0 = px - rx < 0 ? 0 : px - rx, i1 = px + rx > w ? w : px + rx;
    std::vector<float> columnX(i1 > i0 ? (size_t)(i1 - i0) : 0);
    // Inverse of the fx mapping above: column 0 lies at -halfX and column w - 1 at +halfX,
    // relative to the centre like the light itself.
    for (int i = i0; i < i1; i++)
        columnX[(size_t)(i - i0)] = ((float)i / R_Span(w) - 0.5f) / sx;
    for (int j = py - ry; j < py + ry; j++) {
        if (j < 0 || j >= h)
            continue;
        const float rowY = ((float)j / R_Span(h) - 0.5f) / sy;
        for (int i = i0; i < i1; i++) {
            float p[3] = {columnX[(size_t)(i - i0)], rowY, 0};
            float dx = p[0] - light->x, dy = p[1] - light->y;
            // The corners of the square lie beyond the radius on the plane alone, and the height
            // only adds to the distance: they get nothing, without the terrain look-up.
            float flat = dx * dx + dy * dy;
            if (sqrtf(flat) >= light->radius)
                continue;
            p[2] = R_World_GetHeight(p);
            float dz = p[2] - light->z;
            float d = sqrtf(flat + dz * dz);
            float f = 1.0f - d / light->radius;
            // Clamped before the squaring, which would turn a negative value positive and light
            // texels beyond the radius.
            if (f < 0)
                f = 0;
            // Squared falloff: at half the radius f is 0.5, then 0.25, so a colour value of 200
            // adds 50.
            f *= f;
            uint8_t *texel = pixels + ((size_t)j * w + i) * 4;
            for (int k = 0; k < 3; k++) {
                int v = (int)((float)colour[k] * f + (float)texel[k]);
                // Overlapping lights saturate at 255 instead of wrapping round to dark.
                texel[k] = (uint8_t)(v > 255 ? 255 : v);
            }
        }
    }
}

void R_PutHeightmapIntoLightmap()
{
    re_lightmap_t &lm = r_lightmapState;
    const size_t count = (size_t)lm.width * lm.height;
    // Alpha starts at 255, the deepest value, and stays so if the height map cannot be loaded or
    // has the wrong format.
    for (size_t p = 0; p < count; p++)
        lm.pixels[p * 4 + 3] = 255;
    int w = 0, h = 0, bpp = 0;
    uint8_t *map = nullptr;
    if (!R_LoadTextureImage(lm.heightmapName, &w, &h, &bpp, TEX_NO_GAMMA, &map))
        return;
    if (bpp != 1 || w != lm.width || h != lm.height) {
        ri.Con_Printf("^3Bad heightmap format (%dx%dx%d), must be %dx%dx1\n", w, h, bpp, lm.width, lm.height);
        ri.Mem_Free(map);
        return;
    }
    const float low = r_world.lowestHeight, range = r_world.highestHeight - r_world.lowestHeight;
    const float water = r_world.highestWater, depth = r_world.waterDepthRange;
    // The depth byte is a function of the height byte alone: 256 of them, not one a texel.
    uint8_t depthOf[256];
    // Alpha runs from 0 at or above the water level to 255 at full depth. With low -100, range
    // 200, water 0 and depth 100, height byte 0 is -100 and gives 255, while byte 255 is +100,
    // goes negative and is clamped to 0.
    for (int v = 0; v < 256; v++) {
        float height = low + (float)v / 255.0f * range;
        float a;
        if (depth == 0.0f)
            a = 0; // the water lies at the lowest terrain: nothing is under it
        else
            a = (water - height) / depth * 255.0f;
        a = a < 0 ? 0 : a > 255 ? 255 : a;
        depthOf[v] = (uint8_t)a;
    }
    for (size_t p = 0; p < count; p++)
        lm.pixels[p * 4 + 3] = depthOf[map[p]];
    ri.Mem_Free(map);
}

void R_BuildLightmap()
{
    re_lightmap_t &lm = r_lightmapState;
    memset(lm.pixels, 0, (size_t)lm.width * lm.height * 4);
    for (const re_light_t *light = lm.lights; light; light = light->next)
        R_PutLightIntoLightmap(light, lm.pixels);
    R_PutHeightmapIntoLightmap();
    // Written before the correction below, because reading the file applies it; storing corrected
    // pixels would apply it twice.
    R_WriteLightmap(lm.name, lm.width, lm.height, lm.pixels);
    // In memory as a read of the file would give it.
    R_CorrectImage(lm.pixels, lm.width, lm.height, 4, false);
}

static bool R_ReadLightmapFile()
{
    re_lightmap_t &lm = r_lightmapState;
    int w = 0, h = 0, bpp = 0;
    uint8_t *image = nullptr;
    if (!R_LoadTextureImage(lm.name, &w, &h, &bpp, TEX_MIPMAP | TEX_CLAMP, &image))
        return false;
    // The writer stores RGBA only; anything else is built anew.
    if (bpp != 4) {
        ri.Con_Printf("^3Bad lightmap format (%dx%dx%d), must be RGBA\n", w, h, bpp);
        ri.Mem_Free(image);
        return false;
    }
    // The buffer holds lm.width * lm.height texels, so an image larger on either axis is scaled to
    // that size. A smaller one is copied as it is and the map takes its size: a 256x256 file turns
    // a 512 map into a 256 one, and later rebuilds keep 256.
    if (w > lm.width || h > lm.height) {
        R_ScaleImage(w, h, GL_RGBA, lm.width, lm.height, image, lm.pixels);
    } else {
        lm.width = w;
        lm.height = h;
        memcpy(lm.pixels, image, (size_t)w * h * 4);
    }
    ri.Mem_Free(image);
    return true;
}

// The first call creates the texture, picks its format and sets its filters; a rebuild reuses all
// of that and only replaces the image.
void R_UploadLightmap()
{
    re_lightmap_t &lm = r_lightmapState;
    if (!r_lightmapTexture) {
        glGenTextures(1, &r_lightmapTexture);
        GL_BindTexture2D(r_lightmapTexture);
        if (r_textureCompression->integer != 0 && glCaps.textureCompression)
            lm.internalFormat = GL_COMPRESSED_RGBA_ARB;
        else if (r_textureBpp->integer == 16)
            lm.internalFormat = GL_RGBA4;
        else if (r_textureBpp->integer == 32)
            lm.internalFormat = GL_RGBA8;
        else
            lm.internalFormat = 4;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        int anisotropy = GL_TextureAnisotropy();
        if (anisotropy > 0)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
        // Texels are counted once, at creation, since a rebuild keeps the size.
        r_textureCounters.levelTexels += lm.width * lm.height;
    } else {
        GL_BindTexture2D(r_lightmapTexture);
    }
    // Takes off the previous upload's bytes, 0 after R_FreeLightmap, so that a rebuild is not
    // counted twice.
    r_textureCounters.levelBytes -= lm.memory;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, (GLint)lm.internalFormat, lm.width, lm.height, GL_RGBA, GL_UNSIGNED_BYTE,
                      lm.pixels);
    lm.memory = lm.width * lm.height * 4;
    if (lm.internalFormat == GL_COMPRESSED_RGBA_ARB) {
        GLint compressed = 0, size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &compressed);
        // The generic compressed format is only a request and the driver may store the image
        // uncompressed, so the real size is asked for only when compression took place.
        if (compressed) {
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
            lm.memory = size;
        }
    }
    r_textureCounters.levelBytes += lm.memory;
    GL_CheckError("R_UploadLightmap");
}

void R_LoadLevelLightmap(const char *landscapeName)
{
    re_lightmap_t &lm = r_lightmapState;
    char name[256];
    snprintf(name, sizeof(name), "levels/%s_lm", landscapeName);
    // Must come before the names and sizes are overwritten: freeing needs the old ones.
    if (r_lightmapTexture || lm.pixels)
        R_FreeLightmap();
    lm.name = ri.Mem_CopyString(name);
    snprintf(name, sizeof(name), "levels/%s_hm", landscapeName);
    lm.heightmapName = ri.Mem_CopyString(name);

    // r_maxTextureSize of 0 or less sets no limit, as for every texture.
    int size = r_maxTextureSize->integer;
    if (size <= 0 || size > LIGHTMAP_MAX_SIZE)
        size = LIGHTMAP_MAX_SIZE;
    lm.width = lm.height = size;
    lm.pixels = (uint8_t *)ri.Mem_Alloc((unsigned)(size * size * 4));
    if (!R_ReadLightmapFile())
        R_BuildLightmap();
    R_UploadLightmap();
}

void R_RebuildLightmap_f()
{
    const re_lightmap_t &lm = r_lightmapState;
    // The console command can be given with no level loaded; then there is nothing to rebuild.
    if (!lm.name || !lm.heightmapName || !lm.pixels)
        return;
    ri.Con_Printf("Rebuilding lightmap, please wait...\n");
    R_BuildLightmap();
    R_UploadLightmap();
    ri.Con_Printf("Done\n");
}
