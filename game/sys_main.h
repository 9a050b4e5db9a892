// Program entry, file-system start-up and the two ways out of the process.
#pragma once

bool Sys_InitFileSystem();
[[noreturn]] void Sys_Quit(int exitCode);
// Thrown by Sys_Error in fuzzing builds only (FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION): a fatal
// error unwinds to the harness, which goes on with the next input.
struct SysFatalError {};
[[noreturn]] void Sys_Error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Splits the command line in place into at most `max` tokens of bytes 0x21..0x7E.
int Sys_SplitCommandLine(char *line, char **argv, int max);
