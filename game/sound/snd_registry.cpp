// The sound-effect registry: every registered name's record, loaded on demand into the pool
// and evicted least recently used first when the pool runs dry.
#include "console.h"
#include "mem.h"
#include "snd_local.h"
#include "sys_main.h"
#include <cstring>

// Keeps one record per sound name and moves its sample data in and out of a shared pool.
// S_Register finds a record, or adds one between S_BeginRegistration and S_EndRegistration, and
// loads it if sound is started. Each record sits in both the full list and a hash bucket, and the
// two are filled and cleared together. FreeOldestSound gives one record's data back to the pool
// while the record itself stays. SR_Init must come before use, and registration can begin only
// while the registry holds no records.
enum { SR_BUCKETS = 128 };

class cSoundRegistrator {
  public:
    uint8_t initialised;
    Sound *list;
    int count;
    // Shared by the records whose load failed, so it must not go back to the pool; SR_FreeChain
    // tests for it.
    SoundBuffer silence;
    uint8_t inRegistration;
    Sound *buckets[SR_BUCKETS];
};

static cSoundRegistrator registry;
// The record whose data is being stored: the pool must not evict it to make room for itself.
static Sound *loading;

// Folds case and slashes and stops at the first dot, so "a" and "A.wav" share a bucket: 119 * 97 =
// 11543, masked to 23. The mask also brings a negative sum into 0..127.
int SR_HashName(const char *name)
{
    int sum = 0;
    for (int i = 0; name[i] && name[i] != '.'; i++) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c == '\\')
            c = '/';
        sum += (119 + i) * (signed char)c;
    }
    return sum & (SR_BUCKETS - 1);
}

// Ignores ASCII case but, unlike the hash, compares the extension and tells the two slashes apart.
static int SR_NameCompare(const char *a, const char *b)
{
    for (;; a++, b++) {
        int ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca - cb;
        if (!ca)
            return 0;
    }
}

Sound *SR_FindName(const char *name)
{
    if (!name)
        Sys_Error("cSoundRegistrator :: FindName - NULL\n");
    if (!name[0])
        Sys_Error("cSoundRegistrator :: FindName - empty name\n");
    if (strlen(name) >= SND_MAX_NAME)
        Sys_Error("Sound name too long: %s", name);
    for (Sound *s = registry.buckets[SR_HashName(name)]; s; s = s->hashNext)
        if (!SR_NameCompare(s->name, name))
            return s;
    return nullptr;
}

bool SR_IsInitialised()
{
    return registry.initialised != 0;
}

void SR_Init()
{
    registry.list = nullptr;
    registry.count = 0;
    registry.inRegistration = 0;
    memset(registry.buckets, 0, sizeof(registry.buckets));
    memset(&registry.silence, 0, sizeof(registry.silence));
    registry.initialised = 1;
}

static void SR_FreeRecords(bool returnBuffers)
{
    Sound *next;
    for (Sound *s = registry.list; s; s = next) {
        next = s->next;
        if (returnBuffers)
            SR_FreeChain(s);
        Mem_FreeString(&s->name);
        Mem_Free(s);
    }
    registry.list = nullptr;
    registry.count = 0;
    memset(registry.buckets, 0, sizeof(registry.buckets));
}

void SR_Shutdown()
{
    // Only the records and their names are freed here; SR_FreeAll also hands the chains back to
    // the pool.
    SR_FreeRecords(false);
    registry.inRegistration = 0;
    registry.initialised = 0;
}

void SR_FreeChain(Sound *sound)
{
    SoundPool_ForgetScratch(sound);
    if (sound->chain && sound->chain != &registry.silence) {
        SoundBuffer *next;
        for (SoundBuffer *b = sound->chain; b; b = next) {
            next = b->next;
            SoundPool_FreeBuffer(b);
        }
    }
    sound->chain = nullptr;
}

