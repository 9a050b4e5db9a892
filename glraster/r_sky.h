// The sky: the ".k2s" box, point stars and twinkling star sprites, its optional cube map (the
// environment map of water and reflections), the luminary sprite and the lens flare.
#pragma once
#include <cstdint>

struct re_texture_t;

enum {
    SKY_HEADER_SIZE = 269,
    SKY_BOX_VERTICES = 24,
    SKY_STAR_GROUPS = 3,
};

// The file header as read (the reserved bytes are skipped).
struct re_skyheader_t {
    char magic[4];
    uint8_t version;
    char boxTexture[128]; // always terminated
    int32_t pointStars;
    int32_t sprites[SKY_STAR_GROUPS];
};

struct re_sky_t {
    re_skyheader_t header;
    bool noSky;
    int spriteTotal;
    float box[SKY_BOX_VERTICES][8]; // r, g, b, s, t, x, y, z
    float *points;                  // pointStars x {r, g, b, a, x, y, z}
    float *quads;                   // spriteTotal x 4 x {r, g, b, a, s, t, x, y, z}
    float *twinkle;                 // spriteTotal x {brightness, frequency, x, y, z}
    re_texture_t *boxTexture;       // 6 frames, one per face; null: vertex colours
    re_texture_t *stars[SKY_STAR_GROUPS];
    re_texture_t *cubeMap;
    re_texture_t *sun, *moon, *lens;
};
extern re_sky_t r_sky;

// The GL cube map water and reflections sample: the sky's, else the normalisation cube map,
// 0 without cube-map support.
unsigned R_EnvironmentCubeMap();

bool RE_RegisterSky(const char *name);
void R_Sky_Init();
void R_Sky_Free();
void R_Sky_FreeLuminaries();
void R_RenderSky();
// Queues the sun or moon sprite at a position (sky space) into the 3D batch.
void R_DrawLuminary(const float position[3]);
void R_DrawLensFlare(const float position[3], const float colour[3], float intensity);

// The three ranges of point stars drawn with their own rotation: first index and count each.
// Without rotation all stars are one range (the others empty).
void R_Sky_PointStarRanges(int count, bool rotating, int first[3], int counts[3]);
// A sprite's alpha at a time: (sin(time x frequency) x 0.2 + 0.8) x brightness.
float R_Sky_TwinkleAlpha(float time, float frequency, float brightness);
// The flare's alpha for a source position seen from a camera; 0 draws nothing.
float R_LensFlareAlpha(const float position[3], const float origin[3], const float forward[3], float intensity);
