// The current directory and the installation root.
#include "platform.h"
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Supplies directory paths as C strings held in static storage. The current directory is queried
// on each call, the program's is found once and cached, and the installation root is the override
// or, without one, the current directory.
const char *Sys_CurrentDirectory()
{
    static std::string dir;
    char *cwd = getcwd(nullptr, 0);
    dir = cwd ? cwd : ".";
    free(cwd);
    return dir.c_str();
}

static std::string installOverride;

// Null or an empty string removes the override.
void Sys_SetInstallDirectory(const char *dir)
{
    installOverride = dir ? dir : "";
}

const char *Sys_ProgramDirectory()
{
    static std::string dir;
    if (dir.empty()) {
        std::string exe(PATH_MAX, '\0');
        // readlink adds no terminator, and a result that fills the buffer may be cut off, so that
        // counts as failure.
        ssize_t n = readlink("/proc/self/exe", &exe[0], exe.size());
        if (n > 0 && size_t(n) < exe.size()) {
            exe.resize(size_t(n));
            // "/opt/game/run" yields "/opt/game", and "/run" yields "/".
            size_t slash = exe.rfind('/');
            if (slash != std::string::npos)
                dir = slash ? exe.substr(0, slash) : "/";
        }
        if (dir.empty())
            dir = Sys_CurrentDirectory();
    }
    return dir.c_str();
}

const char *Sys_InstallDirectory()
{
    return installOverride.empty() ? Sys_CurrentDirectory() : installOverride.c_str();
}
