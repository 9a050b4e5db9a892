// Vertex batches: recording into word arrays, draw merging and drawing by r_batchMode.
#include "r_batch.h"
#include "gl_extensions.h"
#include "gl_state.h"
#include "r_frame.h"
#include "r_main.h"
#include "r_textures.h"
#include <cmath>
#include <cstring>

// Vertices are packed into m_vertices and the changes around them into m_commands, which Render
// walks later to issue the GL draws. SetState, SetTexture and Begin only note values; End turns
// the vertices since iCurrentVbStart into one draw record that carries those values. A change of
// state, texture, pass or scissor closes a draw that has vertices, so Begin must be called again
// before more are added. The order over a frame is Reset, recording, Upload, then Render once for
// each pass mask wanted.
enum {
    // Commands are counted in words, vertices in whole vertices: 16384 of the 3D format take 16384
    // * 6 * 4 = 393216 bytes.
    BATCH_START_COMMANDS = 4096,
    BATCH_START_VERTICES = 16384,
    BATCH_GROW_COMMANDS = 2048,
    BATCH_GROW_VERTICES = 8192,
};

// Indexed by the format number, so the rows must keep the order of the BATCH_FORMAT_ values.
// Strides and offsets are in 4-byte words: the 3D row has its colour at 0, s and t at 1 and 2, and
// x, y, z at 3 to 5, together 6 words or 24 bytes. The offset -1 marks a format without colour.
static const struct {
    int stride, colorOffset, texCoordOffset, positionOffset, positionComponents;
} batchFormats[] = {
    {5, -1, 0, 2, 3},
    {6, 0, 1, 3, 3},
    {5, 0, 1, 3, 2},
};

// A byte size for the engine's allocator, whose size argument is 32 bits wide.
static unsigned R_BatchBytes(size_t words)
{
    size_t bytes = words * 4;
    // Tested before the cast, which would drop the high bits and turn a huge request into a small
    // block.
    if (bytes > 0xFFFFFFFFu)
        ri.Sys_Error("cRenderBatch: %zu bytes is too large\n", bytes);
    return (unsigned)bytes;
}

cRenderBatch::cRenderBatch(int format, int usage)
{
    if (format < 0 || format > 2)
        ri.Sys_Error("Bad batch format %d\n", format);
    m_stride = batchFormats[format].stride;
    m_colorOffset = batchFormats[format].colorOffset;
    m_texCoordOffset = batchFormats[format].texCoordOffset;
    m_positionOffset = batchFormats[format].positionOffset;
    m_positionComponents = batchFormats[format].positionComponents;

    // Zero marks a batch without a buffer object; the other methods test for it before they touch
    // the buffer.
    m_vbo = 0;
    m_vboUsage = 0;
    if (glCaps.vertexBufferObject) {
        if (usage == BATCH_USAGE_STATIC)
            m_vboUsage = GL_STATIC_DRAW_ARB;
        else if (usage == BATCH_USAGE_DYNAMIC)
            m_vboUsage = GL_DYNAMIC_DRAW_ARB;
        else
            ri.Sys_Error("Bad batch usage %d\n", usage);
        glCaps.glGenBuffersARB(1, &m_vbo);
    }

    m_commandCapacity = BATCH_START_COMMANDS;
    m_vertexCapacity = BATCH_START_VERTICES;
    m_commands = (uint32_t *)ri.Mem_Alloc(R_BatchBytes((size_t)m_commandCapacity));
    size_t vertexBytes = R_BatchBytes((size_t)m_stride * (size_t)m_vertexCapacity);
    m_vertices = (float *)ri.Mem_Alloc((unsigned)vertexBytes);
    memset(m_vertices, 0, vertexBytes);
    if (m_vbo) {
        GL_SetBuffers(m_vbo, 0);
        // This fixes the size of the buffer object; Upload only replaces data within it.
        glCaps.glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)vertexBytes, m_vertices, m_vboUsage);
        GL_SetBuffers(0, 0);
    }
    m_commandCount = 0;
    m_vertexCount = 0;
    // No open primitive is -1 because GL_POINTS is 0. The ~0u values make the first SetTexture or
    // SetState count as a change, even with a value of 0.
    m_openPrimitive = -1;
    m_currentTexture = ~0u;
    m_currentState = ~0u;
    m_currentPass = 0;
    iCurrentVbStart = -1;
    m_peakCommands = 0;
    m_peakVertices = 0;
}

