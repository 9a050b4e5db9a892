// Gamma ramps and tables. The display's ramp goes through the platform layer's gamma table.
#include "r_gamma.h"
#include "gl_init.h"
#include "gl_platform.h"
#include "r_main.h"
#include <cmath>

// Saves the display's gamma ramp and builds the lookup tables that brighten the picture, either
// through the display or by rewriting image bytes. R_SaveGamma must run first, because it decides
// hardwareGamma, on which the other functions branch. R_BuildGammaTables then fills r_gammaState
// and has to precede R_CorrectImage and R_CorrectReadBack, which look bytes up in its tables.
re_gamma_t r_gammaState;

void R_SaveGamma()
{
    re_gamma_t &g = r_gammaState;
    g.hardwareGamma = false;
    if (r_ignorehwgamma->integer)
        return;
    g.hardwareGamma = glw_gamma.GetRamp(glConfig.window, g.savedRamp);
    if (!g.hardwareGamma)
        return;
    for (int c = 0; c < 3; c++) {
        // A usable ramp must end higher than it starts, compared by high byte; one flat or falling
        // channel turns hardware gamma off for all.
        if ((g.savedRamp[c][255] >> 8) <= (g.savedRamp[c][0] >> 8)) {
            ri.Con_Printf("^3WARNING: device has broken gamma support\n");
            g.hardwareGamma = false;
            break;
        }
    }
    // In a linear ramp entry 181 has a high byte near 181. Full brightness there means the ramp
    // was already raised when it was read, so restoring it would keep the display too bright.
    if ((g.savedRamp[0][181] >> 8) == 0xFF) {
        ri.Con_Printf("^3WARNING: suspicious gamma tables, using linear ramp for restoration\n");
        for (int c = 0; c < 3; c++)
            for (int i = 0; i < 255; i++)
                g.savedRamp[c][i] = (uint16_t)(i * 256);
    }
}

void R_RestoreGamma()
{
    if (!r_gammaState.hardwareGamma)
        return;
    ri.Con_Printf("...restoring gamma: ");
    ri.Con_Printf(glw_gamma.SetRamp(glConfig.window, r_gammaState.savedRamp) ? "success\n" : "failed\n");
}

void R_ApplyGammaRamp(const uint8_t red[256], const uint8_t green[256], const uint8_t blue[256])
{
    if (!r_gammaState.hardwareGamma || r_ignorehwgamma->integer || !glConfig.dc)
        return;
    const uint8_t *channels[3] = {red, green, blue};
    uint16_t ramp[3][256];
    // 257 spreads a byte over the full 16 bits: 255 becomes 65535, where 256 would stop at 65280.
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 256; i++)
            ramp[c][i] = (uint16_t)(channels[c][i] * 257);
    // The clamp is for one family of Windows drivers only.
    ri.Con_Printf("Skipping W2K gamma clamp\n");
    // Forces each channel never to fall, so 300 after 500 becomes 500. Tables from
    // R_BuildGammaTables already satisfy this.
    for (int c = 0; c < 3; c++)
        for (int i = 1; i < 256; i++)
            if (ramp[c][i] < ramp[c][i - 1])
                ramp[c][i] = ramp[c][i - 1];
    if (!glw_gamma.SetRamp(glConfig.window, ramp))
        ri.Con_Printf("^1SetDeviceGammaRamp failed\n");
}

void R_BuildGammaTables()
{
    re_gamma_t &g = r_gammaState;
    int bits = r_overbrightBits->integer;
    // Overbright darkens the light and relies on the display ramp to brighten it again; without a
    // ramp, or in a window, there are no extra bits.
    if (!g.hardwareGamma || !glConfig.fullscreen)
        bits = 0;
    if (glConfig.colorBits > 16) {
        if (bits > 2)
            bits = 2;
    } else if (bits > 1) {
        bits = 1;
    }
    if (bits < 0)
        bits = 0;
    // One bit gives scale 0.5 and byte 127, two bits give 0.25 and 63.
    g.overbrightBits = bits;
    g.overbrightScale = 1.0f / (float)(1 << bits);
    g.overbrightByte = (uint8_t)(g.overbrightScale * 255.0f);

    if (r_intensity->value <= 1.0f)
        ri.Cvar_ForceSet("r_intensity", "1");
    if (r_gamma->value < 0.5f)
        ri.Cvar_ForceSet("r_gamma", "0.5");
    else if (r_gamma->value > 3.0f)
        ri.Cvar_ForceSet("r_gamma", "3.0");
    // Cleared after the clamps, so that a forced value does not cause another rebuild.
    r_gamma->modified = 0;

    float gamma = r_gamma->value;
    for (int i = 0; i < 256; i++) {
        // With gamma 2, input 64 becomes 128; one overbright bit doubles that to 256, which is
        // clamped to 255.
        int v = gamma == 1.0f ? i : (int)(255.0 * pow(i / 255.0, 1.0 / gamma) + 0.5);
        v <<= bits;
        g.gammaTable[i] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
        int n = (int)(i * r_intensity->value);
        g.intensityTable[i] = (uint8_t)(n > 255 ? 255 : n);
    }
    if (g.hardwareGamma)
        R_ApplyGammaRamp(g.gammaTable, g.gammaTable, g.gammaTable);
}

void R_CorrectImage(uint8_t *pixels, int width, int height, int bytesPerPixel, bool gammaOnly)
{
    const re_gamma_t &g = r_gammaState;
    // The display ramp already applies the gamma, and baking it in as well would apply it twice.
    if (gammaOnly && g.hardwareGamma)
        return;
    // One table for the whole correction; with gamma and intensity at 1 it changes nothing.
    uint8_t table[256];
    bool identity = true;
    for (int v = 0; v < 256; v++) {
        if (gammaOnly)
            table[v] = g.gammaTable[v];
        else if (g.hardwareGamma)
            table[v] = g.intensityTable[v];
        else
            table[v] = g.gammaTable[g.intensityTable[v]];
        identity = identity && table[v] == v;
    }
    if (identity)
        return;
    // Leaves the last byte of two- and four-byte pixels alone, so alpha is not brightened.
    int corrected = bytesPerPixel > 2 ? 3 : 1;
    size_t count = (size_t)width * (size_t)height;
    for (size_t p = 0; p < count; p++) {
        uint8_t *px = pixels + p * (size_t)bytesPerPixel;
        for (int k = 0; k < corrected; k++)
            px[k] = table[px[k]];
    }
}

void R_CorrectReadBack(uint8_t *bytes, int count)
{
    const re_gamma_t &g = r_gammaState;
    // The display ramp acts after the frame buffer, so bytes read back are still dark when
    // overbright is on; the same table brings them to what the screen shows.
    if (g.overbrightBits <= 0 || !g.hardwareGamma)
        return;
    for (int i = 0; i < count; i++)
        bytes[i] = g.gammaTable[bytes[i]];
}
