// The script classes vector, cvar, world, globalvars and actor, as scripts see them.
#include "cvars.h"
#include "host.h"
#include "system.h"
#include "vm_fixture.h"

// Runs script code in the VM and checks both sides of each class: the text a script gets back
// through Eval, and the engine's own cvars, level description, globals and edicts. Check compares
// a table of expressions with their text, and Refused takes code that has to fail. Script globals
// set by one Run, such as c, w or a, stay for later calls in the same test, so the order of the
// steps matters. TearDown clears the level description, which the tests write to directly.
class VmClasses : public VmFixture {
  protected:
    void TearDown() override
    {
        // Has to run before the assignment below, which overwrites the string pointers in
        // worldDesc.
        Engine_FreeWorldDesc();
        worldDesc = WorldDesc{};
        VmFixture::TearDown();
    }
    struct Case {
        const char *expr, *expected;
    };
    void Check(const std::vector<Case> &cases)
    {
        for (const Case &c : cases)
            EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
    }
    // Script errors: the code must fail to run.
    void Refused(const std::vector<const char *> &codes)
    {
        for (const char *code : codes) {
            // Starts as true, so a Run that reports nothing counts as a failure here.
            bool ok = true;
            Run(code, &ok);
            EXPECT_FALSE(ok) << code;
        }
    }
};

// A plain number applies to all three components. length2d leaves out z, so (3, 4, 12) gives 5
// where length gives 13. Normalising the zero vector yields (0,0,1) instead of dividing by zero,
// whereas the / operator lets infinities through. Equality follows floating-point rules, so a
// vector with a NaN differs even from its like. Text shows six significant digits.
TEST_F(VmClasses, VectorOperatorsMethodsAndText)
{
    Check({
        {"vector()", "(0,0,0)"},
        {"vector(2.5)", "(2.5,2.5,2.5)"},
        {"vector(1, 2.5, -3)", "(1,2.5,-3)"},
        {"vector(vector(1, 2, 3))", "(1,2,3)"},
        {"vector(1, 2, 3) + 1", "(2,3,4)"},
        {"vector(1, 2, 3) + vector(10, 20, 30)", "(11,22,33)"},
        {"vector(1, 2, 3) - 1", "(0,1,2)"},
        {"vector(1, 2, 3) - vector(3, 2, 1)", "(-2,0,2)"},
        {"vector(1, 2, 3) * 2", "(2,4,6)"},
        {"vector(2, 4, 8) / 4", "(0.5,1,2)"},
        {"vector(1, -2, 3) / 0", "(inf,-inf,inf)"},
        {"vector(1, 2, 3) == vector(1, 2, 3)", "true"},
        {"vector(1, 2, 3) == vector(1, 2, 3.5)", "false"},
        {"vector(0/0, 0, 0) == vector(0/0, 0, 0)", "false"},
        {"vector(1/3, 123456789, 1e-7)", "(0.333333,1.23457e+08,1e-07)"},
        {"vector(3, 4, 12):length()", "13"},
        {"vector(3, 4, 12):length2d()", "5"},
        {"vector(0, 0, 0):normalize()", "(0,0,1)"},
        {"vector(0, 3, 4):normalize()", "(0,0.6,0.8)"},
        {"vector(1, 2, 3):dot(vector(4, -5, 6))", "12"},
        {"vector(1, 0, 0):cross(vector(0, 1, 0))", "(0,0,1)"},
        {"vector(1, 2, 3).y", "2"},
    });
    // Neither normalize nor writing to the copy w may change v, so v must still read (1,2,3)
    // afterwards.
    Run("v = vector(1, 2, 3) n = v:normalize() w = vector(v) w.x = 9");
    Check({{"v", "(1,2,3)"}, {"w", "(9,2,3)"}});
    // The number stands right of the vector only.
    Refused({"x = 1 + vector(1, 2, 3)", "x = 2 * vector(1, 2, 3)", "x = vector(1, 2, 3) * vector(1, 2, 3)",
             "x = vector('1', 2, 3)"});
}

