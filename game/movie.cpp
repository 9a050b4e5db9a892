// AVI movie capture: one frame of the screen per fixed interval of game time.
#include "movie.h"
#include "binding.h"
#include "cmd.h"
#include "common.h"
#include "console.h"
#include "cvars.h"
#include "engine.h"
#include "filesystem.h"
#include "host.h"
#include "mem.h"
#include "sys_avi.h"
#include <cmath>
#include <cstring>

static struct {
    bool recording;
    char fileName[256];
    float interval;
    float nextCapture;
    uint32_t frames;
    SysAvi *avi;
    int width, height;
    uint8_t *buffer;
    int bufferWidth, bufferHeight;
} movie;

// The name is appended to the game directory, so it obeys the file-system rules for a
// relative path: no absolute path, no drive or other ":", no ".." component.
static bool Movie_NameStaysInGameDir(const char *name)
{
    if (!name[0] || name[0] == '/' || name[0] == '\\' || strchr(name, ':'))
        return false;
    const char *p = name;
    while (*p) {
        const char *end = p;
        while (*end && *end != '/' && *end != '\\')
            end++;
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

// The stream rate is whole frames per second: rounded, since 1 / (1 / 15.0f) lands just
// below 15, and never 0.
static uint32_t Movie_StreamRate(float interval)
{
    double rate = std::floor(1.0 / double(interval) + 0.5);
    if (!(rate >= 1.0))
        return 1;
    return rate > 1000.0 ? 1000 : uint32_t(rate);
}

static void Movie_FreeBuffer()
{
    if (movie.buffer)
        Mem_Free(movie.buffer);
    movie.buffer = NULL;
    movie.bufferWidth = movie.bufferHeight = 0;
}

bool Movie_Start()
{
    movie.width = screenInfo.width;
    movie.height = screenInfo.height;
    uint32_t error = 0;
    movie.avi = Sys_AviCreate(movie.fileName, movie.width, movie.height, Movie_StreamRate(movie.interval), &error);
    if (!movie.avi) {
        Con_Printf("^1Error writing AVI file: \"%s\" (%u)\n", movie.fileName, error);
        return false;
    }
    movie.recording = true;
    movie.nextCapture = gv.time;
    movie.frames = 0;
    if (movie.buffer && (movie.bufferWidth != movie.width || movie.bufferHeight != movie.height))
        Movie_FreeBuffer();
    if (!movie.buffer) {
        movie.buffer = static_cast<uint8_t *>(Mem_Alloc(unsigned(movie.width) * unsigned(movie.height) * 3));
        movie.bufferWidth = movie.width;
        movie.bufferHeight = movie.height;
    }
    return true;
}

void Movie_End()
{
    if (!movie.recording)
        return;
    if (!Sys_AviClose(movie.avi))
        Con_Printf("^1Error finishing AVI file: \"%s\"\n", movie.fileName);
    movie.avi = NULL;
    Movie_FreeBuffer();
    Con_Printf("Recording complete: %u frames captured\n", movie.frames);
    movie.recording = false;
}

void Movie_CaptureFrame()
{
    if (!movie.recording || movie.nextCapture > gv.time)
        return;
    // A video restart changed the screen under the recording: the stream's frame size is fixed.
    if (screenInfo.width != movie.width || screenInfo.height != movie.height) {
        Con_Printf("^3The screen size changed: the movie ends\n");
        Movie_End();
        return;
    }
    if (!Sys_AviHasRoom(movie.avi)) {
        Con_Printf("^3The movie reached the largest AVI file size\n");
        Movie_End();
        return;
    }
    if (!rendererExports.RE_ReadScreen ||
        !rendererExports.RE_ReadScreen(movie.width, movie.height, movie.buffer, true)) {
        Con_Printf("^1Error capturing frame %d\n", int(movie.frames));
        Movie_End();
        return;
    }
    uint32_t error = 0;
    if (!Sys_AviWriteFrame(movie.avi, movie.buffer, &error)) {
        Con_Printf("^1Error writing frame %d (%u)\n", int(movie.frames), error);
        Movie_End();
        return;
    }
    movie.nextCapture = gv.time + movie.interval;
    movie.frames++;
}

bool Movie_IsRecording()
{
    return movie.recording;
}

static void Movie_StartMovie_f()
{
    if (Cmd_ArgCount() < 2) {
        Con_Printf("startmovie <filename> [<framerate>] - record a movie\n");
        return;
    }
    Movie_End();

    // No rate, a rate of 0 or below, or text that is no number: 25 frames per second.
    float interval = 0.0f;
    if (Cmd_ArgCount() > 2) {
        float rate = Cvar_StringToFloat(Cmd_Arg(2));
        if (rate > 0.0f)
            interval = 1.0f / rate;
    }
    movie.interval = interval > 0.0f ? interval : 0.04f;

    const char *name = Cmd_Arg(1);
    if (!Movie_NameStaysInGameDir(name)) {
        Con_Printf("^1startmovie: \"%s\" is not a file name inside the game directory\n", name);
        return;
    }
    char path[256];
    FS_GetGameDir(path, sizeof(path));
    size_t dirLength = strlen(path);
    // Room for ".avi" is kept so the extension always fits within 255 characters.
    if (dirLength + strlen(name) + 4 > sizeof(path) - 1) {
        Con_Printf("^1startmovie: the file name is too long\n");
        return;
    }
    size_t nameStart = dirLength;
    for (const char *p = name; *p; p++)
        path[dirLength++] = *p == '\\' ? '/' : *p;
    path[dirLength] = 0;
    Com_AddExtension(path, ".avi");
    // A movie may not replace a file the engine reads: a script it trusts, or any other file
    // that is not a movie (a level script, gameinfo.txt).
    if (Com_IsScriptName(path + nameStart)) {
        Con_Printf("^1startmovie: will not write a \".cfg\" file\n");
        return;
    }
    if (!Sys_AviMayReplace(path)) {
        Con_Printf("^1startmovie: \"%s\" is not a movie and is not replaced\n", path);
        return;
    }
    safe_sprintf(movie.fileName, sizeof(movie.fileName), "%s", path);

    if (Movie_Start())
        Con_Printf("Recording movie to \"%s\"...\n", movie.fileName);
}

static void Movie_EndMovie_f()
{
    if (!movie.recording) {
        Con_Printf("Movie is not being recorded\n");
        return;
    }
    Movie_End();
}

void Movie_Init()
{
    Cmd_Register("startmovie", Movie_StartMovie_f, 0);
    Cmd_Register("endmovie", Movie_EndMovie_f, 0);
}
