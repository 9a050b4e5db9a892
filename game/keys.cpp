// Key numbers and names, key state, key and character routing, bindings and their commands.
#include "keys.h"
#include "common.h"
#include "binding.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "engine.h"
#include "field.h"
#include "filesystem.h"
#include "mem.h"
#include "screen.h"
#include "window.h"
#include <cstdio>
#include <cstring>
#include <string>

// Turns key and character input into actions and keeps a command text for each key number.
// Key_Event first updates the shared table of key states, then hands the event down a chain:
// console key, intro, HUD clicks, release commands, HUD keys, console, focused field and last the
// press commands; a step that takes the event ends it. Binding texts reach the command buffer,
// with key number and time added to "+" parts. The bind commands edit the same table, and
// Key_WriteBindings writes it out in the form they read. The table owns its texts until
// Key_Shutdown.
struct KeyState {
    bool down;
    int repeats; // presses counted while held, 0 when up
    char *binding;
};

static KeyState keys[MAX_KEYS];
// A count despite its name: the number of keys held, with a press that repeats counted once.
static int anyKeyDown;

struct KeyName {
    const char *name;
    int key;
};

// Read in both directions, so a changed name no longer matches the "bind" lines already written to
// a config. Only the first JOY and AUX keys have enum names; the others are offsets, JOY32 being
// 187 + 31 = 218.
static const KeyName keyNames[] = {
    {"TAB", TAB},
    {"ENTER", ENTER},
    {"ESCAPE", ESCAPE},
    {"SPACE", SPACE},
    {"SEMICOLON", SEMICOLON},
    {"BACKSPACE", BACKSPACE},
    {"COMMAND", COMMAND},
    {"CAPSLOCK", CAPSLOCK},
    {"PAUSE", PAUSE},
    {"UPARROW", UPARROW},
    {"DOWNARROW", DOWNARROW},
    {"LEFTARROW", LEFTARROW},
    {"RIGHTARROW", RIGHTARROW},
    {"ALT", ALT},
    {"CTRL", CTRL},
    {"SHIFT", SHIFT},
    {"INS", INS},
    {"DEL", DEL},
    {"PGDN", PGDN},
    {"PGUP", PGUP},
    {"HOME", HOME},
    {"END", END},
    {"F1", F1},
    {"F2", F2},
    {"F3", F3},
    {"F4", F4},
    {"F5", F5},
    {"F6", F6},
    {"F7", F7},
    {"F8", F8},
    {"F9", F9},
    {"F10", F10},
    {"F11", F11},
    {"F12", F12},
    {"KP_HOME", KP_HOME},
    {"KP_UPARROW", KP_UPARROW},
    {"KP_PGUP", KP_PGUP},
    {"KP_LEFTARROW", KP_LEFTARROW},
    {"KP_5", KP_5},
    {"KP_RIGHTARROW", KP_RIGHTARROW},
    {"KP_END", KP_END},
    {"KP_DOWNARROW", KP_DOWNARROW},
    {"KP_PGDN", KP_PGDN},
    {"KP_ENTER", KP_ENTER},
    {"KP_INS", KP_INS},
    {"KP_DEL", KP_DEL},
    {"KP_SLASH", KP_SLASH},
    {"KP_MINUS", KP_MINUS},
    {"KP_PLUS", KP_PLUS},
    {"KP_NUMLOCK", KP_NUMLOCK},
    {"KP_STAR", KP_STAR},
    {"KP_EQUALS", KP_EQUALS},
    {"MOUSE1", MOUSE1},
    {"MOUSE2", MOUSE2},
    {"MOUSE3", MOUSE3},
    {"MOUSE4", MOUSE4},
    {"MOUSE5", MOUSE5},
    {"MWHEELDOWN", MWHEELDOWN},
    {"MWHEELUP", MWHEELUP},
    {"JOY1", JOY1},
    {"JOY2", JOY1 + 1},
    {"JOY3", JOY1 + 2},
    {"JOY4", JOY1 + 3},
    {"JOY5", JOY1 + 4},
    {"JOY6", JOY1 + 5},
    {"JOY7", JOY1 + 6},
    {"JOY8", JOY1 + 7},
    {"JOY9", JOY1 + 8},
    {"JOY10", JOY1 + 9},
    {"JOY11", JOY1 + 10},
    {"JOY12", JOY1 + 11},
    {"JOY13", JOY1 + 12},
    {"JOY14", JOY1 + 13},
    {"JOY15", JOY1 + 14},
    {"JOY16", JOY1 + 15},
    {"JOY17", JOY1 + 16},
    {"JOY18", JOY1 + 17},
    {"JOY19", JOY1 + 18},
    {"JOY20", JOY1 + 19},
    {"JOY21", JOY1 + 20},
    {"JOY22", JOY1 + 21},
    {"JOY23", JOY1 + 22},
    {"JOY24", JOY1 + 23},
    {"JOY25", JOY1 + 24},
    {"JOY26", JOY1 + 25},
    {"JOY27", JOY1 + 26},
    {"JOY28", JOY1 + 27},
    {"JOY29", JOY1 + 28},
    {"JOY30", JOY1 + 29},
    {"JOY31", JOY1 + 30},
    {"JOY32", JOY1 + 31},
    {"AUX1", AUX1},
    {"AUX2", AUX1 + 1},
    {"AUX3", AUX1 + 2},
    {"AUX4", AUX1 + 3},
    {"AUX5", AUX1 + 4},
    {"AUX6", AUX1 + 5},
    {"AUX7", AUX1 + 6},
    {"AUX8", AUX1 + 7},
    {"AUX9", AUX1 + 8},
    {"AUX10", AUX1 + 9},
    {"AUX11", AUX1 + 10},
    {"AUX12", AUX1 + 11},
    {"AUX13", AUX1 + 12},
    {"AUX14", AUX1 + 13},
    {"AUX15", AUX1 + 14},
    {"AUX16", AUX1 + 15},
    {"JOYUP", JOYUP},
    {"JOYDOWN", JOYDOWN},
    {"JOYLEFT", JOYLEFT},
    {"JOYRIGHT", JOYRIGHT},
};

