// datamaker <game folder>: runs every registered step.
#include "maker.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {
// Static MK_Step objects put their functions on one shared list before main starts, and main then
// calls them in turn with the game folder. A step's output arrives whole from memory, missing
// folders are made first, and a failed write ends the program with status 1.
struct StepRecord {
    const char *name;
    MK_StepFn fn;
};
// A local static is built on first use, so the list exists even if another file's MK_Step is
// constructed first.
std::vector<StepRecord> &Steps()
{
    static std::vector<StepRecord> steps;
    return steps;
}
}

MK_Step::MK_Step(const char *name, MK_StepFn fn)
{
    Steps().push_back({name, fn});
}

void MK_Buffer::f32(float v)
{
    uint32_t bits;
    memcpy(&bits, &v, 4);
    u32(bits);
}

void MK_Buffer::raw(const void *data, size_t n)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    bytes.insert(bytes.end(), p, p + n);
}

void MK_Buffer::text(const char *s, size_t width)
{
    size_t n = strlen(s);
    // The width must be at least 1; with width 4, "abcdef" becomes "abc" and one zero.
    if (n > width - 1)
        n = width - 1;
    raw(s, n);
    bytes.insert(bytes.end(), width - n, 0);
}

static void MakeFolders(const std::string &path)
{
    // Starting at 1 skips an absolute path's leading slash. "out/sound/a.wav" makes "out", then
    // "out/sound", but no folder for the file name.
    for (size_t i = 1; i < path.size(); i++) {
        if (path[i] != '/')
            continue;
        std::string dir = path.substr(0, i);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            fprintf(stderr, "datamaker: cannot make %s: %s\n", dir.c_str(), strerror(errno));
            exit(1);
        }
    }
}

static void WriteBytes(const std::string &base, const std::string &relative, const void *data, size_t n)
{
    std::string path = base + "/" + relative;
    MakeFolders(path);
    FILE *f = fopen(path.c_str(), "wb");
    // Buffered bytes may reach the disk only at fclose, so its result counts too.
    if (!f || fwrite(data, 1, n, f) != n || fclose(f) != 0) {
        fprintf(stderr, "datamaker: cannot write %s\n", path.c_str());
        exit(1);
    }
}

uint32_t MK_Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

void MK_WriteFile(const std::string &base, const std::string &relative, const MK_Buffer &buf)
{
    WriteBytes(base, relative, buf.bytes.data(), buf.bytes.size());
}

void MK_WriteText(const std::string &base, const std::string &relative, const std::string &text)
{
    WriteBytes(base, relative, text.data(), text.size());
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: datamaker <game folder>\n");
        return 2;
    }
    for (const StepRecord &s : Steps())
        s.fn(argv[1]);
    return 0;
}
