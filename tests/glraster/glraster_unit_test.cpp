// The renderer's start-up modules reached directly: the hardware class rule over faked
// capabilities, the renderer families, the extension-name match, the default OpenGL state,
// the extension walk over made-up driver strings, the register-combiner compiler and a video
// restart with the gamma ramp behind a fake table.
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_platform.h"
#include "gl_state.h"
#include "nvparse.h"
#include "r_main.h"
#include "r_textures.h"
#include "renderer_host.h"
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <cstring>
#include <gtest/gtest.h>

// SetUp fills the exports but starts no OpenGL; tests that need a context call Start. TearDown
// shuts down whatever is still marked as started, so a test that calls RE_Shutdown itself must
// clear the flag first, or the renderer would be shut down twice.
struct Renderer : ::testing::Test {
    RendererHost host;
    RendererExports exports;
    bool started = false;

    void SetUp() override { ASSERT_EQ(Initialize(&host.imports, &exports, nullptr), 1); }
    void TearDown() override
    {
        if (started)
            RE_Shutdown();
    }
    // Creates the window before RE_Init and records the result, so TearDown acts only after a
    // successful start. After a shutdown within a test, DestroyWindow comes before the next call,
    // because this one creates a window again.
    bool Start()
    {
        host.Set("r_fsaaSamples", "0");
        host.CreateWindow();
        started = RE_Init();
        return started;
    }
};

// Works on invented capabilities with no window or context, so the class has to follow from glCaps
// and the r_hardwareClass setting. Each row gives the resulting class, the text the setting holds
// afterwards and the console output.
TEST_F(Renderer, HardwareClassRule)
{
    struct Caps {
        int units;
        bool fragmentProgram, vertexProgram, cubeMap, registerCombiners;
    };
    // The three sets differ in what they lack. The high one has four units and both program types
    // but neither cube maps nor combiners; the low one has eight units and fragment programs, yet
    // the missing vertex programs keep it low.
    const Caps high = {4, true, true, false, false};
    const Caps medium = {3, false, true, true, true};
    const Caps low = {8, true, false, true, true};
    // Asking the high set for medium ends at low without a warning, because it lacks the cube maps
    // and combiners of the medium set and its real class is not below the request. Asking for more
    // than the hardware offers warns and rewrites the setting to the real class. Names match in
    // either case, so "Low" keeps its spelling, and an unknown name such as "ultra" has no effect
    // on the class.
    struct Case {
        Caps caps;
        const char *wanted;
        int hwClass;
        const char *after;
        const char *message;
    } cases[] = {
        {high, "", HWCLASS_HIGH, "", ""},
        {high, "medium", HWCLASS_LOW, "low", ""},
        {high, "Low", HWCLASS_LOW, "Low", ""},
        {high, "ultra", HWCLASS_HIGH, "ultra", ""},
        {medium, "", HWCLASS_MEDIUM, "", ""},
        {medium, "HIGH", HWCLASS_MEDIUM, "medium", "^3Real hardware class (medium) is lower than desired (high)\n"},
        {medium, "medium", HWCLASS_MEDIUM, "medium", ""},
        {low, "", HWCLASS_LOW, "", ""},
        {low, "medium", HWCLASS_LOW, "low", "^3Real hardware class (low) is lower than desired (medium)\n"},
        {{2, true, true, true, true}, "", HWCLASS_LOW, "", ""},
        {{0, false, false, false, false}, "high", HWCLASS_LOW, "low",
         "^3Real hardware class (low) is lower than desired (high)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("wanted \"") + c.wanted + "\", units " + std::to_string(c.caps.units));
        // Clears the capabilities left by the row before, so the five fields set next are the only
        // ones that can influence the result.
        memset(&glCaps, 0, sizeof(glCaps));
        glCaps.textureUnits = c.caps.units;
        glCaps.fragmentProgram = c.caps.fragmentProgram;
        glCaps.vertexProgram = c.caps.vertexProgram;
        glCaps.cubeMap = c.caps.cubeMap;
        glCaps.registerCombiners = c.caps.registerCombiners;
        host.Set("r_hardwareClass", c.wanted);
        host.console.clear();
        R_SetHardwareClass();
        EXPECT_EQ(r_hwClass, c.hwClass);
        EXPECT_EQ(host.Get("r_hardwareClass"), c.after);
        EXPECT_EQ(host.console, c.message);
    }
}

