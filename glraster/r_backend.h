// The render back end: command buffers and the 3D and 2D batches.
// Not built yet.
#pragma once

void RB_Init();
void RB_Shutdown();
