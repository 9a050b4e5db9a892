// List boxes: the plain list, the configuration list over console variables and the
// key-binding list.
#pragma once
#include "kgui_local.h"

namespace kgui {

// The kind tells how to read detail, and it has meaning just within one list class: KIND_STATE and
// KIND_BIND are both 0.
struct ItemData : cHeapObject {
    int kind;
    // Deleting the record does not free this, since a void pointer carries no type; freeItemDetail
    // has to run first.
    void *detail;
};

// A row number once the row at `removed` is gone: the same row, or -1 when it was that one.
inline int KG_RowAfterRemoval(int row, int removed)
{
    // With row 2 removed, row 1 stays 1, row 2 becomes -1 and row 5 becomes 4. A row of -1 stays
    // -1.
    return row == removed ? -1 : row > removed ? row - 1 : row;
}

// Created with Mem_Alloc and released with Mem_Free, so no constructor or destructor runs. A
// member that needs either would not work here.
struct ListItem {
    // Kept equal to the position in the list, and renumbered after a removal. Drawing and fading
    // compare it with the selected and hovered row numbers.
    int index;
    // The item's own copy, freed with it. It is also the key by which rows are found, before any
    // translation.
    char *text;
    // Belongs to the item and is deleted with it; a null pointer is fine there.
    ItemData *data;
    // Runs from 0 to 1 and scales the alpha of the hover colour.
    float hoverAlpha;
    // The plain list's own drawing does not look at this flag.
    uint8_t dimmed;
    uint8_t marked;
};

// Derived lists reuse the scrolling, hit testing and selection, and change the rows through four
// virtual hooks: the two item drawing methods, freeItemDetail and itemRemoved.
class cListBox : public cPanel, public IListBox {
public:
    cListBox(float itemHeight, int x, int y, int width, int height);
    ~cListBox() override;

    void drawBackground() override;
    void drawForeground() override;
    void update(float dt) override;
    // Gives the list a hovered row as soon as it is entered; the next mouse move replaces it with
    // the row under the pointer, or with -1.
    void onMouseEnter() override { m_hoverItem = firstVisible(); }
    void onMouseLeave() override { m_hoverItem = -1; }
    void onMouseMove(int x, int y) override;
    void onMouse1Click() override;
    void onScroll(float position) override;
    bool onKey(int key) override;
    bool emitAction(IActionSignal *signal, int key) override;

    IWidget *getWidget() override { return cPanel::getWidget(); }
    IPanel *getPanel() override { return this; }
    float getItemHeight() override { return m_itemHeight; }
    void setItemHeight(float height) override { m_itemHeight = height; }
    int getSelected() override { return m_selected; }
    void setSelected(int n) override
    {
        // A row at or past the end is ignored and the old selection stays: with three items, 3
        // changes nothing. Neither a sound nor an action follows, unlike a choice made with the
        // key in onKey.
        if (n < m_items.count)
            m_selected = n;
    }
    Font getFont() override { return m_font; }
    void setFont(Font font) override { m_font = font; }
    Color getTextColor() override { return m_textColor; }
    void setTextColor(Color color) override { m_textColor = color; }
    Color getHoverColor() override { return m_hoverColor; }
    void setHoverColor(Color color) override { m_hoverColor = color; }
    Color getMarkedColor() override { return m_markedColor; }
    void setMarkedColor(Color color) override { m_markedColor = color; }
    Color getMarkedSelectedColor() override { return m_markedSelectedColor; }
    void setMarkedSelectedColor(Color color) override { m_markedSelectedColor = color; }
    Color getSelectedTextColor() override { return m_selectedTextColor; }
    void setSelectedTextColor(Color color) override { m_selectedTextColor = color; }
    int getTextLayout() override { return m_textLayout; }
    void setTextLayout(int layout) override { m_textLayout = layout; }
    IScrollBar *getScrollBar() override { return m_scrollBar; }
    void setScrollBar(IScrollBar *bar) override;
    int getMargin() override { return m_margin; }
    void setMargin(int margin) override { m_margin = margin; }
    void clear() override;
    void addItem(const char *text) override;
    void removeItem(const char *text) override;
    void setItemMarked(int position, bool marked) override;
    void setItemMarkedByText(const char *text, bool marked) override;

    // Called for one row at a time with its top in screen pixels, which may lie above the box;
    // drawVisibleItems has set the clipping by then. The alpha already includes that of the
    // parents' chain as getAbsoluteAlpha reports it.
    virtual void drawItemForeground(ListItem *item, int x, int top, float alpha);
    virtual void drawItemBackground(ListItem *item, int x, int top, float alpha);