cRenderBatch::~cRenderBatch()
{
    if (glCaps.vertexBufferObject && m_vbo) {
        // Unbound first, so that no deleted name stays current. The GL context must still exist
        // here.
        GL_SetBuffers(0, 0);
        glCaps.glDeleteBuffersARB(1, &m_vbo);
    }
    ri.Mem_Free(m_commands);
    ri.Mem_Free(m_vertices);
}

// Keeps the arrays at their grown size and keeps the peaks, which so cover the whole life of the
// batch. Old vertex words are not erased: a part of a vertex that the caller does not set holds
// what was there before.
void cRenderBatch::Reset()
{
    m_commandCount = 0;
    m_vertexCount = 0;
    m_openPrimitive = -1;
    m_currentTexture = ~0u;
    m_currentState = ~0u;
    iCurrentVbStart = -1;
    m_currentPass = 0;
}

void cRenderBatch::Upload()
{
    End();
    // r_batchMode is not looked at, so a switch to mode 3 finds the vertices in place. Only the
    // used part is sent: 100 vertices of the 3D format are 2400 bytes.
    if (!glCaps.vertexBufferObject || !m_vbo || m_vertexCount < 1)
        return;
    GL_SetBuffers(m_vbo, 0);
    glCaps.glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, (GLsizeiptrARB)m_stride * m_vertexCount * 4, m_vertices);
    GL_SetBuffers(0, 0);
}

// One step of 2048 words is enough, as the longest record has 7. The array may move, so callers
// take their write pointer afterwards.
void cRenderBatch::Reserve(int words)
{
    if (m_commandCount + words <= m_commandCapacity)
        return;
    ri.debug_printf("Reallocating command buffer (size 0x%X is not enough)\n", m_commandCapacity);
    m_commandCapacity += BATCH_GROW_COMMANDS;
    m_commands = (uint32_t *)ri.Mem_Realloc(m_commands, R_BatchBytes((size_t)m_commandCapacity));
}

void cRenderBatch::SetPass(int mask)
{
    if (mask == m_currentPass)
        return;
    // Closing the draw first puts its record in front of the pass record, so it keeps the old
    // mask. After Reset the current mask is 0, so even SetPass(BATCH_PASS_MAIN) writes a record.
    End();
    m_currentPass = mask;
    Reserve(2);
    m_commands[m_commandCount++] = BATCH_CMD_PASS;
    m_commands[m_commandCount++] = (uint32_t)mask;
}

// Not compared with the last rectangle, so each call adds 5 words and ends the open draw. Negative
// values pass through uint32_t and are cast back in Render.
void cRenderBatch::SetScissor(int x, int y, int w, int h)
{
    End();
    Reserve(5);
    uint32_t *c = m_commands + m_commandCount;
    c[0] = BATCH_CMD_SCISSOR;
    c[1] = (uint32_t)x;
    c[2] = (uint32_t)y;
    c[3] = (uint32_t)w;
    c[4] = (uint32_t)h;
    m_commandCount += 5;
}

void cRenderBatch::SetTexture(unsigned name)
{
    if (name == m_currentTexture)
        return;
    // End copies m_currentTexture into the record, so it must run before the new name is stored,
    // or the earlier vertices would get the new texture.
    End();
    m_currentTexture = name;
}

void cRenderBatch::SetState(unsigned state)
{
    if (state == m_currentState)
        return;
    // The same order as in SetTexture: the finished vertices keep the state they were given under.
    End();
    m_currentState = state;
}

void cRenderBatch::Begin(int primitive)
{
    // Joining suits types made of independent groups: two GL_QUADS begins with 4 vertices each
    // become one draw of 8. The types listed here would run on into the next shape, so each Begin
    // of theirs starts a new draw.
    bool joinable = primitive != GL_POLYGON && primitive != GL_TRIANGLE_FAN && primitive != GL_TRIANGLE_STRIP &&
                    primitive != GL_QUAD_STRIP && primitive != GL_LINE_LOOP;
    if (primitive == m_openPrimitive && joinable)
        return;
    End();
    m_openPrimitive = primitive;
    iCurrentVbStart = m_vertexCount;
}

// Feeds the polygon counter only, not the drawing. Integer division drops an incomplete group: 7
// vertices of GL_TRIANGLES count as 2.
static int R_PrimitiveCount(int primitive, int n)
{
    switch (primitive) {
    case GL_POINTS: return n;
    case GL_LINES: return n / 2;
    case GL_LINE_LOOP: return n - 1;
    case GL_LINE_STRIP: return n - 1;
    case GL_TRIANGLES: return n / 3;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN: return n - 2;
    case GL_QUADS: return n / 4;
    case GL_QUAD_STRIP: return (n - 2) / 2;
    case GL_POLYGON: return 1;
    default: return 0;
    }
}

