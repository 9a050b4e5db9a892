// The level's water: the technique choice, the techniques of each class and the surf level.
// The mesh is the landscape's (terrain vertices first, then the water's).
#include "r_water.h"
#include "gl_extensions.h"
#include "gl_state.h"
#include "r_backend.h"
#include "r_frame.h"
#include "r_lightmap.h"
#include "r_main.h"
#include "r_programs.h"
#include "r_sky.h"
#include "r_textures.h"
#include "r_world.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <cstddef>

// Draws the level's water with one of ten techniques, chosen from the hardware class, the settings
// and what GL supports. R_World_SelectWaterTechnique stores the chosen function in
// r_world.pfnRenderWater, and R_World_RenderWater binds the landscape's buffers, sets the diffuse
// colour and calls it. A technique sets its blend state, arrays and texture units, draws the same
// triangles in one to three passes and finishes with R_Water_EndPass. The binding helpers record
// the highest unit in r_waterUnits, which tells R_Water_EndPass how many units to reset.
float r_surfLevel = 1.0f;
static int r_waterTechnique;
static int r_waterUnits; // texture units the technique enabled

// Tries the richest technique first and falls through to simpler ones. On the high class, water 1
// with surf and a lightmap gives WATER_BUMPENV_SURF, and water 2 its specular form; without a
// lightmap the surf is dropped. A water value of 0 does not turn water off here, it only leads to
// the low techniques.
int R_Water_ChooseTechnique(int hwClass, const waterChoice_t &c)
{
    // A technique that samples the environment map needs one.
    if (hwClass != HWCLASS_LOW && c.water != 0 && !c.combinersOnly && c.cubeMap) {
        if (hwClass == HWCLASS_HIGH) {
            if (c.surf && c.lightmap)
                return c.water < 2 ? WATER_BUMPENV_SURF : WATER_BUMPENV_SURF_SPECULAR;
            return c.water < 2 ? WATER_BUMPENV : WATER_BUMPENV_SPECULAR;
        }
        if (hwClass == HWCLASS_MEDIUM)
            return c.water < 2 ? WATER_MEDIUM : WATER_MEDIUM_SPECULAR;
    }
    // The low program is "WaterEnv" where cube maps are supported, else "Water"; each reads
    // the parameters of its own technique only, so "WaterEnv" without an environment map to
    // sample leaves the water to the fixed-function techniques.
    if (c.vertexProgram && c.lowProgram) {
        if (!c.cubeMapSupport)
            return WATER_LOW_PROGRAM;
        if (c.cubeMap && c.combine)
            return WATER_LOW_ENV;
    }
    return c.combine ? WATER_LOW_LIGHTMAP : WATER_LOW_FLAT;
}

const char *R_Water_TechniqueName(int technique)
{
    // The order has to match the technique values, as does the function table in
    // R_World_SelectWaterTechnique.
    static const char *const names[] = {"none",   "BumpEnv",         "BumpEnvSpecular", "BumpEnvSurf",
                                        "BumpEnvSurfSpecular", "Medium", "MediumSpecular", "LowEnv",
                                        "LowProgram", "LowLightmap", "LowFlat"};
    return technique >= 0 && technique <= WATER_LOW_FLAT ? names[technique] : "none";
}

int R_Water_CurrentTechnique()
{
    return r_waterTechnique;
}

// Computes the surf program's vector and moves r_surfLevel on by frameTime, so a second call in a
// frame would advance it twice. While |sin(a)| grows, the level drops at 1.5 a second to 0.33;
// while it shrinks, the level climbs at 0.5 a second to 1. One such phase lasts about 2.4 seconds,
// enough to reach either end. At time 0, k is 0.2 and out is 0.2, 0.8, 0.8 * level, 0.
void R_Water_SurfVector(float time, float frameTime, float out[4])
{
    const float a = time * 0.65f;
    if (sinf(2 * a) > 0)
        r_surfLevel = fmaxf(r_surfLevel - frameTime * 1.5f, 0.33f);
    else
        r_surfLevel = fminf(r_surfLevel + frameTime * 0.5f, 1.0f);
    const float k = fabsf(sinf(a)) * 0.8f + 0.2f;
    out[0] = k;
    out[1] = 1 - k;
    out[2] = r_surfLevel * (1 - k);
    out[3] = 0;
}

