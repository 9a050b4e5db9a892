// The toolkit's own declarations: the host table copy, the host-allocated list, the 2D
// helpers and the classes behind the public interfaces.
#pragma once
#include "cvar.h"
#include "kgui.h"
#include <cstddef>
#include <new>

namespace kgui {

// Defines the memory, list and widget classes behind the public interfaces, all built on the
// copied host table. Objects made with new and list nodes both draw on the host allocator, so the
// table must be filled before anything is created and stay valid until the last object is gone.
// Widgets form a tree through parent and child pointers, and cPanel adds geometry, fading, actions
// and input handlers that labels, buttons, scroll bars and page controls refine. The viewport sits
// beside the panels as a widget of its own: it makes objects, hands out tab indices and keeps flat
// lists that objects must leave before their memory goes.
extern ClientImports kgui_host;
class cViewport;
// Set while a viewport is installed and null otherwise. Destructors may run after the viewport is
// gone, so code that reaches it from there has to test the pointer first.
extern cViewport *kgui_viewport;

// Every object of the toolkit lives in host memory, so the host's accounting sees all of it.
// A null from the host makes the new expression yield null without running the constructor.
struct cHeapObject {
    // The noexcept matters: it makes the new expression test the result for null. Without it the
    // constructor would run on a null pointer when the host has no memory left.
    static void *operator new(size_t size) noexcept { return kgui_host.Mem_Alloc((unsigned)size); }
    static void operator delete(void *ptr) noexcept
    {
        if (ptr)
            kgui_host.Mem_Free(ptr);
    }
};

// An ordered list whose nodes come from the host's memory services.
template <typename T> struct cList {
    // Nodes are raw host memory and no constructor or destructor of T is run on them. The list
    // therefore suits pointers and other plain values, not types that manage resources.
    struct Node {
        T value;
        Node *next, *prev;
    };
    // Kept in step by append and unlink alone. An empty list has count 0 and both ends null.
    int count = 0;
    Node *head = nullptr, *tail = nullptr;

    // Frees the nodes through the host table, so that table must still be usable when an object
    // holding a list is destroyed.
    ~cList() { clear(); }
    // Walks from the head and compares with ==, so the first match wins and the cost grows with
    // the length of the list.
    Node *find(T v) const
    {
        for (Node *n = head; n; n = n->next)
            if (n->value == v)
                return n;
        return nullptr;
    }
    bool contains(T v) const { return find(v) != nullptr; }
    // Adds at the tail and keeps insertion order. Duplicates are accepted, so a caller that wants
    // unique entries asks contains first. When the host gives no memory the list stays unchanged
    // and the result is false.
    bool append(T v)
    {
        Node *n = (Node *)kgui_host.Mem_Alloc((unsigned)sizeof(Node));
        if (!n)
            return false;
        n->value = v;
        n->next = nullptr;
        n->prev = tail;
        if (tail)
            tail->next = n;
        else
            head = n;
        tail = n;
        count++;
        return true;
    }
    // Takes a node of this list out and frees it, so a loop must read n->next before calling this.
    // For A, B, C, unlinking B sets A's next to C and C's prev to A and leaves count at 2; at
    // either end, head or tail moves instead.
    void unlink(Node *n)
    {
        if (n->prev)
            n->prev->next = n->next;
        else
            head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            tail = n->prev;
        count--;
        kgui_host.Mem_Free(n);
    }
    // Drops the first match only; a value appended twice is still contained after one call. The
    // value itself is not deleted.
    bool remove(T v)
    {
        Node *n = find(v);
        if (!n)
            return false;
        unlink(n);
        return true;
    }
    // Counts from zero along the links. With three nodes, index 2 gives the tail, while index 3
    // runs off the end and gives null, as a negative index does at once.
    Node *nodeAt(int index) const
    {
        if (index < 0)
            return nullptr;
        Node *n = head;
        for (int i = 0; n && i < index; i++)
            n = n->next;
        return n;
    }
    // Each unlink moves head on to the next node, so the loop ends with both ends null and count
    // 0. Pointers held as values are not deleted; whoever owns the objects must do that
    // separately.
    void clear()
    {
        while (head)
            unlink(head);
    }
};

// Host services with the library's own defaults when a slot is empty.
char *KG_CopyString(const char *text);
// Takes the address of the pointer so that it can be set to null, which makes a second call on the
// same variable harmless.
void KG_FreeString(char **text);
void KG_ReplaceString(char **text, const char *replacement);
void KG_PlaySound(const char *name);
const char *KG_Localise(const char *text);
float KG_TextBoxHeight(const char *text, float width, uint16_t font);
int KG_ScreenWidth();

// 2D helpers: whole pixels, (x1, y1) inclusive to (x2, y2) exclusive.
void setDrawColor(const Color &c, float alpha);
void setBlendMode(int mode);
void fillRect(int x1, int y1, int x2, int y2);
void drawFrame(int x1, int y1, int x2, int y2);
void drawPic(uint16_t handle, int x1, int y1, int x2, int y2);
void drawPic(const Texture &t, int x1, int y1, int x2, int y2);
void drawSubPic(const Texture &t, int x1, int y1, int x2, int y2, const float scale[2], const float offset[2]);
void fillCutRect(int c, int x1, int y1, int x2, int y2);
void drawCutFrame(int c, int x1, int y1, int x2, int y2);
void drawPicCut(const Texture &t, int c, int x1, int y1, int x2, int y2);
void drawSubPicCut(const Texture &t, int c, int x1, int y1, int x2, int y2, const float scale[2],
                   const float offset[2]);
// Takes a corner and a size, unlike fillRect and drawFrame, which take two corners. Passing x2 and
// y2 here would test too large an area for any rectangle that does not start at zero.
bool isPointInRect(int x, int y, int width, int height, int px, int py);
void drawText(const Font &f, float x, float y, float width, const char *text, int layout, int limit);

class cPanel;

// Wraps one callback with two integer arguments. The destructor takes the signal off the
// viewport's list, so a deleted signal leaves no dangling entry there.
class cActionSignal : public IActionSignal, public cHeapObject {
public:
    explicit cActionSignal(ActionCallback callback);
    ActionCallback getCallback() override;
    void setCallback(ActionCallback callback) override;
    bool emit(IPanel *sender, int a, int b) override;
    virtual ~cActionSignal();

private:
    // Not null once the constructor has run, because construction and later changes both go
    // through setCallback. emit relies on this and calls it without a test.
    ActionCallback m_callback;
};

class cWidget : public IWidget, public cHeapObject {
public:
    cWidget();
    IWidget *getParent() override;
    void setParent(IWidget *parent) override;
    bool isVisible() override;
    void setVisible(bool visible) override;
    void drawForeground() override;
    void drawBackground() override;
    void update(float dt) override;
    virtual ~cWidget();

