// The file-system tests' fixture: a temporary base directory, engine callbacks that record what
// the library does with them, and a writer of stored zip packages independent of PhysicsFS.
#pragma once
#include "filesystem.h"
#include "fscallbacks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the callbacks saw since the fixture's set-up.
struct FsTestRecord {
    std::string console;          // everything Con_PrintfNoRedraw printed
    std::vector<bool> diskFrames; // each SCR_SetDiskIcon call's frame flag
    int allocations;              // Mem_Alloc calls not yet matched by Mem_Free
};
extern FsTestRecord fsTestRecord;

// The table handed to FS_Startup; Sys_Error throws std::runtime_error with its message.
FsCallbacks FsTest_Callbacks();
// CRC-16/CCITT (0xFFFF start), the test's stand-in for Com_CrcBlock.
uint16_t FsTest_Crc16(const void *data, int length);

typedef std::vector<std::pair<std::string, std::string>> FsZipEntries; // name, contents

class FsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // FS_Startup with the test callbacks.
    bool Start(const char *modDir = nullptr, bool debug = false);
    // Real files, relative to the temporary base directory; folders are made as needed.
    void WriteReal(const std::string &path, const std::string &contents);
    std::string ReadReal(const std::string &path);
    bool RealExists(const std::string &path);
    // Sets a real file's modification time, in seconds and nanoseconds.
    void SetModified(const std::string &path, int64_t seconds, long nanoseconds = 0);
    // A stored (uncompressed) zip, written byte by byte.
    void WriteZip(const std::string &path, const FsZipEntries &entries);
    // The whole file through FS_LoadFile, or "<null>".
    std::string Load(const char *path);

    std::string root; // the temporary base directory, as realpath gives it
    std::string oldDir;
};
