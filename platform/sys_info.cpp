// System information from sysconf, sysinfo, uname, the user database and the processor.
#include "sys_info.h"
#include "platform.h"
#include <cstdio>
#include <pwd.h>
#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
// Answers independent queries about the machine and its user, each straight from the system and
// without state kept between calls. Failure shows in the return value: a fallback count of one, a
// zero or false. Processor identification and the time-stamp counter exist only on x86, and this
// macro selects between the real code and the stubs.
#define SYS_HAVE_X86 1
#endif

int Sys_ProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (int)n : 1;
}

bool Sys_CpuId(unsigned leaf, unsigned regs[4])
{
#ifdef SYS_HAVE_X86
    return __get_cpuid(leaf, &regs[0], &regs[1], &regs[2], &regs[3]) != 0;
#else
    (void)leaf;
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    return false;
#endif
}

// Sleeps between two counter reads and returns the difference, so the result includes whatever the
// sleep overran.
uint64_t Sys_MeasureTimestampTicks(int settleMs, int measureMs)
{
#ifdef SYS_HAVE_X86
    // Without the rights to raise or bind, the measurement simply runs as it is.
    int oldPolicy = sched_getscheduler(0);
    struct sched_param oldParam = {};
    bool raised = false;
    if (oldPolicy >= 0 && sched_getparam(0, &oldParam) == 0) {
        struct sched_param high = {};
        high.sched_priority = sched_get_priority_max(SCHED_FIFO);
        raised = sched_setscheduler(0, SCHED_FIFO, &high) == 0;
    }
    cpu_set_t oldMask;
    bool bound = false;
    if (sched_getaffinity(0, sizeof(oldMask), &oldMask) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
            if (CPU_ISSET(cpu, &oldMask)) {
                // Staying on one processor keeps both reads on the same counter.
                cpu_set_t first;
                CPU_ZERO(&first);
                CPU_SET(cpu, &first);
                bound = sched_setaffinity(0, sizeof(first), &first) == 0;
                break;
            }
        }
    }
    Sys_SleepMs(settleMs);
    uint64_t start = __rdtsc();
    Sys_SleepMs(measureMs);
    uint64_t end = __rdtsc();
    // Only what was really changed is put back.
    if (bound)
        sched_setaffinity(0, sizeof(oldMask), &oldMask);
    if (raised)
        sched_setscheduler(0, oldPolicy, &oldParam);
    return end - start;
#else
    // The stub takes as long as the real measurement.
    Sys_SleepMs(settleMs + measureMs);
    return 0;
#endif
}

uint64_t Sys_PhysicalMemoryBytes()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes: 2097152 units of 4096 make 8 GiB. The cast keeps
    // the product in 64 bits.
    return (uint64_t)info.totalram * info.mem_unit;
}

bool Sys_KernelName(char *out, size_t size)
{
    struct utsname name;
    if (uname(&name) != 0)
        return false;
    snprintf(out, size, "%s %s", name.sysname, name.release);
    return true;
}

bool Sys_LoginName(char *out, size_t size)
{
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    // A user without an entry gives a zero result with found left null, so both are tested. The
    // name points into the local buffer and must be copied out before returning.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof(buffer), &found) != 0 || !found || !found->pw_name)
        return false;
    snprintf(out, size, "%s", found->pw_name);
    return out[0] != 0;
}
