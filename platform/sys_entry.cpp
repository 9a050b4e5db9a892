// Process entry: the engine takes its command line as one writable text, as on Windows.
#include "platform.h"
#include <string>

int main(int argc, char **argv)
{
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    // The engine splits this buffer in place.
    std::string buffer = line;
    buffer.push_back('\0');
    return WinMain(nullptr, nullptr, &buffer[0], 1);
}
