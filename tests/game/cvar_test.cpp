// Console variables: number forms, registration, the setter's flag rules, the console
// fall-back, toggles, lists and config.cfg.
#include "cmd_fixture.h"
#include "keys.h"
#include <cfloat>
#include <climits>
#include <string>

using testutil::ReadFile;
using testutil::WriteFile;

TEST(CvarNumbers, DecimalOnlyAndClamped)
{
    // The integer is not the float cut short: it is read from the leading digits alone and ignores
    // an exponent. So "1e3" is 1000 but 1, and "2.5E-1" is 0.25 but 2. An incomplete exponent, as
    // in "1e", is dropped and the number before it kept.
    struct Case {
        const char *text;
        float value;
        int integer;
    } cases[] = {
        {"", 0.0f, 0},
        {"abc", 0.0f, 0},
        {"  12", 12.0f, 12},
        {"\t-3.75x", -3.75f, -3},
        {"+5", 5.0f, 5},
        {".5", 0.5f, 0},
        {"5.", 5.0f, 5},
        {"-", 0.0f, 0},
        {"1e3", 1000.0f, 1},
        {"2.5E-1", 0.25f, 2},
        {"1e", 1.0f, 1},
        {"1,5", 1.0f, 1}, // the C locale's decimal point only
        {"0x10", 0.0f, 0},
        {"inf", 0.0f, 0},
        {"-nan", 0.0f, 0},
        {"1e999", FLT_MAX, 1},
        {"-1e999", -FLT_MAX, -1},
        {"1e-999", 0.0f, 1},
        {"99999999999", 99999999999.0f, INT_MAX},
        {"-99999999999", -99999999999.0f, INT_MIN},
        {"2147483647", 2147483647.0f, INT_MAX},
        {"-2147483648", -2147483648.0f, INT_MIN},
    };
    for (const Case &c : cases) {
        // The comparison is exact, so "1e999" has to give FLT_MAX itself and not infinity, and a
        // NaN from "-nan" would fail, since NaN equals nothing.
        EXPECT_EQ(Cvar_StringToFloat(c.text), c.value) << c.text;
        EXPECT_EQ(Cvar_StringToInt(c.text), c.integer) << c.text;
    }
}

