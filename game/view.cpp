/*
 * Edicts get their behaviour here from procedures and callbacks of the game library, and once
 * placed they feed the camera, the sound listener and the renderer's draw list. Creation resolves
 * a class name to a library procedure, while thinking, key values and target use go through the
 * optional entries of gameExports, tested before each call. The camera half keeps a static owner,
 * an offset and the last pose sent. Engine_SubmitEdicts measures its sorting distances from that
 * last pose, so Engine_UpdateCamera has to run first for the order to match the current view.
 */
#include "view.h"
#include "binding.h"
#include "console.h"
#include "edictdef.h"
#include "engine.h"
#include "gameapi.h"
#include "mathlib.h"
#include "mem.h"
#include "script/vm.h"
#include "sound/snd_main.h"
#include "sys_main.h"
#include "window.h"
#include <algorithm>
#include <cmath>
#include <cstring>

typedef void (*GameClassProc)(Edict **self);

static Edict *view_owner;
static float view_offset[3];
// The eye point last handed to the renderer, offset included; it serves both the movement test and
// the distances of the render list.
static float view_lastOrigin[3];
static float view_lastAngles[3];

static GameClassProc A_GetClassProc(const char *classname)
{
    return (GameClassProc)Engine_GetGameProc(classname);
}

Edict *A_CreateActor(const char *classname)
{
    if (!classname)
        return nullptr;
    // The library's entry point is exported like a class but must never be called as one.
    if (!strcmp(classname, "Initialize"))
        return nullptr;
    // Looked up before an edict is allocated, so an unknown class takes no slot.
    GameClassProc proc = A_GetClassProc(classname);
    if (!proc) {
        Con_Printf("Can't init %s\n", classname);
        return nullptr;
    }
    Edict *e = ED_Alloc();
    e->classname = Mem_CopyString(classname);
    proc(&e->self);
    return e;
}

Edict *A_SpawnActor(const char *classname)
{
    Edict *e = A_CreateActor(classname);
    if (!e)
        return nullptr;
    if (gameExports.pfnPrecache)
        gameExports.pfnPrecache(e);
    if (gameExports.pfnSpawn)
        gameExports.pfnSpawn(e);
    return e;
}

void A_CallProg(Edict *e)
{
    if (!e || e->free || !e->classname || !e->classname[0])
        Sys_Error("A_CallProg: bad edict\n");
    GameClassProc proc = A_GetClassProc(e->classname);
    if (!proc) {
        Con_Printf("Can't init %s\n", e->classname);
        return;
    }
    proc(&e->self);
}

bool A_DispatchKeyValue(Edict *e, const char *key, const char *value)
{
    if (!gameExports.pfnKeyValue)
        return false;
    // handled starts false, so a library that leaves it alone reports the pair as not taken.
    KeyValueData data = {key, value, false};
    gameExports.pfnKeyValue(e, &data);
    return data.handled;
}

void A_FreeActor(Edict *e)
{
    ED_Free(e);
}

void A_RunThink(Edict *e)
{
    // Bit 1 makes the edict think on each call. Otherwise a nextthink of 0 means nothing is
    // scheduled, and a nextthink of 5.0 waits at time 4.9 and runs at 5.05.
    if (!(e->flags & 2) && !(e->nextthink > 0.000001f && e->nextthink <= gv.time))
        return;
    // Cleared before the call, so that a think function can schedule its next run; clearing
    // afterwards would wipe that time.
    e->nextthink = 0;
    if (e->think && e->think[0])
        VM_CallThink(e);
    else if (gameExports.pfnThink)
        gameExports.pfnThink(e);
}

void A_RunThinks()
{
    // maxActors is read every pass: a think may create actors.
    for (int i = 0; i < gv.maxActors; i++) {
        Edict *e = ED_GetEdict(i);
        if (e && !e->free)
            A_RunThink(e);
    }
}

// The next searchable edict after start for which match is true.
template <typename Match> static Edict *A_FindNext(Edict *start, Match match)
{
    // The search resumes behind start's index, so passing each result back in visits the matches
    // once, in index order.
    for (int i = start ? start->index + 1 : 0; i < gv.maxActors; i++) {
        Edict *e = ED_GetEdict(i);
        if (e && !e->free && !(e->flags & 1) && match(e))
            return e;
    }
    return nullptr;
}

static bool A_TextIs(const char *field, const char *name)
{
    // A null on either side is no match, so edicts without a targetname are not found by a null
    // search.
    return field && name && !strcmp(field, name);
}

