// The sample client's menu drawn by the real renderer on this machine's Mesa: the toolkit's
// fills, pictures and text reach OpenGL through the host table, and frames read back show
// the menu over the level with the hovered button lit, and what the pages lay out.
#include "filesystem.h"
#include "fscallbacks.h"
#include "globalvars.h"
#include "kgui_host.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_draw2d.h"
#include "r_frame.h"
#include "r_handles.h"
#include "r_main.h"
#include "r_text.h"
#include "renderer_fixture.h"
#include "support/testutil.h"
#include <GL/gl.h>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The texts drawn in the last frame and where (the top left of their box), on their way to the
// renderer: the tests click on texts, wherever the menu's layout puts them.
std::vector<std::pair<std::string, std::pair<float, float>>> drawnTexts;
RE_DrawTextBoxFn realDrawTextBox;
void DrawTextBoxSeen(float x, float y, float boxWidth, const char *text, int layout, int maxChars, int16_t font,
                     float *endX, float *endY)
{
    drawnTexts.push_back({text, {x, y}});
    realDrawTextBox(x, y, boxWidth, text, layout, maxChars, font, endX, endY);
}

struct MenuOnGL : RendererWithFiles {
    RecordingHost client; // memory, variables and commands; drawing goes to the renderer
    void *lib = nullptr;
    HUD_InitFn init = nullptr;
    HUD_ShutdownFn shutdown = nullptr;
    HUD_RegisterGlobalFn registerGlobal = nullptr;
    HUD_DrawFn draw = nullptr;
    HUD_KeyPressFn keyPress = nullptr;
    HUD_MouseMoveFn mouseMove = nullptr;
    HUD_MouseClickFn mouseClick = nullptr;
    int16_t menuFont = -1;

