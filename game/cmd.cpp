// Command buffers, tokenizer and the command registry.
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "filesystem.h"
#include "kexception.h"
#include "mem.h"
#include "platform.h"
#include "sys_main.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const int CMD_HASH_SIZE = 256;

struct CmdBuffer {
    const char *name; // for its messages: "Cbuf" or "Cbuf2"
    char *text;       // fixed, or a larger Mem_Alloc block while an exec'd script needs it
    size_t length;
    size_t capacity;
    char fixed[CBUF_SIZE];
    char *held; // Mem_Alloc block: what waits for the end of the start-up hold, or NULL
    size_t heldLength;
};

static Command *cmdList;
static Command *cmdHash[CMD_HASH_SIZE];
static int cmdArgc;
static char *cmdArgv[CMD_MAX_ARGS];
static bool cmdFromCbuf2;
static CmdBuffer cbuf = {"Cbuf", cbuf.fixed, 0, CBUF_SIZE, {}, nullptr, 0};
static CmdBuffer cbuf2 = {"Cbuf2", cbuf2.fixed, 0, CBUF_SIZE, {}, nullptr, 0};
static int cbufWait;
// While set, a command whose name it picks waits, with all that follows it, for the hold's end.
static bool (*cbufHeld)(const char *name);

int Com_HashName(const char *name)
{
    unsigned sum = 0;
    for (unsigned i = 0; name[i]; i++) {
        unsigned c = (unsigned char)name[i];
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        sum += c * (119 + i);
    }
    return (int)(sum & (CMD_HASH_SIZE - 1));
}

static void Cmd_FreeArgs()
{
    for (int i = 0; i < cmdArgc; i++)
        Mem_Free(cmdArgv[i]);
    cmdArgc = 0;
}

static void Cbuf_Reset(CmdBuffer *b)
{
    if (b->text && b->text != b->fixed)
        Mem_Free(b->text);
    memset(b->fixed, 0, sizeof(b->fixed));
    b->text = b->fixed;
    b->capacity = sizeof(b->fixed);
    b->length = 0;
}

static void Cbuf_FreeHeld(CmdBuffer *b)
{
    if (b->held)
        Mem_Free(b->held);
    b->held = nullptr;
    b->heldLength = 0;
}

void Cbuf_Clear()
{
    Cbuf_Reset(&cbuf);
}

void Cbuf2_Clear()
{
    Cbuf_Reset(&cbuf2);
}

void Cmd_Init()
{
    cmdList = nullptr;
    memset(cmdHash, 0, sizeof(cmdHash));
    cmdFromCbuf2 = false;
    cbufWait = 0;
    cbufHeld = nullptr;
    Cbuf_FreeHeld(&cbuf);
    Cbuf_FreeHeld(&cbuf2);
    Cbuf_Clear();
    Cbuf2_Clear();
}

void Cmd_Shutdown()
{
    while (cmdList) {
        Command *cmd = cmdList;
        cmdList = cmd->next;
        Mem_FreeString(&cmd->name);
        free(cmd);
    }
    memset(cmdHash, 0, sizeof(cmdHash));
    Cmd_FreeArgs();
    Cbuf_Clear();
    Cbuf2_Clear();
    cbufWait = 0;
    cbufHeld = nullptr;
    Cbuf_FreeHeld(&cbuf);
    Cbuf_FreeHeld(&cbuf2);
    Con_Printf("...freeing commands: success\n");
}

Command *Cmd_Find(const char *name)
{
    if (!name)
        return nullptr;
    for (Command *cmd = cmdHash[Com_HashName(name)]; cmd; cmd = cmd->hashNext)
        if (!strcmp(cmd->name, name))
            return cmd;
    return nullptr;
}

int Cmd_RemoveIf(bool (*owned)(CommandHandler handler, void *context), void *context)
{
    int removed = 0;
    for (Command **link = &cmdList; *link;) {
        Command *cmd = *link;
        if (!owned(cmd->handler, context)) {
            link = &cmd->next;
            continue;
        }
        *link = cmd->next;
        for (Command **h = &cmdHash[Com_HashName(cmd->name)]; *h; h = &(*h)->hashNext) {
            if (*h == cmd) {
                *h = cmd->hashNext;
                break;
            }
        }
        Mem_FreeString(&cmd->name);
        free(cmd);
        removed++;
    }
    return removed;
}