TEST_F(CmdFixture, RegisterAndFind)
{
    Cvar *v = Cvar_Register("sensitivity", "2.5", CVAR_ARCHIVE);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->string, "2.5");
    EXPECT_EQ(v->value, 2.5f);
    EXPECT_EQ(v->integer, 2);
    // A new variable starts out as modified; tests that watch for a later change clear the mark
    // first.
    EXPECT_EQ(v->modified, 1);
    EXPECT_EQ(v->latchedString, nullptr);
    EXPECT_EQ(Cvar_Find("sensitivity"), v);
    // Lookup by name is case-sensitive, unlike Cvar_Complete, which finds "snd_a" from "SND_A".
    EXPECT_EQ(Cvar_Find("Sensitivity"), nullptr);
    EXPECT_EQ(Cvar_GetValue("sensitivity"), 2.5f);
    EXPECT_EQ(Cvar_GetInteger("sensitivity"), 2);
    // The getters answer for an unknown name with "" and 0, so their callers get no null string.
    EXPECT_STREQ(Cvar_GetString("nosuch"), "");
    EXPECT_EQ(Cvar_GetValue("nosuch"), 0.0f);

    // A second registration gets the same record, its value kept and the flags added.
    v->modified = 0;
    testing::internal::CaptureStdout();
    Cvar *again = Cvar_Register("sensitivity", "9", CVAR_LATCH_SOUND);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(again, v);
    EXPECT_STREQ(v->string, "2.5");
    EXPECT_EQ(v->flags, CVAR_ARCHIVE | CVAR_LATCH_SOUND);
    EXPECT_EQ(v->modified, 0);

    // A bad name and a bad value are handled apart: a bad name registers the variable as BADNAME
    // with the value given, a bad value keeps the name and stores BADVALUE. Either way the caller
    // gets a usable record.
    struct Case {
        const char *name, *value;
        const char *registeredName, *registeredValue;
        const char *message;
    } cases[] = {
        {"bad;name", "1", "BADNAME", "1", "Invalid cvar name string: bad;name\n"},
        {"okname", "a\"b", "okname", "BADVALUE", "Invalid cvar value string: a\"b\n"},
        {"okname2", "back\\slash", "okname2", "BADVALUE", "Invalid cvar value string: back\\slash\n"},
        // A name is one token of its config.cfg line: a line break could append a command.
        {"evil\nquit", "1", "BADNAME", "1", "Invalid cvar name string: evil\nquit\n"},
        {"two words", "1", "BADNAME", "1", "Invalid cvar name string: two words\n"},
        {"tab\tname", "1", "BADNAME", "1", "Invalid cvar name string: tab\tname\n"},
        {"n\xe9me", "1", "BADNAME", "1", "Invalid cvar name string: n\xe9me\n"},
        {"arc(ived", "1", "BADNAME", "1", "Invalid cvar name string: arc(ived\n"},
        {"//ab", "1", "BADNAME", "1", "Invalid cvar name string: //ab\n"},
        {"quo\"te", "1", "BADNAME", "1", "Invalid cvar name string: quo\"te\n"},
        {"del\x7f", "1", "BADNAME", "1", "Invalid cvar name string: del\x7f\n"},
        {"", "1", "BADNAME", "1", "Invalid cvar name string: \n"},
        // A command's name: its config.cfg line would run the command with the value.
        {"exec", "1", "BADNAME", "1", "Invalid cvar name string: exec\n"},
    };
    // The last row is refused only because a command of that name exists, so "exec" must be
    // registered before the loop.
    Cmd_Register("exec", Cmd_Exec_f, 0);
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        Cvar *r = Cvar_Register(c.name, c.value, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, c.registeredName);
        EXPECT_STREQ(r->string, c.registeredValue);
    }
}

TEST(CvarFatal, NullParameters)
{
    // Each EXPECT_EXIT runs its call in a child process, so the exit does not end the test run;
    // the text is looked for in the child's stderr.
    EXPECT_EXIT(Cvar_Register(nullptr, "1", 0), testing::ExitedWithCode(1), "Cvar_Register: NULL parameter");
    EXPECT_EXIT(Cvar_Register("x", nullptr, 0), testing::ExitedWithCode(1), "Cvar_Register: NULL parameter");
    EXPECT_EXIT(Cvar_Set2("x", nullptr, true), testing::ExitedWithCode(1), "Cvar_Set2: NULL parameter");
}

