// A renderer started on an offscreen OpenGL window by a recording host, for tests that
// reach the renderer's modules directly.
#pragma once
#include "r_backend.h"
#include "r_frame.h"
#include "r_main.h"
#include "renderer_host.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct StartedRenderer : ::testing::Test {
    RendererHost host;
    RendererExports exports;
    bool started = false;
    int windowWidth = 320, windowHeight = 240;

    // Variables to set before the start (latched ones such as r_allowVBO).
    virtual std::vector<std::pair<std::string, std::string>> StartVariables() { return {}; }

    void SetUp() override
    {
        ASSERT_EQ(Initialize(&host.imports, &exports, nullptr), 1);
        host.Set("r_fsaaSamples", "0");
        for (const auto &v : StartVariables())
            host.Set(v.first, v.second);
        host.CreateWindow(windowWidth, windowHeight);
        started = RE_Init();
        ASSERT_TRUE(started) << host.console;
    }
    void TearDown() override
    {
        if (started)
            RE_Shutdown();
    }
    // Ends the frame being recorded: its pixels (RGBA rows, the bottom one first), read back
    // before an empty frame swaps it away.
    std::vector<uint8_t> FinishFrame()
    {
        rb.DrawBatches();
        rb.EndFrame(true);
        std::vector<uint8_t> px(size_t(windowWidth) * windowHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, windowWidth, windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        rb.BeginFrame(true);
        rb.SwapBuffers();
        rb.EndFrame(true);
        r_frame.inFrame = false;
        return px;
    }
    // The pixel at x and yTop (counted from the top row) of such a read-back.
    const uint8_t *At(const std::vector<uint8_t> &px, int x, int yTop) const
    {
        return &px[(size_t(windowHeight - 1 - yTop) * windowWidth + x) * 4];
    }
};

// Variables for frames read back texel for texel, on a display of the size given: no texture
// compression, nearest filtering and no anisotropy (the software rasteriser blurs 1:1 texels
// with it).
inline std::vector<std::pair<std::string, std::string>> ExactTexelVariables(int width, int height)
{
    return {{"r_textureCompression", "0"},
            {"r_textureMode", "GL_NEAREST"},
            {"r_textureAnisotropy", "0"},
            {"r_displayWidth", std::to_string(width)},
            {"r_displayHeight", std::to_string(height)}};
}

// The same with the file-system library started on a temporary game folder ("base/"), or on
// the folder given in gameFolder (such as the build tree, for the data maker's files).
#include "filesystem.h"
#include "fscallbacks.h"
#include "support/testutil.h"
#include <fstream>
#include <unistd.h>

struct RendererWithFiles : StartedRenderer {
    testutil::TempDir dir;
    std::string gameFolder;
    std::string oldDir;

    static void FsPrint(const char *, ...) {}
    static void FsDisk(bool) {}
    static uint16_t FsCrc(const void *, int) { return 0; }

    void SetUp() override
    {
        StartedRenderer::SetUp();
        if (HasFatalFailure())
            return;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        oldDir = cwd;
        if (gameFolder.empty())
            testutil::MakeDirs(dir.path + "/base");
        ASSERT_EQ(chdir(gameFolder.empty() ? dir.path.c_str() : gameFolder.c_str()), 0);
        FsCallbacks cb = {sizeof(FsCallbacks),          host.imports.Sys_Error,     host.imports.Mem_Alloc,
                          host.imports.Mem_Free,        host.imports.Mem_CopyString, host.imports.Mem_FreeString,
                          FsPrint,                      FsDisk,                     FsCrc};
        ASSERT_TRUE(FS_Startup(nullptr, &cb, false));
    }
    void TearDown() override
    {
        StartedRenderer::TearDown();
        started = false;
        FS_Shutdown();
        if (!oldDir.empty()) {
            EXPECT_EQ(chdir(oldDir.c_str()), 0);
        }
    }
    std::string Path(const std::string &rel) const { return dir.path + "/base/" + rel; }
    // A file of the build's sample game, copied into the temporary one.
    void CopyFromBuild(const std::string &rel)
    {
        std::string to = Path(rel);
        testutil::MakeDirs(to.substr(0, to.rfind('/')));
        std::ifstream in(testutil::BuildDir() + "/base/" + rel, std::ios::binary);
        ASSERT_TRUE(in.good()) << rel;
        std::ofstream(to, std::ios::binary) << in.rdbuf();
    }
};
