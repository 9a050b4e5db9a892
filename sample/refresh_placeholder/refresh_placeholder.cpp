// A renderer that draws nothing: it takes the engine's tables like the real one, answers
// every drawing call with nothing done and every registration with "no handle".
#include "rendererapi.h"
#include <cstring>

// The engine's table, copied in by Initialize; its functions must not be called before that.
static RendererImports imports;

// Stands in for every export that takes no arguments and returns nothing, from RE_Shutdown to
// RE_DrawFade.
static void P_Nothing() {}
// Reports success, so start-up can go on although no window or device is opened.
static bool P_Init()
{
    return true;
}
static void P_BeginRegistration(bool) {}
static int16_t P_RegisterTexture(const char *, int)
{
    return -1;
}
// Serves fonts, models and particles alike, since the three registrations share one signature.
static int16_t P_RegisterName(const char *)
{
    return -1;
}
// Neither of the float pointers is written, so the caller's variables keep their values.
static void P_RegisterWorld(const char *, const uint16_t *, const uint16_t *, int, const uint16_t *, float *, float *)
{
}
static bool P_RegisterSky(const char *)
{
    return false;
}
// Used for both textures and models; the flag makes no difference because nothing is ever
// registered.
static int16_t P_Find(const char *, bool)
{
    return -1;
}
static void P_LoadVegetation(const char *, int16_t, int16_t, int16_t, int) {}
static void P_CacheTexture(re_handle_t, int, int, int, const uint8_t *, int) {}
static bool P_CreateParticleSystem(Edict *, int, int, const float *, const float *, float, float, const float *,
                                   int16_t)
{
    return false;
}
static void P_AddLight(const float *, float, const uint8_t *) {}
static void P_TempSprite(const float *, const float *, float, float, int, const uint8_t *, uint8_t, float, int, int16_t)
{
}
static void P_TempAttachedSprite(Edict *, const float *, int, int, float, float, int, const uint8_t *, uint8_t, float,
                                 int, int16_t)
{
}
static void P_BeamPoints(const float *, const float *, float, float, float, const uint8_t *, uint8_t, float, float, int,
                         int16_t)
{
}
static void P_BeamPointEdict(Edict *, int, const float *, float, float, float, const uint8_t *, uint8_t, float, float,
                             int, int16_t)
{
}
static void P_BeamEdicts(Edict *, int, Edict *, int, float, float, float, const uint8_t *, uint8_t, float, float, int,
                         int16_t)
{
}
static void P_LensFlare(Edict *, int, int, float, const uint8_t *, uint8_t) {}
static void P_SetTimeShiftColor(const float *) {}
static void P_BeginFrame(int, int, bool) {}
static void P_SetCamera(const float *, const float *) {}
static void P_EndFrame(bool) {}
static void P_DrawPic(float, float, float, float, bool, bool, int16_t) {}
static void P_DrawQuad(const float (*)[2], const float (*)[2], int16_t) {}
static void P_DrawSubPic(float, float, float, float, float, float, float, float, int16_t) {}
static void P_DrawDisc(float, float, float, float, bool) {}
static void P_FillRect(float, float, float, float) {}
static bool P_DrawModel(const float *, const float *, int16_t, int16_t, int16_t, int)
{
    return false;
}
static void P_SetDrawColor(float, float, float, float) {}
static void P_SetColorIndex(int, float) {}
static void P_SetBlendMode(re_blendmode_e) {}
static void P_SetFade(float, float, float, float, float, float, bool) {}
// Hands back the starting x, so a caller that draws character by character stays where it began.
static float P_DrawChar(float x, float, uint8_t, int16_t)
{
    return x;
}
static void P_DrawString(float x, float y, const char *, int16_t, float *endX, float *endY)
{
    // Either end pointer may be null. The text ends where it started, which fits the zero size
    // P_GetTextSize reports.
    if (endX)
        *endX = x;
    if (endY)
        *endY = y;
}
static void P_DrawTextBox(float x, float y, float, const char *, int, int, int16_t, float *endX, float *endY)
{
    // The text and font can be null and -1 here because P_DrawString looks at neither.
    P_DrawString(x, y, nullptr, -1, endX, endY);
}
// Text has no size without a font.
static void P_GetTextSize(const char *, bool, int16_t, float *width, float *height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}
static void P_GetTextBoxSize(const char *text, bool raw, float, int16_t font, float *width, float *height)
{
    // The wrapping width is dropped: a text of no size never needs a second line.
    P_GetTextSize(text, raw, font, width, height);
}
// Printable characters; without raw, colour codes and line ends do not count.
static int P_GetTextLength(const char *text, bool raw)
{
    // Unlike the size functions, this one gives a real count, as it needs no font. A null text
    // counts as empty.
    if (!text)
        return 0;
    int length = 0;
    for (const char *p = text; *p; p++) {
        // A colour code is '^' with a digit from 0 to 7; "^8" is not one and counts as two
        // characters. Reading p[1] stays within the string, because at worst it is the closing
        // zero. "^1Hi" and a line end give 2, or 5 with raw.
        if (!raw && *p == '^' && p[1] >= '0' && p[1] <= '7') {
            // Skips the digit; the loop's own step then moves past it.
            p++;
            continue;
        }
        if (!raw && *p == '\n')
            continue;
        length++;
    }
    return length;
}
static void P_SetTextShadow(bool) {}
static void P_SetScissor(int, int, int, int) {}
static void P_SetEdictList(Edict **, int) {}
static bool P_WorldToScreen(const float *, float *, float *)
{
    // Returns false and leaves both outputs unset, so callers must check the result before using
    // them.
    return false;
}
static bool P_ReadScreen(int, int, uint8_t *, bool)
{
    // The caller's pixel buffer is left as it was.
    return false;
}

