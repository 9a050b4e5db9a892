// The console drawn through a recording renderer table: rows as the ring holds them, notify
// lines, the slide, the loading screen, keys, history and completion, and the screen layer's
// intro and frame-rate counter on a fake clock.
#include "cmd_fixture.h"
#include "binding.h"
#include "console.h"
#include "field.h"
#include "host.h"
#include "keys.h"
#include "screen.h"
#include "input.h"
#include "local.h"
#include "system.h"
#include <cstdarg>
#include <cstdint>
#include <map>

namespace {

// Every 2D call the console and the screen layer make, one line each.
std::vector<std::string> calls;

std::string Format(const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    return text;
}

int16_t F_RegisterTexture(const char *name, int flags)
{
    calls.push_back(Format("texture %s %d", name, flags));
    return (int16_t)(20 + calls.size());
}
int16_t F_RegisterFont(const char *name)
{
    calls.push_back(Format("font %s", name));
    return 5;
}
void F_DrawPic(float x, float y, float w, float h, bool, bool, int16_t texture)
{
    calls.push_back(Format("pic %g %g %g %g t%d", x, y, w, h, texture));
}
void F_DrawSubPic(float x, float y, float w, float h, float ds, float dt, float s, float t, int16_t texture)
{
    calls.push_back(Format("subpic %g %g %g %g %g %g %g %g t%d", x, y, w, h, ds, dt, s, t, texture));
}
void F_FillRect(float x, float y, float w, float h)
{
    calls.push_back(Format("fill %g %g %g %g", x, y, w, h));
}
void F_SetDrawColor(float r, float g, float b, float a)
{
    calls.push_back(Format("color %g %g %g %g", r, g, b, a));
}
void F_SetColorIndex(int index, float alpha)
{
    calls.push_back(Format("index %d %g", index, alpha));
}
void F_SetBlendMode(re_blendmode_e mode)
{
    calls.push_back(Format("blend %d", (int)mode));
}
void F_SetFade(float r, float g, float b, float a, float duration, float hold, bool fadeIn)
{
    calls.push_back(Format("fade %g %g %g %g %g %g %d", r, g, b, a, duration, hold, fadeIn));
}
void F_DrawFade()
{
    calls.push_back("drawfade");
}
float F_DrawChar(float x, float y, uint8_t c, int16_t font)
{
    calls.push_back(Format("char %g %g %c f%d", x, y, c, font));
    return x + 11;
}
void F_DrawString(float x, float y, const char *text, int16_t font, float *, float *)
{
    calls.push_back(Format("string %g %g %s f%d", x, y, text, font));
}
void F_DrawTextBox(float x, float y, float w, const char *text, int layout, int maxChars, int16_t font, float *,
                   float *)
{
    calls.push_back(Format("box %g %g %g %s %d %d f%d", x, y, w, text, layout, maxChars, font));
}
void F_GetTextSize(const char *text, bool, int16_t, float *w, float *h)
{
    if (w)
        *w = 11.0f * (float)strlen(text);
    if (h)
        *h = 16;
}
void F_SetTextShadow(bool on)
{
    calls.push_back(Format("shadow %d", on));
}

class ConsoleDraw : public CmdFixture {
  protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        testing::internal::CaptureStdout();
        Cvar_Register("r_displayWidth", "800", 0);
        Cvar_Register("r_displayHeight", "600", 0);
        Cvar_Register("in_showCursor", "0", 0);
        Cvar_Register("com_timeScale", "1", 0);
        Key_Init();
        Con_Init();
        SCR_Init();
        testing::internal::GetCapturedStdout();
        memset(&rendererExports, 0, sizeof(rendererExports));
        RendererExports &re = rendererExports;
        re.RegisterTexture = F_RegisterTexture;
        re.RegisterFont = F_RegisterFont;
        re.RE_DrawPic = F_DrawPic;
        re.RE_DrawSubPic = F_DrawSubPic;
        re.RE_FillRect = F_FillRect;
        re.RE_SetDrawColor = F_SetDrawColor;
        re.RE_SetColorIndex = F_SetColorIndex;
        re.RE_SetBlendMode = F_SetBlendMode;
        re.RE_SetFade = F_SetFade;
        re.RE_DrawFade = F_DrawFade;
        re.RE_DrawChar = F_DrawChar;
        re.RE_DrawString = F_DrawString;
        re.RE_DrawTextBox = F_DrawTextBox;
        re.RE_GetTextSize = F_GetTextSize;
        re.RE_SetTextShadow = F_SetTextShadow;
        Con_RegisterResources();
        SCR_RegisterResources();
        gv.consoleEnabled = 1;
        gv.time = 0;
        gv.frametime = 0.1f;
        host.realtime = 1000;
        host.worldReady = false;
        host.resourcesRegistered = true;
        calls.clear();
    }
    void TearDown() override
    {
        memset(&rendererExports, 0, sizeof(rendererExports));
        gv.consoleEnabled = 0;
        host.worldReady = false;
        host.resourcesRegistered = false;
        Con_SetOpen(false);
        CmdFixture::TearDown();
    }
    void Print(const std::string &text)
    {
        testing::internal::CaptureStdout();
        Con_Printf("%s", text.c_str());
        testing::internal::GetCapturedStdout();
    }
    // The text rows the last drawing showed, bottom row first, from its character calls at y:
    // "text" with "{n}" where the colour index changes to n.
    std::map<float, std::string, std::greater<float>> Rows(float minY = -1e9f, float maxY = 1e9f)
    {
        std::map<float, std::string, std::greater<float>> rows;
        std::map<float, float> lastX;
        for (const std::string &c : calls) {
            float x, y;
            char ch;
            int font;
            if (sscanf(c.c_str(), "char %g %g %c f%d", &x, &y, &ch, &font) != 4 || y < minY || y > maxY)
                continue;
            std::string &row = rows[y];
            int column = (int)((x - 2) / 11);
            while ((int)row.size() < column)
                row += ' ';
            row += ch;
        }
        return rows;
    }
    std::vector<std::string> Bottom(int n)
    {
        std::vector<std::string> out;
        for (auto &r : Rows())
            if ((int)out.size() < n)
                out.push_back(r.second);
        return out;
    }
    void Draw()
    {
        calls.clear();
        Con_DrawConsole();
    }
};

