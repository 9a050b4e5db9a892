// Real SDL events through the pump: the window messages the engine's procedure receives.
#include "platform.h"
#include "support/sdl_events.h"
#include "sys_messages.h"
#include <SDL.h>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Pushes hand-made SDL events into the real queue, pumps them and compares the window messages
// that come out with an expected list. Record stands in as the window procedure and appends to two
// file-wide vectors, which the fixture empties between events. The rows of a fixture test run in
// order against one pump, so held buttons, the cursor position and the window's state carry over
// from one row to the next. Tests that look for a quit run in a child process, because a queue
// that has ended stays ended. The last two tests call the scan code and text conversions directly,
// without events.
struct Msg {
    unsigned message;
    uintptr_t wParam;
    uint32_t lParam;
    bool operator==(const Msg &o) const { return message == o.message && wParam == o.wParam && lParam == o.lParam; }
};

// Stands in the same namespace as Msg, so gtest finds it when it prints a failed comparison. The
// message number prints in decimal and both parameters in hex; std::dec at the end gives the
// stream back as decimal.
static std::ostream &operator<<(std::ostream &os, const Msg &m)
{
    return os << "{" << m.message << ", 0x" << std::hex << m.wParam << ", 0x" << m.lParam << std::dec << "}";
}

static std::vector<Msg> received;
// One entry for each entry of received: the message time as read while the procedure was still
// running.
static std::vector<uint32_t> times;

// Cuts lParam to 32 bits before storing it, so that a key-up value with bit 31 set compares equal
// to KeyParam's result whether or not it was sign-extended on the way. The window argument is not
// recorded, so no expectation covers it.
static intptr_t Record(uint32_t, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    received.push_back({message, wParam, (uint32_t)lParam});
    times.push_back(Sys_LastMessageTime());
    return 0;
}

using namespace sdl_events;

// Builds the lParam of a key message in the Windows layout: repeat count 1 in the low word, the
// scan code from bit 16, then the flags in bits 24, 29, 30 and 31. Releasing A (scan 0x1E, wasDown
// and up) gives 0xC01E0001.
static uint32_t KeyParam(unsigned scan, bool extended, bool alt, bool wasDown, bool up)
{
    return 1u | (scan << 16) | (extended ? 1u << 24 : 0) | (alt ? 1u << 29 : 0) | (wasDown ? 1u << 30 : 0) |
           (up ? 1u << 31 : 0);
}

// Packs x into the low and y into the high 16 bits: Pos(10, 20) is 0x0014000A. Both must lie in
// 0..65535, as nothing is masked. The size message uses the same packing for width and height.
static uint32_t Pos(int x, int y)
{
    return (uint32_t)x | ((uint32_t)y << 16);
}

class MessagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        Sys_InitMessages();
        SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE); // the video subsystem would switch it on
        Sys_SetWindowProc(Record);
        // Pumps once with Record already in place, so that events queued before the test are
        // delivered here and dropped by the two clears, instead of turning up in the first row's
        // messages.
        ASSERT_TRUE(Sys_PumpMessages());
        received.clear();
        times.clear();
    }
    void TearDown() override { Sys_SetWindowProc(nullptr); }

    // Requires exactly the expected messages, in that order, from one event; an empty list means
    // that the event must produce none.
    void Expect(const SDL_Event &e, const std::vector<Msg> &expected, const char *what)
    {
        SDL_Event copy = e;
        // SDL_PushEvent returns 1 only when the event was queued; 0 means that a filter dropped
        // it. The ASSERT leaves this helper alone, so the caller's loop goes on with its next row.
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
        received.clear();
        // Taken before the pump: the time of every message must lie between this and the clock
        // after the pump.
        uint32_t before = (uint32_t)Sys_Milliseconds();
        EXPECT_TRUE(Sys_PumpMessages()) << what;
        EXPECT_EQ(received, expected) << what;
        for (uint32_t t : times) {
            EXPECT_GE(t, before) << what;
            EXPECT_LE(t, (uint32_t)Sys_Milliseconds()) << what;
        }
        times.clear();
    }
};

