// Our additions to the Lua library: the file hook behind dofile and loadfile, the script
// preprocessor, precompiled chunks and their loader. Plain Lua C API, no binding library.
#pragma once
#include <cstddef>

struct lua_State;

// Reads a whole file by name: a zero-terminated buffer (its length in *length when that is
// given) or NULL. The release function gives such a buffer back.
typedef void *(*lua_FileLoader)(const char *name, int *length);
typedef void (*lua_FileRelease)(void *buffer);

// For the whole library, no state needed: every file the library reads goes through these.
void lua_setfileiofn(lua_FileLoader loader, lua_FileRelease release);

// The base library with dofile and loadfile reading through the file hook, and load,
// loadstring, dofile and loadfile taking text only (a precompiled chunk is refused).
int luaopen_vmbase(lua_State *L);

// Directives, each on a line of its own (leading blanks allowed): #define NAME [value],
// #ifdef NAME, #ifndef NAME, #else, #endif, #include "file" (or <file>). Directive lines and
// lines switched off become empty lines, so every kept line keeps its number; an included
// file runs in place as a chunk of its own ("@file"), written on the directive's line.
// 0 on success with a new text in *out (release it with lua_free); non-zero on an unbalanced
// #else/#endif, a missing #endif, a missing include file or includes nested too deep.
int lua_preprocessor(lua_State *L, const char *text, char **out);
// Non-zero when the last preprocessed text (with its includes) defined the symbol.
int lua_preprocessor_defined(lua_State *L, const char *symbol);
void lua_preprocessor_clear(lua_State *L);

// Compiles text into a precompiled chunk in a new block (*out, release with lua_free) and
// returns its size in bytes; 0 on a syntax error (nothing is left on the stack). debug 1
// keeps line numbers and local names, 0 strips them.
int lua_compile(lua_State *L, const char *text, char **out, int debug);
// Like luaL_loadbuffer for a chunk made by lua_compile: 0 with the chunk's function on the
// stack, whose code reports itself under chunkname; otherwise non-zero with an error value
// on the stack. Anything that is not such a chunk is refused.
int luaL_loadbinary(lua_State *L, const char *chunk, size_t size, const char *chunkname);
// Releases a text or chunk made above; NULL is fine.
void lua_free(void *block);
