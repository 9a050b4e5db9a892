// Not built yet: loading and binding of the libraries. The guarded calls have no library
// behind them and return their stated defaults.
#include "binding.h"

void Engine_InitGameImports() {}
void Engine_LoadRenderer() {}
void Engine_UnloadRenderer() {}
void Engine_LoadGameLibrary() {}
void Engine_UnloadGameLibrary() {}
void Engine_LoadClientLibrary() {}
void Engine_UnloadClientLibrary() {}
void INET_Shutdown() {}
void SCR_SetDiskIcon(bool) {}

void Bind_GameFrame() {}
void Bind_RE_BeginFrame(int, int, bool) {}
void Bind_RE_DrawWorld() {}
void Bind_RE_DrawFade() {}
void Bind_RE_EndFrame(bool) {}
void Bind_HUD_Draw(float, int) {}

bool Bind_HUD_CanSave(bool)
{
    return true;
}