// Arrays and units over the landscape's records.

static const char *R_Water_Base()
{
    // With a vertex buffer bound, GL reads array pointers as offsets into it, so the base is null;
    // otherwise it is the array in memory. This relies on R_World_RenderWater having bound the
    // buffer already.
    return glCaps.vertexBufferObject && r_world.vertexBuffer ? nullptr : (const char *)r_world.vertices;
}

static void R_Water_Coords(int unit, bool grid)
{
    // The unit is left active. The grid pair addresses the lightmap, the st pair the water
    // textures.
    GL_SetTextureUnit(unit);
    const size_t offset = grid ? offsetof(worldVertex_t, grid) : offsetof(worldVertex_t, st);
    glTexCoordPointer(2, GL_FLOAT, sizeof(worldVertex_t), R_Water_Base() + offset);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

static void R_Water_Positions()
{
    glVertexPointer(3, GL_FLOAT, sizeof(worldVertex_t), R_Water_Base() + offsetof(worldVertex_t, position));
    glEnableClientState(GL_VERTEX_ARRAY);
}

static void R_Water_Bind2D(int unit, unsigned name)
{
    GL_SetTextureUnit(unit);
    glEnable(GL_TEXTURE_2D);
    GL_BindTexture2D(name);
    // Keeps the highest unit plus one, not a count: binding units 0 and 3 gives 4, and
    // R_Water_EndPass then also visits 1 and 2.
    if (unit + 1 > r_waterUnits)
        r_waterUnits = unit + 1;
}

static void R_Water_BindTexture(int unit, const re_texture_t *t)
{
    // A missing water texture draws as none bound.
    R_Water_Bind2D(unit, t ? R_GetTextureFrame(t) : 0);
}

static void R_Water_BindCube(int unit)
{
    GL_SetTextureUnit(unit);
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    GL_BindTextureCube(R_EnvironmentCubeMap());
    if (unit + 1 > r_waterUnits)
        r_waterUnits = unit + 1;
}

// Texture units off above 0, MODULATE back, unit 0 with its coordinates, the diffuse colour.
static void R_Water_EndPass()
{
    // Counts down so that unit 0 comes last. The cube-map target is switched off on each unit, as
    // it would take precedence over a 2D texture there. The colour is set again because the
    // techniques change it.
    for (int unit = r_waterUnits - 1; unit >= 0; unit--) {
        GL_SetTextureUnit(unit);
        if (glCaps.cubeMap)
            glDisable(GL_TEXTURE_CUBE_MAP_ARB);
        GL_TexEnv(GL_MODULATE);
        if (unit > 0) {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
        }
    }
    r_waterUnits = 0;
    GL_SetTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    R_SetDiffuseColor();
}

// The per-frame vectors the programs take.
struct waterVectors_t {
    float camera[4], light[4], water[4], colour[4], lightmap[4], luminary[4];
};

static void R_Water_Vectors(waterVectors_t *v)
{
    const re_view_t *view = rb.ExecutingView();
    for (int k = 0; k < 3; k++) {
        v->camera[k] = view->origin[k];
        v->light[k] = view->lightPosition[k];
        v->water[k] = view->waterOffset[k];
        v->colour[k] = view->waterColor[k];
        v->luminary[k] = view->lightLuminary[k];
    }
    v->camera[3] = 1;
    v->light[3] = 1;
    // The fourth components carry extra values: the time here, the water's alpha in the colour.
    v->water[3] = view->time;
    v->colour[3] = view->waterAlpha;
    v->luminary[3] = 1;
    for (int k = 0; k < 4; k++)
        v->lightmap[k] = r_lightmapState.world[k];
}

static void R_Water_HighUnits(bool surf)
{
    // The units stay set up for the specular pass too, so R_Water_EndPass must wait until both are
    // drawn. Only unit 0 is given a coordinate array.
    R_Water_BindTexture(0, r_world.waterTextures[0]);
    R_Water_Coords(0, false);
    R_Water_BindTexture(1, r_world.waterTextures[1]);
    R_Water_Bind2D(2, r_lightmapTexture);
    R_Water_BindCube(3);
    if (surf)
        R_Water_BindTexture(4, r_noiseTexture);
    R_Water_Positions();
}

static void R_Water_HighSpecular(uint32_t vp, uint32_t fp, const waterVectors_t &v)
{
    // Draws the same triangles again and adds the highlight to the base pass. The vertex vectors
    // start with the light, unlike those of the base pass.
    GL_State(GLS_ADDITIVE);
    glColor4fv(v.luminary);
    R_BindVertexProgram4(vp, v.light, v.camera, v.water, v.lightmap);
    R_BindFragmentProgram(fp, v.colour, nullptr);
    R_World_DrawWater();
    R_UnbindFragmentProgram(fp);
    R_UnbindVertexProgram(vp);
}

static void R_Water_High(bool surf, bool specular)
{
    waterVectors_t v;
    R_Water_Vectors(&v);
    const worldPrograms_t &p = r_worldPrograms;
    GL_State(GLS_ALPHA);
    R_Water_HighUnits(surf);
    const uint32_t vp = surf ? p.vpWaterBumpEnvSurf : p.vpWaterBumpEnv;
    const uint32_t fp = surf ? p.fpWaterBumpEnvSurf : p.fpWaterBumpEnv;
    float surfVector[4];
    // The vector is filled only for surf; otherwise the fragment program gets null in its place.
    if (surf)
        R_Water_SurfVector(v.water[3], r_frame.frameTime, surfVector);
    R_BindVertexProgram3(vp, v.camera, v.water, v.lightmap);
    R_BindFragmentProgram(fp, v.colour, surf ? surfVector : nullptr);
    R_World_DrawWater();
    R_UnbindFragmentProgram(fp);
    R_UnbindVertexProgram(vp);
    if (specular) {
        if (surf)
            R_Water_HighSpecular(p.vpWaterBumpEnvSurfSpecular, p.fpWaterBumpEnvSurfSpecular, v);
        else
            R_Water_HighSpecular(p.vpWaterBumpEnvSpecular, p.fpWaterBumpEnvSpecular, v);
    }
    R_Water_EndPass();
}

static void R_Water_BumpEnv() { R_Water_High(false, false); }
static void R_Water_BumpEnvSpecular() { R_Water_High(false, true); }
static void R_Water_BumpEnvSurf() { R_Water_High(true, false); }
static void R_Water_BumpEnvSurfSpecular() { R_Water_High(true, true); }

// The lightmap's alpha (the water depth) into the frame's alpha, then the water blended by it.
static void R_Water_Medium(bool specular)
{
    waterVectors_t v;
    R_Water_Vectors(&v);
    const worldPrograms_t &p = r_worldPrograms;
    R_Water_Positions();
    // Without a lightmap this pass is skipped, and the blending below uses whatever alpha the
    // frame already holds.
    if (r_lightmapTexture) {
        GL_State(0);
        R_Water_Bind2D(0, r_lightmapTexture);
        R_Water_Coords(0, true);
        glColor4f(1, 1, 1, r_wateralpha->value);
        // Only alpha is written, so the picture stays as it is. With the texture modulating the
        // colour, a lightmap alpha of 0.5 and r_wateralpha of 0.8 store 0.4.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        R_World_DrawWater();
        // Alpha writes go off so that the passes below cannot overwrite the value they blend by.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glEnable(GL_DEPTH_TEST);
    }
    // With a stored alpha of 0.4, the result is 40 percent water and 60 percent of what lies
    // behind it.
    GL_State(0x87); // dst alpha, 1 - dst alpha
    R_Water_BindTexture(0, r_world.waterTextures[0]);
    R_Water_Coords(0, false);
    R_Water_BindCube(3);
    // The alpha pass set its own colour, so the diffuse one is put back before the water is drawn.
    R_SetDiffuseColor();
    R_BindVertexProgram2(p.vpWaterBumpEnv1, v.camera, v.water);
    R_BindFragmentProgram(p.fpWaterBumpEnv1, v.colour, nullptr);
    R_World_DrawWater();
    R_UnbindFragmentProgram(p.fpWaterBumpEnv1);
    R_UnbindVertexProgram(p.vpWaterBumpEnv1);
    if (specular) {
        // The highlight is scaled by the stored alpha and added, so it fades out with the water at
        // the shore.
        GL_State(0x27); // dst alpha, one
        glColor4fv(v.luminary);
        R_BindVertexProgram3(p.vpWaterSpecular, v.light, v.camera, v.water);
        R_BindFragmentProgram(p.fpWaterSpecular, v.colour, nullptr);
        R_World_DrawWater();
        R_UnbindFragmentProgram(p.fpWaterSpecular);
        R_UnbindVertexProgram(p.vpWaterSpecular);
    }
    R_Water_EndPass();
}

static void R_Water_MediumPlain() { R_Water_Medium(false); }
static void R_Water_MediumSpecular() { R_Water_Medium(true); }

// Unit 0: the lightmap; its alpha times the given alpha source is the water's alpha.
static void R_Water_LightmapUnit(GLenum alphaSource)
{
    R_Water_Bind2D(0, r_lightmapTexture ? r_lightmapTexture : R_GetTextureFrame(&r_whiteTexture));
    R_Water_Coords(0, true);
    // The colour passes through from the vertices untouched; only the texture's alpha is used. A
    // lightmap alpha of 0.5 times a source alpha of 0.8 gives 0.4. These calls act on unit 0,
    // which the binding above left active.
    GL_TexEnv(GL_COMBINE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PRIMARY_COLOR_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, alphaSource);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_ARB, GL_SRC_ALPHA);
}