// The console fall-back path: "name value" typed into Cbuf, or read from a script in Cbuf2,
// for every flag combination in each state of the renderer and the sound system.
TEST_F(CmdFixture, SetFromBuffers)
{
    // Outcome from Cbuf in the states {neither, resources registered, sound started, both}:
    // N set, R read only, C cheat protected, V latched for video, S latched for sound.
    // From Cbuf2 every row is set at once.
    struct Case {
        int flags;
        bool cheats;
        // Indexed by state. "NVSV" also shows the order of the checks: with both subsystems up, a
        // variable carrying both latch flags is held for video, not for sound.
        const char *fromCbuf;
    } cases[] = {
        {0, false, "NNNN"},
        {CVAR_ARCHIVE, false, "NNNN"},
        {CVAR_SCRIPT, false, "NNNN"},
        {CVAR_READONLY, true, "RRRR"},
        {CVAR_READONLY | CVAR_CHEAT, false, "RRRR"},
        {CVAR_READONLY | CVAR_LATCH_VIDEO | CVAR_LATCH_SOUND, true, "RRRR"},
        {CVAR_CHEAT, false, "CCCC"},
        {CVAR_CHEAT, true, "NNNN"},
        {CVAR_CHEAT | CVAR_LATCH_VIDEO, false, "CCCC"},
        {CVAR_CHEAT | CVAR_LATCH_VIDEO, true, "NVNV"},
        {CVAR_LATCH_VIDEO, false, "NVNV"},
        {CVAR_ARCHIVE | CVAR_LATCH_VIDEO, false, "NVNV"},
        {CVAR_LATCH_SOUND, false, "NNSS"},
        {CVAR_ARCHIVE | CVAR_LATCH_SOUND, false, "NNSS"},
        {CVAR_LATCH_VIDEO | CVAR_LATCH_SOUND, false, "NVSV"},
    };
    for (const Case &c : cases) {
        // The state is two bits: bit 0 is resourcesRegistered and bit 1 is soundStarted, so 3
        // means both.
        for (int state = 0; state < 4; state++) {
            for (bool trusted : {false, true}) {
                // Each combination needs a new registry: a "new" left in the string or latched by
                // the round before would make the next set an equal value, which prints and
                // changes nothing.
                Cvar_Shutdown();
                Cvar_Init();
                Cvar_Register("com_cheats", c.cheats ? "1" : "0", 0);
                Cvar *v = Cvar_Register("v", "old", (uint8_t)c.flags);
                host.resourcesRegistered = state & 1;
                host.soundStarted = state & 2;
                // Registration leaves the mark at 1; cleared here, it counts only what the console
                // line does.
                v->modified = 0;
                std::string out = Run("v new\n", trusted);
                SCOPED_TRACE(testing::Message() << "flags " << c.flags << " cheats " << c.cheats << " state "
                                                << state << " trusted " << trusted);
                // The second buffer overrides read-only, cheat and latch flags alike, so the table
                // is consulted for Cbuf alone.
                char outcome = trusted ? 'N' : c.fromCbuf[state];
                const char *message = outcome == 'R'   ? "\"v\" is read only\n"
                                      : outcome == 'C' ? "\"v\" is cheat protected\n"
                                      : outcome == 'V' ? "\"v\" will be changed upon restarting video subsystem\n"
                                      : outcome == 'S' ? "\"v\" will be changed upon restarting sound subsystem\n"
                                                       : "";
                EXPECT_EQ(out, message);
                EXPECT_STREQ(v->string, outcome == 'N' ? "new" : "old");
                // EXPECT_STREQ accepts a null pointer only against another null pointer, so an
                // empty latched string would not pass for none.
                EXPECT_STREQ(v->latchedString, outcome == 'V' || outcome == 'S' ? "new" : nullptr);
                EXPECT_EQ(v->modified, outcome == 'N' ? 1 : 0);
                // The setter itself hands back the one record on every path.
                EXPECT_EQ(Cvar_Set2("v", "new", trusted), v);
            }
        }
    }
    host.resourcesRegistered = host.soundStarted = false;
}

