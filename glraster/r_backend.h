// The render back end. During a frame the frame entries append commands (32-bit words) to
// the command buffer, while 2D drawing, text and effects fill the back end's two vertex
// batches; RB_EndFrame then executes the commands in order: projection, bloom, clear, the
// world, the batches (3D, then 2D over the time-shift overlay) and the buffer swap.
//
// Built for two command buffers (each with its view record and batch pair); only buffer 0
// is created and used: recording and execution take turns on the main thread.
#pragma once
#include "r_frame.h"
#include <cstdint>

class cRenderBatch;

enum {
    RB_CMD_BAD = 0,
    RB_CMD_BLOOM = 1,
    RB_CMD_CLEAR = 2,       // GL clear bits
    RB_CMD_SWAPBUFFERS = 3,
    RB_CMD_PROJECTION = 4,  // 1: the 2D projection, 0: the 3D view
    RB_CMD_DRAWWORLD = 5,
    RB_CMD_DRAWBATCHES = 6,
};

class cRenderBackend {
public:
    void Start();
    void Stop();

    // For the buffer being recorded.
    cRenderBatch *Batch3D() { return m_pBatch3D[m_recording]; }
    cRenderBatch *Batch2D() { return m_pBatch2D[m_recording]; }
    re_view_t *View() { return &m_views[m_recording]; }
    // The view of the buffer whose commands are running.
    re_view_t *ExecutingView() { return &m_views[m_executing]; }

    void BeginFrame(bool uiOnly);
    // Finishes the batches, prints the r_stats lines and executes the commands.
    bool EndFrame(bool uiOnly);
    bool RB_IssueRenderCommands(bool otherBuffer);

    void Bloom();
    void Clear(unsigned bits);
    void SwapBuffers();
    void Projection(bool twoD);
    void DrawWorld();
    void DrawBatches();

    // The bloom rendering draws the 3D batch's bloom pass with this.
    void DrawBloomBatches();

    // For statistics and tests.
    const uint32_t *Commands() const { return m_commands[m_recording]; }
    int CommandCount() const { return m_counts[m_recording]; }
    int CommandCapacity() const { return m_capacity; }
    bool Projection2DPushed() const { return m_2dPushed; }

private:
    void Reserve(int words);
    void Append(uint32_t code);
    void Append(uint32_t code, uint32_t argument);
    void CheckError(const char *tag);
    void PushProjection2D();
    void PopProjection2D();

    void RB_Bloom();
    void RB_Clear(unsigned bits);
    void RB_SwapBuffers();
    void RB_Projection(bool twoD);
    void RB_DrawWorld();
    void RB_DrawBatches();

    re_view_t m_views[2];
    uint32_t *m_commands[2];
    int m_counts[2];
    int m_capacity;
    int m_peak;
    cRenderBatch *m_pBatch3D[2];
    cRenderBatch *m_pBatch2D[2];
    int m_recording;
    int m_debug;
    bool m_2dPushed;
    int m_executing;
};

extern cRenderBackend rb;

// Started by RE_Init, stopped by RE_Shutdown.
void RB_Init();
void RB_Shutdown();
// The recording buffer's batches; RB_Get2DBatch is where 2D drawing and text go.
cRenderBatch *RB_Get3DBatch();
cRenderBatch *RB_Get2DBatch();
