// The frame bracket and the camera on an offscreen Mesa context: misuse throws, time stands
// still in pause and UI focus, loading frames leave changed variables waiting, the projection
// and the view record against hand values, the world-to-screen projection, "select" and the
// immediate model draw's handle rules.
#include "gl_extensions.h"
#include "gl_init.h"
#include "kexception.h"
#include "r_backend.h"
#include "r_batch.h"
#include "r_frame.h"
#include "r_gamma.h"
#include "r_handles.h"
#include "r_model.h"
#include "r_textures.h"
#include "renderer_fixture.h"
#include "worlddesc.h"
#include <GL/gl.h>
#include <cmath>
#include <cstdio>

using Frame = StartedRenderer;

// Runs the call and turns a KException into "function: reason", so that the thrower and its text
// are compared in one string. An empty string means that nothing was thrown; any other exception
// passes through. The plain function pointer accepts only lambdas without captures.
static std::string Reason(void (*call)())
{
    try {
        call();
    } catch (const KException &e) {
        return std::string(e.function) + ": " + e.reason;
    }
    return "";
}

// Each half of the bracket is tried in the wrong state: an end without a begin, then a second
// begin inside an open frame.
TEST_F(Frame, BracketMisuseThrowsAndChangesNothing)
{
    EXPECT_EQ(Reason([] { RE_EndFrame(false); }), "RE_EndFrame: EndFrame called not in frame rendering process");
    RE_BeginFrame(10, 0, false);
    float time = r_frame.time;
    // The refused call asks for 500 ms, so a clock moved ahead of the check would show: the time
    // has to stay as saved and the frame time at the open frame's 10 ms, 0.01 s.
    EXPECT_EQ(Reason([] { RE_BeginFrame(500, 0, false); }),
              "RE_BeginFrame: BeginFrame called, but already in frame rendering process");
    EXPECT_FLOAT_EQ(r_frame.time, time);
    EXPECT_FLOAT_EQ(r_frame.frameTime, 0.01f);
    EXPECT_TRUE(r_frame.inFrame);
    // The refused begin must leave the first frame open, so this end is a legal one and closes it.
    RE_EndFrame(false);
    EXPECT_FALSE(r_frame.inFrame);
}

TEST_F(Frame, TimeAndAnimationStandStillInPauseAndUI)
{
    RE_BeginRegistration(false);
    int16_t h = RegisterTexture("anim_water", TEX_ANY_CLASS);
    RE_EndRegistration();
    ASSERT_GE(h, 0);
    re_texture_t *t = R_GetTextureByHandle((re_handle_t)h);
    t->frames = nullptr; // a made-up animation: 10 frames at 15 per second
    t->frameCount = 10;
    t->frameRate = 15;
    t->currentFrame = 0;
    struct Step {
        int focus;
        float time, position;
    } steps[] = {
        {0, 0.1f, 1.5f}, {1, 0.1f, 1.5f}, {2, 0.1f, 1.5f}, {3, 0.2f, 3.0f}, {0, 0.3f, 4.5f},
        {0, 0.4f, 6.0f}, {0, 0.5f, 7.5f}, {0, 0.6f, 9.0f}, {0, 0.7f, 0.0f}, // 10.5 would pass the last frame
    };
    // The expected times are absolute, so the clock has to start from zero whatever ran before.
    r_frame.time = 0;
    for (const Step &s : steps) {
        RE_BeginFrame(100, s.focus, false);
        RE_EndFrame(false);
        EXPECT_NEAR(r_frame.time, s.time, 1e-5) << "focus " << s.focus;
        EXPECT_NEAR(t->currentFrame, s.position, 1e-5);
    }
}

