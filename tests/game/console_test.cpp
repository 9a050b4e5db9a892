// The console's text ring as condump writes it out, and the dump's own rules.
#include "cmd_fixture.h"
#include "console.h"

class ConsoleTest : public CmdFixture {
  protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        testing::internal::CaptureStdout();
        Con_Init();
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(ConsoleTest, DumpWritesTheRing)
{
    // Colour codes leave no trace; a line longer than the 86 columns wraps at a word.
    std::string longLine;
    for (int i = 0; i < 20; i++)
        longLine += "word" + std::to_string(i) + " ";
    testing::internal::CaptureStdout();
    Con_Printf("^1first^7 line\n");
    Con_Printf("%s\n", longLine.c_str());
    Con_Printf("last\n");
    testing::internal::GetCapturedStdout();

    std::string out = Run("condump dump.txt\n");
    EXPECT_TRUE(Contains(out, "Dumped console text to dump.txt.")) << out;
    std::string dump = testutil::ReadFile(GamePath("dump.txt"));
    EXPECT_TRUE(Contains(dump, "first line\n")) << dump;
    EXPECT_TRUE(Contains(dump, "\nlast\n")) << dump;
    EXPECT_FALSE(Contains(dump, "^1"));
    // Rows keep no trailing spaces and the long line wrapped between words.
    EXPECT_FALSE(Contains(dump, " \n")) << dump;
    EXPECT_TRUE(Contains(dump, "word0 word1")) << dump;
    EXPECT_FALSE(Contains(dump, longLine)) << "86 columns cannot hold it on one row";
    // The dump starts at the first row that holds text.
    EXPECT_EQ(dump.rfind("Console initialized\n", 0), 0u) << dump;
}

TEST_F(ConsoleTest, DumpRules)
{
    struct Case {
        const char *command;
        const char *printed;
        const char *file; // expected to exist afterwards, or nullptr
    } cases[] = {
        {"condump\n", "usage: condump <filename>", nullptr},
        {"condump a b\n", "usage: condump <filename>", nullptr},
        {"condump evil.cfg\n", "will not write a \".cfg\" file", nullptr},
        {"condump EVIL.CFG\n", "will not write a \".cfg\" file", nullptr},
        // Judged as the file system tidies the name: these would write the scripts themselves.
        {"condump autoexec.cfg/\n", "will not write a \".cfg\" file", nullptr},
        {"condump config.cfg//\n", "will not write a \".cfg\" file", nullptr},
        {"condump ./evil.cfg/.\n", "will not write a \".cfg\" file", nullptr},
        {"condump sub\\\\evil.cfg\\\\\n", "will not write a \".cfg\" file", nullptr},
        {"condump ../outside.txt\n", "ERROR: couldn't open.", nullptr},
        {"condump logs/one.txt\n", "Dumped console text to logs/one.txt.", "logs/one.txt"},
    };
    for (const Case &c : cases) {
        std::string out = Run(c.command);
        EXPECT_TRUE(Contains(out, c.printed)) << c.command << out;
        if (c.file) {
            EXPECT_TRUE(testutil::FileExists(GamePath(c.file))) << c.command;
        }
    }
    EXPECT_FALSE(testutil::FileExists(GamePath("evil.cfg")));
    EXPECT_FALSE(testutil::FileExists(GamePath("EVIL.CFG")));
    EXPECT_FALSE(testutil::FileExists(GamePath("autoexec.cfg")));
    EXPECT_FALSE(testutil::FileExists(GamePath("config.cfg")));
    EXPECT_FALSE(testutil::FileExists(GamePath("sub/evil.cfg")));
    EXPECT_FALSE(testutil::FileExists(dir.path + "/outside.txt"));
    // A failed open prints no success line.
    EXPECT_FALSE(Contains(Run("condump ../x.txt\n"), "Dumped"));
}

TEST_F(ConsoleTest, ClearEmptiesTheRing)
{
    testing::internal::CaptureStdout();
    Con_Printf("before clear\n");
    testing::internal::GetCapturedStdout();
    Run("clear\n");
    Run("condump after.txt\n");
    std::string dump = testutil::ReadFile(GamePath("after.txt"));
    EXPECT_FALSE(Contains(dump, "before clear")) << dump;
}
