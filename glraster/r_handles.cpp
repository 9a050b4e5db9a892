// Resource handles and registration.
#include "r_handles.h"
#include "gl_extensions.h"
#include "gl_state.h"
#include "kexception.h"
#include "r_bloom.h"
#include "r_frame.h"
#include "r_main.h"
#include "r_model.h"
#include "r_particles.h"
#include "r_text.h"
#include "r_textures.h"
#include "r_world.h"
#include <cmath>
#include <cstring>

// The handle table's exceptions name its own source.
#define R_HANDLE_THROW(...) throw KException_Make("r_handle", __func__, __LINE__, __VA_ARGS__)

// Keeps a fixed table that turns small numbers into textures, fonts, models and particle
// definitions. Between RE_BeginRegistration and RE_EndRegistration the register functions look a
// name up and, on a miss, take a free entry from R_AllocHandle and load it through the matching
// cache function. An entry owns its data until R_FreeHandles drops it or the handle is cached
// again, so pointers from the getters last only that long. The pass's global flag is stored with
// the entry and decides whether R_FreeHandles(false) spares it.
struct re_handleentry_t {
    re_handlekind_e kind;
    uint8_t global;
    void *data;
};

// Starts zeroed, so unless R_FreeHandles runs first, R_AllocHandle relies on HANDLE_FREE being 0.
static re_handleentry_t r_handles[MAX_REF_HANDLES];
static struct {
    bool registering;
    bool global;
    bool levelModels; // a model was registered in a level pass
} r_registration;

static void R_CheckRange(re_handle_t handle, const char *function, int line)
{
    if (handle >= MAX_REF_HANDLES)
        throw KException_Make("r_handle", function, line, "h >= MAX_REF_HANDLES (%d)", (int)handle);
}
// A macro, so that __func__ and __LINE__ name the function that received the bad handle and not
// the checker.
#define R_CHECK_RANGE(h) R_CheckRange((h), __func__, __LINE__)

static const char *R_EntryName(const re_handleentry_t &e)
{
    if (!e.data)
        return nullptr;
    switch (e.kind) {
    case HANDLE_TEXTURE: return ((re_texture_t *)e.data)->name;
    case HANDLE_FONT: return ((re_font_t *)e.data)->texture.name;
    case HANDLE_MODEL: return ((re_model_t *)e.data)->name;
    case HANDLE_PARTICLE: return ((re_particledef_t *)e.data)->name;
    default: return nullptr;
    }
}

// A linear, case-sensitive search that returns the first match, or -1 for a null or unknown name.
// The kind is compared too, so a font and a texture may share a name. The int16_t result limits
// the table to 32768 entries.
static int16_t R_FindHandle(re_handlekind_e kind, const char *name)
{
    if (!name)
        return -1;
    for (int i = 0; i < MAX_REF_HANDLES; i++) {
        if (r_handles[i].kind != kind)
            continue;
        const char *entry = R_EntryName(r_handles[i]);
        if (entry && !strcmp(entry, name))
            return (int16_t)i;
    }
    return -1;
}

int16_t R_FindTextureHandle(const char *name)
{
    return R_FindHandle(HANDLE_TEXTURE, name);
}

int16_t R_FindFontHandle(const char *name)
{
    return R_FindHandle(HANDLE_FONT, name);
}

int16_t R_FindModelHandle(const char *name)
{
    return R_FindHandle(HANDLE_MODEL, name);
}

int16_t R_FindParticleHandle(const char *name)
{
    return R_FindHandle(HANDLE_PARTICLE, name);
}

// Its own GL names unless it shares those of "default".
static bool R_OwnsTextureNames(const re_texture_t *t)
{
    // Comparing the first GL name is enough, since a fallback copies the whole default record,
    // including its frames pointer.
    return t->frames && !(r_defaultTexture.frames && t->frames[0] == r_defaultTexture.frames[0]);
}

// Releases a texture record's contents; a copy of "default" keeps the default's GL names.
static void R_ReleaseTexture(re_texture_t *t)
{
    if (R_OwnsTextureNames(t)) {
        glDeleteTextures(t->frameCount, t->frames);
        ri.Mem_Free(t->frames);
    }
    // With frames null, a second release no longer counts the record as owner and deletes nothing.
    t->frames = nullptr;
    if (t->name)
        ri.Mem_FreeString(&t->name);
}

// A texture that did not load shows "default" under its own name, so the next
// registration of the name finds it.
static void R_FallBackToDefault(re_texture_t *t, const char *name)
{
    R_ReleaseTexture(t);
    *t = r_defaultTexture;
    // The struct copy also brought over the default's name pointer. It must be replaced by a
    // private copy, or releasing this record would free the default's name.
    t->name = ri.Mem_CopyString(name);
}

