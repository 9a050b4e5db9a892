// Not built yet: no recording can start, so there is nothing to end or capture.
#include "movie.h"

void Movie_End() {}
void Movie_CaptureFrame() {}
