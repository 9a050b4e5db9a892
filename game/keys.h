// Key numbers and names, key state, the routing of key and character events, and bindings.
#pragma once
#include <cstdint>

struct FsFile;

// Key numbers 0 to 255. Printable characters 33 to 126 are their own codes (letters in
// lower case); these are the named ones.
enum KeyNum {
    TAB = 9,
    ENTER = 13,
    ESCAPE = 27,
    SPACE = 32,
    SEMICOLON = 59,
    BACKSPACE = 127,
    COMMAND = 128,
    CAPSLOCK = 129,
    PAUSE = 131,
    UPARROW = 132,
    DOWNARROW = 133,
    LEFTARROW = 134,
    RIGHTARROW = 135,
    ALT = 136,
    CTRL = 137,
    SHIFT = 138,
    INS = 139,
    DEL = 140,
    PGDN = 141,
    PGUP = 142,
    HOME = 143,
    END = 144,
    F1 = 145,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    KP_HOME = 160,
    KP_UPARROW,
    KP_PGUP,
    KP_LEFTARROW,
    KP_5,
    KP_RIGHTARROW,
    KP_END,
    KP_DOWNARROW,
    KP_PGDN,
    KP_ENTER = 169,
    KP_INS,
    KP_DEL,
    KP_SLASH,
    KP_MINUS,
    KP_PLUS,
    KP_NUMLOCK,
    KP_STAR,
    KP_EQUALS,
    MOUSE1 = 178,
    MOUSE2,
    MOUSE3,
    MOUSE4,
    MOUSE5,
    MOUSE1_DOUBLE = 183, // no name: double click of the left button
    MOUSE2_DOUBLE = 184, // no name: double click of the right button
    MWHEELDOWN = 185,
    MWHEELUP = 186,
    JOY1 = 187, // to JOY32 = 218
    AUX1 = 219, // to AUX16 = 234
    JOYUP = 235,
    JOYDOWN = 236,
    JOYLEFT = 237,
    JOYRIGHT = 238,
};

enum {
    MAX_KEYS = 256,
    // Longest binding: its "bind" line in config.cfg must fit an executed line.
    KEY_MAX_BINDING = 767,
};

// Registers bind, unbind, unbindall and bindlist.
void Key_Init();
// Frees every binding.
void Key_Shutdown();

void Key_Event(int key, bool down, uint32_t time);
void Key_CharEvent(int ch);
// Lets go of every held key as if released, then clears all key state.
void Key_ClearStates();

int Key_StringToKeynum(const char *name);
// One-character and "0x.." results live in two static buffers used in turn.
const char *Key_KeynumToString(int key);
void Key_SetBinding(int key, const char *text);
// NULL when the key was never bound; "" after unbind.
const char *Key_GetBinding(int key);
bool Key_IsDown(int key);
int Key_AnyKeyDown();

// Client library helpers.
const char *Key_GetKeyForBinding(const char *command);
int Key_GetNextKeyForBinding(int key, const char *command);
const char *Key_GetKeyName(int key);

// The bindings half of config.cfg: "unbindall" and one "bind" line per bound key.
bool Key_WriteBindings(FsFile *file); // false when a write failed
