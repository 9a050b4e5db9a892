// Engine messages (game-library to client-library byte streams) and message boxes.
#pragma once

void Msg_Init();
void Msg_Shutdown();
void MsgBox_Init();
void MsgBox_Close();
// The engine message box: false while one is open.
bool MsgBox_Show(int flags, const char *text, void (*yes)(), void (*no)());
// The msglist command.
void Msg_List_f();

#include <cstdint>

typedef bool (*MessageHandlerFn)(int size, const uint8_t *data);

// Not built yet: no handler is kept, so no message can be started.
void Msg_Register(const char *name, MessageHandlerFn handler);
void MessageStart(const char *name);
void MessageFinish();
void MSG_Write(int b);
void MSG_WriteShort(int v);
void MSG_WriteLong(int v);
void MSG_WriteFloat(float f);
void MSG_WriteString(const char *s);
void MSG_WriteAngle(float degrees);
