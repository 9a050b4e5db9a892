// The thin layer over the operating system that the rest of the engine uses: the clock,
// system start-up, command-line look-ups and commands, the clipboard and resource data.
#pragma once
#include <cstdint>

// Milliseconds on the process's one monotonic clock; event times share it.
uint32_t Sys_GetTime();
// Logs the system information, sets "arch" and "username", starts the 1 ms timer and the
// window-message source.
void Sys_Init();
// Index + 1 of the argument equal to name (without regard to case), or 0. *valueOut, when
// given, is the argument after it, or NULL.
int Sys_CheckParm(const char *name, const char **valueOut);
// The game folder "-game" names, or NULL for the original game: also when "-game" is the last
// argument or a "+" command or another switch follows it (warned once).
const char *Sys_ModDir();
// Appends each "+" command of the command line, ended by "\n", to Cbuf.
void Sys_AddCommandLineCommands();
// The same walk, each command text to emit (the text lives until emit returns).
void Sys_BuildCommandLineCommands(int argc, char **argv, void (*emit)(const char *text));
// The first line of the clipboard's text in a Mem_Alloc block, or NULL.
char *Sys_GetClipboardText();
// The 64 x 32 RGBA disc picture (resource 110 of type 10); every failure is fatal.
const void *Sys_GetResourceData();
const char *Sys_GetOSName();
const char *Sys_GetUserName();
