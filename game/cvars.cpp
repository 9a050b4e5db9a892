// Console variables: the registry, the setters with their flag rules, and config.cfg.
#include "cvars.h"
#include "cmd.h"
#include "common.h"
#include "console.h"
#include "engine.h"
#include "filesystem.h"
#include "keys.h"
#include "kexception.h"
#include "mem.h"
#include "sys_main.h"
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

// Keeps the console variables as allocated records, each linked into one list of all records and
// one hash chain. The text is the master form: when it changes, Cvar_Parse derives the float and
// the integer again. Console input goes through Cvar_Command to Cvar_Set2, which checks the name
// and value, applies the flag rules and then assigns, latches or refuses. Latched text waits until
// Cvar_ApplyLatched moves it into place. Cvar_Init must run before the first lookup, and
// Cvar_Shutdown ends the life of every record pointer handed out.
static const int CVAR_HASH_SIZE = 256;

static Cvar *cvarList;
static Cvar *cvarHash[CVAR_HASH_SIZE];

static bool Cvar_IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

static const char *Cvar_SkipSpace(const char *p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    return p;
}

// Checks the shape of the number by hand, then lets std::from_chars convert it, which ignores the
// locale. The sign is taken off first because from_chars accepts no leading plus. Text after the
// number is ignored: "0x10" gives 0 and "5e" gives 5.
float Cvar_StringToFloat(const char *text)
{
    const char *p = Cvar_SkipSpace(text);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    // Only [digits][.digits][e[sign]digits] reaches the converter: no hexadecimal, no
    // "inf" or "nan".
    const char *start = p;
    int intDigits = 0, leadingFractionZeros = 0, digits = 0;
    bool nonZeroSeen = false;
    for (; Cvar_IsDigit(*p); p++, digits++)
        if (nonZeroSeen || *p != '0') {
            nonZeroSeen = true;
            intDigits++;
        }
    if (*p == '.')
        for (p++; Cvar_IsDigit(*p); p++, digits++) {
            if (!nonZeroSeen && *p == '0')
                leadingFractionZeros++;
            else
                nonZeroSeen = true;
        }
    if (!digits)
        return 0.0f;
    long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char *e = p + 1;
        bool negativeExponent = *e == '-';
        if (*e == '-' || *e == '+')
            e++;
        if (Cvar_IsDigit(*e)) {
            // Stops growing once it reaches 100000, so a long exponent cannot overflow, while its
            // remaining digits are still skipped.
            for (; Cvar_IsDigit(*e); e++)
                if (exponent < 100000)
                    exponent = exponent * 10 + (*e - '0');
            if (negativeExponent)
                exponent = -exponent;
            p = e;
        }
    }
    float value = 0.0f;
    std::from_chars_result r = std::from_chars(start, p, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars does not say which end of the range was passed, so the decimal magnitude
        // decides. "1e39" gives 1 + 39 = 40 and becomes FLT_MAX; "0.001e-50" gives -50 - 2 = -52
        // and becomes 0.
        long magnitude = intDigits ? intDigits + exponent : exponent - leadingFractionZeros;
        value = magnitude > 0 ? FLT_MAX : 0.0f;
    } else if (r.ec != std::errc()) {
        value = 0.0f;
    }
    return negative ? -value : value;
}