TEST_F(VmClasses, CvarMakesSetsAndReads)
{
    // The rows build on each other: the first makes vm_new with "0", the second sets it to 5, and
    // the third, with no value given, must leave that 5 alone. Numbers are stored as text with six
    // decimals.
    Check({
        {"cvar('vm_new').string", "0"},
        {"cvar('vm_new', '5').string", "5"},
        {"cvar('vm_new').integer", "5"},
        // the number form is bound once: no ambiguous overload
        {"cvar('vm_num', 2.5).string", "2.500000"},
        {"cvar('vm_num', 7).string", "7.000000"},
        {"cvar('vm_num').value", "7"},
    });
    Cvar *var = Cvar_Find("vm_new");
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->flags & CVAR_SCRIPT, CVAR_SCRIPT);

    // Cleared from the engine's side, so that the flag can only come from the script's write that
    // follows.
    var->modified = 0;
    Run("c = cvar('vm_new') c.value = 0.5");
    EXPECT_STREQ(var->string, "0.500000");
    EXPECT_TRUE(var->modified);
    // An integer write drops the fraction, so 7.9 is stored as "7". The script clears the flag
    // first; the later check finds it true again through the writes after it.
    Run("c.modified = false c.integer = 7.9");
    EXPECT_STREQ(var->string, "7");
    Run("c.string = 'text'");
    EXPECT_STREQ(var->string, "text");
    Check({{"c.modified", "true"}, {"c.string", "text"}});

    // Values as long as a typed value may be: a longer one would write a config.cfg line that
    // the next start refuses.
    struct Long {
        // The code runs as given, and then the cvar of this name is looked up; the rows starting
        // with c.string use the c made above.
        const char *code, *name;
        const char *string; // the value afterwards; nullptr: the 767 characters set
        bool warned;
    } longs[] = {
        {"cvar('vm_new', string.rep('x', 767))", "vm_new", nullptr, false},
        {"cvar('vm_new', string.rep('x', 1200))", "vm_new", "BADVALUE", true},
        {"c.string = string.rep('x', 767)", "vm_new", nullptr, false},
        {"c.string = string.rep('y', 768)", "vm_new", "BADVALUE", true},
        {"cvar('vm_fresh', string.rep('z', 1200))", "vm_fresh", "BADVALUE", true},
    };
    // 767 characters are the most that is kept; 768 already turns the value into BADVALUE with a
    // warning. A cvar that is new, like vm_fresh, is still made, with BADVALUE as its value.
    for (const Long &l : longs) {
        std::string out = Run(l.code);
        Cvar *v = Cvar_Find(l.name);
        ASSERT_NE(v, nullptr) << l.code;
        EXPECT_EQ(v->string, l.string ? std::string(l.string) : std::string(767, 'x')) << l.code;
        // The warning has to open the output, not just occur in it. Only 80 characters are shown
        // on failure, as the output may hold the long value.
        EXPECT_EQ(out.find("Invalid cvar value string: ") == 0, l.warned) << l.code << out.substr(0, 80);
    }

    // No name: nothing made, empty reads, writes ignored.
    Run("e = cvar(nil) e.value = 3 e.string = 'x' e.modified = true");
    Check({{"e.modified", "false"}, {"e.value", "0"}, {"e.integer", "0"}, {"e.string", ""}});
}

TEST_F(VmClasses, WorldReadsAndWritesTheLevelDescription)
{
    Check({{"world().defaultLayer", "1"}, {"world().landscape", "nil"}});
    Run("w = world() w.defaultLayer = 3 w.landscape = 'hills' w.skyname = 'dusk' w.skyname = nil "
        "w.luminaryType = 258.7 w.lightAmbient = vector(0.1, 0.2, 0.3) w.height = -1 w.levelType = 2.9");
    // Scripts count layers from 1 and the engine from 0: the 3 written above is stored as 2, and
    // reads back as 3.
    EXPECT_EQ(worldDesc.defaultLayer, 2);
    EXPECT_STREQ(worldDesc.landscape, "hills");
    EXPECT_EQ(worldDesc.skyname, nullptr);
    // 258.7 is cut to 258, of which the low 8 bits remain: 258 - 256 = 2.
    EXPECT_EQ(worldDesc.luminaryType, 2);
    EXPECT_FLOAT_EQ(worldDesc.lightAmbient[1], 0.2f);
    EXPECT_EQ(worldDesc.levelType, 2);
    Check({{"world().defaultLayer", "3"}, {"world().landscape", "hills"}, {"world().lightAmbient", "(0.1,0.2,0.3)"}});
}

TEST_F(VmClasses, GlobalvarsReadTheEngineGlobals)
{
    SetLevelName("demo");
    gv.time = 12.5f;
    gv.frametime = 0.25f;
    gv.maxActors = 3;
    gv.levelMaxs[2] = 64;
    Check({{"globalvars().levelname", "demo"},
           {"globalvars().time", "12.5"},
           {"globalvars().frametime", "0.25"},
           {"globalvars().timeScale", "1"},
           {"globalvars().maxActors", "3"},
           {"globalvars().levelMaxs", "(0,0,64)"}});
    // The tick count is read at each access.
    uint32_t before = Sys_GetTime();
    // The value must lie between two readings of the engine's clock, one before and one after,
    // since it moves on while the script runs.
    long ticks = std::stol(Eval("globalvars().tickCount"));
    EXPECT_GE(ticks, (long)before);
    EXPECT_LE(ticks, (long)Sys_GetTime());
    Refused({"globalvars().time = 3"});
}