// Frees what the record holds and then the record, but leaves kind as it was; the entry can be
// handed out again only after the caller sets HANDLE_FREE. An entry without data is accepted.
static void R_FreeEntry(re_handleentry_t &e)
{
    if (e.data) {
        switch (e.kind) {
        case HANDLE_TEXTURE: R_ReleaseTexture((re_texture_t *)e.data); break;
        case HANDLE_FONT: R_ReleaseTexture(&((re_font_t *)e.data)->texture); break;
        case HANDLE_MODEL: {
            re_model_t *m = (re_model_t *)e.data;
            if (m->name)
                ri.Mem_FreeString(&m->name);
            Mod_FreeModel(m);
            break;
        }
        case HANDLE_PARTICLE: {
            re_particledef_t *p = (re_particledef_t *)e.data;
            if (p->name)
                ri.Mem_FreeString(&p->name);
            R_FreeParticleDef(p);
            break;
        }
        default: break;
        }
        ri.Mem_Free(e.data);
    }
    e.data = nullptr;
}

// Replaces whatever the entry held with a zeroed record, because the release code tests names and
// frames for null. The kind is set before the caller starts loading, so anything registered during
// that load gets a different entry.
static void *R_NewRecord(re_handleentry_t &e, re_handlekind_e kind, bool global, size_t size)
{
    R_FreeEntry(e);
    void *data = ri.Mem_Alloc((unsigned)size);
    memset(data, 0, size);
    e.data = data;
    e.kind = kind;
    e.global = global ? 1 : 0;
    return data;
}

// Finds an entry without reserving it: a second call returns the same number until a cache
// function has set the kind. Throws when the table is full.
re_handle_t R_AllocHandle()
{
    for (int i = 0; i < MAX_REF_HANDLES; i++)
        if (r_handles[i].kind == HANDLE_FREE)
            return (re_handle_t)i;
    R_HANDLE_THROW("Out of handles (increase MAX_REF_HANDLES)");
}

void R_CacheTexture(re_handle_t handle, const char *name, bool global, int flags)
{
    R_CHECK_RANGE(handle);
    re_texture_t *t = (re_texture_t *)R_NewRecord(r_handles[handle], HANDLE_TEXTURE, global, sizeof(re_texture_t));
    // Names starting with '#' are generated and never go through R_LoadTexture. The name is filled
    // in if the generator left it empty, because lookups depend on it.
    if (name[0] == '#') {
        R_CreatePlaceholderTexture(name, t);
        if (!t->name)
            t->name = ri.Mem_CopyString(name);
        return;
    }
    if (!R_LoadTexture(name, t, flags, nullptr, nullptr))
        R_FallBackToDefault(t, name);
}

void R_CacheFont(re_handle_t handle, const char *name, bool global)
{
    R_CHECK_RANGE(handle);
    re_font_t *f = (re_font_t *)R_NewRecord(r_handles[handle], HANDLE_FONT, global, sizeof(re_font_t));
    if (!R_LoadTexture(name, &f->texture, TEX_HW_SIZE_LIMIT | TEX_GAMMA_ONLY, &f->glyphWidth, &f->glyphHeight)) {
        R_FallBackToDefault(&f->texture, name);
        // The default texture brings no glyph size, so a failed font gets 16 by 16.
        f->glyphWidth = 16;
        f->glyphHeight = 16;
    }
    // The texture is taken as a grid of 16 by 16 characters: 256 pixels across give cells 16 wide.
    f->cellWidth = f->texture.width / 16;
    f->cellHeight = f->texture.height / 16;
    ri.debug_printf("R_CacheFont: %d x %d\n", f->glyphWidth, f->glyphHeight);
}

void R_CacheModel(re_handle_t handle, const char *name, bool global)
{
    R_CHECK_RANGE(handle);
    // The old model goes and the entry is marked free before the order check, so a throw leaves a
    // reusable entry behind.
    R_FreeEntry(r_handles[handle]);
    r_handles[handle].kind = HANDLE_FREE;
    // levelModels stays set after the level pass ends; R_FreeHandles clears it, and only then can
    // global models be registered again.
    if (global && r_registration.levelModels)
        R_HANDLE_THROW("Cannot register global models after non-global models");
    if (!global)
        r_registration.levelModels = true;
    re_model_t *m = (re_model_t *)R_NewRecord(r_handles[handle], HANDLE_MODEL, global, sizeof(re_model_t));
    m->name = ri.Mem_CopyString(name);
    Mod_LoadModel(name, m);
}

