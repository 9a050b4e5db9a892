// Input devices and key bindings.
#pragma once

void IN_Init();
void IN_Shutdown();
void IN_Frame();
void Key_Shutdown();