Command *Cmd_Register(const char *name, CommandHandler handler, int flags)
{
    if (!name)
        KEXCEPTION("Cmd_Register: NULL name");
    if (Cmd_Find(name)) {
        Con_Printf("Cannot register command \"%s\", already defined\n", name);
        return nullptr;
    }
    Command *cmd = (Command *)calloc(1, sizeof(Command));
    if (!cmd)
        KEXCEPTION("Cmd_Register: out of memory");
    cmd->name = Mem_CopyString(name);
    cmd->handler = handler;
    cmd->flags = flags;
    int hash = Com_HashName(name);
    cmd->hashNext = cmdHash[hash];
    cmdHash[hash] = cmd;
    cmd->next = cmdList;
    cmdList = cmd;
    return cmd;
}

Command *Cmd_RegisterForDll(const char *name, CommandHandler handler, int flags)
{
    return Cmd_Register(name, handler, flags);
}

Command *Cmd_Complete(char *text)
{
    return Com_CompleteName(cmdList, text);
}

int Cmd_ArgCount()
{
    return cmdArgc;
}

const char *Cmd_Arg(int i)
{
    if (i < 0 || i >= cmdArgc)
        return "";
    return cmdArgv[i];
}

bool Cmd_IsExecutingFromCbuf2()
{
    return cmdFromCbuf2;
}

static bool Cmd_IsSingleCharToken(unsigned char c)
{
    return c == '{' || c == '}' || c == '(' || c == ')' || c == '\'' || c == ':';
}

static bool Cmd_IsLineComment(const char *p)
{
    return (p[0] == '/' && p[1] == '/') || (p[0] == '\\' && p[1] == '\\');
}

const char *Cmd_ParseToken(const char *data, char *token)
{
    token[0] = 0;
    if (!data)
        return nullptr;
    for (;;) {
        while (*data && (unsigned char)*data <= ' ')
            data++;
        if (!*data)
            return nullptr;
        if (Cmd_IsLineComment(data)) {
            while (*data && *data != '\n')
                data++;
            continue;
        }
        if (data[0] == '/' && data[1] == '*') {
            const char *end = strstr(data + 2, "*/");
            data = end ? end + 2 : data + strlen(data);
            continue;
        }
        break;
    }

    // Longer tokens are read to their end but cut to the work area.
    size_t n = 0;
    if (*data == '"') {
        data++;
        while (*data && *data != '"') {
            if (n < CMD_MAX_TOKEN - 1)
                token[n++] = *data;
            data++;
        }
        token[n] = 0;
        return *data ? data + 1 : data;
    }
    if (Cmd_IsSingleCharToken((unsigned char)*data)) {
        token[0] = *data;
        token[1] = 0;
        return data + 1;
    }
    while ((unsigned char)*data > ' ' && !Cmd_IsSingleCharToken((unsigned char)*data)) {
        if (n < CMD_MAX_TOKEN - 1)
            token[n++] = *data;
        data++;
    }
    token[n] = 0;
    return data;
}

void Cmd_Tokenize(const char *line)
{
    Cmd_FreeArgs();
    if (!line)
        return;
    char token[CMD_MAX_TOKEN];
    const char *p = line;
    for (;;) {
        while (*p && (unsigned char)*p <= ' ' && *p != '\n')
            p++;
        if (!*p || *p == '\n')
            break;
        p = Cmd_ParseToken(p, token);
        if (!p)
            break;
        if (cmdArgc == CMD_MAX_ARGS)
            continue;
        size_t n = strlen(token);
        char *copy = (char *)Mem_Alloc((unsigned)(n + 1));
        memcpy(copy, token, n + 1);
        cmdArgv[cmdArgc++] = copy;
    }
}

void Cmd_Execute(const char *line, bool fromCbuf2)
{
    Cmd_Tokenize(line);
    if (!cmdArgc)
        return;
    // Restored rather than cleared, so a handler that ran nested command text still knows
    // where its own line came from.
    bool outer = cmdFromCbuf2;
    cmdFromCbuf2 = fromCbuf2;
    if (Command *cmd = Cmd_Find(cmdArgv[0])) {
        if (!fromCbuf2 && (cmd->flags & CMD_NOCONSOLE))
            Con_Printf("^3\"%s\" is not available from console\n", cmd->name);
        else if (!fromCbuf2 && (cmd->flags & CMD_CHEAT) && !Cvar_GetInteger("com_cheats"))
            Con_Printf("^3\"%s\" is cheat protected\n", cmd->name);
        else if (cmd->handler)
            cmd->handler();
    } else if (!Cvar_Command(fromCbuf2)) {
        Con_Printf("Unknown command: %s\n", Cmd_Arg(0));
    }
    cmdFromCbuf2 = outer;
}