static bool Key_InRange(int key)
{
    return key >= 0 && key < MAX_KEYS;
}

// Knows the lower-case digits that "%02x" in Key_KeynumToString writes. Anything else counts as 0
// and is not reported.
static int Key_HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Gives -1 for no key, otherwise a number from 0 to 255, so callers that have ruled out -1 may
// index the key table directly.
int Key_StringToKeynum(const char *name)
{
    if (!name || !name[0])
        return -1;
    // A single character is its own code with its case kept: "a" is 97 and "A" is 65. The cast
    // keeps bytes above 127 from turning negative and being mistaken for -1.
    if (!name[1])
        return (unsigned char)name[0];
    // This reads back the names made for keys without a table entry: "0xb7" is 11 * 16 + 7 = 183,
    // the left double click.
    if (strlen(name) == 4 && name[0] == '0' && name[1] == 'x')
        return Key_HexDigit(name[2]) * 16 + Key_HexDigit(name[3]);
    for (const KeyName &k : keyNames)
        if (!Com_Stricmp(name, k.name))
            return k.key;
    return -1;
}

const char *Key_KeynumToString(int key)
{
    static char buffers[2][8];
    static int next;

    if (key == -1)
        return "<KEY NOT FOUND>";
    if (!Key_InRange(key))
        return "<OUT OF RANGE>";
    // Only the two paths that fill the buffer flip the index, so table names use up no turn. A
    // third filled result overwrites the first.
    char *out = buffers[next];
    // The quote and the semicolon are left out because config lines carry the name unquoted. The
    // semicolon gets its table name and the quote becomes "0x22"; Key_StringToKeynum reads both
    // back.
    if (key > 32 && key < 127 && key != '"' && key != ';') {
        next ^= 1;
        out[0] = (char)key;
        out[1] = 0;
        return out;
    }
    for (const KeyName &k : keyNames)
        if (k.key == key)
            return k.name;
    next ^= 1;
    snprintf(out, sizeof(buffers[0]), "0x%02x", key);
    return out;
}

