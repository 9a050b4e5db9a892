// The script function table: bit helpers, the bridges to the engine services and to the game
// library's slots (recorded), empty slots, nil texts, the timer and the flags namespace's forms.
#include "host.h"
#include "local.h"
#include "rendererapi.h"
#include "vm_fixture.h"
#include "worlddesc.h"
#include <cstdarg>
#include <functional>

// Runs script functions and compares both the value they return and the calls they make into the
// engine's function tables. The Rec functions stand in for the game library and the renderer, each
// adding one line of text to gameCalls; Record puts them into the slots. Check clears that list,
// evaluates an expression through Eval and compares result and calls. SetUp supplies three actors
// for the searches, and tests that skip Record see empty slots.
static std::string Fmt(const char *fmt, ...)
{
    // Longer text is cut to 511 characters plus the terminating zero.
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    return text;
}

// Gives the number a script would use: index 0 is actor 1, and 0 stands for no actor, so recorded
// calls can be read against actor(n).
static int Num(const Edict *e)
{
    return e ? e->index + 1 : 0;
}

static void RecDatalink(const char *t, float v, int c)
{
    gameCalls.push_back(Fmt("datalink %s %g %d", t, v, c));
}
static void RecShowMessage(const char *t, float a, float b, float c, float d, int e)
{
    gameCalls.push_back(Fmt("show %s %g %g %g %g %d", t, a, b, c, d, e));
}
static void RecRecalc()
{
    gameCalls.push_back("recalc");
}
static void RecNotify(const char *t)
{
    gameCalls.push_back(Fmt("notify %s", t));
}
static void RecXp(int n)
{
    gameCalls.push_back(Fmt("xp %d", n));
}
// The answer goes out through r, not as a return value. Ten times the input lets a test tell it
// from the argument: trait 4 gives 40.
static void RecTrait(int t, int *r)
{
    gameCalls.push_back(Fmt("trait %d", t));
    *r = t * 10;
}
static void RecAbility(int a, int *r)
{
    gameCalls.push_back(Fmt("ability %d", a));
    *r = a + 1;
}
// The fixed 7 shows in a script result only if this slot was really called; a null actor must give
// 0 instead.
static int RecKills(Edict *e, int n)
{
    gameCalls.push_back(Fmt("kills %d %d", Num(e), n));
    return 7;
}
static void RecRemove(Edict *e)
{
    gameCalls.push_back(Fmt("remove %d", Num(e)));
}
static void RecKeyValue(Edict *e, KeyValueData *kv)
{
    gameCalls.push_back(Fmt("kv %d %s=%s", Num(e), kv->key, kv->value));
    // Only the key "known" counts as handled, and this flag is what DispatchKeyValue returns to
    // the script.
    kv->handled = !strcmp(kv->key, "known");
}
static void RecUse(Edict *e, Edict *activator, Edict *caller, int useType)
{
    gameCalls.push_back(Fmt("use %d %d %d %d", Num(e), Num(activator), Num(caller), useType));
}
static void RecFade(float r, float g, float b, float a, float duration, float hold, bool fadeIn)
{
    // Colours are rounded to three decimals so that fractions such as 51/255 compare exactly as
    // text.
    gameCalls.push_back(Fmt("fade %.3f %.3f %.3f %.3f %g %g %d", r, g, b, a, duration, hold, fadeIn));
}
static void Rec_f()
{
    std::string call = "cmd";
    // Argument 0 is the command's own name, so the copy starts at 1.
    for (int i = 1; i < Cmd_ArgCount(); i++)
        call += std::string(" ") + Cmd_Arg(i);
    gameCalls.push_back(call);
}

