// Game flags and the script VM's save block, through real files in the test's game directory.
#include "vm_fixture.h"
#include <algorithm>
#include <cmath>

namespace {

// The block as the format gives it, written here independently of the code under test.
struct Bytes {
    // The bytes built so far. A std::string holds zero bytes as well as others, so its size is the
    // exact length of the block.
    std::string s;
    // Appends four bytes, lowest first. The cast to unsigned gives negative values a defined bit
    // pattern to shift: -3 becomes FD FF FF FF.
    Bytes &Long(int32_t v)
    {
        for (int i = 0; i < 4; i++)
            s += char(uint32_t(v) >> (8 * i));
        return *this;
    }
    // Appends the bit pattern of the float, not a rounded number: 1.5 is 0x3FC00000, so the bytes
    // are 00 00 C0 3F.
    Bytes &Float(float f)
    {
        int32_t v;
        memcpy(&v, &f, 4);
        return Long(v);
    }
    // Appends the length and then the characters without a terminator: "F" gives 01 00 00 00 46.
    // An empty text is the same four zero bytes as Long(0), which is also how a call without
    // parameters is stored.
    Bytes &Text(const std::string &t)
    {
        Long((int32_t)t.size());
        s += t;
        return *this;
    }
    // Appends bytes with no length in front, for the timer name of fixed size and for blocks that
    // are cut short on purpose.
    Bytes &Raw(const std::string &t)
    {
        s += t;
        return *this;
    }
};

// Passes blocks through real files and turns the flag and call lists into strings, so that one
// comparison checks the contents, the count and the order of a list.
class VmSaveTest : public VmFixture {
  protected:
    // Where a file opened as a bare name through the FS_ functions lies on disk, so that the test
    // can read or write its bytes directly.
    std::string Path(const char *name) const { return dir.path + "/base/" + name; }

    // The handle is closed before the file is read back, so that everything written has reached
    // it.
    std::string SaveBlock()
    {
        FsFile *f = FS_OpenFile("block.bin", FS_MODE_WRITE_BINARY);
        EXPECT_NE(f, nullptr);
        EXPECT_TRUE(VM_Save(f));
        FS_CloseFile(f);
        return testutil::ReadFile(Path("block.bin"));
    }

    // Returns the verdict of VM_Restore. The file holds nothing but the given bytes, so a block
    // that is too short runs into the end of the file.
    bool RestoreBlock(const std::string &bytes)
    {
        testutil::WriteFile(Path("block.bin"), bytes);
        FsFile *f = FS_OpenFile("block.bin", FS_MODE_READ);
        EXPECT_NE(f, nullptr);
        bool ok = VM_Restore(f);
        FS_CloseFile(f);
        return ok;
    }

    // Each flag as "name=value/expiration", from the head of the list. A new flag goes in at the
    // head, so the newest comes first.
    static std::vector<std::string> FlagList()
    {
        std::vector<std::string> out;
        for (GameFlag *f = VM_GetGameFlags(); f; f = f->next)
            out.push_back(std::string(f->name) + "=" + std::to_string(f->value) + "/" + std::to_string(f->expiration));
        return out;
    }

