// Event queues and the thin system layer: time, command line, system information.
#pragma once
#include <cstdint>

void EV_Init();
// Dispatches every pending event; returns the current time in milliseconds.
uint32_t EV_EventLoop();
uint32_t Sys_GetTime();
int Sys_CheckParm(const char *name, const char **valueOut);
void Sys_AddCommandLineCommands();
void Sys_Init();
