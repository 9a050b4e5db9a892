// The renderer library as the engine loads it: glraster.so through dlopen, its one export,
// the tables, the console variables and commands, and OpenGL start on this machine's Mesa.
#include "renderer_host.h"
#include "worlddesc.h"
#include <SDL2/SDL.h>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

// Runs the renderer library against a RendererHost that stands in for the engine: the host's
// import table goes into Initialize, the library fills the export table and registers its
// variables and commands, and the tests compare what the host recorded. The Initialize pointer is
// looked up once and shared by the whole process. Tests that start OpenGL call Initialize,
// CreateWindow, RE_Init and then RE_Shutdown, and change variables between Initialize and RE_Init.
// Most checks read the console text, either whole or from a mark taken just before the step of
// interest.
static RendererInitializeFn LoadInitialize()
{
    // The lambda runs on the first call only. If it throws, the static stays uninitialised and the
    // next call tries the load again.
    static RendererInitializeFn initialize = [] {
        const char *dir = getenv("DRAVIKON_BUILD_DIR");
        // With the variable unset this gives "./glraster.so", relative to the working directory.
        // The slash in the path makes dlopen open that file instead of searching the library path.
        std::string path = std::string(dir ? dir : ".") + "/glraster.so";
        // RTLD_NOW makes an unresolved symbol fail here instead of at its first call, and
        // RTLD_LOCAL keeps the library's symbols from satisfying those of libraries loaded later.
        // The handle is dropped without dlclose, so the returned pointer stays valid until the
        // process ends.
        void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            throw std::runtime_error(std::string("dlopen: ") + dlerror());
        // A missing export gives null, not an exception, and that null is then kept for the
        // process; SetUp and the first test check for it before calling.
        return (RendererInitializeFn)dlsym(lib, "Initialize");
    }();
    return initialize;
}

// A host with the library initialised and its main window made, ready for RE_Init.
struct LoadedRenderer : ::testing::Test {
    RendererHost host;
    RendererExports exports;
    // Passed to Initialize as its third argument. The tests that do without this fixture pass null
    // there and still expect 1.
    WorldDesc world = {};
    // Set from the result of RE_Init, so TearDown shuts down only a renderer that started. A test
    // that calls RE_Shutdown itself must clear it.
    bool started = false;

    void SetUp() override
    {
        // Zeroed first so that a slot Initialize leaves alone reads as null, which
        // FillsEveryExportSlot relies on.
        memset(&exports, 0, sizeof(exports));
        ASSERT_NE(LoadInitialize(), nullptr);
        ASSERT_EQ(LoadInitialize()(&host.imports, &exports, &world), 1);
    }
    void TearDown() override
    {
        if (started)
            exports.RE_Shutdown();
    }
    // The window has to exist before RE_Init, which fails when r_hwnd is not set. Wrap the call in
    // ASSERT_TRUE, as a failed start is only reported through the result.
    bool Start(int width = 320, int height = 240)
    {
        host.CreateWindow(width, height);
        started = exports.RE_Init();
        return started;
    }
};

TEST(RendererLibrary, InitializeRefusesAnImportTableOfAnotherSize)
{
    RendererInitializeFn initialize = LoadInitialize();
    ASSERT_NE(initialize, nullptr);
    struct Case {
        // Sizes just above and just below the real one are both refused, so the library has to
        // test for equality; a "large enough" check would let the second case through.
        int32_t size;
    } cases[] = {{(int32_t)sizeof(RendererImports) - 4}, {(int32_t)sizeof(RendererImports) + 4}, {84}, {0}};
    for (const Case &c : cases) {
        RendererHost host;
        host.imports.size = c.size;
        RendererExports exports;
        // A non-zero pattern makes a write of zeros show up too, so the comparison below also
        // catches a table that was merely cleared.
        memset(&exports, 0xAB, sizeof(exports));
        RendererExports before = exports;
        EXPECT_EQ(initialize(&host.imports, &exports, nullptr), 0) << c.size;
        EXPECT_EQ(memcmp(&exports, &before, sizeof(exports)), 0) << "export table written for size " << c.size;
        // The refusal has to come before registration: a host that was turned down must not be
        // left with variables or commands that belong to the library.
        EXPECT_TRUE(host.registered.empty()) << c.size;
        EXPECT_TRUE(host.commands.empty()) << c.size;
    }
}

