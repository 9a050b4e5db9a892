// Vegetation: plants from ".veg" placement files, thinned by r_vegetation, faded and sorted
// in a visible list that is rebuilt when the camera moves; grass goes into a dynamic batch,
// model plants through the model draw.
#include "r_vegetation.h"
#include "filesystem.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "mathlib.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_frame.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_math.h"
#include "r_model.h"
#include "r_textures.h"
#include "r_world.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Plants live in one linked list that LoadVegetation grows and R_Vegetation_Free empties.
// R_Vegetation_Update collects pointers to the plants in range and in the frustum into veg_visible
// and sorts them; R_RenderVegetation walks that array, so the update has to run before the draw
// for a camera move to show. Model plants are drawn as the walk meets them, while grass gathers in
// veg_batch and is drawn at the end. Shadows use the whole list instead.
bool r_vegetationChanged;

static re_plant_t *veg_plants;
static int veg_count;
static re_plant_t **veg_visible;
static int veg_visibleCount;
static cRenderBatch *veg_batch;

// The header is four magic bytes, a version byte and three integers at offsets 5, 9 and 13; a
// record is four floats: grid x, grid y, scale and yaw.
enum { VEG_HEADER_SIZE = 17, VEG_RECORD_SIZE = 16 };

re_plant_t *R_Vegetation_Plants()
{
    return veg_plants;
}

int R_Vegetation_Count()
{
    return veg_count;
}

int R_Vegetation_Visible(re_plant_t ***list)
{
    if (list)
        *list = veg_visible;
    return veg_visibleCount;
}

