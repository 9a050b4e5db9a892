// The system console window: background pictures, version label, output, input
// line (or the error label in its place) and the three buttons.
#include "sys_startwin.h"
#include <cstdio>
#include <cstring>
#include <imgui.h>

enum {
    SYSCON_ID_COPY = 1,
    SYSCON_ID_QUIT = 2,
    SYSCON_ID_CLEAR = 3,
};

static const ImU32 SYSCON_WHITE = IM_COL32(255, 255, 255, 255);

// The output as display lines (offsets into its text), broken as one wrapped text would be and
// made again only when the text or its width changes. The window draws just the lines in view,
// so any amount of output stays cheap, and within the 16-bit vertex indices of the OpenGL 2 back
// end, which a whole output laid out every frame passed.
static struct {
    // Address of the text last broken, kept for comparison only; null means that no lines are held
    // for any text.
    const char *text;
    size_t length;
    // Catches output rewritten in place at the same address and length.
    unsigned changes;
    float width;
    ImVector<int> starts, ends;
} outputLines;

static void Sys_AddOutputLine(const char *text, const char *start, const char *end)
{
    outputLines.starts.push_back((int)(start - text));
    outputLines.ends.push_back((int)(end - text));
}

// The outer loop takes one line of the text, the inner one each piece of it that fits the width.
// "ab\n\ncd" gives 0-2, 3-3 and 4-6: the inner loop runs at least once, so the empty line gets an
// entry. A line feed at the very end adds none, and empty text gives no lines.
static void Sys_BreakOutputLines(const char *text, size_t length, float width)
{
    outputLines.starts.resize(0);
    outputLines.ends.resize(0);
    ImFont *font = ImGui::GetFont();
    float scale = ImGui::GetFontSize() / font->FontSize;
    const char *end = text + length;
    for (const char *s = text; s < end;) {
        const char *eol = (const char *)memchr(s, '\n', (size_t)(end - s));
        const char *lineEnd = eol ? eol : end;
        // The first test keeps an empty line from looking at the byte before its start.
        if (lineEnd > s && lineEnd[-1] == '\r')
            lineEnd--;
        // A break drops the blanks behind it; a break that fits nothing takes one character.
        do {
            const char *cut = lineEnd;
            if (width > 0) {
                cut = font->CalcWordWrapPositionA(scale, s, lineEnd, width);
                // Without this step a width too small for one character would loop for ever. Bytes
                // of the form 10xxxxxx continue a UTF-8 character, so C3 A9 is passed as a whole.
                if (cut == s && s < lineEnd)
                    for (cut++; cut < lineEnd && (*cut & 0xC0) == 0x80; cut++)
                        ;
            }
            Sys_AddOutputLine(text, s, cut);
            // "one two" cut behind "one" goes on at offset 4, not 3. Blanks that reach the end of
            // the line finish the loop without an extra empty line.
            for (s = cut; s < lineEnd && (*s == ' ' || *s == '\t'); s++)
                ;
        } while (s < lineEnd);
        s = eol ? eol + 1 : end;
    }
}

static void Sys_DrawOutput(SysConsoleWindow *d)
{
    const char *text = d->output ? d->output : "";
    size_t length = d->output ? d->outputLength : 0;
    float width = ImGui::GetContentRegionAvail().x;
    if (outputLines.text != text || outputLines.length != length || outputLines.changes != d->outputChanges ||
        outputLines.width != width) {
        Sys_BreakOutputLines(text, length, width);
        outputLines.text = text;
        outputLines.length = length;
        outputLines.changes = d->outputChanges;
        outputLines.width = width;
    }
    // Lines one font height apart, as within one wrapped text.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    ImGuiListClipper clipper;
    // The clipper finds the visible range from one height for all lines, so this has to match the
    // real line pitch, which the zero spacing above provides. Skipped lines still take up room, so
    // the scroll range covers the whole output.
    clipper.Begin(outputLines.starts.Size, ImGui::GetTextLineHeight());
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++)
            ImGui::TextUnformatted(text + outputLines.starts[i], text + outputLines.ends[i]);
    clipper.End();
    ImGui::PopStyleVar();
}

// Completion hands a copy of the line to complete, which may rewrite it; up and down ask history
// for another line, and null from there empties the input. The edit buffer is changed through
// DeleteChars and InsertChars, which keep ImGui's cursor and length in step.
static int Sys_ConsoleInputCallback(ImGuiInputTextCallbackData *data)
{
    SysConsoleWindow *d = (SysConsoleWindow *)data->UserData;
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        char line[sizeof(d->input)];
        snprintf(line, sizeof(line), "%.*s", data->BufTextLen, data->Buf);
        if (d->complete && d->complete(line, (int)sizeof(line))) {
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, line);
        }
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory && d->history) {
        if (data->EventKey == ImGuiKey_UpArrow || data->EventKey == ImGuiKey_DownArrow) {
            const char *text = d->history(data->EventKey == ImGuiKey_UpArrow);
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, text ? text : "");
        }
    }
    return 0;
}

