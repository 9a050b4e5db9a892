// Localisation tables: one record per name, on a list and in a name hash.
#include "local.h"
#include "cmd.h"
#include "filesystem.h"
#include "host.h"
#include "log.h"
#include "mem.h"
#include "sys_main.h"
#include <cstring>

static LocalString *localList;
static LocalString *localHash[LOCAL_HASH_SIZE];

static unsigned LOCAL_Bucket(const char *name)
{
    return unsigned(Com_HashName(name)) & (LOCAL_HASH_SIZE - 1);
}

void LOCAL_Shutdown()
{
    while (localList) {
        LocalString *s = localList;
        localList = s->next;
        Mem_FreeString(&s->text);
        Mem_FreeString(&s->name);
        Mem_Free(s);
    }
    memset(localHash, 0, sizeof(localHash));
}

void LOCAL_Init()
{
    LOCAL_Shutdown();
    LOCAL_Parse("local_engine.txt");
    LOCAL_Parse("local_game.txt");
    if (gameInfo.local[0])
        LOCAL_Parse(gameInfo.local);
}

LocalString *LOCAL_Find(const char *name)
{
    if (!name)
        return nullptr;
    for (LocalString *s = localHash[LOCAL_Bucket(name)]; s; s = s->hashNext)
        if (!strcmp(s->name, name))
            return s;
    return nullptr;
}

void LOCAL_Alloc(const char *name, const char *text)
{
    if (LOCAL_Find(name)) {
        Log_PrintfLevel(LOG_ERROR, "LOCAL_Alloc: string \"%s\" already defined", name);
        return;
    }
    LocalString *s = static_cast<LocalString *>(Mem_Alloc(sizeof(LocalString)));
    s->name = Mem_CopyString(name);
    s->text = Mem_CopyString(text);
    s->next = localList;
    localList = s;
    unsigned bucket = LOCAL_Bucket(name);
    s->hashNext = localHash[bucket];
    localHash[bucket] = s;
}

const char *LOCAL_Translate(const char *text)
{
    if (!text)
        return "";
    if (text[0] != '#')
        return text;
    const LocalString *s = LOCAL_Find(text + 1);
    return s ? s->text : text;
}

// Appends what fits; the text is cut at LOCAL_MAX_TEXT - 1 characters.
static void LOCAL_AddText(char *text, size_t *length, const char *piece)
{
    size_t room = LOCAL_MAX_TEXT - 1 - *length;
    size_t n = strlen(piece);
    if (n > room)
        n = room;
    memcpy(text + *length, piece, n);
    *length += n;
    text[*length] = 0;
}

static void LOCAL_CopyName(char *name, const char *token)
{
    size_t n = strlen(token);
    if (n > LOCAL_MAX_NAME - 1)
        n = LOCAL_MAX_NAME - 1;
    memcpy(name, token, n);
    name[n] = 0;
}

// A broken table is fatal; its buffers go first, so the leak report at the fatal shut-down
// names no block of ours.
[[noreturn]] static void LOCAL_Fail(char *file, char *text, const char *what, const char *fileName)
{
    FS_FreeFile(file);
    Mem_Free(text);
    Sys_Error("Error parsing %s: %s\n", fileName, what);
}

void LOCAL_Parse(const char *fileName)
{
    char *file = static_cast<char *>(FS_LoadFile(fileName, nullptr));
    if (!file)
        Sys_Error("Failed to load %s\n", fileName);

    char *text = static_cast<char *>(Mem_Alloc(LOCAL_MAX_TEXT));
    size_t textLength = 0;
    text[0] = 0;
    char name[LOCAL_MAX_NAME] = "";
    char token[256];
    int depth = 0, count = 0, line = 0;
    bool firstLine = false;

    const char *pos = file;
    for (;;) {
        int lineBefore = line;
        pos = FS_ParseFile(pos, token, &line);
        if (!pos)
            break;
        // The tokenizer also counts the line breaks inside a quoted token; those do not
        // precede it.
        int breaks = line - lineBefore;
        for (const char *c = token; *c; c++)
            if (*c == '\n')
                breaks--;
        if (breaks < 0)
            breaks = 0;

        if (!strcmp(token, "{")) {
            if (++depth > 1)
                LOCAL_Fail(file, text, "unexpected {", fileName);
            firstLine = true;
        } else if (!strcmp(token, "}")) {
            if (--depth < 0)
                LOCAL_Fail(file, text, "unexpected }", fileName);
            if (!name[0])
                LOCAL_Fail(file, text, "string name was not declared", fileName);
            LOCAL_Alloc(name, text);
            count++;
            name[0] = 0;
            textLength = 0;
            text[0] = 0;
        } else if (depth == 0) {
            LOCAL_CopyName(name, token);
            textLength = 0;
            text[0] = 0;
        } else {
            if (breaks == 0) {
                if (textLength)
                    LOCAL_AddText(text, &textLength, " ");
            } else {
                // A text that starts on the line after "{" gets no leading line break.
                int pairs = firstLine ? breaks - 1 : breaks;
                for (int i = 0; i < pairs && textLength < LOCAL_MAX_TEXT - 1; i++)
                    LOCAL_AddText(text, &textLength, "\r\n");
            }
            // Only the text's first word can start on the brace's line; clearing the flag there
            // too keeps the following line's break ("{ one\ntwo }" is two lines, not "onetwo").
            firstLine = false;
            LOCAL_AddText(text, &textLength, token);
        }
    }

    if (depth != 0)
        LOCAL_Fail(file, text, "file is incomplete", fileName);
    FS_FreeFile(file);
    Mem_Free(text);
    Log_Printf("%d local strings parsed from %s\n", count, fileName);
}