bool Has(const std::string &call)
{
    for (const std::string &c : calls)
        if (c == call)
            return true;
    return false;
}

} // namespace

// The ring as the full console draws it: wrap at a word, a word longer than a row cut at the
// row's end, colour codes, a carriage return, and the text kept through a resize.
TEST_F(ConsoleDraw, RowsAsPrinted)
{
    const std::string word9 = "word12345";
    std::string words;
    for (int i = 0; i < 10; i++)
        words += word9 + " ";
    struct Case {
        std::string text;
        std::vector<std::string> bottomUp; // the last rows, newest first
    } cases[] = {
        {"a\nb\n", {"b", "a"}},
        {"abc\rX\n", {"Xbc"}},
        // 70 columns at 800 pixels: seven words fill a row, the eighth goes to the next.
        {words + "\n", {word9 + " " + word9 + " " + word9, words.substr(0, 69)}},
        {std::string(100, 'x') + "\n", {std::string(30, 'x'), std::string(70, 'x')}},
    };
    for (const Case &c : cases) {
        Run("clear\n");
        Print(c.text);
        Con_RunConsole();
        Draw();
        EXPECT_EQ(Bottom((int)c.bottomUp.size()), c.bottomUp) << c.text;
    }

    Run("clear\n");
    Print("^1red^7 white ^9nine\n");
    Draw();
    EXPECT_EQ(Bottom(1), std::vector<std::string>{"red white ^9nine"});
    size_t red = 0, r = 0;
    for (size_t i = 0; i < calls.size(); i++) {
        if (calls[i] == "index 1 2" && !red)
            red = i;
        if (calls[i].rfind("char 2 ", 0) == 0 && calls[i].find(" r f5") != std::string::npos)
            r = i;
    }
    EXPECT_TRUE(red && red < r) << "colour 1 is set before its first character";

    // A wider display keeps the text; an absurd one still leaves rows to write into.
    Print("keep me\n");
    for (const char *width : {"1100", "400000", "800"}) {
        Cvar_ForceSet("r_displayWidth", width);
        Draw();
        EXPECT_EQ(Bottom(1), std::vector<std::string>{"keep me"}) << width;
        Print("after\n");
        Draw();
        EXPECT_EQ(Bottom(2), (std::vector<std::string>{"after", "keep me"})) << width;
        Run("clear\n");
        Print("keep me\n");
    }
}

