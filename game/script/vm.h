// The script VM: the single Lua state of the main program.
#pragma once

void VM_Init();
void VM_Shutdown();
void VM_Frame();
