#include "field.h"
#include "binding.h"
#include "engine.h"
#include "keys.h"
#include "mem.h"
#include "sys_main.h"
#include "system.h"
#include <cstdio>
#include <cstring>

static Field *field_focus;
static bool field_overstrike;

Field *Field_Create(int width, const char *text)
{
    Field *field = (Field *)Mem_Alloc(sizeof(Field)); // zeroed
    field->width = width > MAX_EDIT_LINE ? MAX_EDIT_LINE : width;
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

void Field_Draw(int x, int y, re_handle_t font, Field *field)
{
    Field_DrawText(field, x, y, true, field == field_focus, font);
}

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

bool Field_GetOverstrike()
{
    return field_overstrike;
}

void Field_Clear(Field *field)
{
    memset(field->buffer, 0, sizeof(field->buffer));
    field->cursor = 0;
    field->scroll = 0;
}

static int Field_Length(const Field *field)
{
    return (int)strnlen(field->buffer, sizeof(field->buffer) - 1);
}

// The first character shown stays where the text and the cell after it fill the field: 0 to
// length + 1 - width, so a cursor at the end is the field's last cell.
static void Field_ClampScroll(Field *field)
{
    int most = Field_Length(field) + 1 - field->width;
    if (most < 0)
        most = 0;
    if (field->scroll > most)
        field->scroll = most;
    if (field->scroll < 0)
        field->scroll = 0;
}

static void Field_EditKey(Field *field, int key);
static void Field_EditChar(Field *field, int ch);

void Field_KeyDown(Field *field, int key)
{
    Field_EditKey(field, key);
    Field_ClampScroll(field);
}

void Field_CharEvent(Field *field, int ch)
{
    Field_EditChar(field, ch);
    Field_ClampScroll(field);
}

static void Field_EditKey(Field *field, int key)
{
    int length = Field_Length(field);
    bool shift = Key_IsDown(SHIFT);
    bool ctrl = Key_IsDown(CTRL);

    if ((key == INS || key == KP_INS) && shift) {
        Field_Paste(field);
        return;
    }
    if (key == DEL) {
        if (field->cursor >= 0 && field->cursor < length)
            memmove(field->buffer + field->cursor, field->buffer + field->cursor + 1, length - field->cursor);
        return;
    }
    if (key == RIGHTARROW) {
        if (field->cursor < length)
            field->cursor++;
        if (field->cursor >= field->scroll + field->width && field->cursor <= length)
            field->scroll++;
        return;
    }
    if (key == LEFTARROW) {
        if (field->cursor > 0)
            field->cursor--;
        if (field->cursor < field->scroll)
            field->scroll--;
        return;
    }
    if (key == HOME || (key == 'a' && ctrl)) {
        field->cursor = 0;
        field->scroll = 0;
        return;
    }
    if (key == END || (key == 'e' && ctrl)) {
        field->cursor = length;
        field->scroll = length; // cut back to the last full view by the clamp
        return;
    }
    if (key == INS)
        field_overstrike = !field_overstrike;
}

static void Field_EditChar(Field *field, int ch)
{
    int length = Field_Length(field);

    switch (ch) {
    case 22: // control V
        Field_Paste(field);
        return;
    case 3: // control C
        Field_Clear(field);
        return;
    case 1: // control A
        field->cursor = 0;
        field->scroll = 0;
        return;
    case 5: // control E
        field->cursor = length;
        field->scroll = length; // cut back to the last full view by the clamp
        return;
    case 8: // backspace
        if (field->cursor > 0 && field->cursor <= length) {
            memmove(field->buffer + field->cursor - 1, field->buffer + field->cursor, length - field->cursor + 1);
            field->cursor--;
            if (field->cursor < field->scroll)
                field->scroll--;
        }
        return;
    }
    if (ch < 32)
        return;
    // A cursor past the text's end (set by a caller) types at the end rather than
    // after a gap.
    if (field->cursor < 0 || field->cursor > length)
        field->cursor = length;

    bool atEnd = field->cursor == length;
    if (field_overstrike) {
        if (field->cursor == MAX_EDIT_LINE - 1)
            return;
        field->buffer[field->cursor] = (char)ch;
    } else {
        if (length == MAX_EDIT_LINE - 1)
            return;
        memmove(field->buffer + field->cursor + 1, field->buffer + field->cursor, length - field->cursor + 1);
        field->buffer[field->cursor] = (char)ch;
    }
    field->cursor++;
    if (field->cursor >= field->width)
        field->scroll++;
    if (atEnd)
        field->buffer[field->cursor] = 0;
}

void Field_Paste(Field *field)
{
    char *text = Sys_GetClipboardText(); // its first line only
    if (!text)
        return;
    for (const char *c = text; *c; c++) {
        // Bytes above 127 are negative chars and fall out as control characters do.
        // Control characters are dropped before they reach the editing codes: a
        // pasted control V would paste again for ever, a control C would wipe what
        // was typed.
        if (*c < 32)
            continue;
        Field_CharEvent(field, *c);
    }
    Mem_Free(text);
}

static bool Field_RendererReady()
{
    return rendererExports.RE_DrawChar && rendererExports.RE_DrawString && rendererExports.RE_GetTextSize &&
           rendererExports.RE_SetTextShadow;
}

void Field_DrawText(Field *field, int x, int y, bool shadow, bool editing, re_handle_t font)
{
    if (!Field_RendererReady())
        return;
    int length = Field_Length(field);
    if (!editing && length == 0)
        return;

    int len = length + 1; // the cursor may stand after the last character
    int prestep;
    if (len <= field->width) {
        prestep = 0;
    } else {
        if (field->scroll + field->width > len) {
            field->scroll = len - field->width;
            if (field->scroll < 0)
                field->scroll = 0;
        }
        prestep = field->scroll;
    }
    if (prestep < 0)
        prestep = 0;
    if (prestep > length)
        prestep = length;

    int drawLen = field->width;
    if (prestep + drawLen > len)
        drawLen = len - prestep;
    if (drawLen < 0)
        drawLen = 0;
    if (drawLen >= MAX_FIELD_STRING_CHARS)
        Sys_Error("drawLen >= MAX_FIELD_STRING_CHARS");

    char visible[MAX_FIELD_STRING_CHARS];
    int visibleLen = drawLen < length - prestep ? drawLen : length - prestep;
    memcpy(visible, field->buffer + prestep, visibleLen);
    visible[visibleLen] = 0;

    int16_t fontId = (int16_t)font;
    rendererExports.RE_SetTextShadow(shadow);
    if (editing) {
        int drawX = x;
        for (int i = 0; i < visibleLen; i++)
            drawX = (int)rendererExports.RE_DrawChar((float)drawX, (float)y, (uint8_t)visible[i], fontId);
        if (!(host.realtime & 256)) {
            // Measured from the first character shown, which is the scroll position
            // whenever the text is wider than the field.
            int before = field->cursor - prestep;
            if (before < 0)
                before = 0;
            if (before > visibleLen)
                before = visibleLen;
            char head[MAX_FIELD_STRING_CHARS];
            memcpy(head, visible, before);
            head[before] = 0;
            float width = 0, height = 0;
            rendererExports.RE_GetTextSize(head, true, fontId, &width, &height);
            uint8_t cursorChar = field_overstrike ? 127 : '_';
            if (field_overstrike)
                rendererExports.RE_SetTextShadow(false);
            rendererExports.RE_DrawChar((float)(x + (int)width), (float)y, cursorChar, fontId);
        }
    } else {
        // The colour in force at the first character shown is the last code before
        // it.
        char colour = 0;
        for (int i = 0; i < prestep; i++)
            if (field->buffer[i] == '^' && field->buffer[i + 1] >= '0' && field->buffer[i + 1] <= '7')
                colour = field->buffer[i + 1];
        const char *text = visible;
        if (prestep > 0 && field->buffer[prestep - 1] == '^' && visible[0] >= '0' && visible[0] <= '7')
            text++; // the digit of that code
        char coloured[MAX_FIELD_STRING_CHARS + 2];
        if (colour)
            snprintf(coloured, sizeof(coloured), "%c%c%s", '^', colour, text);
        else
            snprintf(coloured, sizeof(coloured), "%s", text);
        float endX, endY;
        rendererExports.RE_DrawString((float)x, (float)y, coloured, fontId, &endX, &endY);
    }
    rendererExports.RE_SetTextShadow(false);
}
