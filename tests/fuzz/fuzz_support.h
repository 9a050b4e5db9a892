// Shared set-up of the fuzz harnesses: a game directory of their own with the file-system
// library, console variables, commands and console started once per process, and the
// engine's console output kept off the terminal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Starts the services once; later calls do nothing.
void Fuzz_Start();
// Writes the bytes to base/<name> of the harness's game directory.
void Fuzz_WriteGameFile(const char *name, const uint8_t *data, size_t size);
// The harness's game folder ("<dir>/base").
const std::string &Fuzz_GameFolder();
