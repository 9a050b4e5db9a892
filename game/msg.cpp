// Not built yet: the message handlers, writers and message boxes.
#include "msg.h"

void Msg_Init() {}
void Msg_Shutdown() {}
void MsgBox_Init() {}
void MsgBox_Close() {}
