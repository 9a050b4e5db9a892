// The current directory, where the log file is written.
#include "platform.h"
#include <cstdlib>
#include <string>
#include <unistd.h>

const char *Sys_CurrentDirectory()
{
    static std::string dir;
    char *cwd = getcwd(nullptr, 0);
    dir = cwd ? cwd : ".";
    free(cwd);
    return dir.c_str();
}
