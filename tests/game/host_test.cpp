// The engine host's level registration (handles, flags, bounds, progress) and
// mouse routing, with a renderer table that records what it is asked.
#include "binding.h"
#include "cmd_fixture.h"
#include "console.h"
#include "edict.h"
#include "edictdef.h"
#include "host.h"
#include "inet.h"
#include "input.h"
#include "mem.h"
#include "savegame.h"
#include <algorithm>
#include <string>
#include <sys/time.h>
#include <vector>

namespace {

// The renderer's calls in order, one line of text for each, so that a test can compare order and
// arguments in one go. SetUp empties it; a test that looks at it case by case also clears it
// before each case.
std::vector<std::string> reCalls;
std::vector<int> progressFrames;
// One entry for each edict precached, so the number of entries counts the precache calls as well.
std::vector<int> levelTypeDuringPrecache;
// Textures, fonts and models draw from this one counter, so a handle that turns up later in a
// world or vegetation line tells which registration it came from.
int nextHandle;
int mouseInputs;
// When false, the world recorder leaves the bounds as the engine passed them in.
bool worldSetsBounds;

int16_t Rec_RegisterTexture(const char *name, int flags)
{
    reCalls.push_back("tex " + std::string(name) + " " + std::to_string(flags));
    return (int16_t)nextHandle++;
}

int16_t Rec_RegisterFont(const char *name)
{
    reCalls.push_back("font " + std::string(name));
    return (int16_t)nextHandle++;
}

int16_t Rec_RegisterModel(const char *name)
{
    reCalls.push_back("model " + std::string(name));
    return (int16_t)nextHandle++;
}

bool Rec_RegisterSky(const char *name)
{
    reCalls.push_back("sky " + std::string(name));
    return true;
}

// The handles arrive here unsigned, so one that was never registered (-1) is recorded as 65535.
// The vegetation recorder takes signed handles and shows the same state as -1.
void Rec_RegisterWorld(const char *landscape, const uint16_t textures[3], const uint16_t details[3], int layer,
                       const uint16_t water[2], float *mins, float *maxs)
{
    std::string call = "world " + std::string(landscape ? landscape : "(none)");
    for (int i = 0; i < 3; i++)
        call += " " + std::to_string(textures[i]);
    for (int i = 0; i < 3; i++)
        call += " " + std::to_string(details[i]);
    call += " " + std::to_string(layer) + " " + std::to_string(water[0]) + " " + std::to_string(water[1]);
    reCalls.push_back(call);
    if (worldSetsBounds) {
        mins[0] = -1000, mins[1] = -1000, mins[2] = -100;
        maxs[0] = 1000, maxs[1] = 3000, maxs[2] = 100;
    }
}

void Rec_LoadVegetation(const char *name, int16_t model, int16_t texture, int16_t texture2, int frames)
{
    reCalls.push_back("veg " + std::string(name) + " " + std::to_string(model) + " " + std::to_string(texture) + " " +
                      std::to_string(texture2) + " " + std::to_string(frames));
}

void Rec_BeginRegistration(bool global)
{
    reCalls.push_back(global ? "begin global" : "begin level");
}

void Rec_EndRegistration()
{
    reCalls.push_back("end");
}

// The progress values the loading frames showed, each once (prints draw frames
// as well).
void Rec_BeginFrame(int, int, bool)
{
    // Only a repeat of the last value is dropped. A value that came back after a different one
    // would be recorded again, so a bar that jumps backwards shows up in the list.
    int p = Con_GetLoadingProgress();
    if (progressFrames.empty() || progressFrames.back() != p)
        progressFrames.push_back(p);
}

void Rec_Precache(Edict *)
{
    levelTypeDuringPrecache.push_back(Engine_GetLevelType());
}

void Rec_MouseInput(int, int)
{
    mouseInputs++;
}

class HostTest : public CmdFixture {
  protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        Cvar_Register("in_showCursor", "1", 0);
        Cvar_Register("r_displayWidth", "800", 0);
        Cvar_Register("r_displayHeight", "600", 0);
        ED_Init();
        // Entries not assigned below stay null. The game's table is treated the same way, which is
        // why Publishes has to set its stats query itself.
        memset(&rendererExports, 0, sizeof(rendererExports));
        rendererExports.RegisterTexture = Rec_RegisterTexture;
        rendererExports.RegisterFont = Rec_RegisterFont;
        rendererExports.RE_RegisterModel = Rec_RegisterModel;
        rendererExports.RE_RegisterSky = Rec_RegisterSky;
        rendererExports.RE_RegisterWorld = Rec_RegisterWorld;
        rendererExports.LoadVegetation = Rec_LoadVegetation;
        rendererExports.RE_BeginRegistration = Rec_BeginRegistration;
        rendererExports.RE_EndRegistration = Rec_EndRegistration;
        rendererExports.RE_BeginFrame = Rec_BeginFrame;
        memset(&gameExports, 0, sizeof(gameExports));
        gameExports.pfnPrecache = Rec_Precache;
        gameExports.pfnMouseInput = Rec_MouseInput;
        // The level tests start as if the global registration had already been done.
        // RegistersGlobals switches this off again, because it checks that no frame is drawn too
        // early.
        Con_SetRegistered(true);
        Con_SetLoadingProgress(-1);
        Engine_ResetWorldDesc();
        reCalls.clear();
        progressFrames.clear();
        levelTypeDuringPrecache.clear();
        // The handles written out in RegistersTheLevelDescription depend on this start value.
        // Starting at 10 also keeps real handles apart from 0 and -1.
        nextHandle = 10;
        mouseInputs = 0;
        worldSetsBounds = false;
    }

