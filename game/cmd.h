// Command buffers, tokenizer and the command registry.
#pragma once
#include "console.h"
#include "common.h"
#include <cstring>

enum {
    CMD_NOCONSOLE = 0x1, // refused from Cbuf
    CMD_CHEAT = 0x2,     // refused from Cbuf while "com_cheats" is 0
};

enum {
    CMD_MAX_ARGS = 80,
    CMD_MAX_TOKEN = 1024,   // a token holds at most 1023 characters
    // An executed line holds at most 1023 characters: room for what config.cfg writes back
    // for a typed value or binding (quotes added) and for the longest value accepted.
    CMD_MAX_LINE = 1024,
    CMD_MAX_EXEC = 64,      // scripts run by exec in one pass of a buffer (a script that execs itself ends)
    CBUF_SIZE = 8192,
    CMD_SERVER_TEXT = 4096, // the formatting area of Cmd_ServerCommand[Protected]_f
};

typedef void (*CommandHandler)();

struct Command {
    char *name;
    CommandHandler handler;
    int flags;
    Command *next;     // list of all commands, newest first
    Command *hashNext; // same bucket of Com_HashName
};

// The name hash of commands, console variables, engine messages and localised strings:
// 0..255, blind to the case of A-Z. Look-ups after it compare exactly.
int Com_HashName(const char *name);

void Cmd_Init();
void Cmd_Shutdown();
// NULL when the name is taken.
Command *Cmd_Register(const char *name, CommandHandler handler, int flags);
// The same, as placed in the libraries' import tables.
Command *Cmd_RegisterForDll(const char *name, CommandHandler handler, int flags);
Command *Cmd_Find(const char *name);
// Removes every command whose handler `owned` reports (a library that goes away takes its
// commands along); returns how many went.
int Cmd_RemoveIf(bool (*owned)(CommandHandler handler, void *context), void *context);
// Command-name completion; a text ending in white space walks on from the named command
// (the white space is cut off on success).
Command *Cmd_Complete(char *text);

// The completion rule, over any list of records with name and next (commands, variables).
template <typename T> T *Com_CompleteName(T *list, char *text)
{
    if (!text || !*text)
        return nullptr;
    size_t n = strlen(text);
    if ((unsigned char)text[n - 1] > ' ') {
        for (T *r = list; r; r = r->next)
            if (!Com_Strnicmp(r->name, text, n))
                return r;
        return nullptr;
    }
    char last = text[n - 1];
    text[n - 1] = 0;
    for (T *r = list; r; r = r->next)
        if (!Com_Stricmp(r->name, text) && r->next)
            return r->next;
    text[n - 1] = last;
    return nullptr;
}

// The arguments of the line being executed; valid until the next line is tokenized.
int Cmd_ArgCount();
const char *Cmd_Arg(int i);
void Cmd_Tokenize(const char *line);
// Reads one token into token (CMD_MAX_TOKEN bytes); NULL when there is none.
const char *Cmd_ParseToken(const char *data, char *token);
// Only the two buffer executors call it; fromCbuf2 skips the flag checks.
void Cmd_Execute(const char *line, bool fromCbuf2);
// True while the handler of a line taken from Cbuf2 runs.
bool Cmd_IsExecutingFromCbuf2();

// Cbuf: what the player and the libraries' ordinary requests type (flag checks apply).
// Text that would make a buffer reach its size (CBUF_SIZE, or more while it holds a large
// script) is refused whole.
void Cbuf_AddText(const char *text);
// The text and its ending "\n" in one append: both or neither.
void Cbuf_AddLine(const char *text);
void Cbuf_PrependText(const char *text);
void Cbuf_Clear();
void Cbuf_Execute();
// Cbuf2: the trusted buffer of the configuration scripts (no flag checks, forced sets).
void Cbuf2_AddText(const char *text);
void Cbuf2_Clear();
void Cbuf2_Execute();
void Cbuf_ExecuteAll();
// Start-up hold: until Cbuf_ReleaseHeld, the first command whose name `held` picks is not run;
// it and everything behind it in its buffer, later text of that buffer included, wait aside.
void Cbuf_HoldFrom(bool (*held)(const char *name));
// Ends the hold: what waited goes, in its order, to the end of its own buffer.
void Cbuf_ReleaseHeld();

void Cmd_ServerCommand_f(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Cmd_ServerCommandProtected_f(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The listing of cmdlist, cvarlist and msglist: every name in list order that begins with
// argument 1 (case-sensitive; all without one), then the count of what ("command(s)", ...).
template <typename T> void Com_ListNames(T *list, const char *what)
{
    const char *prefix = Cmd_ArgCount() > 1 ? Cmd_Arg(1) : nullptr;
    size_t n = prefix ? strlen(prefix) : 0;
    int count = 0;
    Con_Printf("----------------------------------\n");
    for (T *r = list; r; r = r->next) {
        if (prefix && strncmp(r->name, prefix, n))
            continue;
        Con_Printf("\"%s\"\n", r->name);
        count++;
    }
    Con_Printf("----------------------------------\n");
    if (prefix)
        Con_Printf("%i %s beginning with \"%s\"\n", count, what, prefix);
    else
        Con_Printf("%i %s\n", count, what);
}

// Handlers of the buffer and registry commands, registered by Com_InitCommands.
void Cmd_Exec_f();
void Cmd_Wait_f();
void Cmd_List_f();

// Registers the engine's common commands and variables (commands.cpp).
void Com_InitCommands();
// The default of one of those variables, or NULL.
const char *Com_DefaultValue(const char *name);
