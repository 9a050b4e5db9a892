// The renderer on an offscreen OpenGL window, its imports filled with the engine's own
// services, started once for the renderer's file harnesses.
#pragma once

// Starts the file system and the engine services first (Fuzz_Start).
void Fuzz_StartRenderer();
