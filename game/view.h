// Game-interface services: think functions, camera and the edict list for the renderer.
#pragma once

void Engine_ResetView();
void Engine_RunThink();
void Engine_MoveCamera();
void Engine_SubmitEdicts();
void Phys_Frame();
