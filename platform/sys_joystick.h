// The joystick, in the shapes of the multimedia joystick interface the input code expects:
// device numbers, capabilities, and positions as unsigned axis values with 32768 at the centre.
#pragma once
#include <cstdint>

enum {
    SYS_JOY_MAX_DEVICES = 16,
    SYS_JOY_MAX_AXES = 6, // X, Y, Z, R, U, V
    SYS_JOY_MAX_BUTTONS = 32,
    SYS_JOY_POV_CENTERED = 65535,
};

// Results of Sys_JoyGetPos and Sys_JoyGetCaps.
enum {
    SYS_JOYERR_NONE = 0,
    SYS_JOYERR_PARMS = 165,     // no such device number
    SYS_JOYERR_UNPLUGGED = 167, // nothing at that device number
};

// Capability bits.
enum {
    SYS_JOYCAPS_HASZ = 0x01,
    SYS_JOYCAPS_HASR = 0x02,
    SYS_JOYCAPS_HASU = 0x04,
    SYS_JOYCAPS_HASV = 0x08,
    SYS_JOYCAPS_HASPOV = 0x10,
    SYS_JOYCAPS_POV4DIR = 0x20,
};

struct SysJoyCaps {
    char name[128];
    char oemVxD[128];
    char regKey[64];
    int numButtons, maxButtons;
    int numAxes, maxAxes;
    uint32_t caps;
    // The value each axis rests at when left alone: 32768 for a centred axis, or the end of
    // its range for one that lies there when the capabilities are read (a trigger).
    uint32_t axisRest[SYS_JOY_MAX_AXES];
};

struct SysJoyPos {
    uint32_t axis[SYS_JOY_MAX_AXES]; // SDL value + 32768: 0 .. 65535
    uint32_t buttons;                // bit b: button b held
    uint32_t pov;                    // hundredths of a degree clockwise from forward, or centred
};

// Device numbers the driver offers; 0 when there is no joystick driver at all.
int Sys_JoyGetNumDevs();
// Opens the device when needed and reads it; SYS_JOYERR_NONE on success.
int Sys_JoyGetPos(int device, SysJoyPos *pos);
int Sys_JoyGetCaps(int device, SysJoyCaps *caps);
// Closes every opened device.
void Sys_JoyShutdown();
