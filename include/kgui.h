// The GUI toolkit's public face: the three C entry points, the value types and the pure
// interfaces a client library builds its menus from. The client sees only the interfaces;
// the objects behind them belong to kgui.so and are made by the viewport's factories.
#pragma once
#include "clientapi.h"
#include "screeninfo.h"
#include <cstdint>

// Defines the value types and abstract classes through which a client library builds and drives
// menus. After kgui_startup the client fetches the viewport, has it create controls, links them
// through their widgets and panels, and then feeds time through frame and events through input.
// Activations come back through the callback held by an IActionSignal. Colours, textures and fonts
// travel by value, so changing one returned by a getter does nothing until it is set again. The
// order of the virtual functions is part of the binary contract, so the client and kgui.so must be
// built from the same declarations.
#define KGUI_API __attribute__((visibility("default")))

namespace kgui {

// A default Color has alpha 0 as well as black channels, so it differs from Color(0, 0, 0, 255).
// The int constructor wraps and does not clamp: 300 becomes 44 and -1 becomes 255.
struct KGUI_API Color {
    uint8_t r, g, b, a;
    Color() : r(0), g(0), b(0), a(0) {}
    // Keeps the low 8 bits of each value.
    Color(int r_, int g_, int b_, int a_) : r((uint8_t)r_), g((uint8_t)g_), b((uint8_t)b_), a((uint8_t)a_) {}
};

// The highest 16-bit value marks "none", which leaves 0 as a usable handle. It equals
// EDICT_HANDLE_NONE, but EDICT_HANDLE_UNRESOLVED (0xFFFE) would pass isValid, so resolve an
// edict's handle before wrapping it.
enum { KGUI_NO_HANDLE = 0xFFFF };

struct KGUI_API Texture {
    uint16_t handle;
    int blendMode; // re_blendmode_e
    Texture() : handle(KGUI_NO_HANDLE), blendMode(RE_BLEND_ALPHA) {}
    // Not explicit, so a bare handle can be passed where a Texture is expected; it then gets alpha
    // blending.
    Texture(uint16_t h) : handle(h), blendMode(RE_BLEND_ALPHA) {}
    // The second int is a blend mode here but registration flags in the overload that takes a
    // name. Texture(name, RE_BLEND_ALPHA) would compile and pass the blend mode as flags; use the
    // three-argument form to give both.
    Texture(uint16_t h, int blend) : handle(h), blendMode(blend) {}
    // Register through the host table of the running toolkit.
    Texture(const char *name, int flags);
    Texture(const char *name, int flags, int blend);
    // Swaps the handle and keeps blendMode, whereas assigning a new Texture(h) would reset the
    // blend mode to alpha.
    void assignHandle(uint16_t h) { handle = h; }
    bool isValid() const { return handle != KGUI_NO_HANDLE; }
};

struct KGUI_API Font {
    uint16_t handle;
    bool shadow;
    Font() : handle(KGUI_NO_HANDLE), shadow(false) {}
    Font(uint16_t h, bool shadow_) : handle(h), shadow(shadow_) {}
    // Not explicit, so setFont("name") compiles and constructs a Font from the name on each call.
    // Keep a Font object when the same one is used repeatedly.
    Font(const char *name);
    Font(const char *name, bool shadow);
    bool isValid() const { return handle != KGUI_NO_HANDLE; }
};

// An action callback receives the activating key and 0 (a list box passes its selected
// item instead) and returns whether it consumed the input.
typedef bool (*ActionCallback)(int a, int b);

struct IWidget;
struct IPanel;
struct IBorder;
struct IListBox;

// The tree node behind each control, which handles parenting, visibility, drawing and updating.
// None of the interfaces declares a virtual destructor or a release call, so a client must not
// delete the pointers it receives.
struct KGUI_API IWidget {
    virtual IWidget *getParent() = 0;
    virtual void setParent(IWidget *parent) = 0;
    virtual bool isVisible() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void drawForeground() = 0;
    virtual void drawBackground() = 0;
    virtual void update(float dt) = 0;
};

struct KGUI_API IActionSignal {
    virtual ActionCallback getCallback() = 0;
    virtual void setCallback(ActionCallback callback) = 0;
    // ActionCallback has room only for a and b, not for the sender. A client that must know which
    // control fired needs a callback of its own for that control, or state kept elsewhere.
    virtual bool emit(IPanel *sender, int a, int b) = 0;
};

struct KGUI_API IPanel {
    virtual IWidget *getWidget() = 0;
    virtual int getWidth() = 0;
    virtual void setWidth(int width) = 0;
    virtual int getHeight() = 0;
    virtual void setHeight(int height) = 0;
    virtual int getX() = 0;
    virtual void setX(int x) = 0;
    virtual int getY() = 0;
    virtual void setY(int y) = 0;
    // The absolute position can be read but not set; move a panel through setX and setY.
    virtual int getAbsoluteX() = 0;
    virtual int getAbsoluteY() = 0;
    virtual Color getColor() = 0;
    virtual void setColor(Color color) = 0;
    virtual Color getSecondColor() = 0;
    virtual void setSecondColor(Color color) = 0;
    virtual IBorder *getBorder() = 0;
    virtual void setBorder(IBorder *border) = 0;
    virtual uint8_t getCornerStyle() = 0;
    virtual void setCornerStyle(uint8_t style) = 0;
    virtual float getAbsoluteAlpha() = 0;
    // There is no setter for alpha on its own: request a change through fadeIn and fadeOut, with
    // the pace given by setFadeSpeed.
    virtual float getAlpha() = 0;
    virtual float getFadeSpeed() = 0;
    virtual void setFadeSpeed(float speed) = 0;
    // A separate query from IWidget::isVisible; the panel has fading calls, the widget a plain
    // visibility switch.
    virtual bool isShown() = 0;
    virtual Texture getTexture() = 0;
    virtual void setTexture(Texture texture) = 0;
    virtual void fadeIn() = 0;
    virtual void fadeOut() = 0;
    virtual bool addAction(IActionSignal *signal) = 0;
    virtual bool removeAction(IActionSignal *signal) = 0;
    virtual void setTexCoordScale(float u, float v) = 0;
    virtual void setTexCoordOffset(float u, float v) = 0;
};

// createBorder takes no position or size, so a border depends on a panel for its place. The link
// can be named from both ends, here with setPanel and on the panel with setBorder.
struct KGUI_API IBorder {
    virtual Color getColor() = 0;
    virtual void setColor(Color color) = 0;
    virtual IPanel *getPanel() = 0;
    virtual void setPanel(IPanel *panel) = 0;
    virtual void draw() = 0;
};

// Direction and step are given to createScrollBar and have no setters here, so changing either
// means creating another bar.
struct KGUI_API IScrollBar {
    virtual IWidget *getWidget() = 0;
    virtual IPanel *getPanel() = 0;
    virtual IPanel *getTarget() = 0;
    virtual void setTarget(IPanel *target) = 0;
    virtual Texture getButtonTexture() = 0;
    virtual void setButtonTexture(Texture texture) = 0;
    virtual Texture getThumbTexture() = 0;
    virtual void setThumbTexture(Texture texture) = 0;
    virtual Texture getButtonHighlightTexture() = 0;
    virtual void setButtonHighlightTexture(Texture texture) = 0;
    virtual Texture getThumbHighlightTexture() = 0;
    virtual void setThumbHighlightTexture(Texture texture) = 0;
    virtual Color getArrowColor() = 0;
    virtual void setArrowColor(Color color) = 0;
    virtual Color getArrowHoverColor() = 0;
    virtual void setArrowHoverColor(Color color) = 0;
    virtual float getThumbSize() = 0;
    virtual void setThumbSize(float size) = 0;
    virtual float getPosition() = 0;
    virtual void setPosition(float position) = 0;
};

// Pages are added and removed as panels but chosen by number. The interface offers no page count
// and no lookup from panel to number, so the client has to keep track of them itself.
struct KGUI_API IPageControl {
    virtual IWidget *getWidget() = 0;
    virtual IPanel *getPanel() = 0;
    virtual int getPage() = 0;
    virtual void setPage(int page) = 0;
    virtual int getTransition() = 0;
    virtual void setTransition(int transition) = 0;
    virtual void addPage(IPanel *page) = 0;
    virtual void removePage(IPanel *page) = 0;
};

struct KGUI_API ILabel {
    virtual IWidget *getWidget() = 0;
    virtual IPanel *getPanel() = 0;
    virtual const char *getText() = 0;
    virtual void setText(const char *text) = 0;
    virtual Font getFont() = 0;
    virtual void setFont(Font font) = 0;
    virtual Color getTextColor() = 0;
    virtual void setTextColor(Color color) = 0;
    virtual int getTextLayout() = 0;
    virtual void setTextLayout(int layout) = 0;
    virtual int getVerticalAlign() = 0;
    virtual void setVerticalAlign(int align) = 0;
    virtual float getTypingSpeed() = 0;
    virtual void setTypingSpeed(float speed) = 0;
    virtual int getMargin() = 0;
    virtual void setMargin(int margin) = 0;
};

// A button has no text or action functions of its own. Text, font and normal text colour are set
// on getLabel(), and a click handler is attached with getPanel()->addAction() and a signal from
// createActionSignal.
struct KGUI_API IButton {
    virtual IWidget *getWidget() = 0;
    virtual IPanel *getPanel() = 0;
    virtual ILabel *getLabel() = 0;
    virtual Texture getHighlightTexture() = 0;
    virtual void setHighlightTexture(Texture texture) = 0;
    virtual bool isHighlighted() = 0;
    virtual void setHighlighted(bool highlighted) = 0;
    virtual Color getHighlightTextColor() = 0;
    virtual void setHighlightTextColor(Color color) = 0;
};

// Items are selected by number but removed by text. If two items share a text, removeItem and
// setItemMarkedByText give the caller no way to say which is meant, so keep the texts distinct.
struct KGUI_API IListBox {
    virtual IWidget *getWidget() = 0;
    virtual IPanel *getPanel() = 0;
    virtual float getItemHeight() = 0;
    virtual void setItemHeight(float height) = 0;
    virtual int getSelected() = 0;
    virtual void setSelected(int n) = 0;
    virtual Font getFont() = 0;
    virtual void setFont(Font font) = 0;
    virtual Color getTextColor() = 0;
    virtual void setTextColor(Color color) = 0;
    virtual Color getHoverColor() = 0;
    virtual void setHoverColor(Color color) = 0;
    virtual Color getMarkedColor() = 0;
    virtual void setMarkedColor(Color color) = 0;
    virtual Color getMarkedSelectedColor() = 0;
    virtual void setMarkedSelectedColor(Color color) = 0;
    virtual Color getSelectedTextColor() = 0;
    virtual void setSelectedTextColor(Color color) = 0;
    virtual int getTextLayout() = 0;
    virtual void setTextLayout(int layout) = 0;
    virtual IScrollBar *getScrollBar() = 0;
    virtual void setScrollBar(IScrollBar *bar) = 0;
    virtual int getMargin() = 0;
    virtual void setMargin(int margin) = 0;
    virtual void clear() = 0;
    virtual void addItem(const char *text) = 0;
    virtual void removeItem(const char *text) = 0;
    virtual void setItemMarked(int position, bool marked) = 0;
    virtual void setItemMarkedByText(const char *text, bool marked) = 0;
};

// Edits settings as rows named by their text, and hands the outcome over as command text. Add the
// rows first, then call load; after editing, call buildCommandText before getCommandText, because
// building returns nothing and the text is fetched separately.
struct KGUI_API IConfigListBox {
    virtual IWidget *getWidget() = 0;
    virtual IPanel *getPanel() = 0;
    virtual IListBox *getListBox() = 0;
    virtual Texture getThumbTexture() = 0;
    virtual void setThumbTexture(Texture texture) = 0;
    virtual Texture getThumbHighlightTexture() = 0;
    virtual void setThumbHighlightTexture(Texture texture) = 0;
    virtual Texture getTrackTexture() = 0;
    virtual void setTrackTexture(Texture texture) = 0;
    virtual float getStep() = 0;
    virtual void setStep(float step) = 0;
    virtual float getSliderWidth() = 0;
    virtual void setSliderWidth(float width) = 0;
    virtual float getThumbWidth() = 0;
    virtual void setThumbWidth(float width) = 0;
    virtual Color getSeparatorColor() = 0;
    virtual void setSeparatorColor(Color color) = 0;
    virtual const char *getCommandText() = 0;
    virtual bool needsRestart() = 0;
    virtual int addItemState(const char *text, const char *name) = 0;
    virtual int findItemState(const char *text, const char *name) = 0;
    // state is the number returned by addItemState or findItemState for the same text. Call this
    // once per variable, so that a single choice can cover several variables.
    virtual int addItemStateVariable(const char *text, int state, const char *variable, const char *value) = 0;
    virtual void addItemScroll(const char *text, const char *variable, float minimum, float maximum,
                               bool integer) = 0;
    virtual void addItemSeparator(const char *text) = 0;
    virtual void clearItem(const char *text) = 0;
    virtual void setItemDimmed(const char *text, bool dimmed) = 0;
    virtual void load() = 0;
    virtual void buildCommandText() = 0;
};

// Follows the same sequence as IConfigListBox: add rows, load, then build the command text before
// fetching it. Fonts, colours and item height are set on getListBox().
struct KGUI_API IBindListBox {
    virtual IWidget *getWidget() = 0;
    virtual IPanel *getPanel() = 0;
    virtual IListBox *getListBox() = 0;
    virtual Color getSeparatorColor() = 0;
    virtual void setSeparatorColor(Color color) = 0;
    virtual Color getCaptureColor() = 0;
    virtual void setCaptureColor(Color color) = 0;
    virtual const char *getCommandText() = 0;
    virtual void addItemBind(const char *text, const char *command) = 0;
    virtual void addItemSeparator(const char *text) = 0;
    virtual void load() = 0;
    virtual void buildCommandText() = 0;
};

// The factories take geometry but no parent, so nesting a control is a separate step: call
// setParent on its getWidget() with the widget of the intended container.
struct KGUI_API IViewport {
    virtual IWidget *getWidget() = 0;
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual float getTime() = 0;
    virtual void frame(float time, float dt) = 0;
    virtual bool input(int x, int y, bool down, int key) = 0;
    virtual IPanel *createPanel(int x, int y, int width, int height) = 0;
    virtual IBorder *createBorder() = 0;
    virtual IScrollBar *createScrollBar(bool vertical, float step, int x, int y, int width, int height) = 0;
    virtual IPageControl *createPageControl(int x, int y, int width, int height) = 0;
    // The signal does nothing for a panel until it is passed to that panel's addAction.
    virtual IActionSignal *createActionSignal(ActionCallback callback) = 0;
    virtual IButton *createButton(int x, int y, int width, int height) = 0;
    virtual ILabel *createLabel(int x, int y, int width, int height) = 0;
    virtual IListBox *createListBox(float itemHeight, int x, int y, int width, int height) = 0;
    virtual IConfigListBox *createConfigListBox(float itemHeight, int x, int y, int width, int height) = 0;
    virtual IBindListBox *createBindListBox(float itemHeight, int x, int y, int width, int height) = 0;
};

} // namespace kgui

extern "C" {
// C linkage keeps the symbol names unmangled, so they can be looked up by plain string. Start the
// toolkit before constructing a Texture from a name: that constructor needs the running toolkit's
// host table, so such an object must not be a global initialised at load time.
KGUI_API bool kgui_startup(const ClientImports *host, const ScreenInfo *screen);
KGUI_API void kgui_shutdown();
KGUI_API kgui::IViewport *kgui_getViewport();
}

// Pointer types for the three entry points when they are looked up by name. The cast from a
// looked-up address is unchecked, so change a typedef together with its prototype above.
typedef bool (*kgui_startupFn)(const ClientImports *host, const ScreenInfo *screen);
typedef void (*kgui_shutdownFn)();
typedef kgui::IViewport *(*kgui_getViewportFn)();
