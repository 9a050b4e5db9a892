// The render back end: the command buffer, its execution and the two batches.
#include "r_backend.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_batch.h"
#include "r_bloom.h"
#include "r_edicts.h"
#include "r_main.h"
#include "r_screenshot.h"
#include "r_shadow.h"
#include "r_text.h"
#include "r_vegetation.h"
#include "r_world.h"
#include <cmath>
#include <cstdio>
#include <cstring>

// Frame entries are recorded as words in m_commands between BeginFrame and EndFrame, then replayed
// by RB_IssueRenderCommands, where each valid code leads to one RB_ method that makes the GL
// calls. Start has to come before any recording, since the batches, the word buffer and the
// counters are set up there, and Stop undoes it. Recording works on the m_recording slot and
// replay on the m_executing slot. m_2dPushed links the projection command, the batch draw and the
// swap, which push or pop the same saved matrices.
enum {
    // Counted in words of 4 bytes: the buffer starts at 1024 words, which is 4096 bytes, and the
    // first growth makes it 1536 words.
    RB_START_WORDS = 1024,
    RB_GROW_WORDS = 512,
};

cRenderBackend rb;

// Expects a working GL context, because the batch constructors may create buffer objects. Nothing
// from an earlier start is released here, so Stop has to run between two starts.
void cRenderBackend::Start()
{
    memset(m_views, 0, sizeof(m_views));
    m_recording = 0;
    m_executing = 0;
    // Copied once, so a change of r_smpDebug shows only after the next Start.
    m_debug = r_smpDebug->integer;
    m_pBatch3D[0] = new cRenderBatch(BATCH_FORMAT_3D, BATCH_USAGE_DYNAMIC);
    m_pBatch2D[0] = new cRenderBatch(BATCH_FORMAT_2D, BATCH_USAGE_DYNAMIC);
    m_pBatch3D[1] = nullptr;
    m_pBatch2D[1] = nullptr;
    m_counts[0] = m_counts[1] = 0;
    m_capacity = RB_START_WORDS;
    m_commands[0] = (uint32_t *)ri.Mem_Alloc(RB_START_WORDS * 4);
    m_commands[1] = nullptr;
    m_peak = 0;
    m_2dPushed = false;
}

void cRenderBackend::Stop()
{
    // Slot 1 holds null pointers: delete accepts them and the check skips Mem_Free. Clearing the
    // pointers lets Stop run twice without freeing twice.
    for (int i = 0; i < 2; i++) {
        delete m_pBatch3D[i];
        delete m_pBatch2D[i];
        m_pBatch3D[i] = m_pBatch2D[i] = nullptr;
        if (m_commands[i])
            ri.Mem_Free(m_commands[i]);
        m_commands[i] = nullptr;
        m_counts[i] = 0;
    }
}

// Drops the last frame's commands and vertices but keeps the memory and m_peak, so a buffer that
// has grown stays grown.
void cRenderBackend::BeginFrame(bool)
{
    m_counts[m_recording] = 0;
    m_pBatch3D[m_recording]->Reset();
    m_pBatch2D[m_recording]->Reset();
    m_2dPushed = false;
    if (m_debug)
        ri.debug_printf("BeginFrame: buffer %d\n", m_recording);
}

// Percentages are rounded up.
static int RB_Percent(double use)
{
    // 10 of 1024 words is 0.98 percent and prints as 1, so even a small use does not show as 0.
    return (int)ceil(use * 100.0);
}

static void RB_PrintBatchStats(const char *name, const cRenderBatch *batch)
{
    int vertexBytes, commandBytes;
    float vertexUse, commandUse;
    batch->GetStats(&vertexBytes, &vertexUse, &commandBytes, &commandUse);
    ri.Con_PrintfNoRedraw("%s: VB %.2f kb (%d%%), CB %.2f kb (%d%%)\n", name, vertexBytes / 1024.0,
                          RB_Percent(vertexUse), commandBytes / 1024.0, RB_Percent(commandUse));
}