class VmFunctions : public VmFixture {
  protected:
    void SetUp() override
    {
        // The base comes first because it starts the edict system that ED_Alloc needs. Allocation
        // order fixes the numbers: 1 is the player, named "door" and standing at x = 100; 2 is a
        // Monster without a target name; 3 is a Monster also named "door", with target "t1". The
        // searches below rely on this.
        VmFixture::SetUp();
        Edict *player = ED_Alloc();
        player->classname = Mem_CopyString("Player");
        player->targetname = Mem_CopyString("door");
        player->origin[0] = 100;
        Edict *monster = ED_Alloc();
        monster->classname = Mem_CopyString("Monster");
        Edict *door = ED_Alloc();
        door->classname = Mem_CopyString("Monster");
        door->targetname = Mem_CopyString("door");
        door->target = Mem_CopyString("t1");
        Cmd_Register("rec", Rec_f, 0);
    }
    void TearDown() override
    {
        // The base resets gameExports but not rendererExports, so a recorder left here would stay
        // for later tests.
        memset(&rendererExports, 0, sizeof(rendererExports));
        Engine_FreeVegetation();
        LOCAL_Shutdown();
        VmFixture::TearDown();
    }
    void Record()
    {
        // The base SetUp zeroes this table, so a test has to call Record itself before it expects
        // calls.
        gameExports.pfnStartDatalinkTransmission = RecDatalink;
        gameExports.pfnShowMessage = RecShowMessage;
        gameExports.pfnRecalcPlayerTraits = RecRecalc;
        gameExports.pfnNotifyMessage = RecNotify;
        gameExports.pfnAddExperiencePoints = RecXp;
        gameExports.pfnQueryPlayerTrait = RecTrait;
        gameExports.pfnQueryPlayerAbility = RecAbility;
        gameExports.pfnQueryAbilityKillStats = RecKills;
        gameExports.pfnRemoveActor = RecRemove;
        gameExports.pfnKeyValue = RecKeyValue;
        gameExports.pfnUse = RecUse;
        rendererExports.RE_SetFade = RecFade;
    }

    struct Case {
        const char *expr;     // evaluated and printed
        const char *expected; // its text
        std::vector<std::string> calls;
    };
    void Check(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            // Cleared for each case, so the calls compared belong to this expression alone.
            gameCalls.clear();
            // The added parentheses force exactly one value. A function that returns nothing then
            // gives nil, where a bare tostring call would get no argument and raise an error.
            EXPECT_EQ(Eval(std::string("(") + c.expr + ")"), c.expected) << c.expr;
            EXPECT_EQ(gameCalls, c.calls) << c.expr;
        }
    }
};

TEST_F(VmFunctions, BitHelpersTruncateTheirNumbers)
{
    // Numbers are truncated before the bits are combined: 7.9 and 2.2 become 7 and 2, leaving 5.
    // Results are signed 32-bit, so setting all the bits of 4294967295 gives -1, while 2147483648
    // as a mask still selects the top bit of -1.
    Check({
        {"SetBits(5, 2)", "7", {}},
        {"ClearBits(7, 2)", "5", {}},
        {"CheckBits(5, 2)", "false", {}},
        {"CheckBits(5, 4)", "true", {}},
        {"SetBits(2.9, 1)", "3", {}},
        {"ClearBits(7.9, 2.2)", "5", {}},
        {"CheckBits(-1, 2147483648)", "true", {}},
        {"SetBits(0, 4294967295)", "-1", {}},
    });
}

TEST_F(VmFunctions, BridgesForwardToTheGameLibrary)
{
    Record();
    // The text mixes signs on purpose: 25.8 is cut to 25 and replaces "%d", "%s" stays as written,
    // and "%%" comes out as a single "%".
    LOCAL_Alloc("MSG_AddExperiencePoints", "+%d XP (%s) 100%%");
    // FireTargets uses actors 1 and 3, which share the name "door", and returns 2, the number it
    // used; a missing caller is recorded as 0. ScreenFade divides colours and alpha by 255, so 51
    // becomes 0.200 and 128 becomes 0.502, and its last argument reaches the slot as true for 3
    // and false for 2. Calls on a null actor never reach the slot.
    Check({
        {"StartDatalinkTransmission('hello', 2.5, 3.9)", "nil", {"datalink hello 2.5 3"}},
        {"ShowMessage('m', 1, 2.5, 3, 4, 5.7)", "nil", {"show m 1 2.5 3 4 5"}},
        {"RecalcPlayerTraits()", "nil", {"recalc"}},
        {"NotifyMessage(nil)", "nil", {"notify "}},
        // the localised text is no format: its other "%" stay as they are
        {"AddExperiencePoints(25.8)", "nil", {"xp 25", "notify +25 XP (%s) 100%"}},
        {"QueryPlayerTrait(4)", "40", {"trait 4"}},
        {"QueryPlayerAbility(2.5)", "3", {"ability 2"}},
        {"QueryAbilityKillStats(actor(2), 3)", "7", {"kills 2 3"}},
        {"QueryAbilityKillStats(actor(), 3)", "0", {}},
        {"RemoveActor(actor(3))", "nil", {"remove 3"}},
        {"RemoveActor(actor(0))", "nil", {}},
        {"DispatchKeyValue('k', 2.5, actor(1))", "false", {"kv 1 k=2.500000"}},
        {"DispatchKeyValue('known', 'v', actor(2))", "true", {"kv 2 known=v"}},
        {"DispatchKeyValue('known', 'v', actor())", "false", {}},
        {"FireTargets('door', actor(2), actor(), 4)", "2", {"use 1 2 0 4", "use 3 2 0 4"}},
        {"ScreenFade(255, 0, 51, 255, 2, 0.5, 3)", "nil", {"fade 1.000 0.000 0.200 1.000 2 0.5 1"}},
        {"ScreenFade(0, 0, 0, 128, 1, 0, 2)", "nil", {"fade 0.000 0.000 0.000 0.502 1 0 0"}},
    });
}

