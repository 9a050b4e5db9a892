// The system and engine event rings, their overflow rules and the dispatch by type.
#include "events.h"
#include "cmd_fixture.h"
#include "mem.h"
#include "support/testutil.h"
#include "sys_messages.h"
#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

// Drains whatever an earlier test left behind, without dispatching it.
static void DrainAll()
{
    // The system ring is emptied event by event until EV_NONE appears. Whoever takes an event owns
    // its block, hence the Mem_Free.
    Com_InitEvents();
    for (Event ev = Sys_GetEvent(); ev.type != EV_NONE; ev = Sys_GetEvent())
        Mem_Free(ev.ptr);
}

TEST(Events, SystemQueueOverflowDropsTheOldest)
{
    DrainAll();
    size_t before = Mem_GetTotals().current;
    // 300 events meet a ring of 256, so 300 - 256 = 44 are pushed out, and the overflow line is
    // printed once for each of them.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 300; i++)
        Sys_QueEvent(1000 + i, EV_JOYSTICK_AXIS, 0, i, 16, Mem_Alloc(16));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testutil::Count(out, "Sys_QueEvent: overflow\n"), 44);
    EXPECT_EQ(Mem_GetTotals().current, before + 256 * 16) << "the 44 dropped blocks are freed";

    // The survivors start at number 44 and come out in the order they were queued.
    for (int i = 44; i < 300; i++) {
        Event ev = Sys_GetEvent();
        ASSERT_EQ(ev.type, EV_JOYSTICK_AXIS);
        EXPECT_EQ(ev.value2, i);
        EXPECT_EQ(ev.time, 1000u + i);
        Mem_Free(ev.ptr);
    }
    uint32_t now = Sys_GetTime();
    Event empty = Sys_GetEvent();
    EXPECT_EQ(empty.type, EV_NONE);
    EXPECT_EQ(empty.ptr, nullptr);
    EXPECT_GE(empty.time, now) << "the empty event carries the clock";
    EXPECT_EQ(Mem_GetTotals().current, before);
}

// A time of 0 is replaced by the clock, so the stamp must lie between the readings taken around
// the two calls.
TEST(Events, TimeZeroMeansNow)
{
    DrainAll();
    uint32_t before = Sys_GetTime();
    Sys_QueEvent(0, EV_MOUSE, 3, -4, 0, nullptr);
    Event ev = Sys_GetEvent();
    EXPECT_EQ(ev.type, EV_MOUSE);
    EXPECT_GE(ev.time, before);
    EXPECT_LE(ev.time, Sys_GetTime());
}

TEST(Events, EngineQueueWarnsOncePerRunOfOverflows)
{
    DrainAll();
    size_t before = Mem_GetTotals().current;
    Event ev = {};
    ev.type = EV_JOYSTICK_AXIS;
    testing::internal::CaptureStdout();
    // Five pushes too many give a single warning here, unlike the system queue, which prints one
    // for each loss. The same ev is changed and pushed again, so the ring must hold copies.
    for (int i = 0; i < COM_EVENT_QUEUE_SIZE + 5; i++) {
        ev.value2 = i;
        ev.ptr = Mem_Alloc(8);
        Com_PushEvent(&ev);
    }
    std::string firstRun = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testutil::Count(firstRun, "WARNING: Com_PushEvent overflow\n"), 1);
    EXPECT_EQ(Mem_GetTotals().current, before + COM_EVENT_QUEUE_SIZE * 8) << "dropped blocks are freed";

    // Numbers 0 to 4 were dropped, which leaves 5 as the oldest. Reading it also opens one slot
    // for the second half of the test.
    Event oldest = Com_GetEvent();
    EXPECT_EQ(oldest.value2, 5);
    Mem_Free(oldest.ptr);

    // A push that finds room ends the run; the next overflow warns again.
    testing::internal::CaptureStdout();
    ev.ptr = nullptr;
    // The first push fills the open slot and ends the run, the second overflows and warns, and the
    // third overflows silently.
    Com_PushEvent(&ev);
    Com_PushEvent(&ev);
    Com_PushEvent(&ev);
    std::string secondRun = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testutil::Count(secondRun, "WARNING: Com_PushEvent overflow\n"), 1);

    // The events pushed last carry a null pointer, so Mem_Free has to accept null here.
    for (Event e = Com_GetEvent(); e.type != EV_NONE; e = Com_GetEvent())
        Mem_Free(e.ptr);
    EXPECT_EQ(Mem_GetTotals().current, before);
}

TEST(Events, EventTimeMovesSystemEventsAcross)
{
    DrainAll();
    for (int i = 0; i < 3; i++)
        Sys_QueEvent(0, EV_CHAR, 'a' + i, 0, 0, nullptr);
    uint32_t before = Sys_GetTime();
    // Besides returning the time, the call moves the waiting events into the engine ring, where
    // Com_GetEvent then finds them in their old order.
    int32_t t = Com_EventTime();
    EXPECT_GE((uint32_t)t, before);
    for (int i = 0; i < 3; i++) {
        Event ev = Com_GetEvent();
        EXPECT_EQ(ev.type, EV_CHAR);
        EXPECT_EQ(ev.value, 'a' + i);
    }
    EXPECT_EQ(Com_GetEvent().type, EV_NONE);
}

