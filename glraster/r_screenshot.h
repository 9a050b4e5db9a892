// Screenshots and frame read-back: the "screenshot" command writes the window as an
// uncompressed 24-bit TGA under "screenshots/", RE_ReadScreen copies it (optionally scaled)
// into a caller's buffer. Both give the last finished frame: the back buffer is undefined
// after a swap, so every swap first copies the finished frame into a texture of the
// window's size, and reads come from there (from the back buffer before the first swap).
#pragma once
#include <cstdint>

// width x height x 3 bytes into pixels, rows bottom first, blue first when bgr. Other sizes
// than the window's are scaled. False for a failed scale or a bad request.
bool RE_ReadScreen(int width, int height, uint8_t *pixels, bool bgr);
void R_ScreenShot_f();
// "screenshots/shotNNNN.tga" for 0..9999, else "screenshots/shot9999.tga"; out holds 32 bytes.
void R_ShotName(int number, char *out);
enum { R_SHOTNAME_SIZE = 32 };
// The window's frame as a TGA file; false when it cannot be opened or fully written.
bool R_WriteScreenshotTGA(const char *path);
// Called before every buffer swap: keeps the finished frame for later read-backs.
void R_KeepFrameForReadBack();
// At GL shut-down.
void R_FreeReadBackCopy();
