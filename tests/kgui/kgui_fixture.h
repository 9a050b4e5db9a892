// A started toolkit over the recording host; every test ends with the host's memory back
// to zero after kgui_shutdown.
#pragma once
#include "kgui.h"
#include "kgui_host.h"
#include <gtest/gtest.h>

struct Gui : ::testing::Test {
    RecordingHost host;
    ScreenInfo screen = {(int32_t)sizeof(ScreenInfo), 640, 480};
    kgui::IViewport *vp = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(kgui_startup(&host.imports, &screen));
        vp = kgui_getViewport();
        ASSERT_NE(vp, nullptr);
    }
    void TearDown() override
    {
        kgui_shutdown();
        EXPECT_EQ(kgui_getViewport(), nullptr);
        EXPECT_TRUE(host.live.empty()) << host.live.size() << " host blocks left after shut-down";
    }
    // Attaches a panel (to the viewport by default) and shows it.
    template <typename T> T *Show(T *object, kgui::IWidget *parent = nullptr)
    {
        kgui::IWidget *w = object->getWidget();
        w->setParent(parent ? parent : vp->getWidget());
        w->setVisible(true);
        return object;
    }
    void Frame(float dt = 0)
    {
        host.Clear();
        vp->frame(vp->getTime() + dt, dt);
    }
    void Move(int x, int y) { vp->input(x, y, false, 0); }
    bool Click(int x, int y, int key = 178)
    {
        bool used = vp->input(x, y, true, key);
        vp->input(x, y, false, key);
        return used;
    }
    bool Key(int key) { return vp->input(0, 0, true, key); }
};

// Action callbacks record what they receive.
struct ActionLog {
    static std::vector<std::pair<int, int>> calls;
    static bool result;
    static bool Record(int a, int b)
    {
        calls.push_back({a, b});
        return result;
    }
    static bool Decline(int a, int b)
    {
        calls.push_back({a, b});
        return false;
    }
};