    float scrollOffset() const { return m_scrollOffset; }
    int hoverItem() const { return m_hoverItem; }

protected:
    // Frees what a derived list keeps in an item's data record, not the record itself.
    virtual void freeItemDetail(ListItem *item) {}
    // Keeps row numbers on their rows after the row at `position` was removed.
    virtual void itemRemoved(int position);
    // Frees the rows but leaves the selection and hover as they were, so callers that keep the
    // list in use need clear instead.
    void clearItems();
    ListItem *findItem(const char *text);
    ListItem *itemAt(int position);
    int firstVisible();
    int firstTop();
    // The items in view, clipped to the box inside its corners, through one of the two passes.
    void drawVisibleItems(void (cListBox::*drawItem)(ListItem *item, int x, int top, float alpha), float alpha);
    float largestOffset();
    void setBarPosition();
    int inset() const { return m_cornerStyle; }

    float m_itemHeight;
    // This and the hover are row numbers, not pointers, with -1 for none. Removing a row therefore
    // has to pass through itemRemoved.
    int m_selected = -1;
    int m_hoverItem = -1;
    cList<ListItem *> m_items;
    Font m_font;
    Color m_textColor, m_hoverColor, m_markedColor, m_markedSelectedColor, m_selectedTextColor;
    int m_textLayout = 2;
    // Pixels of content scrolled out above the box, not a row count; the first visible row and its
    // top are both derived from it.
    float m_scrollOffset = 0;
    // Owned by the list as far as replacement goes: setScrollBar deletes the old bar before it
    // takes a new one.
    cScrollBar *m_scrollBar = nullptr;
    // Text inset on the left and right, added to the corner size. It has no default here, so the
    // constructor must set it.
    int m_margin;
};

// Command texts are built line by line into a bounded buffer from host memory.
struct KG_CommandText {
    // Null when the allocation failed. The destructor frees it, so the struct must not be copied
    // by value: both copies would free the same block.
    char *buffer;
    // Characters written so far, without the closing zero; also the place where the next line
    // starts.
    size_t used;
    explicit KG_CommandText();
    ~KG_CommandText();
    // The format is argument 2 and the values start at 3, because the hidden this pointer counts
    // as argument 1.
    void line(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    char *copy() const;
};
bool KG_IsCommandToken(const char *text);
bool KG_IsQuotable(const char *text);

// The innermost of three levels: a StateList holds ItemStates, and each of those holds
// StateVariables. The structs declare no destructors, so deleting one does not free its strings;
// that has to be done before the delete.
struct StateVariable : cHeapObject {
    char *name;
    char *value;
    Cvar *cvar;
};

struct ItemState : cHeapObject {
    char *name;
    cList<StateVariable *> variables;
};

struct StateList : cHeapObject {
    cList<ItemState *> states;
    int loaded;
    int current;
    bool needsRestart;
};

// Declares no destructor either, so the string in variable must be freed before the record is
// deleted.
struct SliderData : cHeapObject {
    float loaded;
    float value;
    float minimum;
    float maximum;
    char *variable;
    Cvar *cvar;
    bool needsRestart;
    bool thumbHovered;
    float highlightAlpha;
    bool integer;
};

// Both bases declare getWidget and getPanel; the single override of each below serves both, so a
// caller gets the same object through either interface.
class cConfigListBox : public cListBox, public IConfigListBox {
public:
    enum { KIND_STATE, KIND_SLIDER, KIND_SEPARATOR };
    cConfigListBox(float itemHeight, int x, int y, int width, int height);
    ~cConfigListBox() override;

    IWidget *getWidget() override { return cPanel::getWidget(); }
    IPanel *getPanel() override { return this; }
    // The same object seen through its other interface, not a separate list, so changes made there
    // affect this one.
    IListBox *getListBox() override { return this; }
    Texture getThumbTexture() override { return m_thumbTexture; }
    void setThumbTexture(Texture texture) override { m_thumbTexture = texture; }
    Texture getThumbHighlightTexture() override { return m_thumbHighlightTexture; }
    void setThumbHighlightTexture(Texture texture) override { m_thumbHighlightTexture = texture; }
    Texture getTrackTexture() override { return m_trackTexture; }
    void setTrackTexture(Texture texture) override { m_trackTexture = texture; }
    float getStep() override { return m_step; }
    void setStep(float step) override { m_step = step; }
    float getSliderWidth() override { return m_sliderWidth; }
    void setSliderWidth(float width) override { m_sliderWidth = width; }
    float getThumbWidth() override { return m_thumbWidth; }
    void setThumbWidth(float width) override { m_thumbWidth = width; }
    Color getSeparatorColor() override { return m_separatorColor; }
    void setSeparatorColor(Color color) override { m_separatorColor = color; }
    // Hands out the list's own pointer, not a copy. It is null until a text has been set, so
    // callers have to allow for that.
    const char *getCommandText() override { return m_commandText; }
    bool needsRestart() override { return m_needsRestart; }
    int addItemState(const char *text, const char *name) override;
    int findItemState(const char *text, const char *name) override;
    int addItemStateVariable(const char *text, int state, const char *variable, const char *value) override;
    void addItemScroll(const char *text, const char *variable, float minimum, float maximum, bool integer) override;
    void addItemSeparator(const char *text) override;
    void clearItem(const char *text) override;
    void setItemDimmed(const char *text, bool dimmed) override;
    void load() override;
    void buildCommandText() override;