    // Downcast without run-time type information: a plain widget answers null and cPanel answers
    // itself. Code walking parents or children can use it to reach panel members, but must handle
    // null.
    virtual cPanel *asPanel() { return nullptr; }
    bool isVisibleInTree();
    cWidget *parentWidget() { return m_parent; }

protected:
    bool m_visible = false;
    cWidget *m_parent = nullptr;
    // Holds plain pointers. When this member is destroyed it frees its nodes, not the child
    // widgets they point to.
    cList<cWidget *> m_children;
};

// Joins the widget tree node with the public panel interface. These are two separate base
// subobjects, so a cWidget pointer and an IPanel pointer to one panel can differ in address;
// convert through the class, never by reinterpreting the pointer.
class cPanel : public cWidget, public IPanel {
public:
    cPanel(int x, int y, int width, int height);
    ~cPanel() override;

    cPanel *asPanel() override { return this; }
    void setVisible(bool visible) override;
    void update(float dt) override;
    void drawBackground() override;
    void drawForeground() override;

    IWidget *getWidget() override;
    int getWidth() override { return m_width; }
    // The geometry, colour, fade speed and texture setters only store the value, without range
    // checks or notice to parent or children.
    void setWidth(int width) override { m_width = width; }
    int getHeight() override { return m_height; }
    void setHeight(int height) override { m_height = height; }
    int getX() override { return m_x; }
    void setX(int x) override { m_x = x; }
    int getY() override { return m_y; }
    void setY(int y) override { m_y = y; }
    int getAbsoluteX() override;
    int getAbsoluteY() override;
    Color getColor() override { return m_color; }
    void setColor(Color color) override { m_color = color; }
    Color getSecondColor() override { return m_secondColor; }
    void setSecondColor(Color color) override { m_secondColor = color; }
    IBorder *getBorder() override;
    void setBorder(IBorder *border) override;
    uint8_t getCornerStyle() override { return m_cornerStyle; }
    // Clamps to the range 0 to 2, so a style of 7 is stored as 2. Negative numbers cannot arrive,
    // since the parameter is unsigned.
    void setCornerStyle(uint8_t style) override { m_cornerStyle = style > 2 ? 2 : style; }
    float getAbsoluteAlpha() override;
    float getAlpha() override { return m_alpha; }
    float getFadeSpeed() override { return m_fadeSpeed; }
    void setFadeSpeed(float speed) override { m_fadeSpeed = speed; }
    // Follows the direction of the fade, not what is still on screen: a panel fading in already
    // counts as shown, while one fading out no longer does even if its alpha is above zero.
    bool isShown() override { return m_state == STATE_SHOWN || m_state == STATE_FADING_IN; }
    Texture getTexture() override { return m_texture; }
    void setTexture(Texture texture) override { m_texture = texture; }
    void fadeIn() override;
    void fadeOut() override;
    bool addAction(IActionSignal *signal) override;
    bool removeAction(IActionSignal *signal) override;
    void setTexCoordScale(float u, float v) override;
    void setTexCoordOffset(float u, float v) override;

