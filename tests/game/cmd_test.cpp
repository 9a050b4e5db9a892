// Command registry, tokenizer, the two command buffers and the common commands.
#include "cmd_fixture.h"
#include "platform.h"
#include "script/vm.h"
#include <cstring>
#include <string>
#include <vector>

using testutil::WriteFile;
// Drives the console command system through its public calls and compares what ran and what was
// printed with tables of expected results. Most cases put text into one of two buffers through the
// fixture's Run, which returns the captured output, and then read recCalls, where the "rec"
// command leaves its name and arguments joined by "|". The handlers defined here mostly write to
// the same list, so the order between commands is visible. The loops clear that list before a
// case, because the registry, the variables and the list are shared by all cases of a test.
typedef std::vector<std::string> Strings;

// The hash is the sum of each lower-cased byte times 119 plus its index, modulo 256. For "ab" that
// is 97 * 119 + 98 * 120 = 23303, which leaves 7. '[' comes directly after 'Z' and gives 77;
// folding it like a letter would give 45.
TEST(CmdHash, BytesUnsignedAndCaseBlind)
{
    struct Case {
        const char *name;
        int hash;
    } cases[] = {
        {"", 0},
        {"a", 97 * 119 % 256},
        {"A", 97 * 119 % 256},
        {"ab", (97 * 119 + 98 * 120) % 256},
        {"aB", (97 * 119 + 98 * 120) % 256},
        {"\xe9", 233 * 119 % 256}, // 79: taken as unsigned, never -23
        {"[", '[' * 119 % 256},     // only A-Z are folded
    };
    for (const Case &c : cases)
        EXPECT_EQ(Com_HashName(c.name), c.hash) << c.name;
    // Equal hashes do not make equal names: lookup still compares the exact spelling, as the "Rec
    // a" case in Splitting shows.
    EXPECT_EQ(Com_HashName("QUIT"), Com_HashName("quit"));
}

// Collects tokens by feeding the position the parser returns back in as the next start, until it
// returns nullptr. An empty quoted token is still a token, so the end is told by the pointer and
// not by the text.
static Strings ParseAll(const char *text, std::string *rest = nullptr)
{
    Strings tokens;
    // No length is passed along with the array, so it has to have the size the parser works with.
    char token[CMD_MAX_TOKEN];
    const char *p = text;
    const char *last = text;
    while ((p = Cmd_ParseToken(p, token)) != nullptr) {
        tokens.push_back(token);
        last = p;
        // Ends the loop after 101 tokens, so a parser that stopped advancing would fail the
        // comparison instead of hanging the test.
        if (tokens.size() > 100)
            break;
    }
    if (rest)
        *rest = last;
    return tokens;
}

// Reading at this level crosses line ends: "a // comment\nb" gives both words. Splitting into
// commands and stopping at a newline belong to the callers above it, which is why "semi;colon"
// stays one token here.
TEST(CmdTokenizer, ParseToken)
{
    struct Case {
        const char *text;
        Strings tokens;
    } cases[] = {
        {"echo a  b", {"echo", "a", "b"}},
        {"\t\r\n x", {"x"}},
        {"", {}},
        {"   ", {}},
        {"// all comment", {}},
        {"a // comment\nb", {"a", "b"}},
        {"\\\\ comment\nc", {"c"}},
        {"/* block ; */ d /* tail", {"d"}},
        {"a//b c\\\\d", {"a//b", "c\\\\d"}},  // inside a word, no comment
        {"/x \\y", {"/x", "\\y"}},            // single slashes are ordinary
        {"\"a ; b // c\" e", {"a ; b // c", "e"}},
        {"\"never closed ;", {"never closed ;"}},
        {"\"\" x", {"", "x"}},
        {"a{b}(c)'d:e", {"a", "{", "b", "}", "(", "c", ")", "'", "d", ":", "e"}},
        {"semi;colon", {"semi;colon"}},
        {"caf\xe9 \xa0x", {"caf\xe9", "\xa0x"}}, // bytes above 127 are no white space
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseAll(c.text), c.tokens) << c.text;

    // Where the next read starts: at the byte that ended a word, behind a closing quote or
    // a one-character token, at the end of an unclosed quote.
    struct Position {
        const char *text;
        // Counted from the start of the text, not of the token: "  w" gives 3, two skipped spaces
        // plus one letter.
        size_t offset;
    } positions[] = {{"word next", 4}, {"\"q\"next", 3}, {"(x", 1}, {"\"open", 5}, {"  w", 3}};
    for (const Position &c : positions) {
        char token[CMD_MAX_TOKEN];
        const char *p = Cmd_ParseToken(c.text, token);
        // Stops here on a null result, since the subtraction below would have no meaning.
        ASSERT_NE(p, nullptr) << c.text;
        EXPECT_EQ((size_t)(p - c.text), c.offset) << c.text;
    }

    char token[CMD_MAX_TOKEN];
    // A null text ends reading like an exhausted one, and the token is emptied too. The array is
    // not initialised here, so the next check relies on the parser having written the terminator.
    EXPECT_EQ(Cmd_ParseToken(nullptr, token), nullptr);
    EXPECT_STREQ(token, "");

    // A token is cut to the 1023 characters of the work area; reading goes on behind it.
    std::string longWord(1500, 'w');
    // The second word shows that the whole long word was consumed. If reading resumed at the cut,
    // the remaining 477 letters would come out as a token of their own before "z".
    std::string text = longWord + " z";
    Strings tokens = ParseAll(text.c_str());
    // The size must hold before the two elements are indexed.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(1023, 'w'));
    EXPECT_EQ(tokens[1], "z");
}