void Key_SetBinding(int key, const char *text)
{
    if (!Key_InRange(key) || !text)
        return;
    KeyState &k = keys[key];
    // Besides saving a copy, this covers a caller that passes the key's own binding back in;
    // otherwise the text would be freed before it is copied.
    if (k.binding && !strcmp(k.binding, text))
        return;
    if (strlen(text) > KEY_MAX_BINDING) {
        Con_Printf("^3Binding for \"%s\" is longer than %d characters, not changed\n", Key_KeynumToString(key),
                   KEY_MAX_BINDING);
        return;
    }
    Mem_FreeString(&k.binding);
    k.binding = Mem_CopyString(text);
}

// The pointer is into the table and stops being valid when the key gets a different binding.
const char *Key_GetBinding(int key)
{
    return Key_InRange(key) ? keys[key].binding : nullptr;
}

bool Key_IsDown(int key)
{
    return Key_InRange(key) && keys[key].down;
}

int Key_AnyKeyDown()
{
    return anyKeyDown;
}

const char *Key_GetKeyForBinding(const char *command)
{
    if (!command)
        return "";
    // The lowest key number wins when several keys hold the same command.
    for (int key = 0; key < MAX_KEYS; key++)
        if (keys[key].binding && !Com_Stricmp(keys[key].binding, command))
            return Key_KeynumToString(key);
    return "";
}

// To walk all keys of a command, pass -1 first and then each result. Stop at 0, since passing that
// in would start the search again from key 1.
int Key_GetNextKeyForBinding(int key, const char *command)
{
    // Compared without adding, so that no number the client library hands in overflows.
    if (!command || key >= MAX_KEYS - 1)
        return 0;
    // The client library hands any number in; below -1 the search still starts at key 0.
    for (int k = key + 1 < 0 ? 0 : key + 1; k < MAX_KEYS; k++)
        if (keys[k].binding && !Com_Stricmp(keys[k].binding, command))
            return k;
    return 0;
}

const char *Key_GetKeyName(int key)
{
    return Key_KeynumToString(key);
}

// Calls fn(part, length) for each part of a binding cut at its semicolons; white space and
// semicolons at the start of each part are skipped.
template <typename Fn> static void Key_ForEachPart(const char *binding, Fn fn)
{
    const char *p = binding;
    for (;;) {
        // Without the cast, bytes above 127 would be negative where char is signed and would be
        // skipped as white space.
        while (*p && ((unsigned char)*p <= ' ' || *p == ';'))
            p++;
        if (!*p)
            return;
        // Quotes are not looked at, so a semicolon inside them cuts as well. White space before
        // the semicolon stays in the part: "+a ; b" gives "+a " with length 3 and "b" with length
        // 1.
        const char *end = strchr(p, ';');
        if (!end)
            end = p + strlen(p);
        fn(p, (int)(end - p));
        p = end;
    }
}

static void Key_AddPart(const char *part, int length)
{
    // The part is a slice of the binding with no terminator of its own, hence the copy.
    Cbuf_AddLine(std::string(part, (size_t)length).c_str());
}

// A "+" part with the key number and time, in 1024 bytes. A part too long for them is cut,
// but the line keeps its end, or the next command would be run as part of this one.
static void Key_AddPlusPart(const char *sign, const char *part, int length, int key, uint32_t time)
{
    char text[1024];
    int n = snprintf(text, sizeof(text), "%s%.*s %i %i\n", sign, length, part, key, (int)time);
    // snprintf returns the length the full text would have had. From 1024 on, the buffer holds
    // 1023 characters and the terminator, so index 1022 is the last character and becomes the line
    // end.
    if (n >= (int)sizeof(text))
        text[sizeof(text) - 2] = '\n';
    Cbuf_AddText(text);
}

static void Key_RunPressCommands(int key, const char *binding, uint32_t time)
{
    // The first character decides. "wait;+forward" goes to the command buffer whole, and its "+"
    // part gets no key number or time.
    if (binding[0] != '+') {
        Cbuf_AddLine(binding);
        return;
    }
    Key_ForEachPart(binding, [&](const char *part, int length) {
        if (part[0] == '+') {
            Key_AddPlusPart("", part, length, key, time);
        } else {
            Key_AddPart(part, length);
        }
    });
}

