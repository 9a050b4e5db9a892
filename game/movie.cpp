// Not built yet: no recording can start, so there is nothing to end or capture.
#include "movie.h"
#include "cmd.h"
#include "console.h"

static void Movie_StartMovie_f()
{
    if (Cmd_ArgCount() < 2)
        Con_Printf("startmovie <filename> [<framerate>] - record a movie\n");
    else
        Con_Printf("^3startmovie: movie capture is not available in this build\n");
}

static void Movie_EndMovie_f()
{
    Con_Printf("Movie is not being recorded\n");
}

void Movie_Init()
{
    Cmd_Register("startmovie", Movie_StartMovie_f, 0);
    Cmd_Register("endmovie", Movie_EndMovie_f, 0);
}

void Movie_End() {}
void Movie_CaptureFrame() {}
