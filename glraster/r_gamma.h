// Gamma: the display's ramp saved at start and restored at stop, the overbright ramp applied
// through the display when it allows, else the same correction baked into images.
#pragma once
#include <cstdint>

struct re_gamma_t {
    uint16_t savedRamp[3][256];
    bool hardwareGamma;
    int overbrightBits;    // 0, 1 or 2
    float overbrightScale; // 1 / 2^overbrightBits
    uint8_t overbrightByte;
    uint8_t gammaTable[256];
    uint8_t intensityTable[256];
};
extern re_gamma_t r_gammaState;

void R_SaveGamma();
void R_RestoreGamma();
void R_ApplyGammaRamp(const uint8_t red[256], const uint8_t green[256], const uint8_t blue[256]);
void R_BuildGammaTables();
void R_CorrectImage(uint8_t *pixels, int width, int height, int bytesPerPixel, bool gammaOnly);
void R_CorrectReadBack(uint8_t *bytes, int count);
