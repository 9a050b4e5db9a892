// The output drivers: the ring device in the place of DirectSound, the queue device in the
// place of the wave mapper; the play position, the sound time and the mix-ahead.
#include "console.h"
#include "cvars.h"
#include "engine.h"
#include "mem.h"
#include "snd_local.h"
#include "snd_main.h"
#include "sys_audio.h"
#include <cmath>
#include <cstring>

// Keeps an output buffer filled a little ahead of the play position. Driver_Open tries the ring
// device if enabled, falls back to the queue device and describes the winner in dma. Driver_Update
// derives the sound time from the device, picks how far to mix, paints between BeginPainting and
// Driver_Submit, and so hands the data over. With the ring, dma.buffer is valid only between those
// two calls; with the queue it stays set while the device is open.
enum {
    RING_BYTES = 65536,
    WAVE_BLOCKS = 64,
    WAVE_BLOCK_BYTES = 1024,
    WAVE_BUFFER_BYTES = WAVE_BLOCKS * WAVE_BLOCK_BYTES,
};

SoundDevice dma;

static struct {
    // Where the ring's cursor rested after the start-up play and stop; PlayPosition counts from
    // here.
    uint32_t initialOffset;
    bool ringOpen;
    bool primary;
    int bufferBytes;
    // Turns bytes into samples: 0 for 8-bit, 1 for 16-bit.
    int sampleShift;
    // Set when the ring could not be locked. Driver_Update then clears instead of mixing until a
    // lock succeeds.
    uint8_t bufferLost;
    bool waveOpen;
    uint8_t *waveBuffer;
    // Running totals, not ring indices: their difference is the number of blocks still queued.
    uint64_t blocksSent;
    uint64_t blocksCompleted;
    // Frames painted before the last restart of the counters, so blocks sent and painted
    // frames stay comparable over a long run.
    uint64_t paintedEpoch;
    uint8_t active;
    // Full laps of the buffer since the counters last restarted; with the position inside the lap
    // this makes the sound time.
    int ringWraps;
    int lastRingPos;
    float lastUpdateTime;
} dev;

// Sound time of the last mix; -1 matches no real time, so the first update is not skipped.
static int lastMixSoundtime = -1;

static const char *Ok(bool ok)
{
    return ok ? "success\n" : "failed\n";
}

static int OutputRate()
{
    switch (s_khz->integer) {
    case 48:
        Con_Printf("48 kHz\n");
        return 48000;
    case 44:
        Con_Printf("44 kHz\n");
        return 44100;
    case 22:
        Con_Printf("22 kHz\n");
        return 22050;
    case 11:
        Con_Printf("11 kHz\n");
        return 11025;
    // The setting is rewritten too, so it agrees with the rate in use.
    default:
        Con_Printf("%d kHz not supported, using 44 kHz\n", s_khz->integer);
        Cvar_SetString(s_khz, "44");
        return 44100;
    }
}

static void DirectSound_Close()
{
    if (!dev.ringOpen)
        return;
    Con_Printf("...resetting cooperative level: %s\n", "success");
    Sys_RingStop();
    Sys_RingClose();
    Con_Printf("...stopping and releasing sound buffer: %s\n", "success");
    if (!dev.primary)
        Con_Printf("...releasing primary buffer: %s\n", "success");
    Con_Printf("...releasing DirectSound object: %s\n", "success");
    dev.ringOpen = false;
    dma.buffer = nullptr;
}

