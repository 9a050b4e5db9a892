// Not built yet: the command registry, tokenizer and the two buffers. Text given to the
// buffers is dropped with a warning so nothing pretends to have run.
#include "cmd.h"
#include "console.h"

void Cmd_Init() {}

void Cmd_Shutdown() {}

Command *Cmd_Register(const char *, CommandHandler, int)
{
    return nullptr;
}

int Cmd_ArgCount()
{
    return 0;
}

const char *Cmd_Arg(int)
{
    return "";
}

void Cbuf_AddText(const char *text)
{
    Con_PrintfNoRedraw("^3Command buffer not available, dropped: %s", text);
}

void Cbuf2_AddText(const char *text)
{
    Con_PrintfNoRedraw("^3Command buffer not available, dropped: %s", text);
}

void Cbuf_Execute() {}
void Cbuf2_Execute() {}
void Com_InitCommands() {}