static bool Sys_ConsoleButton(const char *label, float x, float y)
{
    ImGui::SetCursorPos(ImVec2(x, y));
    return ImGui::Button(label, ImVec2(72, 24));
}

static void Sys_DrawConsole(SysUiWindow *, void *user)
{
    SysConsoleWindow *d = (SysConsoleWindow *)user;
    ImDrawList *draw = ImGui::GetWindowDrawList();
    ImVec2 origin = ImGui::GetWindowPos();
    if (d->pictures[0])
        draw->AddImage(d->pictures[0], origin, ImVec2(origin.x + d->width + 1, origin.y + d->height + 1));

    ImGui::PushStyleColor(ImGuiCol_Text, SYSCON_WHITE);
    float versionWidth = ImGui::CalcTextSize(d->version).x;
    // Aligned right at x = 534: a label 100 pixels wide starts at 434.
    ImGui::SetCursorPos(ImVec2(306 + 228 - versionWidth, 6 + 3));
    ImGui::TextUnformatted(d->version);

    // The output: its own picture under wrapped text, scrolled by the engine's
    // wish.
    ImGui::SetCursorPos(ImVec2(12, 116));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 2));
    ImVec2 outputPos = ImGui::GetCursorScreenPos();
    // Drawn into the parent's list, and the child's background is clear, so the text lies on top.
    // The picture is cut off at 268/286 of its height.
    if (d->pictures[1])
        draw->AddImage(d->pictures[1], outputPos,
                       ImVec2(outputPos.x + 519 - ImGui::GetStyle().ScrollbarSize, outputPos.y + 268), ImVec2(0, 0),
                       ImVec2(1, 268.0f / 286.0f));
    ImGui::BeginChild("output", ImVec2(519, 268), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    Sys_DrawOutput(d);
    // Belongs between the last line and EndChild, where the cursor marks the end of the output.
    // Clearing the flag lets the user scroll up again.
    if (d->scrollToEnd) {
        ImGui::SetScrollHereY(1.0f);
        d->scrollToEnd = false;
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();

    ImGui::SetCursorPos(ImVec2(12, 400));
    ImVec2 linePos = ImGui::GetCursorScreenPos();
    if (d->pictures[2])
        draw->AddImage(d->pictures[2], linePos, ImVec2(linePos.x + 512, linePos.y + 20));
    if (d->error) {
        ImU32 red = d->blink ? IM_COL32(255, 0, 0, 255) : IM_COL32(64, 0, 0, 255);
        ImGui::SetCursorPos(ImVec2(16, 403));
        ImGui::PushStyleColor(ImGuiCol_Text, red);
        ImGui::TextUnformatted(d->error);
        ImGui::PopStyleColor();
    } else {
        ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 3));
        ImGui::SetNextItemWidth(512);
        // The input line keeps the focus, as the window gives it back on every
        // activation.
        if (d->focusInput || !ImGui::IsAnyItemActive()) {
            // Has to come right before InputText, as it aims at the next item. A button held down
            // counts as active, so its click is not disturbed.
            ImGui::SetKeyboardFocusHere();
            d->focusInput = false;
        }
        if (ImGui::InputText("##input", d->input, sizeof(d->input),
                             ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion |
                                 ImGuiInputTextFlags_CallbackHistory,
                             Sys_ConsoleInputCallback, d)) {
            if (d->enter)
                d->enter(d->input);
            // enter was given the buffer itself, so its text is gone once that call has returned.
            d->input[0] = 0;
            d->focusInput = true;
        }
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
    }
    ImGui::PopStyleColor();

    static const struct {
        const char *label;
        float x;
        int id;
    } buttons[] = {{"copy", 5, SYSCON_ID_COPY}, {"clear", 82, SYSCON_ID_CLEAR}, {"quit", 460, SYSCON_ID_QUIT}};
    // Each button is drawn before the callback is tested, so all three stay visible without one.
    for (const auto &b : buttons)
        if (Sys_ConsoleButton(b.label, b.x, 425) && d->button)
            d->button(b.id);
}

// desc goes to the draw function as its user pointer, so it has to live as long as the window
// draws. The window opens hidden and is shown, if wanted, after its pictures were added.
SysUiWindow *Sys_ConsoleWindowOpen(SysConsoleWindow *desc, bool shown)
{
    SysUiWindow *w =
        SysUi_Open(desc->title, desc->x, desc->y, desc->width, desc->height, SYSUI_HIDDEN, Sys_DrawConsole, desc);
    if (!w)
        return nullptr;
    // Sys_DrawOutput turns missing output into "", so null never matches and the first frame
    // breaks the lines anew.
    outputLines.text = nullptr;
    // The order is that of the indices in Sys_DrawConsole: 0 window, 1 output, 2 input line.
    const SysPicture *pictures[3] = {&desc->background, &desc->outputBackground, &desc->inputBackground};
    for (int i = 0; i < 3; i++)
        desc->pictures[i] = SysUi_AddPicture(w, pictures[i]->width, pictures[i]->height, pictures[i]->rgba);
    if (shown)
        SysUi_Show(w, 1);
    return w;
}