    // Input routing; the viewport and attached scroll bars call these.
    virtual bool fireActions(int key);
    virtual bool isShownInTree();
    // The default handlers do nothing and those with a result answer false, so a subclass
    // overrides just the events it needs. cButton takes enter and leave, for example, and
    // cScrollBar also takes presses, movement and keys.
    virtual void onMouse1Down(int x, int y) {}
    virtual void onMouse1Up(int x, int y) {}
    virtual void onMouse2Down(int x, int y) {}
    virtual void onMouse2Up(int x, int y) {}
    virtual void onMouse1Click() {}
    virtual void onMouse2Click() {}
    virtual void onMouseEnter() {}
    virtual void onMouseLeave() {}
    virtual bool onCancel() { return false; }
    virtual void onScroll(float position) {}
    virtual void onMouseMove(int x, int y) {}
    virtual bool onKey(int key) { return false; }
    virtual bool emitAction(IActionSignal *signal, int key);

    enum { STATE_HIDDEN, STATE_SHOWN, STATE_FADING_IN, STATE_FADING_OUT };

    // These have no initialiser here, so the constructor has to set all four before anything reads
    // the geometry.
    int m_width, m_height, m_x, m_y;
    Color m_color, m_secondColor;
    IBorder *m_border = nullptr;
    uint8_t m_cornerStyle = 0;
    float m_alpha = 0;
    float m_fadeSpeed = 1.0f;
    Texture m_texture;
    cList<IActionSignal *> m_actions;
    // isShown is derived from this state, not from m_visible or m_alpha, so code that changes one
    // of the three must keep the others in agreement.
    int m_state = STATE_HIDDEN;
    bool m_hover = false;
    // Starts at -1, below the indices the viewport hands out from 0 upwards, so it marks a panel
    // that has not joined the tab order.
    int m_tabIndex = -1;
    bool m_tabStop = false;
    bool m_mouse1Down = false, m_mouse2Down = false;
    float m_texScale[2] = {1.0f, 1.0f};
    float m_texOffset[2] = {0, 0};
    bool m_customTexCoords = false;

protected:
    // Takes the next tab index of the viewport and joins the tab order.
    void joinTabOrder();
    void drawPanelBackground(float a, bool texCoords);
};

class cBorder : public IBorder, public cHeapObject {
public:
    Color getColor() override { return m_color; }
    void setColor(Color color) override { m_color = color; }
    IPanel *getPanel() override { return m_panel; }
    // Stores the back pointer only. It does not make the panel use this border; that side of the
    // link is set by the panel's own setBorder.
    void setPanel(IPanel *panel) override { m_panel = panel; }
    void draw() override;
    virtual ~cBorder();

private:
    Color m_color;
    IPanel *m_panel = nullptr;
};

// A panel with text. It is itself the panel its interface returns, so getPanel needs no separate
// object, and position, colour and fading set through that pointer act on the label.
class cLabel : public cPanel, public ILabel {
public:
    cLabel(int x, int y, int width, int height);
    ~cLabel() override;
    void update(float dt) override;
    void drawForeground() override;

    IWidget *getWidget() override { return cPanel::getWidget(); }
    IPanel *getPanel() override { return this; }
    const char *getText() override { return m_text; }
    void setText(const char *text) override;
    Font getFont() override { return m_font; }
    void setFont(Font font) override { m_font = font; }
    Color getTextColor() override { return m_textColor; }
    void setTextColor(Color color) override { m_textColor = color; }
    int getTextLayout() override { return m_textLayout; }
    void setTextLayout(int layout) override { m_textLayout = layout; }
    int getVerticalAlign() override { return m_verticalAlign; }
    void setVerticalAlign(int align) override { m_verticalAlign = align; }
    float getTypingSpeed() override { return m_typingSpeed; }
    void setTypingSpeed(float speed) override { m_typingSpeed = speed; }
    int getMargin() override { return m_margin; }
    void setMargin(int margin) override { m_margin = margin; }