    void clear() override;
    // Reached through drawVisibleItems, whose member pointer names the base method but calls this
    // override.
    void drawItemBackground(ListItem *item, int x, int top, float alpha) override;
    void drawItemForeground(ListItem *item, int x, int top, float alpha) override;
    void update(float dt) override;
    void onMouse1Click() override;
    void onMouse2Click() override;
    void onMouse1Down(int x, int y) override;
    void onMouseMove(int x, int y) override;
    void onMouseLeave() override;
    bool onKey(int key) override;

    float sliderValue(const char *text);

protected:
    // clearItems and removeItem call this before they delete the data record, so the record can
    // still be read here.
    void freeItemDetail(ListItem *item) override;

private:
    ItemData *role(ListItem *item, int kind, const char *misuse);
    int sliderStart();
    float thumbLeft(const SliderData *s);
    void stepState(ListItem *item, int delta);
    void clampSlider(SliderData *s);

    char *m_commandText = nullptr;
    bool m_needsRestart = false;
    Texture m_thumbTexture, m_thumbHighlightTexture, m_trackTexture;
    // Neither this width nor the thumb's has a default here, so the constructor must set both.
    float m_sliderWidth;
    float m_thumbWidth;
    int m_grabX = 0;
    int m_dragStart = 0;
    float m_step = 0.1f;
    Color m_separatorColor;
};

// Two keys for one command, each with a loaded number beside the current one. The command string
// is not freed by deleting the record.
struct BindData : cHeapObject {
    int loadedFirst;
    int first;
    int loadedSecond;
    int second;
    char *command;
};

class cBindListBox : public cListBox, public IBindListBox {
public:
    enum { KIND_BIND, KIND_SEPARATOR };
    cBindListBox(float itemHeight, int x, int y, int width, int height);
    ~cBindListBox() override;

    IWidget *getWidget() override { return cPanel::getWidget(); }
    IPanel *getPanel() override { return this; }
    IListBox *getListBox() override { return this; }
    Color getSeparatorColor() override { return m_separatorColor; }
    void setSeparatorColor(Color color) override { m_separatorColor = color; }
    Color getCaptureColor() override { return m_captureColor; }
    void setCaptureColor(Color color) override { m_captureColor = color; }
    // Null until a text has been set, and still the list's own pointer afterwards.
    const char *getCommandText() override { return m_commandText; }
    void addItemBind(const char *text, const char *command) override;
    void addItemSeparator(const char *text) override;
    void load() override;
    void buildCommandText() override;

    void clear() override;
    void drawItemBackground(ListItem *item, int x, int top, float alpha) override;
    void drawItemForeground(ListItem *item, int x, int top, float alpha) override;
    void onMouse1Click() override;
    void onMouse2Click() override;
    bool onKey(int key) override;

    // The row number that is waiting for a key, or -1 when there is none.
    int captureIndex() const { return m_capture; }
    const BindData *bindData(const char *text);

protected:
    void freeItemDetail(ListItem *item) override;
    // A removed capturing row ends the capture; the key must not go to the row after it.
    void itemRemoved(int position) override
    {
        // With row 3 capturing, removing row 3 gives -1, while removing row 1 gives 2, so the
        // capture stays with its row.
        m_capture = KG_RowAfterRemoval(m_capture, position);
        // Still needed after the capture is corrected, because the base version looks after the
        // selection and the hover.
        cListBox::itemRemoved(position);
    }

private:
    void readKeys(BindData *b);
    void assignKey(int key);

    char *m_commandText = nullptr;
    Color m_separatorColor, m_captureColor;
    // A row number like the selection, so it goes stale when rows move unless itemRemoved corrects
    // it.
    int m_capture = -1;
};

} // namespace kgui
