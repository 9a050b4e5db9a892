// The process-relative millisecond clock and sleeping.
#include "platform.h"
#include <csignal>
#include <ctime>

// Measures time from the first call of Sys_Milliseconds and holds the quit flag, which signals and
// the program both set and nothing clears.
static bool clockStarted;
static struct timespec clockBase;
static volatile sig_atomic_t quitRequested;

int32_t Sys_Milliseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!clockStarted) {
        clockBase = now;
        clockStarted = true;
    }
    // The nanosecond part may be negative: from 1.9 s to 2.1 s it is 1000 - 800 = 200.
    int64_t ms = (int64_t)(now.tv_sec - clockBase.tv_sec) * 1000 + (now.tv_nsec - clockBase.tv_nsec) / 1000000;
    return (int32_t)ms;
}

void Sys_SleepMs(int ms)
{
    if (ms <= 0)
        return;
    // A signal can end the sleep early, so a quit request is not held up.
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

void Sys_BeginTimerPeriod() {}
void Sys_EndTimerPeriod() {}
void Sys_SetCriticalErrorMode() {}

static void OnQuitSignal(int)
{
    quitRequested = 1;
}

void Sys_InstallQuitSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool Sys_QuitRequested()
{
    return quitRequested != 0;
}

void Sys_RequestQuit()
{
    quitRequested = 1;
}