    // A float, unlike m_textLength, so progress smaller than one character can be held between
    // updates.
    float shownCharacters() const { return m_shown; }

protected:
    void drawLabelText(const Color &color, int align, int limit);

    char *m_text = nullptr;
    Font m_font;
    Color m_textColor;
    int m_textLayout = 2;
    int m_verticalAlign = 1;
    float m_typingSpeed = 0;
    float m_shown = 0;
    int m_textLength = 0;
    // Has no initialiser here, so the constructor must give it a value before getMargin or any
    // text layout reads it.
    int m_margin;
};

// A label that reacts to the pointer. Label and panel are this same object, so getLabel and
// getPanel return two views of one button, and deleting it ends both.
class cButton : public cLabel, public IButton {
public:
    cButton(int x, int y, int width, int height);
    void update(float dt) override;
    void drawBackground() override;
    void drawForeground() override;
    // Hover and setHighlighted write the same flag, so the latest call wins: a highlight switched
    // on by code is cleared when the mouse leaves.
    void onMouseEnter() override { m_highlighted = true; }
    void onMouseLeave() override { m_highlighted = false; }
    bool emitAction(IActionSignal *signal, int key) override;

    IWidget *getWidget() override { return cPanel::getWidget(); }
    IPanel *getPanel() override { return this; }
    ILabel *getLabel() override { return this; }
    Texture getHighlightTexture() override { return m_highlightTexture; }
    void setHighlightTexture(Texture texture) override { m_highlightTexture = texture; }
    bool isHighlighted() override { return m_highlighted; }
    void setHighlighted(bool highlighted) override { m_highlighted = highlighted; }
    Color getHighlightTextColor() override { return m_highlightTextColor; }
    void setHighlightTextColor(Color color) override { m_highlightTextColor = color; }

    float highlightAlpha() const { return m_highlightAlpha; }

private:
    Texture m_highlightTexture;
    bool m_highlighted = false;
    // Kept apart from m_highlighted so that the drawn strength need not jump when the flag flips.
    float m_highlightAlpha = 0;
    Color m_highlightTextColor;
};

class cScrollBar : public cPanel, public IScrollBar {
public:
    cScrollBar(bool vertical, float step, int x, int y, int width, int height);
    void update(float dt) override;
    void drawBackground() override;
    void drawForeground() override;
    void onMouse1Down(int x, int y) override;
    void onMouse1Click() override;
    void onMouseLeave() override;
    void onMouseMove(int x, int y) override;
    bool onKey(int key) override;

    IWidget *getWidget() override { return cPanel::getWidget(); }
    IPanel *getPanel() override { return this; }
    IPanel *getTarget() override { return m_target; }
    void setTarget(IPanel *target) override;
    Texture getButtonTexture() override { return m_buttonTexture; }
    void setButtonTexture(Texture texture) override { m_buttonTexture = texture; }
    Texture getThumbTexture() override { return m_thumbTexture; }
    void setThumbTexture(Texture texture) override { m_thumbTexture = texture; }
    Texture getButtonHighlightTexture() override { return m_buttonHighlightTexture; }
    void setButtonHighlightTexture(Texture texture) override { m_buttonHighlightTexture = texture; }
    Texture getThumbHighlightTexture() override { return m_thumbHighlightTexture; }
    void setThumbHighlightTexture(Texture texture) override { m_thumbHighlightTexture = texture; }
    Color getArrowColor() override { return m_arrowColor; }
    void setArrowColor(Color color) override { m_arrowColor = color; }
    Color getArrowHoverColor() override { return m_arrowHoverColor; }
    void setArrowHoverColor(Color color) override { m_arrowHoverColor = color; }
    float getThumbSize() override { return m_thumbSize; }
    void setThumbSize(float size) override { m_thumbSize = size; }
    float getPosition() override { return m_position; }
    // Stores the number as given, without clamping it or telling the target panel.
    void setPosition(float position) override { m_position = position; }

    void stepUp();
    void stepDown();

private:
    struct Rect {
        int x, y, w, h;
    };
    // With length this lets one set of layout code serve both directions. A vertical bar 16 wide
    // and 200 high has thickness 16 and length 200; a horizontal one of 200 by 16 gives the same
    // pair.
    int thickness() const { return m_vertical ? m_width : m_height; }
    int length() const { return m_vertical ? m_height : m_width; }
    int thumbStart();
    Rect firstArrow();
    Rect secondArrow();
    Rect thumb();
    void drawHighlight(const Texture &t, float alpha, const Rect &r, float a, bool inset);

