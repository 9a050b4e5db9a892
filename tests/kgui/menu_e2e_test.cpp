// The real program on an X server: Escape over the demo level opens the sample client's menu,
// drawn by the renderer into the main window, as a grab of the X screen shows.
#include "support/testutil.h"
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace testutil;

namespace {

// The X calls the test needs, looked up at run time so that it builds without X headers.
struct XScreen {
    struct Image { // the leading fields of XImage
        int width, height, xoffset, format;
        char *data;
        int byteOrder, bitmapUnit, bitmapBitOrder, bitmapPad, depth, bytesPerLine, bitsPerPixel;
    };
    void *x11 = nullptr, *xtst = nullptr, *display = nullptr;
    void *(*openDisplay)(const char *) = nullptr;
    int (*closeDisplay)(void *) = nullptr;
    unsigned long (*rootWindow)(void *) = nullptr;
    unsigned char (*keysymToKeycode)(void *, unsigned long) = nullptr;
    int (*getInputFocus)(void *, unsigned long *, int *) = nullptr;
    int (*sync)(void *, int) = nullptr;
    int (*fakeKeyEvent)(void *, unsigned, int, unsigned long) = nullptr;
    Image *(*getImage)(void *, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    int (*destroyImage)(Image *) = nullptr;

    XScreen()
    {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return;
        openDisplay = (void *(*)(const char *))dlsym(x11, "XOpenDisplay");
        closeDisplay = (int (*)(void *))dlsym(x11, "XCloseDisplay");
        rootWindow = (unsigned long (*)(void *))dlsym(x11, "XDefaultRootWindow");
        keysymToKeycode = (unsigned char (*)(void *, unsigned long))dlsym(x11, "XKeysymToKeycode");
        getInputFocus = (int (*)(void *, unsigned long *, int *))dlsym(x11, "XGetInputFocus");
        sync = (int (*)(void *, int))dlsym(x11, "XSync");
        fakeKeyEvent = (int (*)(void *, unsigned, int, unsigned long))dlsym(xtst, "XTestFakeKeyEvent");
        getImage = (Image * (*)(void *, unsigned long, int, int, unsigned, unsigned, unsigned long, int))
            dlsym(x11, "XGetImage");
        // XDestroyImage is a macro over the image's own function table; XFree frees the rest.
        destroyImage = (int (*)(Image *))dlsym(x11, "XFree");
        if (openDisplay && closeDisplay && rootWindow && keysymToKeycode && getInputFocus && sync && fakeKeyEvent &&
            getImage && destroyImage)
            display = openDisplay(nullptr);
    }
    ~XScreen()
    {
        if (display)
            closeDisplay(display);
        if (xtst)
            dlclose(xtst);
        if (x11)
            dlclose(x11);
    }
    bool WaitForFocus(int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            unsigned long focus = 0;
            int revert = 0;
            getInputFocus(display, &focus, &revert);
            if (focus > 1)
                return true;
            usleep(50000);
        }
        return false;
    }
    void Press(unsigned long keysym)
    {
        unsigned code = keysymToKeycode(display, keysym);
        fakeKeyEvent(display, code, 1, 0);
        fakeKeyEvent(display, code, 0, 0);
        sync(display, 0);
    }
    // The red, green and blue of a screen pixel (a 24-bit screen keeps them as B, G, R, pad).
    bool Pixel(int x, int y, int rgb[3])
    {
        Image *img = getImage(display, rootWindow(display), x, y, 1, 1, ~0ul, 2);
        if (!img)
            return false;
        bool ok = img->bitsPerPixel == 32;
        if (ok)
            for (int i = 0; i < 3; i++)
                rgb[i] = (unsigned char)img->data[2 - i];
        free(img->data);
        destroyImage(img);
        return ok;
    }
};

} // namespace

TEST(MenuE2E, EscapeOverTheLevelDrawsTheMenu)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X server";
    XScreen x;
    if (!x.display)
        GTEST_SKIP() << "no X test extension client";
    Install inst;
    RunOptions opt;
    opt.env = {"SDL_VIDEODRIVER=x11", std::string("DISPLAY=") + getenv("DISPLAY")};
    // Full screen: with no window manager the window takes the keyboard focus itself.
    Process p = StartEngine(inst, {"-log", "-anotherinstance", "+r_fullscreen", "1", "+level", "demo"}, opt);
    bool focused = x.WaitForFocus(15000);
    bool started = false;
    for (int waited = 0; focused && !started && waited < 20000; waited += 100) {
        started = ReadFile(inst.Path("Dravikon.log")).find("Game started\n") != std::string::npos;
        usleep(100000);
    }
    // SDL reports the focus a moment after the X server gave it.
    usleep(800000);
    int before[3] = {0, 0, 0}, inside[3] = {0, 0, 0}, edge[3] = {0, 0, 0};
    bool read = x.Pixel(170, 480, before);
    // The menu's panel is dark blue inside a lighter border (800 x 600: x 160..640, y 105..495),
    // over whatever the level draws behind it. The first Escape may only end the loading
    // screen's wait, and each Escape toggles the menu: after a press, watch the frames for a
    // while before pressing again.
    bool drawn = false;
    for (int attempt = 0; attempt < 4 && read && !drawn; attempt++) {
        x.Press(0xff1b); // Escape
        for (int waited = 0; read && !drawn && waited < 6000; waited += 100) {
            usleep(100000);
            read = x.Pixel(170, 480, inside) && x.Pixel(300, 105, edge);
            int change = 0;
            for (int i = 0; i < 3; i++)
                change += abs(inside[i] - before[i]);
            drawn = read && inside[2] > inside[0] && change > 24 &&
                    edge[0] + edge[1] + edge[2] > inside[0] + inside[1] + inside[2];
        }
    }
    RunResult r = FinishEngine(p, 30000, 1000);
    ASSERT_TRUE(focused) << r.output;
    ASSERT_TRUE(started) << r.output;
    ASSERT_TRUE(read);
    EXPECT_TRUE(drawn) << inside[0] << "," << inside[1] << "," << inside[2] << " over " << before[0] << ","
                       << before[1] << "," << before[2];
    EXPECT_GT(edge[0] + edge[1] + edge[2], inside[0] + inside[1] + inside[2]);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(ReadFile(inst.Path("Dravikon.log")),
                        {"Loading: \"textures/kgui/highlight.k2t\"\n", "Game started\n",
                         "...shutting down engine: success\n"}));
}
