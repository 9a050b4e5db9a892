// Instance lock: the named mutex becomes an exclusive flock held for the life of the process.
#include "platform.h"
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

static int lockFd = -1;

uint32_t Sys_LockInstance(const char *name)
{
    if (lockFd >= 0)
        return SYS_WAIT_OWNED;
    const char *dir = getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir)
        dir = "/tmp";
    std::string path = std::string(dir) + "/" + name + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return SYS_WAIT_FAILED;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return SYS_WAIT_TIMEOUT;
    }
    lockFd = fd; // kept open: the lock goes with the process
    return SYS_WAIT_OWNED;
}
