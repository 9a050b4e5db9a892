// Engine messages: registration, the byte encodings, the fatal misuses, and the message box
// with its mb_result answer, over the real command registry.
#include "cmd_fixture.h"
#include "mem.h"
#include "msg.h"
#include "script/vm.h"
#include <cmath>
#include <functional>

// Every finished message, as the handler received it.
struct Sent {
    std::string name;
    // A copy, because the handler is given a pointer to the message data and the next message
    // starts from an empty buffer.
    std::vector<uint8_t> bytes;
};
// Filled by the handlers below; cleared in SetUp and again wherever a test counts from zero.
static std::vector<Sent> sent;

// Returns true because MessageFinish treats a false answer from a handler as fatal.
static bool Record(const char *name, int size, const uint8_t *data)
{
    sent.push_back({name, std::vector<uint8_t>(data, data + size)});
    return true;
}
// A handler is not told which message it serves, so each wrapper supplies its own name.
static bool Hud_f(int size, const uint8_t *data) { return Record("Hud", size, data); }
static bool HudOther_f(int size, const uint8_t *data) { return Record("HudOther", size, data); }
static bool MsgBox_f(int size, const uint8_t *data) { return Record("MsgBox", size, data); }
// Used only in the misuse test, to reach the rejection error.
static bool Reject_f(int, const uint8_t *) { return false; }
// Selects by handler, the way a departing library's entries are found: a message called "hud" that
// is served by HudOther_f does not match.
static bool OwnedByHud(MessageHandlerFn h, void *) { return h == Hud_f; }
static bool OwnedByHudOther(MessageHandlerFn h, void *) { return h == HudOther_f; }

// Order and number of the answers given, so a callback that ran twice would show.
static std::vector<std::string> callbacks;
static void Yes() { callbacks.push_back("yes"); }
static void No() { callbacks.push_back("no"); }

// Runs the message system on top of the command registry and checks in each TearDown that its
// memory came back. SetUp registers commands, takes the baseline, and only then starts the
// messages. TearDown goes the opposite way: box, messages, token buffer, comparison, base fixture.
// Whatever a test starts on its own must be shut down before TearDown, or the totals will not
// match.
class MsgFixture : public CmdFixture {
  protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        // The command records go with the registry, later.
        MsgBox_Init();
        Cmd_Register("msglist", Msg_List_f, 0);
        Cmd_Tokenize(""); // the arguments of the last line are kept in blocks of their own
        // Read after the commands are registered and the token buffer is emptied, but before
        // Msg_Init, so the difference at the end belongs to messages and the box alone.
        memBefore = Mem_GetTotals().current;
        Msg_Init();
        // The order matters to the listing test: msglist prints the newest registration first.
        Msg_Register("MsgBox", MsgBox_f);
        Msg_Register("Hud", Hud_f);
        sent.clear();
        callbacks.clear();
        // Both start at the plain game focus, so a box that opens and closes has a known state to
        // return to.
        gv.focus = FOCUS_GAME;
        gv.savedFocus = FOCUS_GAME;
    }

    void TearDown() override
    {
        testing::internal::CaptureStdout();
        // A test may end with a box still open; closing it lets go of the script names before
        // memory is compared.
        MsgBox_Close();
        Msg_Shutdown();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Contains(out, "...freeing messages: success\n")) << out;
        // Brings the token buffer back to its state at the baseline, or the last command's
        // arguments would count as a leak.
        Cmd_Tokenize("");
        // Handlers, names, the buffer and the box's script names all went back.
        EXPECT_EQ(Mem_GetTotals().current, memBefore);
        CmdFixture::TearDown();
    }

    size_t memBefore = 0;
};

static std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back((uint8_t)b);
    return v;
}

