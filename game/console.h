// The in-game console: print service, text ring, drawing and the loading screen.
#pragma once
#include <cstdint>

void Con_Init();
void Con_Shutdown();
void Con_Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Con_PrintfNoRedraw(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Con_Print(const char *text);
void Con_DrawConsole();
void Con_RunConsole();
void Con_SetForceOpen(bool on);
// Drops every notify line.
void Con_ClearNotify();
// The view into the ring: back by rows, to the oldest row kept, to the newest.
void Con_ScrollUp();
void Con_ScrollDown();
void Con_ScrollTop();
void Con_ScrollBottom();
// The bottom row shown and the row being written (equal when not scrolled back).
int Con_DisplayRow();
int Con_CurrentRow();
// How far the console is open: 0 closed, 0.5 normal, 1 the whole screen.
float Con_GetFraction();
// The input line, as typed so far.
struct Field;
Field *Con_GetInputField();
bool Con_IsVisible();
bool Con_IsWaitingForKey();
// The console's own resources (font, textures) are registered with the renderer.
bool Con_IsRegistered();
void Con_SetRegistered(bool registered);
// The console-open flag: the player opened the console, or the host did while no level runs.
bool Con_IsOpen();
// A key press while the console is open or the loading screen waits.
void Con_KeyEvent(int key, uint32_t time);
// A typed character for the console's input line.
void Con_CharEvent(int ch);
// The toggleconsole command.
void Con_ToggleConsole_f();
// Drops the loading-screen picture.
void Con_ClearLoadingImage();
// The console-open flag the engine host and the key handling share.
void Con_SetOpen(bool open);
// Loading screen: the progress (-1 ends the bar; a change draws one loading
// frame), the quote of the level being loaded (NULL: none), the wait for a key
// after a level start.
void Con_SetLoadingProgress(int percent);
int Con_GetLoadingProgress();
void Con_SetLoadingQuote(const char *levelName);
const char *Con_GetLoadingQuote();
void Con_StartLoadingWait();
// Ends a wait for a key that is still pending (a new level or load came first) and gives the
// focus it saved back; nothing when there is none.
void Con_StopLoadingWait();
// Registration of the console's global resources and of the level's loading
// picture.
void Con_RegisterResources();
void Con_RegisterLoadingImage();
// Script-visible: the loading picture by name (NULL or "": none), the quote
// count of the next level (negative: "con_numLoadingQuotes").
void SetLoadingImage(const char *name);
void SetLoadingQuoteCount(int n);
