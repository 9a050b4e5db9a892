// Outside a fuzzing build each harness is a program that runs its seed and regression
// inputs once: named files, and every file of named folders.
#include "fuzz_support.h"
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// A file that can't be opened gives an empty vector, just as an empty file does, so the harness
// still runs, on zero bytes.
static std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
}

static int RunPath(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        fprintf(stderr, "no such input: %s\n", path.c_str());
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::vector<uint8_t> bytes = ReadAll(path);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        return 0;
    }
    int failed = 0;
    if (DIR *d = opendir(path.c_str())) {
        // Skipping names that start with a dot keeps "." and ".." out, which would make the
        // recursion endless; hidden files are skipped too.
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                failed |= RunPath(path + "/" + e->d_name);
        closedir(d);
    }
    return failed;
}

int main(int argc, char **argv)
{
    int failed = 0;
    int inputs = 0;
    // Counts arguments, not files: one folder holding twenty inputs adds 1. A missing path sets
    // the exit status, but the later ones still run.
    for (int i = 1; i < argc; i++, inputs++)
        failed |= RunPath(argv[i]);
    fprintf(stderr, "%d path(s) replayed\n", inputs);
    return failed;
}
