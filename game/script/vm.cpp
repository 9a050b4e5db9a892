// Not built yet: the Lua state.
#include "vm.h"

void VM_Init() {}
void VM_Shutdown() {}
void VM_Frame() {}