// A latched variable has two values: string, which is in use, and latchedString, which waits.
// While its subsystem runs, a console set writes only the second. The matching apply call moves it
// into string, marks the variable modified and sets latchedString back to null.
TEST_F(CmdFixture, LatchedValues)
{
    Cvar *width = Cvar_Register("r_displayWidth", "800", CVAR_ARCHIVE | CVAR_LATCH_VIDEO);
    Cvar *rate = Cvar_Register("s_rate", "22050", CVAR_ARCHIVE | CVAR_LATCH_SOUND);
    host.resourcesRegistered = true;
    host.soundStarted = true;

    EXPECT_EQ(Run("r_displayWidth 1024\n"), "\"r_displayWidth\" will be changed upon restarting video subsystem\n");
    EXPECT_EQ(width->integer, 800);
    // The name alone prints the value in use and, when there is one, the waiting value after it.
    EXPECT_EQ(Run("r_displayWidth\n"), "\"r_displayWidth\" is: \"800\"  latched: \"1024\"\n");
    EXPECT_EQ(Run("r_displayWidth 1024\n"), ""); // equal to the latched value
    // Back to the current value: compared with the latched one, so it latches again.
    EXPECT_EQ(Run("r_displayWidth 800\n"), "\"r_displayWidth\" will be changed upon restarting video subsystem\n");
    // The waiting "800" is kept although it equals the value in use; setting the old value again
    // does not clear the latch.
    EXPECT_STREQ(width->latchedString, "800");
    // A later set replaces the waiting value, so 640 is what the video apply below will find.
    EXPECT_EQ(Run("r_displayWidth 640\n"), "\"r_displayWidth\" will be changed upon restarting video subsystem\n");

    // The subsystem down: set at once, and the pending value stays pending.
    host.resourcesRegistered = false;
    width->modified = 0;
    Run("r_displayWidth 1280\n");
    EXPECT_STREQ(width->string, "1280");
    // The variable now holds 1280 in use and the older 640 waiting.
    EXPECT_STREQ(width->latchedString, "640");
    EXPECT_EQ(width->modified, 1);

    // Only the video side was taken down; sound still runs, so this set is latched.
    Run("s_rate 44100\n");
    EXPECT_STREQ(rate->latchedString, "44100");
    // Both marks are cleared so that the checks below show which variable the sound apply touched.
    width->modified = rate->modified = 0;
    Cvar_ApplySoundLatched();
    EXPECT_STREQ(rate->string, "44100");
    EXPECT_EQ(rate->integer, 44100);
    EXPECT_EQ(rate->latchedString, nullptr);
    EXPECT_EQ(rate->modified, 1);
    EXPECT_STREQ(width->latchedString, "640"); // the other restart's values wait on
    EXPECT_EQ(width->modified, 0);
    // The waiting 640 wins over the 1280 that was set directly after it. The number is parsed
    // again along with the string.
    Cvar_ApplyVideoLatched();
    EXPECT_STREQ(width->string, "640");
    EXPECT_EQ(width->value, 640.0f);
    EXPECT_EQ(width->latchedString, nullptr);

    // Forced and direct sets drop what was latched.
    host.resourcesRegistered = true;
    // Resources are registered again, so this latches and gives the forced set something to drop.
    Run("r_displayWidth 320\n");
    ASSERT_STREQ(width->latchedString, "320");
    Cvar_ForceSet("r_displayWidth", "400");
    EXPECT_STREQ(width->string, "400");
    EXPECT_EQ(width->latchedString, nullptr);
    // The forced set left nothing waiting, so 320 is latched once more for the direct set to drop.
    Run("r_displayWidth 320\n");
    Cvar_SetString(width, "a\"b;c"); // no validation on the direct path
    EXPECT_STREQ(width->string, "a\"b;c");
    EXPECT_EQ(width->latchedString, nullptr);
    host.resourcesRegistered = host.soundStarted = false;
}

TEST_F(CmdFixture, SetterEdges)
{
    Cvar *v = Cvar_Register("v", "1", 0);
    v->modified = 0;
    EXPECT_EQ(Cvar_Set2("v", "1", false), v);
    EXPECT_EQ(v->modified, 0); // an equal value changes nothing

    // Without force an unknown name is no error: the setter returns null, prints nothing and
    // creates no variable. The forced set below creates it, with no flags.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Cvar_Set2("missing", "1", false), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Cvar_Find("missing"), nullptr);
    Cvar *made = Cvar_ForceSet("missing", "7");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->flags, 0);
    EXPECT_EQ(made->integer, 7);
    // The integer is stored as decimal text in the existing record, which is also what the call
    // returns.
    EXPECT_EQ(Cvar_ForceSetInteger("missing", -42), made);
    EXPECT_STREQ(made->string, "-42");
    // Here the missing variable is created with the read-only flag, where Cvar_ForceSet gives
    // none.
    Cvar_ForceSetReadOnly("ro", "x");
    ASSERT_NE(Cvar_Find("ro"), nullptr);
    EXPECT_EQ(Cvar_Find("ro")->flags, CVAR_READONLY);

    // A semicolon can only come through quotes, and is refused there.
    EXPECT_EQ(Run("v \"a;b\"\n"), "Invalid cvar value string: a;b\n");
    // Refusing the text does not keep the old value: BADVALUE replaces the "1" that was there.
    EXPECT_STREQ(v->string, "BADVALUE");
    // Quotes make an empty value possible; the bare name would print the variable instead.
    EXPECT_EQ(Run("v \"\"\n"), "");
    EXPECT_STREQ(v->string, "");
    // Only the first word after the name is taken. With nothing latched, the printed line still
    // ends in a space.
    EXPECT_EQ(Run("v 5 ignored\nv\n"), "\"v\" is: \"5\" \n");
}