void cRenderBatch::End()
{
    // A draw without vertices writes no record and stays open, so a state or texture set between
    // Begin and the first vertex applies to the vertices that follow.
    if (m_openPrimitive < 0 || m_vertexCount == iCurrentVbStart)
        return;
    if (iCurrentVbStart < 0)
        ri.Sys_Error("cRenderBatch: iCurrentVbStart < 0\n");
    int n = m_vertexCount - iCurrentVbStart;
    Reserve(7);
    uint32_t *c = m_commands + m_commandCount;
    c[0] = BATCH_CMD_DRAW;
    c[1] = m_currentState;
    c[2] = m_currentTexture;
    c[3] = (uint32_t)m_openPrimitive;
    c[4] = (uint32_t)iCurrentVbStart;
    c[5] = (uint32_t)n;
    c[6] = (uint32_t)R_PrimitiveCount(m_openPrimitive, n);
    m_commandCount += 7;
    // Vertices added between here and the next Begin belong to no record and are not drawn.
    m_openPrimitive = -1;
}

void cRenderBatch::GrowVertices()
{
    ri.debug_printf("Reallocating vertex buffer (size 0x%X is not enough)\n", m_vertexCapacity);
    // Taken before the capacity changes, so that only the new tail is zeroed and the recorded
    // vertices survive.
    size_t oldBytes = (size_t)m_stride * (size_t)m_vertexCapacity * 4;
    m_vertexCapacity += BATCH_GROW_VERTICES;
    size_t bytes = R_BatchBytes((size_t)m_stride * (size_t)m_vertexCapacity);
    m_vertices = (float *)ri.Mem_Realloc(m_vertices, (unsigned)bytes);
    memset((uint8_t *)m_vertices + oldBytes, 0, bytes - oldBytes);
    // The buffer object has to grow with the array, or the next Upload would write past its end.
    if (glCaps.vertexBufferObject && m_vbo) {
        GL_SetBuffers(m_vbo, 0);
        glCaps.glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)bytes, m_vertices, m_vboUsage);
        GL_SetBuffers(0, 0);
    }
}

void cRenderBatch::Unsupported(const char *call)
{
    ri.Sys_Error("cRenderBatch: %s not supported by batch type\n", call);
}

// Writes into the vertex being built without finishing it. Unlike glTexCoord, the value does not
// carry over to the next vertex; the same goes for the colour setters.
void cRenderBatch::TexCoord2f(float s, float t)
{
    float *v = NextVertex() + m_texCoordOffset;
    v[0] = s;
    v[1] = t;
}

void cRenderBatch::TexCoord2fv(const float st[2])
{
    TexCoord2f(st[0], st[1]);
}

// Below 0 is 0; 255 and above, or not a number, is 255.
static uint8_t R_ColorByte(float c)
{
    float v = c * 255.0f;
    if (v < 0.0f)
        return 0;
    // Written as a negation because every comparison with a NaN is false: it passes the first test
    // and is caught here, before a cast that would be undefined for it. An ordinary 0.5 becomes
    // 127.5 and is cut to 127.
    if (!(v < 255.0f))
        return 255;
    return (uint8_t)v;
}

void cRenderBatch::PutColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Copied as bytes, so that memory holds r, g, b, a in this order on any machine, which is how
    // glColor4ubv and the colour array read them.
    const uint8_t rgba[4] = {r, g, b, a};
    memcpy(NextVertex() + m_colorOffset, rgba, 4);
}

void cRenderBatch::Color4f(float r, float g, float b, float a)
{
    // With an offset of -1 PutColor would write into the last word of the vertex before.
    if (m_colorOffset < 0)
        ri.Sys_Error("cRenderBatch: Color4f not supported by batch type\n");
    PutColor(R_ColorByte(r), R_ColorByte(g), R_ColorByte(b), R_ColorByte(a));
}

// Prepares the colour for TexturedVertex3fv with the same conversion as Color4f, so both ways give
// equal bytes.
void cRenderBatch::ColorBytes(float r, float g, float b, float a, uint8_t out[4])
{
    out[0] = R_ColorByte(r);
    out[1] = R_ColorByte(g);
    out[2] = R_ColorByte(b);
    out[3] = R_ColorByte(a);
}

