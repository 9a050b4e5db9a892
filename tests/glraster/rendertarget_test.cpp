// Render targets and the screen copy on offscreen Mesa: red drawn into a target reads back red
// in the main context through the bound texture (with and without render-to-texture, with
// mipmaps regenerated), 1D and cube-map targets, the target keeps its own GL state, sizes the
// driver refuses, the error report and the screen copy's size checks.
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_rendertarget.h"
#include "renderer_fixture.h"
#include <GL/gl.h>
#include <GL/glext.h>

using RenderTargets = StartedRenderer;

// Stretches the 2D texture bound at the time over the whole w by h viewport. The tests that could
// discard or blend fragments are switched off first, so the window shows the texture's own
// colours. GL_TEXTURE_2D is left enabled for the caller to switch off.
static void DrawBoundTextureOverWindow(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The projection spans 0 to 1 on both axes, so the vertex positions below equal the texture
    // coordinates and the quad fills the viewport.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    // GL_REPLACE ignores the current vertex colour, which GL_MODULATE would multiply in.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Each case clears the window to blue, draws red into a target in its own context, then textures
// the window with the target. Red at the window's centre therefore can only have come through the
// texture. Both the render-to-texture path and the path without it are run with the same
// expectations.
TEST_F(RenderTargets, RedDrawnIntoTargetReadsBackRedThroughItsTexture)
{
    ASSERT_TRUE(glCaps.pbuffer);
    ASSERT_TRUE(glCaps.renderTexture) << "the layer lists WGL_ARB_render_texture";
    ASSERT_EQ(host.console.find("WGL_ARB_pbuffer not found"), std::string::npos);
    struct Case {
        bool renderTexture;
        uint32_t flags;
    } cases[] = {{true, RT_TEXTURE_2D}, {false, RT_TEXTURE_2D}, {true, 0x142}, {false, 0x142}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.renderTexture) + " flags " + std::to_string(c.flags));
        // Overrides the detected capability to choose the path the target takes; it is put back
        // after the loop.
        glCaps.renderTexture = c.renderTexture;
        // Blue has two uses: as a background that differs from the target's red, and as the clear
        // colour expected to be still set in the main context after EndRender.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderTarget rt(64, 64, c.flags, true);
        size_t mark = host.Mark();
        ASSERT_TRUE(rt.Create());
        EXPECT_EQ(host.Since(mark), "Render target: 64 x 64\n");
        ASSERT_TRUE(rt.BeginRender());
        // The target draws in a context of its own, and EndRender has to make the main one current
        // again.
        EXPECT_NE(GLW_GetCurrentContext(), glConfig.context);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ASSERT_TRUE(rt.EndRender());
        EXPECT_EQ(GLW_GetCurrentContext(), glConfig.context);
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(clear[0], 0.0f) << "the target's clear colour is its own";
        EXPECT_EQ(clear[2], 1.0f);

        ASSERT_TRUE(rt.Bind(GLW_FRONT_LEFT_ARB));
        DrawBoundTextureOverWindow(windowWidth, windowHeight);
        if (c.flags & RT_MIPMAP) {
            // Level 1 of the 64 x 64 target is 32 x 32, hence the buffer size. Red there shows
            // that the smaller level was rebuilt from the drawing.
            uint8_t level1[32 * 32 * 4];
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1);
            EXPECT_EQ(level1[0], 255) << "mipmaps follow the drawing";
            EXPECT_EQ(level1[2], 0);
        }
        ASSERT_TRUE(rt.Release(GLW_FRONT_LEFT_ARB));
        glDisable(GL_TEXTURE_2D);
        uint8_t px[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(windowWidth / 2, windowHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[0], 255);
        EXPECT_EQ(px[1], 0);
        EXPECT_EQ(px[2], 0);
        // Asks GL itself for the binding instead of the renderer's record, so a mismatch between
        // the two would show up here.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((uint32_t)bound, rt.texture) << "the release leaves the state cache right";

        // Emptied so that the comparison below sees only what Destroy prints.
        host.debug.clear();
        rt.Destroy();
        EXPECT_EQ(host.debug, "Render target destroyed\n");
        EXPECT_EQ(rt.pbuffer, nullptr);
        EXPECT_EQ(rt.texture, 0u);
    }
    glCaps.renderTexture = true;
}

