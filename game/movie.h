// AVI movie capture of the frames.
#pragma once

// Registers startmovie and endmovie.
void Movie_Init();
// Opens the file named by startmovie at the screen size of the last global registration.
bool Movie_Start();
void Movie_End();
// At the end of every engine frame: one frame once the next capture time is reached.
void Movie_CaptureFrame();
bool Movie_IsRecording();
