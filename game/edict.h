// The edict table: the engine's entity records.
#pragma once

void ED_Init();
void ED_Shutdown();
// Frees the edicts that were marked for freeing after the frame.
void ED_FreeDeferred();