TEST_F(VmClasses, ActorNumbersTextAndProperties)
{
    // The first two edicts allocated are actors 1 and 2 to a script; number 0 and negative numbers
    // give a null actor, and 2.7 is cut to 2.
    Edict *e0 = ED_Alloc();
    e0->classname = Mem_CopyString("Player");
    Edict *e1 = ED_Alloc();
    e1->classname = Mem_CopyString("Crate");
    Check({
        {"actor(1)", "(actor[1]: classname=\"Player\")"},
        {"actor()", "(actor[?]: nil)"},
        {"IsNull(actor(0))", "true"},
        {"IsNull(actor(-3))", "true"},
        {"IsNull(actor(2.7))", "false"},
        {"actor(actor(2))", "(actor[2]: classname=\"Crate\")"},
    });
    // An empty targetname still appears in the text, while one never set is left out, as the rows
    // above show.
    Run("a = actor(2) a.targetname = ''");
    EXPECT_EQ(Eval("a"), "(actor[2]: classname=\"Crate\", targetname=\"\")");

    // rendercolor keeps the low 8 bits of each truncated component.
    Run("a.rendercolor = vector(300, 128.9, -1)");
    // 300 - 256 = 44; below, 128.9 is cut to 128, and -1 wraps to 255.
    EXPECT_EQ(e1->rendercolor[0], 44);
    EXPECT_EQ(e1->rendercolor[1], 128);
    EXPECT_EQ(e1->rendercolor[2], 255);
    EXPECT_EQ(Eval("a.rendercolor"), "(44,128,255)");

    struct Prop {
        const char *code, *expr, *expected;
    };
    // Each row writes, then reads back through the script. Whole-number fields cut the fraction
    // and keep what fits: modeltype 257.9 becomes 257 and then 1 in 8 bits, flags 2^32 + 5 becomes
    // 5 in 32 bits. effects holds the full unsigned range, and iuser3 is signed and cuts towards
    // zero, so -7.8 gives -7.
    const Prop props[] = {
        {"a.modeltype = 257.9", "a.modeltype", "1"},
        {"a.effects = 4294967295", "a.effects", "4294967295"},
        {"a.flags = 2^32 + 5", "a.flags", "5"},
        {"a.iuser3 = -7.8", "a.iuser3", "-7"},
        {"a.fuser2 = 0.25", "a.fuser2", "0.25"},
        {"a.vuser4 = vector(1, 2, 3)", "a.vuser4", "(1,2,3)"},
        {"a.szuser1 = 'hello'", "a.szuser1", "hello"},
        {"a.szuser1 = nil", "a.szuser1", "nil"},
        {"a.model = 'models/crate'", "a.model", "models/crate"},
        {"a.origin = vector(5, 6, 7)", "a.origin.y", "6"},
        {"a.owner = actor(1)", "a.owner", "(actor[1]: classname=\"Player\")"},
        {"a.owner = actor()", "IsNull(a.owner)", "true"},
        {"a.think = 'CrateThink'", "a.think", "CrateThink"},
    };
    for (const Prop &p : props) {
        bool ok = false;
        Run(p.code, &ok);
        EXPECT_TRUE(ok) << p.code;
        EXPECT_EQ(Eval(p.expr), p.expected) << p.code;
    }
    EXPECT_STREQ(e1->think, "CrateThink");
    // The actor() row came after the one that set actor 1, and a null actor is stored as a null
    // pointer.
    EXPECT_EQ(e1->owner, nullptr);

    // Each renderfx write restarts the effect's time.
    gv.time = 3;
    Run("a.renderfx = 2");
    EXPECT_EQ(e1->renderfx_start, 3.0f);
    gv.time = 4.5f;
    // Writes the same 2 again: the start time must move from 3 to 4.5 although the value does not
    // change.
    Run("a.renderfx = 2");
    EXPECT_EQ(e1->renderfx_start, 4.5f);
    Refused({"a.classname = 'Other'"});
    EXPECT_STREQ(e1->classname, "Crate");
}

// Reading a field of a null actor gives the empty value of its type: empty text, 0, a zero vector
// or another null actor. Writes run without a script error and leave no trace.
TEST_F(VmClasses, InvalidActorsReadEmptyAndIgnoreWrites)
{
    Check({
        {"actor().classname", ""},
        {"actor().targetname", ""},
        {"actor().health", "0"},
        {"actor().flags", "0"},
        {"actor().origin", "(0,0,0)"},
        {"IsNull(actor().owner)", "true"},
    });
    bool ok = false;
    Run("n = actor() n.health = 5 n.targetname = 'x' n.origin = vector(1, 1, 1) n.owner = actor()", &ok);
    EXPECT_TRUE(ok);
    Check({{"n.health", "0"}, {"n.targetname", ""}});
    // An actor number without an edict stops the program.
    EXPECT_EXIT(
        {
            VM_ExecuteCode("x = actor(5)");
            exit(0);
        },
        testing::ExitedWithCode(1), "VM ERROR: cannot instance actor - bad index");
}
