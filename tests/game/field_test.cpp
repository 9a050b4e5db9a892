// Text edit fields through their public header, with a recording stand-in for
// the renderer's text entries and the real clipboard of SDL's offscreen video
// driver.
#include "binding.h"
#include "engine.h"
#include "field.h"
#include "keys.h"
#include "mem.h"
#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Every renderer call, in order: "shadow 1", "char 100 'a'", "size 'ab'",
// "string 10 20 '^1ab'".
std::vector<std::string> drawn;
// The fakes and the expected lists share this one advance, so every expected x position is the
// start plus a multiple of 8.
const float kCharWidth = 8;

// The character is recorded as its numeric code, so 'a' at x 100 gives "char 100 97". The returned
// pen position carries 0.75 too much on purpose: a caller that kept the fraction would draw the
// third character at 117 instead of 116 and miss the expected list.
float FakeDrawChar(float x, float, uint8_t c, int16_t) {
  drawn.push_back("char " + std::to_string((int)x) + " " + std::to_string(c));
  return x + kCharWidth + 0.75f; // the fraction is dropped by the caller
}

// The end position is just the start again, so nothing drawn after a string can be placed by it in
// these tests. Both out pointers are written without a check and must not be null.
void FakeDrawString(float x, float y, const char *text, int16_t, float *endX,
                    float *endY) {
  drawn.push_back("string " + std::to_string((int)x) + " " +
                  std::to_string((int)y) + " '" + text + "'");
  *endX = x;
  *endY = y;
}

// Every byte counts for 8, colour codes included, so "^1ab" measures 32. The raw flag shows up in
// the record, which lets the cursor tests check that the text left of the cursor is measured with
// the codes as plain characters.
void FakeGetTextSize(const char *text, bool raw, int16_t, float *width,
                     float *height) {
  drawn.push_back(std::string("size ") + (raw ? "raw " : "") + "'" + text +
                  "'");
  *width = kCharWidth * strlen(text);
  *height = 8;
}

void FakeSetTextShadow(bool on) {
  drawn.push_back(on ? "shadow 1" : "shadow 0");
}

std::string Char(int x, int c) {
  return "char " + std::to_string(x) + " " + std::to_string(c);
}

// The draws of each character of text from x on, as the fake advances the pen.
std::vector<std::string> Chars(int x, const std::string &text) {
  std::vector<std::string> out;
  for (char c : text) {
    // The cast keeps bytes above 127 positive, in step with the uint8_t that FakeDrawChar records.
    out.push_back(Char(x, (uint8_t)c));
    x += (int)kCharWidth;
  }
  return out;
}

// Flattens the parts in order into one list, so single records in braces and whole runs from Chars
// can be mixed in an expected result.
std::vector<std::string>
Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto &p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One step of input. Type uses only text, the other kinds only code. The text pointer is borrowed,
// so it has to outlive the event; the cases pass literals.
struct Ev {
  enum Kind { Key, Char, Type, Hold, Release } kind;
  int code;
  const char *text;
};
Ev K(int key) { return {Ev::Key, key, nullptr}; }
Ev C(int ch) { return {Ev::Char, ch, nullptr}; }
Ev T(const char *text) { return {Ev::Type, 0, text}; }
Ev H(int key) { return {Ev::Hold, key, nullptr}; }
Ev R(int key) { return {Ev::Release, key, nullptr}; }

// Key and Char go straight to the given field, while Hold and Release go through the global key
// state. A modifier is therefore held for the following K events without the field being handed a
// key itself.
void Play(Field *field, const std::vector<Ev> &events) {
  for (const Ev &e : events) {
    switch (e.kind) {
    case Ev::Key:
      Field_KeyDown(field, e.code);
      break;
    case Ev::Char:
      Field_CharEvent(field, e.code);
      break;
    case Ev::Type:
      // Each byte arrives as a character event with no key event before it. This is why K('a') and
      // T("a") test different things: the first leaves the text alone, the second inserts.
      for (const char *c = e.text; *c; c++)
        Field_CharEvent(field, (unsigned char)*c);
      break;
    case Ev::Hold:
      Key_Event(e.code, true, 0);
      break;
    case Ev::Release:
      Key_Event(e.code, false, 0);
      break;
    }
  }
}