TEST(Events, EventLoopDispatchesAndFreesEveryBlock)
{
    DrainAll();
    size_t before = Mem_GetTotals().current;
    // A valid axis, one above the range, one below it and a mouse move. The bad axis 6 carries a
    // block, which must be freed although its handler only reports an error.
    Sys_QueEvent(0, EV_JOYSTICK_AXIS, 0, 100, 4, Mem_Alloc(4));
    Sys_QueEvent(0, EV_JOYSTICK_AXIS, 6, 100, 4, Mem_Alloc(4));
    Sys_QueEvent(0, EV_JOYSTICK_AXIS, -1, 100, 0, nullptr);
    Sys_QueEvent(0, EV_MOUSE, 5, 5, 4, Mem_Alloc(4));
    uint32_t start = Sys_GetTime();
    testing::internal::CaptureStdout();
    uint32_t t = EV_EventLoop();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(t, start);
    EXPECT_LE(t, Sys_GetTime());
    // Colour codes are dropped on the terminal; no newline follows the message.
    EXPECT_EQ(out, "EV_JoystickEvent: bad axis 6EV_JoystickEvent: bad axis -1");
    EXPECT_EQ(Mem_GetTotals().current, before);
}

TEST(Events, BadEventTypeIsFatal)
{
    struct Case {
        int type;
        const char *message;
    } cases[] = {{6, "EV_EventLoop: bad event type 6"}, {-1, "EV_EventLoop: bad event type -1"}};
    for (const Case &c : cases) {
        // Queueing happens inside the lambda, and so in the child process; the bad event never
        // enters the parent's ring, where it would end a later test.
        auto dispatch = [&c] {
            Sys_QueEvent(0, c.type, 0, 0, 0, nullptr);
            EV_EventLoop();
        };
        EXPECT_EXIT(dispatch(), testing::ExitedWithCode(1), c.message);
    }
}

// Carries the time stamp out of the window procedure, so the test can compare it with the one on
// the event.
static uint32_t procTime;
// Runs while Sys_GetEvent handles the pending messages, and queues one event for each character
// message it is given.
static intptr_t QueueCharacters(uint32_t, unsigned message, uintptr_t wParam, intptr_t)
{
    if (message == SYSMSG_CHAR) {
        procTime = Sys_LastMessageTime();
        Sys_QueEvent(procTime, EV_CHAR, (int)wParam, 0, 0, nullptr);
    }
    return 0;
}

TEST(Events, WindowProcedureEventsComeBackFromTheSameCall)
{
    DrainAll();
    Sys_InitMessages();
    SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
    Sys_SetWindowProc(QueueCharacters);
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    // One SDL text event with two characters has to arrive as two character messages, and so as
    // two events.
    strcpy(text.text.text, "ok");
    ASSERT_EQ(SDL_PushEvent(&text), 1) << SDL_GetError();

    // The ring is empty at this point, so this call must first handle the messages and then return
    // what the procedure queued meanwhile.
    Event first = Sys_GetEvent();
    EXPECT_EQ(first.type, EV_CHAR);
    EXPECT_EQ(first.value, 'o');
    EXPECT_EQ(first.time, procTime) << "stamped with the message's time";
    Event second = Sys_GetEvent();
    EXPECT_EQ(second.value, 'k');
    EXPECT_EQ(Sys_GetEvent().type, EV_NONE);
    // Takes the procedure out again, so messages in later tests do not queue characters.
    Sys_SetWindowProc(nullptr);
}

TEST(Events, EndOfTheMessageQueueQuits)
{
    // The quit message makes Sys_GetEvent end the process with code 0 instead of returning, so it
    // has to run in a child.
    auto quit = [] {
        Sys_InitMessages();
        SDL_Event e = {};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        Sys_GetEvent();
    };
    EXPECT_EXIT(quit(), testing::ExitedWithCode(0), "");
}

// A line typed into the system console runs as a command in the frame that drains it.
class ConsoleEventTest : public CmdFixture {};

TEST_F(ConsoleEventTest, TypedLineRunsInTheDrainingFrame)
{
    DrainAll();
    const char *line = "rec typed line";
    // The count includes the ending zero, so 14 characters make a block of 15 bytes.
    size_t n = strlen(line) + 1;
    char *copy = (char *)Mem_Alloc((unsigned)n);
    memcpy(copy, line, n);
    // Read after the allocation, so the total has to fall by exactly n once the event is handled.
    size_t before = Mem_GetTotals().current;
    Sys_QueEvent(0, EV_CONSOLE, 0, 0, (int)n, copy);
    EV_EventLoop();
    EXPECT_EQ(Mem_GetTotals().current, before - n) << "the text is freed after its handler";
    // The event loop only hands the line to the command buffer. Its block is already freed by now,
    // so the buffer must hold its own copy.
    Cbuf_Execute();
    EXPECT_EQ(recCalls, std::vector<std::string>{"rec|typed|line"});
}