// Answers each "+" part with its "-" form and runs plain parts only after the first "+" part. For
// key 119 at time 5000, "+forward;wait" gives "-forward 119 5000" and then "wait"; a binding of
// just "wait" gives nothing on release.
static void Key_RunReleaseCommands(int key, const char *binding, uint32_t time)
{
    bool metPlus = false;
    Key_ForEachPart(binding, [&](const char *part, int length) {
        if (part[0] == '+') {
            metPlus = true;
            Key_AddPlusPart("-", part + 1, length - 1, key, time);
        } else if (metPlus) {
            Key_AddPart(part, length);
        }
    });
}

static bool Key_IsMouseClick(int key)
{
    return key == MOUSE1 || key == MOUSE2 || key == MOUSE1_DOUBLE || key == MOUSE2_DOUBLE;
}

void Key_Event(int key, bool down, uint32_t time)
{
    // Key 0 is what the window procedure makes of a key it has no number for; a binding of
    // it ("0x00", or "0xFF" read as 0) must not fire for every such key.
    if (!Key_InRange(key) || key == 0)
        return;

    KeyState &k = keys[key];
    // The state changes before any routing, so a key taken by the console, the intro or the HUD
    // still counts as held and Key_ClearStates can release it.
    k.down = down;
    if (down) {
        if (++k.repeats == 1)
            anyKeyDown++;
    } else {
        k.repeats = 0;
        // A release can arrive with no press counted, which would take the count below zero.
        if (--anyKeyDown < 0)
            anyKeyDown = 0;
    }

    // Both characters are reserved for the console: press and release end here, so a binding on
    // them does not run.
    if (key == '`' || key == '~') {
        if (down)
            Con_ToggleConsole_f();
        return;
    }
    // Released as well as pressed: a release during the logo has no commands to run either.
    if (key == ESCAPE && SCR_SkipIntro())
        return;

    bool active = Win_IsActive();
    // Clicks go to the HUD only while the cursor is shown. One that it handles runs no commands;
    // any other goes on like an ordinary key.
    if (active && Cvar_GetInteger("in_showCursor") && Key_IsMouseClick(key)) {
        bool handled;
        if (key == MOUSE1 || key == MOUSE1_DOUBLE)
            handled = Engine_HudMouseClick(down, key == MOUSE1_DOUBLE);
        else
            handled = Engine_HudMouseRClick(down, key == MOUSE2_DOUBLE);
        if (handled)
            return;
    }

    // This must stay ahead of the activity, console and field checks. A key pressed in the game
    // and let go with the console open or the window inactive still has to send its "-" command,
    // or the action would stay on.
    if (!down) {
        if (k.binding)
            Key_RunReleaseCommands(key, k.binding, time);
        return;
    }
    if (!active)
        return;

    // Mouse clicks are kept from the HUD's key handler because they have their own route above. An
    // open console that is neither enabled nor waiting for a key lets the press through to the
    // field and the bindings.
    if (!Con_IsOpen()) {
        if (!Key_IsMouseClick(key) && Engine_HudKeyPress(key))
            return;
    } else if (gv.consoleEnabled || Con_IsWaitingForKey()) {
        Con_KeyEvent(key, time);
        return;
    }
    if (Field *field = Field_GetFocus()) {
        Field_KeyDown(field, key);
        return;
    }
    // Null only for a key that was never bound. Unbind leaves "", which passes this test, so an
    // unbound key of 200 or above gives no message.
    if (!k.binding) {
        if (key >= 200)
            Con_Printf("%s is unbound.\n", Key_KeynumToString(key));
        return;
    }
    Key_RunPressCommands(key, k.binding, time);
}

void Key_CharEvent(int ch)
{
    // The key event of these two characters has already toggled the console, so the character must
    // not be typed into it as well.
    if (ch == '`' || ch == '~' || SCR_IntroRunning())
        return;
    if (Con_IsOpen() && gv.consoleEnabled) {
        Con_CharEvent(ch);
        return;
    }
    if (Field *field = Field_GetFocus())
        Field_CharEvent(field, ch);
}

