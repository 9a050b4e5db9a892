// The event queues: the system queue that window procedures, input readers and the system
// console fill, the engine queue that the host moves them into, and the dispatch by type.
#pragma once
#include "system.h" // Sys_GetTime stamps the events
#include <cstdint>

enum EventType {
    EV_NONE = 0, // no event; ends a drain
    EV_KEY = 1,
    EV_CHAR = 2,
    EV_MOUSE = 3,
    EV_JOYSTICK_AXIS = 4,
    EV_CONSOLE = 5,
};

// value and value2 by type: key number and 1 down / 0 up; character code; mouse movement in
// pixels (x, y); joystick axis 0..5 and its value; console: 0, 0.
// ptr is an owned Mem_Alloc block (for EV_CONSOLE the terminated text, ptrLength = length + 1);
// the event loop frees it after the handler, an overflow frees it when it drops the event.
struct Event {
    uint32_t time;
    int32_t type;
    int32_t value;
    int32_t value2;
    int32_t ptrLength;
    void *ptr;
};

enum {
    SYS_EVENT_QUEUE_SIZE = 256,
    COM_EVENT_QUEUE_SIZE = 1024,
};

// Empties the engine queue; the first step of engine start-up.
void Com_InitEvents();
// time 0 means now (Sys_GetTime). When the queue is full the oldest event is dropped.
void Sys_QueEvent(uint32_t time, int type, int value, int value2, int ptrLength, void *ptr);
// The oldest system event; when there is none, pumps the window messages (the end of the
// message queue quits) and reads the system console, then an empty event stamped with the clock.
Event Sys_GetEvent();
void Com_PushEvent(const Event *ev);
Event Com_GetEvent();
// Moves every pending system event into the engine queue; the time of the empty event that ends them.
int32_t Com_EventTime();
// Dispatches every pending event; returns the time of the empty event that ended the drain.
uint32_t EV_EventLoop();
void EV_JoystickEvent(int axis, int value, uint32_t time);