// Stops at the first character that is no digit, so "1e3" gives 1 here although its float form is
// 1000.
int Cvar_StringToInt(const char *text)
{
    const char *p = Cvar_SkipSpace(text);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    long long value = 0;
    // Digits are added only while value is at most 2147483648, the magnitude of INT_MIN. Past that
    // the result is out of range whatever follows, so the clamps below settle it and long long
    // never overflows.
    for (; Cvar_IsDigit(*p); p++)
        if (value <= (long long)INT_MAX + 1)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

// Backslashes, quotes and semicolons would break the line the value is written to.
static bool Cvar_IsValidString(const char *s)
{
    return !strpbrk(s, "\\\";");
}

static void Cvar_Parse(Cvar *v)
{
    v->value = Cvar_StringToFloat(v->string);
    v->integer = Cvar_StringToInt(v->string);
}

// Forgets the records without freeing them, so it belongs before the first registration or after
// Cvar_Shutdown.
void Cvar_Init()
{
    cvarList = nullptr;
    memset(cvarHash, 0, sizeof(cvarHash));
}

void Cvar_Shutdown()
{
    while (cvarList) {
        Cvar *v = cvarList;
        cvarList = v->next;
        Mem_FreeString(&v->name);
        Mem_FreeString(&v->string);
        Mem_FreeString(&v->latchedString);
        Mem_Free(v);
    }
    memset(cvarHash, 0, sizeof(cvarHash));
    Con_Printf("...freeing cvars: success\n");
}

Cvar *Cvar_Find(const char *name)
{
    if (!name)
        return nullptr;
    for (Cvar *v = cvarHash[Com_HashName(name)]; v; v = v->hashNext)
        if (!strcmp(v->name, name))
            return v;
    return nullptr;
}

// A name is one token of a config.cfg line, read back whole by the tokenizer: no blanks,
// control characters or bytes above 126, none of its one-character tokens, no comment start;
// short enough that its line reads back, and no command's name (the line would run the command).
static bool Cvar_IsValidName(const char *name)
{
    if (!name[0] || strlen(name) > CVAR_MAX_NAME || !Cvar_IsValidString(name))
        return false;
    for (const unsigned char *c = (const unsigned char *)name; *c; c++)
        if (*c <= ' ' || *c >= 127)
            return false;
    char token[CMD_MAX_TOKEN];
    const char *rest = Cmd_ParseToken(name, token);
    return rest && !*rest && !strcmp(token, name) && !Cmd_Find(name);
}

// An invalid name is replaced, not refused, so all invalid names share the one variable BADNAME.
static const char *Cvar_CheckName(const char *name)
{
    if (Cvar_IsValidName(name))
        return name;
    Con_Printf("Invalid cvar name string: %s\n", name);
    return "BADNAME";
}

static const char *Cvar_CheckValue(const char *value)
{
    if (strlen(value) <= CVAR_MAX_VALUE && Cvar_IsValidString(value))
        return value;
    Con_Printf("Invalid cvar value string: %s\n", value);
    return "BADVALUE";
}

Cvar *Cvar_Register(const char *name, const char *defaultValue, uint8_t flags)
{
    if (!name || !defaultValue)
        Sys_Error("Cvar_Register: NULL parameter");
    name = Cvar_CheckName(name);
    defaultValue = Cvar_CheckValue(defaultValue);
    // Libraries and scripts register what may already exist (a restart, a variable set by
    // config.cfg first): they get the one record, so every pointer to it stays good.
    if (Cvar *v = Cvar_Find(name)) {
        v->flags |= flags;
        return v;
    }
    Cvar *v = (Cvar *)Mem_Alloc(sizeof(Cvar));
    v->name = Mem_CopyString(name);
    v->string = Mem_CopyString(defaultValue);
    v->latchedString = nullptr;
    v->flags = flags;
    // A new record counts as modified, so code that watches the flag also handles the first value.
    v->modified = 1;
    Cvar_Parse(v);
    int hash = Com_HashName(v->name);
    v->hashNext = cvarHash[hash];
    cvarHash[hash] = v;
    v->next = cvarList;
    cvarList = v;
    return v;
}

float Cvar_GetValue(const char *name)
{
    Cvar *v = Cvar_Find(name);
    return v ? v->value : 0.0f;
}

int Cvar_GetInteger(const char *name)
{
    Cvar *v = Cvar_Find(name);
    return v ? v->integer : 0;
}

// The text belongs to the record and is freed when the value changes, so a caller that needs it
// longer must copy it.
const char *Cvar_GetString(const char *name)
{
    Cvar *v = Cvar_Find(name);
    return v ? v->string : "";
}

static void Cvar_Assign(Cvar *v, const char *value)
{
    if (!strcmp(v->string, value))
        return;
    v->modified = 1;
    // Copied before the free, because value may point into the very string being replaced.
    char *copy = Mem_CopyString(value);
    Mem_FreeString(&v->string);
    v->string = copy;
    Cvar_Parse(v);
}

// A latched variable keeps its value; the new one waits in the latched string.
static void Cvar_Latch(Cvar *v, const char *value, const char *subsystem)
{
    // The comparison is with the pending text if there is one. With string "1" and "2" waiting,
    // setting "2" again does nothing, but setting "1" replaces the waiting "2".
    if (!strcmp(v->latchedString ? v->latchedString : v->string, value))
        return;
    Mem_FreeString(&v->latchedString);
    Con_Printf("\"%s\" will be changed upon restarting %s subsystem\n", v->name, subsystem);
    v->latchedString = Mem_CopyString(value);
}

// A returned record does not prove that the value was set: without force, a read-only,
// cheat-protected or latched variable comes back too. NULL means that the variable is missing and
// force was off.
Cvar *Cvar_Set2(const char *name, const char *value, bool force)
{
    if (!name || !value)
        Sys_Error("Cvar_Set2: NULL parameter");
    name = Cvar_CheckName(name);
    value = Cvar_CheckValue(value);
    Cvar *v = Cvar_Find(name);
    if (!v)
        return force ? Cvar_Register(name, value, 0) : nullptr;
    // The first rule that applies ends the call, so a read-only variable is never latched. The
    // latch rules hold only while their host flag is set; before that the value goes straight in.
    if (!force) {
        if (v->flags & CVAR_READONLY) {
            Con_Printf("^3\"%s\" is read only\n", v->name);
            return v;
        }
        if ((v->flags & CVAR_CHEAT) && !Cvar_GetInteger("com_cheats")) {
            Con_Printf("^3\"%s\" is cheat protected\n", v->name);
            return v;
        }
        if ((v->flags & CVAR_LATCH_VIDEO) && host.resourcesRegistered) {
            Cvar_Latch(v, value, "video");
            return v;
        }
        if ((v->flags & CVAR_LATCH_SOUND) && host.soundStarted) {
            Cvar_Latch(v, value, "sound");
            return v;
        }
    }
    Cvar_Assign(v, value);
    // Text latched earlier would otherwise overwrite the forced value at the next apply.
    if (force)
        Mem_FreeString(&v->latchedString);
    return v;
}

Cvar *Cvar_ForceSet(const char *name, const char *value)
{
    return Cvar_Set2(name, value, true);
}

Cvar *Cvar_ForceSetInteger(const char *name, int value)
{
    char text[64];
    safe_sprintf(text, sizeof(text), "%d", value);
    return Cvar_Set2(name, text, true);
}

void Cvar_ForceSetReadOnly(const char *name, const char *value)
{
    if (Cvar *v = Cvar_Set2(name, value, true))
        v->flags |= CVAR_READONLY;
}

void Cvar_SetString(Cvar *var, const char *value)
{
    if (!var || !value)
        KEXCEPTION("Cvar_SetString: NULL parameter");
    // Quotes and the like are safe in config.cfg; a value longer than its line may carry is not.
    if (strlen(value) > CVAR_MAX_VALUE) {
        Con_Printf("Invalid cvar value string: %s\n", value);
        value = "BADVALUE";
    }
    Cvar_Assign(var, value);
    Mem_FreeString(&var->latchedString);
}

// True means only that argument 0 names a variable; a refused set returns true as well. Arguments
// past the first value are ignored, so a value with blanks must be quoted.
bool Cvar_Command(bool fromCbuf2)
{
    Cvar *v = Cvar_Find(Cmd_Arg(0));
    if (!v)
        return false;
    if (Cmd_ArgCount() < 2) {
        if (v->latchedString)
            Con_Printf("\"%s\" is: \"%s^7\"  latched: \"%s\"\n", v->name, v->string, v->latchedString);
        else
            Con_Printf("\"%s\" is: \"%s^7\" \n", v->name, v->string);
        return true;
    }
    Cvar_Set2(v->name, Cmd_Arg(1), fromCbuf2);
    return true;
}

Cvar *Cvar_Complete(char *text)
{
    return Com_CompleteName(cvarList, text);
}

static void Cvar_ApplyLatched(uint8_t flag)
{
    for (Cvar *v = cvarList; v; v = v->next) {
        if (!(v->flags & flag) || !v->latchedString)
            continue;
        Mem_FreeString(&v->string);
        // The record takes over the latched text itself, without a copy, so latchedString must be
        // cleared or two fields would own the same memory.
        v->string = v->latchedString;
        v->latchedString = nullptr;
        v->modified = 1;
        Cvar_Parse(v);
    }
}

void Cvar_ApplyVideoLatched()
{
    Cvar_ApplyLatched(CVAR_LATCH_VIDEO);
}

void Cvar_ApplySoundLatched()
{
    Cvar_ApplyLatched(CVAR_LATCH_SOUND);
}

// The text say "hi" comes out as "say 'hi'", outer quotes included. Backslashes and semicolons
// pass unchanged.
std::string Cvar_QuoteForConfig(const char *text)
{
    std::string quoted = "\"";
    for (const char *c = text; *c; c++)
        quoted += *c == '"' ? '\'' : (*c == '\n' || *c == '\r') ? ' ' : *c;
    quoted += '"';
    return quoted;
}

static bool Cvar_WriteText(FsFile *f, const char *text, size_t n)
{
    return !n || FS_WriteFile(f, text, (int)n) == (int)n;
}

bool Cvar_WriteConfig(const char *fileName)
{
    FsFile *f = FS_OpenFile(fileName, FS_MODE_WRITE_TEXT);
    if (!f)
        return false;
    static const char header[] = "// Generated by Dravikon, do not modify\n\n";
    bool ok = Cvar_WriteText(f, header, sizeof(header) - 1);
    // The write stands before "&& ok" so that it still runs after an earlier failure; the result
    // stays false once one write has failed.
    ok = Key_WriteBindings(f) && ok;
    ok = Cvar_WriteText(f, "\n", 1) && ok;
    std::string line;
    for (Cvar *v = cvarList; v; v = v->next) {
        if (!(v->flags & CVAR_ARCHIVE))
            continue;
        const char *value = v->string;
        // The pending text is saved, so a change that waits for a restart is not lost when the
        // program ends first.
        if ((v->flags & (CVAR_LATCH_VIDEO | CVAR_LATCH_SOUND)) && v->latchedString)
            value = v->latchedString;
        // The line is not cut: a cut would lose its closing quote and newline.
        line.assign(v->name);
        line += ' ';
        line += Cvar_QuoteForConfig(value);
        line += '\n';
        ok = Cvar_WriteText(f, line.data(), line.size()) && ok;
    }
    FS_CloseFile(f);
    return ok;
}

// Works from the integer form. Three-way runs 0, 1, 2, 0 and takes 5 or higher back to 0; two-way
// takes any non-zero value to 0. A missing variable counts as 0, and the unforced set then does
// nothing.
static void Cvar_Toggle(bool threeWay)
{
    if (Cmd_ArgCount() != 2) {
        Con_Printf("usage: toggle <variable>\n");
        return;
    }
    Cvar *v = Cvar_Find(Cmd_Arg(1));
    int current = v ? v->integer : 0;
    int next;
    if (threeWay)
        next = current >= 2 ? 0 : current + 1;
    else
        next = current ? 0 : 1;
    char text[32];
    snprintf(text, sizeof(text), "%i", next);
    // Never forced, even from Cbuf2: the flag checks apply and nothing is created.
    Cvar_Set2(Cmd_Arg(1), text, false);
}

void Cvar_Toggle_f()
{
    Cvar_Toggle(false);
}

void Cvar_Toggle2_f()
{
    Cvar_Toggle(true);
}

void Cvar_List_f()
{
    Com_ListNames(cvarList, "variable(s)");
}
