// The joystick over SDL. Device numbers are SDL device indexes; a device is opened the first
// time it is read and stays open until Sys_JoyShutdown.
#include "sys_joystick.h"
#include <SDL.h>
#include <cstdio>
#include <cstring>

// Presents SDL joysticks as numbered devices with unsigned axes, button bits and a hat angle.
// Sys_JoyGetNumDevs has to succeed first, since it starts the subsystem and the other calls reject
// every device number until then. Position and capability reads both go through Sys_JoyOpen, which
// fills the shared table of open handles on demand.
static bool joySubsystem;
// Indexed by device number; null means not open.
static SDL_Joystick *joyOpen[SYS_JOY_MAX_DEVICES];

// An axis that lies this close to an end of its range when the capabilities are read rests
// there (a trigger): the capabilities are read when the joystick is chosen, at rest.
static const int JOY_END_REST = 32000;

// Returns the fixed number of slots, not of connected sticks; an empty slot shows up as
// SYS_JOYERR_UNPLUGGED when it is read.
int Sys_JoyGetNumDevs()
{
    if (!joySubsystem) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return 0;
        joySubsystem = true;
    }
    return SYS_JOY_MAX_DEVICES;
}

// Finds or opens the handle for a device number; *out is set only on SYS_JOYERR_NONE.
static int Sys_JoyOpen(int device, SDL_Joystick **out)
{
    if (!joySubsystem || device < 0 || device >= SYS_JOY_MAX_DEVICES)
        return SYS_JOYERR_PARMS;
    // A reference, so that closing and opening below update the table itself.
    SDL_Joystick *&joy = joyOpen[device];
    // A handle whose stick was pulled out is dropped, and the slot is then opened anew if SDL
    // lists a device there.
    if (joy && !SDL_JoystickGetAttached(joy)) {
        SDL_JoystickClose(joy);
        joy = nullptr;
    }
    if (!joy) {
        if (device >= SDL_NumJoysticks())
            return SYS_JOYERR_UNPLUGGED;
        joy = SDL_JoystickOpen(device);
        if (!joy)
            return SYS_JOYERR_UNPLUGGED;
    }
    *out = joy;
    return SYS_JOYERR_NONE;
}

static uint32_t Sys_JoyRaw(int sdlValue)
{
    // Shifts the signed range up: -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535.
    return (uint32_t)(sdlValue + 32768);
}

// Hundredths of a degree, clockwise from forward, as the point-of-view hat reports it.
static uint32_t Sys_JoyHatAngle(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    // Takes the centred hat, along with any combination that is not one of the eight directions.
    default: return SYS_JOY_POV_CENTERED;
    }
}

int Sys_JoyGetPos(int device, SysJoyPos *pos)
{
    SDL_Joystick *joy;
    int err = Sys_JoyOpen(device, &joy);
    if (err != SYS_JOYERR_NONE)
        return err;
    // Refreshes SDL's joystick state, so the values below are current even if no events were
    // pumped.
    SDL_JoystickUpdate();
    memset(pos, 0, sizeof(*pos));
    int axes = SDL_JoystickNumAxes(joy);
    // Axes the stick lacks read as centred, not as 0, which would mean pushed to one end.
    for (int i = 0; i < SYS_JOY_MAX_AXES; i++)
        pos->axis[i] = i < axes ? Sys_JoyRaw(SDL_JoystickGetAxis(joy, i)) : 32768;
    int buttons = SDL_JoystickNumButtons(joy);
    // The limit of 32 also keeps the shift inside the 32-bit mask; further buttons are ignored.
    for (int b = 0; b < buttons && b < SYS_JOY_MAX_BUTTONS; b++)
        if (SDL_JoystickGetButton(joy, b))
            pos->buttons |= 1u << b;
    pos->pov = SYS_JOY_POV_CENTERED;
    // Only the first hat is reported.
    if (SDL_JoystickNumHats(joy) > 0)
        pos->pov = Sys_JoyHatAngle(SDL_JoystickGetHat(joy, 0));
    return SYS_JOYERR_NONE;
}

int Sys_JoyGetCaps(int device, SysJoyCaps *caps)
{
    SDL_Joystick *joy;
    int err = Sys_JoyOpen(device, &joy);
    if (err != SYS_JOYERR_NONE)
        return err;
    memset(caps, 0, sizeof(*caps));
    const char *name = SDL_JoystickName(joy);
    snprintf(caps->name, sizeof(caps->name), "%s", name ? name : "");
    snprintf(caps->oemVxD, sizeof(caps->oemVxD), "%s", "SDL");
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joy), caps->regKey, sizeof(caps->regKey));

    int axes = SDL_JoystickNumAxes(joy), buttons = SDL_JoystickNumButtons(joy);
    caps->numAxes = axes < SYS_JOY_MAX_AXES ? axes : SYS_JOY_MAX_AXES;
    caps->maxAxes = SYS_JOY_MAX_AXES;
    caps->numButtons = buttons < SYS_JOY_MAX_BUTTONS ? buttons : SYS_JOY_MAX_BUTTONS;
    caps->maxButtons = SYS_JOY_MAX_BUTTONS;
    // X and Y have no capability bit. A stick with four axes gets HASZ and HASR, together 0x03.
    static const uint32_t axisCaps[SYS_JOY_MAX_AXES] = {0, 0, SYS_JOYCAPS_HASZ, SYS_JOYCAPS_HASR,
                                                        SYS_JOYCAPS_HASU, SYS_JOYCAPS_HASV};
    for (int i = 0; i < caps->numAxes; i++)
        caps->caps |= axisCaps[i];
    if (SDL_JoystickNumHats(joy) > 0)
        caps->caps |= SYS_JOYCAPS_HASPOV;

    for (int i = 0; i < SYS_JOY_MAX_AXES; i++) {
        caps->axisRest[i] = 32768;
        if (i >= caps->numAxes)
            continue;
        // A trigger reading -32768 gets rest value 0, and one at 32767 gets 65535; a stick
        // slightly off centre at 500 keeps 32768.
        Sint16 now = SDL_JoystickGetAxis(joy, i);
        if (now <= -JOY_END_REST)
            caps->axisRest[i] = 0;
        else if (now >= JOY_END_REST)
            caps->axisRest[i] = 65535;
    }
    return SYS_JOYERR_NONE;
}

// Clearing the slots lets a later read open the devices again, as the SDL subsystem itself stays
// up.
void Sys_JoyShutdown()
{
    for (SDL_Joystick *&joy : joyOpen) {
        if (joy)
            SDL_JoystickClose(joy);
        joy = nullptr;
    }
}
