// Windows drawn with Dear ImGui over SDL and OpenGL 2, each with its own GL and
// ImGui contexts. Every entry saves what was current and puts it back, so the
// renderer never finds another context current.
#include "sys_uiwindow.h"
#include "platform.h"
#include <SDL.h>
#include <SDL_opengl.h>
#include <cstring>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_sdl.h>
#include <vector>

// Keeps a small table of ImGui windows, each with its own SDL window, GL context and ImGui
// context, and runs their input, drawing and closing. SysUi_DispatchEvent finds the window an
// event belongs to, stores its mouse and close state and marks it dirty; SysUi_RedrawDue later
// draws the shown windows that are dirty or due. SysUi_Draw builds a frame around the caller's
// draw callback. Work on a window's contexts is bracketed by SysUi_Enter and SysUi_Leave, which
// must be paired, or the caller would go on with the wrong GL context.
enum {
    SYSUI_MAX_WINDOWS = 8,
    // Redrawn this often without input: the console's blinking error label and
    // new output.
    SYSUI_REDRAW_MS = 200,
};

// Created by SysUi_Open and freed by SysUi_Close, which also releases both contexts and the
// textures. The user pointer is only passed on to the callback and is never freed here.
struct SysUiWindow {
    SDL_Window *window;
    SDL_GLContext context;
    ImGuiContext *imgui;
    SysUiDrawFn draw;
    void *user;
    // The size asked for at opening. SysUi_ReadPixels accepts only this size.
    int width, height;
    bool shown;
    bool dirty;
    // Stays set until SysUi_TakeCloseRequest collects it; the window is not closed by itself.
    bool closeRequested;
    int32_t lastDraw;
    // The mouse as its events told it: the ImGui back end reads SDL's mouse
    // state, which injected events do not move, so the frame takes these instead.
    bool mouseSeen;
    float mouseX, mouseY;
    bool mouseDown[3];
    // Set by a press and cleared by the next frame, so a click shorter than the time between two
    // frames is still seen.
    bool mousePressed[3];
    std::vector<GLuint> textures;
};

static SysUiWindow *sysUiWindows[SYSUI_MAX_WINDOWS];

struct SysUiSaved {
    SDL_Window *window;
    SDL_GLContext context;
    ImGuiContext *imgui;
};

static SysUiSaved SysUi_Enter(SysUiWindow *w)
{
    SysUiSaved saved = {SDL_GL_GetCurrentWindow(), SDL_GL_GetCurrentContext(), ImGui::GetCurrentContext()};
    if (w->context)
        SDL_GL_MakeCurrent(w->window, w->context);
    ImGui::SetCurrentContext(w->imgui);
    return saved;
}

// When closing is given, its contexts are about to go or already gone. If they were the ones
// saved, nothing is made current instead of restoring a dead context.
static void SysUi_Leave(const SysUiSaved &saved, const SysUiWindow *closing = nullptr)
{
    ImGui::SetCurrentContext(closing && saved.imgui == closing->imgui ? nullptr : saved.imgui);
    if (saved.context && !(closing && saved.context == closing->context))
        SDL_GL_MakeCurrent(saved.window, saved.context);
    else
        SDL_GL_MakeCurrent(nullptr, nullptr);
}

bool SysUi_Available()
{
    // Starting the video may find that there is no display, which is batch mode.
    return !Sys_IsBatchMode() && Sys_InitVideo() && !Sys_IsBatchMode();
}

