// What the sound system's modules share among themselves: sound records and pool buffers,
// channels, the output device record, the sample counters and the console variables.
#pragma once
#include "cvar.h"
#include <cstdint>

constexpr uint32_t SND_MARKER = 0xBEEF1EAF;

enum {
    SND_MAX_NAME = 260,         // a name holds at most 259 characters
    SND_BUFFER_BYTES = 2048,
    SND_BUFFER_SAMPLES = 1024,  // 16-bit samples in one buffer
    ADPCM_BLOCK_SAMPLES = 4096, // 4-bit samples in one buffer
    SND_POOL_BUFFERS = 18432,
    SND_DEFAULT_LENGTH = 512,
    MAX_CHANNELS = 64,
    MAX_ACTORS = 1024,
    LOCAL_ENTITY_CHANNEL = 7,
    PAINTBUFFER_FRAMES = 8192,
    MAX_SPEAKERS = 6,
};

enum { SND_FORMAT_16BIT = 0, SND_FORMAT_ADPCM = 1, SND_FORMAT_DAUB4 = 2, SND_FORMAT_MULAW = 3 };

struct SoundBuffer {
    union {
        int16_t samples[SND_BUFFER_SAMPLES];
        uint8_t adpcm[SND_BUFFER_BYTES];
    };
    int16_t adpcmPrev; // the ADPCM state at the start of the block
    uint8_t adpcmIndex;
    SoundBuffer *next;
};

struct Sound {
    uint32_t marker;
    SoundBuffer *chain;
    uint8_t isDefault;
    uint8_t resident;
    uint8_t compress;
    uint8_t format;
    int length;
    char *name;
    int lastUse;
    Sound *next;
    Sound *hashNext;
};

// Where the mixer last found a block of a sound's chain: a place to walk on from instead of
// the chain's head. Good only for the same chain while no pool buffer was freed since.
struct SoundSeek {
    const SoundBuffer *chain;
    const SoundBuffer *buffer;
    int block;
    uint32_t epoch;
};

struct Channel {
    int startTime;
    int startSample;
    int entity;
    int entityChannel;
    int speakerVolume[MAX_SPEAKERS];
    int volumeSum;
    int masterVolume;
    float attenuation;
    float origin[3];
    uint8_t fixedOrigin;
    Sound *sound;
    int ownPosition;
    float ownLastRate;
    int *position; // the channel's own for one-shot sounds, the actor's for looping ones
    float *lastRate;
    SoundSeek ownSeek;
    SoundSeek *seek; // beside the position: the channel's own or the actor's
    uint8_t pitched;
    float pitch;
    float effectivePitch;
    Channel *next;
};

struct SpeakerLayout {
    const char *name;
    int count;
    struct Speaker {
        float angle, a, b, gain;
    } speakers[MAX_SPEAKERS];
};

enum { SND_DRIVER_NONE = 0, SND_DRIVER_DS = 1, SND_DRIVER_DS8 = 2, SND_DRIVER_WAVEOUT = 3 };

// The output as the mixer sees it.
struct SoundDevice {
    int channels;
    int samples; // ring size in samples, all channels together, a power of two
    int submissionChunk;
    int sampleBits;
    int speed;
    uint8_t *buffer; // the locked ring; null while not locked
    int type;
};

extern SoundDevice dma;
extern int s_soundtime;   // frames the device has played
extern int s_paintedtime; // the frame at which painting starts next
extern bool s_started;
extern bool s_muted;

extern Cvar *s_enable, *s_primary, *s_channels, *s_8bit, *s_volume, *s_musicvolume, *s_doppler, *s_khz,
    *s_mixahead, *s_mixPreStep, *s_show, *s_testsound, *s_compression, *s_swapstereo, *s_hardware;

// The sound system's clock: the engine's event time unless a test supplies its own.
int S_Now();
void S_SetTimeSource(int (*now)());