// The letter A yields no SYSMSG_CHAR from its key event, as printable text comes from SDL's text
// event, while Enter, Tab, Backspace, Escape and Ctrl+C bring their character with the key down.
// Ctrl+C gives 3, the place of C in the alphabet. With Alt held, Enter becomes a SYSKEY message
// and makes no character. The arrow and keypad 8 share scan code 0x48 and differ only in the
// extended bit. In the text row the euro sign is dropped, since it lies beyond 255.
TEST_F(MessagesTest, Keys)
{
    struct Case {
        const char *what;
        SDL_Event event;
        // In order of delivery: the key message comes before its character.
        std::vector<Msg> messages;
    } cases[] = {
        {"a down", Key(true, SDL_SCANCODE_A, SDLK_a),
         {{SYSMSG_KEYDOWN, 'A', KeyParam(0x1E, false, false, false, false)}}},
        {"a up", Key(false, SDL_SCANCODE_A, SDLK_a), {{SYSMSG_KEYUP, 'A', KeyParam(0x1E, false, false, true, true)}}},
        {"a repeat", Key(true, SDL_SCANCODE_A, SDLK_a, 0, 1),
         {{SYSMSG_KEYDOWN, 'A', KeyParam(0x1E, false, false, true, false)}}},
        {"arrow up", Key(true, SDL_SCANCODE_UP, SDLK_UP),
         {{SYSMSG_KEYDOWN, 0, KeyParam(0x48, true, false, false, false)}}},
        {"keypad 8", Key(true, SDL_SCANCODE_KP_8, SDLK_KP_8),
         {{SYSMSG_KEYDOWN, 0, KeyParam(0x48, false, false, false, false)}}},
        {"pause", Key(true, SDL_SCANCODE_PAUSE, SDLK_PAUSE),
         {{SYSMSG_KEYDOWN, SYSVK_PAUSE, KeyParam(0x45, false, false, false, false)}}},
        {"num lock", Key(true, SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR),
         {{SYSMSG_KEYDOWN, 0, KeyParam(0x45, true, false, false, false)}}},
        {"F12", Key(true, SDL_SCANCODE_F12, SDLK_F12),
         {{SYSMSG_KEYDOWN, SYSVK_F1 + 11, KeyParam(0x58, false, false, false, false)}}},
        {"no set-1 code", Key(true, SDL_SCANCODE_F13, SDLK_F13),
         {{SYSMSG_KEYDOWN, 0, KeyParam(0, false, false, false, false)}}},
        {"enter", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN),
         {{SYSMSG_KEYDOWN, SYSVK_RETURN, KeyParam(0x1C, false, false, false, false)},
          {SYSMSG_CHAR, 13, KeyParam(0x1C, false, false, false, false)}}},
        {"keypad enter", Key(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER),
         {{SYSMSG_KEYDOWN, SYSVK_RETURN, KeyParam(0x1C, true, false, false, false)},
          {SYSMSG_CHAR, 13, KeyParam(0x1C, true, false, false, false)}}},
        {"alt+enter", Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
         {{SYSMSG_SYSKEYDOWN, SYSVK_RETURN, KeyParam(0x1C, false, true, false, false)}}},
        {"alt up", Key(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT),
         {{SYSMSG_SYSKEYUP, SYSVK_RETURN, KeyParam(0x1C, false, true, true, true)}}},
        {"backspace", Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
         {{SYSMSG_KEYDOWN, SYSVK_BACK, KeyParam(0x0E, false, false, false, false)},
          {SYSMSG_CHAR, 8, KeyParam(0x0E, false, false, false, false)}}},
        {"tab", Key(true, SDL_SCANCODE_TAB, SDLK_TAB),
         {{SYSMSG_KEYDOWN, SYSVK_TAB, KeyParam(0x0F, false, false, false, false)},
          {SYSMSG_CHAR, 9, KeyParam(0x0F, false, false, false, false)}}},
        {"escape", Key(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
         {{SYSMSG_KEYDOWN, SYSVK_ESCAPE, KeyParam(0x01, false, false, false, false)},
          {SYSMSG_CHAR, 27, KeyParam(0x01, false, false, false, false)}}},
        {"ctrl+c", Key(true, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
         {{SYSMSG_KEYDOWN, 'C', KeyParam(0x2E, false, false, false, false)},
          {SYSMSG_CHAR, 3, KeyParam(0x2E, false, false, false, false)}}},
        {"escape up makes no character", Key(false, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
         {{SYSMSG_KEYUP, SYSVK_ESCAPE, KeyParam(0x01, false, false, true, true)}}},
        {"text", Text("a\xc3\xa9\xe2\x82\xac"), {{SYSMSG_CHAR, 'a', 0}, {SYSMSG_CHAR, 0xE9, 0}}},
    };
    for (const Case &c : cases)
        Expect(c.event, c.messages, c.what);
}

// The order of the rows matters. wParam holds the buttons down after the event, so "left up" still
// reports the right button pressed earlier. A click count of 2 makes a double click, while 3 is a
// plain press again; that press is held until "left up last", which is why the middle and first
// wheel rows carry SYSMK_LBUTTON. Wheel messages take the last known position, and one notch
// counts 120, so Wheel(2) gives 240.
TEST_F(MessagesTest, MouseButtonsMoveAndWheel)
{
    struct Case {
        const char *what;
        SDL_Event event;
        std::vector<Msg> messages;
    } cases[] = {
        {"left down", Button(true, SDL_BUTTON_LEFT, 1, 10, 20), {{SYSMSG_LBUTTONDOWN, SYSMK_LBUTTON, Pos(10, 20)}}},
        {"move holding left", Motion(11, 21), {{SYSMSG_MOUSEMOVE, SYSMK_LBUTTON, Pos(11, 21)}}},
        {"right down", Button(true, SDL_BUTTON_RIGHT, 1, 11, 21),
         {{SYSMSG_RBUTTONDOWN, SYSMK_LBUTTON | SYSMK_RBUTTON, Pos(11, 21)}}},
        {"left up", Button(false, SDL_BUTTON_LEFT, 1, 12, 21), {{SYSMSG_LBUTTONUP, SYSMK_RBUTTON, Pos(12, 21)}}},
        {"right up", Button(false, SDL_BUTTON_RIGHT, 1, 12, 21), {{SYSMSG_RBUTTONUP, 0, Pos(12, 21)}}},
        {"left double", Button(true, SDL_BUTTON_LEFT, 2, 12, 21), {{SYSMSG_LBUTTONDBLCLK, SYSMK_LBUTTON, Pos(12, 21)}}},
        {"left up again", Button(false, SDL_BUTTON_LEFT, 2, 12, 21), {{SYSMSG_LBUTTONUP, 0, Pos(12, 21)}}},
        {"right double", Button(true, SDL_BUTTON_RIGHT, 2, 12, 21),
         {{SYSMSG_RBUTTONDBLCLK, SYSMK_RBUTTON, Pos(12, 21)}}},
        {"right up again", Button(false, SDL_BUTTON_RIGHT, 2, 12, 21), {{SYSMSG_RBUTTONUP, 0, Pos(12, 21)}}},
        {"third click", Button(true, SDL_BUTTON_LEFT, 3, 12, 21), {{SYSMSG_LBUTTONDOWN, SYSMK_LBUTTON, Pos(12, 21)}}},
        {"middle down", Button(true, SDL_BUTTON_MIDDLE, 1, 12, 21),
         {{SYSMSG_MBUTTONDOWN, SYSMK_LBUTTON | SYSMK_MBUTTON, Pos(12, 21)}}},
        {"wheel away", Wheel(2),
         {{SYSMSG_MOUSEWHEEL, SYS_MAKEWPARAM(SYSMK_LBUTTON | SYSMK_MBUTTON, 240), Pos(12, 21)}}},
        {"middle up", Button(false, SDL_BUTTON_MIDDLE, 1, 12, 21), {{SYSMSG_MBUTTONUP, SYSMK_LBUTTON, Pos(12, 21)}}},
        {"left up last", Button(false, SDL_BUTTON_LEFT, 1, 12, 21), {{SYSMSG_LBUTTONUP, 0, Pos(12, 21)}}},
        {"wheel towards", Wheel(-1), {{SYSMSG_MOUSEWHEEL, SYS_MAKEWPARAM(0, -120), Pos(12, 21)}}},
        {"side button", Button(true, SDL_BUTTON_X1, 1, 12, 21), {}},
    };
    for (const Case &c : cases)
        Expect(c.event, c.messages, c.what);
    // The high word is only 16 bits wide, so -120 travels as 0xFF88; a reader must cast it to
    // int16_t to get the sign back.
    EXPECT_EQ((int16_t)SYS_HIWORD(SYS_MAKEWPARAM(0, -120)), -120);
}

// In the activate message the low word says active and the high word minimised. Repeated states
// are swallowed: a second focus gain sends nothing, nor does losing the focus after minimising,
// which has already sent the deactivation. Restoring sends an inactive, not minimised state first;
// the focus event then activates the window.
TEST_F(MessagesTest, WindowStates)
{
    struct Case {
        const char *what;
        SDL_Event event;
        std::vector<Msg> messages;
    } cases[] = {
        {"focus", Window(SDL_WINDOWEVENT_FOCUS_GAINED), {{SYSMSG_ACTIVATE, SYS_MAKEWPARAM(1, 0), 0}}},
        {"focus again", Window(SDL_WINDOWEVENT_FOCUS_GAINED), {}},
        {"size", Window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480), {{SYSMSG_SIZE, SYS_SIZE_RESTORED, Pos(640, 480)}}},
        {"minimise", Window(SDL_WINDOWEVENT_MINIMIZED),
         {{SYSMSG_SIZE, SYS_SIZE_MINIMIZED, 0}, {SYSMSG_ACTIVATE, SYS_MAKEWPARAM(0, 1), 0}}},
        {"focus lost while minimised", Window(SDL_WINDOWEVENT_FOCUS_LOST), {}},
        {"restore", Window(SDL_WINDOWEVENT_RESTORED), {{SYSMSG_ACTIVATE, SYS_MAKEWPARAM(0, 0), 0}}},
        {"focus back", Window(SDL_WINDOWEVENT_FOCUS_GAINED), {{SYSMSG_ACTIVATE, SYS_MAKEWPARAM(1, 0), 0}}},
        {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), {{SYSMSG_ACTIVATE, SYS_MAKEWPARAM(0, 0), 0}}},
        {"close", Window(SDL_WINDOWEVENT_CLOSE), {{SYSMSG_CLOSE, 0, 0}}},
    };
    for (const Case &c : cases)
        Expect(c.event, c.messages, c.what);
}