// More rows than the ring holds: the oldest go, scrolling stops at the oldest kept.
TEST_F(ConsoleDraw, RingWrapsAndScrolls)
{
    for (int i = 0; i < 600; i++)
        Print("line " + std::to_string(i) + "\n");
    Con_RunConsole();
    Draw();
    EXPECT_EQ(Bottom(1), std::vector<std::string>{"line 599"});
    Con_ScrollUp(); // two rows at once from the bottom, then one
    Con_ScrollUp();
    Draw();
    // The caret row marks the view as scrolled back; the row above it is three rows back.
    std::vector<std::string> rows = Bottom(2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 1), "^");
    EXPECT_EQ(rows[1], "line 596");
    Con_ScrollTop();
    EXPECT_EQ(Con_DisplayRow(), Con_CurrentRow() - 32768 / 70 + 1) << "the oldest row the ring keeps";
    Con_ScrollUp();
    EXPECT_EQ(Con_DisplayRow(), Con_CurrentRow() - 32768 / 70 + 1);
    Con_ScrollBottom();
    EXPECT_EQ(Con_DisplayRow(), Con_CurrentRow());
}

// Notify lines: completed rows for "con_notifytime" seconds, never a "[skipnotify]" one.
TEST_F(ConsoleDraw, NotifyLines)
{
    host.worldReady = true;
    for (int i = 0; i < 10; i++)
        Con_RunConsole();
    ASSERT_FALSE(Con_IsVisible());
    host.realtime = 5000;
    Con_ClearNotify();
    Print("seen\n");
    Print("[skipnotify]hidden\n");
    Draw();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.begin()->first, 2.0f);
    EXPECT_EQ(rows.begin()->second, "seen");
    EXPECT_TRUE(Has("shadow 1"));
    host.realtime = 5000 + 3001;
    Draw();
    EXPECT_TRUE(Rows().empty());
    host.realtime = 5000 + 3000;
    Draw();
    EXPECT_EQ(Rows().size(), 1u);

    // Times whose milliseconds pass the int range stand for "as long as there is".
    struct Case {
        const char *seconds;
        int32_t at;
        size_t rows;
    } cases[] = {
        {"1e30", INT32_MAX, 1},
        {"3e6", 5000 + 2000000000, 1},
        {"-1e30", 5001, 0},
    };
    for (const Case &c : cases) {
        Cvar_ForceSet("con_notifytime", c.seconds);
        host.realtime = c.at;
        Draw();
        EXPECT_EQ(Rows().size(), c.rows) << c.seconds;
    }
    Cvar_ForceSet("con_notifytime", "3");
}

// The slide: half the screen when opened in a level, at "con_speed" per second.
TEST_F(ConsoleDraw, SlideAndToggle)
{
    host.worldReady = true;
    Con_RunConsole();
    Run("toggleconsole\n");
    ASSERT_TRUE(Con_IsOpen());
    for (int i = 0; i < 5; i++)
        Con_RunConsole();
    EXPECT_NEAR(Con_GetFraction(), 0.5f, 1e-6f);
    Run("toggleconsole\n");
    Con_RunConsole();
    EXPECT_NEAR(Con_GetFraction(), 0.2f, 1e-6f);
    // Without "-console" the command does nothing and an open flag is dropped at once.
    gv.consoleEnabled = 0;
    Run("toggleconsole\n");
    EXPECT_FALSE(Con_IsOpen());
    Con_SetOpen(true);
    Con_RunConsole();
    EXPECT_FALSE(Con_IsOpen());
    EXPECT_EQ(Con_GetFraction(), 0.0f);
    // With no level running the console fills the screen.
    gv.consoleEnabled = 1;
    host.worldReady = false;
    Con_RunConsole();
    EXPECT_EQ(Con_GetFraction(), 1.0f);
    Run("toggleconsole\n");
    EXPECT_FALSE(Con_IsOpen());
}

