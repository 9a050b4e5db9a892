// Binding of the renderer, game, client and publishing libraries through function tables,
// and the guarded wrappers through which the engine calls the game and client libraries.
#pragma once
#include "clientapi.h"
#include "gameapi.h"
#include "rendererapi.h"
#include <cstdint>

// One instance of each table. A table that serves a library is all zero while that library
// is not loaded, so every guarded wrapper is then a no-op.
extern RendererImports rendererImports;
extern RendererExports rendererExports;
extern GameImports gameImports;
extern GameExports gameExports;
extern ClientImports clientImports;
extern ClientProcs clientProcs;

// Loading and unloading, in the order of start-up and shut-down.
void Engine_FillGameImports();
void Engine_InitGameImports();
// The engine's services in rendererImports; also for a renderer linked into a tool.
void Engine_FillRendererImports();
void Engine_LoadRenderer();
// Called each time the main window has been created.
bool Engine_InitRenderer();
void Engine_UnloadRenderer();
void Engine_LoadGameLibrary();
// A class procedure, looked up only among the functions the game library itself exports.
void *Engine_GetGameProc(const char *name);
void Engine_UnloadGameLibrary();
void Engine_LoadClientLibrary();
void Engine_UnloadClientLibrary();

// Client wrappers; the mouse and key ones put the engine's cursor position in front.
void Engine_HudRegisterGlobal();
void Engine_HudRegister(int levelType);
void Engine_HudReset();
void Engine_HudDraw();
bool Engine_HudCanSave(bool userRequest);
bool Engine_HudMouseClick(bool down, bool doubleClick);
bool Engine_HudMouseRClick(bool down, bool doubleClick);
bool Engine_HudMouseMove();
bool Engine_HudKeyPress(int key);

// Game wrappers, also the engine's side of the script functions of the same names.
void Engine_StartDatalinkTransmission(const char *text, float value, int code);
void Engine_ShowMessage(const char *text, float a, float b, float c, float d, int e);
void Engine_NotifyMessage(const char *text);
void Engine_AddExperiencePoints(int points);
void Engine_RecalcPlayerTraits();
void Engine_RemoveActor(Edict *e);
int Engine_QueryPlayerTrait(int trait);
int Engine_QueryPlayerAbility(int ability);
int Engine_QueryAbilityKillStats(Edict *e, int n);
// r, g, b and a are 0..255.
void Engine_ScreenFade(int r, int g, int b, int a, float duration, float hold, bool fadeIn);

// Services that exist for the tables.
void Engine_PlaySound(float volume, float pitch, const char *name);
bool Engine_ReadFrame(int width, int height, uint8_t *pixels, bool bgr);
void SCR_SetDiskIcon(bool secondFrame);

// Guarded calls the frame makes; each does nothing when its library or slot is missing.
void Bind_GameFrame();
void Bind_RE_BeginFrame(int msec, int focus, bool uiOnly);
void Bind_RE_DrawWorld();
void Bind_RE_DrawFade();
void Bind_RE_EndFrame(bool uiOnly);