// The result is false when the replay met a bad or unknown command; an empty buffer counts as
// success.
bool cRenderBackend::EndFrame(bool)
{
    // Upload closes the last open draw, so it must come before the replay, or the vertices of that
    // draw would have no record.
    m_pBatch3D[m_recording]->Upload();
    m_pBatch2D[m_recording]->Upload();
    if (m_counts[m_recording] > m_peak)
        m_peak = m_counts[m_recording];
    if (r_stats->integer) {
        ri.Con_PrintfNoRedraw("Backend: %.2f kb (%d%%)\n", m_capacity * 4 / 1024.0,
                              RB_Percent((double)m_peak / m_capacity));
        // The batches raise their peaks in Render, which has yet to run for this frame. These two
        // lines therefore show the peaks up to the frame before, while m_peak already includes
        // this one.
        RB_PrintBatchStats("m_pBatch3D", m_pBatch3D[m_recording]);
        RB_PrintBatchStats("m_pBatch2D", m_pBatch2D[m_recording]);
    }
    if (m_debug)
        ri.debug_printf("EndFrame: buffer %d\n", m_recording);
    return RB_IssueRenderCommands(false);
}

// One step of 512 words is enough, because Append asks for at most 2 at a time.
void cRenderBackend::Reserve(int words)
{
    if (m_counts[m_recording] + words <= m_capacity)
        return;
    ri.debug_printf("Reallocating backend command buffer (size 0x%X is not enough)\n", m_capacity);
    m_capacity += RB_GROW_WORDS;
    // Both slots share m_capacity, so each buffer that exists is resized to it. The block may
    // move, so Append works out its write address only after this call.
    for (int i = 0; i < 2; i++)
        if (m_commands[i])
            m_commands[i] = (uint32_t *)ri.Mem_Realloc(m_commands[i], (unsigned)m_capacity * 4);
}

void cRenderBackend::Append(uint32_t code)
{
    R_EndTextRun();
    Reserve(1);
    m_commands[m_recording][m_counts[m_recording]++] = code;
}

void cRenderBackend::Append(uint32_t code, uint32_t argument)
{
    R_EndTextRun();
    Reserve(2);
    uint32_t *c = m_commands[m_recording] + m_counts[m_recording];
    c[0] = code;
    c[1] = argument;
    m_counts[m_recording] += 2;
}

void cRenderBackend::Bloom()
{
    Append(RB_CMD_BLOOM);
}

void cRenderBackend::Clear(unsigned bits)
{
    Append(RB_CMD_CLEAR, bits);
}

void cRenderBackend::SwapBuffers()
{
    Append(RB_CMD_SWAPBUFFERS);
}

void cRenderBackend::Projection(bool twoD)
{
    Append(RB_CMD_PROJECTION, twoD ? 1u : 0u);
}

void cRenderBackend::DrawWorld()
{
    Append(RB_CMD_DRAWWORLD);
}

void cRenderBackend::DrawBatches()
{
    Append(RB_CMD_DRAWBATCHES);
}

void cRenderBackend::CheckError(const char *tag)
{
    GL_CheckErrorLine(tag);
}

// With otherBuffer set, the slot 1 - m_recording is replayed; a slot without a command buffer
// returns true and draws nothing.
bool cRenderBackend::RB_IssueRenderCommands(bool otherBuffer)
{
    m_executing = otherBuffer ? 1 - m_recording : m_recording;
    int count = m_counts[m_executing];
    const uint32_t *words = m_commands[m_executing];
    if (count < 1 || !words)
        return true;
    // A local object, so that R_EndEdictPasses also runs when a bad code ends the replay early. It
    // is made after the check for an empty buffer, which therefore begins no passes.
    struct EdictPasses {
        EdictPasses() { R_BeginEdictPasses(); }
        ~EdictPasses() { R_EndEdictPasses(); }
    } edictPasses;
    if (m_debug)
        ri.debug_printf("RB_IssueRenderCommands: buffer %d\n", m_executing);
    glEnable(GL_DEPTH_TEST);
    GL_State(GLS_OPAQUE);

    // Each case steps by the length of its own command, one word or two with an argument. A wrong
    // step would make an argument be read as the next code.
    for (int at = 0; at < count;) {
        uint32_t code = words[at];
        switch (code) {
        case RB_CMD_BLOOM:
            RB_Bloom();
            at += 1;
            break;
        case RB_CMD_CLEAR:
            // A clear cut off at the end of the buffer gets 0 bits, which clears nothing.
            RB_Clear(at + 1 < count ? words[at + 1] : 0);
            at += 2;
            break;
        case RB_CMD_SWAPBUFFERS:
            RB_SwapBuffers();
            at += 1;
            break;
        case RB_CMD_PROJECTION:
            // Only the low byte of the argument decides, so a word of 0x100 would select the 3D
            // view.
            RB_Projection(at + 1 < count && (words[at + 1] & 0xFF) != 0);
            at += 2;
            break;
        case RB_CMD_DRAWWORLD:
            RB_DrawWorld();
            at += 1;
            break;
        case RB_CMD_DRAWBATCHES:
            RB_DrawBatches();
            at += 1;
            break;
        case RB_CMD_BAD:
            ri.debug_printf("cRenderBackend: RB_CMD_BAD found in command buffer\n");
            return false;
        default:
            ri.debug_printf("cRenderBackend: unknown command (%d) found in command buffer\n", (int)code);
            return false;
        }
    }

    if (m_debug)
        ri.debug_printf("...completed for buffer %d\n", m_executing);
    CheckError("cRenderBackend::RB_IssueRenderCommands");
    return true;
}