void TypeText(const char *text)
{
    for (const char *c = text; *c; c++)
        Con_CharEvent(*c);
}

// Enter runs the line without its colour codes, keeps it in a history of 32, Tab completes.
TEST_F(ConsoleDraw, InputHistoryAndCompletion)
{
    Con_SetOpen(true);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 33; i++) {
        TypeText(("rec ^2n" + std::to_string(i)).c_str());
        Con_KeyEvent(ENTER, 0);
    }
    recCalls.clear();
    Cbuf_Execute();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(recCalls.size(), 33u);
    EXPECT_EQ(recCalls[32], "rec|n32");
    EXPECT_TRUE(Contains(out, "]rec n32\n")) << out;
    Con_KeyEvent(ENTER, 0); // empty: nothing
    EXPECT_EQ(Run(""), "");

    Field *input = Con_GetInputField();
    std::vector<std::string> seen;
    for (int i = 0; i < 34; i++) {
        Con_KeyEvent(UPARROW, 0);
        seen.push_back(input->buffer);
    }
    EXPECT_EQ(seen[0], "rec ^2n32");
    EXPECT_EQ(seen[30], "rec ^2n2");
    EXPECT_EQ(seen[31], "rec ^2n1") << "32 entries back";
    EXPECT_EQ(seen[33], "rec ^2n1") << "no further: n0 was overwritten";
    for (int i = 0; i < 31; i++)
        Con_KeyEvent(DOWNARROW, 0);
    EXPECT_STREQ(input->buffer, "rec ^2n32");
    Con_KeyEvent(DOWNARROW, 0);
    EXPECT_STREQ(input->buffer, "rec ^2n1") << "past the newest: the slot the next line takes";

    Field_Clear(input);
    TypeText("conD");
    Con_KeyEvent(TAB, 0);
    EXPECT_STREQ(input->buffer, "condump ");
    EXPECT_EQ(input->cursor, 8);
    Con_KeyEvent(TAB, 0); // ends in a space: the command after it in the registry
    EXPECT_STREQ(input->buffer, "clear ");
    Field_Clear(input);
    TypeText("con_spe");
    Con_KeyEvent(TAB, 0);
    EXPECT_STREQ(input->buffer, "con_speed ");
}

// Typed characters and editing keys reach the input line only with "-console".
TEST_F(ConsoleDraw, KeysReachTheInputOnlyWithTheSwitch)
{
    Con_SetOpen(true);
    Field *input = Con_GetInputField();
    for (int enabled : {0, 1}) {
        SCOPED_TRACE(enabled);
        gv.consoleEnabled = enabled;
        Field_Clear(input);
        Key_CharEvent('a');
        Key_CharEvent('b');
        Con_KeyEvent(LEFTARROW, 0);
        Key_CharEvent('c');
        EXPECT_STREQ(input->buffer, enabled ? "acb" : "");
        Key_CharEvent('`');
        EXPECT_STREQ(input->buffer, enabled ? "acb" : "") << "the console key is never typed";
    }
}