TEST_F(VmFunctions, EmptySlotsDoNothingAndQueriesGiveZero)
{
    // Record is not called here, so the slots are null. Two actors match "door", yet FireTargets
    // returns 0 because there is no slot to call.
    Check({
        {"QueryPlayerTrait(4)", "0", {}},
        {"QueryPlayerAbility(4)", "0", {}},
        {"QueryAbilityKillStats(actor(1), 1)", "0", {}},
        {"DispatchKeyValue('known', 'v', actor(1))", "false", {}},
        {"FireTargets('door', actor(), actor(), 0)", "0", {}},
        {"ShowMessage('m', 1, 2, 3, 4, 5)", "nil", {}},
        {"ScreenFade(1, 2, 3, 4, 5, 6, 7)", "nil", {}},
        {"AddExperiencePoints(3)", "nil", {}},
    });
}

TEST_F(VmFunctions, EngineServices)
{
    // A search starts after the actor it is given, and a null actor means from the beginning:
    // after 2 comes 3, and after 3 a null actor. The sphere around x = 90 with radius 20 holds
    // only the player, 10 units away; the other two stand at the origin, 90 away.
    Check({
        {"FindActorByClassName(actor(), 'Monster')", "(actor[2]: classname=\"Monster\")", {}},
        {"FindActorByClassName(actor(2), 'Monster')",
         "(actor[3]: classname=\"Monster\", targetname=\"door\")",
         {}},
        {"IsNull(FindActorByClassName(actor(3), 'Monster'))", "true", {}},
        {"FindActorByTargetName(actor(1), 'door')", "(actor[3]: classname=\"Monster\", targetname=\"door\")", {}},
        {"FindActorByTarget(actor(), 't1')", "(actor[3]: classname=\"Monster\", targetname=\"door\")", {}},
        {"FindActorInSphere(actor(), vector(90, 0, 0), 20)",
         "(actor[1]: classname=\"Player\", targetname=\"door\")",
         {}},
        {"VectorAngles(vector(0, 1, 0))", "(-0,0,90)", {}},
        {"VectorAngles(vector(0, 0, 1))", "(-90,0,0)", {}},
    });
    // ConPrint of nil prints an empty line; ConsoleCommand runs with the next buffer execution.
    EXPECT_EQ(Run("ConPrint(nil) ConPrint('a %s b')"), "\na %s b\n");
    Run("ConsoleCommand('rec one two') ConsoleCommand(nil)");
    // Nothing has run yet, as ConsoleCommand only queues its text. After Cbuf_Execute there is a
    // single call, so the nil command adds none.
    EXPECT_TRUE(gameCalls.empty());
    Cbuf_Execute();
    EXPECT_EQ(gameCalls, std::vector<std::string>{"cmd one two"});

    // New entries go to the head of the list, so the sprite added last is found first. A sprite
    // has no model, and its frame count of 4.5 is cut to 4.
    Run("AddVegetationModel('fern', 'models/fern', 'tex/fern', '') AddVegetationSprite('grass', 'tex/grass', 4.5)");
    ASSERT_NE(worldDesc.vegetation, nullptr);
    EXPECT_STREQ(worldDesc.vegetation->name, "grass");
    EXPECT_EQ(worldDesc.vegetation->model, nullptr);
    EXPECT_EQ(worldDesc.vegetation->frames, 4);
    ASSERT_NE(worldDesc.vegetation->next, nullptr);
    EXPECT_STREQ(worldDesc.vegetation->next->model, "models/fern");
    EXPECT_EQ(worldDesc.vegetation->next->texture2, nullptr);
}