// Cmd_Tokenize fills one shared argument list, read back through Cmd_ArgCount and Cmd_Arg. Unlike
// repeated calls of the token parser it stops at the first newline, so "second" is not an
// argument.
TEST(CmdTokenizer, Tokenize)
{
    struct Case {
        std::string line;
        Strings args;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"// only a comment", {}},
        {"bind F1 \"echo one;echo two\"", {"bind", "F1", "echo one;echo two"}},
        {"first line\nsecond", {"first", "line"}},
        {"echo a:b", {"echo", "a", ":", "b"}},
    };
    for (const Case &c : cases) {
        Cmd_Tokenize(c.line.c_str());
        Strings args;
        // Copies the arguments out, because the next case replaces the shared list. The empty
        // lines expect a count of 0, so nothing from the case before may remain.
        for (int i = 0; i < Cmd_ArgCount(); i++)
            args.push_back(Cmd_Arg(i));
        EXPECT_EQ(args, c.args) << c.line;
    }

    std::string words;
    // Makes w0 to w80, one word more than the list keeps. w79 is the last one stored and w80 is
    // dropped; an index outside the list, negative or too high, reads as an empty string and not
    // as null.
    for (int i = 0; i < 81; i++)
        words += "w" + std::to_string(i) + " ";
    Cmd_Tokenize(words.c_str());
    EXPECT_EQ(Cmd_ArgCount(), 80);
    EXPECT_STREQ(Cmd_Arg(79), "w79");
    EXPECT_STREQ(Cmd_Arg(80), "");
    EXPECT_STREQ(Cmd_Arg(-1), "");
    // Leaves the shared list empty for whatever runs next in the same process.
    Cmd_Tokenize("");
}

// Text is cut into commands before it is cut into arguments. A semicolon separates only outside
// quotes, a newline separates even inside them, and a colon merely becomes its own argument. The
// last command needs no newline to run.
TEST_F(CmdFixture, Splitting)
{
    struct Case {
        std::string text;
        Strings calls;
        const char *message; // printed too, or nullptr
    } cases[] = {
        {"rec a;rec b\n", {"rec|a", "rec|b"}, nullptr},
        {"rec \"a;b\" c\n", {"rec|a;b|c"}, nullptr},
        {"rec a:b\n", {"rec|a|:|b"}, nullptr},
        {"rec last", {"rec|last"}, nullptr},
        {"\n;; \n\t;\n", {}, nullptr},
        {"rec \"a\nrec b\n", {"rec|a", "rec|b"}, nullptr}, // a newline ends a command inside quotes
        // One stray quote does not change how the later lines split.
        {"rec \"x\nrec a;rec b\n", {"rec|x", "rec|a", "rec|b"}, nullptr},
        // A comment ends the line for splitting too.
        {"// off; rec x\nrec y\n", {"rec|y"}, nullptr},
        {"\\\\ off; rec x\n", {}, nullptr},
        {"rec a // c; rec b\nrec d\n", {"rec|a", "rec|d"}, nullptr},
        {"rec a;// b; rec c\n", {"rec|a"}, nullptr},
        {"rec (// c; rec d\n", {"rec|("}, nullptr},
        {"rec \"q\"// c; rec d\n", {"rec|q"}, nullptr},
        {"rec a//b; rec c\n", {"rec|a//b", "rec|c"}, nullptr}, // inside a word: no comment
        {"rec \"//\"; rec d\n", {"rec|//", "rec|d"}, nullptr},
        {"Rec a\n", {}, "Unknown command: Rec\n"}, // hashes like "rec", compares exactly
        {"nosuch 1;rec z\n", {"rec|z"}, "Unknown command: nosuch\n"},
    };
    for (const Case &c : cases) {
        recCalls.clear();
        std::string out = Run(c.text);
        // Compared for the cases with a message as well: an unknown command must not take the
        // commands behind it along, so "nosuch 1;rec z" still records rec|z.
        EXPECT_EQ(recCalls, c.calls) << c.text;
        // A null message leaves the output unchecked; it does not assert silence.
        if (c.message) {
            EXPECT_TRUE(Contains(out, c.message)) << c.text << "\n" << out;
        }
    }
}

