// The splash and the two choice windows.
#include "sys_startwin.h"
#include <imgui.h>

// Opens the splash and the choice windows on top of SysUi and supplies the functions that draw
// their contents. The user pointer links the two halves: it carries the splash's picture handle or
// the engine's choice description, which is read afresh in each frame and receives the clicked
// button.
static void Sys_DrawSplash(SysUiWindow *, void *user)
{
    void *picture = user;
    if (picture)
        ImGui::GetWindowDrawList()->AddImage(picture, ImVec2(0, 0), ImGui::GetIO().DisplaySize);
}

SysUiWindow *Sys_SplashOpen(const char *title, int x, int y, int width, int height, SysPicture picture)
{
    // Opened hidden and without a picture, so the window does not appear before it has something
    // to show.
    SysUiWindow *w =
        SysUi_Open(title, x, y, width, height, SYSUI_POPUP | SYSUI_TOPMOST | SYSUI_HIDDEN, Sys_DrawSplash, nullptr);
    if (!w)
        return nullptr;
    // Pictures belong to the window's context, so they come after the window.
    SysUi_SetUser(w, SysUi_AddPicture(w, picture.width, picture.height, picture.rgba));
    SysUi_Show(w, 1);
    // Draws at once, as the splash may have to stand before the first pump.
    SysUi_Redraw(w);
    return w;
}

static void Sys_DrawChoice(SysUiWindow *, void *user)
{
    SysChoiceWindow *d = (SysChoiceWindow *)user;
    ImDrawList *draw = ImGui::GetWindowDrawList();
    // The class brush: the system's window colour.
    draw->AddRectFilled(ImVec2(0, 0), ImGui::GetIO().DisplaySize, IM_COL32(255, 255, 255, 255));
    // The layout follows this width, not the client width: at 400 the heading runs from 20 to 380
    // and the buttons are 320 wide.
    float outer = (float)d->outerWidth;
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 255));
    ImGui::SetCursorPos(ImVec2(outer * 0.05f, 10));
    ImGui::SetWindowFontScale(1.3f);
    ImGui::PushTextWrapPos(outer * 0.95f);
    ImGui::TextUnformatted(d->heading);
    ImGui::PopTextWrapPos();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(212, 208, 200, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(228, 226, 220, 255));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, IM_COL32(180, 176, 168, 255));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    for (int i = 0; i < d->count && i < 4; i++) {
        const SysChoiceItem &item = d->items[i];
        ImGui::SetCursorPos(ImVec2(20, (float)item.descriptionY));
        ImGui::PushTextWrapPos(outer - 20);
        ImGui::TextUnformatted(item.description);
        ImGui::PopTextWrapPos();
        ImGui::SetCursorPos(ImVec2(40, (float)item.buttonY));
        // The index keeps buttons with equal text apart for ImGui.
        ImGui::PushID(i);
        if (ImGui::Button(item.button, ImVec2(outer - 80, 24)))
            d->clicked = i + 1;
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    // The text colour and the three button colours.
    ImGui::PopStyleColor(4);
}

SysUiWindow *Sys_ChoiceWindowOpen(SysChoiceWindow *desc)
{
    return SysUi_Open(desc->title, desc->x, desc->y, desc->width, desc->height, SYSUI_TOPMOST, Sys_DrawChoice, desc);
}
