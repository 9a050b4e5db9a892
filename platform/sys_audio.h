// Audio output devices: a looping ring that the device plays by itself (the DirectSound
// stand-in), a queue of fixed blocks (the wave-mapper stand-in), and a test device that can
// take the place of either, whose cursor a test moves and whose bytes a test reads.
#pragma once
#include <cstddef>
#include <cstdint>

// Speaker configurations as the ring device reports them.
enum {
    SYS_SPEAKERS_MONO = 1,
    SYS_SPEAKERS_STEREO = 2,
    SYS_SPEAKERS_HEADPHONE = 3,
    SYS_SPEAKERS_QUAD = 4,
    SYS_SPEAKERS_SURROUND = 5,
    SYS_SPEAKERS_5POINT1 = 6,
    SYS_SPEAKERS_7POINT1 = 7,
};

struct SysAudioFormat {
    int channels;
    int rate; // frames per second
    int bits; // 8 (unsigned) or 16 (signed, little-endian)
};

// Ring device. The ring starts silent and plays once Sys_RingPlay is called; the play cursor
// is a byte offset into it. The engine writes ahead of the cursor without locking the device
// thread out, as it would into a hardware buffer.
bool Sys_RingOpen(const SysAudioFormat *format, int bytes);
void Sys_RingClose();
int Sys_RingSpeakerConfig(); // the SYS_SPEAKERS_ value of the default output
uint32_t Sys_RingPlayCursor();
uint8_t *Sys_RingLock(int *bytes); // the whole ring
void Sys_RingUnlock();
bool Sys_RingIsPlaying();
void Sys_RingPlay();
void Sys_RingStop();
// While not audible the ring plays on (the cursor moves) but the output is silent, as a
// buffer without focus is.
void Sys_RingSetAudible(bool audible);

// Queue device: every written block is copied into the device's queue and played in order.
bool Sys_QueueOpen(const SysAudioFormat *format, int blockBytes);
void Sys_QueueClose();
int Sys_QueueDeviceChannels(); // the default output's channel count
const char *Sys_QueueDeviceName();
void Sys_QueueDeviceVersion(int *major, int *minor);
bool Sys_QueueWrite(const void *block);
uint64_t Sys_QueueCompletedBlocks(); // blocks played since the open
void Sys_QueueReset();

// Test device: while on, both devices above open the test device instead, which reports the
// given channel count (as its speaker configuration for the ring) and plays nothing by itself.
void Sys_AudioUseTestDevice(bool on, int channels);
// Ring: moves the play cursor on by that many bytes (wrapping). Queue: completes that many
// bytes of the written blocks.
void Sys_TestAudioAdvance(int bytes);
// Ring: the ring's bytes. Queue: every byte written since the open.
const uint8_t *Sys_TestAudioBytes(size_t *size);
// Whether the ring is audible (see Sys_RingSetAudible).
bool Sys_TestAudioAudible();
// Makes the next opens fail (a device that is missing or busy).
void Sys_TestAudioFailOpen(bool ring, bool queue);
