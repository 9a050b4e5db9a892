// The sample client library's menu over a recording host: Escape opens it, the buttons
// switch pages, and the settings and key-binding pages apply their edits as console text
// that changes the host's variables and bindings; the time shift the game library sends.
#include "globalvars.h"
#include "kgui_host.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

struct ClientMenu : ::testing::Test {
    RecordingHost host;
    void *lib = nullptr;
    ClientProcs procs = {};
    ScreenInfo screen = {(int32_t)sizeof(ScreenInfo), 800, 600};

    void SetUp() override
    {
        const char *dir = getenv("DRAVIKON_BUILD_DIR");
        std::string path = std::string(dir ? dir : ".") + "/base/dlls/client.so";
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        procs.HUD_Init = (HUD_InitFn)dlsym(lib, "HUD_Init");
        procs.HUD_Shutdown = (HUD_ShutdownFn)dlsym(lib, "HUD_Shutdown");
        procs.HUD_RegisterGlobal = (HUD_RegisterGlobalFn)dlsym(lib, "HUD_RegisterGlobal");
        procs.HUD_Draw = (HUD_DrawFn)dlsym(lib, "HUD_Draw");
        procs.HUD_MouseClick = (HUD_MouseClickFn)dlsym(lib, "HUD_MouseClick");
        procs.HUD_MouseMove = (HUD_MouseMoveFn)dlsym(lib, "HUD_MouseMove");
        procs.HUD_KeyPress = (HUD_KeyPressFn)dlsym(lib, "HUD_KeyPress");
        for (const char *name : {"in_showCursor=0", "s_volume=1", "s_musicvolume=0.5", "com_maxfps=120",
                                 "r_displayWidth=800", "r_displayHeight=600", "r_fullscreen=0", "s_khz=44",
                                 "s_doppler=1"}) {
            std::string n = name;
            size_t eq = n.find('=');
            uint8_t flags = n.rfind("r_", 0) == 0 ? CVAR_LATCH_VIDEO : n == "s_khz=44" ? CVAR_LATCH_SOUND : 0;
            host.AddCvar(n.substr(0, eq).c_str(), n.substr(eq + 1).c_str(), flags);
        }
        host.keyNames = {{119, "w"}, {106, "j"}, {32, "SPACE"}};
        host.bindings = {{119, "+forward"}, {32, "+jump"}};
        ASSERT_TRUE(procs.HUD_Init(&host.imports));
        procs.HUD_RegisterGlobal(&screen);
    }
    void TearDown() override
    {
        procs.HUD_Shutdown();
        EXPECT_TRUE(host.live.empty()) << host.live.size() << " host blocks left";
        dlclose(lib);
    }
    void Frames(float seconds)
    {
        for (float t = 0; t < seconds; t += 0.05f) {
            host.Clear();
            procs.HUD_Draw(0.05f, FOCUS_UI);
        }
    }
    // Where a text was drawn in the last frame: the middle of its box's first line.
    bool Find(const std::string &text, int *x, int *y)
    {
        for (auto &c : host.Calls("text")) {
            if (c.text == text) {
                *x = (int)(c.v[0] + 10);
                *y = (int)(c.v[1] + 5);
                return true;
            }
        }
        return false;
    }
    void Click(const std::string &text)
    {
        int x, y;
        ASSERT_TRUE(Find(text, &x, &y)) << text;
        host.cursor[0] = (float)x;
        host.cursor[1] = (float)y;
        Frames(0.05f);
        EXPECT_TRUE(procs.HUD_MouseClick(x, y, true, false));
        procs.HUD_MouseClick(x, y, false, false); // a closed menu leaves the release to the game
        Frames(1.0f);
    }
    void Key(int key) { EXPECT_TRUE(procs.HUD_KeyPress((int)host.cursor[0], (int)host.cursor[1], key)); }
};