static void Cbuf_Append(CmdBuffer *b, const char *text, size_t n, const char *suffix)
{
    size_t m = suffix ? strlen(suffix) : 0;
    if (b->length + n + m >= b->capacity) {
        Con_Printf("%s_AddText: overflow\n", b->name);
        return;
    }
    memcpy(b->text + b->length, text, n);
    if (m)
        memcpy(b->text + b->length + n, suffix, m);
    b->length += n + m;
}

void Cbuf_AddText(const char *text)
{
    if (text)
        Cbuf_Append(&cbuf, text, strlen(text), nullptr);
}

void Cbuf_AddLine(const char *text)
{
    if (text)
        Cbuf_Append(&cbuf, text, strlen(text), "\n");
}

void Cbuf2_AddText(const char *text)
{
    if (text)
        Cbuf_Append(&cbuf2, text, strlen(text), nullptr);
}

void Cbuf_PrependText(const char *text)
{
    if (!text)
        return;
    size_t m = strlen(text);
    if (cbuf.length + m >= cbuf.capacity) {
        Con_Printf("Cbuf_AddText: overflow\n");
        return;
    }
    memmove(cbuf.text + m, cbuf.text, cbuf.length);
    memcpy(cbuf.text, text, m);
    cbuf.length += m;
}

// A script file goes in whole, however long, so no configuration is ever cut; the buffer
// grows for it and returns to its fixed area once it has run empty. A last line without
// "\n" gets one, so it cannot run together with the text appended after it.
static void Cbuf_AppendScript(CmdBuffer *b, const char *text)
{
    size_t n = strlen(text);
    bool addNewline = n && text[n - 1] != '\n';
    size_t need = b->length + n + (addNewline ? 1 : 0);
    if (need >= b->capacity) {
        size_t capacity = b->capacity;
        while (capacity <= need)
            capacity *= 2;
        if (capacity > 0x7FFFFFFFu)
            KEXCEPTION("%s: script of %zu bytes is too large", b->name, n);
        char *grown = (char *)Mem_Alloc((unsigned)capacity);
        memcpy(grown, b->text, b->length);
        if (b->text != b->fixed)
            Mem_Free(b->text);
        b->text = grown;
        b->capacity = capacity;
    }
    memcpy(b->text + b->length, text, n);
    b->length += n;
    if (addNewline)
        b->text[b->length++] = '\n';
}

// Cuts the first command off the buffer before it runs, so a nested execution (from a
// handler, a library or a modal message pump) never sees it again. A command ends at a
// newline, or at a semicolon outside quotes. Quotes never reach over a newline, and a line
// comment (where a token could begin, outside quotes) runs to the end of the line, so the
// splitting agrees with the tokenizer. Returns false when the command was too long.
static bool Cbuf_TakeCommand(CmdBuffer *b, char *line)
{
    size_t n = 0, i = 0;
    bool quoted = false, tokenStart = true, tooLong = false;
    while (i < b->length) {
        unsigned char c = (unsigned char)b->text[i];
        if (c == '\n' || (c == ';' && !quoted)) {
            i++;
            break;
        }
        if (!quoted && tokenStart && i + 1 < b->length && Cmd_IsLineComment(b->text + i)) {
            while (i < b->length && b->text[i] != '\n')
                i++;
            continue;
        }
        if (n < CMD_MAX_LINE - 1)
            line[n++] = (char)c;
        else
            tooLong = true;
        if (c == '"') {
            quoted = !quoted;
            tokenStart = !quoted;
        } else if (!quoted) {
            tokenStart = c <= ' ' || Cmd_IsSingleCharToken(c);
        }
        i++;
    }
    line[n] = 0;
    memmove(b->text, b->text + i, b->length - i);
    b->length -= i;
    return !tooLong;
}

// Moves the line (when given) and the rest of the buffer behind what the buffer holds back.
static void Cbuf_Hold(CmdBuffer *b, const char *line)
{
    size_t n = line ? strlen(line) : 0;
    size_t need = b->heldLength + n + 1 + b->length + 1;
    char *grown = (char *)Mem_Alloc((unsigned)need);
    if (b->held)
        memcpy(grown, b->held, b->heldLength);
    size_t at = b->heldLength;
    if (line) {
        memcpy(grown + at, line, n);
        at += n;
        grown[at++] = '\n';
    }
    memcpy(grown + at, b->text, b->length);
    at += b->length;
    grown[at] = 0;
    if (b->held)
        Mem_Free(b->held);
    b->held = grown;
    b->heldLength = at;
    b->length = 0;
}

static bool Cbuf_IsHeld(const char *line)
{
    if (!cbufHeld)
        return false;
    Cmd_Tokenize(line);
    return cmdArgc && cbufHeld(cmdArgv[0]);
}