// The loading screen waits for a key pressed after it began; CTRL never ends it. In batch mode
// nobody is there to press one: the wait ends as it begins, as after the key.
TEST_F(ConsoleDraw, LoadingWaitEndedByAKey)
{
    unsetenv("DRAVIKON_BATCH");
    gv.focus = FOCUS_GAME;
    host.worldReady = true;
    // Taken before the wait starts: a key at this time is from before it, however slow the run.
    uint32_t start = Sys_GetTime();
    Con_StartLoadingWait();
    ASSERT_TRUE(Con_IsWaitingForKey());
    EXPECT_EQ(gv.focus, FOCUS_UI);
    Con_RunConsole();
    EXPECT_EQ(Con_GetFraction(), 1.0f);
    Draw();
    std::string press = LOCAL_Translate("#PressAnyKey");
    EXPECT_TRUE(Has(Format("string %g 568 %s f5", (800 - 11.0f * press.size()) * 0.5f, press.c_str()))) << press;
    Con_KeyEvent('a', start);
    Con_KeyEvent(CTRL, start + 1000);
    EXPECT_TRUE(Con_IsWaitingForKey());
    Con_KeyEvent('a', start + 1000);
    EXPECT_FALSE(Con_IsWaitingForKey());
    EXPECT_EQ(gv.focus, FOCUS_GAME);

    setenv("DRAVIKON_BATCH", "1", 1);
    Con_SetOpen(true);
    Con_StartLoadingWait();
    EXPECT_FALSE(Con_IsWaitingForKey());
    EXPECT_EQ(gv.focus, FOCUS_GAME);
    EXPECT_EQ(gv.savedFocus, FOCUS_GAME);
    EXPECT_FALSE(Con_IsOpen());
}

// Without "-console": the loading picture or a black screen, the quote and the progress bar.
TEST_F(ConsoleDraw, LoadingScreen)
{
    gv.consoleEnabled = 0;
    Con_RunConsole();
    SetLoadingQuoteCount(1);
    Con_SetLoadingQuote("demo");
    Con_SetLoadingProgress(40);
    Draw();
    std::string loading = LOCAL_Translate("#Loading");
    std::string quote = LOCAL_Translate("#Loading_demo_00");
    EXPECT_TRUE(Has("fill 0 0 800 600"));
    EXPECT_TRUE(Has("box 40 470 720 " + quote + " 5 -1 f5"));
    EXPECT_TRUE(Has("fill 0 594 320 6"));
    EXPECT_TRUE(Has("string 2 568 " + loading + ": 40% f5"));
    Con_SetLoadingProgress(-1);
    Con_SetLoadingQuote(nullptr);
}

