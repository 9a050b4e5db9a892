// AVI movie capture of the frames.
#pragma once

// Registers startmovie and endmovie.
void Movie_Init();
void Movie_End();
void Movie_CaptureFrame();