// A fov of 0 is replaced with 90 when changed variables are handled, which shows the moment it
// happens: still 0 after the loading frame (last argument true), 90 after the ordinary one. The
// view-changed flag is held over in the same way.
TEST_F(Frame, LoadingFramesLeaveChangedVariablesWaiting)
{
    const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
    RE_SetCamera(origin, angles);
    EXPECT_TRUE(r_frame.viewChanged);
    host.Set("fov", "0");
    RE_BeginFrame(16, 0, true);
    RE_EndFrame(true);
    EXPECT_EQ(host.Get("fov"), "0");
    EXPECT_TRUE(r_frame.viewChanged) << "a loading frame leaves it";
    RE_BeginFrame(16, 0, false);
    RE_EndFrame(false);
    EXPECT_EQ(host.Get("fov"), "90");
    EXPECT_FALSE(r_frame.viewChanged);
}

// m[0] is 1 / tan(fov / 2), and m[5] is that divided by the window's 240 / 320 = 0.75. For fov 120
// the half-angle is 60 degrees with tangent 1.732, which gives 0.577 and 0.770. A negative fov
// ends up as 90, so its row equals the first.
TEST_F(Frame, ProjectionFollowsFovAndTheWindow)
{
    struct Case {
        const char *fov;
        double m0, m5;
    } cases[] = {
        // 320 x 240: tan(45) = 1, the vertical half-angle's tangent 0.75.
        {"90", 1.0, 1.0 / 0.75},
        {"120", 1.0 / tan(M_PI / 3), 1.0 / (0.75 * tan(M_PI / 3))},
        {"-5", 1.0, 1.0 / 0.75},
    };
    for (const Case &c : cases) {
        host.Set("fov", c.fov);
        RE_BeginFrame(16, 0, false);
        RE_EndFrame(false);
        const double *m = r_camera.projection;
        EXPECT_NEAR(m[0], c.m0, 1e-6) << c.fov;
        EXPECT_NEAR(m[5], c.m5, 1e-6) << c.fov;
        // The depth terms of a standard OpenGL perspective matrix with near n = 0.5 and far f =
        // 32000: -(f + n) / (f - n) here and -2fn / (f - n) in m[14], where 2 * 32000 * 0.5 is
        // 32000.
        EXPECT_NEAR(m[10], -32000.5 / 31999.5, 1e-12);
        EXPECT_EQ(m[11], -1.0);
        EXPECT_NEAR(m[14], -32000.0 / 31999.5, 1e-12);
        for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
            EXPECT_EQ(m[i], 0.0) << i;
    }
}

