/*
 * Starts the shared fuzz services, then the offscreen renderer, once per process.
 */
#include "fuzz_renderer_support.h"
#include "fuzz_support.h"
#include "support/offscreen_renderer.h"

void Fuzz_StartRenderer()
{
    static bool started;
    if (started)
        return;
    started = true;
    Fuzz_Start();
    Offscreen_StartRenderer();
}
