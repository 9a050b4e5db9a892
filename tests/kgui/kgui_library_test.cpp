// kgui.so as a client library loads it: dlopen, the three C entry points, a menu drawn
// through the host table and every host block returned at shut-down.
#include "kgui.h"
#include "kgui_host.h"
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

// Loads the toolkit at run time and uses it through entry points looked up by name. Start-up gets
// the recording host's table, and the viewport it yields builds a menu with a button, draws one
// frame and takes one click, all read back from the host's record. Shut-down must come before
// dlclose, because it runs code inside the library, and before the block check, because the test
// deletes none of the objects it created.
TEST(KguiLibrary, LoadsStartsDrawsAndShutsDown)
{
    const char *dir = getenv("DRAVIKON_BUILD_DIR");
    std::string path = std::string(dir ? dir : ".") + "/kgui.so";
    // RTLD_NOW resolves all undefined functions during the load, so a missing one fails at the
    // assert below and not halfway through the test.
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto startup = (kgui_startupFn)dlsym(lib, "kgui_startup");
    auto shutdown = (kgui_shutdownFn)dlsym(lib, "kgui_shutdown");
    auto getViewport = (kgui_getViewportFn)dlsym(lib, "kgui_getViewport");
    ASSERT_TRUE(startup && shutdown && getViewport);
    EXPECT_EQ(dlsym(lib, "KG_Localise"), nullptr); // only the entry points and value types are exported

    RecordingHost host;
    ScreenInfo screen = {(int32_t)sizeof(ScreenInfo), 800, 600};
    EXPECT_EQ(getViewport(), nullptr);
    ASSERT_TRUE(startup(&host.imports, &screen));
    kgui::IViewport *vp = getViewport();
    ASSERT_NE(vp, nullptr);

    kgui::IPanel *menu = vp->createPanel(100, 100, 200, 150);
    menu->getWidget()->setParent(vp->getWidget());
    menu->getWidget()->setVisible(true);
    menu->setColor(kgui::Color(0, 0, 0, 128));
    menu->setCornerStyle(2);
    kgui::IButton *button = vp->createButton(10, 10, 180, 30);
    button->getWidget()->setParent(menu->getWidget());
    button->getWidget()->setVisible(true);
    button->getLabel()->setFont(kgui::Font((uint16_t)3, true));
    button->getLabel()->setText("Resume");
    // Static, so the lambda can count without a capture and still convert to a plain function
    // pointer. It is zeroed by assignment because a static keeps its value when the test is
    // repeated in one process.
    static int clicks;
    clicks = 0;
    button->getPanel()->addAction(vp->createActionSignal([](int key, int) {
        clicks += key == 178;
        return true;
    }));
    vp->frame(1.0f, 0.016f);
    auto texts = host.Calls("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Resume");
    EXPECT_EQ(texts[0].v[0], 100 + 10 + 5); // margin 800 / 160
    EXPECT_EQ(host.Calls("fill").size(), 7u + 1u); // panel cut by 2, plain button
    auto shadows = host.Calls("shadow");
    ASSERT_EQ(shadows.size(), 2u);
    EXPECT_EQ(shadows[0].v[0], 1);
    EXPECT_EQ(shadows[1].v[0], 0);

    EXPECT_TRUE(vp->input(150, 120, true, 178));
    vp->input(150, 120, false, 178);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click1.wav"});

    shutdown();
    EXPECT_EQ(getViewport(), nullptr);
    EXPECT_TRUE(host.live.empty());
    dlclose(lib);
}
