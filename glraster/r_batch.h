// Vertex batches: geometry collected in an immediate-mode style (state, texture, begin,
// colour, texture coordinate, vertex ...) into one growing vertex array and a stream of draw
// records, drawn at once later by r_batchMode: 0 immediate calls, 1 vertex arrays, 2 compiled
// (locked) arrays, 3 a vertex buffer object.
//
// Consecutive primitives of one state, texture and type share a draw (never polygons, fans,
// strips or line loops). Set colour and texture coordinate before the position: a position
// setter completes the vertex. Each draw carries the pass mask current when it was opened;
// Render(mask) draws the records whose mask shares a bit with it (main pass 2, bloom pass 1;
// records before the first SetPass count as 2).
//
//     cRenderBatch *b = RB_Get2DBatch();
//     b->SetState(GLS_ALPHA); b->SetTexture(name); b->Begin(GL_QUADS);
//     b->Color4f(1, 1, 1, 1); b->TexCoord2f(0, 0); b->Vertex2f(x, y); ...
#pragma once
#include <cstdint>
#include <cstring>

enum {
    BATCH_FORMAT_TEXTURED = 0, // s, t, x, y, z
    BATCH_FORMAT_3D = 1,       // rgba bytes, s, t, x, y, z
    BATCH_FORMAT_2D = 2,       // rgba bytes, s, t, x, y
};
enum {
    BATCH_USAGE_STATIC = 0,
    BATCH_USAGE_DYNAMIC = 1,
};
enum {
    BATCH_CMD_BAD = 0,
    BATCH_CMD_PASS = 1,    // mask
    BATCH_CMD_SCISSOR = 2, // x, y, w, h in GL window coordinates
    BATCH_CMD_DRAW = 3,    // state, texture, primitive, first vertex, vertex count, primitive count
};
enum {
    BATCH_PASS_BLOOM = 1,
    BATCH_PASS_MAIN = 2,
};

class cRenderBatch {
public:
    cRenderBatch(int format, int usage);
    ~cRenderBatch();
    cRenderBatch(const cRenderBatch &) = delete;
    cRenderBatch &operator=(const cRenderBatch &) = delete;

    void Reset();
    // Closes the open draw and, with a buffer object, uploads the vertices.
    void Upload();
    void SetPass(int mask);
    void SetScissor(int x, int y, int w, int h);
    void SetTexture(unsigned name);
    void SetState(unsigned state);
    void Begin(int primitive);
    void End();

    void TexCoord2f(float s, float t);
    void TexCoord2fv(const float st[2]);
    void Color4f(float r, float g, float b, float a);
    void Color4fv(const float rgba[4]);
    void Color4fv_ScaleAlpha(const float rgba[4], float scale);
    // A whole textured, coloured vertex in one call, its colour already in bytes (see
    // ColorBytes): for runs of vertices of one colour, converted once.
    // Inline with the vertex step: the vegetation and particles give tens of thousands a frame.
    void TexturedVertex3fv(const float xyz[3], float s, float t, const uint8_t rgba[4])
    {
        if (m_colorOffset < 0 || m_positionComponents != 3)
            Unsupported("TexturedVertex3fv");
        float *v = NextVertex();
        v[m_texCoordOffset] = s;
        v[m_texCoordOffset + 1] = t;
        memcpy(v + m_colorOffset, rgba, 4);
        memcpy(v + m_positionOffset, xyz, 3 * sizeof(float));
        m_vertexCount++;
    }
    static void ColorBytes(float r, float g, float b, float a, uint8_t out[4]);
    void Vertex3fv(const float xyz[3]);
    void Vertex2f(float x, float y);
    void Vertex2fv(const float xy[2]);

    void GetStats(int *vertexBytes, float *vertexUse, int *commandBytes, float *commandUse) const;
    void Render(int passMask);

    // Read-only views for statistics and tests.
    const uint32_t *Commands() const { return m_commands; }
    int CommandCount() const { return m_commandCount; }
    int CommandCapacity() const { return m_commandCapacity; }
    int VertexCount() const { return m_vertexCount; }
    int VertexCapacity() const { return m_vertexCapacity; }
    int Stride() const { return m_stride; }
    const float *Vertices() const { return m_vertices; }

private:
    void Reserve(int words);
    // The current vertex's words; the buffer grows out of line.
    float *NextVertex()
    {
        if (m_vertexCount + 1 > m_vertexCapacity)
            GrowVertices();
        return m_vertices + (size_t)m_vertexCount * (size_t)m_stride;
    }
    void GrowVertices();
    // Stops through Sys_Error: the call does not fit the batch's format.
    void Unsupported(const char *call);
    void PutColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void DrawRecord(const uint32_t *draw, int mode);

    uint32_t *m_commands;
    int m_commandCount;
    int m_commandCapacity;
    float *m_vertices; // colours sit as 4 bytes in one word
    int m_vertexCount;
    int m_vertexCapacity;
    unsigned m_vbo;
    unsigned m_vboUsage;
    int m_stride;
    int m_positionOffset;
    int m_texCoordOffset;
    int m_colorOffset; // -1: no colour
    int m_positionComponents;
    int m_openPrimitive;
    unsigned m_currentTexture;
    unsigned m_currentState;
    int m_currentPass;
    int iCurrentVbStart;
    int m_peakCommands;
    int m_peakVertices;
};