// 1D targets take the bottom row (a bound 1D pbuffer is one row high); cube targets draw into
// the chosen face when bound, and into -Z through the copy; cube faces must be square.
TEST_F(RenderTargets, OneDimensionalAndCubeTargetsReadBackWhatWasDrawn)
{
    struct Case {
        bool renderTexture;
        uint32_t flags;
        int width, height;
        const char *size;
    } cases[] = {
        {true, RT_TEXTURE_1D, 32, 8, "32 x 1"},
        {false, RT_TEXTURE_1D, 32, 8, "32 x 8"},
        {true, RT_TEXTURE_CUBE | RT_DEPTH | RT_MIPMAP, 16, 16, "16 x 16"},
        {false, RT_TEXTURE_CUBE | RT_DEPTH | RT_MIPMAP, 16, 16, "16 x 16"},
    };
    // With render-to-texture a cube target starts on +X, so red goes there before the face is
    // switched; through the copy only -Z receives the drawing.
    const GLenum negZ = GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, posX = GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.renderTexture) + " flags " + std::to_string(c.flags));
        glCaps.renderTexture = c.renderTexture;
        const bool cube = (c.flags & RT_TEXTURE_CUBE) != 0;
        RenderTarget rt(c.width, c.height, c.flags, true);
        size_t mark = host.Mark();
        ASSERT_TRUE(rt.Create());
        // The reported size is the one really made: a 1D target asked for as 32 x 8 becomes 32 x 1
        // when its buffer is bound as the texture, but keeps 8 rows when it is copied.
        EXPECT_EQ(host.Since(mark), std::string("Render target: ") + c.size + "\n");
        ASSERT_NE(rt.texture, 0u);
        ASSERT_TRUE(rt.BeginRender());
        // glClear obeys the scissor rectangle, so it is switched off in the target's context to
        // let the clears cover the full surface.
        glDisable(GL_SCISSOR_TEST);
        if (cube && c.renderTexture) {
            // Red into +X, then green into -Z.
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            // The attribute list is made of name and value pairs closed by a zero.
            const int face[] = {GLW_CUBE_MAP_FACE_ARB, GLW_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, 0};
            ASSERT_TRUE(glCaps.wglSetPbufferAttribARB(rt.pbuffer, face));
        }
        // Green for a cube, blue for a 1D target. The blue is the wrong-row marker: row 0 is
        // painted red next, so reading any other row would give blue.
        glClearColor(0, cube ? 1.0f : 0.0f, cube ? 0.0f : 1.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (!cube) {
            // Only the bottom row red.
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, rt.width, 1);
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        ASSERT_TRUE(rt.EndRender());
        ASSERT_TRUE(rt.Bind(GLW_FRONT_LEFT_ARB));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Width times width covers a whole cube face, 16 x 16 x 4 = 1024 bytes, and is more than a
        // 1D row needs. The fill value 7 matches none of the expected 0 and 255, so bytes that
        // were never written are noticed.
        std::vector<uint8_t> px((size_t)c.width * c.width * 4, 7);
        if (cube) {
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP_ARB, &bound);
            EXPECT_NE(bound, 0);
            glGetTexImage(negZ, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            EXPECT_EQ(px[1], 255) << "-Z is green";
            // The last texel of the face: (256 - 1) * 4 + 1 = 1021 is its green byte, so both ends
            // of the image are checked.
            EXPECT_EQ(px[(c.width * c.width - 1) * 4 + 1], 255);
            EXPECT_EQ(px[0], 0);
            glGetTexImage(negZ, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            EXPECT_EQ(px[1], 255) << "mipmaps follow the drawing";
            // Only the bound path could draw into a second face. Finding red here shows that
            // switching to -Z left +X intact.
            if (c.renderTexture) {
                glGetTexImage(posX, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
                EXPECT_EQ(px[0], 255) << "+X is red";
                EXPECT_EQ(px[1], 0);
            }
        } else {
            glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            // Every texel of the row must be red without blue, which holds only if the bottom row
            // was taken.
            for (int i = 0; i < c.width; i++) {
                EXPECT_EQ(px[i * 4], 255) << i;
                EXPECT_EQ(px[i * 4 + 2], 0) << i;
            }
        }
        ASSERT_TRUE(rt.Release(GLW_FRONT_LEFT_ARB));
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        rt.Destroy();
        EXPECT_EQ(rt.texture, 0u);
    }
    // Faces are square; a 2D target has no face to choose.
    for (bool renderTexture : {true, false}) {
        // The square-face rule must hold on both paths, so 32 x 16 is refused with and without
        // render-to-texture.
        glCaps.renderTexture = renderTexture;
        RenderTarget oblong(32, 16, RT_TEXTURE_CUBE, true);
        EXPECT_FALSE(oblong.Create()) << renderTexture;
    }
    glCaps.renderTexture = true;
    RenderTarget flat(16, 16, RT_TEXTURE_2D, true);
    ASSERT_TRUE(flat.Create());
    const int face[] = {GLW_CUBE_MAP_FACE_ARB, GLW_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, 0};
    // Choosing a face on a target that has none must fail and leave an error code, which is
    // cleared afterwards so that it does not linger.
    EXPECT_FALSE(glCaps.wglSetPbufferAttribARB(flat.pbuffer, face));
    EXPECT_EQ(GLW_GetLastError(), (uint32_t)GLW_ERROR_INVALID_DATA);
    GLW_SetLastError(0);
}

// Asks for more than the driver offers, ends a target that was never begun, and creates one of
// size zero. The first succeeds with a reduced size; the other two report failure.
TEST_F(RenderTargets, DriverSizeIsUsedAndEndWithoutBeginChangesNothing)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // The usable limit is the smaller of the renderbuffer and texture limits. With 16384, for
    // example, the request is 32768 wide and the target must come out 16384 wide, with its height
    // of 16 untouched.
    if (glConfig.maxTextureSize < maxSize)
        maxSize = glConfig.maxTextureSize;
    RenderTarget big(maxSize * 2, 16, RT_TEXTURE_2D | RT_DEPTH, true);
    size_t mark = host.Mark();
    ASSERT_TRUE(big.Create());
    EXPECT_EQ(big.width, maxSize);
    EXPECT_EQ(big.height, 16);
    EXPECT_EQ(host.Since(mark), "Render target: " + std::to_string(maxSize) + " x 16\n");

    glwContext before = GLW_GetCurrentContext();
    // Without a BeginRender there is no context to return from, so the call reports false and the
    // current context stays as it was.
    EXPECT_FALSE(big.EndRender());
    EXPECT_EQ(GLW_GetCurrentContext(), before);

    RenderTarget none(0, 0, RT_TEXTURE_2D, true);
    EXPECT_FALSE(none.Create());
    // The created field is set even though Create failed, so it tells that creation was attempted,
    // not that a target exists.
    EXPECT_EQ(none.created, 1);
    host.debug.clear();
    // Prints the error code that the failed Create left behind, which ties the zero size to
    // ERROR_INVALID_DATA.
    R_PrintLastError();
    EXPECT_EQ(host.debug, "Error:  ERROR_INVALID_DATA\n");
    none.Destroy();
}