// Maps driver renderer strings to family names. Several strings fit more than one family, so the
// more specific one has to win: "GeForce4 MX 440" also contains GeForce4 and GeForce, and must
// still become GeForce4MX. A string that fits none empties the setting and is reported in the
// debug output.
TEST_F(Renderer, RendererFamilies)
{
    struct Case {
        const char *renderer;
        const char *family;
    } cases[] = {
        {"RIVA TNT2/AGP/SSE2", "RivaTNT"},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel"},
        {"Intel 945G", "Intel"},
        {"GeForce4 MX 440/AGP/SSE2", "GeForce4MX"},
        {"GeForce2 MX/AGP", "GeForce2MX"},
        {"GeForce4 Ti 4200", "GeForce4"},
        {"NVIDIA GeForce FX 5200", "GeForceFX"},
        {"GeForce 6800 GT", "GeForce6"},
        {"NVIDIA GeForce RTX 3080/PCIe/SSE2", "GeForce"},
        {"AMD Radeon RX 580 (radeonsi, polaris10)", "Radeon"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.renderer);
        // The renderer gets a writable copy and not the literal itself; the text reported for an
        // unknown card is in lower case, so the string is folded on the way.
        char copy[256];
        snprintf(copy, sizeof(copy), "%s", c.renderer);
        // A leftover value, so the unknown card's empty result proves that the setting was written
        // and not just left alone.
        host.Set("r_renderer", "stale");
        host.debug.clear();
        R_ClassifyRenderer(copy);
        EXPECT_EQ(host.Get("r_renderer"), c.family);
        bool unknown = !*c.family;
        EXPECT_EQ(host.debug, unknown ? "Unknown renderer: \"llvmpipe (llvm 15.0.6, 256 bits)\"\n" : "");
    }
}

