// Uncompressed AVI files in place of the AVIFile library: one video stream of 24-bit frames
// (bottom-up rows, each padded to four bytes as bitmaps lay them out), an index at the end,
// the frame counts patched in when the file is closed.
#pragma once
#include <cstdint>

struct SysAvi;

// The largest file the writer produces: the old RIFF form stops at 1 GiB for many players.
enum { SYS_AVI_MAX_BYTES = 1 << 30 };

// Creates the file and writes its headers; NULL with the system error code in *error.
SysAvi *Sys_AviCreate(const char *path, int width, int height, uint32_t rate, uint32_t *error);
// Pixels are width * height * 3 bytes, BGR, bottom row first, rows not padded.
bool Sys_AviWriteFrame(SysAvi *avi, const uint8_t *pixels, uint32_t *error);
// True when one more frame still keeps the file within SYS_AVI_MAX_BYTES, index included.
bool Sys_AviHasRoom(const SysAvi *avi);
// Writes the index, patches the sizes and counts, closes and frees; false when that failed.
bool Sys_AviClose(SysAvi *avi);
// True when nothing is at the path yet, or a RIFF AVI file: what a new movie may replace.
bool Sys_AviMayReplace(const char *path);
