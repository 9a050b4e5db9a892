// The engine's services for a program that calls the engine's modules directly (the benchmarks,
// the fuzz harnesses): the file system over the current installation, console variables,
// commands and keys, with no command line.
#pragma once

// Aborts when the file system does not start.
void EngineServices_Start();
