// Game flags: named integers that live for the whole game, across levels and
// save games.
#include "console.h"
#include "mem.h"
#include "sys_flagsdlg.h"
#include "vm.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps named integers with an optional expiration in a doubly linked list, and runs the dialog
// that edits them. Everything starts from this head pointer: lookups walk from it, new flags go in
// front of it, and removal repairs it. The dialog works on its own text lines made from the list,
// and selecting a line parses that text back into the edit fields. Setting or deleting a flag
// there changes the list first and then rebuilds the lines, which keeps line order equal to list
// order. Opening must come before any other dialog call, and closing frees the lines.
static GameFlag *flagHead;

// Two names that agree on their first 63 characters are the same flag.
static GameFlag *VM_FindGameFlag(const char *name)
{
    for (GameFlag *f = flagHead; f && name; f = f->next)
        if (!strncmp(f->name, name, 63))
            return f;
    return nullptr;
}

// Hands out the live list, not a copy. Removing a flag frees its node, so a caller must not hold a
// node across a removal.
GameFlag *VM_GetGameFlags()
{
    return flagHead;
}

// A negative expiration means "not given": an existing flag keeps the one it has, and a new flag
// gets 0, which does not expire. A null name is ignored.
void VM_SetGameFlag(const char *name, int value, int expiration)
{
    if (!name)
        return;
    if (GameFlag *f = VM_FindGameFlag(name)) {
        f->value = value;
        if (expiration >= 0)
            f->expiration = expiration;
        return;
    }
    GameFlag *f = (GameFlag *)Mem_Alloc(sizeof(GameFlag));
    f->name = Mem_CopyString(name);
    f->value = value;
    f->expiration = expiration > 0 ? expiration : 0;
    f->prev = nullptr;
    f->next = flagHead;
    // The old head must point back to the new node, or unlinking the old head later would wrongly
    // overwrite flagHead.
    if (flagHead)
        flagHead->prev = f;
    flagHead = f;
}

// An unknown flag reads as 0, just like one set to 0. VM_GetGameFlagPosition can tell them apart,
// as it returns -1 for an unknown name.
int VM_GetGameFlag(const char *name)
{
    GameFlag *f = VM_FindGameFlag(name);
    return f ? f->value : 0;
}

int VM_GetGameFlagExpiration(const char *name)
{
    GameFlag *f = VM_FindGameFlag(name);
    return f ? f->expiration : 0;
}

// Takes the node out and frees both its name and itself. A loop must therefore read next before
// calling this.
static void VM_UnlinkGameFlag(GameFlag *f)
{
    if (f->prev)
        f->prev->next = f->next;
    else
        flagHead = f->next;
    if (f->next)
        f->next->prev = f->prev;
    Mem_FreeString(&f->name);
    Mem_Free(f);
}

void VM_RemoveGameFlag(const char *name)
{
    if (GameFlag *f = VM_FindGameFlag(name))
        VM_UnlinkGameFlag(f);
}

// Counts from the head, the same order in which the dialog builds its lines, so the result serves
// as a line index.
int VM_GetGameFlagPosition(const char *name)
{
    int position = 0;
    for (GameFlag *f = flagHead; f && name; f = f->next, position++)
        if (!strncmp(f->name, name, 63))
            return position;
    return -1;
}

int VM_RemoveExpired(int n)
{
    int removed = 0;
    for (GameFlag *f = flagHead, *next; f; f = next) {
        next = f->next;
        // An expiration of 0 is skipped, since such flags do not expire. With n = 3, flags holding
        // 0, 2 and 5 lose only the one with 2.
        if (f->expiration >= 1 && f->expiration <= n) {
            VM_UnlinkGameFlag(f);
            removed++;
        }
    }
    return removed;
}

void VM_RemoveAll()
{
    while (flagHead)
        VM_UnlinkGameFlag(flagHead);
}

// Value 1 with expiration 3 gives "door = TRUE [exp. 03]". FlagsDlg_Select reads this layout back,
// so the " = ", the words TRUE and FALSE and the "[exp. " mark must change in both places.
void FlagsDlg_FormatLine(const GameFlag *f, char line[FLAGS_DLG_LINE])
{
    char value[16], expiration[24] = "";
    if (f->value == 1 || f->value == 0)
        snprintf(value, sizeof(value), "%s", f->value ? "TRUE" : "FALSE");
    else
        snprintf(value, sizeof(value), "%d", f->value);
    if (f->expiration != 0)
        snprintf(expiration, sizeof(expiration), " [exp. %02d]", f->expiration);
    snprintf(line, FLAGS_DLG_LINE, "%s = %s%s", f->name, value, expiration);
}

