// The wrapping GL dispatch of the benchmarks: every GL entry point the renderer calls goes
// through a function here that times the driver, or skips it (the null dispatch).
#pragma once
#include <cstdint>

struct BenchGLState {
    bool nullDispatch; // drawing and state calls return at once; queries still reach the driver
    uint64_t glNanos;  // time spent inside the driver, swaps included
    uint64_t calls;    // timed calls
    uint64_t nullCalls;
    bool cpuTiming;   // also the thread's CPU time inside the driver (a system call a side)
    uint64_t glCpuNanos;
};
extern BenchGLState benchGL;

uint64_t Bench_Nanos(); // the monotonic clock
// The calling thread's CPU time: what a frame costs without the time the machine's other
// work took the core away.
uint64_t Bench_ThreadCpuNanos();
// The cost of one clock reading: each timed call puts about one reading on the caller's side.
double Bench_ClockCost();

// Called at every buffer swap, before the swap reaches the driver.
extern void (*benchSwapHook)();

// Sleeps of the process (nanosleep): the sum, and the sum of those of at least 10 ms.
struct BenchSleeps {
    uint64_t allNanos;
    uint64_t longNanos;
    int longCount;
};
extern BenchSleeps benchSleeps;

// The `top` most called GL entry points since the last call (counts then start again).
void Bench_TopGLCalls(void (*put)(const char *name, double count), int top);