TEST_F(MsgFixture, WritersEncodeLittleEndian)
{
    struct Case {
        const char *what;
        // Kept as a function so that the write happens between MessageStart and MessageFinish.
        std::function<void()> write;
        std::vector<uint8_t> expected;
    };
    // Integers lose their high bits: 0x12345 as a short is 0x2345, sent as 45 23. Strings carry a
    // four-byte length and no terminator. An angle becomes 256 steps to the circle, cut toward
    // zero and reduced to a byte: 359 gives 255.3 and so 255, -90 gives -64 and so 192, and -1
    // gives -0.7 and so 0.
    const Case cases[] = {
        {"byte keeps the low 8 bits", [] { MSG_Write(0x1FF); }, Bytes({0xFF})},
        {"short keeps the low 16 bits", [] { MSG_WriteShort(0x12345); }, Bytes({0x45, 0x23})},
        {"negative short", [] { MSG_WriteShort(-2); }, Bytes({0xFE, 0xFF})},
        {"long", [] { MSG_WriteLong(0x01020304); }, Bytes({4, 3, 2, 1})},
        {"negative long", [] { MSG_WriteLong(-2); }, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"float 1", [] { MSG_WriteFloat(1.0f); }, Bytes({0, 0, 0x80, 0x3F})},
        {"float -2.5", [] { MSG_WriteFloat(-2.5f); }, Bytes({0, 0, 0x20, 0xC0})},
        {"empty string", [] { MSG_WriteString(""); }, Bytes({0, 0, 0, 0})},
        {"null string", [] { MSG_WriteString(nullptr); }, Bytes({0, 0, 0, 0})},
        {"string", [] { MSG_WriteString("abc"); }, Bytes({3, 0, 0, 0, 'a', 'b', 'c'})},
        {"angle 360", [] { MSG_WriteAngle(360); }, Bytes({0})},
        {"angle 359", [] { MSG_WriteAngle(359); }, Bytes({255})},
        {"angle 90", [] { MSG_WriteAngle(90); }, Bytes({64})},
        {"angle -90", [] { MSG_WriteAngle(-90); }, Bytes({192})},
        {"angle truncates toward zero", [] { MSG_WriteAngle(-1); }, Bytes({0})},
        // Past the int range a float holds only multiples of 256 steps; no number gives 0.
        {"angle far past the int range", [] { MSG_WriteAngle(1e30f); }, Bytes({0})},
        {"angle far below the int range", [] { MSG_WriteAngle(-1e30f); }, Bytes({0})},
        {"angle infinite", [] { MSG_WriteAngle(INFINITY); }, Bytes({0})},
        {"angle not a number", [] { MSG_WriteAngle(NAN); }, Bytes({0})},
        {"fields follow each other",
         [] {
             MSG_Write(7);
             MSG_WriteShort(0x0102);
             MSG_WriteString("x");
         },
         Bytes({7, 2, 1, 1, 0, 0, 0, 'x'})},
    };
    for (const Case &c : cases) {
        sent.clear();
        MessageStart("Hud");
        c.write();
        MessageFinish();
        // An assertion that stops the test, because the next lines index sent[0].
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(sent[0].name, "Hud") << c.what;
        EXPECT_EQ(sent[0].bytes, c.expected) << c.what;
    }
}

TEST_F(MsgFixture, FinishKeepsTheMessageAndStartEmptiesIt)
{
    MessageStart("Hud");
    MSG_WriteLong(5);
    MessageFinish();
    MessageFinish(); // the same message again, same bytes
    MessageStart("Hud");
    MSG_Write(9);
    MessageFinish();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].bytes, Bytes({5, 0, 0, 0}));
    EXPECT_EQ(sent[1].bytes, sent[0].bytes);
    EXPECT_EQ(sent[2].bytes, Bytes({9}));

    // The largest message fits exactly.
    sent.clear();
    MessageStart("Hud");
    // Exactly MSG_BUFFER_SIZE bytes must pass; the misuse test shows that one more is fatal.
    for (int i = 0; i < MSG_BUFFER_SIZE; i++)
        MSG_Write(i);
    MessageFinish();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes.size(), (size_t)MSG_BUFFER_SIZE);
    EXPECT_EQ(sent[0].bytes[MSG_BUFFER_SIZE - 1], (MSG_BUFFER_SIZE - 1) & 0xFF);
}