    void TearDown() override
    {
        Con_SetRegistered(false);
        Engine_FreeWorldDesc();
        Engine_FreeVegetation();
        ED_Shutdown();
        // Both tables and the host's flag are globals that outlive the fixture, so they are reset
        // to keep the recorders and a finished registration out of the next test.
        memset(&rendererExports, 0, sizeof(rendererExports));
        memset(&gameExports, 0, sizeof(gameExports));
        host.resourcesRegistered = false;
        CmdFixture::TearDown();
    }

    static void Actors(int n)
    {
        for (int i = 0; i < n; i++)
            ED_Alloc();
    }
};

TEST_F(HostTest, RegistersTheLevelDescription)
{
    // Layer 1 is the second texture, so t2 gets plain flags 1, while t1 and t3 get 0x800 + 1 =
    // 2049. The detail maps follow the same rule: d1 and d3 get 0x800 + 11 = 2059.
    worldDesc.defaultLayer = 1;
    worldDesc.texture1 = Mem_CopyString("t1");
    worldDesc.texture2 = Mem_CopyString("t2");
    worldDesc.texture3 = Mem_CopyString("t3");
    worldDesc.detailmap1 = Mem_CopyString("d1");
    worldDesc.detailmap3 = Mem_CopyString("d3");
    worldDesc.water2 = Mem_CopyString("w2");
    worldDesc.skyname = Mem_CopyString("sky1");
    worldDesc.landscape = Mem_CopyString("land");
    // Grass goes in first but is expected last: the plants are registered in the reverse of the
    // order they were added. It has no model and no second texture, so both are handed on as -1
    // and nothing is registered for them.
    Engine_AddVegetation("grass", nullptr, "g1", nullptr, 4);
    Engine_AddVegetation("bush", "m_bush", "b1", "b2", 0);
    // The bar starts at 5 and has 85 to fill. Handles count up from 10 in call order, and the sky
    // takes none: t1 to w2 get 10 to 15, the bush's model and textures 16 to 18, the grass texture
    // 19.
    Engine_RegisterLevel(5, 85, false);

    // The layers that are not the default one carry 0x800; the detail map 2 and
    // water 1 are not set.
    const std::vector<std::string> expected = {
        "begin level",
        "tex t1 2049",
        "tex t2 1",
        "tex t3 2049",
        "tex d1 2059",
        "tex d3 2059",
        "tex w2 1029",
        "sky sky1",
        "world land 10 11 12 13 65535 14 1 65535 15",
        "model m_bush",
        "tex b1 1",
        "tex b2 5",
        "veg bush 16 17 18 0",
        "tex g1 1",
        "veg grass -1 19 -1 4",
        "end",
    };
    EXPECT_EQ(reCalls, expected);
    EXPECT_TRUE(host.resourcesRegistered);
}

