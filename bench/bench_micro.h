// The in-process benchmarks (mixer, loaders) and the figures they leave for the summary.
#pragma once
#include <map>
#include <string>

extern std::map<std::string, double> benchFigures;
// The file system, the sound system on the test device and the renderer's modules on an
// offscreen window, on the installation.
void Bench_StartParts(const char *install);