TEST_F(MsgFixture, RegistrationAndListing)
{
    // A duplicate name is only reported, not fatal, so its text is caught here and compared in
    // full. The second call prints nothing.
    testing::internal::CaptureStdout();
    Msg_Register("Hud", HudOther_f);
    Msg_Register("hud", HudOther_f); // names are case-sensitive
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Cannot register message \"Hud\", already defined\n");

    ASSERT_NE(Msg_Find("Hud"), nullptr);
    EXPECT_EQ(Msg_Find("Hud")->handler, Hud_f); // the first one stays
    ASSERT_NE(Msg_Find("hud"), nullptr);
    EXPECT_EQ(Msg_Find("hud")->handler, HudOther_f);
    EXPECT_EQ(Msg_Find("HUD"), nullptr);
    EXPECT_EQ(Msg_Find(nullptr), nullptr);

    struct Case {
        const char *line;
        std::string expected;
    };
    // The rows fix two rules: the newest entry comes first, and the prefix is case-sensitive, so
    // "H" leaves out "hud".
    const std::string rule = "----------------------------------\n";
    const Case cases[] = {
        {"msglist\n", rule + "\"hud\"\n\"Hud\"\n\"MsgBox\"\n" + rule + "3 message(s)\n"},
        {"msglist H\n", rule + "\"Hud\"\n" + rule + "1 message(s) beginning with \"H\"\n"},
        {"msglist z\n", rule + rule + "0 message(s) beginning with \"z\"\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.line), c.expected) << c.line;

    // A library that goes away takes its handlers, and only those, along.
    EXPECT_EQ(Msg_RemoveIf(OwnedByHudOther, nullptr), 1);
    EXPECT_EQ(Msg_Find("hud"), nullptr);
    EXPECT_EQ(Run("msglist\n"), rule + "\"Hud\"\n\"MsgBox\"\n" + rule + "2 message(s)\n");
    // Nothing is left to match, so a repeated removal counts 0 and does no harm.
    EXPECT_EQ(Msg_RemoveIf(OwnedByHudOther, nullptr), 0);
}

TEST_F(MsgFixture, MisuseIsFatal)
{
    struct Case {
        std::function<void()> run;
        const char *message;
    };
    const Case cases[] = {
        {[] { Msg_Register(nullptr, Hud_f); }, "Msg_Register: NULL parameter"},
        {[] { Msg_Register("x", nullptr); }, "Msg_Register: NULL parameter"},
        {[] { MessageStart("Nope"); }, "MessageStart: no such message \"Nope\""},
        {[] { MessageStart("hud"); }, "MessageStart: no such message \"hud\""},
        {[] { MessageFinish(); }, "MessageFinish: no active message"},
        {[] {
             // Its handler went with its library while the message was being written.
             MessageStart("Hud");
             // Removing the handler also drops the message being written, so finishing it reports
             // that none is active and does not call into a library that has gone.
             Msg_RemoveIf(OwnedByHud, nullptr);
             MessageFinish();
         },
         "MessageFinish: no active message"},
        {[] {
             Msg_RemoveIf(OwnedByHud, nullptr);
             MessageStart("Hud");
         },
         "MessageStart: no such message \"Hud\""},
        {[] {
             Msg_Register("Bad", Reject_f);
             MessageStart("Bad");
             MessageFinish();
         },
         "MessageFinish: message \"Bad\" rejected"},
        {[] {
             MessageStart("Hud");
             // The loop runs one past the size: the first MSG_BUFFER_SIZE writes fit and the last
             // one overflows.
             for (int i = 0; i <= MSG_BUFFER_SIZE; i++)
                 MSG_Write(i);
         },
         "MSG_Write: overflow"},
        {[] {
             MessageStart("Hud");
             // Leaves room for three bytes while a long needs four, so the limit must hold within
             // one value as well.
             for (int i = 0; i < MSG_BUFFER_SIZE - 3; i++)
                 MSG_Write(i);
             MSG_WriteLong(1); // one byte too many
         },
         "MSG_Write: overflow"},
        {[] {
             MessageStart("Hud");
             // The text alone would fill the buffer; its four length bytes push it over.
             MSG_WriteString(std::string(MSG_BUFFER_SIZE, 'a').c_str());
         },
         "MSG_Write: overflow"},
    };
    // Each case runs in a child process that must exit with code 1 and print the message. Handlers
    // registered or removed there do not reach the fixture, so each row starts from the same
    // state.
    for (const Case &c : cases)
        EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
}

TEST_F(MsgFixture, BoxSendsAndTakesTheFocus)
{
    // Differs from the savedFocus set in SetUp, so the checks can tell the focus that was restored
    // from the default one.
    gv.focus = FOCUS_GAME_PARTIAL;
    EXPECT_TRUE(MsgBox_Show(1, "#UI_ConfirmQuit", Yes, No));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "MsgBox");
    // The first argument goes out as one byte, followed by the length 15 in four bytes and then
    // the text.
    std::vector<uint8_t> expected = Bytes({1, 15, 0, 0, 0});
    for (char ch : std::string("#UI_ConfirmQuit"))
        expected.push_back((uint8_t)ch);
    EXPECT_EQ(sent[0].bytes, expected);
    EXPECT_EQ(gv.focus, FOCUS_UI);
    EXPECT_EQ(gv.savedFocus, FOCUS_GAME_PARTIAL);

    // A second box while one is open: refused, nothing sent, the first answer is kept.
    EXPECT_FALSE(MsgBox_Show(0, "#Other", No, No));
    EXPECT_FALSE(MsgBox_ShowScript(0, "#Other", "A", "B"));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(gv.savedFocus, FOCUS_GAME_PARTIAL);

    Run("mb_result 1\n");
    EXPECT_EQ(callbacks, std::vector<std::string>{"yes"});
    // The saved focus moves back into focus, and savedFocus itself returns to FOCUS_GAME.
    EXPECT_EQ(gv.focus, FOCUS_GAME_PARTIAL);
    EXPECT_EQ(gv.savedFocus, FOCUS_GAME);

    // Closed: a new box may open; closing it forgets its answer.
    EXPECT_TRUE(MsgBox_Show(2, nullptr, Yes, No));
    // A null text is sent as an empty string, so the message keeps its layout.
    EXPECT_EQ(sent.back().bytes, Bytes({2, 0, 0, 0, 0}));
    MsgBox_Close();
    EXPECT_EQ(gv.focus, FOCUS_GAME_PARTIAL);
    Run("mb_result 1\n");
    // Still the one answer from before: after MsgBox_Close a late mb_result finds no callback to
    // run.
    EXPECT_EQ(callbacks.size(), 1u);
}