static void FlagsDlg_Refill(FlagsDialog *d)
{
    // The old block is freed first, so lines must be null or come from an earlier refill.
    free(d->lines);
    d->lineCount = 0;
    for (GameFlag *f = flagHead; f; f = f->next)
        d->lineCount++;
    // With no flags one line is still allocated, because calloc with a count of 0 may return null.
    d->lines = (char(*)[FLAGS_DLG_LINE])calloc(d->lineCount ? d->lineCount : 1, FLAGS_DLG_LINE);
    int i = 0;
    for (GameFlag *f = flagHead; f; f = f->next)
        FlagsDlg_FormatLine(f, d->lines[i++]);
    d->selection = -1;
}

static void FlagsDlg_ClearFields(FlagsDialog *d)
{
    d->name[0] = d->value[0] = d->expiration[0] = 0;
    d->trueChecked = false;
    d->falseChecked = true;
}

void FlagsDlg_Open(FlagsDialog *d)
{
    // Must come first: FlagsDlg_Refill frees d->lines, which would otherwise be an uninitialised
    // pointer.
    memset(d, 0, sizeof(*d));
    FlagsDlg_ClearFields(d);
    FlagsDlg_Refill(d);
}

void FlagsDlg_Close(FlagsDialog *d)
{
    free(d->lines);
    d->lines = nullptr;
    d->lineCount = 0;
}

// Copies text up to (not including) the first of the stop characters, at most 31 characters.
static void FlagsDlg_Piece(char out[FLAGS_DLG_EDIT], const char *text, const char *stop)
{
    // Without a stop character this is the whole length, so the piece then runs to the end of the
    // text.
    size_t n = strcspn(text, stop);
    if (n > FLAGS_DLG_FIELD - 1)
        n = FLAGS_DLG_FIELD - 1;
    memcpy(out, text, n);
    out[n] = 0;
}

void FlagsDlg_Select(FlagsDialog *d, int index)
{
    if (index < 0 || index >= d->lineCount) {
        d->selection = -1;
        FlagsDlg_ClearFields(d);
        return;
    }
    d->selection = index;
    const char *line = d->lines[index];
    FlagsDlg_Piece(d->name, line, " ");
    const char *equals = strchr(line, '=');
    // Steps over the equals sign and the space after it. For "keys = 12 [exp. 03]" the rest is "12
    // [exp. 03]", which gives value 12 and, further down, expiration 03.
    const char *after = equals && equals[1] ? equals + 2 : "";
    // One letter is enough, since any other value was written with "%d" and starts with a digit or
    // a minus sign.
    if (after[0] == 'T') {
        d->value[0] = 0;
        d->trueChecked = true;
        d->falseChecked = false;
    } else if (after[0] == 'F') {
        d->value[0] = 0;
        d->trueChecked = false;
        d->falseChecked = true;
    } else {
        d->trueChecked = d->falseChecked = false;
        FlagsDlg_Piece(d->value, after, " ");
    }
    const char *exp = strstr(line, "[exp. ");
    if (exp)
        FlagsDlg_Piece(d->expiration, exp + 6, "]");
    else
        d->expiration[0] = 0;
}

void FlagsDlg_ClickTrue(FlagsDialog *d)
{
    d->trueChecked = true;
    d->falseChecked = false;
    d->value[0] = 0;
}

void FlagsDlg_ClickFalse(FlagsDialog *d)
{
    d->trueChecked = false;
    d->falseChecked = true;
    d->value[0] = 0;
}

void FlagsDlg_TypeName(FlagsDialog *d, const char *text)
{
    snprintf(d->name, sizeof(d->name), "%s", text);
    if (!d->name[0])
        d->selection = -1;
}

void FlagsDlg_TypeValue(FlagsDialog *d, const char *text)
{
    snprintf(d->value, sizeof(d->value), "%s", text);
    d->trueChecked = false;
    // Emptying the value edit falls back to FALSE, so there is always either a checked box or a
    // typed value.
    d->falseChecked = d->value[0] == 0;
}

