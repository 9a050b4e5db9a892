// Localisation tables: text assembly from real table files, look-ups, the three files' order and
// precedence, and the fatal structure errors.
#include "cmd_fixture.h"
#include "host.h"
#include "local.h"
#include "log.h"
#include "mem.h"
#include <cstring>
#include <string>

using testutil::ReadFile;
using testutil::WriteFile;

// Each test starts with no extra table named in gameInfo.local and leaves no strings behind, so
// table contents cannot leak from one test into the next.
class LocalTest : public CmdFixture {
  protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        memset(gameInfo.local, 0, sizeof(gameInfo.local));
    }
    // Runs after each test, whether or not it loaded a table or opened the log. LOCAL_Shutdown and
    // Log_Close must therefore bear a second call, as happens after the test of LOCAL_Init. The
    // base class is torn down last, mirroring SetUp.
    void TearDown() override
    {
        LOCAL_Shutdown();
        Log_Close();
        gv.logEnabled = 0;
        memset(gameInfo.local, 0, sizeof(gameInfo.local));
        CmdFixture::TearDown();
    }
    std::string Text(const char *name)
    {
        const LocalString *s = LOCAL_Find(name);
        return s ? s->text : "<none>";
    }
};

TEST_F(LocalTest, TextsAreJoinedFromTheirTokens)
{
    struct Case {
        const char *file;
        const char *name;
        // Outside quotes a run of blanks becomes one space and a line break becomes "\r\n"; inside
        // quotes both stay as written, so "and\nbreak" keeps its bare "\n".
        const char *text;
    } cases[] = {
        {"Three\n{\nfirst line\nsecond line\nthird\n}\n", "Three", "first line\r\nsecond line\r\nthird"},
        {"Spaces {   one     two\t\tthree   }", "Spaces", "one two three"},
        {"Blank\n{\na\n\nb\n}", "Blank", "a\r\n\r\nb"},
        {"Late {\n\n\nafter two blank lines }", "Late", "\r\n\r\nafter two blank lines"},
        // Text on the brace's line keeps the break before its next line.
        {"Same { one\ntwo\nthree }", "Same", "one\r\ntwo\r\nthree"},
        {"Empty { }", "Empty", ""},
        {"Quoted { say \"two  spaces\" // not text\n\"and\nbreak\" end }", "Quoted",
         "say two  spaces\r\nand\nbreak end"},
        {"Old New { x }", "New", "x"},
        {"Old New { x }", "Old", "<none>"},
        {"Case { upper } case { lower }", "case", "lower"},
    };
    for (const Case &c : cases) {
        WriteFile(GamePath("t.txt"), c.file);
        // LOCAL_Parse adds to the table already there, so the previous case's strings have to go
        // first.
        LOCAL_Shutdown();
        LOCAL_Parse("t.txt");
        EXPECT_EQ(Text(c.name), c.text) << c.file;
    }
}

TEST_F(LocalTest, LongTextsAreCut)
{
    std::string word(200, 'w');
    std::string file = "Long {";
    for (int i = 0; i < 200; i++) // 200 * 201 - 1 characters
        file += " " + word;
    file += " }\nAfter { fine }";
    WriteFile(GamePath("t.txt"), file);
    LOCAL_Parse("t.txt");
    std::string text = Text("Long");
    EXPECT_EQ(text.size(), size_t(LOCAL_MAX_TEXT - 1));
    // 401 is two words of 200 and the space between them: the start of the text is kept and the
    // cut falls at its end.
    EXPECT_EQ(text.substr(0, 401), word + " " + word);
    // The parser must still read the overlong block to its closing brace, or the next string would
    // be lost.
    EXPECT_EQ(Text("After"), "fine");
}

TEST_F(LocalTest, TranslateLooksUpKeysOnly)
{
    WriteFile(GamePath("t.txt"), "Hello { Hello there }\nplain { not used }\n");
    LOCAL_Parse("t.txt");
    const char *missing = "#Missing";
    const char *plain = "plain";
    EXPECT_STREQ(LOCAL_Translate(nullptr), "");
    EXPECT_STREQ(LOCAL_Translate("#Hello"), "Hello there");
    // Compares pointers, not characters: when nothing is found the caller gets its own argument
    // back, not a copy.
    EXPECT_EQ(LOCAL_Translate(missing), missing);
    EXPECT_EQ(LOCAL_Translate(plain), plain);
    EXPECT_STREQ(LOCAL_Translate("#hello"), "#hello");
    EXPECT_STREQ(LOCAL_Translate("#"), "#");
    EXPECT_STREQ(LOCAL_Translate(""), "");
}

