// The OpenGL state cache against the real state of an offscreen Mesa context, texture
// filters and anisotropy over the handle table, texture units without multitexturing, the cache
// on a new context and the gamma and intensity tables behind a fake display ramp.
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_platform.h"
#include "gl_state.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_programs.h"
#include "r_textures.h"
#include "renderer_fixture.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <cstring>
#include <vector>

using StateCache = StartedRenderer;

// The -1 start value survives a query OpenGL rejects, since a failed glGet leaves its output
// alone, so an unsupported name shows up as a mismatch instead of a random number.
static GLint GetInt(GLenum name)
{
    GLint v = -1;
    glGetIntegerv(name, &v);
    return v;
}

// Holds the pieces of OpenGL state that a state word controls, read from OpenGL itself. Comparing
// it with GL_GetState() shows whether cache and context agree.
struct GLSnapshot {
    bool blend;
    GLint src, dst;
    bool depthWrites;
    GLint polygonMode;
    bool colorWrites[4];
    bool alphaTest;
    GLint alphaFunc;
    float alphaRef;
};

// Goes through glGet and glIsEnabled alone, so taking a snapshot changes neither OpenGL nor the
// cache and can be done at any point in a test.
static GLSnapshot Snapshot()
{
    GLSnapshot s;
    s.blend = glIsEnabled(GL_BLEND);
    s.src = GetInt(GL_BLEND_SRC);
    s.dst = GetInt(GL_BLEND_DST);
    GLboolean b;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &b);
    s.depthWrites = b;
    // OpenGL returns two values for this query, front and back mode, so a single GLint would be
    // overrun. The front mode stands for both.
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    s.polygonMode = modes[0];
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; i++)
        s.colorWrites[i] = mask[i];
    s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    s.alphaFunc = GetInt(GL_ALPHA_TEST_FUNC);
    glGetFloatv(GL_ALPHA_TEST_REF, &s.alphaRef);
    return s;
}