// A plain substring search would accept most of the false rows. GL_EXT_texture_env_combine is only
// the start of the listed name ending in 4, and texture_rectangle only the end of another. An
// empty name is not listed, a null list contains nothing, and a trailing space after the last name
// does no harm.
TEST(Extensions, ListedMeansAWholeName)
{
    const char *list = "GL_ARB_texture_env_combine GL_EXT_texture_env_combine4 GL_NV_texture_rectangle";
    struct Case {
        const char *list;
        const char *name;
        bool listed;
    } cases[] = {
        {list, "GL_ARB_texture_env_combine", true},
        {list, "GL_NV_texture_rectangle", true},
        {list, "GL_ARB_texture_env", false},
        {list, "GL_EXT_texture_env_combine", false},
        {list, "texture_rectangle", false},
        {list, "", false},
        {nullptr, "GL_ARB_texture_env_combine", false},
        {"WGL_ARB_multisample ", "WGL_ARB_multisample", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(R_ExtensionListed(c.list, c.name), c.listed) << c.name;
}

// Follows the sample counts tried after a failure until 0, which means no multisampling. From 16
// the next count is 8, then it drops by 2 each time; odd starts go 3, 1, 0, with the last step
// held at 0 instead of -1.
TEST(Extensions, FsaaFallbackNeverGoesBelowZero)
{
    struct Case {
        int start;
        std::vector<int> tried;
    } cases[] = {
        {16, {8, 6, 4, 2, 0}},
        {4, {2, 0}},
        {3, {1, 0}},
        {1, {0}},
    };
    for (const Case &c : cases) {
        std::vector<int> tried;
        // The limit of ten entries ends the loop even if a step failed to lower the count, so such
        // an error shows as a mismatch and not as a hang.
        for (int n = c.start; n > 0 && tried.size() < 10;)
            tried.push_back(n = R_NextFsaaSamples(n));
        EXPECT_EQ(tried, c.tried) << c.start;
    }
}

// The extension walk over driver strings made up for the case, on the real context: the
// vendor rule for the ATI row, the combiner pathways, whole-name tests, the fall-back rows'
// lines and the unsupported-card text once per process.
TEST_F(Renderer, ExtensionWalkOverMadeUpDriverStrings)
{
    // A real context comes first, because the walk builds a real cube map; after that only the
    // strings it reads are replaced.
    ASSERT_TRUE(Start()) << host.console;
    // Names both the ATI and the NV shader extensions, so the vendor string alone decides which of
    // them the walk uses.
    const std::string combiners = "GL_ARB_multitexture GL_ARB_texture_cube_map GL_ARB_vertex_program "
                                  "GL_ATI_fragment_shader GL_NV_register_combiners GL_NV_texture_shader "
                                  "GL_ARB_texture_env_combine";
    // Near misses only: none of these names is one the walk asks for, except the NV rectangle.
    const std::string bare = "GL_ARB_multitexture_pretend GL_EXT_texture_env_combine4 GL_NV_texture_rectangle";
    const char *unsupported = "Your video card is unsupported by the engine.\n";
    // The lines must appear in the given order, while the absent texts must not occur at all. For
    // NVIDIA the pbuffer extension is missing, so render_texture is not even asked for; for ATI
    // the pixel format extension is missing and pbuffer is not mentioned. registerCombiners is
    // expected for ATI too, although its log names no NV extension. The two Mesa rows must keep
    // their order, since the first uses up the text that is printed once.
    struct Case {
        const char *vendor;
        std::string extensions;
        const char *wgl;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
        bool registerCombiners;
        size_t unsupportedTexts;
    } cases[] = {
        {"NVIDIA Corporation",
         combiners,
         "WGL_ARB_pixel_format",
         {"Initializing OpenGL extensions\n", "...using GL_ARB_multitexture (",
          "...GL_ARB_texture_compression not found\n", "...using GL_ARB_texture_cube_map\n",
          "...GL_EXT_texture_rectangle not found\n", "...using GL_ARB_vertex_program\n",
          "...GL_ARB_fragment_program not found\n",
          "...using GL_NV_register_combiners\n", "...using GL_NV_texture_shader\n",
          "...using GL_ARB_texture_env_combine\n", "...using WGL_ARB_pixel_format\n", "...WGL_ARB_pbuffer not found\n",
          "Shaders: GeForce pathway (1.4)\n"},
         {"GL_ATI_fragment_shader", "WGL_ARB_render_texture"},
         true,
         0},
        {"ATI Technologies Inc.",
         combiners,
         nullptr,
         {"...using GL_ATI_fragment_shader\n", "...using GL_ARB_texture_env_combine\n",
          "...WGL_ARB_pixel_format not found\n", "Shaders: Radeon pathway (1.4)\n"},
         {"GL_NV_register_combiners", "GL_NV_texture_shader", "WGL_ARB_pbuffer"},
         true,
         0},
        {"Mesa",
         bare,
         nullptr,
         {"...GL_ARB_multitexture not found\n", unsupported, "...using GL_NV_texture_rectangle\n",
          "...GL_ARB_texture_env_combine not found\n...GL_EXT_texture_env_combine not found\n",
          "...GL_ARB_texture_env_crossbar/GL_NV_texture_env_combine4 not found\n",
          "...skipping GL_ARB_vertex_buffer_object\n", "...using WGL_EXT_swap_control\n", "Shaders: N/A\n"},
         {"...using GL_EXT_texture_env_combine"},
         false,
         1},
        // Both rows that call for the text miss again: it is not printed a second time.
        {"Mesa", bare, nullptr, {"...GL_ARB_multitexture not found\n", "Shaders: N/A\n"}, {}, false, 0},
    };
    // The vendor is an array inside glConfig and needs a copy of its contents; for the two
    // extension lists, which are pointers, saving the pointer is enough.
    char vendor[sizeof(glConfig.vendor)];
    memcpy(vendor, glConfig.vendor, sizeof(vendor));
    const char *extensions = glConfig.extensions, *wglExtensions = glConfig.wglExtensions;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + ": " + c.extensions);
        snprintf(glConfig.vendor, sizeof(glConfig.vendor), "%s", c.vendor);
        // Points into the row's own string. The row is taken by reference, so the text outlives
        // the pass, and the original pointer is put back after the loop.
        glConfig.extensions = c.extensions.c_str();
        glConfig.wglExtensions = c.wgl;
        // Zeroed before each walk, so a value other than 0 afterwards can only come from this
        // pass.
        gl_normalizationCubemap = 0;
        host.console.clear();
        GL_InitExtensions();
        EXPECT_TRUE(ContainsInOrder(host.console, c.lines));
        for (const std::string &line : c.absent)
            EXPECT_EQ(CountOf(host.console, line), 0u) << line << "\n" << host.console;
        EXPECT_EQ(CountOf(host.console, unsupported), c.unsupportedTexts) << host.console;
        EXPECT_EQ(glCaps.registerCombiners, c.registerCombiners);
        // The combiner strings offer no fragment programs, so medium is the best class these rows
        // can reach. Without the multitexture extension the unit count is 0 and the class is low.
        if (c.registerCombiners) {
            EXPECT_EQ(r_hwClass, HWCLASS_MEDIUM);
            EXPECT_NE(gl_normalizationCubemap, 0u) << "the combiner pathways build the normalisation cube map";
        } else {
            EXPECT_EQ(r_hwClass, HWCLASS_LOW);
            EXPECT_EQ(glCaps.textureUnits, 0);
            EXPECT_EQ(gl_normalizationCubemap, 0u);
        }
    }
    // Put back before TearDown, so the shutdown runs with the driver's real strings and not with
    // pointers into the table.
    memcpy(glConfig.vendor, vendor, sizeof(vendor));
    glConfig.extensions = extensions;
    glConfig.wglExtensions = wglExtensions;
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Reads the state back from the context directly after a start. One row type serves two tables:
// switches queried with glIsEnabled, and single values queried with glGetIntegerv.
TEST_F(Renderer, DefaultOpenGLState)
{
    ASSERT_TRUE(Start()) << host.console;
    struct Case {
        GLenum name;
        int expected;
    } enables[] = {
        {GL_DEPTH_TEST, 1}, {GL_CULL_FACE, 1}, {GL_SCISSOR_TEST, 1}, {GL_TEXTURE_2D, 1},
        {GL_BLEND, 0},      {GL_ALPHA_TEST, 0}, {GL_DITHER, 0},      {GL_POLYGON_OFFSET_FILL, 0},
        {GL_VERTEX_ARRAY, 1}, {GL_TEXTURE_COORD_ARRAY, 1},
    }, values[] = {
        {GL_DEPTH_FUNC, GL_LEQUAL}, {GL_CULL_FACE_MODE, GL_FRONT}, {GL_FRONT_FACE, GL_CCW},
        {GL_SHADE_MODEL, GL_SMOOTH}, {GL_DEPTH_WRITEMASK, GL_TRUE}, {GL_DRAW_BUFFER, GL_BACK},
    };
    for (const Case &c : enables)
        EXPECT_EQ(glIsEnabled(c.name), c.expected) << std::hex << c.name;
    for (const Case &c : values) {
        GLint v = -1;
        glGetIntegerv(c.name, &v);
        EXPECT_EQ(v, c.expected) << std::hex << c.name;
    }
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    // The host's window is 320 by 240, and the viewport and scissor box must both cover it from
    // the origin.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 320, 240}));
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{0, 0, 320, 240}));
    GLfloat clear[4], projection[16];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.6f);
    EXPECT_FLOAT_EQ(clear[3], 0.0f);
    // Orthographic: x from 0 to the width, y from the height at the bottom to 0 at the top.
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The matrix is stored by columns, so 0 and 5 are the scales and 12 and 13 the offsets. For y
    // the result is 1 - 2y / 240: 0 maps to 1 at the top and 240 to -1 at the bottom. For x, 320
    // maps to 2 - 1 = 1 at the right edge.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 320);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 240);
    EXPECT_FLOAT_EQ(projection[12], -1.0f);
    EXPECT_FLOAT_EQ(projection[13], 1.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Disturbs three parts of the default state and gives each counter a distinct value, then releases
// the level. The state must be back to its defaults, and the printed totals must hold the global
// figures alone.
TEST_F(Renderer, LevelReleaseReappliesTheDefaultStateAndClearsTheLevelCounters)
{
    ASSERT_TRUE(Start()) << host.console;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    r_textureCounters = {3145728, 1000, 1048576, 200}; // global bytes, texels, level bytes, texels
    RE_FreeLevel();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.6f);

    host.console.clear();
    // Runs the handler that the renderer registered with the host under this name, as typing the
    // command would.
    for (const HostCommand &c : host.commands)
        if (c.name == "texels")
            c.handler();
    // 3145728 / 1048576 is 3.00. If the level's figures were still there and counted in, the
    // output would be 1200 texels and 4.00 Mb.
    EXPECT_EQ(host.console, "1000 uploaded texels\n3.00 Mb of texture memory used\n");
}

