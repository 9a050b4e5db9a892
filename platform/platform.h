// The operating-system layer: everything the engine needs from the OS, under our own names.
#pragma once
#include <cstddef>
#include <cstdint>

// Entry point of the engine, shaped like the Windows one: the whole command line as one text.
int WinMain(void *instance, void *prevInstance, char *cmdLine, int showMode);

// The command-line text a Windows program would get for these arguments: joined with single
// spaces; an argument that would not stay one token (blanks, ";", quotes, the tokenizer's
// one-character tokens, comment starts) goes in double quotes, its own quotes turned into
// apostrophes, unless it is a whole "+" command. Returns the number of bytes written (without
// the terminator); the text is cut to fit `size`.
size_t Sys_JoinArguments(int argc, char **argv, char *out, size_t size);

// Instance lock: result codes follow the wait on a named mutex.
enum {
    SYS_WAIT_OWNED = 0,     // we own it now
    SYS_WAIT_TIMEOUT = 258, // another process owns it
    SYS_WAIT_FAILED = 0xFFFFFFFF,
};
// The lock file lies in $XDG_RUNTIME_DIR, else (unset, or the file cannot be made there) in /tmp.
uint32_t Sys_LockInstance(const char *name);
// What went wrong when Sys_LockInstance answered SYS_WAIT_FAILED: the path and the system's reason.
const char *Sys_LockError();

// Message boxes. Button sets and icons are bit fields as the engine passes them.
enum {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};
// Shows a modal box; in batch mode answers the default button at once and writes the text to stderr.
int Sys_MessageBox(uintptr_t owner, const char *text, const char *caption, unsigned flags);
// DRAVIKON_BATCH is set, by the caller or by Sys_InitVideo finding no display.
bool Sys_IsBatchMode();

// Starts SDL's video once (false when SDL refuses). When the driver SDL chose shows nothing
// (offscreen, dummy) and SDL_VIDEODRIVER did not ask for it, there is no display: batch mode.
bool Sys_InitVideo();
// Batch mode was taken because there is no display.
bool Sys_NoDisplay();
// The video driver in use draws into memory only.
bool Sys_VideoShowsNothing();

// The process's current directory, absolute and of any length; "." when it cannot be read.
const char *Sys_CurrentDirectory();
// The folder that holds the program (from /proc/self/exe); the current directory when that
// link cannot be read.
const char *Sys_ProgramDirectory();
// The installation root, where game folders, libraries, running.ini and the log are found. The
// entry sets it to the program's folder; until set (the engine's parts run on their own, as in
// tests) it is the current directory. NULL unsets it.
const char *Sys_InstallDirectory();
void Sys_SetInstallDirectory(const char *dir);

// One monotonic millisecond clock for the whole process; zero lies at its first reading.
int32_t Sys_Milliseconds();
void Sys_SleepMs(int ms);
// Stand-ins for the multimedia timer and the critical-error mode: nothing to do here.
void Sys_BeginTimerPeriod();
void Sys_EndTimerPeriod();
void Sys_SetCriticalErrorMode();

// The end of the message queue: set by SIGINT/SIGTERM (and SDL_QUIT once windows exist).
void Sys_InstallQuitSignals();
bool Sys_QuitRequested();
void Sys_RequestQuit();

// A line typed on the terminal (without its line end), taken without waiting; false when
// no whole line is there or standard input is not a terminal.
bool Sys_ReadTerminalLine(char *line, size_t size);
