// The system and engine event rings and the dispatch of events to their handlers.
#include "events.h"
#include "cmd.h"
#include "console.h"
#include "host.h"
#include "keys.h"
#include "mem.h"
#include "sys_main.h"
#include "sys_messages.h"
#include "syscon.h"
#include <cstring>

// Head and tail count up; the slot is the counter modulo the ring size, the fill head - tail.
static Event sysQueue[SYS_EVENT_QUEUE_SIZE];
static uint32_t sysHead, sysTail;

static Event comQueue[COM_EVENT_QUEUE_SIZE];
static uint32_t comHead, comTail;
static bool comOverflowWarned;
// The quit reads events again on its way out (the sound clock does): it is started once.
static bool sysQuitting;

void Com_InitEvents()
{
    memset(comQueue, 0, sizeof(comQueue));
    comHead = comTail = 0;
    comOverflowWarned = false;
}

void Sys_QueEvent(uint32_t time, int type, int value, int value2, int ptrLength, void *ptr)
{
    if (sysHead - sysTail >= SYS_EVENT_QUEUE_SIZE) {
        Con_Printf("Sys_QueEvent: overflow\n");
        Event *oldest = &sysQueue[sysTail % SYS_EVENT_QUEUE_SIZE];
        Mem_Free(oldest->ptr);
        oldest->ptr = nullptr;
        sysTail++;
    }
    Event *ev = &sysQueue[sysHead % SYS_EVENT_QUEUE_SIZE];
    sysHead++;
    ev->time = time ? time : Sys_GetTime();
    ev->type = type;
    ev->value = value;
    ev->value2 = value2;
    ev->ptrLength = ptrLength;
    ev->ptr = ptr;
}

static bool Sys_TakeEvent(Event *out)
{
    if (sysHead == sysTail)
        return false;
    *out = sysQueue[sysTail % SYS_EVENT_QUEUE_SIZE];
    sysTail++;
    return true;
}

Event Sys_GetEvent()
{
    Event ev;
    if (Sys_TakeEvent(&ev))
        return ev;

    // Window procedures run in here and may queue events.
    if (!Sys_PumpMessages() && !sysQuitting) {
        sysQuitting = true;
        Sys_Quit(0);
    }

    if (const char *line = SysCon_GetCommand()) {
        size_t length = strlen(line);
        char *copy = (char *)Mem_Alloc((unsigned)(length + 1));
        memcpy(copy, line, length + 1);
        Sys_QueEvent(0, EV_CONSOLE, 0, 0, (int)(length + 1), copy);
    }

    if (Sys_TakeEvent(&ev))
        return ev;
    memset(&ev, 0, sizeof(ev));
    ev.time = Sys_GetTime();
    return ev;
}

void Com_PushEvent(const Event *ev)
{
    if (comHead - comTail >= COM_EVENT_QUEUE_SIZE) {
        // Warn once per run of overflows.
        if (!comOverflowWarned) {
            Con_Printf("WARNING: Com_PushEvent overflow\n");
            comOverflowWarned = true;
        }
        Event *oldest = &comQueue[comTail % COM_EVENT_QUEUE_SIZE];
        Mem_Free(oldest->ptr);
        oldest->ptr = nullptr;
        comTail++;
    } else {
        comOverflowWarned = false;
    }
    comQueue[comHead % COM_EVENT_QUEUE_SIZE] = *ev;
    comHead++;
}

Event Com_GetEvent()
{
    if (comHead != comTail) {
        Event ev = comQueue[comTail % COM_EVENT_QUEUE_SIZE];
        comTail++;
        return ev;
    }
    return Sys_GetEvent();
}

int32_t Com_EventTime()
{
    for (;;) {
        Event ev = Sys_GetEvent();
        if (ev.type == EV_NONE)
            return (int32_t)ev.time;
        Com_PushEvent(&ev);
    }
}

void EV_JoystickEvent(int axis, int value, uint32_t time)
{
    (void)value;
    (void)time;
    // The joystick's buttons and directions arrive as key events, its trackball as mouse events.
    if (axis < 0 || axis > 5)
        Con_Printf("^1EV_JoystickEvent: bad axis %i", axis);
}

uint32_t EV_EventLoop()
{
    for (;;) {
        Event ev = Com_GetEvent();
        switch (ev.type) {
        case EV_NONE: return ev.time;
        case EV_KEY: Key_Event(ev.value, ev.value2 != 0, ev.time); break;
        case EV_CHAR: Key_CharEvent(ev.value); break;
        case EV_MOUSE: Engine_MouseEvent(ev.value, ev.value2); break;
        case EV_JOYSTICK_AXIS: EV_JoystickEvent(ev.value, ev.value2, ev.time); break;
        case EV_CONSOLE:
            Cbuf_AddLine((const char *)ev.ptr);
            break;
        default: Sys_Error("EV_EventLoop: bad event type %i", ev.type);
        }
        Mem_Free(ev.ptr);
    }
}