// The first word of the text selects the parser, !!RC1.0 or !!TS1.0. The test's context offers
// neither extension, so each text ends with the message of its own.
TEST_F(Renderer, RegisterCombinerTextsFailWithTheExtensionMessages)
{
    ASSERT_TRUE(Start()) << host.console;
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"!!RC1.0\nout.rgb = tex0;", "unable to initialize GL_NV_register_combiners\n"},
        {"!!TS1.0\ntexture_2d();", "unable to initialize GL_NV_texture_shader\n"},
    };
    for (const Case &c : cases) {
        NVP_Parse(c.text);
        const char *const *errors = NVP_GetErrors();
        ASSERT_NE(errors[0], nullptr) << c.text;
        EXPECT_STREQ(errors[0], c.error);
        // The error list ends with a null pointer. Exactly one entry per row also shows that the
        // message of the earlier parse is gone by the second one.
        EXPECT_EQ(errors[1], nullptr);
    }
}

// A display whose ramp the test owns: what the renderer read and what it wrote last.
static uint16_t fakeDesktopRamp[3][256];
// Kept apart from the desktop ramp, so what the renderer writes does not alter what it reads at
// the next start.
static uint16_t fakeLastSet[3][256];
static int fakeGets, fakeSets;

// Counts the reads, so a test can tell how often the renderer fetched the desktop ramp, and
// reports success.
static bool FakeGetRamp(uint32_t, uint16_t ramp[3][256])
{
    fakeGets++;
    memcpy(ramp, fakeDesktopRamp, sizeof(fakeDesktopRamp));
    return true;
}

