// Audio devices over SDL audio, and the test device.
#include "sys_audio.h"
#include <SDL.h>
#include <atomic>
#include <cstring>
#include <vector>

// Small callback buffers keep the play cursor close to what is heard.
enum { CALLBACK_FRAMES = 512 };

// Read when a device is opened, so a change does not turn an open device into the other kind. The
// ring remembers its kind in ringDev.test; an open queue is the test device when its device is 0.
static bool useTest;
static int testChannels = 2;
static bool failRing, failQueue;

// Starts SDL audio on first need. SDL counts the initialisations of a subsystem, so the check
// keeps repeated calls from raising that count.
static bool StartAudio()
{
    if (SDL_WasInit(SDL_INIT_AUDIO))
        return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Returns 0 on failure. With a callback SDL asks for data on its own thread; with null the device
// is fed by SDL_QueueAudio. The device starts paused, so the caller must unpause it.
static SDL_AudioDeviceID OpenDevice(const SysAudioFormat *format, SDL_AudioCallback callback)
{
    SDL_AudioSpec want = {}, have = {};
    want.freq = format->rate;
    want.format = format->bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = (Uint8)format->channels;
    want.samples = CALLBACK_FRAMES;
    want.callback = callback;
    // The engine writes exactly this format; SDL converts for the hardware when it must.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

// SDL audio must be started first, as the callers do. When the default output cannot be asked,
// stereo is assumed.
static int DefaultChannels()
{
#if SDL_VERSION_ATLEAST(2, 0, 16)
    SDL_AudioSpec spec;
    char *name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
        // The name is not used here, but SDL allocated it, so it has to be freed.
        SDL_free(name);
        return spec.channels;
    }
#endif
    return 2;
}

// Ring device
static struct {
    SDL_AudioDeviceID device;
    bool test;
    std::vector<uint8_t> ring;
    std::atomic<uint32_t> cursor;
    std::atomic<bool> playing;
    std::atomic<bool> audible;
    uint8_t silence;
} ringDev;

// Runs on the audio thread and must fill all of the stream. While stopped it writes silence and
// leaves the cursor in place.
static void RingCallback(void *, Uint8 *stream, int len)
{
    size_t size = ringDev.ring.size();
    if (!ringDev.playing.load() || size == 0) {
        memset(stream, ringDev.silence, (size_t)len);
        return;
    }
    uint32_t pos = ringDev.cursor.load();
    bool audible = ringDev.audible.load();
    for (int done = 0; done < len;) {
        // Copies up to the ring's end, then goes on from the start. With a ring of 8192 bytes, the
        // cursor at 7168 and 2048 bytes wanted, it takes 1024, wraps to 0, takes 1024 more and
        // ends at 1024.
        size_t n = size - pos;
        if (n > (size_t)(len - done))
            n = (size_t)(len - done);
        if (audible)
            memcpy(stream + done, &ringDev.ring[pos], n);
        else
            memset(stream + done, ringDev.silence, n);
        done += (int)n;
        pos = (uint32_t)((pos + n) % size);
    }
    // Stored once at the end, so readers see the cursor move in steps of a whole callback.
    ringDev.cursor.store(pos);
}

bool Sys_RingOpen(const SysAudioFormat *format, int bytes)
{
    // The old device must be gone before the ring is assigned below, or its callback could read
    // memory that is being replaced.
    Sys_RingClose();
    if (bytes <= 0)
        return false;
    ringDev.test = useTest;
    // Unsigned 8-bit samples rest at 0x80, signed 16-bit ones at 0.
    ringDev.silence = format->bits == 8 ? 0x80 : 0;
    ringDev.ring.assign((size_t)bytes, ringDev.silence);
    ringDev.cursor = 0;
    ringDev.playing = false;
    ringDev.audible = true;
    if (useTest)
        return !failRing;
    if (!StartAudio())
        return false;
    ringDev.device = OpenDevice(format, RingCallback);
    if (!ringDev.device) {
        ringDev.ring.clear();
        return false;
    }
    // The SDL device runs from here until it is closed. Sys_RingPlay and Sys_RingStop only change
    // the playing flag, and the callback delivers silence while it is false.
    SDL_PauseAudioDevice(ringDev.device, 0);
    return true;
}

// SDL_CloseAudioDevice returns only after the callback has finished, so the ring can be freed
// after it but not before. With no device open this is harmless.
void Sys_RingClose()
{
    if (ringDev.device)
        SDL_CloseAudioDevice(ringDev.device);
    ringDev.device = 0;
    ringDev.playing = false;
    ringDev.ring.clear();
}

int Sys_RingSpeakerConfig()
{
    int channels = useTest ? testChannels : (StartAudio() ? DefaultChannels() : 2);
    switch (channels) {
    case 1:
        return SYS_SPEAKERS_MONO;
    case 4:
        return SYS_SPEAKERS_QUAD;
    case 6:
        return SYS_SPEAKERS_5POINT1;
    case 8:
        return SYS_SPEAKERS_7POINT1;
    // Counts without a case of their own, such as 3, are reported as stereo.
    default:
        return SYS_SPEAKERS_STEREO;
    }
}

uint32_t Sys_RingPlayCursor()
{
    return ringDev.cursor.load();
}

// Gives null and leaves *bytes alone when there is no ring. The pointer holds until the ring is
// closed or opened again.
uint8_t *Sys_RingLock(int *bytes)
{
    if (ringDev.ring.empty())
        return nullptr;
    *bytes = (int)ringDev.ring.size();
    return ringDev.ring.data();
}

void Sys_RingUnlock() {}

bool Sys_RingIsPlaying()
{
    return ringDev.playing.load();
}

void Sys_RingPlay()
{
    ringDev.playing = true;
}

// Leaves the cursor where it is, so playing resumes there; only opening the ring sets it back to
// 0.
void Sys_RingStop()
{
    ringDev.playing = false;
}

void Sys_RingSetAudible(bool audible)
{
    ringDev.audible = audible;
}

bool Sys_TestAudioAudible()
{
    return ringDev.audible.load();
}

// Queue device
static struct {
    SDL_AudioDeviceID device;
    bool open;
    int blockBytes;
    uint64_t written;          // blocks written
    uint64_t testCompleted;    // bytes the test device has played
    std::vector<uint8_t> testBytes;
} queueDev;

bool Sys_QueueOpen(const SysAudioFormat *format, int blockBytes)
{
    // Also clears the open flag, so each failing return below leaves the queue closed.
    Sys_QueueClose();
    if (blockBytes <= 0)
        return false;
    queueDev.blockBytes = blockBytes;
    queueDev.written = 0;
    queueDev.testCompleted = 0;
    queueDev.testBytes.clear();
    if (useTest) {
        queueDev.open = !failQueue;
        return queueDev.open;
    }
    if (!StartAudio())
        return false;
    queueDev.device = OpenDevice(format, nullptr);
    if (!queueDev.device)
        return false;
    SDL_PauseAudioDevice(queueDev.device, 0);
    queueDev.open = true;
    return true;
}

void Sys_QueueClose()
{
    if (queueDev.device)
        SDL_CloseAudioDevice(queueDev.device);
    queueDev.device = 0;
    queueDev.open = false;
}

int Sys_QueueDeviceChannels()
{
    if (useTest)
        return testChannels;
    return StartAudio() ? DefaultChannels() : 2;
}

const char *Sys_QueueDeviceName()
{
    if (useTest)
        return "test device";
    const char *name = StartAudio() ? SDL_GetCurrentAudioDriver() : nullptr;
    return name ? name : "SDL audio";
}

void Sys_QueueDeviceVersion(int *major, int *minor)
{
    SDL_version v;
    SDL_GetVersion(&v);
    *major = v.major;
    *minor = v.minor;
}

// The block must hold blockBytes bytes. Only blocks the device has accepted are counted in
// written.
bool Sys_QueueWrite(const void *block)
{
    if (!queueDev.open)
        return false;
    if (!queueDev.device) {
        const uint8_t *b = (const uint8_t *)block;
        queueDev.testBytes.insert(queueDev.testBytes.end(), b, b + queueDev.blockBytes);
    } else if (SDL_QueueAudio(queueDev.device, block, (Uint32)queueDev.blockBytes) != 0) {
        return false;
    }
    queueDev.written++;
    return true;
}

uint64_t Sys_QueueCompletedBlocks()
{
    if (!queueDev.open)
        return 0;
    uint64_t pending;
    if (queueDev.device) {
        // What is still queued has not played; a started block counts as pending.
        Uint32 queued = SDL_GetQueuedAudioSize(queueDev.device);
        // Rounds up to whole blocks. With 4096-byte blocks, 5 written and 6000 bytes still queued,
        // 2 are pending and 3 completed.
        pending = (queued + (uint64_t)queueDev.blockBytes - 1) / (uint64_t)queueDev.blockBytes;
    } else {
        uint64_t done = queueDev.testCompleted / (uint64_t)queueDev.blockBytes;
        pending = queueDev.written > done ? queueDev.written - done : 0;
    }
    return queueDev.written > pending ? queueDev.written - pending : 0;
}

// Throws away what has not played. Dropped blocks count as completed: the SDL queue is then empty,
// and the test device's count is raised to everything written.
void Sys_QueueReset()
{
    if (queueDev.device)
        SDL_ClearQueuedAudio(queueDev.device);
    queueDev.testCompleted = queueDev.written * (uint64_t)queueDev.blockBytes;
}

// Test device
void Sys_AudioUseTestDevice(bool on, int channels)
{
    useTest = on;
    testChannels = channels;
    // Switching the test device also cancels failures asked for earlier, so Sys_TestAudioFailOpen
    // must be called after this.
    failRing = failQueue = false;
}

void Sys_TestAudioFailOpen(bool ring, bool queue)
{
    failRing = ring;
    failQueue = queue;
}

void Sys_TestAudioAdvance(int bytes)
{
    // The sum is made in 64 bits so that it cannot overflow before the wrap. With a ring of 1000
    // bytes, the cursor at 900 moved by 300 comes to 200.
    if (ringDev.test && !ringDev.ring.empty() && ringDev.playing.load())
        ringDev.cursor = (uint32_t)((ringDev.cursor.load() + (uint64_t)bytes) % ringDev.ring.size());
    if (queueDev.open && !queueDev.device) {
        // Cannot play more than was written. A partly played block stays pending: with 100-byte
        // blocks, advancing by 150 completes one.
        uint64_t limit = queueDev.written * (uint64_t)queueDev.blockBytes;
        queueDev.testCompleted += (uint64_t)bytes;
        if (queueDev.testCompleted > limit)
            queueDev.testCompleted = limit;
    }
}

// An open test ring takes precedence over the queue. The queue's bytes move when the vector grows,
// so the pointer must be fetched again after a write.
const uint8_t *Sys_TestAudioBytes(size_t *size)
{
    if (ringDev.test && !ringDev.ring.empty()) {
        *size = ringDev.ring.size();
        return ringDev.ring.data();
    }
    *size = queueDev.testBytes.size();
    return queueDev.testBytes.data();
}
