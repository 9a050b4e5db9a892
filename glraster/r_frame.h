// The frame bracket, the camera, the projection and the per-frame view record.
#pragma once
#include <cstdint>

struct re_frame_t {
    bool inFrame;
    uint32_t startTime; // Sys_GetTime at RE_BeginFrame
    float frameTime;    // seconds
    float time;         // renderer time, seconds; stands still in focus 1 and 2
    int focus;
    int polygons;  // primitives drawn this frame
    int drawCalls; // GL draws this frame
    bool selectPending;
    bool viewChanged; // set by RE_SetCamera and RE_Init, cleared after every full frame
};
extern re_frame_t r_frame;

struct re_camera_t {
    float origin[3];
    float angles[3];
    double modelView[16];
    double projection[16];
    float right[3], up[3], forward[3];
    float skyMatrix[16];
};
extern re_camera_t r_camera;

// Filled at every RE_BeginFrame for the command buffer being recorded; the back end and the
// drawing code read the one of the buffer being executed.
struct re_view_t {
    float origin[3];
    float forward[3], right[3], up[3];
    double modelView[16];
    double projection[16];
    float lightPosition[4]; // light origin + landscape centre in x and y, w 1
    float lightOrigin[4];   // as the level stores it, w 1
    float lightDiffuse[4];  // times the overbright scale, w 1
    float lightAmbient[4];  // times the overbright scale, w 0
    float lightLuminary[4]; // times the overbright scale, w 1
    float skyAngle[3];
    float waterOffset[3];
    float time;
    float waterColor[3];
    float waterAlpha;
};

void RE_BeginFrame(int msec, int focus, bool uiOnly);
void RE_SetCamera(const float origin[3], const float angles[3]);
void RE_EndFrame(bool uiOnly);
void RE_DrawWorld();
void RE_DrawFade();
bool RE_WorldToScreen(const float point[3], float *x, float *y);
void R_SetupProjection();
void R_SetupViewRecord(re_view_t *view);
// Sets the GL colour to the light diffuse colour of the view being executed.
void R_SetDiffuseColor();
void Select_f();