static bool FakeSetRamp(uint32_t, const uint16_t ramp[3][256])
{
    fakeSets++;
    memcpy(fakeLastSet, ramp, sizeof(fakeLastSet));
    return true;
}

// Follows the ramp through a start, a shutdown, a second start and a second shutdown. Each start
// reads the desktop ramp once and writes one of its own; each shutdown writes the desktop ramp
// back. The counters therefore go from one read and one write to two writes after the stop, and to
// two reads and three writes after the restart.
TEST_F(Renderer, VideoRestartRestartsOpenGLOnceAndRestoresTheGammaRamp)
{
    glwGammaFuncs_t saved = glw_gamma;
    // Installed before Start, since RE_Init already reads and writes the ramp.
    glw_gamma = {FakeGetRamp, FakeSetRamp};
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 256; i++)
            fakeDesktopRamp[c][i] = (uint16_t)(i * 200 + c); // a dim desktop ramp of its own
    // Other tests use the same counters, so they are zeroed here; the counts below are exact.
    fakeGets = fakeSets = 0;

    ASSERT_TRUE(Start()) << host.console;
    EXPECT_EQ(fakeGets, 1);
    EXPECT_EQ(fakeSets, 1);
    // In a window there are no overbright bits: gamma 1 writes the identity ramp.
    EXPECT_EQ(fakeLastSet[0][255], 0xFFFF);
    // Byte 128 widened to 16 bits, 128 * 257 = 32896. Looking at a different channel from the line
    // above shows that more than the first one was written.
    EXPECT_EQ(fakeLastSet[2][128], 128 * 257);
    host.Set("r_gamma", "1.5");
    size_t registered = host.registered.size();

    // The engine's video restart: stop, a new main window, start.
    size_t mark = host.Mark();
    // Shut down by hand to observe the stop; clearing the flag afterwards keeps TearDown from
    // repeating it if a later assertion ends the test early.
    RE_Shutdown();
    started = false;
    std::string stop = host.Since(mark);
    EXPECT_EQ(fakeSets, 2);
    // The whole ramp is compared. The channels differ by the offset c, so swapped or repeated
    // channels would be noticed as well.
    EXPECT_EQ(memcmp(fakeLastSet, fakeDesktopRamp, sizeof(fakeLastSet)), 0);
    // The order is part of the check: the ramp is restored after the context is gone but before
    // the device context, through which it is set, is released.
    EXPECT_TRUE(ContainsInOrder(stop, {"Shutting down OpenGL subsystem\n", "...deleting GL context: success\n",
                                       "...restoring gamma: success\n", "...releasing DC: success\n"}));

    host.DestroyWindow();
    mark = host.Mark();
    ASSERT_TRUE(Start()) << host.console;
    std::string restart = host.Since(mark);
    EXPECT_EQ(CountOf(restart, "Initializing OpenGL driver\n"), 1u);
    EXPECT_EQ(CountOf(restart, "Shutting down OpenGL subsystem\n"), 0u);
    EXPECT_EQ(CountOf(restart, "------ OpenGL Information ------\n"), 0u) << "the driver report is printed once";
    EXPECT_EQ(CountOf(restart, "Shaders: common pathway (2.0)\n"), 1u);
    EXPECT_EQ(fakeGets, 2);
    EXPECT_EQ(fakeSets, 3);
    // 255 * (128 / 255)^(1 / 1.5) is about 161.1, which gives table entry 161. It shows that the
    // gamma changed before the restart is used by the new start.
    EXPECT_EQ(fakeLastSet[0][128], 161 * 257) << "the ramp of r_gamma 1.5";
    EXPECT_EQ(host.Get("r_gamma"), "1.5");
    // The second start must add nothing to what the first one registered with the host.
    EXPECT_EQ(host.registered.size(), registered);
    EXPECT_TRUE(host.errors.empty());

    // This shutdown has to happen here and not in TearDown: the real gamma functions are put back
    // below, and the restore must still go to the fake ones.
    RE_Shutdown();
    started = false;
    EXPECT_EQ(memcmp(fakeLastSet, fakeDesktopRamp, sizeof(fakeLastSet)), 0);
    glw_gamma = saved;
}