    // Each call as "function(parms)@time", from the head. Null parameters show as "nil", and %g
    // drops trailing zeros, so 22.5 and 0 print just like that.
    static std::vector<std::string> CallList()
    {
        std::vector<std::string> out;
        for (DeferredCall *c = VM_GetDeferredCalls(); c; c = c->next) {
            char t[32];
            snprintf(t, sizeof(t), "%g", c->fireTime);
            out.push_back(std::string(c->function) + "(" + (c->parms ? c->parms : "nil") + ")@" + t);
        }
        return out;
    }
};

// An expiration of -1 keeps the one the flag has, or gives 0 to a new flag. Another negative
// number on a new flag gives 0 too, as -7 does for "b".
TEST_F(VmSaveTest, FlagsKeepValuesAndExpirations)
{
    struct Op {
        const char *name;
        int value, expiration;
        int gotValue, gotExpiration;
    } ops[] = {
        {"a", 5, -1, 5, 0}, // new, with no expiration: 0
        {"a", 6, -1, 6, 0}, // kept
        {"a", 7, 3, 7, 3},  // set
        {"a", 8, -1, 8, 3}, // kept
        {"a", 9, 0, 9, 0},  // reset
        {"b", -2, -7, -2, 0},
    };
    // The rows work on one list and depend on their order: the fourth keeps the expiration 3 that
    // the third has set.
    for (const Op &op : ops) {
        VM_SetGameFlag(op.name, op.value, op.expiration);
        EXPECT_EQ(VM_GetGameFlag(op.name), op.gotValue) << op.name << " " << op.value;
        EXPECT_EQ(VM_GetGameFlagExpiration(op.name), op.gotExpiration) << op.name << " " << op.value;
    }
    EXPECT_EQ(VM_GetGameFlag("missing"), 0);
    EXPECT_EQ(VM_GetGameFlagExpiration("missing"), 0);

    // Names are one flag when their first 63 characters agree.
    std::string long1 = std::string(63, 'n') + "x", long2 = std::string(63, 'n') + "y";
    // Both names have 64 characters and differ in the last one, so the second call changes the
    // flag that the first has made, and its -1 keeps the expiration 0.
    VM_SetGameFlag(long1.c_str(), 4, 0);
    VM_SetGameFlag(long2.c_str(), 5, -1);
    EXPECT_EQ(VM_GetGameFlag(long1.c_str()), 5);
    EXPECT_EQ(FlagList().size(), 3u);
    // Positions count from the head: the long name was added last and is 0, "b" is 1 and "a" is 2.
    // A missing name gives -1.
    EXPECT_EQ(VM_GetGameFlagPosition(long2.c_str()), 0);
    EXPECT_EQ(VM_GetGameFlagPosition("a"), 2);
    EXPECT_EQ(VM_GetGameFlagPosition("missing"), -1);

    VM_RemoveGameFlag("b");
    VM_RemoveGameFlag("missing");
    // The flag still has the whole name it was made with, the 64th character included, though the
    // later call gave another one.
    EXPECT_EQ(FlagList(), (std::vector<std::string>{long1 + "=5/0", "a=9/0"}));
}

// VM_RemoveExpired(n) takes the flags whose expiration is from 1 to n and returns how many went.
// Expiration 0 means that a flag does not expire, so "f0" outlasts each of these calls.
TEST_F(VmSaveTest, RemoveExpiredTakesOneUpToN)
{
    for (int e : {0, 1, 2, 3, 4})
        VM_SetGameFlag(("f" + std::to_string(e)).c_str(), 1, e);
    EXPECT_EQ(VM_RemoveExpired(0), 0);
    // Takes "f1" and "f2". The later call with 3 finds just "f3" left in its range.
    EXPECT_EQ(VM_RemoveExpired(2), 2);
    EXPECT_EQ(FlagList(), (std::vector<std::string>{"f4=1/4", "f3=1/3", "f0=1/0"}));
    EXPECT_EQ(VM_RemoveExpired(3), 1);
    VM_RemoveAll();
    EXPECT_TRUE(FlagList().empty());
}

// The golden block: times relative to the game time (0 stays 0), the 256-byte timer name,
// the calls and the flags from the head, strings as a length and their bytes.
TEST_F(VmSaveTest, BlockIsWrittenFieldByFieldAndRestoredReversed)
{
    gv.time = 10.0f;
    VMTimer *timer = VM_GetTimer();
    // The whole field of 256 bytes goes into the block, so the bytes after the name must be known
    // for the exact comparison below.
    memset(timer->name, 0, sizeof(timer->name));
    strcpy(timer->name, "T");
    timer->lastFireTime = 8.0f;
    timer->interval = 1.5f;
    // "G" is pushed first and so ends up behind "F", which is the order the block lists them in.
    // Its time 0 must be written as 0, not as 0 - 10.
    VM_PushDeferredCall("G", nullptr, 0.0f);
    VM_PushDeferredCall("F", "1, 'two'", 12.5f);
    VM_SetGameFlag("b", 1, 0);
    VM_SetGameFlag("a", -3, 4);

    std::string name(256, '\0');
    name[0] = 'T';
    Bytes want;
    // At game time 10 the last firing at 8 is stored as 8 - 10 = -2, and the call due at 12.5 as
    // 12.5 - 10 = 2.5. The interval is a duration and stays as it is.
    want.Float(-2.0f).Float(1.5f).Raw(name);
    want.Long(2).Text("F").Text("1, 'two'").Float(2.5f).Text("G").Long(0).Float(0.0f);
    want.Long(2).Text("a").Long(-3).Long(4).Text("b").Long(1).Long(0);
    EXPECT_EQ(SaveBlock(), want.s);

    // Restored at another game time, over other state.
    VM_ClearDeferredCalls();
    // State that the restore has to replace: neither "Old" nor "old" may be left in the lists
    // afterwards.
    VM_PushDeferredCall("Old", nullptr, 1.0f);
    VM_SetGameFlag("old", 1, 0);
    strcpy(timer->name, "Other");
    gv.time = 20.0f;
    EXPECT_TRUE(RestoreBlock(want.s));
    EXPECT_STREQ(timer->name, "T");
    // The stored -2 is added to the new game time: 20 - 2 = 18. In the same way the call is now
    // due at 20 + 2.5 = 22.5, while 0 stays 0.
    EXPECT_FLOAT_EQ(timer->lastFireTime, 18.0f);
    EXPECT_FLOAT_EQ(timer->interval, 1.5f);
    // Entries are read from the old head on and each is put in at the head, so both lists come
    // back in reverse order.
    EXPECT_EQ(CallList(), (std::vector<std::string>{"G(nil)@0", "F(1, 'two')@22.5"}));
    EXPECT_EQ(FlagList(), (std::vector<std::string>{"b=1/0", "a=-3/4"}));
}

// Whatever a save writes reads back whole: names and parameters far longer than any buffer,
// the empty name of a flag and of a called function.
TEST_F(VmSaveTest, LongAndEmptyTextsReadBackWhole)
{
    gv.time = 5.0f;
    std::string longName(70000, 'n'), longParms = "'" + std::string(70000, 'p') + "'";
    VM_SetGameFlag("a_Started", 1, 0);
    VM_SetGameFlag(longName.c_str(), 7, 2);
    VM_SetGameFlag("", 3, 0);
    VM_PushDeferredCall("Echo", longParms.c_str(), 6.0f);
    VM_PushDeferredCall("", nullptr, 7.0f);
    // Taken before the lists are emptied, as the record to compare with. It is reversed further
    // down because a restore turns the order round.
    std::vector<std::string> flags = FlagList(), calls = CallList();
    std::string block = SaveBlock();
    VM_RemoveAll();
    VM_ClearDeferredCalls();
    ASSERT_TRUE(RestoreBlock(block));
    std::reverse(flags.begin(), flags.end());
    std::reverse(calls.begin(), calls.end());
    EXPECT_EQ(FlagList(), flags);
    EXPECT_EQ(CallList(), calls);
    EXPECT_EQ(VM_GetGameFlag(longName.c_str()), 7);
    EXPECT_EQ(VM_GetGameFlag("a_Started"), 1);
}

// A block from outside: every cut, bad length and bad count is refused without a crash, and
// a refused block changes nothing; a timer name without its terminator ends inside the field.
TEST_F(VmSaveTest, RestoreBoundsWhatTheFileSays)
{
    // The timer part alone, 4 + 4 + 256 = 264 bytes. The bad blocks below start with it, so that
    // they fail in the calls or the flags.
    Bytes head;
    head.Float(0).Float(1).Raw(std::string(256, '\0'));
    Bytes good = head;
    good.Long(1).Text("F").Text("").Float(0).Long(1).Text("f").Long(1).Long(0);
    // The running state that a refused block must leave alone.
    auto setRunning = [] {
        VM_ClearDeferredCalls();
        VM_RemoveAll();
        VMTimer *timer = VM_GetTimer();
        memset(timer->name, 0, sizeof(timer->name));
        strcpy(timer->name, "Keep");
        timer->interval = 2.0f;
        timer->lastFireTime = 0.0f;
        VM_PushDeferredCall("Pending", "1", 3.0f);
        VM_SetGameFlag("level_Started", 1, 0);
    };
    const std::vector<std::string> runningCalls = {"Pending(1)@3"}, runningFlags = {"level_Started=1/0"};
    auto expectRunning = [&](const std::string &what) {
        EXPECT_STREQ(VM_GetTimer()->name, "Keep") << what;
        EXPECT_FLOAT_EQ(VM_GetTimer()->interval, 2.0f) << what;
        EXPECT_EQ(CallList(), runningCalls) << what;
        EXPECT_EQ(FlagList(), runningFlags) << what;
    };
    // The block has 298 bytes. A cut at 281 leaves the timer and the call whole but no flag count,
    // so a restore that took over the calls before reading the flags would fail here.
    for (size_t cut = 0; cut < good.s.size(); cut++) {
        setRunning();
        EXPECT_FALSE(RestoreBlock(good.s.substr(0, cut))) << "cut at " << cut;
        expectRunning("cut at " + std::to_string(cut));
    }
    // The same block uncut is accepted, which shows that the cuts were refused for the missing
    // bytes alone. The empty parameter text comes back as null.
    EXPECT_TRUE(RestoreBlock(good.s));
    EXPECT_EQ(CallList(), (std::vector<std::string>{"F(nil)@0"}));
    EXPECT_EQ(FlagList(), (std::vector<std::string>{"f=1/0"}));

    struct Case {
        const char *what;
        // What follows the timer part, beginning with the call count. Where two calls are
        // promised, the last zero reads as the empty name of the second, whose parameters and time
        // are then missing.
        std::string tail;
    } cases[] = {
        {"negative call count", Bytes().Long(-1).s},
        {"huge call count", Bytes().Long(0x7FFFFFFF).s},
        {"more calls than the file holds", Bytes().Long(2).Text("F").Long(0).Float(0).Long(0).s},
        {"negative length", Bytes().Long(1).Long(-4).s},
        {"huge length", Bytes().Long(1).Long(1 << 30).s},
        {"negative flag count", Bytes().Long(0).Long(-2).s},
        {"flag length past the end", Bytes().Long(0).Long(1).Long(200).Raw("ab").s},
        {"flags cut after the calls", Bytes().Long(1).Text("F").Long(0).Float(0).Long(2).Text("f").Long(1).Long(0).s},
    };
    for (const Case &c : cases) {
        setRunning();
        EXPECT_FALSE(RestoreBlock(head.s + c.tail)) << c.what;
        expectRunning(c.what);
    }

    // All 256 bytes are filled, so the last one has to give way to the terminator and 255
    // characters remain.
    Bytes unterminated;
    unterminated.Float(0).Float(1).Raw(std::string(256, 'x')).Long(0).Long(0);
    EXPECT_TRUE(RestoreBlock(unterminated.s));
    EXPECT_EQ(strlen(VM_GetTimer()->name), 255u);
}

TEST_F(VmSaveTest, NoHandleIsFatal)
{
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. It
    // checks the exit code and looks for the message in stderr.
    EXPECT_EXIT(VM_Save(nullptr), testing::ExitedWithCode(1), "VM_Save - bad file handle");
    EXPECT_EXIT(VM_Restore(nullptr), testing::ExitedWithCode(1), "VM_Restore - bad file handle");
    // The SC_ functions take no handle themselves. Called outside a save or restore they have none
    // to work on, which is fatal too.
    EXPECT_EXIT(SC_WriteLong(1), testing::ExitedWithCode(1), "SC_WriteLong - bad file handle");
    int32_t v;
    EXPECT_EXIT(SC_ReadLong(&v), testing::ExitedWithCode(1), "SC_ReadLong - bad file handle");
    char *s;
    EXPECT_EXIT(SC_ReadString(&s), testing::ExitedWithCode(1), "SC_ReadString - bad file handle");
}

} // namespace

