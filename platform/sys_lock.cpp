// Instance lock: the named mutex becomes an exclusive flock held for the life of the process.
#include "platform.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

static int lockFd = -1;
static std::string lockError;

static int Sys_OpenLock(const char *dir, const char *name, std::string *path)
{
    *path = std::string(dir) + "/" + name + ".lock";
    return open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

uint32_t Sys_LockInstance(const char *name)
{
    if (lockFd >= 0)
        return SYS_WAIT_OWNED;
    const char *dir = getenv("XDG_RUNTIME_DIR");
    std::string path;
    int fd = -1;
    // An unusable runtime folder is no sign of another instance: the temporary folder holds
    // the lock then.
    if (dir && *dir)
        fd = Sys_OpenLock(dir, name, &path);
    if (fd < 0)
        fd = Sys_OpenLock("/tmp", name, &path);
    if (fd < 0) {
        lockError = "cannot create \"" + path + "\": " + strerror(errno);
        return SYS_WAIT_FAILED;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return SYS_WAIT_TIMEOUT;
        lockError = "cannot lock \"" + path + "\": " + strerror(error);
        return SYS_WAIT_FAILED;
    }
    lockFd = fd; // kept open: the lock goes with the process
    return SYS_WAIT_OWNED;
}

const char *Sys_LockError()
{
    return lockError.c_str();
}
