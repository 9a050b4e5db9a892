// Library entry: the copy of the host table, the one viewport, and the value types that
// register through the host.
#include "kgui_local.h"
#include <cstring>

namespace kgui {

// Starts and stops the toolkit around one copied host table and one viewport, and wraps host
// services so that the rest of the code can call them without testing optional slots. Startup must
// come first, since allocation, texture and font registration and sound all go through the table.
// A missing optional service yields a fallback such as silence, the untranslated text, a zero
// height or KGUI_NO_HANDLE.
ClientImports kgui_host;
cViewport *kgui_viewport = nullptr;

char *KG_CopyString(const char *text)
{
    return text ? kgui_host.Mem_CopyString(text) : nullptr;
}

void KG_FreeString(char **text)
{
    if (*text)
        kgui_host.Mem_FreeString(text);
    *text = nullptr;
}

// Copies before freeing, so a text may be replaced by itself or by a part of itself.
void KG_ReplaceString(char **text, const char *replacement)
{
    // A null replacement gives a null copy, so the call then simply clears the text.
    char *copy = KG_CopyString(replacement);
    KG_FreeString(text);
    *text = copy;
}

void KG_PlaySound(const char *name)
{
    if (kgui_host.Engine_PlaySound)
        kgui_host.Engine_PlaySound(1.0f, 1.0f, name);
}

const char *KG_Localise(const char *text)
{
    const char *out = kgui_host.LOCAL_Translate ? kgui_host.LOCAL_Translate(text) : text;
    // Falls back a second time when the translator itself answers null, so a non-null text never
    // turns into null.
    return out ? out : text;
}

float KG_TextBoxHeight(const char *text, float width, uint16_t font)
{
    float w = 0, h = 0;
    if (kgui_host.RE_GetTextBoxSize)
        kgui_host.RE_GetTextBoxSize(text, false, width, (int16_t)font, &w, &h);
    return h;
}

int KG_ScreenWidth()
{
    return kgui_viewport ? kgui_viewport->getWidth() : 0;
}

Texture::Texture(const char *name, int flags) : Texture(name, flags, RE_BLEND_ALPHA) {}

Texture::Texture(const char *name, int flags, int blend) : handle(KGUI_NO_HANDLE), blendMode(blend)
{
    int16_t h = kgui_host.RegisterTexture ? kgui_host.RegisterTexture(name, flags) : -1;
    // The host reports failure as a negative number, so -1 becomes KGUI_NO_HANDLE while 5 stays 5.
    handle = h < 0 ? (uint16_t)KGUI_NO_HANDLE : (uint16_t)h;
}

Font::Font(const char *name) : Font(name, false) {}

Font::Font(const char *name, bool shadow_) : handle(KGUI_NO_HANDLE), shadow(shadow_)
{
    int16_t h = kgui_host.RegisterFont ? kgui_host.RegisterFont(name) : -1;
    handle = h < 0 ? (uint16_t)KGUI_NO_HANDLE : (uint16_t)h;
}

cActionSignal::cActionSignal(ActionCallback callback)
{
    setCallback(callback);
}

cActionSignal::~cActionSignal()
{
    if (kgui_viewport)
        kgui_viewport->forgetSignal(this);
}

static bool KG_NoAction(int, int)
{
    return false;
}

ActionCallback cActionSignal::getCallback()
{
    return m_callback;
}

void cActionSignal::setCallback(ActionCallback callback)
{
    // Substitutes a callback that answers false, so emit can call without a null test.
    m_callback = callback ? callback : KG_NoAction;
}

bool cActionSignal::emit(IPanel *, int a, int b)
{
    return m_callback(a, b);
}

} // namespace kgui

using namespace kgui;

extern "C" KGUI_API bool kgui_startup(const ClientImports *host, const ScreenInfo *screen)
{
    // The old viewport goes first because its memory must return to the host table that supplied
    // it. It is gone even if the checks below then fail.
    if (kgui_viewport)
        kgui_shutdown();
    // The size must match exactly, as the whole table is copied by its layout here.
    if (!host || host->size != (int32_t)sizeof(ClientImports))
        return false;
    memcpy(&kgui_host, host, sizeof(ClientImports));
    if (!screen || screen->size != (int32_t)sizeof(ScreenInfo))
        return false;
    // Set before construction: the viewport's own list nodes come from the host.
    cViewport *viewport = new cViewport(*screen);
    if (!viewport)
        return false;
    viewport->setVisible(true);
    kgui_viewport = viewport;
    return true;
}

extern "C" KGUI_API void kgui_shutdown()
{
    if (!kgui_viewport)
        return;
    cViewport *viewport = kgui_viewport;
    // The global stays set during destruction because signal destructors use it to leave the
    // viewport's list. Clearing it earlier would leave entries for deleted signals.
    delete viewport;
    kgui_viewport = nullptr;
}

extern "C" KGUI_API IViewport *kgui_getViewport()
{
    return kgui_viewport;
}