// The intro on a fake clock: 2 seconds from black, the logo 5 seconds, then startup.cfg.
TEST_F(ConsoleDraw, IntroTimeline)
{
    Cmd_Register("exec", Rec_f, 0);
    screenInfo.width = 800;
    screenInfo.height = 600;
    struct Step {
        float time;
        std::vector<std::string> expected; // in order among the calls of that frame
    };
    const std::string logo = "pic 240 140 320 320";
    auto run = [&](const std::vector<Step> &steps, bool logoEver) {
        SCR_StartIntro();
        bool logoSeen = false;
        for (const Step &s : steps) {
            gv.time = s.time;
            calls.clear();
            SCR_Draw();
            std::string all;
            for (const std::string &c : calls) {
                all += c + "\n";
                logoSeen |= c.rfind(logo, 0) == 0;
            }
            EXPECT_TRUE(testutil::InOrder(all, s.expected)) << "time " << s.time;
        }
        EXPECT_EQ(logoSeen, logoEver);
        EXPECT_FALSE(SCR_IntroRunning());
        recCalls.clear();
        Run("");
        EXPECT_EQ(recCalls, std::vector<std::string>{"exec|startup.cfg"});
        recCalls.clear();
        gv.time += 10;
        SCR_Draw();
        Run("");
        EXPECT_TRUE(recCalls.empty()) << "once";
    };
    run({{0, {"fade 0 0 0 1 2 0.1 1", "drawfade"}},
         {1.9f, {"drawfade"}},
         {2, {"fade 0 0 0 1 2 0.1 0", "drawfade"}},
         {2.1f, {"index 0 1\nfill 0 0 800 600\nindex 7 1\n" + logo}},
         {5.5f, {"fade 0 0 0 0 2 0.5 1"}},
         {7.5f, {}}},
        true);
    Cvar_ForceSet("scr_skipIntro", "1");
    run({{0, {"fade 0 0 0 1 2 0.1 1"}}, {2, {}}}, false);
    Cvar_ForceSet("scr_skipIntro", "0");
    // Escape in the logo: half a second of fade, then the end.
    SCR_StartIntro();
    for (float t : {0.0f, 2.0f, 3.0f}) {
        gv.time = t;
        SCR_Draw();
    }
    calls.clear();
    EXPECT_TRUE(SCR_SkipIntro());
    EXPECT_TRUE(Has("fade 0 0 0 0 0.5 0 1"));
    EXPECT_FALSE(SCR_SkipIntro()) << "a skip is under way";
    gv.time = 3.6f;
    SCR_Draw();
    EXPECT_FALSE(SCR_IntroRunning());
    recCalls.clear();
    Run("");
    EXPECT_EQ(recCalls, std::vector<std::string>{"exec|startup.cfg"});
    EXPECT_FALSE(SCR_SkipIntro());

    // A level that runs (started on the command line or in the console) ends the intro at once:
    // no logo, no fade of the intro's own, unless one was already under way; startup.cfg once.
    struct LevelCase {
        float startedAt;
        std::vector<std::string> fades;
    } levelCases[] = {{0, {}}, {3, {"fade 0 0 0 0 0 0 0"}}};
    for (const LevelCase &c : levelCases) {
        SCR_StartIntro();
        for (float t = 0; t < c.startedAt; t += 1) {
            gv.time = t;
            SCR_Draw();
        }
        host.levelRunning = true;
        gv.time = c.startedAt;
        calls.clear();
        SCR_Draw();
        std::vector<std::string> fades;
        for (const std::string &call : calls) {
            EXPECT_NE(call.rfind(logo, 0), 0u) << c.startedAt;
            EXPECT_NE(call, "drawfade") << c.startedAt;
            if (call.rfind("fade ", 0) == 0)
                fades.push_back(call);
        }
        EXPECT_EQ(fades, c.fades) << c.startedAt;
        EXPECT_FALSE(SCR_IntroRunning()) << c.startedAt;
        recCalls.clear();
        Run("");
        EXPECT_EQ(recCalls, std::vector<std::string>{"exec|startup.cfg"}) << c.startedAt;
        host.levelRunning = false;
    }
}

// Four frame durations averaged; the time scale the durations carry is taken out again.
TEST_F(ConsoleDraw, FrameRateCounter)
{
    Cvar_ForceSet("com_timeScale", "2");
    host.frameMsec = 20; // 10 ms real frames at time scale 2
    for (int frame = 1; frame <= 6; frame++) {
        calls.clear();
        host.realtime += 20;
        SCR_Draw();
        EXPECT_EQ(Has("string 2 10 100.0 fps f5"), frame >= 5) << frame;
    }
    // Later samples only every half second.
    host.frameMsec = 40;
    host.realtime += 100;
    calls.clear();
    SCR_Draw();
    EXPECT_TRUE(Has("string 2 10 100.0 fps f5"));
    host.realtime += 600;
    calls.clear();
    SCR_Draw();
    EXPECT_TRUE(Has("string 2 10 80.0 fps f5"));
    Cvar_ForceSet("scr_drawfps", "0");
    calls.clear();
    SCR_Draw();
    EXPECT_FALSE(Has("string 2 10 80.0 fps f5"));
}

// The cursor only while "in_showCursor" is set, and before the console covers it.
TEST_F(ConsoleDraw, CursorUnderTheConsole)
{
    Cvar_ForceSet("scr_drawfps", "0");
    Con_RunConsole();
    in_cursorX = 100;
    in_cursorY = 50;
    calls.clear();
    SCR_Draw();
    for (const std::string &c : calls)
        EXPECT_EQ(c.find("pic 68 18 64 64"), std::string::npos);
    Cvar_ForceSet("in_showCursor", "1");
    calls.clear();
    SCR_Draw();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "index 7 0.95");
    EXPECT_EQ(calls[1].rfind("pic 68 18 64 64", 0), 0u);
    EXPECT_EQ(calls[2], "index 7 2") << "then the console";
}
