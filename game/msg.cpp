// Not built yet: the message handlers, writers and message boxes.
#include "msg.h"
#include "console.h"
#include "sys_main.h"

void Msg_Init() {}
void Msg_Shutdown() {}
void MsgBox_Init() {}
void MsgBox_Close() {}

bool MsgBox_Show(int, const char *, void (*)(), void (*)())
{
    Con_Printf("^3Message boxes are not available in this build\n");
    return false;
}

void Msg_List_f()
{
    Con_Printf("^3msglist: engine messages are not available in this build\n");
}

void Msg_Register(const char *name, MessageHandlerFn)
{
    Con_Printf("^3Engine messages are not available in this build (%s)\n", name ? name : "");
}

void MessageStart(const char *name)
{
    Sys_Error("MessageStart: no such message \"%s\"\n", name ? name : "");
}

void MessageFinish()
{
    Sys_Error("MessageFinish: no active message\n");
}

// Without a started message there is nothing to write into.
void MSG_Write(int) {}
void MSG_WriteShort(int) {}
void MSG_WriteLong(int) {}
void MSG_WriteFloat(float) {}
void MSG_WriteString(const char *) {}
void MSG_WriteAngle(float) {}