void Key_ClearStates()
{
    // Going through Key_Event lets held "+" bindings send their "-" commands, here with time 0.
    // Clearing the flags alone would leave those actions running.
    for (int key = 0; key < MAX_KEYS; key++)
        if (keys[key].down)
            Key_Event(key, false, 0);
    for (KeyState &k : keys) {
        k.down = false;
        k.repeats = 0;
    }
    anyKeyDown = 0;
}

static void Key_Bind_f()
{
    int argc = Cmd_ArgCount();
    if (argc < 2) {
        Con_Printf("bind <key> [command] : attach a command to a key\n");
        return;
    }
    int key = Key_StringToKeynum(Cmd_Arg(1));
    if (key == -1) {
        Con_Printf("\"%s\" isn't a valid key\n", Cmd_Arg(1));
        return;
    }
    if (argc == 2) {
        if (keys[key].binding)
            Con_Printf("\"%s\" : \"%s\"\n", Cmd_Arg(1), keys[key].binding);
        else
            Con_Printf("\"%s\" is not bound\n", Cmd_Arg(1));
        return;
    }
    // One extra byte per argument pays for the spaces between them and the terminator: "say" and
    // "hi" need 4 + 3 = 7 bytes for "say hi".
    size_t length = 0;
    for (int i = 2; i < argc; i++)
        length += strlen(Cmd_Arg(i)) + 1;
    char *text = (char *)Mem_Alloc((unsigned)length);
    text[0] = 0;
    for (int i = 2; i < argc; i++) {
        if (i > 2)
            strcat(text, " ");
        strcat(text, Cmd_Arg(i));
    }
    Key_SetBinding(key, text);
    // Key_SetBinding keeps its own copy, so the joined text is freed here whether or not it was
    // accepted.
    Mem_Free(text);
}

static void Key_Unbind_f()
{
    if (Cmd_ArgCount() != 2) {
        Con_Printf("unbind <key> : remove commands from a key\n");
        return;
    }
    int key = Key_StringToKeynum(Cmd_Arg(1));
    if (key == -1) {
        Con_Printf("\"%s\" isn't a valid key\n", Cmd_Arg(1));
        return;
    }
    Key_SetBinding(key, "");
}

static void Key_Unbindall_f()
{
    for (int key = 0; key < MAX_KEYS; key++)
        if (keys[key].binding)
            Key_SetBinding(key, "");
}

static void Key_Bindlist_f()
{
    for (int key = 0; key < MAX_KEYS; key++)
        if (keys[key].binding && keys[key].binding[0])
            Con_Printf("\"%s\" : \"%s\"\n", Key_KeynumToString(key), keys[key].binding);
}

void Key_Init()
{
    Cmd_Register("unbindall", Key_Unbindall_f, 0);
    Cmd_Register("unbind", Key_Unbind_f, 0);
    Cmd_Register("bindlist", Key_Bindlist_f, 0);
    Cmd_Register("bind", Key_Bind_f, 0);
}

void Key_Shutdown()
{
    for (KeyState &k : keys)
        Mem_FreeString(&k.binding);
}

static bool Key_WriteText(FsFile *file, const std::string &text)
{
    return FS_WriteFile(file, text.data(), (int)text.size()) == (int)text.size();
}

bool Key_WriteBindings(FsFile *file)
{
    // Comes first so that running the config also drops bindings the file does not list.
    bool ok = Key_WriteText(file, "unbindall\n");
    for (int key = 0; key < MAX_KEYS; key++) {
        const char *binding = keys[key].binding;
        if (!binding || !binding[0])
            continue;
        std::string line = std::string("bind ") + Key_KeynumToString(key) + " " + Cvar_QuoteForConfig(binding) + "\n";
        // The write stands before "&& ok" so that it is still tried after an earlier one failed;
        // swapped, the first failure would skip all later lines.
        ok = Key_WriteText(file, line) && ok;
    }
    return ok;
}