void SR_FreeAll()
{
    // Channels and actors may still point at the records about to go.
    ClearChannels(false);
    SR_FreeRecords(true);
}

void SR_UnloadAll()
{
    ClearChannels(false);
    for (Sound *s = registry.list; s; s = s->next) {
        SR_FreeChain(s);
        s->isDefault = 0;
        s->resident = 0;
        s->compress = s_compression && s_compression->value > 0;
    }
}

void SR_Load(Sound *sound)
{
    loading = sound;
    bool ok = S_LoadSound(sound);
    loading = nullptr;
    if (ok) {
        sound->resident = 1;
        return;
    }
    // Data stored before the failure is released before the silent buffer is linked in. The record
    // then counts as resident, and isDefault keeps FreeOldestSound from choosing it.
    SR_FreeChain(sound);
    sound->chain = &registry.silence;
    sound->isDefault = 1;
    sound->format = SND_FORMAT_16BIT;
    sound->length = SND_DEFAULT_LENGTH;
    sound->resident = 1;
    Con_Printf("^3WARNING: could not load %s - using default\n", sound->name);
}

Sound *S_Register(const char *name)
{
    Sound *sound = SR_FindName(name);
    if (sound)
        return sound;
    if (!registry.inRegistration)
        Sys_Error("S_Register: not in registration process");
    sound = (Sound *)Mem_Alloc(sizeof(Sound));
    memset(sound, 0, sizeof(*sound));
    sound->marker = SND_MARKER;
    sound->name = Mem_CopyString(name);
    int h = SR_HashName(name);
    sound->hashNext = registry.buckets[h];
    registry.buckets[h] = sound;
    sound->next = registry.list;
    registry.list = sound;
    registry.count++;
    sound->compress = s_compression && s_compression->value > 0;
    // Without started sound the record is added with no data and stays non-resident until SR_Load
    // is called for it.
    if (s_started)
        SR_Load(sound);
    return sound;
}

void S_BeginRegistration()
{
    if (registry.inRegistration)
        Sys_Error("S_BeginRegistration: already in registration process");
    if (registry.count)
        Sys_Error("S_BeginRegistration: sound registrator was not reset");
    SR_UnloadAll();
    registry.inRegistration = 1;
}

void S_EndRegistration()
{
    if (!registry.inRegistration)
        Sys_Error("S_EndRegistration: not in registration process");
    registry.inRegistration = 0;
}

void FreeOldestSound()
{
    if (!registry.list)
        return;
    int now = S_Now();
    Sound *oldest = nullptr;
    for (Sound *s = registry.list; s; s = s->next) {
        // Passes over records with nothing to free, the one now loading and those used at the
        // current time.
        if (!s->resident || s->isDefault || s == loading || s->lastUse >= now)
            continue;
        if (!oldest || s->lastUse < oldest->lastUse)
            oldest = s;
    }
    // When no record qualifies, for instance because all were just used, the list head is taken.
    // S_Register adds at the head, so that is the newest record.
    if (!oldest && !registry.list->isDefault && registry.list != loading)
        oldest = registry.list;
    if (!oldest)
        return;
    Con_Printf("FreeOldestSound: freeing sound %s\n", oldest->name);
    // Channels must let go of the sound before its buffers return to the pool.
    S_StopChannelsOf(oldest);
    SR_FreeChain(oldest);
    oldest->resident = 0;
}

void SR_List()
{
    static const char *const formats[] = {"16bit", "adpcm", "daub4", "mulaw"};
    if (!s_started)
        Con_Printf("Sound not started, so all the sounds are paged out\n");
    int total = 0;
    for (Sound *s = registry.list; s; s = s->next) {
        const char *format = s->resident ? formats[s->format & 3] : "-----";
        Con_Printf("%6i[%s] : %s [%s]\n", s->length, format, s->name, s->resident ? "resident" : "paged out");
        if (s->resident)
            total += s->length;
    }
    Con_Printf("Total resident: %i\n", total);
    SoundPool_Info();
}
