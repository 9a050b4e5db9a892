// Frames of a level in the real program: a level script saves a screenshot once the level has
// loaded and quits; the test reads the TGA back.
#pragma once
#include "support/testutil.h"
#include <string>
#include <vector>

namespace testutil {

// InitState and a Tick that shoot the frame ("screenshot; quit") once, after 2.5 s of level time:
// the loading picture of a level of type 1 fades out at "con_menufadespeed" (0.5 a second) over
// the first two.
extern const char *const kShotAfterLoading;

// A level of type 1 lit from behind the camera, whose Crate(x, y, fx) puts a "sample_prop" at
// height -16 with `fxField` set to fx; `crates` are the Lua calls of CreateActors.
std::string CrateLevel(const char *fxField, const char *crates);

struct LevelShot {
    RunResult run;
    std::string tga; // base/screenshots/shot0000.tga, "" when none was saved
};

// Writes `script` as base/scripts/<name>.lua and runs the program with "-log", the display size,
// `args` and "+level <name>".
LevelShot ShootLevel(const Install &install, const std::string &name, const std::string &script, int width,
                     int height, const std::vector<std::string> &args, int timeoutMs = 40000);

} // namespace testutil