TEST_F(CmdFixture, Toggles)
{
    testing::internal::CaptureStdout();
    Com_InitCommands();
    testing::internal::GetCapturedStdout();
    // toggle turns an integer value of 0 into 1 and other values into 0, so "abc", which reads as
    // 0, becomes 1. toggle2 adds one and falls back to 0 when the result would pass 2: 2 and 7
    // give 0, -3 gives -2. The largest int also has to give 0, so adding one must not overflow.
    struct Case {
        const char *command;
        const char *before;
        int flags;
        bool trusted;
        const char *after;
    } cases[] = {
        {"toggle", "0", 0, false, "1"},
        {"toggle", "5", 0, false, "0"},
        {"toggle", "-1", 0, false, "0"},
        {"toggle", "abc", 0, false, "1"},
        {"toggle2", "0", 0, false, "1"},
        {"toggle2", "1", 0, false, "2"},
        {"toggle2", "2", 0, false, "0"},
        {"toggle2", "7", 0, false, "0"},
        {"toggle2", "-3", 0, false, "-2"},
        {"toggle2", "2147483647", 0, false, "0"},
        // Never forced: the flag checks apply even from Cbuf2.
        {"toggle", "0", CVAR_READONLY, true, "0"},
        {"toggle2", "0", CVAR_CHEAT, true, "0"},
    };
    for (const Case &c : cases) {
        // From the second round on this returns the same record. Its flags are assigned directly
        // because registering again only adds flags, and the forced set then puts in the starting
        // value even when the variable is read-only.
        Cvar *v = Cvar_Register("tv", "0", 0);
        v->flags = (uint8_t)c.flags;
        Cvar_ForceSet("tv", c.before);
        Run(std::string(c.command) + " tv\n", c.trusted);
        EXPECT_STREQ(v->string, c.after) << c.command << " " << c.before;
    }
    // Toggling an unknown name must not create a variable.
    Run("toggle nosuch\ntoggle2 nosuch2\n");
    EXPECT_EQ(Cvar_Find("nosuch"), nullptr);
    EXPECT_EQ(Cvar_Find("nosuch2"), nullptr);
}

TEST_F(CmdFixture, ListAndComplete)
{
    Cmd_Register("cvarlist", Cvar_List_f, 0);
    Cvar_Register("snd_a", "1", 0);
    Cvar_Register("snd_b", "2", 0);
    Cvar_Register("other", "3", 0);
    // The list runs from the newest registration to the oldest; the argument filters by the start
    // of the name and changes the closing line.
    EXPECT_EQ(Run("cvarlist snd\n"), "----------------------------------\n\"snd_b\"\n\"snd_a\"\n"
                                     "----------------------------------\n2 variable(s) beginning with \"snd\"\n");
    EXPECT_EQ(Run("cvarlist\n"), "----------------------------------\n\"other\"\n\"snd_b\"\n\"snd_a\"\n"
                                 "----------------------------------\n3 variable(s)\n");

    // A plain prefix finds the first match in list order, so "snd" gives the newer snd_b. A
    // trailing space after a full name asks for the next variable instead: "snd_b " gives snd_a
    // and loses its space. When nothing follows, as with "snd_a ", the result is null and the text
    // stays as it was. An empty text matches nothing.
    struct Case {
        const char *text;
        const char *found;
        const char *textAfter;
    } cases[] = {
        {"snd", "snd_b", "snd"},  {"SND_A", "snd_a", "SND_A"}, {"snd_b ", "snd_a", "snd_b"},
        {"snd_a ", nullptr, "snd_a "}, {"x", nullptr, "x"},    {"", nullptr, ""},
    };
    for (const Case &c : cases) {
        // Cvar_Complete may cut the trailing space in place, so it needs a writable copy and not
        // the literal.
        char text[64];
        snprintf(text, sizeof(text), "%s", c.text);
        Cvar *v = Cvar_Complete(text);
        EXPECT_STREQ(v ? v->name : nullptr, c.found) << c.text;
        EXPECT_STREQ(text, c.textAfter) << c.text;
    }
}

