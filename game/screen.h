// The screen layer: cursor, console, notify lines, intro and frame rate over the frame.
#pragma once

void SCR_Init();
void SCR_Draw();
// The screen layer's global resources, at every global registration.
void SCR_RegisterResources();
// Sets the intro going; it ends with "exec startup.cfg".
void SCR_StartIntro();
// Escape during the intro: true when the key was used for the skip.
bool SCR_SkipIntro();
// The intro flag: the start-up intro with the logo is playing.
bool SCR_IntroRunning();
