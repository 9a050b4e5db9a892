// Shadow maps on a real GL context with files in a temporary game folder: a flat landscape whose
// centre is off the origin, a large crate casting from above it and a crate receiving on it. The
// frames are read back: the ground under the caster and the receiver's top darken by the shadow
// colour, ground away from it does not; the static map's redraw rule; r_shadows raised inside a
// level.
#include "edictdef.h"
#include "flatland.h"
#include "gl_extensions.h"
#include "r_edicts.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_model.h"
#include "r_rendertarget.h"
#include "r_screenshot.h"
#include "r_shadow.h"
#include "r_vegetation.h"
#include "r_world.h"
#include "renderer_fixture.h"
#include "vegfile.h"
#include "worlddesc.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include "r_programs.h"

namespace {

struct Pixel {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

struct Shadows : RendererWithFiles {
    // Landscape-relative light: the casters' shadows fall towards +x.
    const float centre[2] = {600, -400};
    WorldDesc desc = {};
    int16_t crate = -1, crateTexture = -1;
    Edict caster = {}, receiver = {};
    const char *vegetation = nullptr; // model plants of rocks loaded with the level
    std::vector<Edict *> list;

    void SetUp() override
    {
        RendererWithFiles::SetUp();
        if (HasFatalFailure())
            return;
        host.Set("r_bloom", "0");
        host.Set("r_textureCompression", "0");
        host.Set("r_intensity", "1");
        host.Set("r_gamma", "1");
        host.Set("r_overbrightBits", "0");
        host.Set("r_shadowResolution", "512");
        R_BuildGammaTables();
        for (const char *f : {"textures/models/crate.k2t", "models/crate.k2m", "textures/terrain/ground.k2t",
                              "textures/models/rock.k2t", "models/rock.k2m"})
            CopyFromBuild(f);
        // The programs of the class the driver gives, for the lit terrain and models.
        const std::string progs = testutil::BuildDir() + "/base/glprogs";
        for (const auto &entry : std::filesystem::directory_iterator(progs))
            CopyFromBuild("glprogs/" + entry.path().filename().string());
        RE_LoadPrograms();
        // Any layer map serves the flat ground: the sample level's.
        CopyFromBuild("textures/levels/demo_tm.k2t");
        std::rename(Path("textures/levels/demo_tm.k2t").c_str(), Path("textures/levels/flat_tm.k2t").c_str());
        testutil::MakeDirs(Path("landscape"));
        testutil::WriteFile(Path("landscape/flat.k2l"), FlatLand(2048, centre[0], centre[1]));
        desc.lightDiffuse[0] = desc.lightDiffuse[1] = desc.lightDiffuse[2] = 0.8f;
        desc.lightAmbient[0] = desc.lightAmbient[1] = desc.lightAmbient[2] = 0.3f;
        desc.lightOrigin[0] = -1000;
        desc.lightOrigin[2] = 3000;
        r_worldDesc = &desc;
    }
    void TearDown() override
    {
        R_Vegetation_Free();
        RE_SetEdictList(nullptr, 0);
        r_worldDesc = nullptr;
        if (R_IsRegistering())
            RE_EndRegistration();
        RE_FreeLevel();
        RendererWithFiles::TearDown();
    }
    // A crate scaled by `scale` standing at landscape-relative (x, y, z).
    Edict Crate(float x, float y, float z, float scale, int renderfx)
    {
        Edict e = {};
        e.modeltype = 1;
        e.model_handle = (uint16_t)crate;
        e.texture_handle = (uint16_t)crateTexture;
        e.normalmap_handle = EDICT_HANDLE_NONE;
        const float at[3] = {x + centre[0], y + centre[1], z};
        memcpy(e.origin, at, sizeof(at));
        memcpy(e.render_origin, at, sizeof(at));
        e.uniform_scale = scale;
        e.scaled = 1;
        e.render_scale[0] = e.render_scale[1] = e.render_scale[2] = scale;
        e.view_distance = 100;
        e.renderfx = renderfx | 0x100; // never faded
        return e;
    }
    // The caster: 128 units across at 300 above the ground; its shadow falls on the ground
    // about x 40..240, |y| < 70. The receiver: 64 x 64 x 32 on the ground inside that shadow.
    void Level(const char *shadows, int casterFx = 8)
    {
        host.Set("r_shadows", shadows);
        RE_BeginRegistration(false);
        crate = RE_RegisterModel("crate");
        crateTexture = RegisterTexture("models/crate", 1);
        const uint16_t ground = (uint16_t)RegisterTexture("terrain/ground", 1);
        const uint16_t textures[3] = {ground, ground, ground}, none[3] = {0xFFFF, 0xFFFF, 0xFFFF};
        float mins[3] = {}, maxs[3] = {};
        RE_RegisterWorld("flat", textures, none, 0, none, mins, maxs);
        if (vegetation)
            LoadVegetation(vegetation, RE_RegisterModel("rock"), RegisterTexture("models/rock", 1), -1, 1);
        RE_EndRegistration();
        ASSERT_TRUE(r_world.loaded) << host.console;
        caster = Crate(0, 0, 300, 4, casterFx);
        receiver = Crate(140, 0, 0, 2, 0x20);
        receiver.render_scale[2] = 1;
        list = {&caster, &receiver};
        RE_SetEdictList(list.data(), (int)list.size());
        // Behind and above the scene, looking down at landscape-relative (0, 0, 0).
        const float origin[3] = {centre[0] - 900, centre[1], 900}, angles[3] = {45, 0, 0};
        RE_SetCamera(origin, angles);
    }
    void FreeLevel()
    {
        RE_SetEdictList(nullptr, 0);
        RE_FreeLevel();
    }
    std::vector<uint8_t> Frame()
    {
        RE_BeginFrame(16, 0, false);
        RE_DrawWorld();
        RE_EndFrame(false);
        std::vector<uint8_t> px((size_t)windowWidth * windowHeight * 3);
        EXPECT_TRUE(RE_ReadScreen(windowWidth, windowHeight, px.data(), false));
        EXPECT_TRUE(host.errors.empty());
        if (const char *out = getenv("DRAVIKON_SHADOW_SHOT")) {
            static int n;
            FILE *f = fopen((std::string(out) + std::to_string(n++) + ".ppm").c_str(), "wb");
            fprintf(f, "P6 %d %d 255\n", windowWidth, windowHeight);
            for (int y = windowHeight - 1; y >= 0; y--)
                fwrite(&px[(size_t)y * windowWidth * 3], 1, (size_t)windowWidth * 3, f);
            fclose(f);
        }
        return px;
    }
    // The pixel showing the landscape-relative point.
    Pixel At(const std::vector<uint8_t> &px, const float rel[3])
    {
        const float p[3] = {rel[0] + centre[0], rel[1] + centre[1], rel[2]};
        float sx = -1, sy = -1;
        EXPECT_TRUE(RE_WorldToScreen(p, &sx, &sy));
        const int ix = (int)sx, iy = (int)sy;
        EXPECT_TRUE(ix >= 0 && ix < windowWidth && iy >= 0 && iy < windowHeight) << sx << " " << sy;
        if (ix < 0 || ix >= windowWidth || iy < 0 || iy >= windowHeight)
            return {0, 0, 0};
        const uint8_t *q = &px[((size_t)iy * windowWidth + ix) * 3];
        return {q[0], q[1], q[2]};
    }
    size_t StaticRedraws(size_t mark) const { return CountOf(host.debug.substr(mark), "Updating static shadow map\n"); }
};

// Landscape-relative points: ground in the caster's shadow beside the receiver, the receiver's
// top, and ground outside every shadow.
const float kShadowedGround[3] = {150, 52, 0}, kReceiverTop[3] = {140, 0, 32}, kOpenGround[3] = {-300, 0, 0};

// (1 - ambient) * 0.5 taken off: the lit colour times 0.65.
::testing::AssertionResult Darkened(const Pixel &lit, const Pixel &now)
{
    std::string seen = std::to_string(lit.r) + "," + std::to_string(lit.g) + "," + std::to_string(lit.b) + " -> " +
                       std::to_string(now.r) + "," + std::to_string(now.g) + "," + std::to_string(now.b);
    if (lit.Sum() < 60)
        return ::testing::AssertionFailure() << "not lit without shadows: " << seen;
    if (std::fabs(now.Sum() - lit.Sum() * 0.65) > lit.Sum() * 0.06 + 6)
        return ::testing::AssertionFailure() << "not darkened by the shadow colour: " << seen;
    return ::testing::AssertionSuccess() << seen;
}

bool Same(const Pixel &a, const Pixel &b)
{
    return std::abs(a.Sum() - b.Sum()) <= 6;
}

// Static and dynamic casters under each r_shadows: the dynamic ones cast only with two maps.
TEST_F(Shadows, CastersDarkenTheGroundAndTheReceiverByTheShadowColour)
{
    struct Case {
        const char *shadows;
        int casterFx;
        bool casts;
    } cases[] = {{"1", 8, true}, {"1", 0x10, false}, {"2", 8, true}, {"2", 0x10, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("r_shadows ") + c.shadows + " renderfx " + std::to_string(c.casterFx));
        Level(c.shadows, c.casterFx);
        if (HasFatalFailure())
            return;
        bool staticOk = false, dynamicOk = false;
        R_Shadow_Target(false, &staticOk);
        EXPECT_TRUE(staticOk) << host.console;
        EXPECT_EQ(R_Shadow_Target(true, &dynamicOk) != nullptr, c.shadows[0] == '2');
        host.Set("r_shadows", "0");
        std::vector<uint8_t> plain = Frame();
        host.Set("r_shadows", c.shadows);
        std::vector<uint8_t> shadowed = Frame();
        for (const float *p : {kShadowedGround, kReceiverTop}) {
            SCOPED_TRACE(p == kReceiverTop ? "receiver" : "terrain");
            if (c.casts)
                EXPECT_TRUE(Darkened(At(plain, p), At(shadowed, p)));
            else
                EXPECT_TRUE(Same(At(plain, p), At(shadowed, p)));
        }
        EXPECT_TRUE(Same(At(plain, kOpenGround), At(shadowed, kOpenGround))) << "outside the shadow";
        FreeLevel();
    }
}

// The static map is drawn on the first frame, then again only when the light moves by more
// than 0.001 on an axis or the vegetation density changes.
TEST_F(Shadows, TheStaticMapRedrawsOnlyOnALightMoveAboveAThousandthOrADensityChange)
{
    Level("1");
    if (HasFatalFailure())
        return;
    struct Case {
        const char *what;
        float dx, dz;
        const char *vegetation; // r_vegetation set before the frame, or null
        size_t redraws;
    } cases[] = {
        {"first frame", 0, 0, nullptr, 1},
        {"still", 0, 0, nullptr, 0},
        {"x by 0.0005", 0.0005f, 0, nullptr, 0},
        {"z by 0.0005", 0, 0.0005f, nullptr, 0},
        {"x by 0.002", 0.002f, 0, nullptr, 1},
        {"kept there", 0.002f, 0, nullptr, 0},
        {"z by 0.002", 0.002f, 0.002f, nullptr, 1},
        {"density 2", 0.002f, 0.002f, "2", 1},
        {"density kept", 0.002f, 0.002f, nullptr, 0},
        {"density 0", 0.002f, 0.002f, "0", 1},
        {"density 3", 0.002f, 0.002f, "3", 1},
    };
    const float x = desc.lightOrigin[0], z = desc.lightOrigin[2];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        desc.lightOrigin[0] = x + c.dx;
        desc.lightOrigin[2] = z + c.dz;
        if (c.vegetation)
            host.Set("r_vegetation", c.vegetation);
        const size_t mark = host.debug.size();
        Frame();
        EXPECT_EQ(StaticRedraws(mark), c.redraws);
    }
    // The redrawn map follows the light: the shadow moves with it.
    desc.lightOrigin[0] = x;
    desc.lightOrigin[2] = z;
    std::vector<uint8_t> before = Frame();
    desc.lightOrigin[0] = x - 3000; // the shadow now falls beyond x 150
    std::vector<uint8_t> after = Frame();
    EXPECT_FALSE(Same(At(before, kShadowedGround), At(after, kShadowedGround)));
}

// Raising r_shadows from 1 to 2 inside a level makes the dynamic map; the static map is kept,
// not redrawn, and still darkens the ground.
TEST_F(Shadows, RaisingShadowsToTwoInsideALevelAddsTheDynamicMapAndKeepsStaticShadows)
{
    Level("1");
    if (HasFatalFailure())
        return;
    host.Set("r_shadows", "0");
    std::vector<uint8_t> plain = Frame();
    host.Set("r_shadows", "1");
    Frame();
    RenderTarget *staticMap = R_Shadow_Target(false, nullptr);
    ASSERT_NE(staticMap, nullptr);
    EXPECT_EQ(R_Shadow_Target(true, nullptr), nullptr);
    host.Set("r_shadows", "2");
    const size_t mark = host.debug.size();
    std::vector<uint8_t> two = Frame();
    bool ok = false;
    EXPECT_NE(R_Shadow_Target(true, &ok), nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(R_Shadow_Target(false, nullptr), staticMap);
    EXPECT_EQ(StaticRedraws(mark), 0u);
    EXPECT_TRUE(Darkened(At(plain, kShadowedGround), At(two, kShadowedGround)));
    EXPECT_TRUE(Darkened(At(plain, kReceiverTop), At(two, kReceiverTop)));
}

// A dynamic caster's shadow goes with it: once no dynamic caster is in view the dynamic map is
// emptied rather than projected as it was last drawn.
TEST_F(Shadows, ADynamicShadowLeavesWithTheLastDynamicCaster)
{
    Level("2", 0x10);
    if (HasFatalFailure())
        return;
    host.Set("r_shadows", "0");
    std::vector<uint8_t> plain = Frame();
    host.Set("r_shadows", "2");
    EXPECT_TRUE(Darkened(At(plain, kShadowedGround), At(Frame(), kShadowedGround)));
    // Far behind the camera: not visible, so not drawn into the map.
    caster.render_origin[0] = caster.origin[0] = centre[0] - 3000;
    std::vector<uint8_t> gone = Frame();
    EXPECT_EQ(caster.visible, 0);
    EXPECT_TRUE(Same(At(plain, kShadowedGround), At(gone, kShadowedGround)));
    EXPECT_TRUE(Same(At(plain, kReceiverTop), At(gone, kReceiverTop)));
}

// Model plants cast into the static map; at density 0 they cast nothing, and back at 3 they
// cast again: each change redraws the map.
TEST_F(Shadows, ModelPlantsCastUntilTheDensityDropsToNone)
{
    // One rock of radius 120 and about 150 high at the landscape's centre; a low light, so its
    // shadow reaches beyond it to about x 500.
    testutil::MakeDirs(Path("vegetation"));
    testutil::WriteFile(Path("vegetation/rocks.veg"), VegFile(4, 4, {{2, 2, 6, 0}}));
    desc.lightOrigin[0] = -3000;
    desc.lightOrigin[2] = 1000;
    vegetation = "rocks";
    Level("1");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(R_Vegetation_Count(), 1);
    RE_SetEdictList(nullptr, 0);
    const float behindRock[3] = {350, 0, 0};
    host.Set("r_shadows", "0");
    std::vector<uint8_t> plain = Frame();
    host.Set("r_shadows", "1");
    struct Case {
        const char *density;
        bool casts;
    } cases[] = {{nullptr, true}, {"0", false}, {"3", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density ? c.density : "default");
        if (c.density)
            host.Set("r_vegetation", c.density);
        const size_t mark = host.debug.size();
        std::vector<uint8_t> now = Frame();
        EXPECT_EQ(StaticRedraws(mark), 1u);
        if (c.casts)
            EXPECT_TRUE(Darkened(At(plain, behindRock), At(now, behindRock)));
        else
            EXPECT_TRUE(Same(At(plain, behindRock), At(now, behindRock)));
    }
}

} // namespace
