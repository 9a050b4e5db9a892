// The benchmark processes that run the whole engine.
#pragma once
#include <cstdint>

// The real entry on the demo level: start-up time, then the memory peaks after `frames` frames.
int Bench_StartupChild(const char *install, const char *resultPath, uint64_t startNanos, int frames);
// The bench level (the demo level with 1024 edicts): `frames` frames with the driver and as
// many with the null dispatch.
int Bench_EngineChild(const char *install, const char *resultPath, int frames);
