// Engine messages (game-library to client-library byte streams) and message boxes.
#pragma once

void Msg_Init();
void Msg_Shutdown();
void MsgBox_Init();
void MsgBox_Close();