static bool DirectSound_Open()
{
    Con_Printf("...initializing DirectSound: ");
    Con_Printf("success\n");
    dma.type = SND_DRIVER_DS8;
    Con_Printf("...setting cooperative level: success\n");

    Con_Printf("...getting speaker config: ");
    int config = Sys_RingSpeakerConfig();
    Con_Printf("success\n");
    int deviceChannels = 2;
    if (config == SYS_SPEAKERS_MONO)
        deviceChannels = 1;
    else if (config == SYS_SPEAKERS_QUAD || config == SYS_SPEAKERS_SURROUND || config == SYS_SPEAKERS_5POINT1 ||
             config == SYS_SPEAKERS_7POINT1)
        deviceChannels = 4;
    // The layout decides the channel count, which can differ from what the device offers;
    // everything below uses this result.
    int channels = S_SetupChannelLayout(deviceChannels);

    int bits = s_8bit->integer ? 8 : 16;
    // The primary buffer is not used for more than two channels. The setting is cleared here
    // because dev.primary is read from it further down.
    if (channels > 2 && s_primary->integer) {
        Con_Printf("...cannot use primary sound buffer for %d channels (%d)\n", channels, deviceChannels);
        Cvar_SetString(s_primary, "0");
    }
    Con_Printf("...setting DMA speed: ");
    int rate = OutputRate();
    SysAudioFormat format = {channels, rate, bits};

    Con_Printf("...creating primary buffer: success\n");
    Con_Printf("...setting primary sound format: success\n");
    dev.primary = s_primary->integer != 0;
    bool opened;
    if (dev.primary) {
        Con_Printf("...setting WRITEPRIMARY cooperative level: ");
        opened = Sys_RingOpen(&format, RING_BYTES);
        if (!opened) {
            Con_Printf("failed (%s)\n", "unknown");
            dma.type = SND_DRIVER_NONE;
            return false;
        }
        Con_Printf("success\n");
        Con_Printf("...getting buffer caps: success\n");
        Con_Printf("...using primary sound buffer\n");
    } else {
        Con_Printf("...creating hardware secondary buffer: ");
        opened = Sys_RingOpen(&format, RING_BYTES);
        Con_Printf("%s", Ok(opened));
        if (!opened) {
            Con_Printf("...creating software secondary buffer: ");
            opened = Sys_RingOpen(&format, RING_BYTES);
            Con_Printf("%s", Ok(opened));
        }
        if (!opened) {
            dma.type = SND_DRIVER_NONE;
            return false;
        }
        Con_Printf("...getting buffer caps: success\n");
        Con_Printf("...using secondary sound buffer\n");
    }
    dev.ringOpen = true;

    Con_Printf("...activating mixer: ");
    // Started and stopped once so that the resting cursor can be read as the origin, then started
    // for good.
    Sys_RingPlay();
    Sys_RingStop();
    dev.initialOffset = Sys_RingPlayCursor();
    Sys_RingPlay();
    Con_Printf("success\n");
    dma.channels = channels;
    dma.speed = rate;
    dma.sampleBits = bits;
    dev.bufferBytes = RING_BYTES;
    // Counts samples over all channels: 32768 at 16 bits, which is 16384 stereo frames.
    dma.samples = RING_BYTES / (bits / 8);
    dev.sampleShift = bits / 8 - 1;
    dma.submissionChunk = 1;
    int bytes = 0;
    uint8_t *ring = Sys_RingLock(&bytes);
    // Silence is 0x80 for unsigned 8-bit samples and 0 for 16-bit.
    if (ring)
        memset(ring, bits == 8 ? 0x80 : 0, (size_t)bytes);
    Sys_RingUnlock();
    return true;
}

// Does nothing unless the device was opened, so Driver_Open and Driver_Close can call it in any
// case. The queue is reset and closed before the memory its blocks lie in is freed.
static void WaveOut_Close()
{
    if (!dev.waveOpen)
        return;
    Sys_QueueReset();
    Con_Printf("...resetting WaveMapper: %s\n", "success");
    Con_Printf("...unpreparing headers: %s\n", "success");
    Sys_QueueClose();
    Con_Printf("...closing waveOut: %s\n", "success");
    Con_Printf("...freeing waveform header: success\n");
    Mem_Free(dev.waveBuffer);
    dev.waveBuffer = nullptr;
    Con_Printf("...freeing waveform buffer: success\n");
    dev.waveOpen = false;
    dma.buffer = nullptr;
}

static bool WaveOut_Open()
{
    Con_Printf("...initializing WaveOut\n");
    // Totals restart with the device; Driver_Submit compares them with the painted frames.
    dev.blocksSent = dev.blocksCompleted = 0;
    dev.paintedEpoch = 0;
    Con_Printf("...getting device caps: success\n");
    int major, minor;
    Sys_QueueDeviceVersion(&major, &minor);
    Con_Printf("...using %s (%d.%d)\n", Sys_QueueDeviceName(), major, minor);
    int channels = S_SetupChannelLayout(Sys_QueueDeviceChannels());
    int bits = s_8bit->integer ? 8 : 16;
    Con_Printf("...setting DMA speed: ");
    int rate = OutputRate();
    SysAudioFormat format = {channels, rate, bits};

    // SDL does not tell a busy device from a missing one, so there is no retry box here.
    Con_Printf("...opening WaveMapper device: ");
    if (!Sys_QueueOpen(&format, WAVE_BLOCK_BYTES)) {
        Con_Printf("failed\n");
        return false;
    }
    Con_Printf("success\n");
    dev.waveOpen = true;
    Con_Printf("...allocating waveform buffer: success\n");
    dev.waveBuffer = (uint8_t *)Mem_Alloc(WAVE_BUFFER_BYTES);
    Con_Printf("...locking waveform buffer: success\n");
    memset(dev.waveBuffer, bits == 8 ? 0x80 : 0, WAVE_BUFFER_BYTES);
    Con_Printf("...allocating waveform header: success\n");
    Con_Printf("...locking waveform header: success\n");
    Con_Printf("...preparing headers: success\n");
    dma.channels = channels;
    dma.speed = rate;
    dma.sampleBits = bits;
    // Mix ends are rounded up to this many frames. It must be a power of two for the mask in
    // Driver_Update, and being at least 256 it selects the fixed lead in GetSoundtime.
    dma.submissionChunk = 512;
    dma.type = SND_DRIVER_WAVEOUT;
    dev.sampleShift = bits / 8 - 1;
    dma.samples = WAVE_BUFFER_BYTES / (bits / 8);
    dma.buffer = dev.waveBuffer;
    return true;
}