void FlagsDlg_TypeExpiration(FlagsDialog *d, const char *text)
{
    snprintf(d->expiration, sizeof(d->expiration), "%s", text);
}

// The signed integer an edit holds, 0 when none, kept in the int range.
static int FlagsDlg_Integer(const char *text)
{
    // Text without a leading number gives 0. The clamp matters where long is wider than int:
    // 3000000000 becomes INT_MAX.
    long v = strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

bool FlagsDlg_SetFlag(FlagsDialog *d)
{
    // At most 62 characters of the name edit.
    char name[63];
    size_t n = strnlen(d->name, sizeof(name) - 1);
    memcpy(name, d->name, n);
    name[n] = 0;
    if (!name[0])
        return false;
    // A checked box wins over the value edit, which is read only when neither is checked.
    int value = d->trueChecked ? 1 : d->falseChecked ? 0 : FlagsDlg_Integer(d->value);
    // An empty edit reads as 0, and VM_SetGameFlag takes 0 as given, so this clears an expiration
    // the flag had.
    int expiration = FlagsDlg_Integer(d->expiration);
    VM_SetGameFlag(name, value, expiration);
    FlagsDlg_Refill(d);
    // Has to follow the refill, which resets the selection to -1.
    d->selection = VM_GetGameFlagPosition(name);
    return true;
}

// Returns true when a name was present, even if no flag had it and nothing was removed.
bool FlagsDlg_DeleteFlag(FlagsDialog *d)
{
    char name[FLAGS_DLG_EDIT];
    snprintf(name, sizeof(name), "%.*s", (int)strcspn(d->name, " "), d->name);
    if (!name[0])
        return false;
    VM_RemoveGameFlag(name);
    FlagsDlg_ClearFields(d);
    FlagsDlg_Refill(d);
    return true;
}

static FlagsDialog *Dlg(void *ctx)
{
    return (FlagsDialog *)ctx;
}

void VM_ShowFlagsDialog()
{
    FlagsDialog d;
    FlagsDlg_Open(&d);
    SysFlagsDialogOps ops = {};
    // The lambdas capture nothing so that they convert to plain function pointers; the model
    // reaches them through ctx. It lives on this stack frame, so the table is good only during the
    // call below.
    ops.ctx = &d;
    ops.lineCount = [](void *c) { return Dlg(c)->lineCount; };
    ops.line = [](void *c, int i) -> const char * { return Dlg(c)->lines[i]; };
    ops.selection = [](void *c) { return Dlg(c)->selection; };
    ops.select = [](void *c, int i) { FlagsDlg_Select(Dlg(c), i); };
    ops.nameEdit = [](void *c) { return Dlg(c)->name; };
    ops.valueEdit = [](void *c) { return Dlg(c)->value; };
    ops.expirationEdit = [](void *c) { return Dlg(c)->expiration; };
    ops.editSize = FLAGS_DLG_EDIT;
    // The window edits the buffers in place; the model's rules run on the text it left.
    ops.nameTyped = [](void *c) {
        char text[FLAGS_DLG_EDIT];
        // The text is copied out first because FlagsDlg_TypeName prints into the same name buffer,
        // and snprintf with overlapping source and target is undefined.
        memcpy(text, Dlg(c)->name, sizeof(text));
        FlagsDlg_TypeName(Dlg(c), text);
    };
    ops.valueTyped = [](void *c) {
        char text[FLAGS_DLG_EDIT];
        memcpy(text, Dlg(c)->value, sizeof(text));
        FlagsDlg_TypeValue(Dlg(c), text);
    };
    ops.isTrue = [](void *c) { return Dlg(c)->trueChecked; };
    ops.isFalse = [](void *c) { return Dlg(c)->falseChecked; };
    ops.clickTrue = [](void *c) { FlagsDlg_ClickTrue(Dlg(c)); };
    ops.clickFalse = [](void *c) { FlagsDlg_ClickFalse(Dlg(c)); };
    ops.setFlag = [](void *c) { return FlagsDlg_SetFlag(Dlg(c)); };
    ops.deleteFlag = [](void *c) { return FlagsDlg_DeleteFlag(Dlg(c)); };
    Sys_RunFlagsDialog(&ops);
    FlagsDlg_Close(&d);
}
