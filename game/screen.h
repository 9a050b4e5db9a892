// The screen layer: console, notify lines, intro and frame rate over the frame.
#pragma once

void SCR_Init();
void SCR_Draw();
void SCR_StartIntro();
bool SCR_SkipIntro();
// The intro flag: the start-up intro with the logo is playing.
bool SCR_IntroRunning();
