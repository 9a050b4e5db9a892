// The clipboard's plain text.
#pragma once

// The text as single bytes (code points above 255 dropped) in a buffer of the platform's,
// or NULL when there is no text or no clipboard. Give it back with Sys_FreeClipboard.
char *Sys_ReadClipboard();
void Sys_FreeClipboard(char *text);
// Puts the text (single bytes) on the clipboard; false without video or when SDL refuses.
bool Sys_WriteClipboard(const char *text);
