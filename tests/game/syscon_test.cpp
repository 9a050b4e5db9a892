// The system console and the choice windows without a window (batch mode): the
// output's conversion and size rule, the input line's pending text, history and
// completion, and what the choice buttons queue.
#include "cmd_fixture.h"
#include "platform.h"
#include "syscon.h"
#include <string>

TEST(SysConConvert, LineEndsAndColourCodes)
{
    // A "\r" and "\n" next to each other, in either order, make one line end. In "\r\r\n" the
    // first "\r" has no partner and counts alone, the other two pair up, which gives two. In
    // "^^2x" the first caret is not followed by a digit and stays, then "^2" is dropped, leaving
    // "^x"; "^8" is no colour code and stays. Of the 20004 characters of the long text the last
    // 16383 survive: 16379 x's and "tail".
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\n\rb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"^1error^7 done", "error done"},
        {"^8 ^ ^^2x", "^8 ^ ^x"},
        {"end^", "end^"},
        {std::string(20000, 'x') + "tail", std::string(16379, 'x') + "tail"},
        {std::string(16383, '\n'),
         [] {
             // The largest growth: 16383 line ends of one character become 32766 characters, and
             // the buffer needs one more for the terminator.
             std::string s;
             for (int i = 0; i < 16383; i++)
                 s += "\r\n";
             return s;
         }()},
    };
    static char out[SYSCON_CONVERT_SIZE];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.substr(0, 20));
        size_t n = SysCon_ConvertText(c.in.c_str(), out);
        EXPECT_EQ(std::string(out, n), c.out);
        // The returned length and the terminator must agree, so callers may use either.
        EXPECT_EQ(strlen(out), n);
    }
}

class SysCon : public CmdFixture
{
  protected:
    void SetUp() override
    {
        // The command system comes up before the console and goes down after it, as the console
        // queues into it and uses its variables.
        CmdFixture::SetUp();
        SysCon_Create(false);
        SysCon_Button(3); // clear
        // Each call hands over the pending text, and null means none is left, so every test starts
        // with an empty output and an empty queue.
        while (SysCon_GetCommand()) {
        }
    }
    void TearDown() override
    {
        SysCon_Destroy();
        CmdFixture::TearDown();
    }
    void Print(const std::string &text)
    {
        // Each call replaces stdoutText, so it holds what the latest print alone sent to stdout.
        testing::internal::CaptureStdout();
        SysCon_Print(text.c_str());
        stdoutText = testing::internal::GetCapturedStdout();
    }
    std::string stdoutText;
};

TEST_F(SysCon, PrintsGoToStdoutAndTheOutputUntilItIsFull)
{
    Print("^1Bad^7 thing\n");
    // Both places lose the colour codes, but stdout keeps the plain "\n" while the console's
    // output gets "\r\n".
    EXPECT_EQ(stdoutText, "Bad thing\n");
    EXPECT_STREQ(SysCon_GetOutput(), "Bad thing\r\n");

    SysCon_Button(3);
    EXPECT_STREQ(SysCon_GetOutput(), "");
    for (int i = 0; i < 3; i++)
        Print(std::string(10000, 'a'));
    // 3 * 10000 + 2767 = 32767 characters, the most the output holds before it starts again.
    Print(std::string(2767, 'b'));
    EXPECT_EQ(SysCon_GetOutputCount(), 32767u);
    EXPECT_EQ(strlen(SysCon_GetOutput()), 32767u);
    // One more character and the output starts again with the new text alone.
    Print("c\n");
    EXPECT_STREQ(SysCon_GetOutput(), "c\r\n");
    EXPECT_EQ(SysCon_GetOutputCount(), 3u);
}

TEST_F(SysCon, EnterQueuesTheLineAndRemembersIt)
{
    testing::internal::CaptureStdout();
    SysCon_EnterLine("rec one");
    // An empty line is queued as a bare "\n" but is not echoed, so the printed text shows two
    // lines and the command three.
    SysCon_EnterLine("");
    SysCon_EnterLine("rec (two) & three");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "]rec one\n]rec (two) & three\n");
    const char *command = SysCon_GetCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command, "rec one\n\nrec (two) & three\n");
    // The call before took all the pending lines at once and emptied the queue.
    EXPECT_EQ(SysCon_GetCommand(), nullptr);
    // The pending text holds 511 characters, each line ending in "\n".
    SysCon_EnterLine(std::string(600, 'x').c_str());
    SysCon_EnterLine("rec lost");
    command = SysCon_GetCommand();
    ASSERT_NE(command, nullptr);
    // The 600 characters are cut to 510 so that the "\n" still fits in 511. That fills the pending
    // text, and "rec lost" is dropped whole instead of being cut.
    EXPECT_EQ(std::string(command), std::string(510, 'x') + "\n");
}