TEST_F(HostTest, WidensTheBoundsAndDerivesTheHeight)
{
    // Each horizontal side moves out by 256 and the upper z bound becomes half the height; the
    // lower z bound stays. With the renderer's bounds, x runs from -1256 to 1256 (2512) and y from
    // -1256 to 3256 (4512). The larger extent, 4512, becomes the height, and the top is 4512 / 2 =
    // 2256.
    struct Case {
        const char *landscape;
        bool rendererBounds;
        // With -1 the height is derived from the widened bounds. A positive one is kept: 800 puts
        // the top at 400, whatever the extents are.
        float height;
        float mins[3], maxs[3];
        // The registration writes a derived height back into the level description, so it is
        // checked there as well as in the bounds.
        float endHeight;
    } cases[] = {
        // Unchanged bounds: 4608 by 5136 after widening; the larger extent is the
        // height.
        {nullptr, false, -1, {-2304, -1280, -1024}, {2304, 3856, 2568}, 5136},
        {"land", true, -1, {-1256, -1256, -100}, {1256, 3256, 2256}, 4512},
        {"land", true, 800, {-1256, -1256, -100}, {1256, 3256, 400}, 800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        Engine_ResetWorldDesc();
        worldDesc.landscape = c.landscape ? Mem_CopyString(c.landscape) : nullptr;
        worldDesc.height = c.height;
        worldSetsBounds = c.rendererBounds;
        reCalls.clear();
        Engine_RegisterLevel(5, 85, false);
        // Entry 0 is the begin call. With no textures and no sky set, the world comes right after
        // it, and it is registered even when there is no landscape.
        EXPECT_EQ(reCalls[1], c.landscape ? "world land 65535 65535 65535 65535 65535 65535 0 65535 65535"
                                          : "world (none) 65535 65535 65535 65535 65535 65535 0 65535 65535");
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(gv.levelMins[k], c.mins[k]) << k;
            EXPECT_FLOAT_EQ(gv.levelMaxs[k], c.maxs[k]) << k;
        }
        EXPECT_FLOAT_EQ(worldDesc.height, c.endHeight);
    }
}

TEST_F(HostTest, ProgressFollowsTheSteps)
{
    // The step is a whole-number division, so many edicts can bring it down to 0. What the steps
    // leave over goes to the precache: in the second case the 15 left give each of three edicts 5,
    // which makes the last frames 80, 85 and 90.
    struct Case {
        int actors;
        bool everything;
        std::vector<int> frames;
    } cases[] = {
        // step = 85 / 112 = 0: the bar stays at 5 until the precache follows the
        // edicts to 90.
        {100, false, {5}},
        // step = 85 / 16 = 5: loading picture, 3 + 3 textures, 2 water, sky,
        // world, one plant, the
        // game's registration; the 15 left are shared out over the three edicts.
        {3, true, {5, 10, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.actors);
        // Edicts, level description and plants all count towards the step size, so whatever the
        // previous case left has to go first.
        ED_Clear();
        Engine_ResetWorldDesc();
        Engine_FreeVegetation();
        Con_SetLoadingProgress(5);
        host.resourcesRegistered = false; // as during a level change: prints draw frames
        progressFrames.clear();
        Actors(c.actors);
        if (c.everything) {
            // Every text gets a copy of its own. They can all read the same because this test
            // compares progress values only, not names.
            char **texts[] = {&worldDesc.texture1,   &worldDesc.texture2,   &worldDesc.texture3, &worldDesc.detailmap1,
                              &worldDesc.detailmap2, &worldDesc.detailmap3, &worldDesc.water1,   &worldDesc.water2,
                              &worldDesc.skyname,    &worldDesc.landscape};
            for (char **t : texts)
                *t = Mem_CopyString("x");
            Engine_AddVegetation("grass", nullptr, "g", nullptr, 1);
        } else {
            // Edict i brings the bar to 5 + (i + 1) * 85 / 100, rounded down: the first stays at
            // 5, the second reaches 6, the last 90. A hundred edicts share 85 points, so some
            // values repeat. The recorder drops such repeats, and the expected list must do the
            // same; std::unique is enough because the values never fall.
            for (int i = 0; i < 100; i++)
                c.frames.push_back(5 + (i + 1) * 85 / 100);
            c.frames.erase(std::unique(c.frames.begin(), c.frames.end()), c.frames.end());
        }
        Engine_RegisterLevel(5, 85, true);
        EXPECT_EQ(progressFrames, c.frames);
        EXPECT_EQ(Con_GetLoadingProgress(), 90);
    }
}

// The level type reads 0 until the registration is over; type 0 then hides the
// cursor.
TEST_F(HostTest, LevelTypeAfterRegistration)
{
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        ED_Clear();
        Actors(1);
        levelTypeDuringPrecache.clear();
        // Type 0 leaves the cursor hidden. Without setting the variable back, types 1 and 2 would
        // find that 0 and fail.
        Cvar_ForceSet("in_showCursor", "1");
        Engine_SetLevelType(type);
        Engine_RegisterLevel(5, 85, false);
        // A single entry, since there is one edict. The type was set before the registration, yet
        // the game still sees 0 here, also for types 1 and 2.
        EXPECT_EQ(levelTypeDuringPrecache, std::vector<int>{0});
        EXPECT_EQ(Engine_GetLevelType(), type);
        EXPECT_EQ(Cvar_GetInteger("in_showCursor"), type == 0 ? 0 : 1);
    }
}