Edict *A_FindByClassName(Edict *start, const char *name)
{
    return A_FindNext(start, [name](const Edict *e) { return A_TextIs(e->classname, name); });
}

Edict *A_FindByTargetName(Edict *start, const char *name)
{
    return A_FindNext(start, [name](const Edict *e) { return A_TextIs(e->targetname, name); });
}

Edict *A_FindByTarget(Edict *start, const char *name)
{
    return A_FindNext(start, [name](const Edict *e) { return A_TextIs(e->target, name); });
}

Edict *A_FindInSphere(Edict *start, const float origin[3], float radius)
{
    if (!origin)
        return nullptr;
    // Compares squares to avoid a root, and the border counts as inside: an offset of (6, 8, 0)
    // gives 100, which matches a radius of 10. Only the origin is tested, not the edict's extent.
    return A_FindNext(start, [origin, radius](const Edict *e) {
        float d2 = 0;
        for (int i = 0; i < 3; i++) {
            float d = e->origin[i] - origin[i];
            d2 += d * d;
        }
        return d2 <= radius * radius;
    });
}

int A_FireTargets(const char *targetname, Edict *activator, Edict *caller, int useType)
{
    int used = 0;
    // The next target is sought after the current use has returned, so a later edict that this use
    // frees or renames is passed over.
    for (Edict *e = A_FindByTargetName(nullptr, targetname); e && gameExports.pfnUse;
         e = A_FindByTargetName(e, targetname)) {
        gameExports.pfnUse(e, activator, caller, useType);
        used++;
    }
    return used;
}

void Engine_SetView(Edict *owner, const float *offset)
{
    view_owner = owner;
    for (int i = 0; i < 3; i++)
        view_offset[i] = offset ? offset[i] : 0.0f;
}

void Engine_ResetView()
{
    view_owner = nullptr;
    memset(view_offset, 0, sizeof(view_offset));
    memset(view_lastOrigin, 0, sizeof(view_lastOrigin));
    memset(view_lastAngles, 0, sizeof(view_lastAngles));
    // The renderer gets the same zero pose that was just stored, which keeps the next movement
    // test truthful.
    if (rendererExports.RE_SetCamera)
        rendererExports.RE_SetCamera(view_lastOrigin, view_lastAngles);
}

void Engine_UpdateCamera()
{
    Edict *owner = view_owner;
    if (!owner)
        return;
    if (owner->free) {
        Engine_ResetView();
        return;
    }
    // The stored pose stays untouched meanwhile, so movement made while the window was inactive is
    // noticed on the first active call.
    if (!Win_IsActive() || Win_IsMinimized())
        return;

    float origin[3];
    bool moved = false;
    for (int i = 0; i < 3; i++) {
        origin[i] = owner->origin[i] + view_offset[i];
        // Compared with the last pose sent, not the previous frame's, so slow drift adds up: steps
        // of 0.0004 are sent on the third, at 0.0012.
        if (fabsf(origin[i] - view_lastOrigin[i]) > 0.001f || fabsf(owner->angles[i] - view_lastAngles[i]) > 0.001f)
            moved = true;
    }
    if (!moved) {
        // The listener stays; the channels are spatialised again.
        S_SetListener(-1, nullptr);
        return;
    }
    memcpy(view_lastOrigin, origin, sizeof(origin));
    memcpy(view_lastAngles, owner->angles, sizeof(view_lastAngles));
    if (rendererExports.RE_SetCamera)
        rendererExports.RE_SetCamera(view_lastOrigin, view_lastAngles);
    // Built from the owner's origin without view_offset: the listener sits at the edict while the
    // camera sits at the offset point. Engine_PlaceListener reuses this matrix as it stands.
    Com_AnglesToMatrix(owner->angles[2], owner->angles[0], owner->angles[1], owner->origin, owner->model_matrix);
    S_SetListener(owner->index, owner->model_matrix);
}

void Engine_PlaceListener()
{
    if (view_owner && !view_owner->free)
        S_SetListener(view_owner->index, view_owner->model_matrix);
}

// Looks a handle up once; 0xFFFF (none) stays in the edict as well.
static void View_Resolve(uint16_t *handle, int16_t (*find)(const char *, bool), const char *name, bool required)
{
    // A resolved handle is not looked up again, so a changed name takes effect only once the
    // handle is set back to EDICT_HANDLE_UNRESOLVED. The cast turns a result of -1 into 0xFFFF.
    if (*handle == EDICT_HANDLE_UNRESOLVED)
        *handle = (uint16_t)find(name ? name : "", required);
}