TEST_F(CmdFixture, GoldenConfig)
{
    Key_Init();
    // This one and cheats_unarchived lack CVAR_ARCHIVE, so neither may appear in the file.
    Cvar_Register("plain", "skipped", 0);
    Cvar_Register("first", "1", CVAR_ARCHIVE);
    Cvar_Register("width", "800", CVAR_ARCHIVE | CVAR_LATCH_VIDEO);
    Cvar_Register("rate", "22050", CVAR_ARCHIVE | CVAR_LATCH_SOUND);
    Cvar_Register("cheaty", "0", CVAR_ARCHIVE | CVAR_CHEAT);
    Cvar_Register("empty", "", CVAR_ARCHIVE);
    Cvar *script = Cvar_Register("scripted", "x", CVAR_ARCHIVE | CVAR_SCRIPT);
    Cvar_Register("cheats_unarchived", "1", CVAR_LATCH_VIDEO);
    // With both subsystems up, the width and rate set below are only latched. The file must still
    // carry 1024 and 44100, or a change waiting for a restart would be lost on quitting.
    host.resourcesRegistered = true;
    host.soundStarted = true;
    Run("width 1024\nrate 44100\nbind F1 \"echo one;echo two\"\nbind a +forward\n");
    // A direct set may carry what the console could never type: it must not become commands.
    Cvar_SetString(script, "a\"\nrec injected \"\r");

    ASSERT_TRUE(Cvar_WriteConfig("config.cfg"));
    // The bindings follow unbindall, so that running the file replaces the old ones instead of
    // adding to them. They are not in the order they were made: F1 was bound before a. Variables
    // come newest first, and an empty value is still written, as "".
    EXPECT_EQ(ReadFile(GamePath("config.cfg")), "// Generated by Dravikon, do not modify\n"
                                                "\n"
                                                "unbindall\n"
                                                "bind a \"+forward\"\n"
                                                "bind F1 \"echo one;echo two\"\n"
                                                "\n"
                                                "scripted \"a' rec injected ' \"\n"
                                                "empty \"\"\n"
                                                "cheaty \"0\"\n"
                                                "rate \"44100\"\n"
                                                "width \"1024\"\n"
                                                "first \"1\"\n");
    host.resourcesRegistered = host.soundStarted = false;

    // A path that climbs out of the game directory cannot be opened, and the caller learns of it
    // through the false result.
    EXPECT_FALSE(Cvar_WriteConfig("../outside.cfg"));
}

