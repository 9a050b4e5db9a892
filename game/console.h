// The in-game console: print service, text ring, drawing and the loading screen.
#pragma once

void Con_Init();
void Con_Shutdown();
void Con_Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Con_PrintfNoRedraw(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Con_Print(const char *text);
void Con_DrawConsole();
void Con_RunConsole();
void Con_SetForceOpen(bool on);
bool Con_IsVisible();
bool Con_IsWaitingForKey();
// The console's own resources (font, textures) are registered with the renderer.
bool Con_IsRegistered();
void Con_SetRegistered(bool registered);
