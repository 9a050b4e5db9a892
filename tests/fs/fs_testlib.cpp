// The library FS_LoadLibrary loads in the tests: one function of its own and one import ("free").
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int FsTestLib_Answer()
{
    return 42;
}

extern "C" __attribute__((visibility("default"))) void FsTestLib_Release(void *pointer)
{
    free(pointer);
}
