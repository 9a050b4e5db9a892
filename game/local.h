// Localisation tables: "#name" keys translated to the game's texts.
#pragma once

void LOCAL_Init();
void LOCAL_Shutdown();
const char *LOCAL_Translate(const char *text);
