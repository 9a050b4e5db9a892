// The sample game's client library: the HUD, which for now shows the pause state.
#include "client_menu.h"
#include "clientapi.h"
#include "globalvars.h"

#define CLIENT_EXPORT extern "C" __attribute__((visibility("default")))

static ClientImports ci;
static ScreenInfo screen;
static int16_t hudFont = -1;

CLIENT_EXPORT bool HUD_Init(ClientImports *imports)
{
    if (!imports || imports->size != (int32_t)sizeof(ClientImports))
        return false;
    ci = *imports;
    return true;
}

CLIENT_EXPORT void HUD_Reset() {}

CLIENT_EXPORT void HUD_Shutdown()
{
    Menu_Stop();
    hudFont = -1;
}

CLIENT_EXPORT void HUD_RegisterGlobal(ScreenInfo *info)
{
    if (info && info->size == (int32_t)sizeof(ScreenInfo))
        screen = *info;
    hudFont = ci.RegisterFont ? ci.RegisterFont("gameui/hud_font") : -1;
    Menu_Start(&ci, &screen);
}

CLIENT_EXPORT void HUD_Register(int) {}

CLIENT_EXPORT void HUD_Draw(float frametime, int focus)
{
    Menu_Draw(frametime);
    if (focus != FOCUS_PAUSED || hudFont < 0 || !ci.RE_DrawString || !ci.RE_GetTextSize)
        return;
    const char *text = ci.LOCAL_Translate("#HUD_Paused");
    float width = 0;
    ci.RE_GetTextSize(text, false, hudFont, &width, nullptr);
    ci.RE_DrawString((screen.width - width) / 2, screen.height / 2.0f, text, hudFont, nullptr, nullptr);
}

CLIENT_EXPORT bool HUD_IsEnabled()
{
    return true;
}

CLIENT_EXPORT bool HUD_CanSave(bool)
{
    return true;
}

CLIENT_EXPORT bool HUD_MouseClick(int x, int y, bool down, bool doubleClick)
{
    return Menu_MouseClick(x, y, down, doubleClick, false);
}

CLIENT_EXPORT bool HUD_MouseRClick(int x, int y, bool down, bool doubleClick)
{
    return Menu_MouseClick(x, y, down, doubleClick, true);
}

CLIENT_EXPORT bool HUD_MouseMove(int x, int y)
{
    return Menu_MouseMove(x, y);
}

CLIENT_EXPORT bool HUD_KeyPress(int x, int y, int key)
{
    return Menu_KeyPress(x, y, key);
}
