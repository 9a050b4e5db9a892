// The file-system library's token reader over a whole text, as its users walk it.
#include "filesystem.h"
#include "fuzz_support.h"
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_Start();
    std::string text(reinterpret_cast<const char *>(data), size);
    char token[256];
    int line = 0;
    const char *pos = text.c_str();
    size_t tokens = 0;
    while ((pos = FS_ParseFile(pos, token, &line)) != nullptr) {
        if (strlen(token) > 255 || ++tokens > size + 1)
            __builtin_trap();
    }
    return 0;
}