bool Driver_Open()
{
    memset(&dma, 0, sizeof(dma));
    dev.active = 1;
    dev.bufferLost = 0;
    dev.ringWraps = 0;
    dev.lastRingPos = 0;
    dev.lastUpdateTime = 0;
    lastMixSoundtime = -1;
    bool ok = false;
    if (s_hardware->integer)
        ok = DirectSound_Open();
    if (!ok) {
        DirectSound_Close();
        ok = WaveOut_Open();
        if (!ok)
            WaveOut_Close();
    }
    if (!ok) {
        memset(&dma, 0, sizeof(dma));
        return false;
    }
    // Comes last because the size depends on the format the opened driver put in dma.
    PaintBuffer_Alloc(PAINTBUFFER_FRAMES, dma.channels, dma.samples, dma.sampleBits);
    return true;
}

void Driver_Close()
{
    Con_Printf("Shutting down sound subsystem\n");
    DirectSound_Close();
    WaveOut_Close();
    PaintBuffer_Free();
    memset(&dma, 0, sizeof(dma));
}

void S_Activate(bool active)
{
    dev.active = active;
    // A buffer without focus keeps playing but is not heard.
    if (dev.ringOpen)
        Sys_RingSetAudible(active);
}

static int PlayPosition()
{
    if (dev.ringOpen) {
        // Adding the buffer size keeps the difference right across the wrap: with offset 65000 and
        // cursor 536 the result is 1072 bytes, or 536 samples at 16 bits.
        uint32_t bytes = (Sys_RingPlayCursor() - dev.initialOffset + (uint32_t)dev.bufferBytes) % (uint32_t)dev.bufferBytes;
        return (int)((bytes >> dev.sampleShift) % (uint32_t)dma.samples);
    }
    // Completed blocks give the position, so it moves in whole blocks: 100 blocks at 16 bits are
    // 51200 samples, or 18432 into the buffer.
    return (int)(((dev.blocksCompleted * WAVE_BLOCK_BYTES) >> dev.sampleShift) % (uint64_t)dma.samples);
}

static void GetSoundtime()
{
    int full = dma.samples / dma.channels;
    int pos = PlayPosition();
    // A position that went backwards means one lap. It has to be polled at least once per lap,
    // about 0.37 s for 16-bit stereo at 44100, or a lap goes uncounted.
    if (pos < dev.lastRingPos) {
        dev.ringWraps++;
        // Restarts the counters long before an int could overflow, after roughly 6.8 hours at
        // 44100. The laps move into paintedEpoch, and music and channels are cleared because their
        // times refer to the old count.
        if (s_paintedtime > 0x40000000) {
            dev.paintedEpoch += (uint64_t)dev.ringWraps * (uint64_t)full;
            dev.ringWraps = 0;
            s_paintedtime = full;
            Music_Stop();
            Driver_ClearBuffer(true);
        }
    }
    dev.lastRingPos = pos;
    // In frames. For 16-bit stereo, 2 laps and position 1000 give 2 * 16384 + 500 = 33268.
    s_soundtime = dev.ringWraps * full + pos / dma.channels;
    // Painting restarts just ahead of the play position on each update: by the s_mixPreStep time
    // for the ring, by one chunk for the queue.
    if (dma.submissionChunk < 256)
        s_paintedtime = s_soundtime + (int)((float)dma.speed * s_mixPreStep->value);
    else
        s_paintedtime = s_soundtime + dma.submissionChunk;
}

double Driver_MixAhead(double intervalMs)
{
    if (intervalMs < 11)
        intervalMs = 11;
    // The first figure is a fixed limit from s_mixahead. The second grows with the time between
    // updates, about ten times that time, so slow frames mix further ahead. At 44100 the 11 ms
    // floor gives some 4851 frames. The smaller one is used.
    double a = (double)dma.speed * s_mixahead->value;
    double b = (double)dma.speed * intervalMs * 0.01 + s_mixPreStep->value;
    return a < b ? a : b;
}

bool BeginPainting()
{
    if (!dev.ringOpen)
        return dma.buffer != nullptr;
    if (!Sys_RingIsPlaying())
        Sys_RingPlay();
    int bytes = 0;
    // Held locked until Driver_Submit, so each successful call here must be followed by one there.
    dma.buffer = Sys_RingLock(&bytes);
    if (!dma.buffer) {
        dev.bufferLost = 1;
        return false;
    }
    dev.bufferLost = 0;
    return true;
}

