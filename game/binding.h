// Binding of the renderer, game, client and publishing libraries through function tables.
#pragma once

void Engine_InitGameImports();
void Engine_LoadRenderer();
void Engine_UnloadRenderer();
void Engine_LoadGameLibrary();
void Engine_UnloadGameLibrary();
void Engine_LoadClientLibrary();
void Engine_UnloadClientLibrary();
void INET_Shutdown();
void SCR_SetDiskIcon(bool secondFrame);

// Guarded calls the frame makes; each does nothing when its library or slot is missing.
void Bind_GameFrame();
void Bind_RE_BeginFrame(int msec, int focus, bool loading);
void Bind_RE_DrawWorld();
void Bind_RE_DrawFade();
void Bind_RE_EndFrame(bool loading);
void Bind_HUD_Draw(float frametime, int focus);
bool Bind_HUD_CanSave(bool manual);