    MenuOnGL()
    {
        windowWidth = 800;
        windowHeight = 600;
    }
    std::vector<std::pair<std::string, std::string>> StartVariables() override
    {
        return ExactTexelVariables(800, 600);
    }
    void SetUp() override
    {
        // The build tree's base/ holds the data maker's font sheet and the toolkit's pictures.
        gameFolder = testutil::BuildDir();
        RendererWithFiles::SetUp();
        if (HasFatalFailure())
            return;

        ClientImports &ci = client.imports;
        ci.RegisterTexture = exports.RegisterTexture;
        ci.RegisterFont = exports.RegisterFont;
        ci.RE_DrawPic = exports.RE_DrawPic;
        ci.RE_DrawSubPic = exports.RE_DrawSubPic;
        ci.RE_FillRect = exports.RE_FillRect;
        ci.RE_SetDrawColor = exports.RE_SetDrawColor;
        ci.RE_SetBlendMode = exports.RE_SetBlendMode;
        realDrawTextBox = exports.RE_DrawTextBox;
        ci.RE_DrawTextBox = DrawTextBoxSeen;
        ci.RE_GetTextBoxSize = exports.RE_GetTextBoxSize;
        ci.RE_GetTextSize = exports.RE_GetTextSize;
        ci.RE_GetTextLength = exports.RE_GetTextLength;
        ci.RE_SetTextShadow = exports.RE_SetTextShadow;
        ci.RE_SetScissor = exports.RE_SetScissor;
        ci.Engine_PlaySound = nullptr;
        client.AddCvar("in_showCursor", "0");
        for (auto &v : std::vector<std::pair<const char *, const char *>>{
                 {"s_volume", "0.8"}, {"s_musicvolume", "0.5"}, {"com_maxfps", "120"}, {"r_displayWidth", "800"},
                 {"r_displayHeight", "600"}, {"r_fullscreen", "0"}, {"s_khz", "44"}, {"s_doppler", "1"}})
            client.AddCvar(v.first, v.second, v.first[0] == 'r' ? CVAR_LATCH_VIDEO : 0);
        client.keyNames = {{'w', "w"}, {'s', "s"}, {'a', "a"}, {'d', "d"}, {32, "SPACE"}, {'e', "e"}, {133, "DOWNARROW"}};
        client.bindings = {{'w', "+forward"}, {133, "+back"}, {'s', "+back"}, {'a', "+moveleft"},
                           {'d', "+moveright"}, {32, "+jump"}, {'e', "+use"}};

        std::string path = testutil::BuildDir() + "/base/dlls/client.so";
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        init = (HUD_InitFn)dlsym(lib, "HUD_Init");
        shutdown = (HUD_ShutdownFn)dlsym(lib, "HUD_Shutdown");
        registerGlobal = (HUD_RegisterGlobalFn)dlsym(lib, "HUD_RegisterGlobal");
        draw = (HUD_DrawFn)dlsym(lib, "HUD_Draw");
        keyPress = (HUD_KeyPressFn)dlsym(lib, "HUD_KeyPress");
        mouseMove = (HUD_MouseMoveFn)dlsym(lib, "HUD_MouseMove");
        mouseClick = (HUD_MouseClickFn)dlsym(lib, "HUD_MouseClick");
        ASSERT_TRUE(init(&client.imports));
        ScreenInfo screen = {(int32_t)sizeof(ScreenInfo), 800, 600};
        RE_BeginRegistration(true);
        registerGlobal(&screen);
        menuFont = exports.RegisterFont("console/console_font");
        RE_EndRegistration();
    }
    void TearDown() override
    {
        if (shutdown)
            shutdown();
        EXPECT_TRUE(client.live.empty());
        if (lib)
            dlclose(lib);
        RE_SetScissor(0, 0, 0, 0);
        RB_Get2DBatch()->Reset();
        RendererWithFiles::TearDown();
    }
    // One frame of the client's HUD over a cleared screen, read back before the swap.
    std::vector<uint8_t> Frame(float dt)
    {
        RB_Get2DBatch()->Reset();
        drawnTexts.clear();
        RE_BeginFrame(16, FOCUS_UI, true);
        draw(dt, FOCUS_UI);
        R_EndTextRun();
        return FinishFrame();
    }
    // A click where nothing but the menu is, then a second of frames for the fades.
    std::vector<uint8_t> ClickAt(int x, int y)
    {
        client.cursor[0] = (float)x;
        client.cursor[1] = (float)y;
        mouseMove(x, y);
        Frame(0.05f);
        mouseClick(x, y, true, false);
        mouseClick(x, y, false, false);
        return Frames(1.0f);
    }
    std::vector<uint8_t> ClickOn(const std::string &text)
    {
        for (auto &t : drawnTexts)
            if (t.first == text)
                return ClickAt((int)t.second.first + 10, (int)t.second.second + 5);
        ADD_FAILURE() << "no \"" << text << "\" drawn";
        return {};
    }
    std::vector<uint8_t> Frames(float seconds)
    {
        std::vector<uint8_t> px;
        for (float t = 0; t < seconds; t += 0.05f)
            px = Frame(0.05f);
        return px;
    }
    template <typename Test> int Count(const std::vector<uint8_t> &px, Test test)
    {
        int n = 0;
        for (int y = 0; y < 600; y++)
            for (int x = 0; x < 800; x++)
                n += test(At(px, x, y)) ? 1 : 0;
        return n;
    }
    int Brightness(const std::vector<uint8_t> &px, int x0, int y0, int x1, int y1)
    {
        int sum = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                sum += At(px, x, y)[0] + At(px, x, y)[1] + At(px, x, y)[2];
        return sum;
    }
};

} // namespace

