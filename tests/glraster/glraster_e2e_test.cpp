// The real program starting the renderer on this machine's Mesa: the context, extension and
// hardware-class lines in its log, the orderly stop and a video restart. CTest runs it
// offscreen and on Xvfb.
#include "support/testutil.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace testutil;

static size_t CountOf(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

static bool OnX11()
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    return driver && !strcmp(driver, "x11");
}

static RunOptions Options()
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    RunOptions opt;
    opt.env = {std::string("SDL_VIDEODRIVER=") + (driver ? driver : "offscreen")};
    return opt;
}

TEST(GlrasterE2E, StartsOpenGLOnTheMainWindowAndStops)
{
    bool x11 = OnX11();
    Install install;
    RunOptions opt = Options();
    opt.sigtermAfterOutput = {kStartedLine};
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
    ASSERT_TRUE(InOrder(log, lines));
    // llvmpipe is no known family: no hardware script is run.
    EXPECT_NE(log.find("Unknown renderer: \"llvmpipe"), std::string::npos);
    EXPECT_EQ(log.find("exec hw/"), std::string::npos);
    // Only an X server lets the ramp be written, so only there is it restored.
    EXPECT_EQ(log.find("...restoring gamma: success\n") != std::string::npos, x11) << log;
    EXPECT_EQ(log.find("Your video card is unsupported"), std::string::npos);
}

// The engine's video restart stops the renderer and starts it again on the new main window,
// once each; the display's gamma ramp goes back at every stop where it could be written.
TEST(GlrasterE2E, VideoRestartStopsAndStartsOpenGLOnce)
{
    bool x11 = OnX11();
    Install install;
    RunResult r = RunEngine(install, {"-log", "+wait", "+vid_restart", "+wait", "+quit"}, Options());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = ReadFile(install.Path("Dravikon.log"));
    size_t restart = log.find("------ Vid_Restart ------\n");
    ASSERT_NE(restart, std::string::npos) << log;
    std::string before = log.substr(0, restart), after = log.substr(restart);

    EXPECT_EQ(CountOf(before, "Initializing OpenGL driver\n"), 1u) << before;
    EXPECT_EQ(CountOf(before, "Shutting down OpenGL subsystem\n"), 0u) << before;
    std::vector<std::string> lines = {"------ Vid_Restart ------\n", "Shutting down OpenGL subsystem\n",
                                      "...deleting GL context: success\n"};
    if (x11)
        lines.push_back("...restoring gamma: success\n");
    for (const char *line : {"...releasing DC: success\n", "Creating main window\n", "Initializing OpenGL driver\n",
                             "...getting DC: success\n", "...reinitializing window for 4x FSAA\n",
                             "Initializing OpenGL extensions\n", "Shaders: common pathway (2.0)\n",
                             "Shutting down OpenGL subsystem\n", "...unloading glraster.dll: success\n"})
        lines.push_back(line);
    EXPECT_TRUE(InOrder(after, lines));
    EXPECT_EQ(CountOf(after, "Initializing OpenGL driver\n"), 1u) << after;
    // One stop for the restart, one before the library is unloaded.
    EXPECT_EQ(CountOf(after, "Shutting down OpenGL subsystem\n"), 2u) << after;
    EXPECT_EQ(CountOf(log, "------ OpenGL Information ------\n"), 1u) << "the driver report is printed once";
    EXPECT_EQ(CountOf(log, "...restoring gamma: success\n"), x11 ? 2u : 0u) << log;
    EXPECT_EQ(log.find("Failed to initialize OpenGL"), std::string::npos) << log;
}

// Every frame runs through the back end with the error check armed and stops on no error.
TEST(GlrasterE2E, FramesRunWithTheGLErrorCheckArmed)
{
    Install install;
    RunResult r = RunEngine(install, {"+r_ignoreGLErrors", "0", "+r_stats", "1", "+wait", "10", "+quit"}, Options());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("GL error in"), std::string::npos) << r.output;
    EXPECT_GE(CountOf(r.output, "Backend: 4.00 kb ("), 5u) << r.output;
    // With no level the frames hold the screen layer alone: the start-up picture and the
    // frame-rate counter.
    EXPECT_GE(CountOf(r.output, "EndFrame: "), 5u) << r.output;
    EXPECT_EQ(CountOf(r.output, "EndFrame: 0 polys"), 0u) << r.output;
}

// "screenshot" writes the window as a 24-bit TGA, numbered after the shots already there.
TEST(GlrasterE2E, ScreenshotWritesTheWindowAfterExistingShots)
{
    Install install;
    for (int i = 0; i < 5; i++)
        WriteFile(install.Path("base/screenshots/shot000" + std::to_string(i) + ".tga"), "old");
    RunResult r = RunEngine(install,
                            {"+r_displayWidth", "642", "+r_displayHeight", "300", "+wait", "5", "+screenshot",
                             "+wait", "+screenshot", "+quit"},
                            Options());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(r.output, {"Wrote screenshots/shot0005.tga\n", "Wrote screenshots/shot0006.tga\n"}))
        << r.output;
    for (const char *name : {"base/screenshots/shot0005.tga", "base/screenshots/shot0006.tga"}) {
        std::string tga = ReadFile(install.Path(name));
        ASSERT_EQ(tga.size(), 18u + 642 * 300 * 3) << name;
        const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 642 & 0xFF, 642 >> 8, 300 & 0xFF, 300 >> 8,
                                          24, 0};
        EXPECT_EQ(tga.substr(0, 18), std::string((const char *)header, 18)) << name;
    }
    EXPECT_EQ(ReadFile(install.Path("base/screenshots/shot0000.tga")), "old");
}