static void R_Water_LowEnv()
{
    waterVectors_t v;
    R_Water_Vectors(&v);
    GL_State(GLS_ALPHA);
    R_Water_Positions();
    // Unit 0 first in the chain: the lightmap's alpha times the water alpha.
    R_Water_LightmapUnit(GL_CONSTANT_ARB);
    // The constant colour belongs to the active unit, so it must be set before the cube map's
    // binding moves on to unit 1. Its alpha is the water's alpha that unit 0 multiplies by.
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, v.colour);
    // Unit 1: the environment mixed over the water colour by the primary alpha.
    R_Water_BindCube(1);
    GL_TexEnv(GL_COMBINE_ARB);
    // Interpolation gives source 0 * source 2 + source 1 * (1 - source 2): a primary alpha of 0.25
    // shows a quarter environment and three quarters water colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_INTERPOLATE_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_PRIMARY_COLOR_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
    // Passes on the alpha from unit 0, so the environment map's own alpha has no effect.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
    const uint32_t vp = r_worldPrograms.vpWater;
    R_BindVertexProgram3(vp, v.camera, v.water, v.colour);
    R_World_DrawWater();
    R_UnbindVertexProgram(vp);
    R_Water_EndPass();
}

static void R_Water_LowProgram()
{
    waterVectors_t v;
    R_Water_Vectors(&v);
    GL_State(GLS_ALPHA);
    R_Water_Positions();
    R_Water_LightmapUnit(GL_PRIMARY_COLOR_ARB);
    const uint32_t vp = r_worldPrograms.vpWater;
    // The same handle as in R_Water_LowEnv, but this program takes only the colour. Its output
    // alpha feeds the lightmap unit, hence the primary colour as alpha source.
    R_BindVertexProgram2(vp, v.colour, nullptr);
    R_World_DrawWater();
    R_UnbindVertexProgram(vp);
    R_Water_EndPass();
}