TEST_F(LocalTest, InitReadsThreeFilesFirstDefinitionWins)
{
    gv.logEnabled = 1;
    Log_Open();
    // Taken once the log is open and before the first table exists, so the comparison at the end
    // measures the tables alone, including rejected duplicates and the table replaced by the
    // second LOCAL_Init.
    size_t before = Mem_GetTotals().current;
    WriteFile(GamePath("local_engine.txt"), "A { engine a }\n");
    WriteFile(GamePath("local_game.txt"), "A { game a }\nB { game b }\n");
    WriteFile(GamePath("lang/extra.txt"), "A { extra a }\nB { extra b }\nC { extra c }\n");
    strcpy(gameInfo.local, "lang/extra.txt");
    LOCAL_Init();
    EXPECT_EQ(Text("A"), "engine a");
    EXPECT_EQ(Text("B"), "game b");
    EXPECT_EQ(Text("C"), "extra c");

    // Without the game description's file only the two fixed ones are read; the old table goes.
    gameInfo.local[0] = 0;
    LOCAL_Init();
    EXPECT_EQ(Text("C"), "<none>");
    EXPECT_EQ(Text("B"), "game b");
    LOCAL_Shutdown();
    EXPECT_EQ(Text("A"), "<none>");
    EXPECT_EQ(Mem_GetTotals().current, before);
    Log_Close();

    std::string log = ReadFile(dir.path + "/Dravikon.log");
    EXPECT_TRUE(Contains(log, "1 local strings parsed from local_engine.txt\n")) << log;
    // A duplicate is reported but not fatal: the first text stays and reading goes on to the next
    // file.
    EXPECT_TRUE(Contains(log, "ERROR: LOCAL_Alloc: string \"A\" already defined2 local strings parsed from "
                              "local_game.txt\n"))
        << log;
    EXPECT_TRUE(Contains(log, "3 local strings parsed from lang/extra.txt\n")) << log;
}

TEST_F(LocalTest, BrokenFilesAreFatal)
{
    struct Case {
        const char *file;
        // A regular expression matched against the error output, hence the escaped braces.
        const char *message;
    } cases[] = {
        {nullptr, "Failed to load t.txt"},
        {"A { one { two } }", "Error parsing t.txt: unexpected \\{"},
        {"A { one } }", "Error parsing t.txt: unexpected \\}"},
        {"{ no name }", "Error parsing t.txt: string name was not declared"},
        {"A { one } B { two } { three }", "Error parsing t.txt: string name was not declared"},
        {"A { one", "Error parsing t.txt: file is incomplete"},
    };
    for (const Case &c : cases) {
        if (c.file)
            WriteFile(GamePath("t.txt"), c.file);
        else
            unlink(GamePath("t.txt").c_str());
        // The statement runs in a child process, so its exit leaves the test running and its
        // half-built table never reaches the next case.
        EXPECT_EXIT(LOCAL_Parse("t.txt"), testing::ExitedWithCode(1), c.message) << (c.file ? c.file : "");
    }
}

TEST_F(LocalTest, SampleTablesHoldTheEngineAndGameKeys)
{
    // Copies the built tables into the test's game folder, where LOCAL_Init looks for them.
    for (const char *name : {"local_engine.txt", "local_game.txt"}) {
        std::string text = ReadFile(testutil::BuildDir() + "/base/" + name);
        ASSERT_FALSE(text.empty()) << name;
        WriteFile(GamePath(name), text);
    }
    LOCAL_Init();
    struct Case {
        const char *key;
        const char *text;
    } cases[] = {
        {"#UI_ConfirmQuit", "Do you really want to quit?"},
        {"#HUD_Paused", "Paused"},
        {"#CrashWindow_SafeModeDesc", "Start with the default settings\r\nand the lowest quality."},
    };
    // A key missing from the tables would come back unchanged, so the failure shows the key itself
    // in place of its text.
    for (const Case &c : cases)
        EXPECT_STREQ(LOCAL_Translate(c.key), c.text) << c.key;
}
