// Process entry: the engine takes its command line as one writable text, as on Windows.
#include "platform.h"
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    size_t size = 1;
    for (int i = 1; i < argc; i++)
        size += strlen(argv[i]) + 3; // a separator and two quotes at most
    // The engine splits this buffer in place.
    std::vector<char> line(size);
    Sys_JoinArguments(argc - 1, argv + 1, line.data(), line.size());
    // The installation is where the program is, whatever folder it was started from.
    Sys_SetInstallDirectory(Sys_ProgramDirectory());
    return WinMain(nullptr, nullptr, line.data(), 1);
}