static void R_Water_FixedColour()
{
    const re_view_t *view = rb.ExecutingView();
    float diffuse[4];
    // Reads back the diffuse colour that R_World_RenderWater set just before, so no other colour
    // may be set in between. A water component of 0.5 under a diffuse of 0.8 gives 0.4.
    glGetFloatv(GL_CURRENT_COLOR, diffuse);
    glColor4f(view->waterColor[0] * diffuse[0], view->waterColor[1] * diffuse[1], view->waterColor[2] * diffuse[2],
              r_wateralpha->value);
}

static void R_Water_LowLightmap()
{
    GL_State(GLS_ALPHA);
    R_Water_Positions();
    R_Water_FixedColour();
    R_Water_LightmapUnit(GL_PRIMARY_COLOR_ARB);
    R_World_DrawWater();
    R_Water_EndPass();
}

static void R_Water_LowFlat()
{
    GL_State(GLS_ALPHA);
    R_Water_Positions();
    R_Water_FixedColour();
    // Without combiners the lightmap's alpha is not applied, so the whole surface has the one
    // alpha from r_wateralpha.
    R_Water_Bind2D(0, R_GetTextureFrame(&r_whiteTexture));
    R_Water_Coords(0, false);
    R_World_DrawWater();
    R_Water_EndPass();
}