TEST_F(LoadedRenderer, FillsEveryExportSlot)
{
    EXPECT_EQ(exports.size, (int32_t)sizeof(RendererExports));
    // Reads the table as an array of pointers. Slot 0 holds the 32-bit size, checked above, so the
    // loop starts at 1. This works only while the other members are pointer-sized; a smaller field
    // added to the table would break the slot count.
    void *const *slots = reinterpret_cast<void *const *>(&exports);
    for (size_t i = 1; i < sizeof(exports) / sizeof(void *); i++)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;
    EXPECT_TRUE(host.errors.empty());

    // Outside a registration pass nothing new registers, and an unknown name is not found.
    EXPECT_THROW(exports.RegisterTexture("console", 0), HostFatal);
    // The list was empty just before, so the last entry comes from this call: the host keeps the
    // message and then HostFatal unwinds through the library back to the test.
    EXPECT_EQ(host.errors.back(), "RegisterTexture: not in registration process");
    EXPECT_EQ(exports.RE_FindModel("x", false), -1);
    // The entries of later work answer their neutral values until they are built.
    EXPECT_FALSE(exports.RE_RegisterSky("sky"));
}

TEST_F(LoadedRenderer, RegistersItsVariablesAndCommandsInOrder)
{
    // Rows stand in the expected order of registration, with the default text and the raw flag
    // value. A variable added to the library needs its row at the same position here.
    struct Var {
        const char *name;
        const char *value;
        int flags;
    } vars[] = {
        {"r_renderer", "", 8},
        {"r_extensions", "1", 3},
        {"r_swapInterval", "0", 1},
        {"r_showtris", "0", 4},
        {"r_showTBN", "0", 4},
        {"r_stats", "0", 0},
        {"r_ignorehwgamma", "0", 3},
        {"r_overbrightBits", "1", 3},
        {"r_intensity", "1", 3},
        {"r_gamma", "1", 1},
        {"r_fsaaSamples", "4", 3},
        {"r_fsaaHint", "0", 1},
        {"r_fsaaAlphaToCoverage", "0", 1},
        {"r_fsaa", "1", 1},
        {"r_textureMode", "GL_LINEAR_MIPMAP_LINEAR", 1},
        {"r_textureCompression", "1", 3},
        {"r_textureAnisotropy", "4", 1},
        {"r_textureBpp", "0", 3},
        {"r_watersurf", "1", 1},
        {"r_wateralpha", "0.75", 1},
        {"r_water", "2", 1},
        {"r_ignoreGLErrors", "1", 1},
        {"r_detailTextures", "1", 1},
        {"r_worldRenderTechnique", "None", 8},
        {"r_modelRenderTechnique", "None", 8},
        {"r_hardwareClass", "", 3},
        {"r_maxTextureSize", "2048", 3},
        {"r_nosky", "0", 1},
        {"r_alpharef", "0.25", 1},
        {"r_bloom_brightness", "0.33", 1},
        {"r_bloom_quality", "1", 3},
        {"r_bloom", "1", 1},
        {"fov", "90", 1},
        {"r_himodels", "1", 1},
        {"r_drawActors", "1", 4},
        {"r_drawWorld", "1", 4},
        {"r_drawWater", "1", 4},
        {"r_drawEffects", "1", 4},
        {"r_drawParicles", "1", 4},
        {"r_drawClipSpheres", "0", 4},
        {"r_drawSun", "1", 4},
        {"r_maxParticles", "10000", 3},
        {"r_batchMode", "3", 1},
        {"r_smp", "0", 1},
        {"r_smpDebug", "0", 1},
        {"r_forceSinglePassShaders", "1", 1},
        {"r_lightmap", "1", 1},
        {"r_actorLodDist", "3500", 1},
        {"r_actorEndFadeDist", "8192", 1},
        {"r_actorStartFadeDist", "7500", 1},
        {"r_grassEndFadeDist", "1536", 1},
        {"r_grassStartFadeDist", "1024", 1},
        {"r_lensFlareAlpha", "0.7", 1},
        {"r_shadowResolution", "2048", 3},
        {"r_shadows", "2", 3},
        {"r_reflections", "2", 1},
        {"r_vegetation", "3", 1},
        {"r_allowVBO", "0", 3},
        {"r_modelLighting", "3", 1},
        {"r_particleDebug", "0", 0},
        {"r_postprocess", "1", 1},
    };
    // Must be an ASSERT: the loop runs over the host's list but indexes vars with the same i, so
    // an extra registration would read past the end of the table.
    ASSERT_EQ(host.registered.size(), sizeof(vars) / sizeof(vars[0]));
    // Names are compared by position, so one variable inserted or dropped in the middle makes the
    // names after it mismatch as well; the first failing index is the one to look at.
    for (size_t i = 0; i < host.registered.size(); i++) {
        EXPECT_EQ(host.registered[i], vars[i].name) << "variable " << i;
        HostVar *v = host.Find(vars[i].name);
        ASSERT_NE(v, nullptr) << vars[i].name;
        EXPECT_EQ(v->value, vars[i].value) << vars[i].name;
        EXPECT_EQ(v->record.flags, vars[i].flags) << vars[i].name;
    }

    const char *commands[] = {"screenshot", "rebuild_lightmap", "select", "texels", "checkvidmem"};
    ASSERT_EQ(host.commands.size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(host.commands[i].name, commands[i]);
        EXPECT_EQ(host.commands[i].flags, 0) << commands[i];
        EXPECT_NE(host.commands[i].handler, nullptr) << commands[i];
    }
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(LoadedRenderer, TexelsAndCheckvidmemReport)
{
    ASSERT_TRUE(Start());
    // Taken after the start, so the long start-up log stays out of the exact comparison below.
    size_t mark = host.Mark();
    // The loop follows registration order, where texels comes before checkvidmem, and that fixes
    // the order of the two lines expected.
    for (const HostCommand &c : host.commands) {
        if (c.name == "texels" || c.name == "checkvidmem")
            c.handler();
    }
    // The built-in textures after a start: default 32 x 32 RGB, default_n 32 x 32 RGBA, white
    // and black 8 x 8 RGBA and the 64 x 32 RGBA disc (15872 bytes), and the 64 x 64 RGBA bloom
    // texture (16384 bytes). This platform reports no video memory.
    EXPECT_EQ(host.Since(mark), "8320 uploaded texels\n0.03 Mb of texture memory used\n");
}

TEST_F(LoadedRenderer, RefusesToStartWithoutAWindow)
{
    EXPECT_FALSE(exports.RE_Init());
    // Compared whole, not searched: the start must stop before it prints its first driver line. As
    // started stays false, TearDown makes no shutdown call.
    EXPECT_EQ(host.console, "R_InitOpenGL: r_hwnd is NULL\n");
}

TEST_F(LoadedRenderer, StartsOpenGLOnTheMainWindow)
{
    std::string firstWindow = host.Get("r_hwnd");
    ASSERT_TRUE(Start());
    // Entries are matched as fragments in order. Those that end in "= " leave the value open
    // because it depends on the display or driver. WGL_ARB_pixel_format stands twice on purpose:
    // once in the probe before the window is remade for 4x, and once in the main extension pass
    // after it.
    EXPECT_TRUE(ContainsInOrder(host.console, {
                                                  "Initializing OpenGL driver\n",
                                                  "...getting DC: success\n",
                                                  "...choosing pixel format: success\n",
                                                  "...setting pixel format: success\n",
                                                  "...creating GL context: success\n",
                                                  "...making context current: success\n",
                                                  "...reading GL extensions: success\n",
                                                  "...reading WGL extensions: success\n",
                                                  "...GL_NV_multisample_filter_hint not found\n",
                                                  "...using WGL_ARB_multisample\n",
                                                  "...using WGL_ARB_pixel_format\n",
                                                  "...reinitializing window for 4x FSAA\n",
                                                  "Initializing OpenGL extensions\n",
                                                  "...using GL_ARB_multitexture (8 TMU)\n",
                                                  "...using GL_ARB_texture_compression\n",
                                                  "...using GL_ARB_texture_cube_map\n",
                                                  "...using GL_ARB_texture_rectangle\n",
                                                  "...using GL_ARB_vertex_program\n",
                                                  "...using GL_ARB_fragment_program\n",
                                                  "...using GL_ATI_fragment_shader\n",
                                                  "...using GL_ARB_texture_env_add\n",
                                                  "...using GL_ARB_texture_env_combine\n",
                                                  "...using GL_ARB_texture_env_crossbar\n",
                                                  "...using GL_EXT_texture_edge_clamp\n",
                                                  "...using GL_EXT_texture_filter_anisotropic\n",
                                                  "...using GL_SGIS_generate_mipmap\n",
                                                  "...using GL_EXT_compiled_vertex_array\n",
                                                  "...using GL_EXT_multi_draw_arrays\n",
                                                  "...skipping GL_ARB_vertex_buffer_object\n",
                                                  "...using GL_EXT_bgra\n",
                                                  "...using WGL_ARB_pixel_format\n",
                                                  "...using WGL_ARB_pbuffer\n", "...using WGL_ARB_render_texture\n",
                                                  "...using WGL_EXT_swap_control\n",
                                                  "Shaders: common pathway (2.0)\n",
                                                  "Current pixel format:\n",
                                                  " GL_RED_BITS = 8\n",
                                                  " GL_ALPHA_BITS = 8\n",
                                                  " GL_DEPTH_BITS = ", // 24 offscreen, 32 on Xvfb
                                                  " GL_STENCIL_BITS = 0\n",
                                                  " GL_SAMPLE_BUFFERS_ARB = true\n",
                                                  " GL_SAMPLES_ARB = 4\n",
                                                  "Max 2D texture size = ",
                                                  "Max cubemap texture size = ",
                                                  "Max rectangle texture size = ",
                                              }));
    // Mesa has neither NV combiner extension: the ATI shader took the combiner path.
    EXPECT_EQ(CountOf(host.console, "GL_NV_register_combiners"), 0u);
    EXPECT_EQ(CountOf(host.console, "Your video card is unsupported"), 0u);

    // The multisample format needed a new window, published through r_hwnd.
    EXPECT_NE(host.Get("r_hwnd"), firstWindow);
    // r_hwnd carries an SDL window ID as decimal text, not a pointer, so the window is looked up
    // through SDL.
    SDL_Window *w = SDL_GetWindowFromID((uint32_t)host.GetInt("r_hwnd"));
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    // The replacement window must keep the size that was given to Start, here its defaults of 320
    // x 240.
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Dravikon");
    EXPECT_EQ(SDL_GetWindowFromID((uint32_t)atoi(firstWindow.c_str())), nullptr);

    // Automatic class high leaves the variable alone; llvmpipe is no known family.
    EXPECT_EQ(host.Get("r_hardwareClass"), "");
    EXPECT_EQ(host.Get("r_menu_FsaaHint"), "0");
    EXPECT_EQ(host.Get("r_renderer"), "");
    // The quote is left open because the driver's renderer string goes on after the name. The
    // message is expected in the debug log, not in the console.
    EXPECT_NE(host.debug.find("Unknown renderer: \"llvmpipe"), std::string::npos) << host.debug;
    EXPECT_TRUE(host.errors.empty());

    size_t mark = host.Mark();
    exports.RE_Shutdown();
    // RE_Shutdown was called by hand to read its output; without this TearDown would shut down a
    // second time.
    started = false;
    EXPECT_TRUE(ContainsInOrder(host.Since(mark), {
                                                      "Shutting down OpenGL subsystem\n",
                                                      "...wglMakeCurrent( NULL, NULL ): success\n",
                                                      "...deleting GL context: success\n",
                                                      "...releasing DC: success\n",
                                                  }));
}

// The class, and the pathway it gives, on this driver for what the player asked.
TEST(RendererLibrary, HardwareClassAndPathwayOnThisDriver)
{
    // Only the last row has its variable rewritten: it asks for high, but without extensions the
    // real class is low. The fifth row has the same real class yet asked for nothing, so there is
    // no warning and the text stays empty. "HIGH" shows that case does not matter and that the
    // player's spelling is kept.
    struct Case {
        const char *hardwareClass;
        const char *extensions;
        const char *pathway;
        const char *classAfter;
        const char *warning; // or ""
    } cases[] = {
        {"", "1", "Shaders: common pathway (2.0)\n", "", ""},
        {"HIGH", "1", "Shaders: common pathway (2.0)\n", "HIGH", ""},
        {"medium", "1", "Shaders: Radeon pathway (1.4)\n", "medium", ""},
        {"low", "1", "Shaders: N/A\n", "low", ""},
        {"", "0", "Shaders: N/A\n", "", ""},
        {"high", "0", "Shaders: N/A\n", "low", "^3Real hardware class (low) is lower than desired (high)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("r_hardwareClass \"") + c.hardwareClass + "\", r_extensions " + c.extensions);
        RendererHost host;
        RendererExports exports;
        ASSERT_EQ(LoadInitialize()(&host.imports, &exports, nullptr), 1);
        // Set after Initialize, which registers the defaults, and before RE_Init, which reads
        // them.
        host.Set("r_hardwareClass", c.hardwareClass);
        host.Set("r_extensions", c.extensions);
        // The default of 4 would add the multisample probe and a second window, and with them two
        // more "...using " lines to the count below.
        host.Set("r_fsaaSamples", "0");
        host.CreateWindow();
        ASSERT_TRUE(exports.RE_Init()) << host.console;
        // Exactly one pathway line may appear, so the search that follows cannot pass while a
        // second, different pathway was printed too.
        EXPECT_EQ(CountOf(host.console, "Shaders: "), 1u);
        EXPECT_NE(host.console.find(c.pathway), std::string::npos) << host.console;
        EXPECT_EQ(host.Get("r_hardwareClass"), c.classAfter);
        EXPECT_EQ(CountOf(host.console, "^3Real hardware class"), *c.warning ? 1u : 0u);
        if (*c.warning) {
            EXPECT_NE(host.console.find(c.warning), std::string::npos) << host.console;
        }
        bool ignored = !strcmp(c.extensions, "0");
        EXPECT_EQ(CountOf(host.console, "Ignoring OpenGL extensions\n"), ignored ? 1u : 0u);
        // Twenty is the number of "...using " lines after "Initializing OpenGL extensions" in
        // StartsOpenGLOnTheMainWindow. It holds for the medium and low rows as well, so lowering
        // the class does not turn extensions off.
        EXPECT_EQ(CountOf(host.console, "...using "), ignored ? 0u : 20u);
        // Shutdown has to run while this pass's host is alive, since the library was given its
        // import table and prints through it.
        exports.RE_Shutdown();
    }
}