TEST_F(ClientMenu, EscapeOpensTheMenuAndResumeClosesIt)
{
    Frames(0.2f);
    EXPECT_TRUE(host.Calls("fill").empty());
    EXPECT_FALSE(procs.HUD_KeyPress(0, 0, 'w')); // closed: game keys pass
    Key(27);
    EXPECT_EQ(host.uiFocus, std::vector<bool>{true});
    EXPECT_STREQ(host.cvars["in_showCursor"]->string, "1");
    Frames(1.0f);
    int x, y;
    for (const char *item : {"Resume", "Save", "Load", "Settings", "Key bindings", "Quit"})
        EXPECT_TRUE(Find(item, &x, &y)) << item;
    EXPECT_FALSE(host.Calls("fill").empty());
    Key('w'); // open: the game's bindings wait
    Click("Resume");
    EXPECT_EQ(host.uiFocus, (std::vector<bool>{true, false}));
    EXPECT_STREQ(host.cvars["in_showCursor"]->string, "0");
    EXPECT_TRUE(host.Calls("text").empty());

    Key(27);
    Frames(1.0f);
    Click("Save");
    EXPECT_TRUE(host.commands.empty()); // queued for the engine's frame
    host.Execute();
    EXPECT_EQ(host.commands, std::vector<std::string>{"quicksave"});
    Key(27);
    Key(27); // Escape on the main page resumes
    EXPECT_EQ(host.uiFocus, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(ClientMenu, SettingsPageChangesTheVariables)
{
    Key(27);
    Frames(1.0f);
    Click("Settings");
    int x, y;
    ASSERT_TRUE(Find("Volume", &x, &y));
    ASSERT_TRUE(Find("1.00", &x, &y));
    ASSERT_FALSE(Find("Resume", &x, &y));
    Click("Volume"); // selects the row; a press left of the thumb steps down by 0.05
    Key(134);
    Key(134);
    Click("Full screen"); // a state row steps on a click
    Frames(0.1f);
    EXPECT_TRUE(Find("On", &x, &y));
    Click("Apply");
    EXPECT_EQ(host.commands, (std::vector<std::string>{"r_fullscreen \"1\"", "s_volume \"0.850000\""}));
    EXPECT_STREQ(host.cvars["r_fullscreen"]->string, "1");
    EXPECT_NEAR(host.cvars["s_volume"]->value, 0.85f, 1e-5);
    ASSERT_TRUE(Find("Applied; some changes take effect after a restart", &x, &y));
    // Applied rows are the loaded ones now: a second apply has nothing to say.
    host.commands.clear();
    Click("Apply");
    EXPECT_TRUE(host.commands.empty());
    Key(27); // back to the main page
    Frames(1.0f);
    EXPECT_TRUE(Find("Resume", &x, &y));
}

TEST_F(ClientMenu, KeyBindingPageRebindsKeys)
{
    Key(27);
    Frames(1.0f);
    Click("Key bindings");
    int x, y;
    ASSERT_TRUE(Find("SPACE", &x, &y));
    ASSERT_TRUE(Find("w", &x, &y));
    Click("Jump");
    Click("Jump"); // the second click waits for a key
    ASSERT_TRUE(Find("???", &x, &y));
    Key(106);
    Frames(0.1f);
    ASSERT_TRUE(Find("SPACE, j", &x, &y));
    Click("Apply");
    EXPECT_EQ(host.commands, std::vector<std::string>{"bind j \"+jump\""});
    EXPECT_EQ(host.bindings[106], "+jump");
    EXPECT_EQ(host.bindings[32], "+jump");
}

// The pages as a player without a mouse reaches them: Tab moves through the buttons and the
// rows, and Enter on a row acts once, as one click does.
struct ClientMenuKeys : ClientMenu {
    void Tabs(int n)
    {
        for (int i = 0; i < n; i++)
            Key(9);
        Frames(0.1f);
    }
};

TEST_F(ClientMenuKeys, EnterOnASettingsRowStepsOnce)
{
    int x, y;
    Key(27);
    Frames(1.0f);
    Tabs(4); // Resume, Save, Load, Settings
    Key(13);
    Frames(1.0f);
    ASSERT_TRUE(Find("800 x 600", &x, &y));
    Tabs(2); // the list, then its "Resolution" row
    host.Clear();
    Key(13);
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click2.wav"});
    Frames(0.1f);
    EXPECT_TRUE(Find("1024 x 768", &x, &y));
    Tabs(8); // the other seven rows, then Apply
    Key(13);
    EXPECT_EQ(host.commands, (std::vector<std::string>{"r_displayWidth \"1024\"", "r_displayHeight \"768\""}));
}

TEST_F(ClientMenuKeys, EnterOnAKeyBindingRowActsOnce)
{
    int x, y;
    Key(27);
    Frames(1.0f);
    Tabs(5); // Resume, Save, Load, Settings, Key bindings
    Key(13);
    Frames(1.0f);
    Tabs(8); // the list, then down to "Use"
    host.Clear();
    Key(13); // selects the row
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click3.wav"});
    Frames(0.1f);
    EXPECT_FALSE(Find("???", &x, &y));
    host.Clear();
    Key(13); // waits for a key
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click1.wav"});
    Frames(0.1f);
    EXPECT_TRUE(Find("???", &x, &y));
    Key(106);
    Tabs(4); // the last three rows, then Apply
    host.commands.clear();
    Key(13);
    EXPECT_EQ(host.commands, std::vector<std::string>{"bind j \"+use\""});
    EXPECT_EQ(host.bindings[106], "+use");
}

// The engine's message box {u8 flags, int32 length, text}: shown over the game until Y or
// Enter answers yes and N or Escape no; in batch mode it is answered with yes at once.
TEST_F(ClientMenu, MessageBoxShowsAndKeysAnswerIt)
{
    ASSERT_TRUE(host.messages.count("MsgBox"));
    MessageHandlerFn handler = host.messages["MsgBox"];
    auto send = [&](const std::string &text) {
        std::vector<uint8_t> data = {1};
        uint32_t n = (uint32_t)text.size();
        for (int i = 0; i < 4; i++)
            data.push_back((uint8_t)(n >> (8 * i)));
        data.insert(data.end(), text.begin(), text.end());
        return handler((int)data.size(), data.data());
    };
    std::string batch = getenv("DRAVIKON_BATCH") ? getenv("DRAVIKON_BATCH") : "";
    unsetenv("DRAVIKON_BATCH");
    struct Case {
        int key;
        const char *answer;
    } cases[] = {{'y', "mb_result 1\n"}, {13, "mb_result 1\n"}, {'n', "mb_result 0\n"}, {27, "mb_result 0\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        host.pending.clear();
        EXPECT_TRUE(send("Quit now?"));
        EXPECT_EQ(host.printed.back(), "Quit now? (mb_result 1 or 0)\n");
        Frames(0.05f);
        std::vector<HostCall> strings = host.Calls("string");
        ASSERT_EQ(strings.size(), 2u);
        EXPECT_EQ(strings[0].text, "Quit now?");
        EXPECT_EQ(strings[0].v[0], (800 - 8 * 9) / 2.0f) << "centred";
        EXPECT_EQ(strings[1].text, "Y / N");
        EXPECT_FALSE(host.Calls("fill").empty());
        EXPECT_TRUE(procs.HUD_KeyPress(0, 0, 'w')) << "the box takes every key";
        EXPECT_EQ(host.pending, "");
        EXPECT_TRUE(procs.HUD_KeyPress(0, 0, c.key));
        EXPECT_EQ(host.pending, c.answer);
        Frames(0.05f);
        EXPECT_TRUE(host.Calls("string").empty()) << "answered: gone";
        EXPECT_FALSE(procs.HUD_KeyPress(0, 0, 'w')) << "game keys pass again";
    }
    const uint8_t cut[3] = {1, 0, 0}, longer[6] = {1, 10, 0, 0, 0, 'a'};
    EXPECT_FALSE(handler(3, cut)) << "shorter than its header";
    EXPECT_FALSE(handler(6, longer)) << "a length beyond the message";
    setenv("DRAVIKON_BATCH", "1", 1);
    host.pending.clear();
    EXPECT_TRUE(send("Batch?"));
    EXPECT_EQ(host.pending, "mb_result 1\n");
    Frames(0.05f);
    EXPECT_TRUE(host.Calls("string").empty());
    if (batch.empty())
        unsetenv("DRAVIKON_BATCH");
    else
        setenv("DRAVIKON_BATCH", batch.c_str(), 1);
}

// The game library's "TimeShift" message (red, green, blue, alpha, seconds): the colour goes
// to the renderer every frame with its alpha falling over the seconds of game time, stands
// while game time stands, is left alone once faded, and ends with a new level.
static std::vector<std::vector<float>> timeShiftColors;
static void RecordTimeShift(const float *rgba)
{
    timeShiftColors.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
}

static std::vector<uint8_t> TimeShiftMessage(std::vector<float> values)
{
    std::vector<uint8_t> bytes;
    for (float f : values) {
        uint32_t u;
        memcpy(&u, &f, 4);
        for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(u >> (8 * i)));
    }
    return bytes;
}

TEST_F(ClientMenu, TimeShiftFadesOverGameTime)
{
    host.imports.RE_SetTimeShiftColor = RecordTimeShift;
    ASSERT_TRUE(procs.HUD_Init(&host.imports));
    MessageHandlerFn shift = host.messages["TimeShift"];
    ASSERT_NE(shift, nullptr);
    auto registerLevel = (HUD_RegisterFn)dlsym(lib, "HUD_Register");
    ASSERT_NE(registerLevel, nullptr);
    timeShiftColors.clear();

    std::vector<uint8_t> message = TimeShiftMessage({0.25f, 0.5f, 1, 0.8f, 2});
    EXPECT_FALSE(shift(16, message.data())) << "a message of another size is refused";
    ASSERT_TRUE(shift(20, message.data()));
    struct Step {
        float dt;
        int focus;
        float alpha; // < 0: nothing reaches the renderer
    } steps[] = {
        {0.5f, FOCUS_GAME, 0.6f}, {0.5f, FOCUS_PAUSED, 0.6f}, {0.5f, FOCUS_UI, 0.6f},
        {0.5f, FOCUS_GAME, 0.4f}, {1.0f, FOCUS_GAME, 0},      {0.5f, FOCUS_GAME, -1},
    };
    for (const Step &s : steps) {
        timeShiftColors.clear();
        procs.HUD_Draw(s.dt, s.focus);
        if (s.alpha < 0) {
            EXPECT_TRUE(timeShiftColors.empty());
            continue;
        }
        ASSERT_EQ(timeShiftColors.size(), 1u) << s.focus;
        EXPECT_EQ(timeShiftColors[0][0], 0.25f);
        EXPECT_EQ(timeShiftColors[0][1], 0.5f);
        EXPECT_EQ(timeShiftColors[0][2], 1.0f);
        EXPECT_NEAR(timeShiftColors[0][3], s.alpha, 1e-5f) << s.focus;
    }

    // Colours out of range are clamped; a new level's registration ends the shift at once.
    message = TimeShiftMessage({2, -1, NAN, 5, 10});
    ASSERT_TRUE(shift(20, message.data()));
    timeShiftColors.clear();
    procs.HUD_Draw(0, FOCUS_GAME);
    ASSERT_EQ(timeShiftColors.size(), 1u);
    EXPECT_EQ(timeShiftColors[0], (std::vector<float>{1, 0, 0, 1}));
    registerLevel(0);
    ASSERT_EQ(timeShiftColors.size(), 2u);
    EXPECT_EQ(timeShiftColors[1][3], 0.0f);
    procs.HUD_Draw(0.1f, FOCUS_GAME);
    EXPECT_EQ(timeShiftColors.size(), 2u);
}