// The limit applies to one command, not to the text appended. CMD_MAX_LINE - 1 characters still
// run, CMD_MAX_LINE do not, which leaves room for a terminator within CMD_MAX_LINE bytes.
TEST_F(CmdFixture, OverlongCommandIsDropped)
{
    struct Case {
        size_t length; // of the command between separators
        bool runs;
    } cases[] = {{CMD_MAX_LINE - 1, true}, {CMD_MAX_LINE, false}, {5000, false}};
    for (bool trusted : {false, true}) {
        for (const Case &c : cases) {
            recCalls.clear();
            // The four characters of "rec " count towards the length, hence the subtraction.
            std::string command = "rec " + std::string(c.length - 4, 'x');
            // One follower stands on the same line and one on the next. Both must run, so dropping
            // skips exactly to the next separator and not to the end of the line or the buffer.
            std::string out = Run(command + ";rec after\nrec next\n", trusted);
            Strings expected = {"rec|after", "rec|next"};
            if (c.runs)
                expected.insert(expected.begin(), "rec|" + std::string(c.length - 4, 'x'));
            EXPECT_EQ(recCalls, expected) << c.length << " trusted " << trusted;
            std::string warning = trusted ? "Cbuf2_Execute: command too large\n" : "Cbuf_Execute: command too large\n";
            // Checks both directions: the warning has to be absent when the command ran.
            EXPECT_EQ(Contains(out, warning), !c.runs) << out;
        }
    }
}

// Starts another execution from inside a handler. Its name is recorded first, so what the nested
// pass runs shows up behind it in the list.
static void Nest_f()
{
    recCalls.push_back("nest");
    Cbuf_ExecuteAll();
}

// Puts text in front of what Cbuf still holds while one of its commands is running.
static void Prepend_f()
{
    recCalls.push_back("prepend");
    Cbuf_PrependText("rec front\n");
}

// The command being run must already be out of the buffer when its handler is called, or the
// nested pass would find "nest" again. For the same reason "rec front" lands ahead of the waiting
// "rec b" and not ahead of "prepend", which is already gone.
TEST_F(CmdFixture, NestedExecutionRunsEachLineOnce)
{
    Cmd_Register("nest", Nest_f, 0);
    Cmd_Register("prepend", Prepend_f, 0);
    struct Case {
        std::string text;
        bool trusted;
        Strings calls;
    } cases[] = {
        {"nest;rec a\nrec b\n", false, {"nest", "rec|a", "rec|b"}},
        {"rec a;nest;rec b\n", true, {"rec|a", "nest", "rec|b"}},
        {"rec a;prepend;rec b\n", false, {"rec|a", "prepend", "rec|front", "rec|b"}},
    };
    for (const Case &c : cases) {
        recCalls.clear();
        Run(c.text, c.trusted);
        EXPECT_EQ(recCalls, c.calls) << c.text;
    }
}