TEST_F(Frame, ViewRecordFromCameraAndLevel)
{
    WorldDesc world = {};
    const float light[3] = {100, 200, 300}, diffuse[3] = {1, 0.5f, 0.25f}, ambient[3] = {0.2f, 0.2f, 0.2f},
                luminary[3] = {0.9f, 0.8f, 0.7f}, sky[3] = {10, 20, 30}, water[3] = {1, 2, 3}, colour[3] = {0, 0.3f, 0.6f};
    memcpy(world.lightOrigin, light, sizeof(light));
    memcpy(world.lightDiffuse, diffuse, sizeof(diffuse));
    memcpy(world.lightAmbient, ambient, sizeof(ambient));
    memcpy(world.lightLuminary, luminary, sizeof(luminary));
    memcpy(world.skyAngle, sky, sizeof(sky));
    memcpy(world.waterOffset, water, sizeof(water));
    memcpy(world.waterColor, colour, sizeof(colour));
    // The global points at a local from here on, so it is cleared as soon as the record is filled.
    // Keep ASSERTs out of the stretch between: they return early and would leave the pointer
    // dangling.
    r_worldDesc = &world;
    const float origin[3] = {5, 6, 7}, angles[3] = {0, 0, 90};
    RE_SetCamera(origin, angles);
    // Yaw 90 looks along +y with +z up and +x to the right.
    const float forward[3] = {0, 1, 0}, right[3] = {1, 0, 0}, up[3] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(r_camera.forward[i], forward[i], 1e-6);
        EXPECT_NEAR(r_camera.right[i], right[i], 1e-6);
        EXPECT_NEAR(r_camera.up[i], up[i], 1e-6);
    }
    // Has to be set before the record is built. The scale halves the three light colours, diffuse
    // 1, 0.5, 0.25 becoming 0.5, 0.25, 0.125, and leaves the light position, the sky angle and the
    // water colour alone.
    r_gammaState.overbrightScale = 0.5f; // as with one overbright bit
    r_frame.time = 12.5f;
    re_view_t view;
    R_SetupViewRecord(&view);
    r_worldDesc = nullptr;
    // NAN in w marks a field where three components are compared, and got[3] is then not read. The
    // light fields have a w of their own: 0 for ambient, 1 for the others.
    struct Vec4 {
        const char *name;
        const float *got;
        float x, y, z, w;
    } fields[] = {
        {"origin", view.origin, 5, 6, 7, NAN},
        {"forward", view.forward, 0, 1, 0, NAN},
        {"light position", view.lightPosition, 100, 200, 300, 1},
        {"light origin", view.lightOrigin, 100, 200, 300, 1},
        {"diffuse", view.lightDiffuse, 0.5f, 0.25f, 0.125f, 1},
        {"ambient", view.lightAmbient, 0.1f, 0.1f, 0.1f, 0},
        {"luminary", view.lightLuminary, 0.45f, 0.4f, 0.35f, 1},
        {"sky angle", view.skyAngle, 10, 20, 30, NAN},
        {"water offset", view.waterOffset, 1, 2, 3, NAN},
        {"water colour", view.waterColor, 0, 0.3f, 0.6f, NAN},
    };
    for (const Vec4 &f : fields) {
        EXPECT_NEAR(f.got[0], f.x, 1e-5) << f.name;
        EXPECT_NEAR(f.got[1], f.y, 1e-5) << f.name;
        EXPECT_NEAR(f.got[2], f.z, 1e-5) << f.name;
        if (!std::isnan(f.w)) {
            EXPECT_EQ(f.got[3], f.w) << f.name;
        }
    }
    EXPECT_EQ(view.time, 12.5f);
    EXPECT_FLOAT_EQ(view.waterAlpha, 0.75f);
    // Compared as bytes, because the record has to hold the camera's own matrices and not values
    // that are merely close.
    EXPECT_EQ(memcmp(view.modelView, r_camera.modelView, sizeof(view.modelView)), 0);
    EXPECT_EQ(memcmp(view.projection, r_camera.projection, sizeof(view.projection)), 0);
    // The sky matrix carries the view origin.
    EXPECT_EQ(r_camera.skyMatrix[12], 5.0f);
    EXPECT_EQ(r_camera.skyMatrix[14], 7.0f);
}

TEST_F(Frame, WorldToScreenOnKnownPoints)
{
    const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
    RE_SetCamera(origin, angles); // looking along +x, 90 degrees wide on 320 x 240
    struct Case {
        float point[3];
        bool projects;
        float x, y;
    } cases[] = {
        {{100, 0, 0}, true, 160, 120},
        {{100, -100, 0}, true, 320, 120}, // -y is right: the right edge
        {{100, 50, 75}, true, 80, 240},   // up and left: y counts up from the bottom
        {{-100, 0, 0}, false, 0, 0},      // behind the eye
        {{-100, 30, 20}, false, 0, 0},
        {{0, 10, 0}, false, 0, 0},        // in the eye's plane
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point[0] << "," << c.point[1] << "," << c.point[2]);
        float x = -1, y = -1;
        EXPECT_EQ(RE_WorldToScreen(c.point, &x, &y), c.projects);
        // Both outputs may be null; the call then only answers whether the point projects.
        EXPECT_EQ(RE_WorldToScreen(c.point, nullptr, nullptr), c.projects);
        if (c.projects) {
            EXPECT_NEAR(x, c.x, 1e-3);
            EXPECT_NEAR(y, c.y, 1e-3);
        } else {
            // The -1 put in before the call must survive: a point that does not project leaves the
            // outputs untouched.
            EXPECT_EQ(x, -1);
            EXPECT_EQ(y, -1);
        }
    }
}

