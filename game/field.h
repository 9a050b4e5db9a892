// Text edit fields: one-line inputs with a cursor, for the console and the client library.
#pragma once
#include <cstdint>

struct Field {
    int32_t cursor;
    int32_t scroll;
    int32_t width; // characters shown, at most 256
    char buffer[256];
};

Field *Field_Create(int width, const char *text);
void Field_Free(Field *field);
void Field_Draw(int x, int y, uint16_t font, Field *field);
// Returns the new focus.
Field *Field_SetFocus(Field *field, bool on);
char *Field_GetText(Field *field);
// The field that has the keyboard focus, or NULL.
Field *Field_GetFocus();
void Field_KeyDown(Field *field, int key);
void Field_CharEvent(Field *field, int ch);
