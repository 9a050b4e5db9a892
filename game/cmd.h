// Command buffers, tokenizer and the command registry.
#pragma once

enum {
    CMD_NOCONSOLE = 0x1,
    CMD_CHEAT = 0x2,
};

typedef void (*CommandHandler)();

struct Command;

void Cmd_Init();
void Cmd_Shutdown();
Command *Cmd_Register(const char *name, CommandHandler handler, int flags);
int Cmd_ArgCount();
const char *Cmd_Arg(int i);
void Cbuf_AddText(const char *text);
void Cbuf2_AddText(const char *text);
void Cbuf_Execute();
void Cbuf2_Execute();
void Com_InitCommands();