// Returns null in batch mode, without a display, with all slots taken or when SDL cannot create
// the window or its context. The caller owns the result and ends it with SysUi_Close.
SysUiWindow *SysUi_Open(const char *title, int x, int y, int width, int height, unsigned flags, SysUiDrawFn draw,
                        void *user)
{
    if (!SysUi_Available())
        return nullptr;
    int slot = 0;
    while (slot < SYSUI_MAX_WINDOWS && sysUiWindows[slot])
        slot++;
    if (slot == SYSUI_MAX_WINDOWS)
        return nullptr;

    Uint32 sdlFlags = SDL_WINDOW_OPENGL | ((flags & SYSUI_HIDDEN) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (flags & SYSUI_POPUP)
        sdlFlags |= SDL_WINDOW_BORDERLESS;
    if (flags & SYSUI_TOPMOST)
        sdlFlags |= SDL_WINDOW_ALWAYS_ON_TOP;

    // Saved by hand, as there is no window yet for SysUi_Enter to switch to.
    SysUiSaved saved = {SDL_GL_GetCurrentWindow(), SDL_GL_GetCurrentContext(), ImGui::GetCurrentContext()};
    // Our contexts share nothing with the renderer's, whatever it asked for last.
    int share = 0;
    SDL_GL_GetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, &share);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SysUiWindow *w = new SysUiWindow();
    w->window = SDL_CreateWindow(title, x, y, width, height, sdlFlags);
    w->context = w->window ? SDL_GL_CreateContext(w->window) : nullptr;
    // Put back before the failure check, so both ways out leave the renderer's setting as it was.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share);
    if (!w->context) {
        if (w->window)
            SDL_DestroyWindow(w->window);
        delete w;
        SysUi_Leave(saved);
        return nullptr;
    }
    // Applies to the context just created and now current. Swaps then do not wait for the
    // display's refresh, which would hold up the caller on every redraw.
    SDL_GL_SetSwapInterval(0);
    w->imgui = ImGui::CreateContext();
    // CreateContext leaves an already current ImGui context in place, so the new one must be
    // selected before its settings and back ends are set up.
    ImGui::SetCurrentContext(w->imgui);
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(w->window, w->context);
    ImGui_ImplOpenGL2_Init();
    w->draw = draw;
    w->user = user;
    w->width = width;
    w->height = height;
    w->shown = !(flags & SYSUI_HIDDEN);
    w->dirty = true;
    // Entered last, so event dispatch and redraws cannot find a half-built window.
    sysUiWindows[slot] = w;
    SysUi_Leave(saved);
    return w;
}

// Must not be called from the window's own draw callback, because SysUi_Draw goes on using the
// window after the callback returns.
void SysUi_Close(SysUiWindow *w)
{
    if (!w)
        return;
    for (SysUiWindow *&slot : sysUiWindows)
        if (slot == w)
            slot = nullptr;
    SysUiSaved saved = SysUi_Enter(w);
    if (!w->textures.empty())
        glDeleteTextures((GLsizei)w->textures.size(), w->textures.data());
    // The back ends shut down while both contexts still exist and are current; the ImGui context
    // goes after them.
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(w->imgui);
    // Has to come before the delete, since it compares the saved contexts with those in w, and
    // before the GL context is destroyed, so that it is no longer current.
    SysUi_Leave(saved, w);
    SDL_GL_DeleteContext(w->context);
    SDL_DestroyWindow(w->window);
    delete w;
}

void SysUi_SetUser(SysUiWindow *w, void *user)
{
    if (w) {
        w->user = user;
        w->dirty = true;
    }
}

uint32_t SysUi_WindowId(const SysUiWindow *w)
{
    return w ? SDL_GetWindowID(w->window) : 0;
}

// Level 0 hides, 1 shows, restores and raises, and any other level minimises. A minimised window
// still counts as shown and keeps being redrawn.
void SysUi_Show(SysUiWindow *w, int level)
{
    if (!w)
        return;
    if (level == 0) {
        SDL_HideWindow(w->window);
    } else if (level == 1) {
        SDL_ShowWindow(w->window);
        SDL_RestoreWindow(w->window);
        SDL_RaiseWindow(w->window);
    } else {
        SDL_ShowWindow(w->window);
        SDL_MinimizeWindow(w->window);
    }
    w->shown = level != 0;
    w->dirty = true;
}

bool SysUi_IsShown(const SysUiWindow *w)
{
    return w && w->shown;
}

// The result is the GL texture name cast to a pointer, the form the OpenGL 2 back end takes as a
// texture id. It is valid only in this window, as the contexts share nothing. GL copies the
// pixels, so rgba may be freed afterwards.
void *SysUi_AddPicture(SysUiWindow *w, int width, int height, const uint8_t *rgba)
{
    if (!w || !rgba || width <= 0 || height <= 0)
        return nullptr;
    SysUiSaved saved = SysUi_Enter(w);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and none are uploaded; without this line the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    w->textures.push_back(texture);
    SysUi_Leave(saved);
    return (void *)(uintptr_t)texture;
}

void SysUi_Invalidate(SysUiWindow *w)
{
    if (w)
        w->dirty = true;
}

bool SysUi_TakeCloseRequest(SysUiWindow *w)
{
    if (!w || !w->closeRequested)
        return false;
    w->closeRequested = false;
    return true;
}

