// The sample game's main menu, built with the GUI toolkit: Escape opens it over the level.
#pragma once
#include "clientapi.h"

void Menu_Start(const ClientImports *imports, const ScreenInfo *screen);
void Menu_Stop();
void Menu_Draw(float frametime);
bool Menu_IsOpen();
// Each returns whether the menu took the input.
bool Menu_KeyPress(int x, int y, int key);
bool Menu_MouseClick(int x, int y, bool down, bool doubleClick, bool right);
bool Menu_MouseMove(int x, int y);