// The global registration: the screen description, the progress points, the console opened.
TEST_F(HostTest, RegistersGlobals)
{
    // The bar passes one third, two thirds and the whole of its end value, multiplied before
    // dividing: for 5 that is 5 / 3 = 1, 10 / 3 = 3 and 5. Dividing first would give 2 for the
    // middle point. The closing -1 is a frame drawn after the progress has been switched off.
    struct Case {
        int progressEnd;
        std::vector<int> frames;
    } cases[] = {{100, {33, 66, 100, -1}}, {5, {1, 3, 5, -1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progressEnd);
        // The fraction is there to show that the width is cut to a whole number, not rounded: 1025
        // would fail.
        Cvar_ForceSet("r_displayWidth", "1024.7");
        Cvar_ForceSet("r_displayHeight", "768");
        // Every case begins as at program start, with the console neither registered nor open;
        // otherwise the second case would inherit the finished state of the first.
        Con_SetRegistered(false);
        Con_SetOpen(false);
        Con_SetLoadingProgress(-1);
        host.resourcesRegistered = false;
        progressFrames.clear();
        reCalls.clear();
        Engine_RegisterGlobals(c.progressEnd);
        EXPECT_EQ(screenInfo.width, 1024);
        EXPECT_EQ(screenInfo.height, 768);
        // No frame before the console's resources exist; 0 stays 0 after them.
        EXPECT_EQ(progressFrames, c.frames);
        EXPECT_EQ(Con_GetLoadingProgress(), -1);
        // The console's textures with one of its start-up pictures, then the screen layer's cursor
        // and logo (the logo with image gamma only).
        EXPECT_EQ(reCalls, (std::vector<std::string>{"begin global", "font console/console_font",
                                                     "tex console/console 0", "tex console/console2 0",
                                                     reCalls.size() > 4 ? reCalls[4] : "", "font gameui/screen_font",
                                                     "tex gameui/cursor 0", "tex gameui/tamsel_logo 128", "end"}));
        // The start-up picture's name can differ from run to run, so the list above compares entry
        // 4 with itself and only its prefix and its flags are checked here. The size has to be
        // asserted before the entry is read.
        ASSERT_GT(reCalls.size(), 4u);
        EXPECT_EQ(reCalls[4].rfind("tex console/startup", 0), 0u) << reCalls[4];
        EXPECT_EQ(reCalls[4].substr(reCalls[4].size() - 4), " 192") << reCalls[4];
        EXPECT_TRUE(Con_IsOpen());
        EXPECT_TRUE(host.resourcesRegistered);
    }
    // Without a renderer nothing happens.
    memset(&rendererExports, 0, sizeof(rendererExports));
    // The loop above leaves this true. It must be false beforehand, or the check could not tell
    // that the call did nothing.
    host.resourcesRegistered = false;
    Engine_RegisterGlobals(100);
    EXPECT_FALSE(host.resourcesRegistered);
}

int statsA, statsB;
bool statsOk;
// The numbers are filled in even when the result is false, so a refusal in that case can only come
// from the return value. The third number is fixed at 9 and closes each expected record.
bool Rec_QueryPlayerStats(int *a, int *b, int *c)
{
    *a = statsA;
    *b = statsB;
    *c = 9;
    return statsOk;
}

// (The console's colour codes do not reach stdout.) Publishing: refused after cheats (latched until a level change),
// without results, or with no level entered; otherwise one record with the translated title or the level name.
TEST_F(HostTest, Publishes)
{
    Cvar_Register("com_cheats", "0", 0);
    Engine_InitGameImports();
    struct Case {
        bool hasQuery, ok;
        // With 0 here nothing is recorded and nothing is printed, unlike the refusals for cheats
        // or a failed query.
        int b;
        const char *cheats;
        int latched;
        const char *title;
        const char *printed;
        const char *recorded; // the whole file afterwards
    } cases[] = {
        {false, true, 1, "0", 0, nullptr, "QueryPlayerStats failed\n", ""},
        {true, false, 1, "0", 0, nullptr, "QueryPlayerStats failed\n", ""},
        {true, true, 0, "0", 0, nullptr, "", ""},
        {true, true, 2, "1", 0, nullptr, "Publishing N/A: cheats used\n", ""},
        {true, true, 2, "0", 1, nullptr, "Publishing N/A: cheats used\n", ""}, // switched off again
        {true, true, 2, "0", 0, nullptr, "", "\t7\tlvl\t2\t9\t"},
        // The title goes through the localisation (no tables here: it stays as it is).
        {true, true, 3, "0", 0, "#No_Such_Key", "", "\t7\t#No_Such_Key\t3\t9\t"},
    };
    gv.levelname = Mem_CopyString("lvl");
    std::string file;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printed);
        gameExports.pfnQueryPlayerStats = c.hasQuery ? Rec_QueryPlayerStats : nullptr;
        statsOk = c.ok;
        statsA = 7;
        statsB = c.b;
        Cvar_ForceSet("com_cheats", c.cheats);
        host.cheatsUsed = c.latched;
        // The description owns its title, so the copy made for the previous case is released
        // before the pointer is replaced.
        Mem_FreeString(&worldDesc.levelTitle);
        worldDesc.levelTitle = c.title ? Mem_CopyString(c.title) : nullptr;
        testing::internal::CaptureStdout();
        Engine_Publish();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        std::string now = testutil::ReadFile(GamePath("published.txt"));
        // The file grows from case to case. Cutting off what was there before leaves this case's
        // record alone. If the file ever got shorter than before, substr would throw.
        std::string added = now.substr(file.size());
        if (*c.recorded) {
            EXPECT_NE(added.find(c.recorded), std::string::npos) << added;
        } else {
            EXPECT_EQ(added, "");
        }
        file = now;
    }
    // The level name and the cheat latch are globals; a latch left set would go on refusing to
    // publish in later tests.
    Mem_FreeString(&gv.levelname);
    host.cheatsUsed = 0;
    testing::internal::CaptureStdout();
    INET_Shutdown();
    testing::internal::GetCapturedStdout();
}

