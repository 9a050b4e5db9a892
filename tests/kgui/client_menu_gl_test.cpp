// The sample client's menu drawn by the real renderer on this machine's Mesa: the toolkit's
// fills, pictures and text reach OpenGL through the host table, and a frame read back shows
// the menu over the level with the hovered button lit.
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

struct MenuOnGL : RendererWithFiles {
    RecordingHost client; // memory, variables and commands; drawing goes to the renderer
    void *lib = nullptr;
    HUD_InitFn init = nullptr;
    HUD_ShutdownFn shutdown = nullptr;
    HUD_RegisterGlobalFn registerGlobal = nullptr;
    HUD_DrawFn draw = nullptr;
    HUD_KeyPressFn keyPress = nullptr;
    HUD_MouseMoveFn mouseMove = nullptr;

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
        ci.RE_DrawTextBox = exports.RE_DrawTextBox;
        ci.RE_GetTextBoxSize = exports.RE_GetTextBoxSize;
        ci.RE_GetTextLength = exports.RE_GetTextLength;
        ci.RE_SetTextShadow = exports.RE_SetTextShadow;
        ci.RE_SetScissor = exports.RE_SetScissor;
        ci.Engine_PlaySound = nullptr;
        client.AddCvar("in_showCursor", "0");
        for (auto &v : std::vector<std::pair<const char *, const char *>>{
                 {"s_volume", "0.8"}, {"s_musicvolume", "0.5"}, {"com_maxfps", "120"}, {"r_displayWidth", "800"},
                 {"r_displayHeight", "600"}, {"r_fullscreen", "0"}, {"s_khz", "44"}, {"s_doppler", "1"}})
            client.AddCvar(v.first, v.second);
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
        ASSERT_TRUE(init(&client.imports));
        ScreenInfo screen = {(int32_t)sizeof(ScreenInfo), 800, 600};
        RE_BeginRegistration(true);
        registerGlobal(&screen);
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
        RE_BeginFrame(16, FOCUS_UI, true);
        draw(dt, FOCUS_UI);
        R_EndTextRun();
        return FinishFrame();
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
    // The menu frame (x 160..640, y 105..495 on 800 x 600) is drawn dark blue over the screen,
    // with its border lighter, and text in the button rows.
    const uint8_t *inside = At(px, 170, 480);
    EXPECT_GT(inside[2], inside[0]) << int(inside[0]) << "," << int(inside[1]) << "," << int(inside[2]);
    const uint8_t *border = At(px, 300, 105);
    EXPECT_GT(border[0] + border[1] + border[2], inside[0] + inside[1] + inside[2]);
    int firstButton = Brightness(px, 296, 166, 504, 201); // "Resume"
    int empty = Brightness(px, 296, 440, 504, 475);      // below the last button
    EXPECT_GT(firstButton, empty);

    // The mouse over "Resume" fades its highlight in.
    client.cursor[0] = 400;
    client.cursor[1] = 180;
    mouseMove(400, 180);
    for (int i = 0; i < 10; i++)
        Frame(0.05f);
    std::vector<uint8_t> lit = Frame(0.05f);
    // Beside the text: the highlight picture over the button's face.
    EXPECT_GT(Brightness(lit, 300, 175, 310, 190), Brightness(px, 300, 175, 310, 190) + 10 * 15 * 30);
}
