// The sound front end: console variables and commands, start, restart and shut-down, the
// per-frame update and the gates in front of the channels, registry and music.
#include "snd_main.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "events.h"
#include "snd_local.h"
#include "sys_main.h"
#include <cstdio>
#include <cstring>

// Brings the sound system up and down and passes engine calls on to the driver, registry, channels
// and music code. S_PreInit must run before S_Init or S_Restart, which stop with a fatal error
// while s_enable is null. Two flags steer the rest: s_started is true while an output device is
// open, and s_muted is true from a start until S_Unmute or S_FinishRegistration clears it.
// Playback and the per-frame update need s_started set and s_muted clear, while registration,
// actor updates and looping sounds pass through in either state.
Cvar *s_enable, *s_primary, *s_channels, *s_8bit, *s_volume, *s_musicvolume, *s_doppler, *s_khz, *s_mixahead,
    *s_mixPreStep, *s_show, *s_testsound, *s_compression, *s_swapstereo, *s_hardware;

bool s_started;
bool s_muted;
int s_soundtime;
int s_paintedtime;

// Null selects the engine's event time, so S_SetTimeSource(nullptr) restores the default clock.
static int (*timeSource)();

int S_Now()
{
    return timeSource ? timeSource() : (int)Com_EventTime();
}

void S_SetTimeSource(int (*now)())
{
    timeSource = now;
}

static void S_Info_f()
{
    Con_Printf("----- Sound Info -----\n");
    if (!s_started) {
        Con_Printf("Sound system not started\n");
    } else {
        if (s_muted)
            Con_Printf("Sound system is muted\n");
        Driver_Info();
        Music_Info();
    }
    Con_Printf("----------------------\n");
}

// A name without a dot gets ".wav": "door" becomes "door.wav", while "door.ogg" stays as typed.
// The finished name must fit in 255 characters, so an argument without a dot may have at most 251.
// The sound is only looked up, not registered, and starts at the listener's entity with no origin.
static void PlayOne(const char *arg, float pitch)
{
    char name[256];
    int n = snprintf(name, sizeof(name), strchr(arg, '.') ? "%s" : "%s.wav", arg);
    // A cut name could find another sound: a name that does not fit is not registered.
    Sound *sound = n > 0 && n < (int)sizeof(name) ? SR_FindName(name) : nullptr;
    if (!sound) {
        Con_Printf("Can't play \"%s\", not registered\n", n > 0 && n < (int)sizeof(name) ? name : arg);
        return;
    }
    StartSound(nullptr, s_listenerEntity, 6, 1.0f, 1.0f, pitch, sound);
}

static void S_Play_f()
{
    if (!s_started || s_muted)
        return;
    for (int i = 1; i < Cmd_ArgCount(); i++)
        PlayOne(Cmd_Arg(i), 1.0f);
}

static void S_PlayDyn_f()
{
    if (!s_started || s_muted)
        return;
    if (Cmd_ArgCount() != 3) {
        Con_Printf("playdyn soundname pitch\n");
        return;
    }
    PlayOne(Cmd_Arg(1), Cvar_StringToFloat(Cmd_Arg(2)));
}

static void S_Music_f()
{
    int n = Cmd_ArgCount();
    if (n == 2) {
        Music_Start(Cmd_Arg(1), nullptr, 0.0f);
    } else if (n == 3) {
        const char *second = Cmd_Arg(2);
        // With two arguments the first character decides: "music a 3" sets a decay of 3, "music a
        // b" names a loop file. A loop file whose name starts with a digit therefore needs the
        // three-argument form, as in "music a 3b 0".
        if (second[0] >= '0' && second[0] <= '9')
            Music_Start(Cmd_Arg(1), nullptr, Cvar_StringToFloat(second));
        else
            Music_Start(Cmd_Arg(1), second, 0.0f);
    } else if (n == 4) {
        Music_Start(Cmd_Arg(1), Cmd_Arg(2), Cvar_StringToFloat(Cmd_Arg(3)));
    } else {
        Con_Printf("music <musicfile> [loopfile] [decay time]\n");
    }
}

static void S_List_f()
{
    SR_List();
}

// Leaves s_muted alone, so new sounds can start straight away, unlike after S_StopAllSounds.
static void S_Stop_f()
{
    if (!s_started)
        return;
    Music_Stop();
    Driver_ClearBuffer(true);
}