// A wall across the view at x = 100, drawn through the 3D batch (both windings: culling).
static void QueueWall(float x)
{
    cRenderBatch *b = RB_Get3DBatch();
    b->SetState(0x100);
    b->SetTexture(0);
    // At x = 100 the test camera sees 100 units to each side and 75 up and down, so 500 covers the
    // whole window.
    const float corners[4][3] = {{x, 500, -500}, {x, -500, -500}, {x, -500, 500}, {x, 500, 500}};
    for (int order = 0; order < 2; order++) {
        b->Begin(GL_QUADS);
        for (int i = 0; i < 4; i++) {
            b->Color4f(1, 1, 1, 1);
            b->TexCoord2f(0, 0);
            // The second round walks the corners backwards, which flips the winding, so one of the
            // two quads is kept whichever side is culled.
            b->Vertex3fv(corners[order ? 3 - i : i]);
        }
    }
}

TEST_F(Frame, SelectPrintsThePointUnderTheCursorOnce)
{
    const float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
    RE_SetCamera(origin, angles);
    RE_BeginFrame(16, 0, false);
    QueueWall(100);
    RE_EndFrame(false);

    // The cursor 40 pixels right of the centre: world y = -100 * 40 / 160 on the wall.
    host.cursorX = 200;
    host.cursorY = 120;
    // The line is expected from the next frame, not from the command itself. Clearing the console
    // in between lets the scan below start right at "Select:".
    Select_f();
    host.console.clear();
    RE_BeginFrame(16, 0, false);
    QueueWall(100);
    RE_EndFrame(false);
    float x, y, z;
    ASSERT_EQ(sscanf(host.console.c_str(), "Select: x=%f y=%f z=%f\n", &x, &y, &z), 3) << host.console;
    // x is the wall's distance, and z is 0 because cursor row 120 is the middle of the 240 rows.
    EXPECT_NEAR(x, 100, 0.5);
    EXPECT_NEAR(y, -25, 0.5);
    EXPECT_NEAR(z, 0, 0.5);
    EXPECT_EQ(CountOf(host.console, "Select:"), 1u);
    host.console.clear();
    // Without another Select_f the request has been used up by the frame before.
    RE_BeginFrame(16, 0, false);
    RE_EndFrame(false);
    EXPECT_EQ(CountOf(host.console, "Select:"), 0u) << "one line, not one per frame";
}

TEST_F(Frame, DrawModelTakesTexture65535AsTheDefault)
{
    RE_BeginRegistration(false);
    int16_t model = RE_RegisterModel("props/crate");
    RE_EndRegistration();
    ASSERT_GE(model, 0);
    const float ahead[3] = {100, 0, 0}, behind[3] = {-100, 0, 0}, angles[3] = {0, 0, 0}, camera[3] = {0, 0, 0};
    RE_SetCamera(camera, angles);
    // As an unsigned 16-bit handle -1 is 65535. For the texture that value picks the default
    // instead of failing the range check.
    EXPECT_TRUE(RE_DrawModel(ahead, angles, model, -1, -1, 0));
    EXPECT_FALSE(RE_DrawModel(behind, angles, model, -1, -1, 0)) << "outside the frustum";
    try {
        // Handle 5 lies inside the table, but only the model was registered, so the entry is empty
        // and the look-up throws.
        RE_DrawModel(ahead, angles, model, 5, -1, 0);
        ADD_FAILURE() << "an empty texture handle was taken";
    } catch (const KException &e) {
        EXPECT_STREQ(e.reason, "Data is NULL for handle (5)");
    }
    try {
        // For the model 65535 has no special meaning: it reaches the range check and fails there.
        RE_DrawModel(ahead, angles, -1, -1, -1, 0);
        ADD_FAILURE() << "model -1 was taken";
    } catch (const KException &e) {
        EXPECT_STREQ(e.reason, "h >= MAX_REF_HANDLES (65535)");
    }
}