// Additions are all or nothing: text that does not fit is refused whole, and no part of it runs.
// The largest accepted total is CBUF_SIZE - 1 bytes.
TEST_F(CmdFixture, BufferBounds)
{
    // Exactly size bytes holding size / 4 "rec" commands: every accepted byte is observable.
    auto filler = [](size_t size) {
        // The spaces take up the remainder of the division by 4. For size 10 the first line is
        // "rec", two spaces and a newline, 6 bytes, and one more "rec\n" makes 10 bytes with 10 /
        // 4 = 2 commands.
        std::string t = "rec" + std::string(size % 4, ' ') + "\n";
        // Starts at 1 because the padded line above is already the first command.
        for (size_t i = 1; i < size / 4; i++)
            t += "rec\n";
        return t;
    };
    struct Case {
        size_t size; // bytes that would go in
        bool line;   // through Cbuf_AddLine, which adds the "\n" itself
        bool accepted;
    } cases[] = {
        {CBUF_SIZE - 1, false, true},
        {CBUF_SIZE, false, false},
        {CBUF_SIZE - 1, true, true},
        {CBUF_SIZE, true, false}, // the text alone would fit, with its "\n" not: neither goes in
    };
    for (const Case &c : cases) {
        recCalls.clear();
        std::string t = filler(c.size);
        testing::internal::CaptureStdout();
        if (c.line) {
            // Takes off the newline that Cbuf_AddLine puts back, so the total is again c.size.
            t.pop_back();
            Cbuf_AddLine(t.c_str());
        } else {
            Cbuf_AddText(t.c_str());
        }
        Cbuf_Execute();
        std::string out = testing::internal::GetCapturedStdout();
        // A refused text must leave no calls at all; a partly copied one would show up as a
        // smaller count.
        EXPECT_EQ(recCalls.size(), c.accepted ? c.size / 4 : 0) << c.size << " line " << c.line;
        EXPECT_EQ(Contains(out, "Cbuf_AddText: overflow\n"), !c.accepted) << c.size;
    }

    // What a buffer holds stays when more is refused.
    recCalls.clear();
    // Leaves at most 10 bytes free, while the extra command below takes 15, so it cannot fit in
    // either buffer.
    std::string big = filler(CBUF_SIZE - 10);
    testing::internal::CaptureStdout();
    Cbuf2_AddText(big.c_str());
    Cbuf2_AddText("rec 1234567890\n");
    Cbuf_AddText(big.c_str());
    Cbuf_PrependText("rec 1234567890\n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Contains(out, "Cbuf2_AddText: overflow\n")) << out;
    // The prepend is the only refused call on Cbuf, so it reports its overflow under the name
    // Cbuf_AddText.
    EXPECT_TRUE(Contains(out, "Cbuf_AddText: overflow\n")) << out;
    // Empties Cbuf2 first and then Cbuf. Each must give exactly the commands of its filler, which
    // is why the count is doubled and the refused lines add nothing.
    Run("", true);
    Run("");
    EXPECT_EQ(recCalls.size(), 2 * (big.size() / 4));

    recCalls.clear();
    Cbuf_AddText("rec a\n");
    Cbuf_PrependText("rec p\n");
    // Run appends its text, so it ends up behind both the prepended and the waiting line.
    Run("rec z\n");
    EXPECT_EQ(recCalls, (Strings{"rec|p", "rec|a", "rec|z"}));
}

// A wait of n costs n passes that have text to hold back. In "wait 3;rec c" the rest of frame 0 is
// the first, frames 1 and 2 are the others, and rec c runs in frame 3. A trailing wait has nothing
// to hold back in frame 0, so it is spent in frame 1 and rec h runs in frame 2. Zero, negative and
// non-numeric counts do not delay.
TEST_F(CmdFixture, Wait)
{
    Cmd_Register("wait", Cmd_Wait_f, 0);
    struct Case {
        std::string text;     // appended before frame 0
        std::string later;    // appended before frame 1
        std::string trusted;  // run from Cbuf2 before frame 0
        Strings frames[5];    // rec calls of each frame
    } cases[] = {
        {"rec a;wait;rec b\n", "", "", {{"rec|a"}, {"rec|b"}, {}, {}, {}}},
        {"wait 3;rec c\n", "", "", {{}, {}, {}, {"rec|c"}, {}}},
        {"wait 0;rec d\n", "", "", {{"rec|d"}, {}, {}, {}, {}}},
        {"wait -2;rec e\n", "", "", {{"rec|e"}, {}, {}, {}, {}}},
        {"wait x;rec f\n", "", "", {{"rec|f"}, {}, {}, {}, {}}},
        // A trailing wait delays the next text that arrives.
        {"rec g;wait\n", "rec h\n", "", {{"rec|g"}, {}, {"rec|h"}, {}, {}}},
        // Cbuf2 never waits; its wait delays Cbuf.
        {"rec i\n", "", "wait 2;rec j\n", {{"rec|j"}, {}, {"rec|i"}, {}, {}}},
    };
    for (const Case &c : cases) {
        recCalls.clear();
        // Runs before the frames without clearing the list afterwards, so its calls count as part
        // of frame 0.
        if (!c.trusted.empty())
            Run(c.trusted, true);
        Cbuf_AddText(c.text.c_str());
        for (int frame = 0; frame < 5; frame++) {
            if (frame == 1)
                Cbuf_AddText(c.later.c_str());
            // Empty text adds nothing, so this is just one more pass over what waits: one frame.
            Run("");
            EXPECT_EQ(recCalls, c.frames[frame]) << c.text << " frame " << frame;
            recCalls.clear();
        }
    }
}

// Written by Flagged_f and read in CommandFlags after the run.
static bool flagSeen;
static void Flagged_f()
{
    // Has to be asked while the handler runs; once the pass is over the answer is false for both
    // buffers.
    flagSeen = Cmd_IsExecutingFromCbuf2();
    recCalls.push_back("ran");
}

// Cbuf2 gets past both flags even with cheats off. From Cbuf, cheats lift only CMD_CHEAT: "both"
// is still refused with "com_cheats" at 1.
TEST_F(CmdFixture, CommandFlags)
{
    Cmd_Register("hidden", Flagged_f, CMD_NOCONSOLE);
    Cmd_Register("cheat", Flagged_f, CMD_CHEAT);
    Cmd_Register("both", Flagged_f, CMD_NOCONSOLE | CMD_CHEAT);
    Cmd_Register("plain", Flagged_f, 0);
    Cvar_Register("com_cheats", "0", CVAR_LATCH_VIDEO);
    struct Case {
        const char *command;
        bool trusted;
        const char *cheats;
        bool runs;
        const char *message;
    } cases[] = {
        {"plain", false, "0", true, nullptr},
        {"hidden", false, "1", false, "\"hidden\" is not available from console\n"},
        {"hidden", true, "0", true, nullptr},
        {"cheat", false, "0", false, "\"cheat\" is cheat protected\n"},
        {"cheat", false, "1", true, nullptr},
        {"cheat", true, "0", true, nullptr},
        {"both", false, "1", false, "\"both\" is not available from console\n"},
        {"both", true, "0", true, nullptr},
    };
    for (const Case &c : cases) {
        Cvar_ForceSet("com_cheats", c.cheats);
        recCalls.clear();
        // Preset to the wrong answer, so a value left over from an earlier case cannot pass for
        // the handler's own.
        flagSeen = !c.trusted;
        std::string out = Run(std::string(c.command) + "\n", c.trusted);
        EXPECT_EQ(recCalls.size(), c.runs ? 1u : 0u) << c.command << " trusted " << c.trusted;
        if (c.runs) {
            EXPECT_EQ(flagSeen, c.trusted) << c.command;
        }
        // Without a message the output has to be exactly empty, which is stricter than in
        // Splitting.
        if (c.message)
            EXPECT_TRUE(Contains(out, c.message)) << out;
        else
            EXPECT_EQ(out, "") << c.command;
        EXPECT_FALSE(Cmd_IsExecutingFromCbuf2());
    }
}

// Lookup by name is exact in case, while completion ignores case. A second registration of a name
// returns nullptr and changes nothing.
TEST_F(CmdFixture, RegistryAndCompletion)
{
    Command *alpha = Cmd_Register("cmdalpha", Rec_f, 0);
    Command *beta = Cmd_Register("cmdbeta", Rec_f, CMD_CHEAT);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(Cmd_Find("cmdbeta"), beta);
    EXPECT_EQ(Cmd_Find("CMDBETA"), nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(Cmd_Register("cmdalpha", Flagged_f, 0), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Cannot register command \"cmdalpha\", already defined\n");
    // Still the first handler, not the Flagged_f of the refused call.
    EXPECT_EQ(Cmd_Find("cmdalpha")->handler, (CommandHandler)Rec_f);

    // List order: cmdbeta, cmdalpha, rec (newest first).
    struct Case {
        const char *text;
        const char *found; // nullptr: none
        // Completion edits the caller's text. White space at the end asks for the command after
        // the named one and is cut off: "cmdbeta " finds cmdalpha and leaves "cmdbeta". When there
        // is no next command the text keeps its space.
        const char *textAfter;
    } cases[] = {
        {"cmd", "cmdbeta", "cmd"},
        {"CMDA", "cmdalpha", "CMDA"},
        {"cmdbeta ", "cmdalpha", "cmdbeta"},
        {"CmdAlpha\t", "rec", "CmdAlpha"},
        {"rec ", nullptr, "rec "}, // the oldest has no next
        {"zz", nullptr, "zz"},
        {"", nullptr, ""},
    };
    for (const Case &c : cases) {
        // A writable copy, since the literal in the table must not be modified.
        char text[64];
        snprintf(text, sizeof(text), "%s", c.text);
        Command *cmd = Cmd_Complete(text);
        EXPECT_STREQ(cmd ? cmd->name : nullptr, c.found) << c.text;
        EXPECT_STREQ(text, c.textAfter) << c.text;
    }
    EXPECT_EQ(Cmd_Complete(nullptr), nullptr);
}

// Takes the first list by value and extends that copy, so the lists passed in stay as they were.
static Strings Cat(Strings a, const Strings &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In both buffers a script only joins the queue; it does not run inside the exec command. That is
// why "rec after" comes before the lines of the file.
TEST_F(CmdFixture, Exec)
{
    Cmd_Register("exec", Cmd_Exec_f, 0);
    // Shows which buffer the lines of a script run from: the same hidden.cfg is refused when
    // executed from Cbuf and runs from Cbuf2.
    Cmd_Register("hidden", Flagged_f, CMD_NOCONSOLE);
    WriteFile(GamePath("two.cfg"), "rec file1\nrec file2"); // no newline at the end
    WriteFile(GamePath("hidden.cfg"), "hidden\n");
    // Runs itself: stopped after CMD_MAX_EXEC scripts in the pass, with a message.
    WriteFile(GamePath("loop.cfg"), "rec loop\nexec loop.cfg\n");

    struct Case {
        std::string text;
        bool trusted;
        Strings calls;
        const char *message;
    } cases[] = {
        // The file goes behind what waits; its last line does not run into the next text.
        {"exec two.cfg;rec after\n", false, {"rec|after", "rec|file1", "rec|file2"}, "Execing two.cfg\n"},
        {"exec two.cfg;exec two.cfg\n", true, {"rec|file1", "rec|file2", "rec|file1", "rec|file2"}, nullptr},
        {"exec hidden.cfg\n", false, {}, "\"hidden\" is not available from console\n"},
        {"exec hidden.cfg\n", true, {"ran"}, nullptr},
        {"exec missing.cfg;rec z\n", false, {"rec|z"}, "Couldn't exec missing.cfg\n"},
        {"exec\n", false, {}, "exec <filename> - execute a script file\n"},
        {"exec loop.cfg;rec after\n", false, Cat({"rec|after"}, Strings(CMD_MAX_EXEC, "rec|loop")),
         "exec loop.cfg: more than 64 scripts in one pass, stopped\n"},
        {"exec loop.cfg\n", true, Strings(CMD_MAX_EXEC, "rec|loop"), "more than 64 scripts in one pass"},
        // The count is per pass: the next pass may exec as many again.
        {"exec two.cfg\n", false, {"rec|file1", "rec|file2"}, "Execing two.cfg\n"},
    };
    for (const Case &c : cases) {
        recCalls.clear();
        std::string out = Run(c.text, c.trusted);
        // For loop.cfg the typed exec loads the first script and each copy records one call before
        // asking for the next. CMD_MAX_EXEC scripts therefore give that many calls, and the
        // request after them is the one refused.
        EXPECT_EQ(recCalls, c.calls) << c.text;
        if (c.message) {
            EXPECT_TRUE(Contains(out, c.message)) << c.text << "\n" << out;
        }
    }
}

// A script may exceed CBUF_SIZE although added text may not: the buffer grows for it and returns
// to its fixed bound when it has run empty.
TEST_F(CmdFixture, ExecOfFileLargerThanBuffer)
{
    Cmd_Register("exec", Cmd_Exec_f, 0);
    std::string text;
    const int lines = 5000; // about 45 KB, more than five buffers
    for (int i = 0; i < lines; i++)
        text += "rec " + std::to_string(i) + "\n";
    WriteFile(GamePath("big.cfg"), text);
    for (bool trusted : {false, true}) {
        recCalls.clear();
        std::string out = Run("exec big.cfg;rec first\n", trusted);
        // One more than the file's lines, for "rec first". That one was already waiting and takes
        // index 0, so line i of the file is found at i + 1.
        ASSERT_EQ(recCalls.size(), (size_t)lines + 1) << out.substr(0, 300);
        EXPECT_EQ(recCalls[0], "rec|first");
        for (int i = 0; i < lines; i++)
            ASSERT_EQ(recCalls[i + 1], "rec|" + std::to_string(i));
        EXPECT_FALSE(Contains(out, "overflow")) << out.substr(0, 300);
        // Back to its fixed bound once empty.
        std::string full(CBUF_SIZE, 'x');
        out = Run(full, trusted);
        EXPECT_TRUE(Contains(out, trusted ? "Cbuf2_AddText: overflow\n" : "Cbuf_AddText: overflow\n"));
    }
}

// While a large script holds the grown buffer, typed lines and bindings still go in.
static void TypeNow_f()
{
    (Cmd_IsExecutingFromCbuf2() ? Cbuf2_AddText : Cbuf_AddText)("rec typed\n");
}

// The first line of the script adds text while about 16 KB still wait behind it, more than the
// fixed bound. The addition must be accepted and queued last.
TEST_F(CmdFixture, GrownBufferTakesMoreText)
{
    Cmd_Register("exec", Cmd_Exec_f, 0);
    Cmd_Register("type_now", TypeNow_f, 0);
    std::string text = "type_now\n";
    for (int i = 0; i < 2000; i++) // about 16 KB behind the first line
        text += "rec " + std::to_string(i) + "\n";
    WriteFile(GamePath("big.cfg"), text);
    for (bool trusted : {false, true}) {
        recCalls.clear();
        std::string out = Run("exec big.cfg\n", trusted);
        EXPECT_FALSE(Contains(out, "overflow")) << out.substr(0, 300);
        // 2000 numbered lines and the typed one; type_now itself records nothing.
        ASSERT_EQ(recCalls.size(), 2001u);
        EXPECT_EQ(recCalls.back(), "rec|typed");
    }
}

// A quit asked for from outside (a signal) ends a pass between two commands.
static void AskQuit_f()
{
    // Records nothing itself, so the lists checked below hold only the commands that ran before
    // the request.
    Sys_RequestQuit();
}

// The child's exit code tells what went wrong: 2 means the first pass went on after the request, 3
// means a later pass still ran something. The parent's recCalls and quit state are untouched.
TEST_F(CmdFixture, PendingQuitEndsThePass)
{
    // In a child process: the request cannot be taken back.
    EXPECT_EXIT(
        {
            Cmd_Register("ask_quit", AskQuit_f, 0);
            testing::internal::CaptureStdout();
            Cbuf_AddText("rec a;ask_quit;rec b\nrec c\n");
            Cbuf_Execute();
            if (recCalls != Strings{"rec|a"})
                exit(2);
            // The request stays: no later pass of either buffer runs a command.
            Cbuf2_AddText("rec d\n");
            Cbuf2_Execute();
            Cbuf_Execute();
            exit(recCalls == Strings{"rec|a"} ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// Both calls only format and queue: the plain one into Cbuf, the protected one into Cbuf2. Running
// Cbuf2 first leaves the plain command waiting although it was queued earlier.
TEST_F(CmdFixture, ServerCommands)
{
    Cmd_ServerCommand_f("rec %s %d\n", "typed", 7);
    Cmd_ServerCommandProtected_f("rec %s\n", "trusted");
    Run("", true);
    EXPECT_EQ(recCalls, (Strings{"rec|trusted"}));
    Run("");
    EXPECT_EQ(recCalls, (Strings{"rec|trusted", "rec|typed|7"}));

    // Formatting is bounded to 4096 bytes: the cut text is still appended.
    recCalls.clear();
    // Even cut to the formatting bound the text is longer than one command may be, so the warning
    // from execution proves that it reached the buffer.
    std::string longText(5000, 'y');
    Cmd_ServerCommand_f("rec %s", longText.c_str());
    std::string out = Run("");
    EXPECT_TRUE(recCalls.empty());
    EXPECT_TRUE(Contains(out, "Cbuf_Execute: command too large\n"));
}

TEST(CmdFatal, NullFormatsAndErrorCommand)
{
    struct Case {
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*run)();
        const char *message;
    } cases[] = {
        {[] { Cmd_ServerCommand_f(nullptr); }, "Cmd_ServerCommand_f: NULL fmt"},
        {[] { Cmd_ServerCommandProtected_f(nullptr); }, "Cmd_ServerCommandProtected_f: NULL fmt"},
        {[] {
             // These cases run without the fixture, so the child has to set up the registry and
             // the commands itself before it can use "error".
             Cmd_Init();
             Com_InitCommands();
             // The text has to come out with its percent signs intact, which shows that it is not
             // used as a format.
             Cbuf_AddText("error \"bad %s %d\"\n");
             Cbuf_Execute();
         },
         "bad %s %d"},
        {[] {
             Cmd_Init();
             Com_InitCommands();
             Cbuf_AddText("error\n");
             Cbuf_Execute();
         },
         "User-generated error"},
    };
    // Each case ends its process, so it runs in a child. The message is matched as a regular
    // expression against what the child wrote to stderr.
    for (const Case &c : cases)
        EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
}

TEST_F(CmdFixture, CommonCommandsAndVariables)
{
    testing::internal::CaptureStdout();
    Com_InitCommands();
    testing::internal::GetCapturedStdout();

    struct CommandCase {
        const char *name;
        int flags;
    } commands[] = {
        {"quit", 0},      {"path", 0},   {"error", 0},      {"echo", 0},        {"exec", 0},
        {"cmdlist", 0},   {"cvarlist", 0}, {"msglist", 0},  {"version", 0},     {"pause", 0},
        {"vid_restart", 0}, {"toggle", 0}, {"toggle2", 0},  {"in_restart", 0},  {"s_restart", 0},
        {"quennet", CMD_CHEAT}, {"lua", CMD_CHEAT}, {"wait", 0}, {"bind", 0}, {"unbind", 0},
        {"unbindall", 0}, {"bindlist", 0}, {"startmovie", 0}, {"endmovie", 0},
    };
    for (const CommandCase &c : commands) {
        Command *cmd = Cmd_Find(c.name);
        // Must hold before the flags are read through the pointer.
        ASSERT_NE(cmd, nullptr) << c.name;
        EXPECT_EQ(cmd->flags, c.flags) << c.name;
    }

    struct VariableCase {
        const char *name;
        const char *value;
        // Compared for equality, so a missing bit and an extra bit both fail; 0x03 stands for the
        // bits 0x01 and 0x02 together.
        int flags;
    } variables[] = {
        {"r_winClassName", "", 0x08},   {"r_hwnd", "0", 0x08},          {"com_cheats", "0", 0x02},
        {"com_firstRun", "1", 0x01},    {"com_maxfps", "120", 0x01},    {"com_syscon", "1", 0x05},
        {"com_timeScale", "1", 0x04},   {"com_disableAltTab", "1", 0x01}, {"com_saveSnapshots", "1", 0x01},
        {"com_autosave", "1", 0x01},    {"com_modname", "base", 0x08},  {"in_mouse", "1", 0x01},
        {"in_showCursor", "0", 0},      {"in_joystick", "1", 0x01},     {"in_joyBallScale", "0.02", 0x01},
        {"in_joyThreshold", "0.15", 0x01}, {"r_displayBpp", "32", 0x03}, {"r_displayHeight", "600", 0x03},
        {"r_displayWidth", "800", 0x03}, {"r_fullscreen", "0", 0x03},   {"sv_maxvelocity", "2000", 0x01},
        {"sv_stopspeed", "0.1", 0x01},  {"sv_gravity", "800", 0x01},    {"sv_friction", "4", 0x01},
    };
    for (const VariableCase &c : variables) {
        Cvar *v = Cvar_Find(c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_STREQ(v->string, c.value) << c.name;
        EXPECT_EQ(v->flags, c.flags) << c.name;
    }
}

TEST_F(CmdFixture, ModNameFromCommandLine)
{
    // Writable arrays, because argv holds pointers to non-const characters.
    char arg0[] = "-game", arg1[] = "mymod";
    char *argv[] = {arg0, arg1};
    // Has to be in place before Com_InitCommands, which is where the name replaces the default
    // "base".
    gv.argc = 2;
    gv.argv = argv;
    testing::internal::CaptureStdout();
    Com_InitCommands();
    testing::internal::GetCapturedStdout();
    std::string out = Run("com_modname other\ncom_modname\n");
    // Undone before the checks, as argv points to locals that end with this test.
    gv.argc = 0;
    gv.argv = nullptr;
    EXPECT_TRUE(Contains(out, "\"com_modname\" is read only\n")) << out;
    EXPECT_TRUE(Contains(out, "\"com_modname\" is: \"mymod\" \n")) << out;
}

TEST_F(CmdFixture, TextCommands)
{
    testing::internal::CaptureStdout();
    Com_InitCommands();
    Cmd_Register("qzz", Rec_f, 0);
    testing::internal::GetCapturedStdout();
    struct Case {
        const char *text;
        // Arguments are joined again with single spaces, so runs of blanks collapse, quotes vanish
        // and "a:b" comes out as "a : b".
        const char *output; // exactly
    } cases[] = {
        {"echo a;echo b\n", "a\nb\n"},
        {"echo\n", "\n"},
        {"echo  x   y \n", "x y\n"},
        {"echo a:b \"c;d\"\n", "a : b c;d\n"},
        {"echo %s %d %n\n", "%s %d %n\n"}, // text, never a format
        {"version\n", "Dravikon version 1.0\nEngine build Jan 16 2009 20:25:22\n"},
        {"cmdlist q\n",
         "----------------------------------\n\"qzz\"\n\"quennet\"\n\"quit\"\n"
         "----------------------------------\n3 command(s) beginning with \"q\"\n"},
        {"cmdlist Q\n",
         "----------------------------------\n----------------------------------\n"
         "0 command(s) beginning with \"Q\"\n"},
        {"toggle\n", "usage: toggle <variable>\n"},
        {"toggle2 a b\n", "usage: toggle <variable>\n"},
        {"lua x\n", "\"lua\" is cheat protected\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Run(c.text), c.output) << c.text;

    // All of them, newest first, and their count.
    std::string out = Run("cmdlist\n");
    // rfind with position 0 tests for a prefix: the command registered last heads the list.
    EXPECT_EQ(out.rfind("----------------------------------\n\"qzz\"\n", 0), 0u) << out;
    EXPECT_TRUE(Contains(out, "\"quit\"\n\"rec\"\n----------------------------------\n")) << out;
    // Counts the lines that begin with a quote, one for each listed name, and compares that with
    // the printed total, so the test does not depend on how many commands exist.
    size_t listed = 0;
    for (size_t p = out.find("\n\""); p != std::string::npos; p = out.find("\n\"", p + 1))
        listed++;
    EXPECT_TRUE(Contains(out, "\n" + std::to_string(listed) + " command(s)\n")) << out;

    // With cheats allowed (or from Cbuf2) the cheat-protected command runs.
    EXPECT_EQ(Run("lua\n", true), "lua <text> - execute Lua code (this = local player)\n");
    // Running Lua text needs the virtual machine, which is started only for this one check; its
    // own start and stop messages are discarded.
    testing::internal::CaptureStdout();
    VM_Init();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Run("lua \"ConPrint(tostring(this) .. ' hi')\"\n", true), "Local player not found (this = nil)\nnil hi\n");
    testing::internal::CaptureStdout();
    VM_Shutdown();
    testing::internal::GetCapturedStdout();
}

// Pausing works only from FOCUS_GAME and saves that focus. Resuming takes the saved focus back and
// resets the saved one to FOCUS_GAME. In the other two states the command changes nothing and
// prints nothing.
TEST_F(CmdFixture, Pause)
{
    testing::internal::CaptureStdout();
    Com_InitCommands();
    testing::internal::GetCapturedStdout();
    struct Case {
        int focus, saved;
        int focusAfter, savedAfter;
        const char *output;
    } cases[] = {
        {FOCUS_GAME, FOCUS_UI, FOCUS_PAUSED, FOCUS_GAME, "Game paused\n"},
        {FOCUS_PAUSED, FOCUS_GAME_PARTIAL, FOCUS_GAME_PARTIAL, FOCUS_GAME, "Game resumed\n"},
        {FOCUS_UI, FOCUS_GAME, FOCUS_UI, FOCUS_GAME, ""},
        {FOCUS_GAME_PARTIAL, FOCUS_PAUSED, FOCUS_GAME_PARTIAL, FOCUS_PAUSED, ""},
    };
    for (const Case &c : cases) {
        // Both values are set afresh, so no case depends on the one before.
        gv.focus = c.focus;
        gv.savedFocus = c.saved;
        EXPECT_EQ(Run("pause\n"), c.output) << c.focus;
        EXPECT_EQ(gv.focus, c.focusAfter) << c.focus;
        EXPECT_EQ(gv.savedFocus, c.savedAfter) << c.focus;
    }
    // The focus is global and would otherwise stay at the last case's value.
    gv.focus = gv.savedFocus = FOCUS_GAME;
}