// Written by one registry, read back into a fresh one as the next start does.
TEST_F(CmdFixture, ConfigRoundTrip)
{
    Cmd_Register("exec", Cmd_Exec_f, 0);
    Key_Init();
    // The longest value accepted, and a value and a binding as long as a typed line (255
    // characters) allows: each comes back, though its config.cfg line is longer than typed.
    const std::string longValue(CVAR_MAX_VALUE, 'L');
    // The name and its space take 11 characters, which leaves 244 for the value. In config.cfg the
    // two quotes bring the line to 257, past the typed limit.
    const std::string typedValue(255 - strlen("typed_long "), 't');
    // One character over the limit; even a forced set stores BADVALUE in its place, and that is
    // what gets saved.
    const std::string tooLong = longValue + "L";
    const std::string typedBinding = "echo " + std::string(255 - strlen("bind F2 echo "), 'b');
    struct Var {
        const char *name;
        // The second registry starts from this value, so not_archived, set to 2 before the save,
        // comes back as 1.
        const char *defaultValue;
        uint8_t flags;
        const char *typed;    // through the console (Cbuf), or nullptr
        const char *forced;   // by force, or nullptr
        const char *readBack; // after the next start
    } vars[] = {
        {"com_maxfps", "120", CVAR_ARCHIVE, "75", nullptr, "75"},
        {"r_displayWidth", "800", CVAR_ARCHIVE | CVAR_LATCH_VIDEO, "1024", nullptr, "1024"}, // latched
        {"com_syscon", "1", CVAR_ARCHIVE | CVAR_CHEAT, nullptr, "0", "0"}, // config.cfg runs from Cbuf2
        {"ro_archived", "a", CVAR_ARCHIVE | CVAR_READONLY, nullptr, "b", "b"},
        {"spaced", "a b", CVAR_ARCHIVE, "\"two  words\"", nullptr, "two  words"},
        {"not_archived", "1", 0, "2", nullptr, "1"},
        {"long_value", "x", CVAR_ARCHIVE, nullptr, longValue.c_str(), longValue.c_str()},
        {"typed_long", "x", CVAR_ARCHIVE, typedValue.c_str(), nullptr, typedValue.c_str()},
        {"too_long", "x", CVAR_ARCHIVE, nullptr, tooLong.c_str(), "BADVALUE"},
    };
    // Both registries are filled from the same table, so any difference after the restart comes
    // from config.cfg.
    auto registerAll = [&] {
        Cvar_Register("com_cheats", "0", CVAR_LATCH_VIDEO);
        for (const Var &v : vars)
            Cvar_Register(v.name, v.defaultValue, v.flags);
    };
    registerAll();
    // Needed for r_displayWidth: its typed 1024 is only latched, and has to reach the file from
    // there.
    host.resourcesRegistered = true;
    for (const Var &v : vars) {
        if (v.typed)
            Run(std::string(v.name) + " " + v.typed + "\n");
        // Force gets past the flags that would stop a typed line for com_syscon and ro_archived,
        // and past the length of a typed line for the long values.
        if (v.forced)
            Cvar_ForceSet(v.name, v.forced);
    }
    Run("bind F1 \"echo one;echo two\"\n");
    Run("bind F2 " + typedBinding + "\n");
    // A lone semicolon would end the command if the file held it without quotes.
    Run("bind F3 \";\"\n");
    ASSERT_TRUE(Cvar_WriteConfig("config.cfg"));
    // Checked before reading back, so that a loss in writing can be told from a loss in reading.
    ASSERT_TRUE(Contains(ReadFile(GamePath("config.cfg")), "long_value \"" + longValue + "\"\n"));
    host.resourcesRegistered = false;

    // After this the registry holds defaults only, so a saved value can return by no way but the
    // file.
    Cvar_Shutdown();
    Cvar_Init();
    registerAll();
    // Bindings are kept apart from the variables and outlive Cvar_Shutdown; without this the
    // checks on F1 to F3 could pass on the old ones.
    Run("unbindall\n");
    // The file has to run from Cbuf2: from Cbuf the lines for com_syscon and ro_archived would be
    // refused, as cheats are off and the other is read-only.
    std::string out = Run("exec config.cfg\n", true);
    EXPECT_TRUE(Contains(out, "Execing config.cfg\n")) << out;
    // The lines of 257 characters and the longest value must pass through the script buffer
    // without being dropped.
    EXPECT_FALSE(Contains(out, "command too large")) << out;
    for (const Var &v : vars)
        EXPECT_STREQ(Cvar_GetString(v.name), v.readBack) << v.name;
    EXPECT_EQ(Run("bind F1\n"), "\"F1\" : \"echo one;echo two\"\n");
    EXPECT_EQ(Run("bind F2\n"), "\"F2\" : \"" + typedBinding + "\"\n");
    EXPECT_EQ(Run("bind F3\n"), "\"F3\" : \";\"\n");
}
