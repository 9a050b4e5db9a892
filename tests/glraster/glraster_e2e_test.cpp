// The real program starting the renderer on this machine's Mesa: the context, extension and
// hardware-class lines in its log, and the orderly stop. CTest runs it offscreen and on Xvfb.
#include "support/testutil.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace testutil;

TEST(GlrasterE2E, StartsOpenGLOnTheMainWindowAndStops)
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    bool x11 = driver && !strcmp(driver, "x11");
    Install install;
    RunOptions opt;
    opt.env = {std::string("SDL_VIDEODRIVER=") + (driver ? driver : "offscreen")};
    opt.sigtermAfterMs = 4000;
    RunResult r = RunEngine(install, {"-log"}, opt);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = ReadFile(install.Path("Dravikon.log"));

    std::vector<std::string> lines = {
        "Loading: glraster.dll\n",
        "Creating main window\n",
        "Initializing OpenGL driver\n",
        "...getting DC: success\n",
        "...creating GL context: success\n",
        "...making context current: success\n",
        "...reading GL extensions: success\n",
        "...reading WGL extensions: success\n",
        "...reinitializing window for 4x FSAA\n",
        "------ OpenGL Information ------\nGL_VENDOR: ",
        "\nGL_RENDERER: llvmpipe",
        "\n\nGL_EXTENSIONS:\nGL_ARB_multisample\n",
        "\nWGL_EXTENSIONS:\nWGL_ARB_extensions_string\nWGL_ARB_pixel_format\nWGL_ARB_multisample\n"
        "WGL_EXT_swap_control\n",
        "Initializing OpenGL extensions\n",
        "...using GL_ARB_multitexture (8 TMU)\n",
        "...using WGL_EXT_swap_control\n",
        "Shaders: common pathway (2.0)\n",
        "Current pixel format:\n",
        " GL_SAMPLES_ARB = 4\n",
        "Shutting down OpenGL subsystem\n",
        "...deleting GL context: success\n",
        "...releasing DC: success\n",
        "...unloading glraster.dll: success\n",
    };
    size_t at = 0;
    for (const std::string &line : lines) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << log;
        at = found + line.size();
    }
    // llvmpipe is no known family: no hardware script is run.
    EXPECT_NE(log.find("Unknown renderer: \"llvmpipe"), std::string::npos);
    EXPECT_EQ(log.find("exec hw/"), std::string::npos);
    // Only an X server lets the ramp be written, so only there is it restored.
    EXPECT_EQ(log.find("...restoring gamma: success\n") != std::string::npos, x11) << log;
    EXPECT_EQ(log.find("Your video card is unsupported"), std::string::npos);
}
