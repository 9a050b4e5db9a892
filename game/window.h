// The main window and its window procedure.
#pragma once

void CreateMainWindow();
bool Win_IsActive();
bool Win_IsMinimized();
void Win_Destroy();
