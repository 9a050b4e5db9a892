// The frame bracket and the camera.
// Not built yet: the frame entries, the view record, the projection and "select".
#pragma once
#include <cstdint>

struct re_frame_t {
    bool inFrame;
    uint32_t startTime;
    float frameTime; // seconds
    float time;      // renderer time, seconds
    int focus;
    int polygons;
    int drawCalls;
    bool selectPending;
    bool viewChanged;
};
extern re_frame_t r_frame;

void RE_BeginFrame(int msec, int focus, bool uiOnly);
void RE_SetCamera(const float origin[3], const float angles[3]);
void RE_EndFrame(bool uiOnly);
void RE_DrawWorld();
void RE_DrawFade();
bool RE_WorldToScreen(const float point[3], float *x, float *y);
void R_SetupProjection();
void Select_f();