void cRenderBatch::Color4fv(const float rgba[4])
{
    if (m_colorOffset < 0)
        ri.Sys_Error("cRenderBatch: Color4fv not supported by batch type\n");
    PutColor(R_ColorByte(rgba[0]), R_ColorByte(rgba[1]), R_ColorByte(rgba[2]), R_ColorByte(rgba[3]));
}

void cRenderBatch::Color4fv_ScaleAlpha(const float rgba[4], float scale)
{
    if (m_colorOffset < 0)
        ri.Sys_Error("cRenderBatch: Color4fv_ScaleAlpha not supported by batch type\n");
    // The scale is applied before the clamp: an alpha of 0.8 with a scale of 2 is 1.6 and ends as
    // 255.
    PutColor(R_ColorByte(rgba[0]), R_ColorByte(rgba[1]), R_ColorByte(rgba[2]), R_ColorByte(scale * rgba[3]));
}

void cRenderBatch::Vertex3fv(const float xyz[3])
{
    // In the 2D format a third component would land in the first word of the next vertex.
    if (m_positionComponents != 3)
        ri.Sys_Error("cRenderBatch: Vertex3fv not supported by batch type\n");
    float *v = NextVertex() + m_positionOffset;
    v[0] = xyz[0];
    v[1] = xyz[1];
    v[2] = xyz[2];
    m_vertexCount++;
}

void cRenderBatch::Vertex2f(float x, float y)
{
    if (m_positionComponents != 2)
        ri.Sys_Error("cRenderBatch: Vertex2f not supported by batch type\n");
    float *v = NextVertex() + m_positionOffset;
    v[0] = x;
    v[1] = y;
    m_vertexCount++;
}

void cRenderBatch::Vertex2fv(const float xy[2])
{
    if (m_positionComponents != 2)
        ri.Sys_Error("cRenderBatch: Vertex2fv not supported by batch type\n");
    float *v = NextVertex() + m_positionOffset;
    v[0] = xy[0];
    v[1] = xy[1];
    m_vertexCount++;
}

// The byte figures are allocated sizes. The use figures divide the peak seen by Render by the
// present capacity: 4096 of 16384 vertices is 0.25. Null pointers are skipped.
void cRenderBatch::GetStats(int *vertexBytes, float *vertexUse, int *commandBytes, float *commandUse) const
{
    if (vertexBytes)
        *vertexBytes = m_stride * m_vertexCapacity * 4;
    if (vertexUse)
        *vertexUse = (float)m_peakVertices / (float)m_vertexCapacity;
    if (commandBytes)
        *commandBytes = m_commandCapacity * 4;
    if (commandUse)
        *commandUse = (float)m_peakCommands / (float)m_commandCapacity;
}

// Mode 0 feeds GL from m_vertices word by word, while the other modes rely on the array pointers
// that Render sets before it walks the records.
void cRenderBatch::DrawRecord(const uint32_t *draw, int mode)
{
    GLenum primitive = draw[3];
    GLint first = (GLint)draw[4];
    GLsizei count = (GLsizei)draw[5];
    if (mode > 0) {
        glDrawArrays(primitive, first, count);
    } else {
        glBegin(primitive);
        for (GLint i = first; i < first + count; i++) {
            const float *v = m_vertices + (size_t)i * (size_t)m_stride;
            if (m_colorOffset >= 0)
                glColor4ubv((const GLubyte *)(v + m_colorOffset));
            glTexCoord2fv(v + m_texCoordOffset);
            if (m_positionComponents == 2)
                glVertex2fv(v + m_positionOffset);
            else
                glVertex3fv(v + m_positionOffset);
        }
        glEnd();
    }
    // With r_showtris on, a record is drawn twice and so counts twice in both totals.
    r_frame.polygons += (int)draw[6];
    r_frame.drawCalls++;
}