    // The orientation and the step have no initialiser and no setter, so they come from the
    // constructor and decide which dimension counts as length.
    bool m_vertical;
    float m_step;
    float m_position = 0;
    // A plain pointer to a panel that this class does not hold by value, null until a target is
    // set, so code using it must allow for a bar without one.
    cPanel *m_target = nullptr;
    Texture m_buttonTexture, m_buttonHighlightTexture, m_thumbTexture, m_thumbHighlightTexture;
    uint16_t m_upGlyph, m_downGlyph;
    Color m_arrowColor, m_arrowHoverColor;
    float m_upAlpha = 0, m_downAlpha = 0, m_thumbAlpha = 0;
    bool m_upHovered = false, m_downHovered = false, m_thumbHovered = false;
    float m_thumbSize;
    int m_dragAnchor = 0;
    int m_dragStart = 0;
};

class cPageControl : public cPanel, public IPageControl {
public:
    cPageControl(int x, int y, int width, int height);
    void drawBackground() override;
    void drawForeground() override;

    IWidget *getWidget() override { return cPanel::getWidget(); }
    IPanel *getPanel() override { return this; }
    int getPage() override { return m_current; }
    void setPage(int page) override;
    int getTransition() override { return m_transition; }
    void setTransition(int transition) override { m_transition = transition; }
    void addPage(IPanel *page) override;
    void removePage(IPanel *page) override;

private:
    IPanel *page(int index);

    // Order of insertion gives the page numbers, counted from 0. Removing a page moves the later
    // ones down by one, so a number kept elsewhere may then mean another page.
    cList<IPanel *> m_pages;
    int m_current = 0;
    int m_previous = -1;
    int m_transition = 0;
};

// The root of the toolkit and its object factory. Width and height are read from its own
// ScreenInfo member, so drawing and layout code sees the same size for as long as that member is
// unchanged.
class cViewport : public cWidget, public IViewport {
public:
    explicit cViewport(const ScreenInfo &screen);
    ~cViewport() override;

    IWidget *getWidget() override { return this; }
    int getWidth() override { return m_screen.width; }
    int getHeight() override { return m_screen.height; }
    float getTime() override { return m_time; }
    void frame(float time, float dt) override;
    bool input(int x, int y, bool down, int key) override;
    IPanel *createPanel(int x, int y, int width, int height) override;
    IBorder *createBorder() override;
    IScrollBar *createScrollBar(bool vertical, float step, int x, int y, int width, int height) override;
    IPageControl *createPageControl(int x, int y, int width, int height) override;
    IActionSignal *createActionSignal(ActionCallback callback) override;
    IButton *createButton(int x, int y, int width, int height) override;
    ILabel *createLabel(int x, int y, int width, int height) override;
    IListBox *createListBox(float itemHeight, int x, int y, int width, int height) override;
    IConfigListBox *createConfigListBox(float itemHeight, int x, int y, int width, int height) override;
    IBindListBox *createBindListBox(float itemHeight, int x, int y, int width, int height) override;

    // Hands out 0, 1, 2 and so on and does not take numbers back, so indices stay unique but may
    // have gaps after panels are destroyed.
    int takeTabIndex() { return m_nextTabIndex++; }
    int focusIndex() const { return m_focus; }
    // Must run before a panel's memory is released, otherwise the input list keeps a dangling
    // pointer. Calling it for a panel that is not listed does nothing, which covers one whose
    // append failed.
    void forgetPanel(cPanel *panel) { m_panels.remove(panel); }
    void forgetBorder(cBorder *border) { m_borders.remove(border); }
    void forgetSignal(cActionSignal *signal) { m_signals.remove(signal); }
    // Every factory-made panel joins the input order; without a list node it gets no input.
    template <typename T> T *track(T *object)
    {
        // Passes a null from a failed new straight through, so a factory can return the result of
        // track without its own test.
        if (object)
            m_panels.append(object);
        return object;
    }

private:
    bool moveFocus(bool forward);
    void stepFocus(bool forward);
    bool highlightCandidate(int candidate, int previous);
    bool activateFocus();
    void leaveIfHidden(cPanel *panel);

    ScreenInfo m_screen;
    float m_time = 0;
    cList<cPanel *> m_panels;
    // Borders and signals until the end: those no panel took are destroyed with the viewport.
    cList<cBorder *> m_borders;
    // Deleting a signal calls forgetSignal, which frees its node in this list. A loop that deletes
    // signals must fetch the next node first or start again from the head.
    cList<cActionSignal *> m_signals;
    int m_nextTabIndex = 0;
    // Starts at -1, which is below each index takeTabIndex hands out, so no panel in the tab order
    // has the focus at first.
    int m_focus = -1;
};

} // namespace kgui