TEST_F(MessagesTest, SendGoesStraightToTheProcedure)
{
    // A sent message bypasses the queue, so it must leave the time of the last pumped message as
    // it was.
    uint32_t last = Sys_LastMessageTime();
    Sys_SendMessage(7, SYSMSG_CREATE, 0, 0);
    EXPECT_EQ(received, (std::vector<Msg>{{SYSMSG_CREATE, 0, 0}}));
    EXPECT_EQ(Sys_LastMessageTime(), last);
}

// Each lambda ends in exit, and EXPECT_EXIT runs it in a child process; the exit code carries the
// verdict out, and the ended queue cannot reach the tests that follow.
TEST(Messages, QuitEndsTheQueueForGood)
{
    // SDL_QUIT, then SIGTERM: each is the end of the queue, and it stays the end.
    auto sdlQuit = [] {
        Sys_InitMessages();
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        bool first = Sys_PumpMessages();
        // Nothing is queued any more, so a false here shows that the end is remembered.
        bool second = Sys_PumpMessages();
        exit(!first && !second ? 0 : 1);
    };
    auto sigterm = [] {
        // Must come before raise: with SIGTERM's default action the child would die of the signal,
        // and ExitedWithCode(0) would not match.
        Sys_InstallQuitSignals();
        raise(SIGTERM);
        exit(!Sys_PumpMessages() ? 0 : 1);
    };
    EXPECT_EXIT(sdlQuit(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(sigterm(), testing::ExitedWithCode(0), "");
}

// A script that runs on pumps nothing: the quit it should end for is looked for in SDL's queue,
// where the event stays for the pump.
TEST(Messages, QuitPendingLooksIntoTheQueue)
{
    struct Case {
        const char *what;
        uint32_t type;
        // Has a meaning only for SDL_WINDOWEVENT; the other rows leave it 0.
        uint8_t windowEvent;
        bool pending;
    } cases[] = {
        {"a window's close", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, true},
        {"SDL_QUIT", SDL_QUIT, 0, true},
        {"a window moved", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED, false},
        {"a key", SDL_KEYDOWN, 0, false},
    };
    for (const Case &c : cases) {
        auto run = [&c] {
            Sys_InitMessages();
            SDL_Event e = {};
            e.type = c.type;
            e.window.event = c.windowEvent;
            e.window.windowID = 42;
            SDL_PushEvent(&e);
            Sys_SleepMs(110); // it looks at most every 100 ms
            bool pending = Sys_QuitPending();
            // SDL_PEEKEVENT copies without removing, so a count of 1 shows that the check has left
            // the event in the queue.
            bool kept = SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
            exit(pending == c.pending && Sys_QuitRequested() == c.pending && kept ? 0 : 1);
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(0), "") << c.what;
    }
}

TEST(Messages, ScanCodes)
{
    struct Case {
        SDL_Scancode sdl;
        bool known;
        unsigned scan;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, true, 0x01, false}, {SDL_SCANCODE_0, true, 0x0B, false},
        {SDL_SCANCODE_GRAVE, true, 0x29, false},  {SDL_SCANCODE_RCTRL, true, 0x1D, true},
        {SDL_SCANCODE_KP_DIVIDE, true, 0x35, true}, {SDL_SCANCODE_DELETE, true, 0x53, true},
        {SDL_SCANCODE_KP_PERIOD, true, 0x53, false}, {SDL_SCANCODE_F11, true, 0x57, false},
        {SDL_SCANCODE_MUTE, false, 0, false},
    };
    for (const Case &c : cases) {
        // Both start with values that the MUTE row does not expect, so that row also proves that
        // an unknown key sets them to 0 and false.
        unsigned scan = 99;
        bool extended = true;
        EXPECT_EQ(Sys_ScanCode(c.sdl, &scan, &extended), c.known) << c.sdl;
        EXPECT_EQ(scan, c.scan) << c.sdl;
        EXPECT_EQ(extended, c.extended) << c.sdl;
    }
}

TEST(Messages, Utf8ToBytes)
{
    struct Case {
        const char *in;
        // Counts the terminator: with 4, "abcdef" is cut to "abc" and the returned length is 3. It
        // must not exceed the 16 bytes of the buffer in the loop.
        size_t outSize;
        const char *out;
    } cases[] = {
        {"plain", 16, "plain"},
        {"caf\xc3\xa9", 16, "caf\xe9"},
        {"\xe2\x82\xac\xf0\x9f\x98\x80x", 16, "x"}, // beyond 255: dropped
        {"\x80\xbf" "a", 16, "a"},                  // stray continuation bytes
        {"\xc3(", 16, "("},                         // a broken sequence
        {"abcdef", 4, "abc"},
    };
    for (const Case &c : cases) {
        char out[16];
        size_t n = Sys_Utf8ToBytes(c.in, out, c.outSize);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(n, strlen(c.out)) << c.in;
    }
}