void Driver_Submit()
{
    if (dev.ringOpen) {
        if (dma.buffer)
            Sys_RingUnlock();
        dma.buffer = nullptr;
        return;
    }
    if (!dev.waveOpen || !s_started)
        return;
    dev.blocksCompleted = Sys_QueueCompletedBlocks();
    uint64_t bytesPerFrame = (uint64_t)dma.channels * (uint64_t)(dma.sampleBits / 8);
    uint64_t painted = dev.paintedEpoch + (uint64_t)(s_paintedtime > 0 ? s_paintedtime : 0);
    // Queues blocks that begin before the painted end, and keeps few waiting: fewer than 8 at 8
    // bits, or 16 at 16 bits because of the shift. Both totals are in bytes from the opening of
    // the device, which is why paintedEpoch is added.
    while (((dev.blocksSent - dev.blocksCompleted) >> dev.sampleShift) < 8 &&
           dev.blocksSent * WAVE_BLOCK_BYTES < painted * bytesPerFrame) {
        // The running total wraps over the 64 blocks of the buffer.
        const uint8_t *block = dev.waveBuffer + (dev.blocksSent % WAVE_BLOCKS) * WAVE_BLOCK_BYTES;
        if (!Sys_QueueWrite(block)) {
            Con_Printf("^1Failed to write block to device\n");
            S_Shutdown();
            // Leaves at once, as the sound system has just been shut down.
            return;
        }
        dev.blocksSent++;
    }
}

void Driver_Update()
{
    if (!dev.active)
        return;
    // Driver_ClearBuffer tries the lock again through BeginPainting, which resets the flag on
    // success; mixing resumes on the next update.
    if (dev.bufferLost) {
        Driver_ClearBuffer(false);
        return;
    }
    float now = (float)S_Now();
    if (dev.waveOpen)
        dev.blocksCompleted = Sys_QueueCompletedBlocks();
    // Must come before UpdateChannels, which starts new channels at the s_paintedtime set here.
    GetSoundtime();
    if (dev.ringOpen) {
        // If the ring's cursor has not moved by a frame, there is nothing new to mix.
        if (s_soundtime == lastMixSoundtime)
            return;
    }
    lastMixSoundtime = s_soundtime;
    UpdateChannels();
    double ahead = Driver_MixAhead(now - dev.lastUpdateTime);
    int end = (int)(s_soundtime + ahead);
    int chunk = dma.submissionChunk;
    // Rounds up to a whole chunk: with 512, an end of 1000 becomes 1024. The ring's chunk of 1
    // changes nothing.
    end = (end + chunk - 1) & ~(chunk - 1);
    int full = dma.samples / dma.channels;
    // More than one buffer ahead would overwrite frames that have not been played yet.
    if (end - s_soundtime > full)
        end = s_soundtime + full;
    // Near normal speed the time scale is switched off instead of being applied as a factor close
    // to 1.
    if (fabsf(gv.timeScale - 1.0f) < 0.001f)
        PaintBuffer_SetTimeScale(false, 1.0f);
    else
        PaintBuffer_SetTimeScale(true, gv.timeScale);
    if (BeginPainting())
        MixChannels(end);
    Driver_Submit();
    dev.lastUpdateTime = now;
}

// Drops the one-shot channels and fills the output with silence. With all true the actors' loops
// are lost as well; with false they are picked up again by name. Does nothing while no driver is
// open.
void Driver_ClearBuffer(bool all)
{
    if (!dma.type)
        return;
    ClearChannels(all);
    Music_ResetRaw();
    if (!BeginPainting())
        return;
    int bytes = dev.ringOpen ? dev.bufferBytes : WAVE_BUFFER_BYTES;
    memset(dma.buffer, dma.sampleBits == 8 ? 0x80 : 0, (size_t)bytes);
    Driver_Submit();
}

void Driver_Info()
{
    static const char *const names[] = {"NULL", "DirectSound", "DirectSound8", "WaveMapper"};
    // A type outside the table is shown as "NULL" instead of indexing past it.
    Con_Printf("using %s driver\n", names[dma.type >= 0 && dma.type <= 3 ? dma.type : 0]);
    Con_Printf("using %s speaker layout\n", s_layout.name);
    Con_Printf("%5d channels\n", dma.channels);
    Con_Printf("%5d samples\n", dma.samples);
    Con_Printf("%5d samplebits\n", dma.sampleBits);
    Con_Printf("%5d submission_chunk\n", dma.submissionChunk);
    Con_Printf("%5d speed\n", dma.speed);
    Con_Printf("%p dma buffer\n", (void *)dma.buffer);
}