void cRenderBackend::RB_Bloom()
{
    R_BloomRender();
    // The bloom draws set GL states of their own, so the opaque state is put back for the commands
    // that follow.
    GL_State(GLS_OPAQUE);
    CheckError("cRenderBackend::RB_Bloom");
}

void cRenderBackend::RB_Clear(unsigned bits)
{
    if (bits & GL_COLOR_BUFFER_BIT)
        glClearColor(0, 0, 0, 0);
    glClear(bits);
    CheckError("cRenderBackend::RB_Clear");
}

// Saves the 3D matrices on the GL stacks and sets one unit per pixel, with y running down from the
// top left corner. GL guarantees only two levels on the projection stack, so callers test
// m_2dPushed first.
void cRenderBackend::PushProjection2D()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, glConfig.width, glConfig.height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    m_2dPushed = true;
}

void cRenderBackend::PopProjection2D()
{
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    m_2dPushed = false;
}

void cRenderBackend::RB_SwapBuffers()
{
    // Going back to the 3D matrices here keeps the pushes and pops balanced from one frame to the
    // next.
    if (m_2dPushed)
        PopProjection2D();
    if (r_swapInterval->modified) {
        // Cleared even without the extension, so each change of the setting is handled once.
        r_swapInterval->modified = 0;
        if (glCaps.wglSwapIntervalEXT)
            glCaps.wglSwapIntervalEXT(r_swapInterval->integer);
    }
    // The back buffer is undefined after the swap: keep what a read-back must see.
    R_KeepFrameForReadBack();
    GLW_SwapBuffers(glConfig.dc);
    CheckError("cRenderBackend::RB_SwapBuffers");
}

void cRenderBackend::RB_Projection(bool twoD)
{
    if (twoD) {
        if (m_2dPushed)
            return;
        PushProjection2D();
        CheckError("cRenderBackend::RB_Projection");
        return;
    }
    // The pop has to come first: matrices loaded on the pushed level would be lost at the next
    // pop.
    if (m_2dPushed)
        PopProjection2D();
    const re_view_t *view = &m_views[m_executing];
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(view->projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view->modelView);
    CheckError("cRenderBackend::RB_Projection");
}

void cRenderBackend::RB_DrawWorld()
{
    R_Shadow_RenderMaps();
    R_World_Render();
    // The edicts are drawn in two goes, 1 before the shadow projection, the water and the
    // vegetation, and 2 after them.
    R_DrawEdicts(false, 1);
    R_Shadow_Project();
    R_World_RenderWater();
    R_RenderVegetation();
    R_DrawEdicts(false, 2);
    CheckError("cRenderBackend::RB_DrawWorld");
}

void cRenderBackend::RB_DrawBatches()
{
    // The 3D batch needs the view matrices, so it is drawn before the push. The time shift and the
    // 2D batch work in pixels and need the push, which stays in force until the swap or a switch
    // to the 3D view.
    m_pBatch3D[m_executing]->Render(BATCH_PASS_MAIN);
    if (!m_2dPushed)
        PushProjection2D();
    R_TimeShift_Draw();
    m_pBatch2D[m_executing]->Render(BATCH_PASS_MAIN);
    CheckError("cRenderBackend::RB_DrawBatches");
}

// Runs inside the replay, called by R_BloomRender, hence the m_executing slot. Matrices and
// viewport are used as the caller left them.
void cRenderBackend::DrawBloomBatches()
{
    m_pBatch3D[m_executing]->Render(BATCH_PASS_BLOOM);
    CheckError("cRenderBackend::DrawBloomBatches");
}

void RB_Init()
{
    rb.Start();
}

void RB_Shutdown()
{
    rb.Stop();
}

cRenderBatch *RB_Get3DBatch()
{
    return rb.Batch3D();
}

cRenderBatch *RB_Get2DBatch()
{
    return rb.Batch2D();
}
