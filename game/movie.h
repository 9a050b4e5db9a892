// AVI movie capture of the frames.
#pragma once

void Movie_End();
void Movie_CaptureFrame();