// C linkage and default visibility let the engine find this function in the shared library by its
// plain name. It takes the engine's table, fills in the renderer's and returns 1, or 0 if it
// refuses.
extern "C" __attribute__((visibility("default"))) int Initialize(RendererImports *engine, RendererExports *exports,
                                                                 WorldDesc *)
{
    // A different size means the engine was built with another table layout. Refusing comes before
    // anything is copied, and *exports is then left untouched.
    if (!engine || engine->size != (int32_t)sizeof(RendererImports))
        return 0;
    // Keeps a copy, so the engine's own table need not outlive this call.
    memcpy(&imports, engine, sizeof(imports));

    // Starting from zeros leaves any entry not set below as a null pointer. The table is built
    // locally and copied out in one go.
    RendererExports re = {};
    // Lets the engine make the same layout check on this table.
    re.size = sizeof(RendererExports);
    re.RE_Shutdown = P_Nothing;
    re.RE_Init = P_Init;
    re.RE_FreeLevel = P_Nothing;
    re.RE_BeginRegistration = P_BeginRegistration;
    re.RegisterTexture = P_RegisterTexture;
    re.RegisterFont = P_RegisterName;
    re.RE_RegisterModel = P_RegisterName;
    re.RE_RegisterParticle = P_RegisterName;
    re.RE_RegisterWorld = P_RegisterWorld;
    re.RE_RegisterSky = P_RegisterSky;
    re.RE_LoadPrograms = P_Nothing;
    re.RE_EndRegistration = P_Nothing;
    re.RE_FindTexture = P_Find;
    re.RE_FindModel = P_Find;
    re.LoadVegetation = P_LoadVegetation;
    re.R_CacheTexture = P_CacheTexture;
    re.CreateParticleSystem = P_CreateParticleSystem;
    re.RE_AddLight = P_AddLight;
    re.TempSprite = P_TempSprite;
    re.TempAttachedSprite = P_TempAttachedSprite;
    re.BeamPoints = P_BeamPoints;
    re.BeamPointEdict = P_BeamPointEdict;
    re.BeamEdicts = P_BeamEdicts;
    re.RE_LensFlare = P_LensFlare;
    re.RE_SetTimeShiftColor = P_SetTimeShiftColor;
    re.RE_BeginFrame = P_BeginFrame;
    re.RE_SetCamera = P_SetCamera;
    re.RE_EndFrame = P_EndFrame;
    re.RE_DrawPic = P_DrawPic;
    re.RE_DrawQuad = P_DrawQuad;
    re.RE_DrawSubPic = P_DrawSubPic;
    re.RE_DrawDisc = P_DrawDisc;
    re.RE_FillRect = P_FillRect;
    re.RE_DrawModel = P_DrawModel;
    re.RE_SetDrawColor = P_SetDrawColor;
    re.RE_SetColorIndex = P_SetColorIndex;
    re.RE_SetBlendMode = P_SetBlendMode;
    re.RE_SetFade = P_SetFade;
    re.RE_DrawChar = P_DrawChar;
    re.RE_DrawString = P_DrawString;
    re.RE_DrawTextBox = P_DrawTextBox;
    re.RE_GetTextSize = P_GetTextSize;
    re.RE_GetTextBoxSize = P_GetTextBoxSize;
    re.RE_GetTextLength = P_GetTextLength;
    re.RE_SetTextShadow = P_SetTextShadow;
    re.RE_DrawWorld = P_Nothing;
    re.RE_DrawFade = P_Nothing;
    re.RE_SetScissor = P_SetScissor;
    re.RE_SetEdictList = P_SetEdictList;
    re.RE_WorldToScreen = P_WorldToScreen;
    re.RE_ReadScreen = P_ReadScreen;
    *exports = re;
    // Goes through the copied table, so it has to come after the memcpy. The leading "^3" is a
    // colour code of the kind P_GetTextLength skips.
    imports.Con_Printf("^3Renderer placeholder: nothing is drawn\n");
    return 1;
}