TEST_F(Frame, ChangedVariablesAtTheFrameStart)
{
    // The first two cases expect FSAA to be refused, which needs a context without multisampling.
    ASSERT_FALSE(glConfig.multisample) << "started without a multisample format";
    // Only the variables' own lines: bloom's overlay would be the first batch drawn here.
    host.Set("r_bloom", "0");
    static char latched[] = "8";
    // The cases share one host, so variables keep their values from one to the next. The console
    // text is matched exactly; a null fsaaAfter skips the look at r_fsaa. A refused r_fsaa goes
    // back to 0, but with a latched sample count it stays 1 without a message. Bump mapping is
    // refused on HWCLASS_LOW and taken on HWCLASS_MEDIUM; the water surf effect is refused on
    // both.
    struct Case {
        std::vector<std::pair<std::string, std::string>> set;
        bool latchSamples;
        uint8_t hwClass;
        const char *console;
        const char *fsaaAfter;
    } cases[] = {
        {{{"r_fsaa", "1"}, {"r_fsaaSamples", "0"}}, false, HWCLASS_HIGH,
         "Set r_fsaaSamples to the value of 2 or higher, and restart\n", "0"},
        {{{"r_fsaa", "1"}, {"r_fsaaSamples", "4"}}, false, HWCLASS_HIGH,
         "4x FSAA is not supported, try lower sample count\n", "0"},
        {{{"r_fsaa", "1"}, {"r_fsaaSamples", "4"}}, true, HWCLASS_HIGH, "", "1"}, // waits for the restart
        {{{"r_fsaa", "0"}}, false, HWCLASS_HIGH, "", "0"},
        {{{"r_modelLighting", "2"}}, false, HWCLASS_LOW, "Bumpmapping is not supported\n", nullptr},
        {{{"r_modelLighting", "2"}}, false, HWCLASS_MEDIUM, "", nullptr},
        {{{"r_watersurf", "1"}}, false, HWCLASS_MEDIUM, "Water surf effect is not supported\n", nullptr},
        {{{"r_watersurf", "1"}, {"r_modelLighting", "3"}}, false, HWCLASS_LOW,
         "Bumpmapping is not supported\nWater surf effect is not supported\n", nullptr},
        {{{"r_water", "1"}}, false, HWCLASS_LOW, "", nullptr},
    };
    // The hardware class is global and is put back after the loop, which uses EXPECT alone so that
    // a failed case cannot skip that.
    uint8_t saved = r_hwClass;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.console);
        for (const auto &v : c.set)
            host.Set(v.first, v.second);
        host.Find("r_fsaaSamples")->record.latchedString = c.latchSamples ? latched : nullptr;
        r_hwClass = c.hwClass;
        host.console.clear();
        RE_BeginFrame(16, 0, false);
        RE_EndFrame(false);
        // No programs are loaded here: the model techniques chosen again say so.
        std::string console = host.console;
        const std::string noShaders = "^3Error in model technique: shaders not loaded\n";
        // The line may come several times, so the search starts again after each erase until none
        // is left.
        for (size_t at; (at = console.find(noShaders)) != std::string::npos;)
            console.erase(at, noShaders.size());
        EXPECT_EQ(console, c.console);
        if (c.fsaaAfter) {
            EXPECT_EQ(host.Get("r_fsaa"), c.fsaaAfter);
        }
        // One ordinary frame clears all four flags, also where the value was refused or waits for
        // a restart.
        for (const char *name : {"r_fsaa", "r_modelLighting", "r_watersurf", "r_water"})
            EXPECT_EQ(host.Find(name)->record.modified, 0) << name;
    }
    host.Find("r_fsaaSamples")->record.latchedString = nullptr;
    r_hwClass = saved;
}