void cRenderBatch::Render(int passMask)
{
    // Only closed records are drawn, so End or Upload has to come first.
    if (m_commandCount < 1 || m_vertexCount < 1)
        return;
    if (m_commandCount > m_peakCommands)
        m_peakCommands = m_commandCount;
    if (m_vertexCount > m_peakVertices)
        m_peakVertices = m_vertexCount;

    if (r_batchMode->modified) {
        // The order of the two checks lets mode 3 drop to 2 and then to 1 when neither extension
        // is present. The flag is cleared last, so a forced change does not bring the checks back
        // in the next call.
        if (r_batchMode->integer >= 3 && !glCaps.vertexBufferObject) {
            ri.Con_PrintfNoRedraw("VBO is not supported, r_batchMode set to 2\n");
            ri.Cvar_ForceSetInteger("r_batchMode", 2);
        }
        if (r_batchMode->integer == 2 && !glCaps.glLockArraysEXT) {
            ri.Con_PrintfNoRedraw("CVA is not supported, r_batchMode set to 1\n");
            ri.Cvar_ForceSetInteger("r_batchMode", 1);
        }
        r_batchMode->modified = 0;
    }

    // A negative mode draws like 0: no arrays are set up for it.
    int mode = r_batchMode->integer < 0 ? 0 : r_batchMode->integer;
    // Mode 3 on a batch without a buffer object uses plain client arrays, unlocked, since only
    // mode 2 locks.
    bool buffer = mode >= 3 && glCaps.vertexBufferObject && m_vbo;
    bool locked = false;
    if (mode > 0) {
        // In bytes: the 3D format steps by 24, with the colour at 0, texture coordinates at 4 and
        // the position at 12. Only the colour array is switched on in this method; the position
        // and texture coordinate arrays must already be enabled.
        GLsizei stride = m_stride * 4;
        if (buffer) {
            GL_SetBuffers(m_vbo, 0);
            // Offsets into the bound buffer travel as pointers.
            glTexCoordPointer(2, GL_FLOAT, stride, (const void *)(uintptr_t)(m_texCoordOffset * 4));
            if (m_colorOffset >= 0) {
                glColorPointer(4, GL_UNSIGNED_BYTE, stride, (const void *)(uintptr_t)(m_colorOffset * 4));
                glEnableClientState(GL_COLOR_ARRAY);
            }
            glVertexPointer(m_positionComponents, GL_FLOAT, stride,
                            (const void *)(uintptr_t)(m_positionOffset * 4));
        } else {
            // With a buffer still bound, GL would take the addresses below as offsets into it.
            GL_SetBuffers(0, 0);
            glTexCoordPointer(2, GL_FLOAT, stride, m_vertices + m_texCoordOffset);
            if (m_colorOffset >= 0) {
                glColorPointer(4, GL_UNSIGNED_BYTE, stride, m_vertices + m_colorOffset);
                glEnableClientState(GL_COLOR_ARRAY);
            }
            glVertexPointer(m_positionComponents, GL_FLOAT, stride, m_vertices + m_positionOffset);
            if (mode == 2 && glCaps.glLockArraysEXT) {
                glCaps.glLockArraysEXT(0, m_vertexCount);
                locked = true;
            }
        }
    }

    int current = BATCH_PASS_MAIN;
    for (int at = 0; at < m_commandCount;) {
        const uint32_t *c = m_commands + at;
        switch (c[0]) {
        case BATCH_CMD_PASS:
            current = (int)c[1];
            at += 2;
            break;
        case BATCH_CMD_SCISSOR:
            glScissor((GLint)c[1], (GLint)c[2], (GLsizei)c[3], (GLsizei)c[4]);
            at += 5;
            break;
        case BATCH_CMD_DRAW:
            // Advanced before the mask test, so that a draw left out of this pass is still stepped
            // over.
            at += 7;
            if (!(passMask & current))
                break;
            GL_State(c[1]);
            GL_BindTexture2D(c[2]);
            DrawRecord(c, mode);
            if (r_showtris->integer) {
                // Draws the record again as wireframe, with the depth range squeezed to the near
                // end so that the lines show through whatever lies in front. The range, texture
                // and state are put back afterwards.
                GL_BindTexture2D(R_GetTextureFrame(&r_whiteTexture));
                GL_State(GLS_WIREFRAME);
                glDepthRange(0.0, 0.0);
                DrawRecord(c, mode);
                glDepthRange(0.0, 1.0);
                GL_BindTexture2D(c[2]);
                GL_State(c[1]);
            }
            break;
        case BATCH_CMD_BAD:
            ri.Sys_Error("cRenderBatch: BATCH_CMD_BAD found in command buffer\n");
            return;
        default:
            ri.Sys_Error("cRenderBatch: unknown command (%d) found in command buffer\n", (int)c[0]);
            return;
        }
    }

    // Left on, the colour array would make later array draws read colours from this batch's
    // memory.
    if (m_colorOffset >= 0 && mode > 0)
        glDisableClientState(GL_COLOR_ARRAY);
    if (buffer)
        GL_SetBuffers(0, 0);
    else if (locked)
        glCaps.glUnlockArraysEXT();
    GL_CheckError("cRenderBatch::Render");
}