void R_CacheParticle(re_handle_t handle, const char *name, bool global)
{
    R_CHECK_RANGE(handle);
    re_particledef_t *p =
        (re_particledef_t *)R_NewRecord(r_handles[handle], HANDLE_PARTICLE, global, sizeof(re_particledef_t));
    p->name = ri.Mem_CopyString(name);
    // A failed load is only recorded. The entry keeps its name, so registering that name again
    // returns this handle without another attempt.
    p->loaded = R_LoadParticles(name, p);
}

void ValidateHandle(re_handle_t handle)
{
    R_CHECK_RANGE(handle);
    if (!r_handles[handle].data)
        R_HANDLE_THROW("Data is NULL for handle (%d)", (int)handle);
}

// Checks range, then data, then kind, so that the table is never indexed out of bounds and an
// empty entry is reported as such. The function and line passed in are those of the typed getter,
// which makes the message name it.
static void *R_GetByHandle(re_handle_t handle, re_handlekind_e kind, const char *what, const char *function,
                           int line)
{
    R_CheckRange(handle, function, line);
    if (!r_handles[handle].data)
        throw KException_Make("r_handle", function, line, "Data is NULL for handle (%d)", (int)handle);
    if (r_handles[handle].kind != kind)
        throw KException_Make("r_handle", function, line, "Not a %s handle (%d)", what, (int)handle);
    return r_handles[handle].data;
}

re_texture_t *R_GetTextureByHandle(re_handle_t handle)
{
    return (re_texture_t *)R_GetByHandle(handle, HANDLE_TEXTURE, "texture", __func__, __LINE__);
}

re_font_t *R_GetFontByHandle(re_handle_t handle)
{
    return (re_font_t *)R_GetByHandle(handle, HANDLE_FONT, "font", __func__, __LINE__);
}

re_model_t *R_GetModelByHandle(re_handle_t handle)
{
    return (re_model_t *)R_GetByHandle(handle, HANDLE_MODEL, "model", __func__, __LINE__);
}

re_particledef_t *R_GetParticleByHandle(re_handle_t handle)
{
    return (re_particledef_t *)R_GetByHandle(handle, HANDLE_PARTICLE, "particle", __func__, __LINE__);
}

// Steps through textures and the textures inside fonts. The caller starts the cursor at 0 and
// repeats until null; the cursor is moved past an entry before it is returned.
re_texture_t *R_NextTexture(unsigned short *cursor)
{
    for (; *cursor < MAX_REF_HANDLES; (*cursor)++) {
        re_handleentry_t &e = r_handles[*cursor];
        if (!e.data || (e.kind != HANDLE_TEXTURE && e.kind != HANDLE_FONT))
            continue;
        (*cursor)++;
        return e.kind == HANDLE_TEXTURE ? (re_texture_t *)e.data : &((re_font_t *)e.data)->texture;
    }
    return nullptr;
}

// Asking outside a pass is a fatal error, so callers that cannot be sure test R_IsRegistering
// first.
bool IsGlobalRegistration()
{
    if (!r_registration.registering)
        ri.Sys_Error("IsGlobalRegistration: not in registration process");
    return r_registration.global;
}

bool R_IsRegistering()
{
    return r_registration.registering;
}

void R_FreeHandles(bool all)
{
    for (re_handleentry_t &e : r_handles) {
        if (!all && e.global)
            continue;
        R_FreeEntry(e);
        // R_FreeEntry leaves these two fields alone; without resetting kind the entry would stay
        // occupied and R_AllocHandle would pass over it.
        e.global = 0;
        e.kind = HANDLE_FREE;
    }
    r_registration.levelModels = false;
}

void RE_BeginRegistration(bool global)
{
    if (r_registration.registering)
        ri.Sys_Error("RE_BeginRegistration: already in registration process");
    GL_SetTextureFilter(r_textureMode->string);
    r_registration.registering = true;
    r_registration.global = global;
}

// The hardware class is checked before the lookup, so an unsuitable texture yields -1 even if the
// name is already registered. TEX_ANY_CLASS skips those checks.
int16_t RegisterTexture(const char *name, int flags)
{
    if (!(flags & TEX_ANY_CLASS)) {
        if ((flags & TEX_NO_CORRECTION) && r_hwClass == HWCLASS_LOW)
            return -1;
        if ((flags & TEX_HIGH_ONLY) && r_hwClass != HWCLASS_HIGH)
            return -1;
        if ((flags & TEX_NOT_LOW) && r_hwClass == HWCLASS_LOW)
            return -1;
    }
    // A known name is returned outside a pass as well, and its entry keeps the flags and global
    // mark of its first registration; the new flags are ignored.
    int16_t found = R_FindTextureHandle(name);
    if (found >= 0)
        return found;
    // Tested before the null name, so a null name gives -1 inside a pass but an error outside one.
    if (!r_registration.registering)
        ri.Sys_Error("RegisterTexture: not in registration process");
    if (!name)
        return -1;
    re_handle_t h = R_AllocHandle();
    R_CacheTexture(h, name, r_registration.global, flags);
    return (int16_t)h;
}