void Cbuf_HoldFrom(bool (*held)(const char *name))
{
    cbufHeld = held;
}

void Cbuf_ReleaseHeld()
{
    cbufHeld = nullptr;
    for (CmdBuffer *b : {&cbuf, &cbuf2}) {
        if (b->held)
            Cbuf_AppendScript(b, b->held);
        Cbuf_FreeHeld(b);
    }
}

// Scripts run by exec during the outermost pass of the buffers, and how deep passes nest.
static int cbufExecs;
static int cbufPassDepth;

static void Cbuf_Run(CmdBuffer *b, bool trusted)
{
    char line[CMD_MAX_LINE];
    cbufPassDepth++;
    while (b->length) {
        if (!trusted && cbufWait) {
            cbufWait--;
            break;
        }
        // A quit asked for from outside (a signal, the window) ends the pass between two
        // commands; the rest waits in the buffer.
        if (Sys_QuitRequested())
            break;
        // Once something waits for the hold's end, whatever came after it waits too.
        if (cbufHeld && b->held) {
            Cbuf_Hold(b, nullptr);
            break;
        }
        if (!Cbuf_TakeCommand(b, line)) {
            // Dropped, not fatal: an over-long line in typed input or in config.cfg must
            // not stop the program (or every later start).
            Con_Printf("^3%s_Execute: command too large\n", b->name);
            continue;
        }
        if (line[0] && Cbuf_IsHeld(line)) {
            Cbuf_Hold(b, line);
            break;
        }
        if (line[0])
            Cmd_Execute(line, trusted);
    }
    if (b->text != b->fixed && !b->length)
        Cbuf_Reset(b);
    if (--cbufPassDepth == 0)
        cbufExecs = 0;
}

void Cbuf_Execute()
{
    Cbuf_Run(&cbuf, false);
}

void Cbuf2_Execute()
{
    Cbuf_Run(&cbuf2, true);
}

void Cbuf_ExecuteAll()
{
    Cbuf_Execute();
    Cbuf2_Execute();
}

// Formatting is bounded to CMD_SERVER_TEXT bytes; a longer text is cut.
static void Cbuf_AddFormatted(CmdBuffer *b, const char *fmt, va_list ap)
{
    char text[CMD_SERVER_TEXT];
    vsnprintf(text, sizeof(text), fmt, ap);
    Cbuf_Append(b, text, strlen(text), nullptr);
}

void Cmd_ServerCommand_f(const char *fmt, ...)
{
    if (!fmt)
        Sys_Error("Cmd_ServerCommand_f: NULL fmt\n");
    va_list ap;
    va_start(ap, fmt);
    Cbuf_AddFormatted(&cbuf, fmt, ap);
    va_end(ap);
}

void Cmd_ServerCommandProtected_f(const char *fmt, ...)
{
    if (!fmt)
        Sys_Error("Cmd_ServerCommandProtected_f: NULL fmt\n");
    va_list ap;
    va_start(ap, fmt);
    Cbuf_AddFormatted(&cbuf2, fmt, ap);
    va_end(ap);
}

void Cmd_Exec_f()
{
    if (Cmd_ArgCount() < 2) {
        Con_Printf("exec <filename> - execute a script file\n");
        return;
    }
    // Read before anything runs: the argument vector belongs to the innermost line.
    bool trusted = Cmd_IsExecutingFromCbuf2();
    const char *name = Cmd_Arg(1);
    char *text = (char *)FS_LoadFile(name, nullptr);
    if (!text) {
        Con_Printf("Couldn't exec %s\n", name);
        return;
    }
    // exec appends, so a script that execs itself would never let the pass end.
    if (cbufPassDepth > 0 && ++cbufExecs > CMD_MAX_EXEC) {
        FS_FreeFile(text);
        Con_Printf("^1exec %s: more than %d scripts in one pass, stopped\n", name, CMD_MAX_EXEC);
        return;
    }
    Con_Printf("Execing %s\n", name);
    Cbuf_AppendScript(trusted ? &cbuf2 : &cbuf, text);
    FS_FreeFile(text);
}

void Cmd_Wait_f()
{
    int frames = Cmd_ArgCount() < 2 ? 1 : Cvar_StringToInt(Cmd_Arg(1));
    if (frames <= 0)
        return;
    cbufWait = frames > 0x7FFFFFFF - cbufWait ? 0x7FFFFFFF : cbufWait + frames;
}

void Cmd_List_f()
{
    Com_ListNames(cmdList, "command(s)");
}
