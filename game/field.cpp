// Not built yet: editing and drawing. A field holds its text and the focus is kept, so the
// client library can make and read its fields.
#include "field.h"
#include "mem.h"
#include <cstdio>

static Field *field_focus;

Field *Field_Create(int width, const char *text)
{
    Field *field = (Field *)Mem_Alloc(sizeof(Field));
    field->width = width > 256 ? 256 : width;
    if (text)
        snprintf(field->buffer, sizeof(field->buffer), "%s", text);
    return field;
}

void Field_Free(Field *field)
{
    if (field_focus == field)
        field_focus = nullptr;
    Mem_Free(field);
}

void Field_Draw(int, int, uint16_t, Field *) {}

Field *Field_SetFocus(Field *field, bool on)
{
    field_focus = on ? field : nullptr;
    return field_focus;
}

char *Field_GetText(Field *field)
{
    return field->buffer;
}

Field *Field_GetFocus()
{
    return field_focus;
}

// Not built yet: editing keys and typed characters.
void Field_KeyDown(Field *, int) {}
void Field_CharEvent(Field *, int) {}
