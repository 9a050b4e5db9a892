/*
 * Gives each file-system test a fresh directory, a set of engine callbacks, and helpers that place
 * and inspect files there directly on disk. SetUp clears the global record, creates the directory
 * and makes it the working directory. Start then passes the callback table to FS_Startup, and the
 * callbacks note their calls in that record for the tests to read. Load is the helper that goes
 * through the library instead, so comparing it with ReadReal sets the library's view against the
 * disk. TearDown shuts the library down before it removes the directory, and ends by checking that
 * no allocation is left open.
 */
#include "fs_fixture.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// Global because the callbacks are plain functions without a context argument, so they have no
// other way to reach the running test.
FsTestRecord fsTestRecord;

// Leaves by exception, so control does not return to the caller in the library; a test that does
// not catch it fails with the message. Text beyond 1023 characters is cut.
static void FsTest_SysError(const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    throw std::runtime_error(std::string("Sys_Error: ") + text);
}

// Counts up here and down in FsTest_MemFree, so the number is the balance of open buffers. The
// memory comes zeroed.
static void *FsTest_MemAlloc(unsigned size)
{
    fsTestRecord.allocations++;
    return calloc(1, size);
}

static void FsTest_MemFree(void *pointer)
{
    // Freeing null must not count, or the balance would drop below the number of open buffers.
    if (pointer)
        fsTestRecord.allocations--;
    free(pointer);
}

// Copied strings are outside the allocation count, which covers Mem_Alloc alone. They come from
// strdup, so FsTest_MemFreeString has to release them with free.
static char *FsTest_MemCopyString(const char *text)
{
    return strdup(text);
}

static void FsTest_MemFreeString(char **text)
{
    free(*text);
    *text = nullptr;
}

