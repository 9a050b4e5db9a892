// Formatting routines and the default-extension routine for paths.
#pragma once

// Formats into one static buffer (2048 bytes, longer text is cut); the next call overwrites it.
const char *va(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes "DEBUG: " and the formatted text (2048 bytes at most) to the log.
void debug_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Stores at most size - 1 characters and always terminates dest; a cut text is reported.
void safe_sprintf(char *dest, int size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// Appends ext (with its dot) unless the last path component has an extension already.
// The caller's buffer must have room for it.
void Com_AddExtension(char *path, const char *ext);
// True for a ".cfg" name: a script the engine trusts and runs, which a file the engine writes
// of its own (a console dump, a movie) must never become. The name is judged as the file
// system will use it ("autoexec.cfg/" is "autoexec.cfg").
bool Com_IsScriptName(const char *name);
#include <cstddef>

// Comparisons without regard to ASCII case (switches, keys of gameinfo.txt, key names).
int Com_Stricmp(const char *a, const char *b);
int Com_Strnicmp(const char *a, const char *b, size_t n);
