// Engine messages: named byte records sent synchronously to the handler the client library
// registered for the name; and the engine message box built on the message "MsgBox".
#pragma once
#include <cstdint>

typedef bool (*MessageHandlerFn)(int size, const uint8_t *data);

enum {
    MSG_BUFFER_SIZE = 0x20000,
    MSG_HASH_SIZE = 256,
};

struct MessageHandler {
    char *name;
    MessageHandlerFn handler; // false: the message was rejected
    MessageHandler *next;     // list of all handlers, newest first
    MessageHandler *hashNext; // same bucket of Com_HashName
};

void Msg_Init();
void Msg_Shutdown();
// A second registration of a name is reported and keeps the first handler.
void Msg_Register(const char *name, MessageHandlerFn handler);
MessageHandler *Msg_Find(const char *name);
// Removes every handler that `owned` reports (a library that goes away takes its handlers
// along); returns how many went.
int Msg_RemoveIf(bool (*owned)(MessageHandlerFn handler, void *context), void *context);
// The msglist command.
void Msg_List_f();

// One message at a time: start it by name, write its fields, finish it (the handler runs at
// once). The bytes stay in the buffer until the next start.
void MessageStart(const char *name);
void MessageFinish();
// Little-endian writers; every one is fatal when the buffer is full.
void MSG_Write(int b);
void MSG_WriteShort(int v);
void MSG_WriteLong(int v);
void MSG_WriteFloat(float f);
// A long with the length, then the characters without terminator.
void MSG_WriteString(const char *s);
// One byte: 256 steps per full turn.
void MSG_WriteAngle(float degrees);

// Registers mb_result, the client library's answer to the box.
void MsgBox_Init();
// Both are false while a box is open. The client library answers with "mb_result 1" or 0.
bool MsgBox_Show(int flags, const char *text, void (*yes)(), void (*no)());
// The same with the names of script functions (null or "" for none).
bool MsgBox_ShowScript(int flags, const char *text, const char *onYes, const char *onNo);
// Forgets the pending answer without running it and gives the focus back.
void MsgBox_Close();
