// The screen layer: console, notify lines, intro and frame rate over the frame.
#pragma once

void SCR_Init();
void SCR_Draw();
// The screen layer's global resources, at every global registration.
void SCR_RegisterResources();
void SCR_StartIntro();
bool SCR_SkipIntro();
// The intro flag: the start-up intro with the logo is playing.
bool SCR_IntroRunning();