// Two displays whose ramp cannot be used: one refuses the read, the other returns a red channel
// stuck at 0x4000. Both must start and stop normally without a ramp being written. The refused
// read has no warning to look for, so that row checks only for the missing writes and the missing
// restore line.
TEST_F(Renderer, BrokenOrMissingGammaRampsAreLeftAlone)
{
    glwGammaFuncs_t saved = glw_gamma;
    struct Case {
        bool readable;
        bool flatRed;
        const char *warning;
    } cases[] = {
        {false, false, ""},
        {true, true, "^3WARNING: device has broken gamma support\n"},
    };
    for (const Case &c : cases) {
        // glw_gamma takes plain function pointers, and a lambda converts to one only if it
        // captures nothing. A static variable can be used without capture; it is assigned anew for
        // each row.
        static bool readable;
        readable = c.readable;
        for (int i = 0; i < 256; i++)
            for (int ch = 0; ch < 3; ch++)
                fakeDesktopRamp[ch][i] = (uint16_t)(ch == 0 && c.flatRed ? 0x4000 : i * 256);
        glw_gamma = {[](uint32_t w, uint16_t ramp[3][256]) { return readable && FakeGetRamp(w, ramp); },
                     FakeSetRamp};
        fakeSets = 0;
        host.console.clear();
        ASSERT_TRUE(Start()) << host.console;
        // The shutdown is part of the row, since a restore would happen there; the write count and
        // the console are examined afterwards.
        RE_Shutdown();
        started = false;
        // The next row's Start creates a window again, so this one has to go first.
        host.DestroyWindow();
        EXPECT_EQ(fakeSets, 0) << "no ramp written";
        EXPECT_EQ(CountOf(host.console, "...restoring gamma"), 0u);
        if (*c.warning) {
            EXPECT_EQ(CountOf(host.console, c.warning), 1u) << host.console;
        }
    }
    glw_gamma = saved;
}
