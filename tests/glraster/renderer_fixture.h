// A renderer started on an offscreen OpenGL window by a recording host, for tests that
// reach the renderer's modules directly.
#pragma once
#include "r_main.h"
#include "renderer_host.h"
#include <gtest/gtest.h>
#include <vector>

struct StartedRenderer : ::testing::Test {
    RendererHost host;
    RendererExports exports;
    bool started = false;

    // Variables to set before the start (latched ones such as r_allowVBO).
    virtual std::vector<std::pair<std::string, std::string>> StartVariables() { return {}; }

    void SetUp() override
    {
        ASSERT_EQ(Initialize(&host.imports, &exports, nullptr), 1);
        host.Set("r_fsaaSamples", "0");
        for (const auto &v : StartVariables())
            host.Set(v.first, v.second);
        host.CreateWindow();
        started = RE_Init();
        ASSERT_TRUE(started) << host.console;
    }
    void TearDown() override
    {
        if (started)
            RE_Shutdown();
    }
};
