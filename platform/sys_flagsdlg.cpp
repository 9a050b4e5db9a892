// The flags dialog window over Dear ImGui (its SDL2 and OpenGL 2 back ends are compiled into
// the platform layer). Controls sit where the dialog resource puts them, in dialog units of
// the 8-point system font: 1.625 pixels down, and 2 across, which the built-in font (wider than
// that system font) needs for its labels.
#include "sys_flagsdlg.h"
#include "imgui.h"
#include "imgui_impl_opengl2.h"
#include "imgui_impl_sdl.h"
#include <SDL.h>
#include <SDL_opengl.h>
#include <cstdlib>
#include <deque>

static const float DU_X = 2.0f, DU_Y = 1.625f;

static ImVec2 Dlg_Pos(float x, float y)
{
    return ImVec2(x * DU_X, y * DU_Y);
}

static void Dlg_Place(float x, float y, float w)
{
    ImGui::SetCursorPos(Dlg_Pos(x, y));
    ImGui::SetNextItemWidth(w * DU_X);
}

static bool Dlg_Button(const char *label, float x, float y, float w, float h)
{
    ImGui::SetCursorPos(Dlg_Pos(x, y));
    return ImGui::Button(label, ImVec2(w * DU_X, h * DU_Y));
}

// One frame of the dialog; false once "OK" was pressed.
static bool Dlg_Frame(const SysFlagsDialogOps *o)
{
    bool open = true;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("Korvane Quennet", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::SetCursorPos(Dlg_Pos(9, 4));
    ImGui::TextUnformatted("Game Flags:");
    ImGui::SetCursorPos(Dlg_Pos(7, 19));
    if (ImGui::BeginListBox("##flags", ImVec2(289 * DU_X, 147 * DU_Y))) {
        for (int i = 0; i < o->lineCount(o->ctx); i++) {
            ImGui::PushID(i);
            if (ImGui::Selectable(o->line(o->ctx, i), o->selection(o->ctx) == i))
                o->select(o->ctx, i);
            ImGui::PopID();
        }
        ImGui::EndListBox();
    }
    ImGui::SetCursorPos(Dlg_Pos(16, 182));
    ImGui::TextUnformatted("Flag Name:");
    Dlg_Place(85, 180, 134);
    if (ImGui::InputText("##name", o->nameEdit(o->ctx), (size_t)o->editSize))
        o->nameTyped(o->ctx);
    ImGui::SetCursorPos(Dlg_Pos(16, 202));
    ImGui::TextUnformatted("Flag Value:");
    ImGui::SetCursorPos(Dlg_Pos(84, 200));
    if (ImGui::RadioButton("True", o->isTrue(o->ctx)))
        o->clickTrue(o->ctx);
    ImGui::SetCursorPos(Dlg_Pos(124, 200));
    if (ImGui::RadioButton("False", o->isFalse(o->ctx)))
        o->clickFalse(o->ctx);
    Dlg_Place(165, 201, 54);
    if (ImGui::InputText("##value", o->valueEdit(o->ctx), (size_t)o->editSize))
        o->valueTyped(o->ctx);
    ImGui::SetCursorPos(Dlg_Pos(16, 222));
    ImGui::TextUnformatted("Mission Expiration:");
    Dlg_Place(85, 219, 134);
    ImGui::InputText("##expiration", o->expirationEdit(o->ctx), (size_t)o->editSize);
    if (Dlg_Button("OK", 247, 173, 50, 14))
        open = false;
    // A refused name beeps as the system would; SDL has no beep, the terminal bell stands in.
    if (Dlg_Button("Set Flag", 247, 190, 49, 14) && !o->setFlag(o->ctx))
        fputs("\a", stderr);
    if (Dlg_Button("Delete Flag", 248, 207, 49, 14) && !o->deleteFlag(o->ctx))
        fputs("\a", stderr);
    ImGui::End();
    return open;
}

void Sys_RunFlagsDialog(const SysFlagsDialogOps *ops)
{
    if (getenv("DRAVIKON_BATCH"))
        return;
    SDL_Window *prevWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext prevContext = SDL_GL_GetCurrentContext();
    SDL_Window *window = SDL_CreateWindow("Korvane Quennet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          (int)(307 * DU_X), (int)(250 * DU_Y), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        if (window)
            SDL_DestroyWindow(window);
        if (prevWindow)
            SDL_GL_MakeCurrent(prevWindow, prevContext);
        return;
    }
    SDL_GL_MakeCurrent(window, context);
    IMGUI_CHECKVERSION();
    ImGuiContext *imgui = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsClassic();
    ImGui::GetStyle().FramePadding = ImVec2(3, 2);
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL2_Init();

    // The mouse comes from the events, one input event a frame, so that a press and its release
    // are seen in frames of their own whatever the events' source (SDL's own mouse state does
    // not follow events that were pushed).
    std::deque<SDL_Event> input;
    int mouseX = -1, mouseY = -1;
    bool mouseDown = false, quit = false, running = true;
    Uint32 id = SDL_GetWindowID(window);
    while (running) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) {
                quit = true;
                running = false;
            } else if (ev.type == SDL_WINDOWEVENT && ev.window.windowID == id &&
                       ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                running = false;
            } else if ((ev.type == SDL_MOUSEMOTION && ev.motion.windowID == id) ||
                       ((ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) && ev.button.windowID == id) ||
                       ((ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) && ev.key.windowID == id) ||
                       (ev.type == SDL_TEXTINPUT && ev.text.windowID == id)) {
                input.push_back(ev);
            }
            // Everything else belongs to the windows under the modal one and is dropped.
        }
        if (!running)
            break;
        if (!input.empty()) {
            SDL_Event e = input.front();
            input.pop_front();
            if (e.type == SDL_MOUSEMOTION) {
                mouseX = e.motion.x;
                mouseY = e.motion.y;
            } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
                mouseX = e.button.x;
                mouseY = e.button.y;
                if (e.button.button == SDL_BUTTON_LEFT)
                    mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
            } else {
                ImGui_ImplSDL2_ProcessEvent(&e);
            }
        }
        ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGuiIO &io = ImGui::GetIO();
        io.MousePos = mouseX >= 0 ? ImVec2((float)mouseX, (float)mouseY) : ImVec2(-FLT_MAX, -FLT_MAX);
        io.MouseDown[0] = mouseDown;
        ImGui::NewFrame();
        running = Dlg_Frame(ops);
        ImGui::Render();
        glViewport(0, 0, (int)io.DisplaySize.x, (int)io.DisplaySize.y);
        glClearColor(0.83f, 0.82f, 0.78f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window);
        SDL_Delay(5);
    }

    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(imgui);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    if (prevWindow)
        SDL_GL_MakeCurrent(prevWindow, prevContext);
    if (quit) {
        // The quit belongs to the program: give it back to the main loop.
        SDL_Event ev;
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
    }
}