class FieldTest : public ::testing::Test {
protected:
  // The real export table is saved before a test may replace its entries. The clock starts at 0, a
  // moment at which the cursor is visible, and the memory total taken here is what TearDown
  // compares with.
  void SetUp() override {
    savedExports = rendererExports;
    drawn.clear();
    host.realtime = 0;
    baseline = Mem_GetTotals().current;
  }
  void TearDown() override {
    // This has to come before the INS below: with SHIFT still held, that key would paste instead
    // of toggling overstrike.
    Key_ClearStates();
    // Overstrike is shared by all fields and would leak into the next test. It is switched through
    // the INS key, so a throwaway field takes the key press and is freed before the memory check.
    if (Field_GetOverstrike()) {
      Field *f = Field_Create(4, nullptr);
      Field_KeyDown(f, INS);
      Field_Free(f);
    }
    Field_SetFocus(nullptr, false);
    rendererExports = savedExports;
    EXPECT_EQ(Mem_GetTotals().current, baseline)
        << "every field and clipboard copy is freed";
  }
  void UseFakeRenderer() {
    rendererExports.RE_DrawChar = FakeDrawChar;
    rendererExports.RE_DrawString = FakeDrawString;
    rendererExports.RE_GetTextSize = FakeGetTextSize;
    rendererExports.RE_SetTextShadow = FakeSetTextShadow;
  }
  RendererExports savedExports;
  size_t baseline = 0;
};

// These live at file scope because the case tables keep pointers from c_str(). 255 characters is
// the most a field holds, so the 300 are cut to k255.
const std::string k300(300, 'x');
const std::string k255(255, 'x');

TEST_F(FieldTest, CreateBoundsWidthAndText) {
  struct Case {
    int width;
    const char *text;
    int wantWidth;
    std::string wantText;
  } cases[] = {
      {10, nullptr, 10, ""}, {40, "hello", 40, "hello"},   {256, "x", 256, "x"},
      {1000, "x", 256, "x"}, {20, k300.c_str(), 20, k255},
  };
  for (const Case &c : cases) {
    Field *field = Field_Create(c.width, c.text);
    EXPECT_EQ(field->width, c.wantWidth) << c.width;
    EXPECT_EQ(std::string(Field_GetText(field)), c.wantText);
    // The cursor starts at 0 even when the field is created with text, so cases that want to
    // append press END first.
    EXPECT_EQ(field->cursor, 0);
    EXPECT_EQ(field->scroll, 0);
    EXPECT_EQ(Field_GetText(field), field->buffer) << "the field's own buffer";
    Field_Free(field);
  }
}