TEST_F(HostTest, MouseMovesTheCursorOrReachesTheGame)
{
    // With the cursor shown, the position is clamped to 0..799 and 0..599: 790 + 100 ends at 799,
    // 10 - 50 at 0. With it hidden, the cursor goes to the window centre, and the movement reaches
    // the game only under the two game focus values.
    struct Case {
        int showCursor;
        int focus;
        int startX, startY, dx, dy;
        int x, y; // -1: the window centre
        int inputs;
    } cases[] = {
        {1, FOCUS_GAME, 790, 10, 100, -50, 799, 0, 0},  {1, FOCUS_UI, 400, 300, -5, 7, 395, 307, 0},
        {1, FOCUS_GAME, 10, 590, -20, 20, 0, 599, 0},   {0, FOCUS_GAME, 5, 5, 3, 3, -1, -1, 1},
        {0, FOCUS_GAME_PARTIAL, 5, 5, 3, 3, -1, -1, 1}, {0, FOCUS_PAUSED, 5, 5, 3, 3, -1, -1, 0},
        {0, FOCUS_UI, 5, 5, 3, 3, -1, -1, 0},
    };
    int centreX, centreY;
    IN_GetWindowCentre(&centreX, &centreY);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.showCursor << " " << c.focus << " " << c.dx);
        Cvar_ForceSetInteger("in_showCursor", c.showCursor);
        gv.focus = c.focus;
        in_cursorX = c.startX;
        in_cursorY = c.startY;
        mouseInputs = 0;
        Engine_MouseEvent(c.dx, c.dy);
        // A negative expectation stands for the centre. That is unambiguous because a clamped
        // position is never below 0.
        EXPECT_EQ(in_cursorX, c.x < 0 ? centreX : c.x);
        EXPECT_EQ(in_cursorY, c.y < 0 ? centreY : c.y);
        EXPECT_EQ(mouseInputs, c.inputs);
    }
    gv.focus = FOCUS_GAME;
}

} // namespace