void S_PreInit()
{
    s_enable = Cvar_Register("s_enable", "1", 0x81);
    s_primary = Cvar_Register("s_primary", "0", 0x81);
    s_channels = Cvar_Register("s_channels", "0", 0x81);
    s_8bit = Cvar_Register("s_8bit", "0", 0x81);
    s_volume = Cvar_Register("s_volume", "1.0", 1);
    s_musicvolume = Cvar_Register("s_musicvolume", "0.5", 1);
    s_doppler = Cvar_Register("s_doppler", "1", 1);
    s_khz = Cvar_Register("s_khz", "44", 0x81);
    s_mixahead = Cvar_Register("s_mixahead", "0.4", 1);
    s_mixPreStep = Cvar_Register("s_mixPreStep", "0.05", 1);
    s_show = Cvar_Register("s_show", "0", 4);
    s_testsound = Cvar_Register("s_testsound", "0", 4);
    s_compression = Cvar_Register("s_compression", "0", 0x81);
    s_swapstereo = Cvar_Register("s_swapstereo", "0", 0x81);
    s_hardware = Cvar_Register("s_hardware", "1", 0x81);

    Cmd_Register("music", S_Music_f, 0);
    Cmd_Register("playdyn", S_PlayDyn_f, 0);
    Cmd_Register("play", S_Play_f, 0);
    Cmd_Register("s_list", S_List_f, 0);
    Cmd_Register("s_info", S_Info_f, 0);
    Cmd_Register("s_stop", S_Stop_f, 0);
}

void S_Init()
{
    // Cleared first so that each early return below leaves the playback gates closed.
    s_started = false;
    Con_Printf("\nInitializing sound\n");
    if (!s_enable)
        Sys_Error("S_Init called before S_PreInit");
    Music_Init();
    if (!s_enable->integer) {
        // The registry is set up even with sound disabled, because S_RegisterSound does not check
        // s_started.
        SR_Init();
        Con_Printf("...skipped\n\n");
        return;
    }
    if (!Driver_Open()) {
        Con_Printf("...no sound device available\n\n");
        return;
    }
    s_started = true;
    s_muted = true;
    s_soundtime = 0;
    s_paintedtime = 0;
    SoundPool_Start();
    SR_Init();
    Music_Stop();
    Driver_ClearBuffer(true);
    Con_Printf("...completed successfully\n");
    // Runs after both flags are set, so it reports the device and says that sound is muted.
    S_Info_f();
    Con_Printf("\n");
}

void S_Restart()
{
    if (s_started) {
        Driver_Close();
        // Loaded samples were resampled to the old dma.speed and do not suit a device with another
        // rate: 1000 samples at 22050 Hz are stored as 2000 for 44100 Hz output but as 1000 for
        // 22050 Hz.
        SR_UnloadAll();
        s_started = false;
    }
    Con_Printf("\nReinitializing sound\n");
    if (!s_enable)
        Sys_Error("S_Restart called before S_PreInit");
    if (!s_enable->integer) {
        Con_Printf("...skipped\n\n");
        return;
    }
    if (!Driver_Open()) {
        Con_Printf("...no sound device available\n\n");
        return;
    }
    s_soundtime = 0;
    s_paintedtime = 0;
    s_started = true;
    s_muted = true;
    // What already exists depends on how S_Init ended. With sound disabled it set up the registry
    // but not the pool; with no device it did neither; after a full start both may still be there.
    // Each is therefore tested on its own.
    if (!SoundPool_Started())
        SoundPool_Start();
    if (!SR_IsInitialised())
        SR_Init();
    Music_Stop();
    Driver_ClearBuffer(false);
    Music_Open();
    Con_Printf("...completed successfully\n");
    S_Info_f();
    Con_Printf("\n");
}

// Only the driver depends on s_started. The other steps run regardless, since S_Init sets up
// music, and with sound disabled the registry too, without ever opening a device.
void S_Shutdown()
{
    if (s_started)
        Driver_Close();
    FreeLoopNames();
    SR_Shutdown();
    SoundPool_Stop();
    Music_Free();
    s_started = false;
}