TEST_F(VmFunctions, SetTimerFallsBackToTimer)
{
    // Tick is a function and notfn only a number, which separates a name that exists from one that
    // can be called.
    Run("function Tick() end notfn = 3");
    struct Case {
        const char *code, *name, *output;
        float interval;
    };
    const Case cases[] = {
        {"SetTimer('Tick', 0.5)", "Tick", "", 0.5f},
        {"SetTimer(nil, 2)", "Timer", "", 2.0f},
        {"SetTimer('notfn', 3)", "Timer", "VM ERROR: attempt to set undefined function as timer (notfn)\n", 3.0f},
    };
    for (const Case &c : cases) {
        // A marker value: setting a timer must leave the last fire time as it was, so 7 has to
        // survive each case.
        VM_GetTimer()->lastFireTime = 7.0f;
        EXPECT_EQ(Run(c.code), c.output) << c.code;
        EXPECT_STREQ(VM_GetTimer()->name, c.name) << c.code;
        EXPECT_EQ(VM_GetTimer()->interval, c.interval) << c.code;
        EXPECT_EQ(VM_GetTimer()->lastFireTime, 7.0f) << c.code;
    }
    // The name is far longer than a usual function name and is not defined, so it also takes the
    // path that reports the error and falls back.
    std::string longName(400, 'n');
    Run("SetTimer('" + longName + "', 1)");
    EXPECT_EQ(strlen(VM_GetTimer()->name), 5u); // not a function: "Timer"
}

// Each form is chosen by the kinds of its arguments; a string and a number never convert.
TEST_F(VmFunctions, OverloadsPickTheirFormByArgumentKinds)
{
    Run("function F(...) n = select('#', ...) end");
    gv.time = 10;
    // CallFunction only queues. With the time at 10, delays of 2 and 3 give fire times 12 and 13,
    // and the newest call is at the head of the list. A number in second place is the delay; a
    // string there holds the arguments and needs the delay after it.
    Run("CallFunction('F', 2) CallFunction('F', '1, 2', 3)");
    ASSERT_NE(VM_GetDeferredCalls(), nullptr);
    EXPECT_STREQ(VM_GetDeferredCalls()->parms, "1, 2");
    EXPECT_EQ(VM_GetDeferredCalls()->fireTime, 13.0f);
    ASSERT_NE(VM_GetDeferredCalls()->next, nullptr);
    EXPECT_EQ(VM_GetDeferredCalls()->next->parms, nullptr);
    EXPECT_EQ(VM_GetDeferredCalls()->next->fireTime, 12.0f);
    bool ok = true;
    // Lua would normally turn "2" into a number, but here the string selects the form with
    // arguments, which lacks its delay, so the call is refused.
    Run("CallFunction('F', '2')", &ok); // "2" is no delay
    EXPECT_FALSE(ok);
    Run("SetBits('1', 2)", &ok);
    EXPECT_FALSE(ok);
    // flags forms reach the flag store's setters: a missing name is "" and the forms all run
    for (const char *code : {"flags.SetBool('a', true)", "flags.SetBool('a', false, 3)", "flags.SetInteger('b', 5)",
                             "flags.SetInteger('b', 5, 2)", "flags.GetBool(nil)", "flags.GetInteger('b')",
                             "flags.GetExpiration('b')", "flags.RemoveExpired(2)", "flags.RemoveAll()"}) {
        // These check only that a form is found and runs without error; the stored values are not
        // read back.
        Run(code, &ok);
        EXPECT_TRUE(ok) << code;
    }
    Run("flags.SetBool('a', 1)", &ok); // a number is no boolean
    EXPECT_FALSE(ok);
}
