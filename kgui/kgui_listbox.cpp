// The plain list box: items of one height, scrolled by pixels, with hover, selection,
// marks and the keyboard cursor.
#include "kgui_lists.h"
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kgui {

static const float KG_ALPHA_EPSILON = 0.0001f;

cListBox::cListBox(float itemHeight, int x, int y, int width, int height)
    : cPanel(x, y, width, height), m_itemHeight(itemHeight), m_margin((int)(KG_ScreenWidth() * 0.0015625 * 4))
{
    joinTabOrder();
}

// The derived part is already gone here, so freeItemDetail resolves to the empty base version. A
// derived list that keeps details must clear its items in its own destructor.
cListBox::~cListBox()
{
    clearItems();
}

// Compares exactly, including case, and returns the first match. Of several rows with equal text,
// the calls that go by text reach just the first.
ListItem *cListBox::findItem(const char *text)
{
    if (!text)
        return nullptr;
    for (auto *n = m_items.head; n; n = n->next)
        if (n->value->text && strcmp(n->value->text, text) == 0)
            return n->value;
    return nullptr;
}

ListItem *cListBox::itemAt(int position)
{
    auto *n = m_items.nodeAt(position);
    return n ? n->value : nullptr;
}

// Rows of no height cannot be counted; such a list shows its first row at the top.
int cListBox::firstVisible()
{
    // With an offset of 50 and rows of 20 this gives floor(2.5) = 2; row 2 is then half scrolled
    // out.
    return m_itemHeight > 0 ? (int)floorf(m_scrollOffset / m_itemHeight) : 0;
}

// Screen position of the first visible row, which can lie above the box. An offset of 50 with rows
// of 20 hides half a row, so the result is 10 above the inner edge.
int cListBox::firstTop()
{
    int first = firstVisible();
    float rows = m_itemHeight > 0 ? m_scrollOffset / m_itemHeight - first : 0;
    return (int)(getAbsoluteY() + m_cornerStyle - rows * m_itemHeight);
}

// Zero or negative when the rows fit the box, which is why callers test for a value above 0. Five
// rows of 20 in a box of 60 leave 40 to scroll.
float cListBox::largestOffset()
{
    return m_items.count * m_itemHeight - m_height;
}

void cListBox::setBarPosition()
{
    if (!m_scrollBar)
        return;
    float largest = largestOffset();
    m_scrollBar->setPosition(largest > 0 ? m_scrollOffset / largest : 0);
}

// The list takes over the bar and deletes the one it had. Null, or a bar that is not a cScrollBar,
// leaves the list without one.
void cListBox::setScrollBar(IScrollBar *bar)
{
    // Setting the same bar again must stop here, or it would be deleted and then used.
    if (bar && bar == static_cast<IScrollBar *>(m_scrollBar))
        return;
    delete m_scrollBar;
    m_scrollBar = dynamic_cast<cScrollBar *>(bar);
    if (!m_scrollBar)
        return;
    m_scrollBar->setParent(static_cast<cWidget *>(this));
    m_scrollBar->setVisible(true);
    m_scrollBar->setTarget(this);
}

// Leaves the selection and hover numbers alone; clear resets them as well.
void cListBox::clearItems()
{
    while (m_items.head) {
        ListItem *item = m_items.head->value;
        // The detail goes first, because the hook reaches it through the data record deleted on
        // the next line. The item itself came from Mem_Alloc and so goes back through Mem_Free.
        freeItemDetail(item);
        delete item->data;
        KG_FreeString(&item->text);
        kgui_host.Mem_Free(item);
        m_items.unlink(m_items.head);
    }
}

void cListBox::clear()
{
    clearItems();
    m_selected = -1;
    m_hoverItem = -1;
}

void cListBox::addItem(const char *text)
{
    ListItem *item = (ListItem *)kgui_host.Mem_Alloc((unsigned)sizeof(ListItem));
    if (!item)
        return;
    // The count before the append is the position the new row will get.
    item->index = m_items.count;
    item->text = KG_CopyString(text ? text : "");
    // When the append fails the list does not hold the item, so its text and memory are released
    // here.
    if (!m_items.append(item)) {
        KG_FreeString(&item->text);
        kgui_host.Mem_Free(item);
    }
}

void cListBox::removeItem(const char *text)
{
    ListItem *item = findItem(text);
    if (!item)
        return;
    // Counted before the row goes, because itemRemoved needs the place it had. The loop needs no
    // end test, as findItem has just found the item in this list.
    int position = 0;
    for (auto *n = m_items.head; n->value != item; n = n->next)
        position++;
    freeItemDetail(item);
    delete item->data;
    KG_FreeString(&item->text);
    m_items.remove(item);
    kgui_host.Mem_Free(item);
    // Indices follow positions, so rows found by the mouse and the keys stay the rows drawn.
    int index = 0;
    for (auto *n = m_items.head; n; n = n->next)
        n->value->index = index++;
    // Called last, so the count and the indices are already the new ones. The call is virtual: a
    // derived list can correct further row numbers of its own.
    itemRemoved(position);
}

void cListBox::itemRemoved(int position)
{
    m_selected = KG_RowAfterRemoval(m_selected, position);
    // Hover names a place under the mouse or the keyboard cursor, not a row.
    if (m_hoverItem >= m_items.count)
        m_hoverItem = -1;
}

void cListBox::setItemMarked(int position, bool marked)
{
    if (ListItem *item = itemAt(position))
        item->marked = marked;
}

void cListBox::setItemMarkedByText(const char *text, bool marked)
{
    if (ListItem *item = findItem(text))
        item->marked = marked;
}

// Walks from the first visible row until a row would start below the box. The member pointer still
// dispatches virtually, so a derived list's own row drawing is reached. Without a scissor function
// in the host, rows are drawn unclipped.
void cListBox::drawVisibleItems(void (cListBox::*drawItem)(ListItem *item, int x, int top, float alpha), float alpha)
{
    int c = m_cornerStyle, x = getAbsoluteX(), y = getAbsoluteY();
    if (kgui_host.RE_SetScissor)
        kgui_host.RE_SetScissor(x + c, y + c, m_width - 2 * c, m_height - 2 * c);
    int top = firstTop();
    for (auto *n = m_items.nodeAt(firstVisible()); n; n = n->next) {
        (this->*drawItem)(n->value, x, top, alpha);
        // Truncated at each row: from 10 with a height of 20.5 the tops are 30 and 50. onMouseMove
        // has to repeat the same arithmetic, or hits would drift away from the rows drawn.
        top = (int)(top + m_itemHeight);
        if (top > y + m_height)
            break;
    }
    if (kgui_host.RE_SetScissor)
        kgui_host.RE_SetScissor(0, 0, 0, 0);
}

void cListBox::drawBackground()
{
    float a = getAbsoluteAlpha();
    if (a < KG_ALPHA_EPSILON)
        return;
    cPanel::drawBackground();
    drawVisibleItems(&cListBox::drawItemBackground, a);
}

void cListBox::drawForeground()
{
    float a = getAbsoluteAlpha();
    if (a < KG_ALPHA_EPSILON)
        return;
    drawVisibleItems(&cListBox::drawItemForeground, a);
    cPanel::drawForeground();
}

// Marked wins over selected, and selected over hover; a row that is none of these paints nothing
// and shows the panel.
void cListBox::drawItemBackground(ListItem *item, int x, int top, float a)
{
    if (item->marked)
        setDrawColor(item->index == m_selected ? m_markedSelectedColor : m_markedColor, a);
    else if (item->index == m_selected)
        setDrawColor(m_secondColor, a);
    else if (item->hoverAlpha > KG_ALPHA_EPSILON)
        setDrawColor(m_hoverColor, a * item->hoverAlpha);
    else
        return;
    int c = m_cornerStyle;
    fillRect(x + c, top, x + m_width - c, (int)(top + m_itemHeight));
}

void cListBox::drawItemForeground(ListItem *item, int x, int top, float a)
{
    if (!m_font.isValid())
        return;
    int c = m_cornerStyle;
    // Translated just for drawing: findItem and the calls by text compare the stored text.
    const char *text = KG_Localise(item->text);
    float textHeight = KG_TextBoxHeight(text, (float)(m_width - 2 * c - 2), m_font.handle);
    // Centres the text in its row: a height of 30, a text of 12 and a top of 100 give 109.
    float ty = (m_itemHeight - textHeight) * 0.5f + top;
    bool lit = item->index == m_selected || item->index == m_hoverItem;
    setDrawColor(lit ? m_selectedTextColor : m_textColor, a);
    drawText(m_font, (float)(x + c + m_margin), ty, (float)(m_width - 2 * (c + m_margin)), text, m_textLayout, -1);
}

// Goes through rows out of view too, so their fades finish even while they are scrolled away. The
// comparison depends on each index matching its position.
void cListBox::update(float dt)
{
    float amount = dt * m_fadeSpeed;
    for (auto *n = m_items.head; n; n = n->next) {
        ListItem *item = n->value;
        float v = item->hoverAlpha + (item->index == m_hoverItem ? amount : -amount);
        item->hoverAlpha = v < 0 ? 0 : v > 1 ? 1 : v;
    }
    cPanel::update(dt);
}

void cListBox::onMouseMove(int x, int y)
{
    m_hoverItem = -1;
    int first = firstVisible();
    // Also catches the empty list, where the first visible row does not exist.
    if (first >= m_items.count)
        return;
    int absX = getAbsoluteX(), absY = getAbsoluteY();
    int top = firstTop(), position = first;
    for (auto *n = m_items.nodeAt(first); n; n = n->next, position++) {
        if (isPointInRect(absX, top, m_width, (int)m_itemHeight, x, y)) {
            m_hoverItem = position;
            return;
        }
        top = (int)(top + m_itemHeight);
        if (top > absY + m_height)
            return;
    }
}

// Uses the hover row left by the last mouse move or key. A click where no row is hovered clears
// the selection.
void cListBox::onMouse1Click()
{
    if (m_hoverItem < 0) {
        m_selected = -1;
        return;
    }
    m_selected = m_hoverItem;
    KG_PlaySound("kgui/click3.wav");
}

// Turns the bar's 0..1 into pixels, the reverse of setBarPosition. Ten rows of 20 in a box of 100
// at 0.5 give an offset of 50; rows that fit stay at 0.
void cListBox::onScroll(float position)
{
    position = position < 0 ? 0 : position > 1 ? 1 : position;
    float total = m_items.count * m_itemHeight;
    m_scrollOffset = total <= m_height ? 0 : (total - m_height) * position;
}

// The keyboard cursor is m_hoverItem, shared with the mouse. Stepping past either end returns
// false, which leaves the key to the caller.
bool cListBox::onKey(int key)
{
    if (key == 9 || key == 133) {
        m_hoverItem++;
        if (m_hoverItem >= m_items.count)
            return false;
        int itemTop = (int)(getAbsoluteY() + m_cornerStyle + m_hoverItem * m_itemHeight);
        if (itemTop + m_itemHeight >= firstTop() + m_height) {
            float largest = largestOffset();
            m_scrollOffset += m_itemHeight;
            // Holds the offset in range: with a largest offset of 10, a step from 0 to 20 ends at
            // 10.
            if (m_scrollOffset > largest)
                m_scrollOffset = largest > 0 ? largest : 0;
            setBarPosition();
        }
        return true;
    }
    if (key == 132) {
        m_hoverItem--;
        if (m_hoverItem < 0)
            return false;
        if (m_hoverItem < firstVisible()) {
            m_scrollOffset -= m_itemHeight;
            if (m_scrollOffset < 0)
                m_scrollOffset = 0;
            setBarPosition();
        }
        return true;
    }
    if (key == 13) {
        if (m_hoverItem < 0)
            return false;
        // The row has taken the key, whatever the actions say: passed on, the viewport would
        // activate the focused list and click the row a second time.
        onMouse1Click();
        // Must follow the click, because emitAction sends m_selected and would otherwise report
        // the old row.
        fireActions(178);
        return true;
    }
    return m_scrollBar ? m_scrollBar->onKey(key) : false;
}

bool cListBox::emitAction(IActionSignal *signal, int key)
{
    return signal->emit(this, key, m_selected);
}

// Accepts text that can stand unquoted as one word of a command, so spaces, control characters,
// quotes and semicolons fail, as does empty text.
bool KG_IsCommandToken(const char *text)
{
    if (!text || !*text)
        return false;
    for (const char *p = text; *p; p++)
        if ((unsigned char)*p <= ' ' || *p == '"' || *p == ';')
            return false;
    return true;
}

// For text placed between double quotes: spaces, semicolons and empty text pass, while a quote or
// a line break would end the string early.
bool KG_IsQuotable(const char *text)
{
    if (!text)
        return false;
    for (const char *p = text; *p; p++)
        if (*p == '"' || *p == '\n' || *p == '\r')
            return false;
    return true;
}

static const size_t KG_COMMAND_TEXT_SIZE = 32768;
// Includes the closing zero, so a line can have at most 511 characters.
static const size_t KG_COMMAND_LINE_SIZE = 512;

// If the allocation fails the object stays usable: line does nothing and copy returns an empty
// text.
KG_CommandText::KG_CommandText() : used(0)
{
    buffer = (char *)kgui_host.Mem_Alloc((unsigned)KG_COMMAND_TEXT_SIZE);
}

KG_CommandText::~KG_CommandText()
{
    if (buffer)
        kgui_host.Mem_Free(buffer);
}

void KG_CommandText::line(const char *fmt, ...)
{
    if (!buffer)
        return;
    char text[KG_COMMAND_LINE_SIZE] = "";
    va_list args;
    va_start(args, fmt);
    // vsnprintf returns the length the full text would have had, which is how a cut line is
    // noticed below.
    int length = vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // Whole lines or none: a cut line loses its "\n" and runs into the command after it.
    if (length < 0 || (size_t)length >= sizeof(text)) {
        kgui_host.debug_printf("KGUI: command line over %d characters skipped: %.40s...\n",
                               (int)KG_COMMAND_LINE_SIZE - 1, text);
        return;
    }
    // One byte is kept for the closing zero: with 32760 used, 7 more characters fit. A skipped
    // line changes nothing, so a shorter one can still be added later.
    if ((size_t)length > KG_COMMAND_TEXT_SIZE - 1 - used) {
        kgui_host.debug_printf("KGUI: command text full, line skipped: %.40s\n", text);
        return;
    }
    memcpy(buffer + used, text, length);
    used += length;
    // The zero is not counted in used, so the next line overwrites it and the texts join.
    buffer[used] = 0;
}

char *KG_CommandText::copy() const
{
    return KG_CopyString(buffer ? buffer : "");
}

IListBox *cViewport::createListBox(float itemHeight, int x, int y, int width, int height)
{
    return track(new cListBox(itemHeight, x, y, width, height));
}

IConfigListBox *cViewport::createConfigListBox(float itemHeight, int x, int y, int width, int height)
{
    return track(new cConfigListBox(itemHeight, x, y, width, height));
}

IBindListBox *cViewport::createBindListBox(float itemHeight, int x, int y, int width, int height)
{
    return track(new cBindListBox(itemHeight, x, y, width, height));
}

} // namespace kgui