// Each failed multisample request halves above 8, else takes two fewer, until Mesa's 4.
TEST(RendererLibrary, FsaaSampleCountsFallBackToWhatTheDriverOffers)
{
    // From 16 the steps are 8, 6 and 4: 16 is halved, while 8 is not above 8 and so loses two.
    // From 5 the next try is 3, which succeeds, and the variable ends as 3, the count of the
    // request that worked. A count of 1 asks for no multisampling at all.
    struct Case {
        const char *samples;
        std::vector<std::string> lines;
        const char *samplesAfter;
        bool multisample;
    } cases[] = {
        {"16",
         {"...16x FSAA not supported, trying 8x...\n", "...8x FSAA not supported, trying 6x...\n",
          "...6x FSAA not supported, trying 4x...\n", "...reinitializing window for 4x FSAA\n",
          " GL_SAMPLE_BUFFERS_ARB = true\n"},
         "4",
         true},
        {"5", {"...5x FSAA not supported, trying 3x...\n", "...reinitializing window for 3x FSAA\n"}, "3", true},
        {"2", {"...reinitializing window for 2x FSAA\n", " GL_SAMPLE_BUFFERS_ARB = true\n"}, "2", true},
        {"1", {" GL_SAMPLE_BUFFERS_ARB = false\n"}, "1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("r_fsaaSamples ") + c.samples);
        RendererHost host;
        RendererExports exports;
        ASSERT_EQ(LoadInitialize()(&host.imports, &exports, nullptr), 1);
        host.Set("r_fsaaSamples", c.samples);
        host.CreateWindow();
        // Read between CreateWindow and RE_Init, so that it names the window the start may
        // replace.
        std::string firstWindow = host.Get("r_hwnd");
        ASSERT_TRUE(exports.RE_Init()) << host.console;
        EXPECT_TRUE(ContainsInOrder(host.console, c.lines));
        EXPECT_EQ(host.Get("r_fsaaSamples"), c.samplesAfter);
        // A changed ID means the window was remade, which must happen exactly in the rows that end
        // with a multisample format.
        EXPECT_EQ(host.Get("r_hwnd") != firstWindow, c.multisample);
        if (!c.multisample) {
            // The word occurs in both the fallback and the reinitializing lines, so one count
            // rules out both.
            EXPECT_EQ(CountOf(host.console, "FSAA"), 0u) << host.console;
        }
        exports.RE_Shutdown();
    }
}

// A size the display offers is taken; any other is refused and the window kept (the offscreen
// display offers every size, Xvfb only its screen's).
static bool DisplayOffers(int width, int height)
{
    SDL_DisplayMode m;
    // A mode of 0 x 0 counts as a match for whatever size is asked. SDL gives a negative count on
    // error, in which case the loop does not run and the answer is false.
    for (int i = 0; i < SDL_GetNumDisplayModes(0); i++)
        if (SDL_GetDisplayMode(0, i, &m) == 0 && ((m.w == 0 && m.h == 0) || (m.w == width && m.h == height)))
            return true;
    return false;
}

TEST(RendererLibrary, FullScreenModeChangeAndRestore)
{
    // The desktop size is needed before the first host exists, so video may not be up yet when
    // this test runs alone. SDL counts subsystem starts, and the check avoids adding one that is
    // not needed.
    ASSERT_TRUE(SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) << SDL_GetError();
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    struct Case {
        int width, height;
    } cases[] = {{desktop.w, desktop.h}, {123, 77}};
    // The desktop's own size should be on offer, while 123 x 77 is one an ordinary screen lacks.
    // Where the display takes any size, both passes go through the success branch.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RendererHost host;
        RendererExports exports;
        ASSERT_EQ(LoadInitialize()(&host.imports, &exports, nullptr), 1);
        host.Set("r_fsaaSamples", "0");
        host.CreateWindow(c.width, c.height);
        // The window is made first and full screen asked for afterwards, so the mode change falls
        // inside RE_Init.
        host.Set("r_fullscreen", "1");
        ASSERT_TRUE(exports.RE_Init()) << host.console;
        // The expected branch comes from SDL's own mode list, not from the console. RE_Init must
        // succeed either way: a refused mode is not a failed start.
        bool offered = DisplayOffers(c.width, c.height);
        if (offered)
            EXPECT_TRUE(ContainsInOrder(host.console, {"...using colorbits of 32\n", "...calling CDS: success\n"}));
        else
            EXPECT_TRUE(ContainsInOrder(host.console, {"...using colorbits of 32\n",
                                                       "...calling CDS:  failed, bad mode\n",
                                                       "...restoring display settings\n"}));
        size_t mark = host.Mark();
        exports.RE_Shutdown();
        // Only a mode that was really set is reset at shutdown. After a refusal the settings were
        // already restored during the start, so the line must not appear.
        EXPECT_EQ(CountOf(host.Since(mark), "...resetting display\n"), offered ? 1u : 0u) << host.Since(mark);
    }
}