void S_AppActivate(bool active)
{
    if (!s_started)
        return;
    if (!Music_HasPath())
        Music_Open();
    S_Activate(active);
}

static void ShowChannels()
{
    int listed = 0;
    for (int pass = 0; pass < 2; pass++) {
        Channel *list = pass ? s_channels_loop : s_channels_one;
        // One-shot channels can leave gaps, so all MAX_CHANNELS slots are scanned and empty or
        // silent ones skipped; looping channels are counted by s_numLoopChannels.
        int count = pass ? s_numLoopChannels : MAX_CHANNELS;
        for (int i = 0; i < count; i++) {
            Channel *ch = &list[i];
            if (!ch->sound || !ch->volumeSum)
                continue;
            for (int c = 0; c < dma.channels; c++)
                Con_Printf("%d ", ch->speakerVolume[c]);
            Con_Printf(pass ? "%s [loop]\n" : "%s\n", ch->sound->name);
            listed++;
        }
    }
    if (listed)
        Con_Printf("----(%i)---- painted: %i\n", listed, s_paintedtime);
}

void S_Update()
{
    if (!s_started || s_muted)
        return;
    if (s_show->integer == 2)
        ShowChannels();
    Music_Update();
    Driver_Update();
}

// Mutes even when no device is open, whereas S_Mute then does nothing. S_Mute also clears the
// output without calling Music_Stop.
void S_StopAllSounds()
{
    if (s_started) {
        Music_Stop();
        Driver_ClearBuffer(false);
    }
    s_muted = true;
}

void S_Mute()
{
    if (!s_started)
        return;
    Driver_ClearBuffer(false);
    s_muted = true;
}

void S_Unmute()
{
    s_muted = false;
}

void S_StartRegistration()
{
    // Set before the registry calls, so S_Update and the start functions return early until
    // S_FinishRegistration.
    s_muted = true;
    SR_FreeAll();
    S_BeginRegistration();
}

void S_FinishRegistration()
{
    S_EndRegistration();
    s_muted = false;
}

// Names from the libraries: an empty or too long one is the caller's error, not a fatal stop.
static bool LibraryName(const char *name, const char *who)
{
    if (name && name[0] && strlen(name) < SND_MAX_NAME)
        return true;
    Con_Printf("^1%s: bad sound name \"%.32s\"\n", who, name ? name : "");
    return false;
}

SoundHandle S_RegisterSound(const char *name)
{
    if (!LibraryName(name, "S_RegisterSound"))
        return nullptr;
    return S_Register(name);
}

void S_SetListener(int entity, const float *matrix)
{
    if (!s_started || s_muted)
        return;
    Respatialize(entity, matrix);
}

// Not gated, unlike S_SetListener, so actor positions stay current while sound is muted.
void S_UpdateActorPosition(int entity, const float origin[3])
{
    UpdateActorPosition(entity, origin);
}

void S_UpdateActorVelocity(int entity, const float velocity[3])
{
    UpdateActorVelocity(entity, velocity);
}

void S_StartSound(const float *origin, int entity, int entityChannel, float volume, float attenuation, float pitch,
                  SoundHandle sound)
{
    if (!s_started || s_muted)
        return;
    StartSound(origin, entity, entityChannel, volume, attenuation, pitch, (Sound *)sound);
}

void S_StartSoundByName(const float *origin, int entity, int entityChannel, float volume, float attenuation,
                        float pitch, const char *name)
{
    // The state is tested before the name, so a bad name is not reported while sound is off or
    // muted. The name is used as given; unlike the play command, no ".wav" is added.
    if (!s_started || s_muted || !LibraryName(name, "S_StartSoundByName"))
        return;
    Sound *sound = SR_FindName(name);
    if (!sound) {
        Con_Printf("Can't play \"%s\", not registered\n", name);
        return;
    }
    StartSound(origin, entity, entityChannel, volume, attenuation, pitch, sound);
}

void S_AddLoopingSound(int entity, float volume, float attenuation, float pitch, const char *name)
{
    if (!LibraryName(name, "S_AddLoopingSound"))
        return;
    AddLoopingSound(entity, volume, attenuation, pitch, name);
}

void S_StopLoopingSound(int entity)
{
    StopLoopingSound(entity);
}

void S_ClearLoopingSounds(bool all)
{
    ClearLoopingSounds(all);
}