// When capture is set it must hold width * height * 4 bytes of the window's opening size.
static void SysUi_Draw(SysUiWindow *w, uint8_t *capture)
{
    SysUiSaved saved = SysUi_Enter(w);
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO &io = ImGui::GetIO();
    // Must stand between the SDL back end, which writes its own mouse state, and ImGui::NewFrame,
    // which reads the result.
    if (w->mouseSeen) {
        io.MousePos = ImVec2(w->mouseX, w->mouseY);
        for (int i = 0; i < 3; i++) {
            // If press and release both arrive between two frames, mouseDown is already false but
            // mousePressed makes this frame see the button down. The next frame sees it up, which
            // completes the click.
            io.MouseDown[i] = w->mouseDown[i] || w->mousePressed[i];
            w->mousePressed[i] = false;
        }
    }
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("##client", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    // Begin has already used the three styles; popping them here keeps them from windows the
    // callback opens.
    ImGui::PopStyleVar(3);
    if (w->draw)
        w->draw(w, w->user);
    ImGui::End();
    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w->window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    if (capture) {
        // Read before the swap: the back buffer is undefined afterwards.
        std::vector<uint8_t> rows((size_t)w->width * w->height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w->width, w->height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        size_t stride = (size_t)w->width * 4;
        // GL returns the bottom row first and the caller gets the top row first: with height 3,
        // output row 0 is read row 2.
        for (int y = 0; y < w->height; y++)
            memcpy(capture + stride * y, rows.data() + stride * (w->height - 1 - y), stride);
    }
    SDL_GL_SwapWindow(w->window);
    // Cleared after the callback, so a SysUi_Invalidate made while drawing does not ask for
    // another frame.
    w->dirty = false;
    w->lastDraw = Sys_Milliseconds();
    SysUi_Leave(saved);
}

void SysUi_Redraw(SysUiWindow *w)
{
    if (w)
        SysUi_Draw(w, nullptr);
}

bool SysUi_ReadPixels(SysUiWindow *w, uint8_t *rgba, int width, int height)
{
    if (!w || width != w->width || height != w->height)
        return false;
    SysUi_Draw(w, rgba);
    return true;
}

static SysUiWindow *SysUi_FindWindow(uint32_t id)
{
    for (SysUiWindow *w : sysUiWindows)
        if (w && SDL_GetWindowID(w->window) == id)
            return w;
    return nullptr;
}

// Id 0 means no window and is never owned.
bool SysUi_OwnsWindow(uint32_t id)
{
    return id && SysUi_FindWindow(id);
}

static uint32_t SysUi_EventWindow(const SDL_Event &e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

// True means the event belonged to a UI window and the pump must not translate it for the engine.
// Events without a window id give false.
bool SysUi_DispatchEvent(const SDL_Event *event)
{
    uint32_t id = SysUi_EventWindow(*event);
    SysUiWindow *w = id ? SysUi_FindWindow(id) : nullptr;
    if (!w)
        return false;
    // Only the ImGui context is switched; no GL call is made here, so the renderer's context can
    // stay current.
    ImGuiContext *previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(w->imgui);
    ImGui_ImplSDL2_ProcessEvent(event);
    ImGui::SetCurrentContext(previous);
    switch (event->type) {
    case SDL_MOUSEMOTION:
        w->mouseSeen = true;
        w->mouseX = (float)event->motion.x;
        w->mouseY = (float)event->motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Other buttons give -1: they still move the stored position but set no button state.
        int button = event->button.button == SDL_BUTTON_LEFT     ? 0
                     : event->button.button == SDL_BUTTON_RIGHT  ? 1
                     : event->button.button == SDL_BUTTON_MIDDLE ? 2
                                                                 : -1;
        w->mouseSeen = true;
        w->mouseX = (float)event->button.x;
        w->mouseY = (float)event->button.y;
        if (button >= 0) {
            bool down = event->type == SDL_MOUSEBUTTONDOWN;
            w->mouseDown[button] = down;
            if (down)
                w->mousePressed[button] = true;
        }
        break;
    }
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_CLOSE)
            w->closeRequested = true;
        break;
    default: break;
    }
    w->dirty = true;
    return true;
}

// A hidden window is skipped but stays dirty, so it is drawn at the first call after it is shown.
// The timed redraw counts from the last draw, whatever caused it.
void SysUi_RedrawDue()
{
    int32_t now = Sys_Milliseconds();
    for (SysUiWindow *w : sysUiWindows)
        if (w && w->shown && (w->dirty || now - w->lastDraw >= SYSUI_REDRAW_MS))
            SysUi_Draw(w, nullptr);
}