int16_t RegisterFont(const char *name)
{
    int16_t found = R_FindFontHandle(name);
    if (found >= 0)
        return found;
    if (!r_registration.registering)
        ri.Sys_Error("RegisterFont: not in registration process");
    if (!name)
        return -1;
    re_handle_t h = R_AllocHandle();
    R_CacheFont(h, name, r_registration.global);
    return (int16_t)h;
}

// Follows the same order as the texture version: existing handle, pass check, null name, then a
// new entry.
int16_t RE_RegisterModel(const char *name)
{
    int16_t found = R_FindModelHandle(name);
    if (found >= 0)
        return found;
    if (!r_registration.registering)
        ri.Sys_Error("RE_RegisterModel: not in registration process");
    if (!name)
        return -1;
    re_handle_t h = R_AllocHandle();
    R_CacheModel(h, name, r_registration.global);
    return (int16_t)h;
}

int16_t RE_RegisterParticle(const char *name)
{
    int16_t found = R_FindParticleHandle(name);
    if (found >= 0)
        return found;
    if (!r_registration.registering)
        ri.Sys_Error("RE_RegisterParticle: not in registration process");
    if (!name)
        return -1;
    re_handle_t h = R_AllocHandle();
    R_CacheParticle(h, name, r_registration.global);
    return (int16_t)h;
}

void RE_EndRegistration()
{
    if (!r_registration.registering)
        ri.Sys_Error("RE_EndRegistration: not in registration process");
    // Called while the pass is still open, so it may register resources of its own, which become
    // global.
    if (r_registration.global)
        R_TimeShift_Register();
    Mod_UpdateBuffers();
    ri.Con_Printf("Texture memory: %.2f Mb\n",
                  (double)(r_textureCounters.levelBytes + r_textureCounters.globalBytes) / 1048576.0);
    // Stops the next R_CheckChangedVariables from applying anisotropy again for a change made
    // before or during the pass.
    r_textureAnisotropy->modified = 0;
    r_registration.registering = false;
}

// A null name gives -1 even when the texture is required; only a real name that is missing is an
// error.
int16_t RE_FindTexture(const char *name, bool required)
{
    if (!name)
        return -1;
    int16_t h = R_FindTextureHandle(name);
    if (h < 0 && required)
        ri.Sys_Error("Texture \"%s\" not registered\n", name);
    return h;
}

int16_t RE_FindModel(const char *name, bool required)
{
    if (!name)
        return -1;
    int16_t h = R_FindModelHandle(name);
    if (h < 0 && required)
        ri.Sys_Error("Model \"%s\" not registered\n", name);
    return h;
}

// Unlike the overload that takes a name, this keeps the entry and its record and swaps only the
// image, so the handle must already hold a texture or the getter throws.
void R_CacheTexture(re_handle_t handle, int width, int height, int bytesPerPixel, const uint8_t *pixels, int flags)
{
    R_CHECK_RANGE(handle);
    R_ReloadTextureFromMemory(R_GetTextureByHandle(handle), width, height, bytesPerPixel, pixels, flags);
}

void R_AnimateTexture(re_texture_t *t, float frameTime)
{
    if (!t || t->frameRate < 1 || t->frameCount < 2)
        return;
    t->currentFrame += t->frameRate * frameTime;
    // Wraps to exactly 0 and drops the fraction: with 4 frames at 10 per second, 3.9 plus a 0.05
    // second step makes 4.4 and restarts at 0.
    if ((int)floorf(t->currentFrame) >= t->frameCount)
        t->currentFrame = 0;
}

// Called by RE_BeginFrame only while time runs, which is what freezes animated textures in a
// pause. Fonts are skipped. The two textures named at the end are reached by their own pointers,
// which may be null.
void R_AnimateTextures()
{
    for (re_handleentry_t &e : r_handles)
        if (e.kind == HANDLE_TEXTURE && e.data)
            R_AnimateTexture((re_texture_t *)e.data, r_frame.frameTime);
    R_AnimateTexture(r_glowshellTexture, r_frame.frameTime);
    R_AnimateTexture(r_noiseTexture, r_frame.frameTime);
}

// An out-of-range handle counts as free here instead of throwing, so this can test a number before
// a getter is used.
re_handlekind_e R_HandleKind(re_handle_t handle)
{
    return handle < MAX_REF_HANDLES ? r_handles[handle].kind : HANDLE_FREE;
}

bool R_HandleIsGlobal(re_handle_t handle)
{
    // The range test must come first, as it guards the table access; a bad handle simply counts as
    // not global.
    return handle < MAX_REF_HANDLES && r_handles[handle].global;
}