// With no box open there is nothing to answer: a paused game stays paused, a menu keeps its focus.
TEST_F(MsgFixture, NoBoxLeavesTheFocusAlone)
{
    struct Case {
        int focus, savedFocus;
    } cases[] = {{FOCUS_PAUSED, FOCUS_GAME}, {FOCUS_UI, FOCUS_GAME_PARTIAL}};
    for (const Case &c : cases) {
        // The null entry stands for a direct MsgBox_Close. It needs the cast because the elements
        // of a braced list in a range loop must share one type.
        for (const char *line : {"mb_result 1\n", "mb_result 0\n", "mb_result\n", (const char *)nullptr}) {
            gv.focus = c.focus;
            gv.savedFocus = c.savedFocus;
            if (line)
                Run(line);
            else
                MsgBox_Close();
            EXPECT_EQ(gv.focus, c.focus) << (line ? line : "MsgBox_Close");
            EXPECT_EQ(gv.savedFocus, c.savedFocus) << (line ? line : "MsgBox_Close");
        }
    }
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(MsgFixture, ResultRunsTheChosenSide)
{
    struct Case {
        const char *line;
        std::vector<std::string> calls;
        bool warning;
    };
    // Only 1 means yes. Other numbers count as no, and those besides 0 also print the warning;
    // "yes" is not a number and is taken as 0, without a warning. A missing argument runs neither
    // side but still closes the box.
    const Case cases[] = {
        {"mb_result 1\n", {"yes"}, false},
        {"mb_result 0\n", {"no"}, false},
        {"mb_result 2\n", {"no"}, true},
        {"mb_result -1\n", {"no"}, true},
        {"mb_result yes\n", {"no"}, false},
        {"mb_result\n", {}, false},
    };
    for (const Case &c : cases) {
        callbacks.clear();
        gv.focus = FOCUS_GAME;
        // Opening succeeds only when no box is open, so each row also proves that the one before
        // closed its box.
        ASSERT_TRUE(MsgBox_Show(1, "#Q", Yes, No)) << c.line;
        std::string out = Run(c.line);
        EXPECT_EQ(callbacks, c.calls) << c.line;
        EXPECT_EQ(Contains(out, "WARNING: mb_result not specified, assuming false\n"), c.warning) << c.line;
        EXPECT_EQ(gv.focus, FOCUS_GAME) << c.line;
    }

    // A side without a callback runs nothing and still closes the box.
    callbacks.clear();
    ASSERT_TRUE(MsgBox_Show(1, "#Q", Yes, nullptr));
    Run("mb_result 0\n");
    EXPECT_TRUE(callbacks.empty());
    // Shows that the box was closed although no callback ran. This one is left open for TearDown
    // to close.
    EXPECT_TRUE(MsgBox_Show(1, "#Q", Yes, nullptr));
}

// With no such script functions, the VM names each function it is asked to call.
TEST_F(MsgFixture, ResultCallsTheChosenScriptFunction)
{
    testing::internal::CaptureStdout();
    // Only this test needs the VM, so it is started here, after the fixture has taken its memory
    // baseline.
    VM_Init();
    testing::internal::GetCapturedStdout();
    struct Case {
        const char *onYes;
        const char *onNo;
        const char *line;
        const char *called; // nullptr: no script function is called
    };
    // An answer calls at most one function. An empty or null name on the chosen side calls none,
    // and the other side is not used in its place.
    const Case cases[] = {
        {"OnYes", "OnNo", "mb_result 1\n", "OnYes"},
        {"OnYes", "OnNo", "mb_result 0\n", "OnNo"},
        {"OnYes", "OnNo", "mb_result 5\n", "OnNo"},
        {"OnYes", "OnNo", "mb_result\n", nullptr},
        {"OnYes", "", "mb_result 0\n", nullptr},
        {nullptr, "OnNo", "mb_result 1\n", nullptr},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(MsgBox_ShowScript(3, "#Q", c.onYes, c.onNo)) << c.line;
        // Script boxes send the same message as native ones: type 3, length 2, text. The function
        // names stay on this side.
        EXPECT_EQ(sent.back().bytes, Bytes({3, 2, 0, 0, 0, '#', 'Q'}));
        EXPECT_EQ(gv.focus, FOCUS_UI);
        std::string out = Run(c.line);
        for (const char *name : {"OnYes", "OnNo"}) {
            bool expected = c.called && !strcmp(c.called, name);
            // The output carries the name in parentheses, and both names are looked for, so a call
            // to the wrong side fails as well.
            EXPECT_EQ(Contains(out, std::string("(") + name + ")"), expected) << c.line << name << out;
        }
        EXPECT_EQ(gv.focus, FOCUS_GAME) << c.line;
    }

    // A box closed by a level change or a load forgets its names.
    ASSERT_TRUE(MsgBox_ShowScript(0, "#Q", "OnYes", "OnNo"));
    MsgBox_Close();
    EXPECT_FALSE(Contains(Run("mb_result 1\n"), "OnYes"));
    testing::internal::CaptureStdout();
    // Must come before TearDown, whose memory comparison rests on a baseline taken without a VM.
    VM_Shutdown();
    testing::internal::GetCapturedStdout();
}