TEST_F(FieldTest, EditingKeysAndCharacters) {
  struct Case {
    const char *name;
    // The cases with width 300 get the capped 256 cells. A full text of 255 plus the cell after it
    // just fits, which is why they expect scroll 0.
    int width;
    const char *start;
    // C takes control codes, such as 8 for backspace, 1 for control a and 5 for control e. The
    // same commands as keys need H(CTRL) around the K event. A case that presses INS presses it
    // twice, to leave overstrike off.
    std::vector<Ev> events;
    // At 255 characters insert mode refuses input at any cursor position, since the text would
    // grow. Overstrike still replaces the character at 254, but at 255 there is nothing to replace
    // and no room to add.
    std::string text;
    int cursor;
    // With the cursor at the end the scroll is length + 1 - width: 8 characters in 5 cells give 4.
    // Moving left changes it only once the cursor would leave the view: 6 characters in 3 cells
    // scroll to 4, and four steps left put both cursor and scroll at 2.
    int scroll;
  } cases[] = {
      {"typing appends", 20, nullptr, {T("abc")}, "abc", 3, 0},
      {"insert in the middle",
       20,
       nullptr,
       {T("abd"), K(LEFTARROW), T("c")},
       "abcd",
       3,
       0},
      {"typing at the start", 20, "bc", {T("a")}, "abc", 1, 0},
      {"backspace before the cursor",
       20,
       nullptr,
       {T("abcd"), K(LEFTARROW), C(8)},
       "abd",
       2,
       0},
      {"backspace at 0", 20, "abc", {C(8)}, "abc", 0, 0},
      {"del at the cursor", 20, "abcd", {K(RIGHTARROW), K(DEL)}, "acd", 1, 0},
      {"del at the end", 20, nullptr, {T("ab"), K(DEL)}, "ab", 2, 0},
      {"right stops at the end",
       20,
       "ab",
       {K(RIGHTARROW), K(RIGHTARROW), K(RIGHTARROW)},
       "ab",
       2,
       0},
      {"left stops at 0", 20, "ab", {K(LEFTARROW)}, "ab", 0, 0},
      {"home", 20, nullptr, {T("abc"), K(HOME)}, "abc", 0, 0},
      // The scroll stays within 0 to length + 1 - width: the cell after the text counts.
      {"end", 20, "abc", {K(END)}, "abc", 3, 0},
      {"end scrolls a long text", 5, "abcdefgh", {K(END)}, "abcdefgh", 8, 4},
      {"ctrl+a key",
       20,
       nullptr,
       {T("abc"), H(CTRL), K('a'), R(CTRL)},
       "abc",
       0,
       0},
      {"ctrl+e key", 20, "abc", {H(CTRL), K('e'), R(CTRL)}, "abc", 3, 0},
      {"control e on a short text", 20, "abc", {C(5)}, "abc", 3, 0},
      {"a and e alone do nothing", 20, "abc", {K('a'), K('e')}, "abc", 0, 0},
      {"control a", 5, nullptr, {T("abcdefgh"), C(1)}, "abcdefgh", 0, 0},
      {"control e", 5, "abcdefgh", {C(5)}, "abcdefgh", 8, 4},
      {"control c clears", 5, nullptr, {T("abcdefgh"), C(3)}, "", 0, 0},
      {"other control characters",
       20,
       "ab",
       {C(9), C(27), C(13), C(0), C(31)},
       "ab",
       0,
       0},
      {"typing scrolls past the width",
       5,
       nullptr,
       {T("abcdefg")},
       "abcdefg",
       7,
       3},
      {"right scrolls at the edge",
       3,
       "abcdef",
       {K(RIGHTARROW), K(RIGHTARROW), K(RIGHTARROW), K(RIGHTARROW)},
       "abcdef",
       4,
       2},
      {"left scrolls back",
       3,
       nullptr,
       {T("abcdef"), K(HOME), C(5), K(LEFTARROW), K(LEFTARROW), K(LEFTARROW),
        K(LEFTARROW)},
       "abcdef",
       2,
       2},
      {"backspace scrolls back",
       5,
       nullptr,
       {T("abcdefg"), K(LEFTARROW), K(LEFTARROW), K(LEFTARROW), K(LEFTARROW),
        C(8)},
       "abdefg",
       2,
       2},
      {"overstrike replaces",
       20,
       "abcd",
       {K(INS), K(RIGHTARROW), T("XY"), K(INS)},
       "aXYd",
       3,
       0},
      {"overstrike extends at the end",
       20,
       "ab",
       {K(END), K(INS), T("cd"), K(INS)},
       "abcd",
       4,
       0},
      {"overstrike over the end",
       20,
       "abc",
       {K(RIGHTARROW), K(RIGHTARROW), K(INS), T("XYZ"), K(INS)},
       "abXYZ",
       5,
       0},
      {"256th character in insert mode",
       300,
       k255.c_str(),
       {K(END), T("y")},
       k255,
       255,
       0},
      {"insert mode full also in the middle",
       300,
       k255.c_str(),
       {T("y")},
       k255,
       0,
       0},
      {"overstrike at 255",
       300,
       k255.c_str(),
       {K(END), K(INS), T("y"), K(INS)},
       k255,
       255,
       0},
      {"overstrike at 254",
       300,
       k255.c_str(),
       {K(END), K(LEFTARROW), K(INS), T("y"), K(INS)},
       std::string(254, 'x') + "y",
       255,
       0},
  };
  for (const Case &c : cases) {
    Field *field = Field_Create(c.width, c.start);
    Play(field, c.events);
    EXPECT_EQ(std::string(Field_GetText(field)), c.text) << c.name;
    EXPECT_EQ(field->cursor, c.cursor) << c.name;
    EXPECT_EQ(field->scroll, c.scroll) << c.name;
    EXPECT_FALSE(Field_GetOverstrike()) << c.name;
    Field_Free(field);
  }
}