// Appends each call to one string, so a test can search for a message, or compare a whole listing,
// however many calls printed it. One call keeps at most 4095 characters.
static void FsTest_ConPrintf(const char *fmt, ...)
{
    char text[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    fsTestRecord.console += text;
}

static void FsTest_SetDiskIcon(bool secondFrame)
{
    fsTestRecord.diskFrames.push_back(secondFrame);
}

// Works bit by bit from the high end: each byte enters the upper half of the register, and the
// polynomial is mixed in whenever a set bit is shifted out. With length 0 the loop does not run
// and the result is 0xFFFF.
uint16_t FsTest_Crc16(const void *data, int length)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; i++) {
        crc ^= uint16_t(bytes[i] << 8);
        for (int bit = 0; bit < 8; bit++)
            crc = crc & 0x8000 ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

FsCallbacks FsTest_Callbacks()
{
    FsCallbacks callbacks;
    // FS_Startup compares this with its own idea of the table's size; a value 4 smaller is
    // refused.
    callbacks.size = sizeof(FsCallbacks);
    callbacks.Sys_Error = FsTest_SysError;
    callbacks.Mem_Alloc = FsTest_MemAlloc;
    callbacks.Mem_Free = FsTest_MemFree;
    callbacks.Mem_CopyString = FsTest_MemCopyString;
    callbacks.Mem_FreeString = FsTest_MemFreeString;
    callbacks.Con_PrintfNoRedraw = FsTest_ConPrintf;
    callbacks.SCR_SetDiskIcon = FsTest_SetDiskIcon;
    callbacks.Com_CrcBlock = FsTest_Crc16;
    return callbacks;
}

// The old directory and the root are stored as soon as each is known. If an assertion stops the
// set-up half-way, TearDown can tell from the empty strings which steps to undo.
void FsTest::SetUp()
{
    // The record outlives a single test, so it is reset first; this also sets the allocation count
    // to 0.
    fsTestRecord = FsTestRecord();
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    oldDir = cwd;
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fs_test.XXXXXX";
    // mkdtemp replaces the X's in place and so needs a writable copy that ends with a zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    char real[PATH_MAX];
    // The temporary folder may be reached through a symbolic link. Tests compare root with the
    // paths the library reports, so it has to be the resolved form.
    ASSERT_NE(realpath(name.data(), real), nullptr);
    root = real;
    // Must come before the mkdir, which uses a relative name.
    ASSERT_EQ(chdir(root.c_str()), 0);
    ASSERT_EQ(mkdir("base", 0755), 0);
}

// remove handles files and empty folders alike; a result other than 0 ends the walk.
static int FsTest_RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

void FsTest::TearDown()
{
    // First, so that the library holds no open files in the directory when it is removed. Harmless
    // after a test that has already shut down.
    FS_Shutdown();
    if (!oldDir.empty()) {
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }
    // FTW_DEPTH visits a folder's contents before the folder, which must be empty to be removed.
    // FTW_PHYS does not follow symbolic links, so the walk stays inside the directory.
    if (!root.empty())
        nftw(root.c_str(), FsTest_RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    EXPECT_EQ(fsTestRecord.allocations, 0) << "FS_LoadFile buffers not released";
}

// Returns the result instead of asserting it, because several tests expect the start to be
// refused.
bool FsTest::Start(const char *modDir, bool debug)
{
    FsCallbacks callbacks = FsTest_Callbacks();
    return FS_Startup(modDir, &callbacks, debug);
}

// Makes each part that ends before a slash: for "base/save/a.sav" first "base", then "base/save".
// Folders that exist already make mkdir fail, which is ignored. The path is taken from the working
// directory, so this relies on SetUp's chdir to the root.
static void FsTest_MakeParents(const std::string &path)
{
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

void FsTest::WriteReal(const std::string &path, const std::string &contents)
{
    FsTest_MakeParents(path);
    std::ofstream out(root + "/" + path, std::ios::binary);
    out << contents;
    ASSERT_TRUE(out.good()) << path;
}

// A missing file gives an empty string just as an empty one does; RealExists tells them apart.
std::string FsTest::ReadReal(const std::string &path)
{
    std::ifstream in(root + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Also true for folders. lstat looks at a symbolic link itself, not at its target.
bool FsTest::RealExists(const std::string &path)
{
    struct stat info;
    return lstat((root + "/" + path).c_str(), &info) == 0;
}

void FsTest::SetModified(const std::string &path, int64_t seconds, long nanoseconds)
{
    // The first element is the access time, the second the modification time.
    struct timespec times[2] = {{time_t(seconds), nanoseconds}, {time_t(seconds), nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "/" + path).c_str(), times, 0), 0) << path;
}

std::string FsTest::Load(const char *path)
{
    int length = -1;
    char *data = static_cast<char *>(FS_LoadFile(path, &length));
    if (!data)
        return "<null>";
    // Built from the reported length, so zeros inside the file survive, and copied before the
    // buffer is released below.
    std::string text(data, size_t(length));
    EXPECT_EQ(data[length], 0) << "no zero byte after " << path;
    FS_FreeFile(data);
    return text;
}

// The checksum that zip headers carry. It works from the low end, unlike FsTest_Crc16, and inverts
// the result. Bytes are read as unsigned, since a sign-extended one would disturb the upper bits.
static uint32_t FsTest_Crc32(const std::string &data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int bit = 0; bit < 8; bit++)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

static void FsTest_Put16(std::string *out, uint32_t value)
{
    out->push_back(char(value & 0xFF));
    out->push_back(char((value >> 8) & 0xFF));
}

// Low half first, so 0x04034B50 goes out as the bytes 50 4B 03 04, whatever the machine's own byte
// order.
static void FsTest_Put32(std::string *out, uint32_t value)
{
    FsTest_Put16(out, value & 0xFFFF);
    FsTest_Put16(out, value >> 16);
}

// Builds two strings in step: local headers with their data in one, the directory in the other.
// The directory comes after all data, followed by the record that says where it starts.
void FsTest::WriteZip(const std::string &path, const FsZipEntries &entries)
{
    const uint32_t dosTime = (12u << 11);                             // 12:00:00
    // The year since 1980 sits above bit 9, the month above bit 5: 40 * 512 + 32 + 1 = 20513.
    const uint32_t dosDate = ((2020u - 1980u) << 9) | (1u << 5) | 1u; // 2020-01-01
    std::string zip, central;
    for (const auto &entry : entries) {
        const std::string &name = entry.first, &data = entry.second;
        // The offset has to be read before the header is appended. With "first.txt" and its 10
        // bytes in front, a second entry starts at 30 + 9 + 10 = 49.
        uint32_t offset = uint32_t(zip.size()), crc = FsTest_Crc32(data), size = uint32_t(data.size());
        FsTest_Put32(&zip, 0x04034B50); // local file header
        FsTest_Put16(&zip, 20);         // version needed
        FsTest_Put16(&zip, 0);          // flags
        FsTest_Put16(&zip, 0);          // method: stored
        FsTest_Put16(&zip, dosTime);
        FsTest_Put16(&zip, dosDate);
        FsTest_Put32(&zip, crc);
        // Written twice, as compressed and as plain size, which are equal for stored data.
        FsTest_Put32(&zip, size);
        FsTest_Put32(&zip, size);
        FsTest_Put16(&zip, uint32_t(name.size()));
        FsTest_Put16(&zip, 0); // extra length
        zip += name;
        zip += data;

        FsTest_Put32(&central, 0x02014B50); // central directory entry
        FsTest_Put16(&central, 20);         // made by: MS-DOS, 2.0
        FsTest_Put16(&central, 20);
        FsTest_Put16(&central, 0);
        FsTest_Put16(&central, 0);
        FsTest_Put16(&central, dosTime);
        FsTest_Put16(&central, dosDate);
        FsTest_Put32(&central, crc);
        FsTest_Put32(&central, size);
        FsTest_Put32(&central, size);
        FsTest_Put16(&central, uint32_t(name.size()));
        FsTest_Put16(&central, 0); // extra
        FsTest_Put16(&central, 0); // comment
        FsTest_Put16(&central, 0); // disk
        FsTest_Put16(&central, 0); // internal attributes
        FsTest_Put32(&central, 0); // external attributes
        FsTest_Put32(&central, offset);
        central += name;
    }
    // Taken before the directory is appended, so it points at the directory's first byte.
    uint32_t centralOffset = uint32_t(zip.size());
    zip += central;
    FsTest_Put32(&zip, 0x06054B50); // end of central directory
    FsTest_Put16(&zip, 0);
    FsTest_Put16(&zip, 0);
    // Entries on this disk and entries in total, the same for a package in one piece.
    FsTest_Put16(&zip, uint32_t(entries.size()));
    FsTest_Put16(&zip, uint32_t(entries.size()));
    FsTest_Put32(&zip, uint32_t(central.size()));
    FsTest_Put32(&zip, centralOffset);
    FsTest_Put16(&zip, 0); // comment length
    WriteReal(path, zip);
}