// Captures the settings, programs and textures as they are now. R_World_RenderWater calls it only
// while the pointer is null, so a later change to any of these needs a new selection to take
// effect.
void R_World_SelectWaterTechnique()
{
    waterChoice_t c;
    c.water = r_water->integer;
    c.surf = r_watersurf->integer != 0;
    c.lightmap = r_lightmapTexture != 0;
    c.combinersOnly = glCaps.registerCombiners && !glCaps.fragmentProgram && !glCaps.textureShaderNV;
    c.vertexProgram = glCaps.vertexProgram;
    c.lowProgram = r_worldPrograms.vpWater != 0;
    c.cubeMapSupport = glCaps.cubeMap;
    c.cubeMap = R_EnvironmentCubeMap() != 0;
    c.combine = glCaps.texEnvCombine;
    r_waterTechnique = R_Water_ChooseTechnique(r_hwClass, c);
    static void (*const techniques[])() = {nullptr,
                                           R_Water_BumpEnv,
                                           R_Water_BumpEnvSpecular,
                                           R_Water_BumpEnvSurf,
                                           R_Water_BumpEnvSurfSpecular,
                                           R_Water_MediumPlain,
                                           R_Water_MediumSpecular,
                                           R_Water_LowEnv,
                                           R_Water_LowProgram,
                                           R_Water_LowLightmap,
                                           R_Water_LowFlat};
    r_world.pfnRenderWater = techniques[r_waterTechnique];
}

void R_World_RenderWater()
{
    if (!r_drawWater->integer || !r_world.loaded || !r_world.hasWater || r_world.waterTriangles <= 0)
        return;
    if (!r_world.pfnRenderWater) {
        R_World_SelectWaterTechnique();
        if (!r_world.pfnRenderWater)
            return;
    }
    // Comes before the technique, whose array pointers are offsets into this buffer when one is in
    // use.
    GL_SetBuffers(r_world.vertexBuffer, r_world.indexBuffer);
    R_SetDiffuseColor();
    r_world.pfnRenderWater();
    GL_CheckError("pfnRenderWater");
    // Unbound again, or later draws with arrays in plain memory would have their pointers taken as
    // buffer offsets.
    GL_SetBuffers(0, 0);
    GL_CheckError("R_World_RenderWater");
}
