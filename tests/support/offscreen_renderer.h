// The renderer's modules linked into the program itself, started on a small offscreen OpenGL
// window with the engine's own renderer imports: for the benchmarks and the renderer's fuzz
// harnesses, which call the loaders directly.
#pragma once

// Needs the file system and the console variables started; aborts when any step fails.
// Leaves a registration open, as the engine has one open when the loaders run.
void Offscreen_StartRenderer();
