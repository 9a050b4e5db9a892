/*
 * Makes a fresh temporary directory the working directory and starts the engine services there;
 * Fuzz_Start has to run first, because the folder path is empty until then.
 */
#include "fuzz_support.h"
#include "support/engine_services.h"
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static std::string gameFolder;

const std::string &Fuzz_GameFolder()
{
    return gameFolder;
}

void Fuzz_Start()
{
    static bool started;
    if (started)
        return;
    started = true;
    // mkdtemp rewrites the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/dravikon-fuzz-XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir) {
        perror("mkdtemp");
        abort();
    }
    gameFolder = std::string(dir) + "/base";
    mkdir(gameFolder.c_str(), 0755);
    if (chdir(dir) != 0)
        abort();
    // What the engine prints would drown the fuzzer's own lines on stderr.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0)
        dup2(null, 1);
    EngineServices_Start();
}

void Fuzz_WriteGameFile(const char *name, const uint8_t *data, size_t size)
{
    std::string path = gameFolder + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    // Closing is checked too, since buffered bytes may only fail to write then.
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
}