namespace {

using FlagsDialogTest = VmFixture;

// The dialog's rules as operations on its model; after each one the fields, the radio buttons,
// the selection and the flags are as the list says.
TEST_F(FlagsDialogTest, Operations)
{
    enum OpKind { SELECT, TRUE_, FALSE_, NAME, VALUE, EXP, SET, DEL };
    // One step and the whole state expected after it. The rows build on each other: setting "key"
    // puts it at the head, so "door" moves to index 1, where a later row selects it.
    struct Op {
        OpKind kind;
        const char *text;
        int index;
        // afterwards:
        const char *name, *value, *expiration;
        // The "True" and "False" radio buttons. Both are off while the value is a number such as
        // -3, which is neither.
        bool t, f;
        // The selected line, counted from the head of the flag list, or -1 for none.
        int selection;
        const char *flags; // "name=value/expiration" from the head, ";" between
        bool beep;
    } ops[] = {
        {SET, "", 0, "", "", "", false, true, -1, "", true}, // empty name beeps
        {NAME, "door", 0, "door", "", "", false, true, -1, "", false},
        {SET, "", 0, "door", "", "", false, true, 0, "door=0/0", false}, // False stores 0
        {VALUE, "-3", 0, "door", "-3", "", false, false, 0, "door=0/0", false},
        {EXP, "4", 0, "door", "-3", "4", false, false, 0, "door=0/0", false},
        {SET, "", 0, "door", "-3", "4", false, false, 0, "door=-3/4", false},
        {NAME, "key", 0, "key", "-3", "4", false, false, 0, "door=-3/4", false},
        {TRUE_, "", 0, "key", "", "4", true, false, 0, "door=-3/4", false}, // the value edit empties
        {SET, "", 0, "key", "", "4", true, false, 0, "key=1/4;door=-3/4", false},
        {VALUE, "", 0, "key", "", "4", false, true, 0, "key=1/4;door=-3/4", false}, // emptied: False
        {SELECT, "", 1, "door", "-3", "04", false, false, 1, "key=1/4;door=-3/4", false},
        {SELECT, "", 0, "key", "", "04", true, false, 0, "key=1/4;door=-3/4", false},
        {EXP, "", 0, "key", "", "", true, false, 0, "key=1/4;door=-3/4", false},
        {SET, "", 0, "key", "", "", true, false, 0, "key=1/0;door=-3/4", false}, // expiration reset
        {NAME, "", 0, "", "", "", true, false, -1, "key=1/0;door=-3/4", false},  // emptied: no selection
        {DEL, "", 0, "", "", "", true, false, -1, "key=1/0;door=-3/4", true},
        {NAME, "door extra", 0, "door extra", "", "", true, false, -1, "key=1/0;door=-3/4", false},
        {DEL, "", 0, "", "", "", false, true, -1, "key=1/0", false}, // cut at the space
        {SELECT, "", -1, "", "", "", false, true, -1, "key=1/0", false},
    };
    FlagsDialog d;
    FlagsDlg_Open(&d);
    for (size_t i = 0; i < sizeof(ops) / sizeof(ops[0]); i++) {
        const Op &op = ops[i];
        SCOPED_TRACE(i);
        bool ok = true;
        switch (op.kind) {
        case SELECT:
            FlagsDlg_Select(&d, op.index);
            break;
        case TRUE_:
            FlagsDlg_ClickTrue(&d);
            break;
        case FALSE_:
            FlagsDlg_ClickFalse(&d);
            break;
        case NAME:
            FlagsDlg_TypeName(&d, op.text);
            break;
        case VALUE:
            FlagsDlg_TypeValue(&d, op.text);
            break;
        case EXP:
            FlagsDlg_TypeExpiration(&d, op.text);
            break;
        case SET:
            ok = FlagsDlg_SetFlag(&d);
            break;
        case DEL:
            ok = FlagsDlg_DeleteFlag(&d);
            break;
        }
        // Setting and deleting report failure by returning false, which stands for the beep. The
        // other operations leave ok true, so their rows expect none.
        EXPECT_EQ(!ok, op.beep);
        EXPECT_STREQ(d.name, op.name);
        EXPECT_STREQ(d.value, op.value);
        EXPECT_STREQ(d.expiration, op.expiration);
        EXPECT_EQ(d.trueChecked, op.t);
        EXPECT_EQ(d.falseChecked, op.f);
        EXPECT_EQ(d.selection, op.selection);
        std::string flags;
        for (GameFlag *f = VM_GetGameFlags(); f; f = f->next)
            flags += (flags.empty() ? "" : ";") + std::string(f->name) + "=" + std::to_string(f->value) + "/" +
                     std::to_string(f->expiration);
        EXPECT_EQ(flags, op.flags);
        // The list box must have one line per flag. The text has one separator less than flags, so
        // one is added unless it is empty.
        ASSERT_EQ(d.lineCount, (int)std::count(flags.begin(), flags.end(), ';') + (flags.empty() ? 0 : 1));
    }
    FlagsDlg_Close(&d);
}

// Values 1 and 0 show as words and others as numbers. The expiration is left out when it is 0 and
// otherwise has at least two digits: 4 gives "04", 123 stays "123".
TEST_F(FlagsDialogTest, ListLines)
{
    struct Case {
        const char *name;
        int value, expiration;
        const char *line;
    } cases[] = {
        {"a", 1, 4, "a = TRUE [exp. 04]"},
        {"b", 0, 0, "b = FALSE"},
        {"c", -3, 0, "c = -3"},
        {"d", 7, 123, "d = 7 [exp. 123]"},
    };
    for (const Case &c : cases) {
        // Made by hand and linked to no list, since formatting needs just the name and the two
        // numbers. The name points to a literal, so it must not be written through.
        GameFlag f = {const_cast<char *>(c.name), c.value, c.expiration, nullptr, nullptr};
        char line[FLAGS_DLG_LINE];
        FlagsDlg_FormatLine(&f, line);
        EXPECT_STREQ(line, c.line);
    }
    std::string longName(200, 'x');
    GameFlag f = {const_cast<char *>(longName.c_str()), 1, 0, nullptr, nullptr};
    char line[FLAGS_DLG_LINE];
    FlagsDlg_FormatLine(&f, line);
    // The name alone has 200 characters, so the line is cut to 127 and the terminator.
    EXPECT_EQ(strlen(line), 127u);
}

} // namespace