TEST_F(FieldTest, ClearKeepsTheWidth) {
  Field *field = Field_Create(7, "some text");
  // Moves both values off zero first, so that the clear has something to reset: 9 characters in 7
  // cells give cursor 9 and scroll 3.
  Play(field, {K(END)});
  Field_Clear(field);
  EXPECT_STREQ(Field_GetText(field), "");
  EXPECT_EQ(field->cursor, 0);
  EXPECT_EQ(field->scroll, 0);
  EXPECT_EQ(field->width, 7);
  Field_Free(field);
}

TEST_F(FieldTest, InsTogglesTheSharedOverstrikeMode) {
  Field *a = Field_Create(10, nullptr);
  Field *b = Field_Create(10, "abc");
  Field_KeyDown(a, INS);
  EXPECT_TRUE(Field_GetOverstrike());
  // The cursor of b is at 0, so the two characters replace "ab" although INS was sent to a.
  Play(b, {T("XY")});
  EXPECT_STREQ(Field_GetText(b), "XYc") << "the mode belongs to no one field";
  Field_KeyDown(b, KP_INS);
  EXPECT_TRUE(Field_GetOverstrike()) << "only INS toggles";
  Field_KeyDown(b, INS);
  EXPECT_FALSE(Field_GetOverstrike());
  Field_Free(a);
  Field_Free(b);
}

TEST_F(FieldTest, FocusFollowsSetAndFree) {
  Field *a = Field_Create(10, nullptr);
  Field *b = Field_Create(10, nullptr);
  EXPECT_EQ(Field_SetFocus(a, true), a);
  EXPECT_EQ(Field_GetFocus(), a);
  EXPECT_EQ(Field_SetFocus(b, true), b);
  Field_Free(a);
  EXPECT_EQ(Field_GetFocus(), b) << "freeing another field keeps the focus";
  EXPECT_EQ(Field_SetFocus(b, false), nullptr);
  EXPECT_EQ(Field_GetFocus(), nullptr);
  // The focus was dropped above, so b must get it again for the free to have a focus to clear.
  Field_SetFocus(b, true);
  Field_Free(b);
  EXPECT_EQ(Field_GetFocus(), nullptr) << "the freed field leaves no focus";
}

