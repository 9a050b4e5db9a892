// Screenshots and frame read-back.
#include "r_screenshot.h"
#include "filesystem.h"
#include "gl_extensions.h"
#include "gl_init.h"
#include "gl_state.h"
#include "r_gamma.h"
#include "r_main.h"
#include <GL/glu.h>
#include <cstdio>
#include <cstring>

// Keeps a texture copy of the finished frame and serves pixel reads from it, into a caller's
// buffer or a TGA file. R_KeepFrameForReadBack fills the copy before the swap; R_ReadWindow takes
// it when it is valid and fits the window, and otherwise reads the back buffer. RE_ReadScreen and
// R_WriteScreenshotTGA both read through R_ReadWindow and then pass the bytes to
// R_CorrectReadBack. The command function only looks for a free name and leaves the writing to
// R_WriteScreenshotTGA.
enum { R_LAST_SHOT = 9999 };

// -1 until the first screenshot, then the number after the last one; kept for the run.
static int r_shotCounter = -1;

// The last finished frame, copied at every swap.
static struct {
    GLuint texture;
    int width, height;
    // When false, width and height still hold the size that was tried, so a refused size is not
    // attempted again at every swap.
    bool valid;
} r_frameCopy;

void R_KeepFrameForReadBack()
{
    int w = glConfig.width, h = glConfig.height;
    if (w <= 0 || h <= 0)
        return;
    // Storage is made on the first frame and again when the window size changes, under the same
    // texture name.
    if (!r_frameCopy.texture || r_frameCopy.width != w || r_frameCopy.height != h) {
        if (!r_frameCopy.texture)
            glGenTextures(1, &r_frameCopy.texture);
        GL_BindTexture2D(r_frameCopy.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        // A driver without textures of the window's size reads the back buffer instead.
        GLint made = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &made);
        r_frameCopy.valid = made == w;
        r_frameCopy.width = w;
        r_frameCopy.height = h;
    }
    if (!r_frameCopy.valid)
        return;
    GL_BindTexture2D(r_frameCopy.texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
}

void R_FreeReadBackCopy()
{
    if (r_frameCopy.texture) {
        GL_BindTexture2D(0);
        glDeleteTextures(1, &r_frameCopy.texture);
    }
    // A zero name and size make the next R_KeepFrameForReadBack build the texture anew.
    r_frameCopy = {};
}

static void R_SwapRedBlue(uint8_t *pixels, size_t count)
{
    // For pixel 1, bytes 3 and 5 change places and byte 4, green, stays.
    for (size_t i = 0; i < count; i++) {
        uint8_t t = pixels[3 * i];
        pixels[3 * i] = pixels[3 * i + 2];
        pixels[3 * i + 2] = t;
    }
}

// The whole window, rows bottom first, three bytes per pixel with no row padding.
static void R_ReadWindow(uint8_t *out, bool bgr)
{
    int w = glConfig.width, h = glConfig.height;
    // Without driver support for blue-first data the read is done as RGB and swapped afterwards.
    GLenum format = bgr && glCaps.bgra ? GL_BGR_EXT : GL_RGB;
    // A window 5 pixels wide has rows of 15 bytes; the default alignment of 4 would space them 16
    // apart and run past the end of out.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (r_frameCopy.valid && r_frameCopy.width == w && r_frameCopy.height == h) {
        GL_BindTexture2D(r_frameCopy.texture);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out);
    } else {
        glReadPixels(0, 0, w, h, format, GL_UNSIGNED_BYTE, out);
    }
    if (bgr && format == GL_RGB)
        R_SwapRedBlue(out, (size_t)w * (size_t)h);
}

bool RE_ReadScreen(int width, int height, uint8_t *pixels, bool bgr)
{
    int w = glConfig.width, h = glConfig.height;
    if (!pixels || width <= 0 || height <= 0 || w <= 0 || h <= 0)
        return false;
    size_t count = (size_t)width * (size_t)height;
    if (width == w && height == h) {
        R_ReadWindow(pixels, bgr);
    } else {
        size_t windowBytes = (size_t)w * (size_t)h * 3;
        uint8_t *window = (uint8_t *)ri.Mem_Alloc((unsigned)windowBytes);
        R_ReadWindow(window, bgr);
        // GLU scales by the pixel-store state: tight rows both ways.
        GLint unpack = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Each channel is scaled by itself, so GL_RGB also serves for data that is blue first.
        GLint err = gluScaleImage(GL_RGB, w, h, GL_UNSIGNED_BYTE, window, width, height, GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
        ri.Mem_Free(window);
        if (err != 0)
            return false;
    }
    R_CorrectReadBack(pixels, (int)(count * 3));
    return true;
}

void R_ShotName(int number, char *out)
{
    if (number < 0 || number > R_LAST_SHOT)
        number = R_LAST_SHOT;
    // Four separate digits keep the leading zeros: 42 gives shot0042. The path takes 24 characters
    // and the terminator, within the 32 of R_SHOTNAME_SIZE.
    snprintf(out, R_SHOTNAME_SIZE, "screenshots/shot%i%i%i%i.tga", number / 1000, number / 100 % 10,
             number / 10 % 10, number % 10);
}

static void R_PutLE16(uint8_t *at, int value)
{
    // Low byte first: 640 is 0x0280 and is stored as 0x80, 0x02.
    at[0] = (uint8_t)(value & 0xFF);
    at[1] = (uint8_t)((value >> 8) & 0xFF);
}

bool R_WriteScreenshotTGA(const char *path)
{
    int w = glConfig.width, h = glConfig.height;
    // The TGA header has 16 bits for each dimension.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return false;
    size_t pixelBytes = (size_t)w * (size_t)h * 3;
    size_t total = pixelBytes + 18;
    uint8_t *buffer = (uint8_t *)ri.Mem_Alloc((unsigned)total);
    memset(buffer, 0, 18);
    buffer[2] = 2;   // uncompressed true colour
    R_PutLE16(buffer + 12, w);
    R_PutLE16(buffer + 14, h);
    buffer[16] = 24; // bits per pixel
    buffer[17] = 0;  // no alpha, origin at the lower left
    // TGA stores blue first, and the bottom-first rows of GL match the lower-left origin set in
    // the header, so no flip is needed.
    R_ReadWindow(buffer + 18, true);
    R_CorrectReadBack(buffer + 18, (int)pixelBytes);

    bool written = false;
    if (FsFile *f = FS_OpenFile(path, FS_MODE_WRITE_BINARY)) {
        written = FS_WriteFile(f, buffer, (int)total) == (int)total;
        FS_CloseFile(f);
    }
    ri.Mem_Free(buffer);
    return written;
}

void R_ScreenShot_f()
{
    if (r_shotCounter < 0)
        r_shotCounter = 0;
    char name[R_SHOTNAME_SIZE];
    // Starts from the number after the last shot, so files found by an earlier search are not
    // tested again.
    for (; r_shotCounter < R_LAST_SHOT; r_shotCounter++) {
        R_ShotName(r_shotCounter, name);
        if (!FS_FileExists(name))
            break;
    }
    // The search tries 0 to 9998; reaching 9999 means that none of the remaining names was free.
    if (r_shotCounter >= R_LAST_SHOT) {
        ri.Con_Printf("ScreenShot: Couldn't create a file\n");
        return;
    }
    // Advanced before the write, so a failed write uses up its number too.
    r_shotCounter++;
    if (R_WriteScreenshotTGA(name))
        ri.Con_Printf("Wrote %s\n", name);
    else
        ri.Con_Printf("ScreenShot: Couldn't write %s\n", name);
}
