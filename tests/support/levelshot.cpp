/*
 * Builds Lua level scripts, runs the engine on one and hands back the run's result with the
 * picture it saved. CrateLevel ends its script with kShotAfterLoading, which takes the screenshot
 * and quits, so ShootLevel can wait for the process and then read the file.
 */
#include "support/levelshot.h"

namespace testutil {

// Tick keeps rescheduling itself, so t_shot marks the shot as taken and the commands are issued
// once.
const char *const kShotAfterLoading =
    "function InitState() CallFunction('Tick', 0) end\n"
    "function Tick()\n"
    "  local done = cvar('t_shot')\n"
    "  if globalvars().time > 2.5 and done.integer == 0 then done.integer = 1 ConsoleCommand('screenshot; quit') end\n"
    "  CallFunction('Tick', 0)\n"
    "end\n";

std::string CrateLevel(const char *fxField, const char *crates)
{
    // The text of fxField lands right after "c.", so it must be a field name, and crates must be
    // Lua statements such as Crate(0, 0, 1).
    return std::string("function CreateWorld()\n"
                       "  local w = world() w.levelType = 1\n"
                       "  w.lightDiffuse = vector(1, 1, 1) w.lightAmbient = vector(0.2, 0.2, 0.2)\n"
                       "  w.lightOrigin = vector(-100, 0, 200)\n"
                       "end\n"
                       "function Crate(x, y, fx)\n"
                       "  local c = CreateActor('sample_prop') c.origin = vector(x, y, -16) c.") +
           fxField + " = fx\nend\nfunction CreateActors()\n  " + crates + "\nend\n" + kShotAfterLoading;
}

LevelShot ShootLevel(const Install &install, const std::string &name, const std::string &script, int width,
                     int height, const std::vector<std::string> &args, int timeoutMs)
{
    WriteFile(install.Path("base/scripts/" + name + ".lua"), script);
    std::vector<std::string> all = {"-log", "+r_displayWidth", std::to_string(width), "+r_displayHeight",
                                    std::to_string(height)};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"+level", name});
    RunOptions opt;
    opt.timeoutMs = timeoutMs;
    LevelShot shot;
    shot.run = RunEngine(install, all, opt);
    shot.tga = ReadFile(install.Path("base/screenshots/shot0000.tga"));
    return shot;
}

} // namespace testutil
