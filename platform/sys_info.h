// System information for the start-up report: processors, memory, kernel and user.
#pragma once
#include <cstddef>
#include <cstdint>

int Sys_ProcessorCount();
// Registers eax, ebx, ecx, edx of processor identification leaf `leaf`; false when the
// processor has no such leaf (or no identification instruction).
bool Sys_CpuId(unsigned leaf, unsigned regs[4]);
// Time-stamp counter ticks over measureMs, after settleMs, with the thread raised to the
// highest priority and bound to the first processor where the system allows it (best effort,
// restored afterwards). 0 without a time-stamp counter.
uint64_t Sys_MeasureTimestampTicks(int settleMs, int measureMs);
uint64_t Sys_PhysicalMemoryBytes();
// Kernel name and release, e.g. "Linux 6.1.0"; false when unknown.
bool Sys_KernelName(char *out, size_t size);
// The user database's name for the effective user; false when there is none.
bool Sys_LoginName(char *out, size_t size);