// Registry (snd_registry.cpp)
// The bucket of a name: 0 to 127.
int SR_HashName(const char *name);
Sound *SR_FindName(const char *name);
Sound *S_Register(const char *name);
void S_BeginRegistration();
void S_EndRegistration();
void SR_Init();
void SR_Shutdown();
bool SR_IsInitialised();
void SR_FreeAll();
void SR_UnloadAll();
void SR_Load(Sound *sound); // load on demand; the silence when that fails
void FreeOldestSound();
void SR_List();
void SR_FreeChain(Sound *sound);

// Loaders (snd_load.cpp)
bool S_LoadSound(Sound *sound);
bool S_DecodeWav(Sound *sound, const uint8_t *bytes, int size);
bool S_DecodeOgg(Sound *sound, const uint8_t *bytes, int size);
// Stores samples (8-bit unsigned or 16-bit) resampled from rate to the output speed as 16-bit.
void S_StoreSound16(Sound *sound, int rate, int width, const uint8_t *data, int samples);
// The resampled count and the 16-bit samples; out must hold ResampleCount samples.
int S_ResampleCount(int rate, int samples);
int S_Resample(int rate, int width, const uint8_t *data, int samples, int16_t *out);

// Channels (snd_channels.cpp)
extern Channel s_channels_one[MAX_CHANNELS];
extern Channel s_channels_loop[MAX_CHANNELS];
extern int s_numLoopChannels;
extern int s_listenerEntity;
void StartSound(const float *origin, int entity, int entityChannel, float volume, float attenuation, float pitch,
                Sound *sound);
void Respatialize(int entity, const float *matrix);
void AddLoopSounds();
void UpdateActorPosition(int entity, const float *origin);
void UpdateActorVelocity(int entity, const float *velocity);
void AddLoopingSound(int entity, float volume, float attenuation, float pitch, const char *name);
void StopLoopingSound(int entity);
void ClearLoopingSounds(bool all);
void ClearChannels(bool all);
void UpdateChannels();
void FreeLoopNames();
void Spatialise(const float *origin, int masterVolume, float attenuation, int *volumes);
// Stops every channel that plays the sound (its data is about to leave the pool).
void S_StopChannelsOf(const Sound *sound);

// Mixer (snd_mix.cpp)
extern SpeakerLayout s_layout;
void SoundPool_Start();
void SoundPool_Stop();
bool SoundPool_Started();
SoundBuffer *SoundPool_AllocBuffer();
void SoundPool_FreeBuffer(SoundBuffer *buffer);
void SoundPool_Info();
int SoundPool_FreeBytes();
void SoundPool_SetLimit(int buffers); // tests: a smaller pool; 0 = the full size
void SoundPool_ForgetScratch(const Sound *sound);
int S_SetupChannelLayout(int deviceChannels);
// The paint buffer holds one plane of 32-bit frames per painted speaker.
void PaintBuffer_Alloc(int frames, int channels, int ringSamples, int sampleBits);
void PaintBuffer_Free();
void PaintBuffer_SetTimeScale(bool on, float scale);
void MixChannels(int endTime);
void Adpcm_StoreSound(Sound *sound, const int16_t *samples);
void Adpcm_Encode(const int16_t *in, uint8_t *out, int count, int16_t *prev, uint8_t *index);
void Adpcm_Decode(const uint8_t *in, int16_t *out, int count, int16_t *prev, uint8_t *index);

// Driver (snd_driver.cpp)
bool Driver_Open();
void Driver_Close();
void S_Activate(bool active);
void Driver_Update();
void Driver_ClearBuffer(bool all);
void Driver_Info();
void Driver_Submit();
bool BeginPainting();
// The mix-ahead end for a sound time and an interval in ms (without rounding to the chunk).
double Driver_MixAhead(double intervalMs);

// Music (snd_music.cpp)
void Music_Init();
void Music_Free();
void Music_Start(const char *intro, const char *loop, float decay);
void Music_Open();
void Music_Stop();
void Music_Update();
void Music_Info();
bool Music_HasPath();
void Music_ResetRaw(); // the raw-sample end = 0
void RawSamples(int frames, int rate, int width, int channels, const uint8_t *data, float volume);
// Fills the paint planes from the play position to end with the raw samples (silence past
// them); returns the largest magnitude it wrote.
int64_t PaintRawSamples(int end, int32_t *const *planes, int channels);
