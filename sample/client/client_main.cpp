// The sample game's client library: the HUD (the pause state, the message box, the time shift
// the game library asks for) and the menu.
#include "client_menu.h"
#include "clientapi.h"
#include "globalvars.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define CLIENT_EXPORT extern "C" __attribute__((visibility("default")))

static ClientImports ci;
static ScreenInfo screen;
static int16_t hudFont = -1;

// The message box on screen: its text until Y or Enter (yes) or N or Escape (no) answers it.
static char boxText[256];
static bool boxOpen;

static void HUD_AnswerBox(bool yes)
{
    boxOpen = false;
    ci.Cmd_ServerCommand_f(yes ? "mb_result 1\n" : "mb_result 0\n");
}

static void HUD_DrawBox()
{
    if (!boxOpen || hudFont < 0 || !ci.RE_DrawString || !ci.RE_GetTextSize || !ci.RE_FillRect ||
        !ci.RE_SetColorIndex || !ci.RE_SetDrawColor)
        return;
    const char *answer = "Y / N";
    float textWidth = 0, answerWidth = 0;
    ci.RE_GetTextSize(boxText, false, hudFont, &textWidth, nullptr);
    ci.RE_GetTextSize(answer, false, hudFont, &answerWidth, nullptr);
    float width = (textWidth > answerWidth ? textWidth : answerWidth) + 40;
    float x = (screen.width - width) / 2, y = screen.height / 2.0f - 40;
    // A dark blue panel with a light frame, so that it shows over a dark level as well.
    ci.RE_SetDrawColor(0.6f, 0.7f, 1.0f, 0.9f);
    ci.RE_FillRect(x - 2, y - 2, width + 4, 84);
    ci.RE_SetDrawColor(0.08f, 0.1f, 0.25f, 0.9f);
    ci.RE_FillRect(x, y, width, 80);
    ci.RE_SetColorIndex(7, 1);
    ci.RE_DrawString((screen.width - textWidth) / 2, y + 16, boxText, hudFont, nullptr, nullptr);
    ci.RE_DrawString((screen.width - answerWidth) / 2, y + 48, answer, hudFont, nullptr, nullptr);
}

// The engine's message box: {u8 flags, int32 length, text}. Shown over the game and in the
// console, where "mb_result 1" or "mb_result 0" also answers it; in batch mode it is answered
// at once with its default, yes.
static bool HUD_MsgBox(int size, const uint8_t *data)
{
    if (size < 5)
        return false;
    uint32_t length = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
    if (length > (uint32_t)size - 5)
        return false;
    char text[256];
    size_t n = length < sizeof(text) - 1 ? length : sizeof(text) - 1;
    memcpy(text, data + 5, n);
    text[n] = 0;
    snprintf(boxText, sizeof(boxText), "%s", ci.LOCAL_Translate(text));
    ci.Con_Printf("%s (mb_result 1 or 0)\n", boxText);
    boxOpen = true;
    if (getenv("DRAVIKON_BATCH"))
        HUD_AnswerBox(true);
    return true;
}

// The time shift the game library asked for (message "TimeShift": red, green, blue, alpha,
// seconds, little-endian floats); its alpha falls to nothing over the seconds of game time.
static struct {
    float color[4];
    float seconds, left;
} timeShift;

static float HUD_ReadFloat(const uint8_t *p)
{
    uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float f;
    memcpy(&f, &u, 4);
    return f;
}

static float HUD_Clamp01(float v)
{
    return v > 0 ? (v < 1 ? v : 1) : 0; // NaN too gives 0
}

static bool HUD_TimeShift(int size, const uint8_t *data)
{
    if (size != 20)
        return false;
    for (int i = 0; i < 4; i++)
        timeShift.color[i] = HUD_Clamp01(HUD_ReadFloat(data + 4 * i));
    const float seconds = HUD_ReadFloat(data + 16);
    timeShift.seconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    timeShift.left = timeShift.seconds;
    return true;
}

// Every frame while a shift runs, and once more with nothing when it has faded. It stands
// while game time stands (paused, a menu or a message box).
static void HUD_DrawTimeShift(float frametime, int focus)
{
    if (timeShift.seconds <= 0 || !ci.RE_SetTimeShiftColor)
        return;
    if (focus != FOCUS_PAUSED && focus != FOCUS_UI && frametime > 0)
        timeShift.left -= frametime;
    float color[4] = {timeShift.color[0], timeShift.color[1], timeShift.color[2], 0};
    if (timeShift.left > 0)
        color[3] = timeShift.color[3] * timeShift.left / timeShift.seconds;
    else
        timeShift.seconds = 0;
    ci.RE_SetTimeShiftColor(color);
}

CLIENT_EXPORT bool HUD_Init(ClientImports *imports)
{
    if (!imports || imports->size != (int32_t)sizeof(ClientImports))
        return false;
    ci = *imports;
    if (ci.Msg_Register) {
        ci.Msg_Register("MsgBox", HUD_MsgBox);
        ci.Msg_Register("TimeShift", HUD_TimeShift);
    }
    return true;
}

CLIENT_EXPORT void HUD_Reset() {}

CLIENT_EXPORT void HUD_Shutdown()
{
    timeShift.seconds = timeShift.left = 0;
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

// A new level starts without the last one's shift (the renderer's colour is reset by the
// global registration only).
CLIENT_EXPORT void HUD_Register(int)
{
    if (timeShift.seconds > 0 && ci.RE_SetTimeShiftColor) {
        const float none[4] = {0, 0, 0, 0};
        ci.RE_SetTimeShiftColor(none);
    }
    timeShift.seconds = timeShift.left = 0;
}

CLIENT_EXPORT void HUD_Draw(float frametime, int focus)
{
    HUD_DrawTimeShift(frametime, focus);
    Menu_Draw(frametime);
    HUD_DrawBox();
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
    if (boxOpen) {
        // Enter 13, Escape 27 in the engine's key numbers.
        if (key == 'y' || key == 13)
            HUD_AnswerBox(true);
        else if (key == 'n' || key == 27)
            HUD_AnswerBox(false);
        return true;
    }
    return Menu_KeyPress(x, y, key);
}