// Applies two words in a row and compares the cache and the real state after the second. In the
// low byte the low digit picks the source factor and the high digit the destination: 0x65 is
// GL_SRC_ALPHA with GL_ONE_MINUS_SRC_ALPHA, 0x25 is GL_SRC_ALPHA with GL_ONE. The cached word can
// differ from the requested one: 0x10000065 followed by 0x11100 gives 0x10011165, and 0x100100
// followed by 0x200100 stays 0x100100 because the colour mask is kept.
TEST_F(StateCache, StateWordTransitionsReachOpenGL)
{
    // Alpha writes are expected to be off in both masks, so even a word that enables colour writes
    // leaves the fourth channel closed.
    const bool rgb[4] = {true, true, true, false}, none[4] = {false, false, false, false};
    struct Case {
        uint32_t from, to, cached;
        bool blend;
        GLint src, dst;
        bool depthWrites;
        GLint polygonMode;
        const bool *colorWrites;
        bool alphaTest;
        GLint alphaFunc;
        float alphaRef;
    } cases[] = {
        {0x65, 0x25, 0x25, true, GL_SRC_ALPHA, GL_ONE, false, GL_FILL, rgb, false, GL_ALWAYS, 0},
        {0x100, 0x1100, 0x1100, false, GL_SRC_ALPHA, GL_ONE, true, GL_LINE, rgb, false, GL_ALWAYS, 0},
        // Blending and the alpha test kept: their bits of the old word stay in the cache.
        {0x10000065, 0x11100, 0x10011165, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, GL_LINE, rgb, true,
         GL_GREATER, 0},
        {0x65, 0x20022, 0x20065, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, GL_FILL, rgb, false, GL_ALWAYS, 0},
        {0x100, 0x20000100, 0x20000100, false, GL_SRC_ALPHA, GL_ONE, true, GL_FILL, rgb, true, GL_GREATER, 0.25f},
        {0x13, 0x100100, 0x100100, false, GL_DST_COLOR, GL_ZERO, true, GL_FILL, none, false, GL_ALWAYS, 0},
        {0x100100, 0x200100, 0x100100, false, GL_DST_COLOR, GL_ZERO, true, GL_FILL, none, false, GL_ALWAYS, 0},
        {0x10000022, 0x0, 0x0, false, GL_ONE, GL_ONE, false, GL_FILL, rgb, false, GL_GREATER, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "0x" << c.from << " -> 0x" << c.to);
        // Rows must not depend on each other. The reset has to come before the two raw calls
        // below, so that what they set is what the first word finds.
        GL_ResetStateCache();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE); // a known function where the words leave it
        glAlphaFunc(GL_ALWAYS, 0);
        GL_State(c.from);
        GL_State(c.to);
        EXPECT_EQ(GL_GetState(), c.cached);
        GLSnapshot s = Snapshot();
        EXPECT_EQ(s.blend, c.blend);
        // Disabling blending does not clear the blend function, so the factors of the first word
        // can still be read: 0x13 followed by 0x100100 leaves GL_DST_COLOR and GL_ZERO. When
        // blending is off and the first word had no blend bits, the factors are not compared.
        if (c.blend || c.from & 0xFF) {
            EXPECT_EQ(s.src, c.src);
            EXPECT_EQ(s.dst, c.dst);
        }
        EXPECT_EQ(s.depthWrites, c.depthWrites);
        EXPECT_EQ(s.polygonMode, c.polygonMode);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(s.colorWrites[i], c.colorWrites[i]) << "channel " << i;
        EXPECT_EQ(s.alphaTest, c.alphaTest);
        // Function and reference have no effect while the alpha test is off, so rows without it
        // carry placeholder values there that are not compared.
        if (c.alphaTest) {
            EXPECT_EQ(s.alphaFunc, c.alphaFunc);
            EXPECT_FLOAT_EQ(s.alphaRef, c.alphaRef);
        }
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Changes OpenGL directly so that a skipped call becomes visible: if the repeated 0x65 were sent,
// blending would be on again.
TEST_F(StateCache, TheCachedWordMakesNoCall)
{
    GL_State(0x65);
    glDisable(GL_BLEND); // behind the cache's back
    GL_State(0x65);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the same word reached OpenGL";
    // Both words blend, yet the enable must be sent again: a change in the blend bits is enough,
    // although the cached word already had blending on. That brings OpenGL back in line after the
    // direct disable.
    GL_State(0x25);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

// Each row spoils one digit of the low byte. 0x60 has source digit 0 and 0x6B source digit B,
// while 0x05 and 0x95 have a good source digit 5 with destination digits 0 and 9. A zero digit is
// therefore an error as soon as the other digit is set.
TEST_F(StateCache, BadBlendCodesAreFatal)
{
    struct Case {
        uint32_t state;
        const char *error;
    } cases[] = {
        {0x60, "GL_State: invalid src blend state bits\n"},
        {0x6B, "GL_State: invalid src blend state bits\n"},
        {0x05, "GL_State: invalid dst blend state bits\n"},
        {0x95, "GL_State: invalid dst blend state bits\n"},
    };
    for (const Case &c : cases) {
        // The throw leaves GL_State halfway through a change, so the next row begins from the
        // reset state and not from whatever was reached.
        GL_ResetStateCache();
        EXPECT_THROW(GL_State(c.state), HostFatal) << std::hex << c.state;
        EXPECT_EQ(host.errors.back(), c.error);
    }
    // The message prints the value in decimal: 0x1234 is 4660.
    EXPECT_THROW(GL_TexEnv(0x1234), HostFatal);
    EXPECT_EQ(host.errors.back(), "GL_TexEnv: invalid env '4660' passed\n");
}

// After a reset no request may be skipped while OpenGL holds something else.
TEST_F(StateCache, ResetLeavesOpenGLMatchingTheCache)
{
    GLuint textures[2];
    glGenTextures(2, textures);
    // Moves every item checked below away from its reset value: 0x65 blends, 0x100 turns depth
    // writes on, 0x1000 selects lines, 0x100000 closes the colour mask and 0x10000000 enables the
    // alpha test. A reset that cleared just the cached word would fail here.
    GL_State(0x10101165);
    GL_BindTexture2D(textures[0]);
    GL_TexEnv(GL_REPLACE);
    GL_ResetStateCache();

    GLSnapshot s = Snapshot();
    EXPECT_FALSE(s.blend);
    EXPECT_FALSE(s.depthWrites);
    EXPECT_EQ(s.polygonMode, GL_FILL);
    EXPECT_FALSE(s.alphaTest);
    EXPECT_TRUE(s.colorWrites[0]);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
    // Each request after the reset reaches OpenGL.
    GL_BindTexture2D(0);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
    GL_TexEnv(GL_REPLACE);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_REPLACE);
    // Puts OpenGL at GL_MODULATE while the last request through the cache was GL_REPLACE. If the
    // reset kept that memory, the next GL_REPLACE would be skipped and GL_MODULATE would remain.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GL_ResetStateCache();
    GL_TexEnv(GL_REPLACE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_REPLACE) << "the environment is unknown after a reset";
    glDeleteTextures(2, textures);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// With one remembered name for both targets, binding cube map 0 would make the following
// GL_BindTexture2D(0) look redundant, and textures[0] would stay bound to the 2D target.
TEST_F(StateCache, CubeMapAndTwoDBindingsHaveTheirOwnCache)
{
    GLuint textures[2];
    // Two names are needed because the first bind fixes a texture's target for good; one name
    // cannot serve as both 2D texture and cube map.
    glGenTextures(2, textures);
    GL_BindTexture2D(textures[0]);
    GL_BindTextureCube(textures[1]);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), (GLint)textures[0]);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_CUBE_MAP), (GLint)textures[1]);
    GL_BindTextureCube(0);
    GL_BindTexture2D(0);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    glDeleteTextures(2, textures);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(StateCache, TextureUnitsWithAndWithoutMultitexturing)
{
    ASSERT_GE(glCaps.textureUnits, 2);
    // The server and the client side have separate active units in OpenGL, and one call must move
    // both, or texture coordinate arrays would go to a different unit than the bindings.
    GL_SetTextureUnit(1);
    EXPECT_EQ(GL_GetTextureUnit(), 1);
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(GetInt(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE1);
    // Has to happen while the entry points are still there. Once they are null nothing can move
    // OpenGL off unit 1, and the check for GL_TEXTURE0 below would fail.
    GL_SetTextureUnit(0);

    // As with r_extensions 0: no entry points, only unit 0.
    re_caps_t saved = glCaps;
    glCaps.glActiveTextureARB = nullptr;
    glCaps.glClientActiveTextureARB = nullptr;
    glCaps.textureUnits = 0;
    GL_SetTextureUnit(3);
    EXPECT_EQ(GL_GetTextureUnit(), 0);
    GL_ResetStateCache();
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    // glCaps is a global shared with the renderer, so the entry points go back before the fixture
    // or another test uses them.
    glCaps = saved;
}

// A registered texture whose record is given a GL texture of the test's making.
static re_texture_t *FakeTexture(RendererHost &host, const char *name, bool cube)
{
    // Registering by name puts a real record in the handle table, which is how code that walks all
    // textures gets to see this one.
    RE_BeginRegistration(false);
    int16_t h = RegisterTexture(name, TEX_ANY_CLASS);
    RE_EndRegistration();
    re_texture_t *t = R_GetTextureByHandle((re_handle_t)h);
    // The old name is released before it is replaced. The new name and the frame array come from
    // the same host allocator, so the record holds one kind of memory throughout.
    if (t->name)
        host.imports.Mem_FreeString(&t->name);
    t->name = host.imports.Mem_CopyString(name);
    t->frames = (uint32_t *)host.imports.Mem_Alloc(sizeof(uint32_t));
    t->frameCount = 1;
    t->cubeMap = cube;
    t->mipmapped = false;
    glGenTextures(1, t->frames);
    GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // Bound directly, past the cache, which no longer knows the binding afterwards; the reset at
    // the end of the function brings the two together again. For a cube map all six faces get an
    // image, since a cube map with missing faces is incomplete.
    glBindTexture(target, t->frames[0]);
    const uint8_t pixel[4] = {255, 255, 255, 255};
    if (cube)
        for (int face = 0; face < 6; face++)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindTexture(target, 0);
    GL_ResetStateCache();
    return t;
}

// Reads a parameter from OpenGL by binding the texture directly. It ends in a cache reset, so a
// caller loses any state word, binding or environment it had set before.
static GLint TexParameter(const re_texture_t *t, GLenum name)
{
    GLenum target = t->cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GLint v = -1;
    glBindTexture(target, t->frames[0]);
    glGetTexParameteriv(target, name, &v);
    glBindTexture(target, 0);
    GL_ResetStateCache();
    return v;
}

TEST_F(StateCache, FiltersReachEveryTextureWithItsOwnTarget)
{
    // With this at "0" GL_CheckError throws on a pending error, so a filter sent to the wrong kind
    // of target or with a bad value stops the test at the row that caused it.
    host.Set("r_ignoreGLErrors", "0");
    re_texture_t *flat = FakeTexture(host, "flat", false);
    re_texture_t *cube = FakeTexture(host, "sky_cube", true);
    // One mipmapped and one plain texture let the same call show both results. The plain one must
    // get the filter without its mipmap part, GL_LINEAR for GL_LINEAR_MIPMAP_NEAREST, because it
    // has no further levels to sample.
    flat->mipmapped = true;
    struct Case {
        const char *name;
        GLint mipmapMin, plainMin, mag;
        const char *console;
    } cases[] = {
        {"GL_NEAREST", GL_NEAREST, GL_NEAREST, GL_NEAREST, ""},
        {"gl_linear_mipmap_nearest", GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, GL_LINEAR, ""},
        {"gl_linear", GL_LINEAR, GL_LINEAR, GL_LINEAR, ""},
        {"GL_NEAREST_MIPMAP_LINEAR", GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_NEAREST, ""},
        {"GL_BILINEAR", GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_NEAREST, "bad filter name\n"},
    };
    // Rows run in order and build on each other: the unknown name in the last row must leave the
    // filters of the row before it in place. The lower-case rows show that letter case is ignored.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.console.clear();
        GL_SetTextureFilter(c.name);
        GL_CheckError("test");
        EXPECT_EQ(host.console, c.console);
        EXPECT_EQ(GL_MinFilterMipmap(), c.mipmapMin);
        EXPECT_EQ(GL_MinFilter(), c.plainMin);
        EXPECT_EQ(GL_MagFilter(), c.mag);
        EXPECT_EQ(TexParameter(flat, GL_TEXTURE_MIN_FILTER), c.mipmapMin);
        EXPECT_EQ(TexParameter(cube, GL_TEXTURE_MIN_FILTER), c.plainMin);
        EXPECT_EQ(TexParameter(cube, GL_TEXTURE_MAG_FILTER), c.mag);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(host.errors.empty());
}

// Level 16 with a driver limit of 8 becomes 8, level 4 stays 4, and -3 is raised to 1 before it
// reaches OpenGL, which rejects values below 1. New textures get 0 in that case, so the two
// expected columns differ.
TEST_F(StateCache, AnisotropyIsClampedToTheDriverAndNeverNegative)
{
    ASSERT_GE(glCaps.maxAnisotropy, 8) << "the driver offers anisotropic filtering";
    host.Set("r_ignoreGLErrors", "0");
    re_texture_t *flat = FakeTexture(host, "flat", false);
    re_texture_t *cube = FakeTexture(host, "sky_cube", true);
    int driverMax = glCaps.maxAnisotropy;
    struct Case {
        int driverMax, level;
        const char *console;
        GLint set;      // on both textures
        int forLoaders; // what a new texture gets
    } cases[] = {
        {8, 16, "Texture anisotropy: 8x\n", 8, 8},
        {8, 4, "Texture anisotropy: 4x\n", 4, 4},
        {8, 1, "Texture anisotropy: none\n", 1, 1},
        {8, -3, "Texture anisotropy: none\n", 1, 0},
        {1, 4, "Texture anisotropy: none\n", 1, 0}, // nothing is set: the 1 stays from before
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        // Overrides the real limit so that the expected numbers hold on any driver that passed the
        // check above; the saved limit is put back after the loop.
        glCaps.maxAnisotropy = c.driverMax;
        host.Set("r_textureAnisotropy", std::to_string(c.level));
        host.console.clear();
        GL_SetAnisotropy(c.level);
        GL_CheckError("test");
        EXPECT_EQ(host.console, c.console);
        EXPECT_EQ(TexParameter(flat, GL_TEXTURE_MAX_ANISOTROPY_EXT), c.set);
        EXPECT_EQ(TexParameter(cube, GL_TEXTURE_MAX_ANISOTROPY_EXT), c.set);
        EXPECT_EQ(GL_TextureAnisotropy(), c.forLoaders);
    }
    glCaps.maxAnisotropy = driverMax;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(StateCache, ErrorCheckNamesTheErrorOnlyWhenAsked)
{
    struct Case {
        const char *ignore;
        const char *error; // "" when the check lets it pass
    } cases[] = {
        {"1", ""},
        {"0", "GL error in \"probe\": GL_INVALID_ENUM"},
    };
    for (const Case &c : cases) {
        host.Set("r_ignoreGLErrors", c.ignore);
        // An invalid capability plants GL_INVALID_ENUM, which OpenGL keeps until glGetError is
        // called.
        glEnable(0x1234);
        size_t errors = host.errors.size();
        if (*c.error) {
            EXPECT_THROW(GL_CheckError("probe"), HostFatal);
            EXPECT_EQ(host.errors.back(), c.error);
        } else {
            GL_CheckError("probe");
            EXPECT_EQ(host.errors.size(), errors);
            // Empties the error flag in case the ignored error is still pending, so that it cannot
            // be reported in the next row.
            glGetError();
        }
    }
}

TEST_F(StateCache, NormalisationCubeMapHoldsUnitVectors)
{
    host.Set("r_ignoreGLErrors", "0");
    GL_GenerateNormalizationCubemap(4);
    ASSERT_NE(gl_normalizationCubemap, 0u);
    glBindTexture(GL_TEXTURE_CUBE_MAP, gl_normalizationCubemap);
    uint8_t px[4 * 4 * 3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // +Z face, texel (i 3, j 0): s = 0.75, t = -0.75, vector (0.75, 0.75, 1) normalised.
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
    // Components are stored as value * 127 + 128. Here the length is about 1.458, so the texel
    // should be near (193, 193, 215); the tolerance of 1 allows for rounding or truncation.
    float len = sqrtf(0.75f * 0.75f * 2 + 1);
    const uint8_t *texel = px + 3 * 3;
    EXPECT_NEAR(texel[0], 0.75f / len * 127 + 128, 1.0);
    EXPECT_NEAR(texel[1], 0.75f / len * 127 + 128, 1.0);
    EXPECT_NEAR(texel[2], 1.0f / len * 127 + 128, 1.0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    GL_ResetStateCache();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Starts the renderer with the medium hardware class, and with OpenGL errors fatal so that a bad
// call during the restart is not passed over.
struct MediumRestart : StartedRenderer {
    std::vector<std::pair<std::string, std::string>> StartVariables() override
    {
        return {{"r_hardwareClass", "medium"}, {"r_ignoreGLErrors", "0"}};
    }
};

// A restart as vid_restart makes it, with the old context's last binding on unit 0 the
// normalisation cube map: the new context hands out the same name for the new cube map, whose
// faces must go into it, not into the cube target's texture 0.
TEST_F(MediumRestart, ANewContextStartsWithAClearedCache)
{
    if (r_shaderPathway != 1 && r_shaderPathway != 2)
        GTEST_SKIP() << "the driver gives no register-combiner pathway";
    // Copied before the shutdown, because the global is written again by the restart and the two
    // values have to be compared.
    const unsigned name = gl_normalizationCubemap;
    ASSERT_NE(name, 0u);
    GL_SetTextureUnit(0);
    GL_BindTextureCube(name);
    RE_Shutdown();
    // The test shuts down and starts the renderer itself, so it keeps the fixture's flag in step
    // by hand; an early exit in between then leaves it saying "not started".
    started = false;
    host.DestroyWindow();
    host.CreateWindow(windowWidth, windowHeight);
    started = RE_Init();
    ASSERT_TRUE(started) << host.console;
    // The test proves something only if the name repeats: with a different name even a stale cache
    // would let the bind through.
    ASSERT_EQ(gl_normalizationCubemap, name) << "the new context hands out the name again";

    // With a stale cache the bind of the new cube map would be skipped and the widths would come
    // out swapped: 0 for the named texture and 32 for texture 0.
    struct Target {
        unsigned texture;
        int width;
    } targets[] = {{name, 32}, {0, 0}};
    for (const Target &t : targets) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, t.texture);
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, t.width) << "cube texture " << t.texture;
    }
    // +X face, the texel at (16, 16): s = t = 1/32, nearly (1, 0, 0).
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    std::vector<uint8_t> px(32 * 32 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    // Row 16, column 16 of 32 texels with 3 bytes each: byte offset 1584. The vector is about (1,
    // -1/32, -1/32), and -1/32 * 127 + 128 gives 124.
    const uint8_t *texel = &px[(16 * 32 + 16) * 3];
    EXPECT_NEAR(texel[0], 254, 1.0);
    EXPECT_NEAR(texel[1], 124, 1.0);
    EXPECT_NEAR(texel[2], 124, 1.0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    GL_ResetStateCache();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// A display ramp the test owns.
static uint16_t fakeRamp[3][256];
// Keeps the last ramp that was set; fakeWrites tells whether it was set at all, since old contents
// stay here between tests.
static uint16_t fakeWritten[3][256];
static int fakeWrites;

static bool FakeGetRamp(uint32_t, uint16_t ramp[3][256])
{
    memcpy(ramp, fakeRamp, sizeof(fakeRamp));
    return true;
}

// The size is taken from fakeWritten because an array parameter is really a pointer, and
// sizeof(ramp) would copy just a few bytes of the 1536.
static bool FakeSetRamp(uint32_t, const uint16_t ramp[3][256])
{
    fakeWrites++;
    memcpy(fakeWritten, ramp, sizeof(fakeWritten));
    return true;
}

// Goes through Initialize without starting the renderer, and swaps the platform's gamma functions
// for the fake ones. Both globals are copied when the fixture is constructed, before SetUp changes
// them, and TearDown puts them back.
struct Gamma : ::testing::Test {
    RendererHost host;
    RendererExports exports;
    glwGammaFuncs_t saved = glw_gamma;
    glconfig_t savedConfig = glConfig;
    void SetUp() override
    {
        ASSERT_EQ(Initialize(&host.imports, &exports, nullptr), 1);
        glw_gamma = {FakeGetRamp, FakeSetRamp};
        glConfig.dc = (glwDC)&fakeRamp; // any device: the fake table ignores it
        fakeWrites = 0;
    }
    void TearDown() override
    {
        glw_gamma = saved;
        glConfig = savedConfig;
    }
};

// The ramp climbs by 300 per entry and has reached 0xFFFF by entry 181. Restoring must write 181 *
// 256 = 46336 there, which tells the linear replacement apart from the ramp that was read.
TEST_F(Gamma, SuspiciousRampIsRestoredAsALinearOne)
{
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 256; i++)
            fakeRamp[c][i] = (uint16_t)(i < 181 ? i * 300 : 0xFFFF);
    R_SaveGamma();
    EXPECT_TRUE(r_gammaState.hardwareGamma);
    EXPECT_EQ(host.console, "^3WARNING: suspicious gamma tables, using linear ramp for restoration\n");
    R_RestoreGamma();
    EXPECT_EQ(host.Since(0).find("...restoring gamma: success\n") != std::string::npos, true);
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(fakeWritten[c][0], 0);
        EXPECT_EQ(fakeWritten[c][181], 181 * 256);
        EXPECT_EQ(fakeWritten[c][254], 254 * 256);
        EXPECT_EQ(fakeWritten[c][255], 0xFFFF) << "entry 255 keeps its value";
    }
}

TEST_F(Gamma, OverbrightBitsAndTheTables)
{
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 256; i++)
            fakeRamp[c][i] = (uint16_t)(i * 257);
    struct Case {
        bool hardware, fullscreen;
        int colorBits;
        const char *overbright, *gamma, *intensity;
        int bits;
        const char *gammaAfter, *intensityAfter;
        uint8_t gamma128, intensity200;
    } cases[] = {
        {true, false, 32, "2", "1", "1", 0, "1", "1", 128, 200},
        {true, true, 32, "2", "1", "1", 2, "1", "1", 255, 200},
        {true, true, 16, "2", "1", "1.5", 1, "1", "1.5", 255, 255},
        {true, true, 32, "1", "1", "1", 1, "1", "1", 255, 200},
        {false, true, 32, "2", "1", "1", 0, "1", "1", 128, 200},
        {true, true, 32, "-1", "1", "1", 0, "1", "1", 128, 200},
        {true, false, 32, "0", "5", "0.5", 0, "3.0", "1", 203, 200},
        {true, false, 32, "0", "0.2", "1", 0, "0.5", "1", 64, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "hw " << c.hardware << " fs " << c.fullscreen << " bits "
                                          << c.colorBits << " overbright " << c.overbright << " gamma " << c.gamma);
        r_gammaState.hardwareGamma = c.hardware;
        glConfig.fullscreen = c.fullscreen;
        glConfig.colorBits = c.colorBits;
        host.Set("r_overbrightBits", c.overbright);
        host.Set("r_gamma", c.gamma);
        host.Set("r_intensity", c.intensity);
        fakeWrites = 0;
        R_BuildGammaTables();
        EXPECT_EQ(r_gammaState.overbrightBits, c.bits);
        // For 2 bits the scale is 0.25 and the byte is 63, truncated from 63.75.
        EXPECT_FLOAT_EQ(r_gammaState.overbrightScale, 1.0f / (1 << c.bits));
        EXPECT_EQ(r_gammaState.overbrightByte, (uint8_t)(255.0f / (1 << c.bits)));
        EXPECT_EQ(host.Get("r_gamma"), c.gammaAfter);
        EXPECT_EQ(host.Get("r_intensity"), c.intensityAfter);
        // The flag must be clear even after a clamped value was written back, or the change would
        // look like a new one from the user.
        EXPECT_EQ(host.Find("r_gamma")->record.modified, 0);
        EXPECT_EQ(r_gammaState.gammaTable[128], c.gamma128);
        EXPECT_EQ(r_gammaState.intensityTable[200], c.intensity200);
        // Hardware gamma alone decides whether the ramp is set; the windowed rows write it too,
        // just without overbright bits.
        EXPECT_EQ(fakeWrites, c.hardware ? 1 : 0);
        if (c.hardware) {
            // The 8-bit table value fills both halves of the 16-bit entry, so 128 becomes 32896
            // and 255 becomes the full 65535.
            EXPECT_EQ(fakeWritten[1][128], c.gamma128 * 257);
        }
    }
}

TEST_F(Gamma, ImageAndReadBackCorrection)
{
    r_gammaState.hardwareGamma = false;
    glConfig.fullscreen = true;
    glConfig.colorBits = 32;
    host.Set("r_overbrightBits", "0");
    host.Set("r_gamma", "2");
    host.Set("r_intensity", "2");
    R_BuildGammaTables();
    const uint8_t g100 = r_gammaState.gammaTable[100], g200 = r_gammaState.gammaTable[200];
    // Fixes the order of the two steps: intensity first, 100 to 200, then gamma on the result.
    // With gamma 2 that is about 226, while gamma alone takes 100 to about 160.
    ASSERT_EQ(g200, r_gammaState.gammaTable[r_gammaState.intensityTable[100]]);
    struct Case {
        bool hardware, gammaOnly;
        int bytesPerPixel;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {false, true, 4, {100, 100, 100, 100}, {g100, g100, g100, 100}},
        {false, false, 3, {100, 100, 100}, {g200, g200, g200}},
        {true, false, 3, {100, 50, 10}, {200, 100, 20}},
        {true, true, 3, {100, 50, 10}, {100, 50, 10}},
        {false, true, 2, {100, 100}, {g100, 100}},
    };
    // The tables are not rebuilt here; flipping the flag changes which of them are applied. With
    // hardware gamma the ramp does the gamma step, so pixels get intensity alone, or nothing when
    // gamma only is asked for. The last byte of 2- and 4-byte pixels is alpha and must come
    // through unchanged.
    for (const Case &c : cases) {
        r_gammaState.hardwareGamma = c.hardware;
        std::vector<uint8_t> px = c.in;
        R_CorrectImage(px.data(), 1, 1, c.bytesPerPixel, c.gammaOnly);
        EXPECT_EQ(px, c.out) << "hw " << c.hardware << " gamma only " << c.gammaOnly << " bpp " << c.bytesPerPixel;
    }
    // Read-backs are corrected only when the display carries overbright bits.
    struct ReadCase {
        bool hardware;
        int bits;
        uint8_t out;
    } reads[] = {{true, 1, g100}, {true, 0, 100}, {false, 1, 100}};
    // The bit count is set directly, leaving the gamma 2 table as built. The last row shows that a
    // bit count without hardware gamma is not enough to correct the byte.
    for (const ReadCase &c : reads) {
        r_gammaState.hardwareGamma = c.hardware;
        r_gammaState.overbrightBits = c.bits;
        uint8_t b = 100;
        R_CorrectReadBack(&b, 1);
        EXPECT_EQ(b, c.out);
    }
}
