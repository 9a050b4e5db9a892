// Particle definitions ".vfx": the parser, then (when it parsed) a system on the definition
// run for a few frames, so the simulation and the quads see whatever values the text gave.
#include "fuzz_renderer_support.h"
#include "fuzz_support.h"
#include "mathlib.h"
#include "r_batch.h"
#include "r_backend.h"
#include "r_frame.h"
#include "r_handles.h"
#include "r_particles.h"
#include "sys_main.h"
#include <cstring>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz_StartRenderer();
    static bool folder;
    if (!folder) {
        folder = true;
        mkdir((Fuzz_GameFolder() + "/particles").c_str(), 0755);
        Com_SetRandomTickSource([]() -> uint32_t { return 7; });
    }
    Fuzz_WriteGameFile("particles/fuzz.vfx", data, size);
    re_particledef_t def;
    memset(&def, 0, sizeof(def));
    bool parsed = false;
    try {
        parsed = R_LoadParticles("fuzz", &def);
    } catch (const SysFatalError &) {
    }
    R_FreeParticleDef(&def);
    if (!parsed)
        return 0;

    Com_SeedRandom(1);
    // A level entry (the support keeps a global pass open), freed below with the level.
    re_handle_t h = R_AllocHandle();
    R_CacheParticle(h, "fuzz", false);
    const float origin[3] = {0, 0, 0}, direction[3] = {0, 0, 0}, jitter[3] = {4, 4, 4};
    if (CreateParticleSystem(nullptr, -1, -1, origin, direction, 1.0f, 0, jitter, (int16_t)h)) {
        r_frame.focus = 0;
        r_frame.frameTime = 0.05f;
        for (int i = 0; i < 30; i++) {
            r_frame.time += r_frame.frameTime;
            R_RunParticles();
            RB_Get3DBatch()->Reset();
        }
    }
    R_ClearParticles();
    R_FreeHandles(false);
    return 0;
}