// Opaque edicts first, nearer first; blended ones after them, farther first.
// Distances compare in whole units (a key per edict, so the order is a strict
// weak one); edicts within the same unit keep their index order.
static double View_DistanceKey(const Edict *e)
{
    // A lost (NaN) position sorts as the farthest, so every pair still compares.
    return std::isnan(e->view_distance) ? HUGE_VAL : floor((double)e->view_distance);
}

// The sort works on keys made once per edict, merging through buffers of its own: a
// frame's sort of a full table then makes no key twice and allocates nothing.
struct ViewSortItem {
    double key; // opaque: the distance key; blended: its negation, so both sort ascending
    int group;  // 0 opaque, 1 blended
    Edict *e;
};

static bool View_DrawsBefore(const ViewSortItem &a, const ViewSortItem &b)
{
    if (a.group != b.group)
        return a.group < b.group;
    return a.key < b.key;
}

static void View_SortRenderList(Edict **list, int n)
{
    // Static buffers shared by all calls, so n must not exceed MAX_EDICTS and the sort must not be
    // re-entered.
    static ViewSortItem items[MAX_EDICTS], scratch[MAX_EDICTS];
    for (int i = 0; i < n; i++) {
        Edict *e = list[i];
        bool opaque = e->rendermode == 0;
        double key = View_DistanceKey(e);
        // Blended edicts 40 and 10 units away get keys -40 and -10, so the farther is drawn first.
        items[i] = {opaque ? key : -key, opaque ? 0 : 1, e};
    }
    // Bottom-up merge sort: stable, as equal keys keep their index order.
    ViewSortItem *from = items, *to = scratch;
    for (int width = 1; width < n; width *= 2) {
        for (int lo = 0; lo < n; lo += 2 * width) {
            // The limits clamp a short tail: with n = 5 and width = 2, the run at 4 has mid = hi =
            // 5 and is copied unchanged.
            int mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, View_DrawsBefore);
        }
        // After the swap, from holds the newest order, whichever buffer that is; with n = 1 no
        // pass runs and it is still items.
        std::swap(from, to);
    }
    for (int i = 0; i < n; i++)
        list[i] = from[i].e;
}

void Engine_SubmitEdicts()
{
    Edict **list = ED_RenderList();
    const RendererExports &re = rendererExports;
    if (!list || !re.RE_SetEdictList || !re.RE_FindModel || !re.RE_FindTexture)
        return;

    int n = 0;
    for (int i = 0; i < gv.maxActors; i++) {
        Edict *e = ED_GetEdict(i);
        if (!e || e->free || !e->private_data)
            continue;
        if (e->modeltype == 1) {
            // A model edict is dropped without its model but still drawn without its textures;
            // types 2 and 3 depend on their texture instead.
            View_Resolve(&e->model_handle, re.RE_FindModel, e->model, true);
            if (e->model_handle == EDICT_HANDLE_NONE)
                continue;
            View_Resolve(&e->texture_handle, re.RE_FindTexture, e->texture, false);
            View_Resolve(&e->normalmap_handle, re.RE_FindTexture, e->normalmap, false);
        } else if (e->modeltype == 2 || e->modeltype == 3) {
            View_Resolve(&e->texture_handle, re.RE_FindTexture, e->texture, true);
            if (e->texture_handle == EDICT_HANDLE_NONE)
                continue;
        } else {
            continue;
        }
        // A renderamt of 0 hides blended edicts only; an opaque one is drawn whatever its
        // renderamt.
        if ((e->rendermode != 0 && e->renderamt == 0) || (e->flags & 0x80))
            continue;

        memcpy(e->render_origin, e->origin, sizeof(e->render_origin));
        // A zero or negative scale counts as 1, as does one within 0.001 of it: 1.0005 becomes
        // 1.0, while 2 is kept.
        if (e->scale > 0 && fabsf(e->scale - 1.0f) > 0.001f) {
            e->scaled = 1;
            e->uniform_scale = e->scale;
        } else {
            e->scaled = 0;
            e->uniform_scale = 1.0f;
        }
        for (int k = 0; k < 3; k++)
            e->render_scale[k] = e->uniform_scale;

        float d2 = 0;
        for (int k = 0; k < 3; k++) {
            float d = e->render_origin[k] - view_lastOrigin[k];
            d2 += d * d;
        }
        e->visible = 1;
        e->view_distance = sqrtf(d2);
        list[n++] = e;
    }
    if (n > 0)
        View_SortRenderList(list, n);
    // An empty list is handed over too, so the renderer is told of a frame with nothing to draw.
    re.RE_SetEdictList(list, n);
}
