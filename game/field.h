// Text edit fields: one-line inputs with a cursor, horizontal scrolling, insert
// and overstrike modes and clipboard paste, for the console and the client
// library. At most one field has the keyboard focus.
#pragma once
#include "rendererapi.h"
#include <cstdint>

enum {
  MAX_EDIT_LINE = 256, // buffer bytes: 255 characters and the terminator
  MAX_FIELD_STRING_CHARS = 1024, // bound of the visible part when drawing
};

struct Field {
  int32_t cursor; // 0 to the text's length
  int32_t scroll; // first character shown
  int32_t width;  // characters shown, at most 256
  char buffer[MAX_EDIT_LINE];
};

// A cleared field taken with Mem_Alloc; a non-null text is copied in (at most
// 255 characters).
Field *Field_Create(int width, const char *text);
// Clears the focus when this field has it.
void Field_Free(Field *field);
// With text shadow; the focused field shows its blinking cursor, any other its
// colour codes.
void Field_Draw(int x, int y, re_handle_t font, Field *field);
// Returns the new focus.
Field *Field_SetFocus(Field *field, bool on);
// The field's own buffer: it changes with editing.
char *Field_GetText(Field *field);
// The field that has the keyboard focus, or NULL.
Field *Field_GetFocus();
// Empties the text, cursor and scroll 0; the width stays.
void Field_Clear(Field *field);
void Field_KeyDown(Field *field, int key);
void Field_CharEvent(Field *field, int ch);
// Types the first line of the clipboard into the field.
void Field_Paste(Field *field);
// Editing draws each character and the cursor; otherwise the visible part is
// drawn as one string so that colour codes take effect. Draws nothing while no
// renderer is loaded.
void Field_DrawText(Field *field, int x, int y, bool shadow, bool editing,
                    re_handle_t font);
// The overstrike mode, shared by all fields and toggled with INS.
bool Field_GetOverstrike();
