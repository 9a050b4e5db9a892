// Key numbers and names, the routing of key events to the client library and the bindings,
// and the binding commands.
#include "binding.h"
#include "cmd_fixture.h"
#include "cvars.h"
#include "input.h"
#include "keys.h"
#include "window.h"
#include <climits>
#include <cstring>

TEST(Keys, NameToNumber)
{
    struct Case {
        const char *name;
        int key;
    } cases[] = {
        {nullptr, -1},     {"", -1},           {"a", 97},          {"A", 65},         {";", 59},
        {"\"", 34},        {"\xe9", 0xe9},     {"enter", ENTER},   {"EnTeR", ENTER},  {"SEMICOLON", 59},
        {"backspace", 127}, {"kp_enter", 169}, {"MOUSE1", 178},    {"mwheelup", 186}, {"JOY1", 187},
        {"JOY32", 218},    {"AUX16", 234},     {"JOYRIGHT", 238},  {"F12", 156},      {"0x82", 130},
        {"0xa0", 160},     {"0x0a", 10},       {"0xFF", 0},        {"0xA1", 1},       {"0xzz", 0},
        {"0X82", -1},      {"0x823", -1},      {"NOTAKEY", -1},    {"MOUSE6", -1},    {"JOY33", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Key_StringToKeynum(c.name), c.key) << (c.name ? c.name : "(null)");
}

TEST(Keys, NumberToName)
{
    struct Case {
        int key;
        const char *name;
    } cases[] = {
        {-1, "<KEY NOT FOUND>"}, {256, "<OUT OF RANGE>"}, {-2, "<OUT OF RANGE>"}, {0, "0x00"},
        {9, "TAB"},              {32, "SPACE"},           {33, "!"},               {34, "0x22"},
        {59, "SEMICOLON"},       {97, "a"},               {126, "~"},              {127, "BACKSPACE"},
        {130, "0x82"},           {145, "F1"},             {183, "0xb7"},           {184, "0xb8"},
        {185, "MWHEELDOWN"},     {218, "JOY32"},          {235, "JOYUP"},          {255, "0xff"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(Key_KeynumToString(c.key), c.name) << c.key;

    // Every key number comes back from its own name.
    for (int key = 0; key < 256; key++)
        EXPECT_EQ(Key_StringToKeynum(Key_KeynumToString(key)), key) << key;

    // Built names stay valid until the call after next.
    const char *first = Key_KeynumToString('x');
    const char *second = Key_KeynumToString(0x82);
    EXPECT_STREQ(first, "x");
    EXPECT_STREQ(second, "0x82");
    Key_KeynumToString('y');
    EXPECT_STREQ(second, "0x82");
}

// A recording client library: what its key and click procedures were given, and whether
// they claim the event.
static std::vector<std::string> hudCalls;
static bool hudHandles;

static bool Hud_Click(int x, int y, bool down, bool dbl)
{
    hudCalls.push_back("click " + std::to_string(x) + " " + std::to_string(y) + (down ? " down" : " up") +
                       (dbl ? " double" : ""));
    return hudHandles;
}

static bool Hud_RClick(int, int, bool down, bool dbl)
{
    hudCalls.push_back(std::string("rclick") + (down ? " down" : " up") + (dbl ? " double" : ""));
    return hudHandles;
}

static bool Hud_KeyPress(int x, int y, int key)
{
    hudCalls.push_back("key " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(key));
    return hudHandles;
}

class KeyRouting : public CmdFixture {
  protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        Key_Init();
        Cmd_Register("+rec", Rec_f, 0);
        Cmd_Register("-rec", Rec_f, 0);
        Cmd_Register("exec", Cmd_Exec_f, 0);
        Cvar_Register("in_showCursor", "0", 0);
        Cvar_Register("in_mouse", "1", CVAR_ARCHIVE);
        Engine_AppActivate(true, false);
        memset(&clientProcs, 0, sizeof(clientProcs));
        hudCalls.clear();
        hudHandles = false;
        in_cursorX = 0;
        in_cursorY = 0;
    }

    void TearDown() override
    {
        Key_ClearStates();
        Engine_AppActivate(false, false);
        memset(&clientProcs, 0, sizeof(clientProcs));
        gv.consoleEnabled = 0;
        CmdFixture::TearDown();
    }

    // Presses and releases happen one after the other; returns what ran and was printed.
    std::string Keys(const std::vector<std::pair<int, bool>> &events, uint32_t time = 1000)
    {
        testing::internal::CaptureStdout();
        for (const auto &e : events)
            Key_Event(e.first, e.second, time++);
        Cbuf_Execute();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(KeyRouting, PlusCommandsCarryKeyAndTime)
{
    // The longest binding accepted: its part with key and time still fits its line.
    const std::string longest = "+rec " + std::string(KEY_MAX_BINDING - 5 - 10, 'x') + ";rec after";
    const std::string longestPress = "+rec|" + std::string(KEY_MAX_BINDING - 15, 'x') + "|120|1000";
    const std::string longestRelease = "-rec|" + std::string(KEY_MAX_BINDING - 15, 'x') + "|120|1001";
    struct Case {
        const char *binding;
        std::vector<std::string> onPress;
        std::vector<std::string> onRelease;
    } cases[] = {
        {"+rec", {"+rec|120|1000"}, {"-rec|120|1001"}},
        {"rec a; rec b", {"rec|a", "rec|b"}, {}},
        // A later part without "+" runs on the press and again on the release.
        {"+rec;rec after", {"+rec|120|1000", "rec|after"}, {"-rec|120|1001", "rec|after"}},
        // Does not begin with "+": run whole on the press, its "+" part without key and time.
        {" ;+rec ; ;rec  x", {"+rec", "rec|x"}, {"-rec|120|1001", "rec|x"}},
        // Parts before the first "+" part are not run on the release.
        {"rec before;+rec;rec after", {"rec|before", "+rec", "rec|after"}, {"-rec|120|1001", "rec|after"}},
        {"", {}, {}},
        {longest.c_str(), {longestPress, "rec|after"}, {longestRelease, "rec|after"}},
    };
    for (const Case &c : cases) {
        Key_SetBinding('x', c.binding);
        recCalls.clear();
        Keys({{'x', true}});
        EXPECT_EQ(recCalls, c.onPress) << c.binding;
        recCalls.clear();
        Keys({{'x', false}}, 1001);
        EXPECT_EQ(recCalls, c.onRelease) << c.binding;
    }
}

TEST_F(KeyRouting, HeldKeysAndRepeats)
{
    Key_SetBinding('w', "+rec");
    Keys({{'w', true}, {'w', true}, {'s', true}});
    EXPECT_EQ(recCalls, (std::vector<std::string>{"+rec|119|1000", "+rec|119|1001"})) << "a repeat presses again";
    EXPECT_EQ(Key_AnyKeyDown(), 2);
    EXPECT_TRUE(Key_IsDown('w'));

    // Losing the focus lets every held key go: the release commands run.
    recCalls.clear();
    testing::internal::CaptureStdout();
    Engine_AppActivate(false, false);
    Cbuf_Execute();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(recCalls, (std::vector<std::string>{"-rec|119|0"}));
    EXPECT_EQ(Key_AnyKeyDown(), 0);
    EXPECT_FALSE(Key_IsDown('w'));

    // Inactive: presses are dropped, releases still run their commands.
    recCalls.clear();
    Keys({{'w', true}, {'w', false}, {'s', false}});
    EXPECT_EQ(recCalls, (std::vector<std::string>{"-rec|119|1001"}));
    EXPECT_EQ(Key_AnyKeyDown(), 0) << "never below 0";
}

TEST_F(KeyRouting, UnboundAndOutOfTableKeys)
{
    struct Case {
        int key;
        std::string printed;
    } cases[] = {
        {199, ""},
        {200, "JOY14 is unbound.\n"},
        {183, ""},
        {238, "JOYRIGHT is unbound.\n"},
        {255, "0xff is unbound.\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Keys({{c.key, true}, {c.key, false}}), c.printed) << c.key;

    // "0xFF" reads as key 0, the key of every unmapped scan code: bound, it still never runs.
    Run("bind 0xFF rec zero\n");
    EXPECT_STREQ(Key_GetBinding(0), "rec zero");
    EXPECT_EQ(Keys({{0, true}, {0, false}, {-5, true}, {256, true}}), "");
    EXPECT_TRUE(recCalls.empty());
    EXPECT_EQ(Key_AnyKeyDown(), 0);
}

TEST_F(KeyRouting, ClientLibraryComesFirst)
{
    clientProcs.HUD_MouseClick = Hud_Click;
    clientProcs.HUD_MouseRClick = Hud_RClick;
    clientProcs.HUD_KeyPress = Hud_KeyPress;
    Key_SetBinding(MOUSE1, "rec m1");
    Key_SetBinding(MOUSE2, "rec m2");
    Key_SetBinding('k', "rec k");
    in_cursorX = 400;
    in_cursorY = 300;

    struct Case {
        const char *showCursor;
        bool handles;
        std::vector<std::pair<int, bool>> events;
        std::vector<std::string> hud;
        std::vector<std::string> ran;
    } cases[] = {
        // Without the cursor clicks go to the bindings; keys still pass the client first.
        {"0", false, {{MOUSE1, true}, {MOUSE1, false}}, {}, {"rec|m1"}},
        {"0", true, {{MOUSE1, true}}, {}, {"rec|m1"}},
        {"0", false, {{'k', true}}, {"key 400 300 107"}, {"rec|k"}},
        {"0", true, {{'k', true}}, {"key 400 300 107"}, {}},
        // With the cursor shown a click the client takes never reaches MOUSE1's binding.
        {"1", true, {{MOUSE1, true}, {MOUSE1, false}}, {"click 400 300 down", "click 400 300 up"}, {}},
        {"1", false, {{MOUSE1, true}}, {"click 400 300 down"}, {"rec|m1"}},
        {"1", true, {{MOUSE2_DOUBLE, true}, {MOUSE1_DOUBLE, false}}, {"rclick down double", "click 400 300 up double"},
         {}},
        {"1", false, {{MOUSE2, true}}, {"rclick down"}, {"rec|m2"}},
    };
    for (const Case &c : cases) {
        Cvar_ForceSet("in_showCursor", c.showCursor);
        hudHandles = c.handles;
        hudCalls.clear();
        recCalls.clear();
        Keys(c.events);
        EXPECT_EQ(hudCalls, c.hud) << c.showCursor << " " << c.events[0].first;
        EXPECT_EQ(recCalls, c.ran) << c.showCursor << " " << c.events[0].first;
        Key_ClearStates();
        Run("");
    }
}

TEST_F(KeyRouting, BindCommands)
{
    struct Step {
        const char *command;
        const char *printed;
    } steps[] = {
        {"bind\n", "bind <key> [command] : attach a command to a key\n"},
        {"bind nokey rec\n", "\"nokey\" isn't a valid key\n"},
        {"bind F1\n", "\"F1\" is not bound\n"},
        {"bind f1 rec one two\n", ""},
        {"bind F1\n", "\"F1\" : \"rec one two\"\n"},
        {"bind SEMICOLON \"rec a; rec b\"\n", ""},
        {"bind x +rec\n", ""},
        {"bindlist\n", "\"SEMICOLON\" : \"rec a; rec b\"\n\"x\" : \"+rec\"\n\"F1\" : \"rec one two\"\n"},
        {"unbind\n", "unbind <key> : remove commands from a key\n"},
        {"unbind x y\n", "unbind <key> : remove commands from a key\n"},
        {"unbind nokey\n", "\"nokey\" isn't a valid key\n"},
        {"unbind x\n", ""},
        {"bind x\n", "\"x\" : \"\"\n"},
        {"bindlist\n", "\"SEMICOLON\" : \"rec a; rec b\"\n\"F1\" : \"rec one two\"\n"},
        {"unbindall\n", ""},
        {"bind F1\n", "\"F1\" : \"\"\n"},
        {"bind g\n", "\"g\" is not bound\n"},
        {"bindlist\n", ""},
    };
    for (const Step &s : steps)
        EXPECT_EQ(Run(s.command), s.printed) << s.command;
}

TEST_F(KeyRouting, ClientLookUps)
{
    Key_SetBinding('z', "+Attack");
    Key_SetBinding('b', "+attack");
    Key_SetBinding(MOUSE1, "+ATTACK");
    Key_SetBinding('q', "");

    EXPECT_STREQ(Key_GetKeyForBinding("+attack"), "b");
    EXPECT_STREQ(Key_GetKeyForBinding("+jump"), "");
    EXPECT_STREQ(Key_GetKeyForBinding(nullptr), "");
    EXPECT_STREQ(Key_GetKeyForBinding(""), "q");

    struct Case {
        int after;
        const char *command;
        int next;
    } cases[] = {
        {-1, "+attack", 'b'}, {'b', "+attack", 'z'}, {'z', "+attack", MOUSE1}, {MOUSE1, "+attack", 0},
        {-7, "+attack", 'b'}, {254, "+attack", 0},   {255, "+attack", 0},      {-1, nullptr, 0},
        {-1, "+jump", 0},     {INT_MAX, "+attack", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Key_GetNextKeyForBinding(c.after, c.command), c.next) << c.after;
    EXPECT_STREQ(Key_GetKeyName(MOUSE1), "MOUSE1");
}

TEST_F(KeyRouting, WriteBindings)
{
    Run("bind x \"+rec\"\nbind SEMICOLON \"rec a; rec b\"\nbind 0x82 rec\nbind y rec\nunbind y\n");
    // A library may set any text as a binding; a quote or a line break in it must not
    // reach the file as such, or the file would run commands of its own.
    Key_SetBinding('q', "rec\"\nquit\n\"");
    FsFile *f = FS_OpenFile("keys.cfg", FS_MODE_WRITE_TEXT);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Key_WriteBindings(f));
    FS_CloseFile(f);
    EXPECT_EQ(testutil::ReadFile(GamePath("keys.cfg")), "unbindall\nbind SEMICOLON \"rec a; rec b\"\nbind q \"rec' quit '\"\n"
                                                         "bind x \"+rec\"\nbind 0x82 \"rec\"\n");

    // Executing the file gives the same bindings back.
    Run("unbindall\nbind x other\n");
    EXPECT_EQ(Run("exec keys.cfg\n", true), "Execing keys.cfg\n");
    EXPECT_STREQ(Key_GetBinding('x'), "+rec");
    EXPECT_STREQ(Key_GetBinding(';'), "rec a; rec b");
    EXPECT_STREQ(Key_GetBinding(0x82), "rec");
    EXPECT_STREQ(Key_GetBinding('q'), "rec' quit '");
    EXPECT_STREQ(Key_GetBinding('y'), "") << "unbindall leaves bound keys bound to nothing";

    // A binding too long for its config.cfg line is refused; the old one stays.
    EXPECT_EQ(Run("bind x \"" + std::string(KEY_MAX_BINDING + 1, 'r') + "\"\n"),
              "Binding for \"x\" is longer than 767 characters, not changed\n");
    EXPECT_STREQ(Key_GetBinding('x'), "+rec");
}
