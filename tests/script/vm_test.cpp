// The script VM core: start-up, the loader (debug text and compiled paths), calls by name,
// think calls, console code, the frame's FirstFrame / InitState / deferred calls / timer,
// and the error channel, all on the real Lua state.
#include "vm_fixture.h"

using testutil::InOrder;

// Plain substring search, with no pattern characters.
static bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(VmFixture, InitPrintsItsStepsAndOpensOnlyTheFourLibraries)
{
    // Checks the sequence of the start-up messages in the output the fixture kept from
    // initialisation.
    EXPECT_TRUE(InOrder(initOutput, {"Initializing VM\n", "...opening global state: success\n",
                                     "...configuring base io: success\n", "...loading tables: success\n",
                                     "...binding classes: success\n"}));
    struct Case {
        const char *expr, *expected;
    };
    // The "nil" rows are libraries and functions that scripts must not reach. The later rows are
    // names that newer Lua versions dropped or moved, plus the engine's own flags and actor.
    const Case cases[] = {
        {"type(string)", "table"}, {"type(table)", "table"}, {"type(math)", "table"},
        {"type(io)", "nil"},       {"type(os)", "nil"},       {"type(package)", "nil"},
        {"type(debug)", "nil"},    {"type(require)", "nil"},  {"type(print)", "function"},
        // the 5.1 names scripts were written against
        {"type(unpack)", "function"}, {"type(loadstring)", "function"}, {"type(table.maxn)", "function"},
        {"type(math.log10)", "function"}, {"type(flags)", "table"}, {"type(actor)", "userdata"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}

TEST_F(VmFixture, TextLoadsRefuseBytecodeAndFilesComeThroughTheHook)
{
    // The counter shows how often the file has run, and the returned 'r' shows that the chunk's
    // result reaches the caller.
    Script("inc.lua", "included = (included or 0) + 1\nreturn 'r'\n");
    struct Case {
        const char *expr, *expected;
    };
    // The rows share one Lua state and their order matters. dofile and the called loadfile chunk
    // each run inc.lua once, so included is 2. Asking load for mode 'b' does not lift the ban on
    // bytecode. select(2, ...) picks the message that follows the nil of a failed load.
    const Case cases[] = {
        {"select(2, load(string.dump(function() end)))", "attempt to load a binary chunk (mode is 't')"},
        {"select(2, load(string.dump(function() end), 'x', 'b'))", "attempt to load a binary chunk (mode is 't')"},
        {"select(2, loadstring(string.dump(function() end)))", "attempt to load a binary chunk (mode is 't')"},
        {"load('return 1 + 2')()", "3"},
        {"dofile('inc.lua')", "r"},
        {"loadfile('inc.lua')()", "r"},
        {"included", "2"},
        {"select(2, loadfile('missing.lua'))", "cannot open missing.lua"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}

TEST_F(VmFixture, ExecuteCodeReportsFailuresWithoutStopping)
{
    struct Case {
        const char *code;
        bool ok;
    };
    const Case cases[] = {{"x = 1", true}, {"x = ", false}, {"error('quiet')", false}, {"return 1, 2, 3", true}};
    for (const Case &c : cases) {
        // Starts as the opposite of the expected result, so the check fails if Run leaves it
        // untouched.
        bool ok = !c.ok;
        std::string out = Run(c.code, &ok);
        EXPECT_EQ(ok, c.ok) << c.code;
        // A syntax error and a runtime error give the same console line, which quotes the code and
        // not Lua's own message. Returned values print nothing.
        if (c.ok)
            EXPECT_EQ(out, "") << c.code;
        else
            EXPECT_EQ(out, std::string("VM ERROR: failed to load code for execution (\"") + c.code + "\")\n");
    }
    // The first chunk's x is still 1, so the failures after it neither reset the state nor
    // half-ran their assignment.
    EXPECT_EQ(Eval("x"), "1");
}

TEST_F(VmFixture, LoadScriptRunsTheMainChunkInOneGlobalTable)
{
    // f counts its calls in b, which makes a later call visible from outside.
    Script("one.lua", "a = 1\nfunction f() b = (b or 0) + 1 end\n");
    Script("two.script", "a = 2\nkept = true\n");
    // The dot in the directory name must not be taken for an extension, or ".lua" would not be
    // added to "dir.v2/three".
    testutil::MakeDirs(dir.path + "/base/scripts/dir.v2");
    Script("dir.v2/three.lua", "three = 3\n");
    std::string out;
    ASSERT_TRUE(Load("one", &out));
    EXPECT_EQ(out, "");
    ASSERT_TRUE(Load("two.script"));
    ASSERT_TRUE(Load("dir.v2/three")); // only the last component's dot counts
    EXPECT_EQ(Eval("three"), "3");
    // The second script overwrote a, while f from the first is still there: loading adds to the
    // globals and does not clear them.
    EXPECT_EQ(Eval("a"), "2");
    EXPECT_EQ(Eval("type(f)"), "function");
    EXPECT_TRUE(VM_CallFunction("f", true));
    EXPECT_EQ(Eval("b"), "1");
}

TEST_F(VmFixture, CallFunctionOfAMissingFunctionReportsOnlyWhenAsked)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(VM_CallFunction("Nowhere", false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(VM_CallFunction("Nowhere", true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "VM ERROR: attempt to call an undefined function (Nowhere)\n");
    // A global that exists but is not a function counts as undefined too: the call returns false
    // and does not raise a Lua error.
    Run("notfn = 5");
    EXPECT_FALSE(VM_CallFunction("notfn", false));
}

// A failed load must leave the running level's timer and deferred calls as they were.
TEST_F(VmFixture, FailedLoadsKeepTheTimerAndDeferredCalls)
{
    // The #ifdef is never closed, so this script already fails in preprocessing, while
    // badsyntax.lua gets as far as the Lua compiler.
    Script("badpp.lua", "#ifdef X\nx = 1\n");
    Script("badsyntax.lua", "function (\n");
    struct Case {
        const char *name, *message;
    };
    const Case cases[] = {
        {"missing", ""},
        {"badpp", "VM ERROR: cannot preprocess script \"badpp\"\n"},
        {"badsyntax", "VM ERROR: cannot compile script \"badsyntax\"\n"},
    };
    for (const Case &c : cases) {
        // Sets up fresh state for each round: a timer of 2 seconds and a call 5 seconds ahead. No
        // frame runs in between, so only the load could change them.
        Run("function T() end SetTimer('T', 2) CallFunction('T', 5)");
        std::string out;
        EXPECT_FALSE(Load(c.name, &out)) << c.name;
        EXPECT_EQ(out, c.message);
        EXPECT_STREQ(VM_GetTimer()->name, "T") << c.name;
        EXPECT_EQ(VM_GetTimer()->interval, 2.0f);
        ASSERT_NE(VM_GetDeferredCalls(), nullptr) << c.name;
        EXPECT_STREQ(VM_GetDeferredCalls()->function, "T");
        // Calls pile up otherwise, and the next round could find this round's record and pass
        // wrongly.
        VM_ClearDeferredCalls();
    }
    // A load that succeeds resets both.
    Script("good.lua", "g = 1\n");
    Run("SetTimer('T', 2) CallFunction('T', 5)");
    ASSERT_TRUE(Load("good"));
    // After a good load the timer is back at its defaults, an empty name and an interval of 1, and
    // the queue is empty.
    EXPECT_STREQ(VM_GetTimer()->name, "");
    EXPECT_EQ(VM_GetTimer()->interval, 1.0f);
    EXPECT_EQ(VM_GetDeferredCalls(), nullptr);
}

// Both paths name the chunk "@" + the script name as the caller gave it; Lua shows it without the "@".
TEST_F(VmFixture, DebugTextAndCompiledChunkReportTheSameChunkNameAndLine)
{
    const char *body = "\n\nfunction Boom()\n  error('boom')\nend\n";
    Script("lvl.lua", std::string("-- release\n") + body);
    Script("lvl_dbg.lua", std::string("#define DEBUG\n") + body);
    for (const char *name : {"lvl", "lvl_dbg"}) {
        // The error ends the process, so the call runs in a child. If no error were raised,
        // exit(0) would give the wrong code and the test would fail.
        EXPECT_EXIT(
            {
                testing::internal::CaptureStdout();
                if (VM_LoadScript(name))
                    VM_CallFunction("Boom", true);
                exit(0);
            },
            testing::ExitedWithCode(1), std::string("VM ERROR: ") + name + ":5: boom")
            << name;
    }
    Script("mainerr.lua", "\nlocal t = nil\nx = t.field\n");
    EXPECT_EXIT(
        {
            VM_LoadScript("mainerr");
            exit(0);
        },
        testing::ExitedWithCode(1), "VM ERROR: mainerr:3: attempt to index");
}

TEST_F(VmFixture, ErrorValuesAreShownAsPlainText)
{
    struct Case {
        const char *code, *expected;
    };
    // The expected texts are regular expressions, hence the escaped brackets. The row with percent
    // signs needs the message to be printed as data: used as a format, %s and %n would read
    // arguments that do not exist. Level 0 keeps Lua from adding a position in front.
    const Case cases[] = {
        {"function E() error({}) end", "VM ERROR: \\(error object is not a string\\)"},
        {"function E() error('100% %s %n', 0) end", "VM ERROR: 100% %s %n"},
        {"function E() error(42, 0) end", "VM ERROR: 42"},
    };
    for (const Case &c : cases) {
        Run(c.code);
        EXPECT_EXIT(
            {
                VM_CallFunction("E", true);
                exit(0);
            },
            testing::ExitedWithCode(1), c.expected)
            << c.code;
    }
}

TEST_F(VmFixture, FirstFrameAndInitStateRunOnceThenDeferredCallsAndTimer)
{
    // Each function adds its letter to log, so the text records the order of the calls. D queues
    // one more call when it gets 'b', to test adding to the list while it is being walked.
    Script("frames.lua", "log = ''\n"
                         "function FirstFrame() log = log .. 'F' end\n"
                         "function InitState() log = log .. 'I' CallFunction('D', \"'a'\", 0) "
                         "CallFunction('D', \"'b'\", 0) end\n"
                         "function D(x) log = log .. x if x == 'b' then CallFunction('D', \"'c'\", 0) end end\n"
                         "function T() log = log .. 'T' end\n");
    SetLevelName("frames");
    ASSERT_TRUE(Load("frames"));
    Frame();
    EXPECT_EQ(Eval("log"), "FI"); // delay-0 calls queued by InitState wait
    Frame();
    EXPECT_EQ(Eval("log"), "FIba"); // newest first; "c" queued during the walk waits
    Frame();
    EXPECT_EQ(Eval("log"), "FIbac");

    // This uses the same global log, emptied, so only the timer's letters appear in it.
    Run("log = '' SetTimer('T', 1)");
    struct Step {
        float time;
        const char *log;
    };
    // The last firing was at 0: more than one interval must pass, and a frame fires at most once.
    const Step steps[] = {{1.0f, ""}, {1.5f, "T"}, {2.0f, "T"}, {9.0f, "TT"}, {9.5f, "TT"}, {10.1f, "TTT"}};
    // A firing sets the last time to the frame's own time. Exactly 1 second at 1.0 is not enough,
    // but 1.5 fires. At 9.0 several intervals have passed and one T is added. At 10.1 it is 1.1
    // seconds since 9.0, so it fires again.
    for (const Step &s : steps) {
        gv.time = s.time;
        Frame();
        EXPECT_EQ(Eval("log"), s.log) << s.time;
    }
    // With an interval this small the timer does not fire at all, even after a long gap, so it
    // works as switched off.
    Run("log = '' SetTimer('T', 0.001)");
    gv.time = 100.0f;
    Frame();
    EXPECT_EQ(Eval("log"), "");

    // A new load runs InitState again in its first frame, nothing else; FirstFrame only once
    // the level's started flag is gone (it ran once in this game).
    Run("log = '' SetTimer('T', 1)");
    // Loading also drops the timer set just before. With the time at 200 it would otherwise be
    // long overdue and add a T.
    ASSERT_TRUE(Load("frames"));
    gv.time = 200.0f;
    Frame();
    EXPECT_EQ(Eval("log"), "I");
    // The mark that a level has started is a game flag, so removing all flags makes the next load
    // count as a first start.
    VM_RemoveAll();
    Run("log = ''");
    ASSERT_TRUE(Load("frames"));
    Frame();
    EXPECT_EQ(Eval("log"), "FI");
}

TEST_F(VmFixture, DeferredCallsWaitForTheirTimeAndTakeLongParameterTexts)
{
    // F records the number of arguments and the first one, as "2:1" for the call F(1, 2). The
    // count keeps a call without arguments apart from one that passes nil.
    Run("got = {} function F(...) got[#got + 1] = select('#', ...) .. ':' .. tostring((...)) end");
    Script("lvl.lua", "");
    ASSERT_TRUE(Load("lvl"));
    // Uses up the first frame after the load, in which queued calls are not run.
    Frame(); // FirstFrame / InitState frame
    // A text of 3000 characters, which a small fixed buffer for the call would cut.
    std::string longText = "'" + std::string(3000, 'x') + "'";
    // The second call leaves out the parameter text and gives only the delay. Newest calls run
    // first, so the long text arrives before it although it was queued last.
    Run("CallFunction('F', '1, 2', 0.5) CallFunction('F', 0) CallFunction('F', \"" + longText + "\", 0)");
    gv.time = 0.25f;
    Frame();
    // Two of the three have run. The call with a delay of 0.5 is not due at 0.25 and stays queued.
    EXPECT_EQ(Eval("#got"), "2");
    EXPECT_EQ(Eval("got[1]"), "1:" + longText.substr(1, longText.size() - 2));
    EXPECT_EQ(Eval("got[2]"), "0:nil");
    // A call runs once its time is reached, so exactly 0.5 is enough. The timer differs: it needs
    // more than its interval.
    gv.time = 0.5f;
    Frame();
    EXPECT_EQ(Eval("got[3]"), "2:1");
    EXPECT_EQ(VM_GetDeferredCalls(), nullptr);

    // A missing function still consumes its record.
    Run("CallFunction('Gone', '1', 0)");
    std::string out = Frame();
    EXPECT_EQ(out, "VM ERROR: attempt to call an undefined function (Gone)\n");
    EXPECT_EQ(VM_GetDeferredCalls(), nullptr);
}

TEST_F(VmFixture, DeferredCallWithBrokenParametersStopsWithTheParseError)
{
    Script("lvl.lua", "function F() end\n");
    ASSERT_TRUE(Load("lvl"));
    Frame();
    // The parameters are pasted into a call, and the comma at the end makes it "F(1,);", which Lua
    // cannot parse. The child sends standard output to standard error, because the death test
    // matches only the latter and both messages must be seen in order.
    Run("CallFunction('F', '1,', 0)");
    // The console line comes first, then the stop with the parse error.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            VM_Frame();
            exit(0);
        },
        testing::ExitedWithCode(1),
        "VM ERROR: failed to call function \"F\" with parms \"1,\".*VM ERROR: .*F\\(1,\\);.*unexpected symbol");
}

TEST_F(VmFixture, ThinkCallsPassTheEdictsActor)
{
    Run("seen = '' function Think(a) seen = seen .. tostring(a) end");
    // e1 is the second one allocated, and the actor passed to its think function prints as number
    // 2.
    Edict *e0 = ED_Alloc();
    Edict *e1 = ED_Alloc();
    e1->classname = Mem_CopyString("Monster");
    e1->think = Mem_CopyString("Think");
    testing::internal::CaptureStdout();
    // The think function gets the edict's actor as its argument, and a successful call prints
    // nothing.
    EXPECT_TRUE(VM_CallThink(e1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Eval("seen"), "(actor[2]: classname=\"Monster\")");

    e0->think = Mem_CopyString("NoSuchThink");
    // The second round shows that the missing function is reported again: the first failure
    // neither clears the think name nor silences the message.
    for (int i = 0; i < 2; i++) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(VM_CallThink(e0));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "VM ERROR: attempt to call an undefined function (NoSuchThink)\n");
    }
}

TEST_F(VmFixture, MemoryUsageIsTheStatesKilobytes)
{
    int before = VM_MemoryUsage();
    EXPECT_GT(before, 0);
    // Each element takes several bytes, so 100000 of them add far more than the 500 KB asked for.
    Run("big = {} for i = 1, 100000 do big[i] = i end");
    EXPECT_GT(VM_MemoryUsage(), before + 500);
    Run("big = nil");
    // Clearing the variable only makes the table garbage. The figure falls back only if a
    // collection has run before it is taken.
    EXPECT_LT(VM_MemoryUsage(), before + 100);
    testing::internal::CaptureStdout();
    VM_Shutdown();
    EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), "...closing global state: success\n"));
    // With no state the usage is simply 0, while running a frame or loading a script ends the
    // process.
    EXPECT_EQ(VM_MemoryUsage(), 0);
    EXPECT_EXIT(VM_Frame(), testing::ExitedWithCode(1), "VM_Frame: VM not initialized!");
    EXPECT_EXIT(VM_LoadScript("x"), testing::ExitedWithCode(1), "VM_LoadScript: VM not initialized!");
    testing::internal::CaptureStdout();
    // Starts the VM again, so the test leaves it running as it found it. The start-up messages are
    // captured and dropped.
    VM_Init();
    testing::internal::GetCapturedStdout();
}