// Assembles the value from bytes, low byte first, so it works at odd offsets such as 5 and on
// either byte order: 00 01 00 00 gives 256.
static int32_t Veg_Int(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static float Veg_Float(const uint8_t *p)
{
    uint32_t u = (uint32_t)Veg_Int(p);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// The grid sizes are divisors in LoadVegetation, so zero is refused; a count of zero is a valid
// file without plants.
bool R_Vegetation_CheckHeader(int32_t gridWidth, int32_t gridHeight, int32_t count)
{
    return gridWidth > 0 && gridHeight > 0 && count >= 0;
}

// Marks plants at random instead of removing them, so a later change of r_vegetation can bring
// them back. A setting of 3 or more gives k = 0 and keeps every plant; 2 gives 1, and 1 gives 2.
// Each call rolls afresh for the whole list, plants of earlier loads included.
static void Veg_Thin()
{
    int k = 3 - r_vegetation->integer;
    k = k < 0 ? 0 : k > 2 ? 2 : k;
    for (re_plant_t *p = veg_plants; p; p = p->next)
        p->thinned = k != 0 && Com_RandomInt(0, k) > 0;
}

// Adds one file's plants to those already loaded. A model handle of -1 makes them grass, whose
// texture is a strip of frames side by side. Each early return comes before the first plant is
// linked, so a bad file leaves the list as it was.
void LoadVegetation(const char *name, int16_t model, int16_t texture, int16_t texture2, int frames)
{
    if (texture == -1) {
        ri.Con_Printf("^1LoadVegetation: bad texture handle\n");
        return;
    }
    re_texture_t *tex = R_GetTextureByHandle((re_handle_t)texture);
    re_model_t *mod = nullptr;
    re_texture_t *tex2 = nullptr;
    if (model == -1) {
        if (!veg_batch)
            veg_batch = new cRenderBatch(BATCH_FORMAT_3D, BATCH_USAGE_DYNAMIC);
        if (frames < 1)
            frames = 1; // a strip of no frames would divide by zero
    } else {
        mod = R_GetModelByHandle((re_handle_t)model);
        if (texture2 != -1)
            tex2 = R_GetTextureByHandle((re_handle_t)texture2);
    }

    char path[256];
    snprintf(path, sizeof(path), "vegetation/%s.veg", name ? name : "");
    FsFile *f = FS_OpenFile(path, FS_MODE_READ);
    if (!f) {
        ri.Con_Printf("^3Cannot load vegetation: \"%s\"\n", path);
        return;
    }
    uint8_t header[VEG_HEADER_SIZE];
    if (FS_ReadFile(f, header, VEG_HEADER_SIZE) != VEG_HEADER_SIZE || memcmp(header, "KVEG", 4)) {
        FS_CloseFile(f);
        ri.Con_Printf("^3Bad header in vegetation: \"%s\"\n", path);
        return;
    }
    if (header[4] != 1) {
        FS_CloseFile(f);
        ri.Con_Printf("^3Bad version number in vegetation: \"%s\"\n", path);
        return;
    }
    const int32_t gridWidth = Veg_Int(header + 5), gridHeight = Veg_Int(header + 9), count = Veg_Int(header + 13);
    if (!R_Vegetation_CheckHeader(gridWidth, gridHeight, count)) {
        FS_CloseFile(f);
        ri.Con_Printf("^3Bad header in vegetation: \"%s\"\n", path);
        return;
    }

    float half[2], centre[2];
    R_World_GetHalfSize(half);
    R_World_GetCentre(centre);
    const float sizeX = half[0] * 2, sizeY = half[1] * 2;
    int read = 0;
    uint8_t rec[VEG_RECORD_SIZE];
    // A file shorter than its count gives the plants it holds.
    while (read < count && FS_ReadFile(f, rec, VEG_RECORD_SIZE) == VEG_RECORD_SIZE) {
        re_plant_t *p = (re_plant_t *)ri.Mem_Alloc(sizeof(re_plant_t));
        memset(p, 0, sizeof(*p));
        p->kind = mod ? PLANT_MODEL : PLANT_GRASS;
        p->model = mod;
        p->texture = tex;
        p->texture2 = tex2;
        p->frames = frames;
        p->alpha = -1;
        p->scale = Veg_Float(rec + 8);
        p->yaw = Veg_Float(rec + 12);
        // From grid units to units relative to the landscape's centre: with a half size of 1024
        // and a grid width of 256, a stored 64 becomes 64 * 2048 / 256 - 1024 = -512.
        float rel[3] = {Veg_Float(rec) * sizeX / gridWidth - half[0], Veg_Float(rec + 4) * sizeY / gridHeight - half[1],
                        0};
        // The height lookup is given the position relative to the centre, so it comes before the
        // centre is added.
        rel[2] = R_World_GetHeight(rel);
        p->origin[0] = rel[0] + centre[0];
        p->origin[1] = rel[1] + centre[1];
        p->origin[2] = rel[2];
        if (!mod) {
            // Each tuft keeps one random frame of the strip: frame 2 of 4 spans s from 0.5 to
            // 0.75. The t of 0.995 stops short of 1, where a repeating texture would blend in its
            // opposite edge.
            int fr = Com_RandomInt(0, frames - 1);
            float u0 = (float)fr / frames, u1 = u0 + 1.0f / frames;
            p->coords = (float *)ri.Mem_Alloc(8 * sizeof(float));
            const float c[8] = {u0, 0.995f, u1, 0.995f, u1, 0, u0, 0};
            memcpy(p->coords, c, sizeof(c));
            const int w = tex ? tex->width : 0, h = tex ? tex->height : 0;
            p->radius = (float)std::max(w, h) / frames * p->scale;
        } else {
            p->radius = mod->sphereRadius * p->scale;
        }
        p->next = veg_plants;
        veg_plants = p;
        veg_count++;
        read++;
    }
    Veg_Thin();
    ri.debug_printf("Vegetation: %d plants\n", read);
    FS_CloseFile(f);
    // The visible list has room for every plant: a new load makes it again.
    if (veg_visible) {
        ri.Mem_Free(veg_visible);
        veg_visible = nullptr;
    }
    veg_visibleCount = 0;
}

// Whole units: floor makes "closer than 1 counts as equal" an equivalence, so the order
// stays a strict weak ordering.
bool R_Vegetation_Before(const re_plant_t *a, const re_plant_t *b)
{
    // Solid plants go near to far so the depth test can reject hidden pixels, fading ones far to
    // near so they blend correctly. Distances 10.2 and 10.9 tie; 10.9 and 11.0 do not.
    const bool aFading = a->alpha != -1, bFading = b->alpha != -1;
    if (aFading != bFading)
        return !aFading;
    const double da = floor(a->distance), db = floor(b->distance);
    return aFading ? da > db : da < db;
}

static void Veg_UpdatePlant(re_plant_t *p)
{
    const float *cam = r_camera.origin;
    float d[3] = {cam[0] - p->origin[0], cam[1] - p->origin[1], cam[2] - p->origin[2]};
    p->distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    p->alpha = -1;
    p->visible = false;
    if (p->distance >= r_actorEndFadeDist->value)
        return;
    if (p->kind == PLANT_MODEL) {
        const float *c = p->model ? p->model->sphereCentre : nullptr;
        float centre[3] = {p->origin[0], p->origin[1], p->origin[2]};
        if (c)
            for (int i = 0; i < 3; i++)
                centre[i] += c[i] * p->scale;
        p->visible = R_SphereInFrustum(centre, p->radius);
        if (!p->visible)
            return;
        const float start = r_actorStartFadeDist->value, end = r_actorEndFadeDist->value;
        // With limits of 1000 and 2000, a plant at 1500 gets alpha 0.5. If the limits give no
        // usable span, alpha stays -1 and the plant is solid up to the cut-off.
        if (start > 0 && p->distance > start && end > start)
            p->alpha = 1 - (p->distance - start) / (end - start);
        p->lod = p->distance >= 2048 ? 1 : 0;
    } else {
        const float start = r_grassStartFadeDist->value, end = r_grassEndFadeDist->value;
        p->visible = p->distance < end && R_SphereInFrustum(p->origin, p->radius);
        // Visible grass always gets an alpha above 0, so it sorts with the fading plants. With
        // limits of 1000 and 2000, a tuft at 1500 gets 0.25 and one at 500 gets 0.75.
        if (p->visible)
            p->alpha = end > start ? (1 - (p->distance - start) / (end - start)) * 0.5f : 0.5f;
    }
}

void R_Vegetation_Update()
{
    if (!r_vegetation)
        return;
    const bool changed = r_vegetation->modified != 0;
    if (changed) {
        r_vegetationChanged = true;
        // The flag is cleared here because the return below skips the other place that does it.
        if (r_vegetation->integer == 0)
            r_vegetation->modified = 0;
    }
    if (r_vegetation->integer == 0)
        return;
    if (changed) {
        Veg_Thin();
        r_vegetation->modified = 0;
    } else if (!r_frame.viewChanged) {
        return;
    }
    // Room for the whole count lets the loop below append unchecked. Loading frees the array, so
    // its size cannot fall behind veg_count.
    if (!veg_visible && veg_count > 0)
        veg_visible = (re_plant_t **)ri.Mem_Alloc((unsigned)(sizeof(re_plant_t *) * (size_t)veg_count));
    veg_visibleCount = 0;
    for (re_plant_t *p = veg_plants; p; p = p->next) {
        if (p->thinned)
            continue;
        Veg_UpdatePlant(p);
        if (p->visible)
            veg_visible[veg_visibleCount++] = p;
    }
    std::sort(veg_visible, veg_visible + veg_visibleCount, R_Vegetation_Before);
}

// Adds a tuft as two upright quads crossing at its origin, each wound both ways so that it shows
// from both sides under face culling.
static void Veg_AddGrass(const re_plant_t *p, const float diffuse[4])
{
    const re_texture_t *t = p->texture;
    if (!t || !t->frameCount)
        return;
    veg_batch->SetState(0x10000000 | GLS_ALPHA);
    veg_batch->SetTexture(t->frames[(int)t->currentFrame % t->frameCount]);
    veg_batch->Begin(GL_QUADS);
    // w is half the width of one strip frame: a texture 256 wide with 4 frames at scale 0.5 gives
    // 16, so the quad spans 32.
    const float h = t->height * p->scale, w = t->width * p->scale * 0.5f / p->frames;
    const float x = p->origin[0], y = p->origin[1], z = p->origin[2];
    const float *c = p->coords;
    // corner positions and their coordinate pairs, four quads (two crossed, both sides)
    const float quads[4][4][3] = {
        {{x - w, y, z + h}, {x + w, y, z + h}, {x + w, y, z}, {x - w, y, z}},
        {{x - w, y, z + h}, {x - w, y, z}, {x + w, y, z}, {x + w, y, z + h}},
        {{x, y - w, z + h}, {x, y + w, z + h}, {x, y + w, z}, {x, y - w, z}},
        {{x, y - w, z + h}, {x, y - w, z}, {x, y + w, z}, {x, y + w, z + h}},
    };
    // Odd quads visit the corners in reverse, so they take the coordinate pairs as 0, 3, 2, 1 and
    // each corner keeps its part of the picture.
    const int order[2][4] = {{0, 1, 2, 3}, {0, 3, 2, 1}};
    uint8_t color[4];
    cRenderBatch::ColorBytes(diffuse[0], diffuse[1], diffuse[2], p->alpha, color);
    for (int q = 0; q < 4; q++)
        for (int v = 0; v < 4; v++) {
            const int ci = order[q & 1][v];
            veg_batch->TexturedVertex3fv(quads[q][v], c[2 * ci], c[2 * ci + 1], color);
        }
    veg_batch->End();
}

void R_RenderVegetation()
{
    if (!r_vegetation || !r_vegetation->integer)
        return;
    const bool coverage = glConfig.multisample && r_fsaaAlphaToCoverage && r_fsaaAlphaToCoverage->value > 0;
    if (coverage)
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
    const float *diffuse = rb.ExecutingView()->lightDiffuse;
    if (veg_batch)
        veg_batch->Reset();
    Mod_BeginModelPass();
    for (int i = 0; i < veg_visibleCount; i++) {
        const re_plant_t *p = veg_visible[i];
        if (p->kind == PLANT_GRASS) {
            if (veg_batch)
                Veg_AddGrass(p, diffuse);
            continue;
        }
        // Fading plants carry an alpha of 0 or more; the -1 of a solid plant is only a marker and
        // must not reach glColor4f.
        if (p->alpha >= 0) {
            GL_State(0x10000000 | GLS_ALPHA);
            glColor4f(diffuse[0], diffuse[1], diffuse[2], p->alpha);
        } else {
            GL_State(0x20000000 | GLS_OPAQUE);
            glColor4f(diffuse[0], diffuse[1], diffuse[2], 1);
        }
        Mod_DrawModel(p->origin, p->yaw, p->scale, p->model, p->texture, p->texture2, p->lod);
        GL_CheckError("RenderVegetationModel");
    }
    Mod_EndModelPass();
    // Grass is drawn after all model plants, whatever the sorted order between the two kinds; the
    // tufts were added in their own far-to-near order.
    if (veg_batch) {
        veg_batch->Upload();
        veg_batch->Render(BATCH_PASS_MAIN);
    }
    if (coverage)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
}

void R_Vegetation_DrawShadows()
{
    if (!r_vegetation || !r_vegetation->integer)
        return;
    // The whole list is used, since a plant outside the view can still throw a shadow into it.
    // Thinned plants are left out, so a new r_vegetation value alters the shadows too, which is
    // why r_vegetationChanged is raised.
    for (re_plant_t *p = veg_plants; p; p = p->next) {
        if (p->kind != PLANT_MODEL || p->thinned)
            continue;
        GL_State(0x20000000 | GLS_OPAQUE);
        Mod_DrawModelShadows(p->origin, p->yaw, p->scale, p->model, p->texture);
        GL_CheckError("RenderVegetationShadows");
    }
}

void R_Vegetation_Free()
{
    while (veg_plants) {
        // The head moves on before the plant is freed, because the next pointer lies inside that
        // plant.
        re_plant_t *p = veg_plants;
        veg_plants = p->next;
        if (p->coords)
            ri.Mem_Free(p->coords);
        ri.Mem_Free(p);
    }
    veg_count = 0;
    if (veg_visible)
        ri.Mem_Free(veg_visible);
    veg_visible = nullptr;
    veg_visibleCount = 0;
    delete veg_batch;
    veg_batch = nullptr;
}