TEST_F(MenuOnGL, EscapeDrawsTheMenuAndTheHoveredButtonLightsUp)
{
    std::vector<uint8_t> closed = Frame(0.05f);
    EXPECT_EQ(Brightness(closed, 0, 0, 800, 600), Brightness(closed, 0, 0, 1, 1) * 800 * 600);

    ASSERT_TRUE(keyPress(0, 0, 27));
    std::vector<uint8_t> px;
    for (int i = 0; i < 20; i++)
        px = Frame(0.05f);
    // The menu frame (x 19..780, y 75..525 on 800 x 600) is drawn dark blue over the screen,
    // with its border lighter, and text in the button rows.
    const uint8_t *inside = At(px, 170, 480);
    EXPECT_GT(inside[2], inside[0]) << int(inside[0]) << "," << int(inside[1]) << "," << int(inside[2]);
    const uint8_t *border = At(px, 300, 75);
    EXPECT_GT(border[0] + border[1] + border[2], inside[0] + inside[1] + inside[2]);
    int firstButton = Brightness(px, 296, 136, 504, 171); // "Resume"
    int empty = Brightness(px, 296, 440, 504, 475);      // below the last button
    EXPECT_GT(firstButton, empty);

    // The mouse over "Resume" fades its highlight in.
    client.cursor[0] = 400;
    client.cursor[1] = 150;
    mouseMove(400, 150);
    for (int i = 0; i < 10; i++)
        Frame(0.05f);
    std::vector<uint8_t> lit = Frame(0.05f);
    // Beside the text: the highlight picture over the button's face.
    EXPECT_GT(Brightness(lit, 300, 145, 310, 160), Brightness(px, 300, 145, 310, 160) + 10 * 15 * 30);
}

static bool Lit(const uint8_t *p)
{
    return p[0] > 128 && p[1] > 128 && p[2] > 128;
}

// On 800 x 600 the settings note, which wraps, stays below the Apply and Back buttons, and a
// long pair of keys fits in the key-binding list beside its scroll bar.
TEST_F(MenuOnGL, TheNoteAndLongKeyPairsStayClear)
{
    // What the keys look like uncut: the pair drawn alone.
    RB_Get2DBatch()->Reset();
    RE_BeginFrame(16, FOCUS_UI, true);
    RE_SetColorIndex(7, 1);
    RE_DrawString(10, 10, "MOUSE1, RIGHTARROW", menuFont, nullptr, nullptr);
    R_EndTextRun();
    const int pairPixels = Count(FinishFrame(), Lit);
    ASSERT_GT(pairPixels, 100);

    // The settings page, a change that needs a restart, and Apply.
    ASSERT_TRUE(keyPress(0, 0, 27));
    Frames(1.0f);
    ClickOn("Settings");
    ClickOn("Full screen");
    std::vector<uint8_t> px = ClickOn("Apply");
    EXPECT_STREQ(client.cvars["r_fullscreen"]->string, "1");
    // The note is the only green; the buttons' borders are (120, 130, 170), the frame's
    // (90, 100, 150).
    auto note = [](const uint8_t *p) { return p[1] > 100 && p[1] > p[0] + 15 && p[1] > p[2] + 15; };
    auto near = [](const uint8_t *p, int r, int g, int b) {
        return abs(p[0] - r) < 8 && abs(p[1] - g) < 8 && abs(p[2] - b) < 8;
    };
    int noteTop = 600, noteBottom = -1, buttonsBottom = -1, frameBottom = -1, notePixels = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            if (note(At(px, x, y))) {
                notePixels++;
                noteTop = std::min(noteTop, y);
                noteBottom = std::max(noteBottom, y);
            }
            if (near(At(px, x, y), 120, 130, 170))
                buttonsBottom = std::max(buttonsBottom, y);
            if (near(At(px, x, y), 90, 100, 150))
                frameBottom = std::max(frameBottom, y);
        }
    EXPECT_GT(notePixels, 50 * 20) << "Applied; some changes take effect after a restart";
    EXPECT_GT(noteTop, buttonsBottom);
    EXPECT_LT(noteBottom, frameBottom) << "inside the frame";

    // "Use" bound to nothing, then to two keys with long names: what the pair adds is all of it
    // (the mouse away from the rows, whose hover lights them in another colour).
    auto bindingPage = [&]() {
        ASSERT_TRUE(keyPress(0, 0, 27)); // back to the main page
        Frames(1.0f);
        ClickOn("Key bindings");
        client.cursor[0] = client.cursor[1] = 10;
        mouseMove(10, 10);
        px = Frames(1.0f);
    };
    client.bindings.erase('e');
    bindingPage();
    const int unbound = Count(px, Lit);
    client.keyNames[178] = "MOUSE1";
    client.keyNames[135] = "RIGHTARROW";
    client.bindings[178] = "+use";
    client.bindings[135] = "+use";
    bindingPage();
    EXPECT_EQ(Count(px, Lit) - unbound, pairPixels);
}