TEST_F(SysCon, HistoryBrowsesThirtyOneLinesAndTheOneThatDroppedOut)
{
    testing::internal::CaptureStdout();
    for (int i = 1; i <= 3; i++)
        SysCon_EnterLine(("rec " + std::to_string(i)).c_str());
    // Stepping newer at the newest line stays there. Stepping older past "rec 1" reaches an empty
    // entry and stays on it, and one step newer leads back to "rec 1".
    struct Step {
        bool older;
        const char *shown;
    } few[] = {{true, "rec 3"}, {true, "rec 2"}, {false, "rec 3"}, {false, "rec 3"}, {true, "rec 2"},
               {true, "rec 1"}, {true, ""},      {true, ""},       {false, "rec 1"}};
    for (const Step &s : few)
        EXPECT_STREQ(SysCon_HistoryStep(s.older), s.shown);

    for (int i = 4; i <= 40; i++)
        SysCon_EnterLine(("rec " + std::to_string(i)).c_str());
    testing::internal::GetCapturedStdout();
    // A new line ends the browsing: the next step up is the newest again.
    for (int i = 40; i >= 10; i--)
        EXPECT_EQ(SysCon_HistoryStep(true), "rec " + std::to_string(i));
    // Steps 40 to 10 are the 31 lines kept. "rec 9" is the one that dropped out last; it can still
    // be reached but is the end, so another step older shows it again.
    EXPECT_STREQ(SysCon_HistoryStep(true), "rec 9");
    EXPECT_STREQ(SysCon_HistoryStep(true), "rec 9");
    EXPECT_STREQ(SysCon_HistoryStep(false), "rec 10");
    while (SysCon_GetCommand()) {
    }
}

TEST_F(SysCon, TabCompletesCommandsThenVariables)
{
    Cvar_Register("sysconprobe_var", "1", 0);
    Cmd_Register("sysconprobe_cmd", Rec_f, 0);
    struct Case {
        const char *typed;
        bool completed;
        const char *line;
    } cases[] = {
        {"sysconprobe_c", true, "sysconprobe_cmd "},
        {"sysconprobe_v", true, "sysconprobe_var "},
        {"nothing_like_it", false, "nothing_like_it"},
    };
    // A match replaces what was typed with the full name and a space, ready for an argument.
    // Without a match the line stays as it was and the result is false.
    for (const Case &c : cases) {
        char line[1024];
        snprintf(line, sizeof(line), "%s", c.typed);
        EXPECT_EQ(SysCon_CompleteLine(line, sizeof(line)), c.completed) << c.typed;
        EXPECT_STREQ(line, c.line);
    }
}

TEST_F(SysCon, ShowLevelsAndTheQuitButtonDuringPlay)
{
    SysCon_Show(1, false);
    EXPECT_EQ(SysCon_GetLevel(), 1);
    SysCon_Show(2, false);
    EXPECT_EQ(SysCon_GetLevel(), 2);
    SysCon_Show(0, false);
    EXPECT_EQ(SysCon_GetLevel(), 0);
    // Closing during play hides the console and switches it off.
    Cvar_Register("com_syscon", "1", 0);
    SysCon_Show(1, false);
    SysCon_CloseMessage();
    EXPECT_EQ(SysCon_GetLevel(), 0);
    EXPECT_EQ(Cvar_GetInteger("com_syscon"), 0);
    // The quit button puts "quit" first in the command buffer while play goes on.
    Cbuf_AddText("rec later\n");
    SysCon_Button(2);
    // Registering after the button press is early enough, because the queued name is looked up
    // only when the buffer runs. The recorder then shows the order, and no quit is really
    // requested.
    Cmd_Register("quit", Rec_f, 0);
    Cbuf_Execute();
    EXPECT_EQ(recCalls, (std::vector<std::string>{"quit", "rec|later"}));
    EXPECT_FALSE(Sys_QuitRequested());
}

TEST_F(SysCon, AnInvalidLevelIsFatal)
{
    // The check runs in a child process, so the fatal exit does not end the other tests. Levels 0
    // to 2 are the valid ones, as used above.
    EXPECT_EXIT(SysCon_Show(3, false), ::testing::ExitedWithCode(1), "Invalid visLevel 3 sent to SysCon_Show");
}

TEST_F(SysCon, ErrorLineKeepsSeventyNineCharacters)
{
    testing::internal::CaptureStderr();
    SysCon_SetError(std::string(100, 'e').c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(SysCon_GetError()), std::string(79, 'e'));
}

TEST_F(SysCon, ChoiceButtonsQueueTheirScriptsAndBatchTakesTheDefaults)
{
    // What the buttons queue is recorded instead of run.
    Cmd_Register("exec", Rec_f, 0);
    // Button 1 of the crash window means normal mode and queues nothing, hence its empty list.
    struct Case {
        void (*press)(int);
        int id;
        std::vector<std::string> ran;
    } cases[] = {
        {QualityWin_Button, 1, {"exec|low_quality.cfg"}},
        {QualityWin_Button, 2, {"exec|medium_quality.cfg"}},
        {QualityWin_Button, 3, {"exec|high_quality.cfg"}},
        {QualityWin_Button, 4, {"exec|ultra_quality.cfg"}},
        {CrashWin_Button, 1, {}},
        {CrashWin_Button, 2, {"exec|safemode.cfg"}},
    };
    testing::internal::CaptureStdout();
    for (const Case &c : cases) {
        recCalls.clear();
        c.press(c.id);
        Cbuf_Execute();
        EXPECT_EQ(recCalls, c.ran) << c.id;
    }
    testing::internal::CaptureStderr();
    recCalls.clear();
    // Without a window the pump reports 2, a choice made, on its first call. The quality default
    // queues the medium script and the crash default is normal mode, so running the buffer once
    // after both leaves a single recorded line.
    QualityWin_Create();
    EXPECT_EQ(QualityWin_Pump(), 2);
    CrashWin_Create();
    EXPECT_EQ(CrashWin_Pump(), 2);
    Cbuf_Execute();
    std::string said = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(recCalls, (std::vector<std::string>{"exec|medium_quality.cfg"}));
    EXPECT_NE(said.find("[Dravikon: First Run] "), std::string::npos) << said;
    EXPECT_NE(said.find("[Dravikon: Crash Recovery] "), std::string::npos) << said;
}
