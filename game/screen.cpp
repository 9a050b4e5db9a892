// The screen layer, drawn last in every frame: the cursor, the console, the start-up intro with
// its logo and the frame-rate counter.
#include "screen.h"
#include "binding.h"
#include "cmd.h"
#include "console.h"
#include "cvars.h"
#include "engine.h"
#include "host.h"
#include "input.h"
#include <cstdio>

static int16_t scrFont = -1;
static int16_t scrCursor = -1;
static int16_t scrLogo = -1;

// The intro: stages with an end time, a next-stage time and a fade time (seconds of gv.time; 0 unset).
static bool scrIntro;
static bool scrSkipping;
static int scrStage;
static float scrStageEnd, scrNextStage, scrFadeTime;

// The frame-rate counter: the last four frame durations.
static int scrSamples;
static int scrFrameMsec[4];
static int scrSampleTime;

void SCR_Init()
{
    Cvar_Register("scr_drawfps", "1", CVAR_ARCHIVE);
    Cvar_Register("scr_skipIntro", "0", CVAR_ARCHIVE);
    scrSamples = 0;
    scrSampleTime = 0;
}

void SCR_RegisterResources()
{
    const RendererExports &re = rendererExports;
    scrFont = re.RegisterFont ? re.RegisterFont("gameui/screen_font") : -1;
    scrCursor = re.RegisterTexture ? re.RegisterTexture("gameui/cursor", 0) : -1;
    scrLogo = re.RegisterTexture ? re.RegisterTexture("gameui/tamsel_logo", 0x80) : -1;
}

void SCR_StartIntro()
{
    scrIntro = true;
    scrSkipping = false;
    scrStage = 0;
    scrStageEnd = scrNextStage = scrFadeTime = 0;
}

bool SCR_IntroRunning()
{
    return scrIntro;
}

static void SCR_SetFade(float alpha, float duration, float hold, bool fadeIn)
{
    if (rendererExports.RE_SetFade)
        rendererExports.RE_SetFade(0, 0, 0, alpha, duration, hold, fadeIn);
}

bool SCR_SkipIntro()
{
    if (!scrIntro || scrSkipping)
        return false;
    scrStageEnd = gv.time;
    scrFadeTime = 0;
    if (scrStage >= 2) {
        // The logo fades out for half a second before the intro ends.
        SCR_SetFade(0, 0.5f, 0, true);
        scrNextStage = gv.time + 0.5f;
    } else {
        scrStage = 999;
        scrNextStage = 0;
    }
    scrSkipping = true;
    return true;
}

// A rectangle of a 1280 by 960 reference screen on the real one, rounded.
static float SCR_Scale(float v, int real, float reference)
{
    return (float)(int)(v * (float)real * (1.0f / reference) + 0.5f);
}

static void SCR_DrawIntro()
{
    const RendererExports &re = rendererExports;
    float time = gv.time;
    if (time < scrStageEnd)
        return;
    if (scrNextStage > 0.001f && scrNextStage < time) {
        scrStage++;
        scrNextStage = 0;
    }
    if (scrFadeTime > 0.001f && scrFadeTime < time) {
        SCR_SetFade(0, 2, 0.5f, true);
        scrFadeTime = 0;
    }
    switch (scrStage) {
    case 0:
        scrStageEnd = time + 2;
        scrStage = Cvar_GetInteger("scr_skipIntro") ? 999 : 1;
        SCR_SetFade(1, 2, 0.1f, true);
        break;
    case 1:
        scrNextStage = time + 5;
        scrStage = 2;
        scrFadeTime = time + 3;
        SCR_SetFade(1, 2, 0.1f, false);
        break;
    case 2: {
        int w = screenInfo.width, h = screenInfo.height;
        if (re.RE_SetColorIndex && re.RE_FillRect && re.RE_DrawPic) {
            re.RE_SetColorIndex(0, 1);
            re.RE_FillRect(0, 0, (float)w, (float)h);
            re.RE_SetColorIndex(7, 1);
            re.RE_DrawPic(SCR_Scale(384, w, 1280), SCR_Scale(224, h, 960), SCR_Scale(512, w, 1280),
                          SCR_Scale(512, h, 960), false, false, scrLogo);
        }
        break;
    }
    default:
        scrStage++;
        scrIntro = false;
        scrSkipping = false;
        Cbuf_AddText("exec startup.cfg\n");
        break;
    }
}

// A level that runs while the intro plays was asked for by the player (on the command line or in
// the console): the intro gives way at once, without its logo, and startup.cfg still runs once.
static void SCR_EndIntroForLevel()
{
    // Only a fade the intro started is taken back; a level's own fade stays.
    if (scrStage != 0)
        SCR_SetFade(0, 0, 0, false);
    scrStage = 999;
    scrStageEnd = scrNextStage = scrFadeTime = 0;
    SCR_DrawIntro();
}

static void SCR_DrawFps()
{
    const RendererExports &re = rendererExports;
    if (scrSamples < 5 || host.realtime - scrSampleTime > 500) {
        scrFrameMsec[scrSamples & 3] = host.frameMsec;
        scrSamples++;
        scrSampleTime = host.realtime;
    }
    if (scrSamples <= 4 || !re.RE_DrawString || !re.RE_SetColorIndex || !re.RE_SetTextShadow)
        return;
    int total = scrFrameMsec[0] + scrFrameMsec[1] + scrFrameMsec[2] + scrFrameMsec[3];
    if (!total)
        total = 1;
    char text[64];
    snprintf(text, sizeof(text), "%.1f fps", Cvar_GetValue("com_timeScale") * 4000.0f / (float)total);
    re.RE_SetColorIndex(7, 1);
    re.RE_SetTextShadow(true);
    re.RE_DrawString(2, 10, text, scrFont, nullptr, nullptr);
    re.RE_SetTextShadow(false);
}

void SCR_Draw()
{
    const RendererExports &re = rendererExports;
    if (Cvar_GetInteger("in_showCursor") && re.RE_SetColorIndex && re.RE_DrawPic) {
        re.RE_SetColorIndex(7, 0.95f);
        re.RE_DrawPic((float)(in_cursorX - 32), (float)(in_cursorY - 32), 64, 64, false, false, scrCursor);
    }
    Con_DrawConsole();
    if (scrIntro && host.levelRunning) {
        SCR_EndIntroForLevel();
    } else if (scrIntro) {
        SCR_DrawIntro();
        if (re.RE_DrawFade)
            re.RE_DrawFade();
    }
    if (Cvar_GetInteger("scr_drawfps"))
        SCR_DrawFps();
}