// Known codes print a name, an unknown one such as 5 prints its number, and 0 prints nothing. The
// code must read 0 after each call, so one failure is not reported twice.
TEST_F(RenderTargets, LastErrorIsPrintedByNameThenCleared)
{
    struct Case {
        uint32_t code;
        const char *text;
    } cases[] = {
        {0x5AA, "Error:  ERROR_NO_SYSTEM_RESOURCES\n "},
        {0xD, "Error:  ERROR_INVALID_DATA\n"},
        {0x578, "Error:  ERROR_INVALID_WINDOW_HANDLE\n"},
        {0x715, "Error:  ERROR_RESOURCE_TYPE_NOT_FOUND\n"},
        {2000, "Error:  ERROR_INVALID_PIXEL_FORMAT\n"},
        {0, ""},
        {5, "Error 5: Unknown error.\n"},
    };
    for (const Case &c : cases) {
        GLW_SetLastError(c.code);
        host.debug.clear();
        R_PrintLastError();
        EXPECT_EQ(host.debug, c.text);
        EXPECT_EQ(GLW_GetLastError(), 0u);
    }
}

// Changes the recorded limit and window height, not the real window, to reach each outcome of
// ScreenRender's size check. The limit itself is allowed: in the last case width 320 passes
// against 320 and only height 321 is refused.
TEST_F(RenderTargets, ScreenCopyChecksRectangleSizes)
{
    ASSERT_TRUE(glCaps.rectangleTexture);
    const int kept = glConfig.maxRectangleTextureSize;
    struct Case {
        int maxSize, height;
        bool ok;
        const char *message;
    } cases[] = {
        {4096, 240, true, ""},
        {319, 240, false,
         "^1Failed to create ScreenRender: screen width 320 is more than maximum allowed rectangle size (319)\n"},
        // a window taller than wide, as the renderer records it
        {320, 321, false,
         "^1Failed to create ScreenRender: screen height 321 is more than maximum allowed rectangle size (320)\n"},
    };
    const int keptHeight = glConfig.height;
    for (const Case &c : cases) {
        glConfig.maxRectangleTextureSize = c.maxSize;
        glConfig.height = c.height;
        ScreenRender sr;
        size_t mark = host.Mark();
        EXPECT_EQ(sr.Create(), c.ok);
        EXPECT_EQ(host.Since(mark), c.message);
        EXPECT_EQ(sr.texture != 0, c.ok);
        // As with render targets, created is 1 after a refusal too; a nonzero texture is what
        // marks success.
        EXPECT_EQ(sr.created, 1);
        if (c.ok) {
            EXPECT_EQ(sr.width, windowWidth);
            // Paints the window a known colour just before the copy, so green in the texture shows
            // that CopyScreen took the current contents.
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            sr.CopyScreen();
            // Three bytes per pixel without row padding, matching the GL_RGB read and the pack
            // alignment of 1.
            std::vector<uint8_t> copy(sr.width * sr.height * 3);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGB, GL_UNSIGNED_BYTE, copy.data());
            // Texel 100 of the bottom row: byte 301 is its green and byte 300 its red.
            EXPECT_EQ(copy[3 * 100 + 1], 255);
            EXPECT_EQ(copy[3 * 100 + 0], 0);
        }
        // The configuration is global, so the real height is restored before the next case and the
        // real limit after the loop.
        glConfig.height = keptHeight;
    }
    glConfig.maxRectangleTextureSize = kept;
}