TEST_F(FieldTest, PasteTypesTheClipboardsFirstLine) {
  // The clipboard calls below need SDL's video subsystem running.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  struct Case {
    const char *name;
    const char *clipboard;
    const char *start;
    std::vector<Ev> paste;
    // Pasting stops at the first carriage return or newline and drops control characters, tabs and
    // bytes above 127. Text goes in at the cursor until the field is full: with "ab" already
    // there, 253 of the 300 characters fit in front of it.
    std::string text;
    int cursor;
  } cases[] = {
      {"control v",
       "word\nmore lines\nand more",
       "ab",
       {K(END), C(22)},
       "abword",
       6},
      {"shift+ins",
       "word\r\nnext",
       "ab",
       {H(SHIFT), K(INS), R(SHIFT)},
       "wordab",
       4},
      {"shift+keypad ins",
       "xy",
       "ab",
       {K(RIGHTARROW), H(SHIFT), K(KP_INS), R(SHIFT)},
       "axyb",
       3},
      {"bytes above 127 are dropped",
       "caf\xc3\xa9!",
       nullptr,
       {C(22)},
       "caf!",
       4},
      {"no paste again from a pasted control v",
       "a\x16"
       "b",
       nullptr,
       {C(22)},
       "ab",
       2},
      {"no clearing from a pasted control c",
       "a\x03"
       "b\tc",
       "xy",
       {K(END), C(22)},
       "xyabc",
       5},
      {"the field's limit holds",
       k300.c_str(),
       "ab",
       {C(22)},
       std::string(253, 'x') + "ab",
       253},
      {"empty clipboard", "", "ab", {C(22)}, "ab", 0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(SDL_SetClipboardText(c.clipboard), 0) << SDL_GetError();
    Field *field = Field_Create(20, c.start);
    Play(field, c.paste);
    EXPECT_EQ(std::string(Field_GetText(field)), c.text) << c.name;
    EXPECT_EQ(field->cursor, c.cursor) << c.name;
    EXPECT_FALSE(Field_GetOverstrike()) << c.name << ": shift+ins is no toggle";
    Field_Free(field);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(FieldTest, EditingDrawShowsTheCursor) {
  UseFakeRenderer();
  struct Case {
    const char *name;
    int width;
    const char *start;
    std::vector<Ev> events;
    // The cursor is visible at 0 and at 767 and hidden at 256, which fits a blink that changes
    // every 256 units.
    int realtime;
    // For 20 characters in 10 cells with the cursor at the end, the scroll is 11, so "lmnopqrst"
    // is drawn from x 100. Those nine are measured as 72, which puts the cursor at 172. It is '_'
    // in insert mode and character 127, after the shadow is turned off, in overstrike.
    std::vector<std::string> want;
  } cases[] = {
      // However the cursor reached the end, the last nine characters and the cursor fill the
      // ten cells.
      {"20 characters in 10 with the cursor at the end",
       10,
       "abcdefghijklmnopqrst",
       {K(END)},
       0,
       Join({{"shadow 1"},
             Chars(100, "lmnopqrst"),
             {"size raw 'lmnopqrst'", Char(172, '_'), "shadow 0"}})},
      {"20 characters typed into 10",
       10,
       nullptr,
       {T("abcdefghijklmnopqrst")},
       0,
       Join({{"shadow 1"},
             Chars(100, "lmnopqrst"),
             {"size raw 'lmnopqrst'", Char(172, '_'), "shadow 0"}})},
      {"20 characters in 10 after control e",
       10,
       "abcdefghijklmnopqrst",
       {C(5)},
       0,
       Join({{"shadow 1"},
             Chars(100, "lmnopqrst"),
             {"size raw 'lmnopqrst'", Char(172, '_'), "shadow 0"}})},
      {"back one from the end",
       10,
       "abcdefghijklmnopqrst",
       {K(END), K(LEFTARROW)},
       0,
       Join({{"shadow 1"},
             Chars(100, "lmnopqrst"),
             {"size raw 'lmnopqrs'", Char(164, '_'), "shadow 0"}})},
      {"cursor inside",
       10,
       "abc",
       {K(RIGHTARROW)},
       0,
       Join({{"shadow 1"},
             Chars(100, "abc"),
             {"size raw 'a'", Char(108, '_'), "shadow 0"}})},
      {"end of a short text",
       10,
       "abc",
       {K(END)},
       0,
       Join({{"shadow 1"},
             Chars(100, "abc"),
             {"size raw 'abc'", Char(124, '_'), "shadow 0"}})},
      {"colour codes are characters",
       10,
       "^1ab",
       {},
       0,
       Join({{"shadow 1"},
             Chars(100, "^1ab"),
             {"size raw ''", Char(100, '_'), "shadow 0"}})},
      {"overstrike cursor without shadow",
       10,
       "ab",
       {K(INS), K(END)},
       0,
       Join({{"shadow 1"},
             Chars(100, "ab"),
             {"size raw 'ab'", "shadow 0", Char(116, 127), "shadow 0"}})},
      {"blink off",
       10,
       "abc",
       {},
       256,
       Join({{"shadow 1"}, Chars(100, "abc"), {"shadow 0"}})},
      {"blink on again",
       10,
       "abc",
       {},
       512 + 255,
       Join({{"shadow 1"},
             Chars(100, "abc"),
             {"size raw ''", Char(100, '_'), "shadow 0"}})},
      {"empty text shows the cursor",
       10,
       nullptr,
       {},
       0,
       {"shadow 1", "size raw ''", Char(100, '_'), "shadow 0"}},
      {"scrolled to the middle",
       4,
       "abcdefghij",
       {K(RIGHTARROW), K(RIGHTARROW), K(RIGHTARROW), K(RIGHTARROW),
        K(RIGHTARROW)},
       0,
       Join({{"shadow 1"},
             Chars(100, "cdef"),
             {"size raw 'cde'", Char(124, '_'), "shadow 0"}})},
  };
  for (const Case &c : cases) {
    Field *field = Field_Create(c.width, c.start);
    Play(field, c.events);
    if (Field_GetOverstrike())
      Field_KeyDown(field, INS),
          Field_KeyDown(field, INS); // keep it on for the draw
    // Without the focus Field_Draw would draw one plain string and no cursor.
    Field_SetFocus(field, true);
    host.realtime = c.realtime;
    // Drops the records of the case before, so the comparison sees this draw alone.
    drawn.clear();
    Field_Draw(100, 50, 3, field);
    EXPECT_EQ(drawn, c.want) << c.name;
    // Leaves insert mode on for the next case, whose events would otherwise start in overstrike.
    if (Field_GetOverstrike())
      Field_KeyDown(field, INS);
    Field_Free(field);
  }
}

TEST_F(FieldTest, PlainDrawCarriesTheColourCode) {
  UseFakeRenderer();
  struct Case {
    const char *name;
    const char *text;
    int width;
    int scroll;
    // In "^1abc^2defgh" the second code sits at 5 and 6. From scroll 7 the four cells "defg" get
    // "^2" put in front; from 6 the cut code is made whole; from 5 the visible "^2de" still gets
    // the earlier "^1". "^9" is not carried on as a code. Scroll 8 of 8 characters in 4 cells is
    // pulled back to 5, leaving "fgh".
    const char *want; // nullptr: nothing drawn
  } cases[] = {
      {"fits", "^1ab^2cd", 20, 0, "^1ab^2cd"},
      {"last code before the visible part", "^1abc^2defgh", 4, 7, "^2defg"},
      {"code split at the left edge", "^1abc^2defgh", 4, 6, "^2def"},
      {"caret at the left edge", "^1abc^2defgh", 4, 5, "^1^2de"},
      {"no code before", "a^9bcdefg", 4, 3, "bcde"},
      {"scroll past the end is pulled back", "abcdefgh", 4, 8, "fgh"},
      {"empty text", "", 10, 0, nullptr},
  };
  for (const Case &c : cases) {
    Field *field = Field_Create(c.width, c.text);
    // Set directly, since a key would also move the cursor and keep the scroll within its limits.
    field->scroll = c.scroll;
    drawn.clear();
    // With both flags false the first record is "shadow 0", whereas Field_Draw on a field without
    // focus begins with "shadow 1".
    Field_DrawText(field, 10, 20, false, false, 3);
    // Stays empty for a null want: an empty text must not even set the shadow.
    std::vector<std::string> want;
    if (c.want)
      want = {"shadow 0", std::string("string 10 20 '") + c.want + "'",
              "shadow 0"};
    EXPECT_EQ(drawn, want) << c.name;
    Field_Free(field);
  }
}

TEST_F(FieldTest, FocusChoosesTheWayOfDrawing) {
  UseFakeRenderer();
  Field *focused = Field_Create(10, "^3hi");
  Field *other = Field_Create(10, "^3hi");
  Field_SetFocus(focused, true);
  host.realtime = 256; // cursor blinked off
  // Both fields hold the same text, so the focus alone makes the difference: one string with its
  // colour code for this one, then four single characters, code included, for the focused one.
  Field_Draw(5, 6, 1, other);
  Field_Draw(5, 6, 1, focused);
  EXPECT_EQ(drawn,
            Join({{"shadow 1", "string 5 6 '^3hi'", "shadow 0", "shadow 1"},
                  Chars(5, "^3hi"),
                  {"shadow 0"}}));
  Field_Free(focused);
  Field_Free(other);
}

TEST_F(FieldTest, NoRendererDrawsNothing) {
  // The table is emptied, so a draw that called an entry without checking it would fail here.
  // TearDown puts the saved table back.
  rendererExports = RendererExports{};
  Field *field = Field_Create(10, "abc");
  // With the focus set, Field_Draw takes the way with the cursor, and the direct Field_DrawText
  // call covers the plain one.
  Field_SetFocus(field, true);
  Field_Draw(0, 0, 0, field);
  Field_DrawText(field, 0, 0, false, false, 0);
  Field_Free(field);
  EXPECT_TRUE(drawn.empty());
}

} // namespace