namespace {

using SaveNames = CmdFixture;

TEST_F(SaveNames, PathsStayInsideSave)
{
    // A name without a dot gets ".sav". A dot anywhere counts, even in a directory, so "a.b/c"
    // stays without an extension. Empty names, "..", a leading slash or backslash and a drive
    // colon are refused.
    struct Case {
        const char *name;
        const char *path; // nullptr: refused
    } cases[] = {
        {"slot1", "save/slot1.sav"},
        {"slot1.dat", "save/slot1.dat"},
        {"a.b/c", "save/a.b/c"},
        {"quick", "save/quick.sav"},
        {"", nullptr},
        {"../config.cfg", nullptr},
        {"x/../../y", nullptr},
        {"/etc/passwd", nullptr},
        {"\\abs", nullptr},
        {"C:evil", nullptr},
    };
    for (const Case &c : cases) {
        // The starting text makes sure that a refusal really empties the buffer and does not just
        // leave it alone.
        char path[SAVE_PATH_MAX] = "unchanged";
        testing::internal::CaptureStdout();
        bool ok = Engine_SaveGamePath(c.name, path);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.path != nullptr) << c.name;
        EXPECT_STREQ(path, c.path ? c.path : "") << c.name;
    }
    // The whole path holds at most 259 characters.
    char path[SAVE_PATH_MAX];
    testing::internal::CaptureStdout();
    // "save/" and ".sav" add 9 characters: 250 + 9 = 259 just fits, 251 + 9 = 260 does not.
    EXPECT_TRUE(Engine_SaveGamePath(std::string(250, 'n').c_str(), path));
    EXPECT_FALSE(Engine_SaveGamePath(std::string(251, 'n').c_str(), path));
    testing::internal::GetCapturedStdout();
}

TEST_F(SaveNames, AutosaveNames)
{
    // Numbers outside 0 to 9999 all become 9999, so the name keeps its four digits and its length
    // of 12 characters.
    struct Case {
        int n;
        const char *name;
    } cases[] = {{0, "auto0000.sav"},    {42, "auto0042.sav"}, {1234, "auto1234.sav"},
                 {9999, "auto9999.sav"}, {-1, "auto9999.sav"}, {10000, "auto9999.sav"}};
    for (const Case &c : cases) {
        // Twelve characters and the terminating zero, with nothing to spare.
        char name[13];
        Engine_AutoSaveName(c.n, name);
        EXPECT_STREQ(name, c.name) << c.n;
    }
}

// The name comes back in the caller's buffer.
TEST_F(SaveNames, LatestSaveIntoTheCallersBuffer)
{
    char name[13] = "untouched";
    // There is no save directory yet, which counts as having no save and is no error.
    EXPECT_EQ(Engine_GetLatestSave(name), 0);
    testutil::MakeDirs(GamePath("save"));
    testutil::WriteFile(GamePath("save/old.sav"), "1");
    testutil::WriteFile(GamePath("save/new.sav"), "2");
    // Written last, so it would win by age; it is passed over because of its extension.
    testutil::WriteFile(GamePath("save/newest.txt"), "3");
    // The old file is dated back to 1000 seconds after the epoch. The two saves are written so
    // close together that their own times might not tell them apart.
    struct timeval times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimes(GamePath("save/old.sav").c_str(), times), 0);
    EXPECT_NE(Engine_GetLatestSave(name), 0);
    EXPECT_STREQ(name, "new.sav");
}

} // namespace
