// The key-binding list box: rows with up to two keys per command, key capture, and the
// unbind/bind lines that apply the edits.
#include "kgui_lists.h"
#include <cstdio>
#include <cstring>

namespace kgui {

cBindListBox::cBindListBox(float itemHeight, int x, int y, int width, int height)
    : cListBox(itemHeight, x, y, width, height)
{
}

cBindListBox::~cBindListBox()
{
    clear();
}

// The kind is checked before the cast because `detail` carries no type of its own. The ItemData
// stays, with its kind, and loses just the detail.
void cBindListBox::freeItemDetail(ListItem *item)
{
    if (!item->data || item->data->kind != KIND_BIND)
        return;
    BindData *b = (BindData *)item->data->detail;
    KG_FreeString(&b->command);
    delete b;
    item->data->detail = nullptr;
}

void cBindListBox::clear()
{
    KG_FreeString(&m_commandText);
    // The capture is a row index, so it must not outlive the rows it counts.
    m_capture = -1;
    cListBox::clear();
}

// A missing host function and a key without a name both give "", so callers can test the first
// character or pass the result to %s.
static const char *KG_KeyName(int key)
{
    const char *name = kgui_host.Key_GetKeyName ? kgui_host.Key_GetKeyName(key) : nullptr;
    return name ? name : "";
}

// Asks the host for the first key after -1, then for the next one after that key. The loaded
// copies get the same values, which is how buildCommandText later tells an edited slot from an
// untouched one.
void cBindListBox::readKeys(BindData *b)
{
    auto next = kgui_host.Key_GetNextKeyForBinding;
    b->first = b->loadedFirst = next ? next(-1, b->command) : 0;
    // Without a first key there is no second one to look for after it.
    b->second = b->loadedSecond = next && b->first > 0 ? next(b->first, b->command) : 0;
}

// The row must already exist under this text, or nothing happens. A second call for a bind row
// replaces its command and reads the keys again, which drops edits not yet applied.
void cBindListBox::addItemBind(const char *text, const char *command)
{
    ListItem *item = findItem(text);
    if (!item)
        return;
    if (!item->data) {
        item->data = new ItemData();
        if (!item->data)
            return;
        item->data->kind = KIND_BIND;
        item->data->detail = new BindData();
    }
    if (item->data->kind != KIND_BIND) {
        kgui_host.Sys_Error("%s", "cBindListBox::addItemBind for non-bind item");
        return;
    }
    BindData *b = (BindData *)item->data->detail;
    if (!b)
        return;
    KG_ReplaceString(&b->command, command ? command : "");
    readKeys(b);
}

void cBindListBox::addItemSeparator(const char *text)
{
    ListItem *item = findItem(text);
    if (!item)
        return;
    if (!item->data) {
        item->data = new ItemData();
        if (item->data)
            item->data->kind = KIND_SEPARATOR;
        return;
    }
    if (item->data->kind != KIND_SEPARATOR)
        kgui_host.Sys_Error("%s", "cBindListBox::addItemSeparator for non-separator item");
}

// Setting current and loaded keys together discards pending edits, so buildCommandText yields no
// lines until a key changes again.
void cBindListBox::load()
{
    for (auto *n = m_items.head; n; n = n->next)
        if (n->value->data && n->value->data->kind == KIND_BIND && n->value->data->detail)
            readKeys((BindData *)n->value->data->detail);
}

const BindData *cBindListBox::bindData(const char *text)
{
    ListItem *item = findItem(text);
    if (!item || !item->data || item->data->kind != KIND_BIND)
        return nullptr;
    return (BindData *)item->data->detail;
}

// A click on another row selects it and ends a capture; a click on the selected row starts one; a
// further click there is taken as key 178 and bound to the row.
void cBindListBox::onMouse1Click()
{
    if (m_hoverItem == m_selected) {
        if (m_capture >= 0) {
            assignKey(178);
        } else {
            m_capture = m_selected;
            KG_PlaySound("kgui/click1.wav");
        }
        return;
    }
    m_capture = -1;
    m_selected = m_hoverItem;
    KG_PlaySound("kgui/click3.wav");
}

void cBindListBox::onMouse2Click()
{
    if (m_capture >= 0)
        assignKey(179);
}

// During a capture keys are consumed here, so the list does not act on them as well. Key 27 ends
// the capture unchanged and so cannot be bound.
bool cBindListBox::onKey(int key)
{
    if (m_capture < 0)
        return cListBox::onKey(key);
    if (key == 27)
        m_capture = -1;
    else
        assignKey(key);
    return true;
}

// The newest key goes second and pushes the older one forward: an empty row given 5, 9 and 7 in
// turn holds (5, 0), (5, 9) and then (9, 7), with 5 dropped.
void cBindListBox::assignKey(int key)
{
    ListItem *row = itemAt(m_capture);
    if (!row || !row->data || row->data->kind != KIND_BIND)
        return;
    BindData *target = (BindData *)row->data->detail;
    // Without this exit the loop below would take the key from the row itself and put it back
    // second, turning (5, 9) into (9, 5).
    if (key == target->first || key == target->second) {
        m_capture = -1;
        return;
    }
    // One key, one row: whoever had it loses it, a lone second key moving up.
    for (auto *n = m_items.head; n; n = n->next) {
        ItemData *data = n->value->data;
        if (!data || data->kind != KIND_BIND)
            continue;
        BindData *b = (BindData *)data->detail;
        if (b->second == key) {
            b->second = 0;
        } else if (b->first == key) {
            // This keeps the first slot filled while the row has a key; drawItemForeground relies
            // on it when it takes first == 0 to mean no keys.
            b->first = b->second;
            b->second = 0;
        }
    }
    if (target->first == 0) {
        target->first = key;
    } else {
        int old = target->second;
        target->second = key;
        if (old != 0)
            target->first = old;
    }
    m_capture = -1;
    KG_PlaySound("kgui/click2.wav");
}

void cBindListBox::buildCommandText()
{
    KG_FreeString(&m_commandText);
    KG_CommandText text;
    for (auto *n = m_items.head; n; n = n->next) {
        ItemData *data = n->value->data;
        if (!data || data->kind != KIND_BIND)
            continue;
        BindData *b = (BindData *)data->detail;
        const char *name = KG_KeyName(b->loadedFirst);
        // Slots are compared by position. A row loaded as (5, 9) that lost 5 is now (9, 0), so
        // both keys are unbound here and 9 is bound again below.
        if (*name && b->first != b->loadedFirst && KG_IsCommandToken(name))
            text.line("unbind %s\n", name);
        name = KG_KeyName(b->loadedSecond);
        if (*name && b->second != b->loadedSecond && KG_IsCommandToken(name))
            text.line("unbind %s\n", name);
    }
    // Binds get a pass of their own, after the unbinds. In a single pass, a key moved to an
    // earlier row would be bound there and then unbound by the later row that lost it.
    for (auto *n = m_items.head; n; n = n->next) {
        ItemData *data = n->value->data;
        if (!data || data->kind != KIND_BIND)
            continue;
        BindData *b = (BindData *)data->detail;
        // A command that could end its quotes would run whatever follows.
        if (!KG_IsQuotable(b->command)) {
            kgui_host.debug_printf("KGUI: unsafe binding line skipped\n");
            continue;
        }
        const char *name = KG_KeyName(b->first);
        if (*name && b->first != b->loadedFirst && b->first > 0 && KG_IsCommandToken(name))
            text.line("bind %s \"%s\"\n", name, b->command);
        name = KG_KeyName(b->second);
        if (*name && b->second != b->loadedSecond && b->second > 0 && KG_IsCommandToken(name))
            text.line("bind %s \"%s\"\n", name, b->command);
    }
    m_commandText = text.copy();
}

void cBindListBox::drawItemBackground(ListItem *item, int x, int top, float a)
{
    if (!item->data || item->data->kind != KIND_BIND)
        return;
    if (item->index == m_capture) {
        int c = m_cornerStyle;
        setDrawColor(m_captureColor, a);
        fillRect(x + c, top, x + m_width - c, (int)(top + m_itemHeight));
        return;
    }
    cListBox::drawItemBackground(item, x, top, a);
}

void cBindListBox::drawItemForeground(ListItem *item, int x, int top, float a)
{
    if (!m_font.isValid() || !item->data)
        return;
    int c = m_cornerStyle, m = m_margin, w = m_width;
    const char *text = KG_Localise(item->text);
    // Labels take 65% of the width and keys the rest. With width 400, corner 4 and margin 6, the
    // label is about 250 wide and the keys start about 272 from the left edge.
    float nw = w * 0.65f - c - m;
    float textHeight = KG_TextBoxHeight(text, nw, m_font.handle);
    float ty = (m_itemHeight - textHeight) * 0.5f + top;
    bool separator = item->data->kind == KIND_SEPARATOR;
    const Color &k = separator ? m_separatorColor : item->index == m_hoverItem ? m_selectedTextColor : m_textColor;
    setDrawColor(k, a);
    if (separator) {
        drawText(m_font, (float)(x + c + m), ty, (float)(w - 2 * (c + m)), text, 2, -1);
        return;
    }
    drawText(m_font, (float)(x + c + m), ty, nw, text, 1, -1);
    float kx = x + w * 0.65f + 2 * m;
    if (item->index == m_capture) {
        setDrawColor(m_selectedTextColor, a);
        drawText(m_font, kx, ty, nw, "???", m_textLayout, -1);
        return;
    }
    BindData *b = (BindData *)item->data->detail;
    if (!b || b->first == 0)
        return;
    char keys[128];
    if (b->second != 0)
        snprintf(keys, sizeof(keys), "%s, %s", KG_KeyName(b->first), KG_KeyName(b->second));
    else
        snprintf(keys, sizeof(keys), "%s", KG_KeyName(b->first));
    setDrawColor(k, a);
    drawText(m_font, kx, ty, nw, keys, m_textLayout, -1);
}

} // namespace kgui
