// The configuration list box: rows that edit console variables through states and sliders,
// and the console lines that apply the edits.
#include "kgui_lists.h"
#include <cstdio>
#include <cstring>

namespace kgui {

static const float KG_ALPHA_EPSILON = 0.0001f;

// The track is 30% of the list width, and the thumb is half as wide as a row is high. Width 400
// and rows of 20 give about 120 and 10, which leaves the thumb 110 to travel.
cConfigListBox::cConfigListBox(float itemHeight, int x, int y, int width, int height)
    : cListBox(itemHeight, x, y, width, height), m_sliderWidth(0.3f * width), m_thumbWidth(0.5f * itemHeight)
{
}

cConfigListBox::~cConfigListBox()
{
    clear();
}

// Empties the list but leaves the list object, so a row emptied by clearItem can be refilled;
// freeItemDetail deletes the object itself. Strings and records are freed while the head node
// still leads to them, before the unlink. The cvars belong to the engine and are left alone.
static void KG_FreeStates(StateList *list)
{
    while (list->states.head) {
        ItemState *state = list->states.head->value;
        while (state->variables.head) {
            StateVariable *v = state->variables.head->value;
            KG_FreeString(&v->name);
            KG_FreeString(&v->value);
            delete v;
            state->variables.unlink(state->variables.head);
        }
        KG_FreeString(&state->name);
        delete state;
        list->states.unlink(list->states.head);
    }
}

void cConfigListBox::freeItemDetail(ListItem *item)
{
    if (!item->data)
        return;
    if (item->data->kind == KIND_STATE) {
        StateList *list = (StateList *)item->data->detail;
        KG_FreeStates(list);
        delete list;
    } else if (item->data->kind == KIND_SLIDER) {
        SliderData *s = (SliderData *)item->data->detail;
        KG_FreeString(&s->variable);
        delete s;
    }
    item->data->detail = nullptr;
}

void cConfigListBox::clear()
{
    KG_FreeString(&m_commandText);
    cListBox::clear();
}

// A latched variable marks its row with needsRestart, which buildCommandText passes on as
// m_needsRestart when the row was changed. NULL counts as not latched.
static bool KG_Latched(const Cvar *cvar)
{
    return cvar && (cvar->flags & (CVAR_LATCH_VIDEO | CVAR_LATCH_SOUND));
}

// Gives a row without a role the wanted one; a row of another role is the client's error.
ItemData *cConfigListBox::role(ListItem *item, int kind, const char *misuse)
{
    if (!item->data) {
        item->data = new ItemData();
        if (!item->data)
            return nullptr;
        item->data->kind = kind;
        // A separator is given no detail here, so code must test the kind before it casts and
        // reads `detail`.
        if (kind == KIND_STATE)
            item->data->detail = new StateList();
        else if (kind == KIND_SLIDER)
            item->data->detail = new SliderData();
    }
    if (item->data->kind != kind) {
        kgui_host.Sys_Error("%s", misuse);
        return nullptr;
    }
    return item->data;
}

int cConfigListBox::addItemState(const char *text, const char *name)
{
    ListItem *item = findItem(text);
    if (!item)
        return -1;
    ItemData *data = role(item, KIND_STATE, "cConfigListBox::addItemState for non-state item");
    StateList *list = data ? (StateList *)data->detail : nullptr;
    if (!list)
        return -1;
    ItemState *state = new ItemState();
    if (!state)
        return -1;
    // The name is localised now and kept that way, while row texts are localised when drawn.
    // findItemState therefore has to be given the localised name.
    state->name = KG_CopyString(KG_Localise(name ? name : ""));
    if (!list->states.append(state)) {
        KG_FreeString(&state->name);
        delete state;
        return -1;
    }
    return list->states.count - 1;
}

// Compares exactly, case included; of two states with the same name the first index is returned. A
// missing row and an unknown name both give -1.
int cConfigListBox::findItemState(const char *text, const char *name)
{
    ListItem *item = findItem(text);
    if (!item || !item->data || !name)
        return -1;
    if (item->data->kind != KIND_STATE) {
        kgui_host.Sys_Error("cConfigListBox::findItemState for non-state item");
        return -1;
    }
    int index = 0;
    for (auto *n = ((StateList *)item->data->detail)->states.head; n; n = n->next, index++)
        if (strcmp(n->value->name, name) == 0)
            return index;
    return -1;
}

// Refuses a variable the host cannot find, so a stored entry has a cvar; load relies on that and
// reads the pointer unchecked.
int cConfigListBox::addItemStateVariable(const char *text, int state, const char *variable, const char *value)
{
    ListItem *item = findItem(text);
    if (!item || !item->data)
        return -1;
    if (item->data->kind != KIND_STATE) {
        kgui_host.Sys_Error("cConfigListBox::addItemStateVariable for non-state item");
        return -1;
    }
    Cvar *cvar = variable ? kgui_host.Cvar_Find(variable) : nullptr;
    StateList *list = (StateList *)item->data->detail;
    auto *node = list->states.nodeAt(state);
    if (!cvar || !node)
        return -1;
    StateVariable *v = new StateVariable();
    if (!v)
        return -1;
    v->name = KG_CopyString(variable);
    v->value = KG_CopyString(value ? value : "");
    // The pointer is kept and not looked up again, so the engine's record has to outlive this
    // entry.
    v->cvar = cvar;
    if (!node->value->variables.append(v)) {
        KG_FreeString(&v->name);
        KG_FreeString(&v->value);
        delete v;
        return -1;
    }
    // One latched variable marks the whole row, even when the state picked later does not set it.
    if (KG_Latched(cvar))
        list->needsRestart = true;
    return node->value->variables.count - 1;
}

void cConfigListBox::addItemScroll(const char *text, const char *variable, float minimum, float maximum,
                                   bool integer)
{
    ListItem *item = findItem(text);
    Cvar *cvar = variable ? kgui_host.Cvar_Find(variable) : nullptr;
    // The variable is looked up before the role is given, so an unknown one leaves the row as it
    // was. The slider's value is not set here; load reads it from the cvar.
    if (!item || !cvar)
        return;
    ItemData *data = role(item, KIND_SLIDER, "cConfigListBox::addItemScroll for non-scroll item");
    SliderData *s = data ? (SliderData *)data->detail : nullptr;
    if (!s)
        return;
    // Bounds given as 10 and 0 become 0 and 10. Without the swap, thumbLeft would treat the range
    // as empty and clampSlider would turn 5 first into 0 and then into 10.
    if (minimum > maximum) {
        float t = minimum;
        minimum = maximum;
        maximum = t;
    }
    s->minimum = minimum;
    s->maximum = maximum;
    s->integer = integer;
    KG_ReplaceString(&s->variable, variable);
    s->cvar = cvar;
    s->needsRestart = KG_Latched(cvar);
}

void cConfigListBox::addItemSeparator(const char *text)
{
    if (ListItem *item = findItem(text))
        role(item, KIND_SEPARATOR, "cConfigListBox::addItemSeparator for non-separator item");
}

// Empties the row but keeps its role, so it can be filled again by the same kind of call. A slider
// keeps its range and cvar and is still drawn, but yields no command line.
void cConfigListBox::clearItem(const char *text)
{
    ListItem *item = findItem(text);
    if (!item || !item->data)
        return;
    if (item->data->kind == KIND_STATE)
        KG_FreeStates((StateList *)item->data->detail);
    else if (item->data->kind == KIND_SLIDER)
        KG_FreeString(&((SliderData *)item->data->detail)->variable);
}

// Dimming halves the label colour when the row is drawn. The mouse and key handlers here do not
// check it, so a dimmed row still takes input.
void cConfigListBox::setItemDimmed(const char *text, bool dimmed)
{
    ListItem *item = findItem(text);
    if (item && item->data)
        item->dimmed = dimmed;
}

float cConfigListBox::sliderValue(const char *text)
{
    ListItem *item = findItem(text);
    if (!item || !item->data || item->data->kind != KIND_SLIDER)
        return 0;
    return ((SliderData *)item->data->detail)->value;
}

void cConfigListBox::load()
{
    for (auto *n = m_items.head; n; n = n->next) {
        ItemData *data = n->value->data;
        if (!data)
            continue;
        if (data->kind == KIND_SLIDER) {
            SliderData *s = (SliderData *)data->detail;
            if (s->cvar)
                s->loaded = s->value = s->cvar->value;
        } else if (data->kind == KIND_STATE) {
            StateList *list = (StateList *)data->detail;
            int index = 0;
            for (auto *st = list->states.head; st; st = st->next, index++) {
                // The first state whose strings equal those of its variables wins: with states "0"
                // and "1" and a variable holding "1", the index is 1. The text must be identical,
                // so "1.0" matches neither. A state with no variables matches at once and hides
                // the states after it. With no match, the earlier index stays.
                bool match = true;
                for (auto *v = st->value->variables.head; v && match; v = v->next)
                    match = v->value->cvar->string && strcmp(v->value->cvar->string, v->value->value) == 0;
                if (match) {
                    list->loaded = list->current = index;
                    break;
                }
            }
        }
    }
}

// Writes lines for changed rows and leaves the loaded values alone, so a second call without load
// or a new edit gives the same text. The list box owns that text and frees it at the next build or
// in clear.
void cConfigListBox::buildCommandText()
{
    KG_FreeString(&m_commandText);
    m_needsRestart = false;
    KG_CommandText text;
    for (auto *n = m_items.head; n; n = n->next) {
        ItemData *data = n->value->data;
        if (!data)
            continue;
        if (data->kind == KIND_STATE) {
            StateList *list = (StateList *)data->detail;
            auto *state = list->states.nodeAt(list->current);
            if (!state || list->current == list->loaded)
                continue;
            if (list->needsRestart)
                m_needsRestart = true;
            for (auto *v = state->value->variables.head; v; v = v->next) {
                // A name or value that could end the quotes or the line would run other commands.
                if (!KG_IsCommandToken(v->value->name) || !KG_IsQuotable(v->value->value)) {
                    kgui_host.debug_printf("KGUI: unsafe variable line skipped\n");
                    continue;
                }
                text.line("%s \"%s\"\n", v->value->name, v->value->value);
            }
        } else if (data->kind == KIND_SLIDER) {
            SliderData *s = (SliderData *)data->detail;
            // An integer slider counts as changed when its whole part differs: moving from 3.0 to
            // 3.7 writes nothing, moving to 4.2 writes "4". The fraction stays in the value, so
            // small steps can add up.
            bool changed = s->integer ? (int)s->value != (int)s->loaded : s->value != s->loaded;
            // A slider whose variable was cleared has nothing to write to.
            if (!changed || !s->variable)
                continue;
            if (s->needsRestart)
                m_needsRestart = true;
            if (!KG_IsCommandToken(s->variable)) {
                kgui_host.debug_printf("KGUI: unsafe variable line skipped\n");
                continue;
            }
            if (s->integer)
                text.line("%s \"%d\"\n", s->variable, (int)s->value);
            else
                text.line("%s \"%f\"\n", s->variable, s->value);
        }
    }
    m_commandText = text.copy();
}

// The track's left edge in absolute coordinates, using the same half width plus two margins as
// drawItemForeground. If one changes the other must too, or the mouse misses the drawn slider.
int cConfigListBox::sliderStart()
{
    return (int)(getAbsoluteX() + m_width * 0.5f + 2 * m_margin);
}

// An empty range keeps the thumb at the start of its track.
float cConfigListBox::thumbLeft(const SliderData *s)
{
    float range = s->maximum - s->minimum;
    float fraction = range > 0 ? (s->value - s->minimum) / range : 0;
    // The left edge travels the track less the thumb's width, so at the maximum the thumb ends
    // flush with the track. With a track of 120, a thumb of 10 and the value halfway, it stands 55
    // past the start.
    return sliderStart() + fraction * (m_sliderWidth - m_thumbWidth);
}

void cConfigListBox::clampSlider(SliderData *s)
{
    if (s->value > s->maximum)
        s->value = s->maximum;
    if (s->value < s->minimum)
        s->value = s->minimum;
}

void cConfigListBox::stepState(ListItem *item, int delta)
{
    StateList *list = (StateList *)item->data->detail;
    KG_PlaySound("kgui/click2.wav");
    if (!list->states.count)
        return;
    list->current += delta;
    // The index wraps both ways: with three states, +1 from index 2 gives 0, and -1 from index 0
    // gives 2.
    if (list->current >= list->states.count)
        list->current = 0;
    if (list->current < 0)
        list->current = list->states.count - 1;
}

void cConfigListBox::drawItemBackground(ListItem *item, int x, int top, float a)
{
    if (item->data && (item->data->kind == KIND_STATE || item->data->kind == KIND_SLIDER))
        cListBox::drawItemBackground(item, x, top, a);
}

void cConfigListBox::drawItemForeground(ListItem *item, int x, int top, float a)
{
    if (!m_font.isValid() || !item->data)
        return;
    int c = m_cornerStyle, m = m_margin, w = m_width;
    const char *text = KG_Localise(item->text);
    float nw = w * 0.5f - c - m;
    float textHeight = KG_TextBoxHeight(text, nw, m_font.handle);
    float ty = (m_itemHeight - textHeight) * 0.5f + top;
    int kind = item->data->kind;
    bool hovered = item->index == m_hoverItem;
    Color k = kind == KIND_SEPARATOR ? m_separatorColor : hovered ? m_selectedTextColor : m_textColor;
    if (item->dimmed)
        k = Color(k.r / 2, k.g / 2, k.b / 2, k.a);
    setDrawColor(k, a);
    if (kind == KIND_SEPARATOR) {
        drawText(m_font, (float)(x + c + m), ty, (float)(w - 2 * (c + m)), text, 2, -1);
        return;
    }
    drawText(m_font, (float)(x + c + m), ty, nw, text, 1, -1);
    float vx = x + w * 0.5f + 2 * m;
    if (kind == KIND_STATE) {
        StateList *list = (StateList *)item->data->detail;
        auto *state = list->states.nodeAt(list->current);
        if (state) {
            setDrawColor(k, a);
            drawText(m_font, (float)(int)vx, (float)(int)ty, nw, state->value->name, m_textLayout, -1);
        }
        return;
    }
    SliderData *s = (SliderData *)item->data->detail;
    int sx = (int)vx;
    int bottom = (int)(top + m_itemHeight);
    // Dimming does not reach this colour, so on a slider row it darkens the label alone.
    const Color &lit = hovered ? m_selectedTextColor : m_textColor;
    if (m_trackTexture.isValid()) {
        setDrawColor(Color(lit.r, lit.g, lit.b, 120), a);
        // Each picture brings its own blend mode. Alpha blending is put back afterwards, or
        // whatever is drawn next would use the picture's mode.
        setBlendMode(m_trackTexture.blendMode);
        drawPic(m_trackTexture, sx, top, (int)(sx + m_sliderWidth), bottom);
        setBlendMode(RE_BLEND_ALPHA);
    }
    float range = s->maximum - s->minimum;
    // This is thumbLeft's formula with the drawing position in place of the absolute one; the two
    // have to agree for hit tests to match the picture.
    float tx = sx + (range > 0 ? (s->value - s->minimum) / range : 0) * (m_sliderWidth - m_thumbWidth);
    if (m_thumbTexture.isValid()) {
        setDrawColor(m_textColor, a);
        setBlendMode(m_thumbTexture.blendMode);
        drawPic(m_thumbTexture, (int)tx, top, (int)(tx + m_thumbWidth), bottom);
        setBlendMode(RE_BLEND_ALPHA);
    }
    if (m_thumbHighlightTexture.isValid() && s->highlightAlpha > KG_ALPHA_EPSILON) {
        setDrawColor(Color(m_textColor.r, m_textColor.g, m_textColor.b, 254), a * s->highlightAlpha);
        setBlendMode(m_thumbHighlightTexture.blendMode);
        drawPic(m_thumbHighlightTexture, (int)tx, top, (int)(tx + m_thumbWidth), bottom);
        setBlendMode(RE_BLEND_ALPHA);
    }
    char value[32];
    if (s->integer)
        snprintf(value, sizeof(value), "%d", (int)s->value);
    else
        snprintf(value, sizeof(value), "%.2f", s->value);
    setDrawColor(lit, a);
    float valueHeight = KG_TextBoxHeight(value, nw, m_font.handle);
    drawText(m_font, sx + m_sliderWidth + 2 * m, (m_itemHeight - valueHeight) * 0.5f + top, nw, value, m_textLayout,
             -1);
}

void cConfigListBox::update(float dt)
{
    float amount = dt * m_fadeSpeed;
    for (auto *n = m_items.head; n; n = n->next) {
        ItemData *data = n->value->data;
        if (!data || data->kind != KIND_SLIDER)
            continue;
        SliderData *s = (SliderData *)data->detail;
        float v = s->highlightAlpha + (s->thumbHovered ? amount : -amount);
        // The strength is held between 0 and 1. With a fade speed of 4 and a dt of 0.1 it climbs
        // to 0.4, 0.8 and then 1 while the thumb is hovered, and falls by the same amount
        // afterwards.
        s->highlightAlpha = v < 0 ? 0 : v > 1 ? 1 : v;
    }
    cListBox::update(dt);
}

void cConfigListBox::onMouse1Click()
{
    m_selected = m_hoverItem < 0 ? -1 : m_hoverItem;
    ListItem *item = itemAt(m_selected);
    if (item && item->data && item->data->kind == KIND_STATE)
        stepState(item, +1);
}

void cConfigListBox::onMouse2Click()
{
    m_selected = m_hoverItem < 0 ? -1 : m_hoverItem;
    ListItem *item = itemAt(m_selected);
    if (item && item->data && item->data->kind == KIND_STATE)
        stepState(item, -1);
}

// A press on the thumb starts a drag by noting the thumb's left edge and the mouse position.
// Beside the thumb, m_dragStart becomes -1, which keeps onMouseMove from dragging, and the value
// moves towards the press by m_step of the range: 0.1 on a range of 0 to 10 is a step of 1.
// Whether the thumb is hovered was settled by the last onMouseMove.
void cConfigListBox::onMouse1Down(int x, int y)
{
    if (m_hoverItem < 0)
        return;
    m_grabX = x;
    ListItem *item = itemAt(m_hoverItem);
    if (!item || !item->data || item->data->kind != KIND_SLIDER)
        return;
    SliderData *s = (SliderData *)item->data->detail;
    float left = thumbLeft(s);
    float range = s->maximum - s->minimum;
    if (s->thumbHovered) {
        m_dragStart = (int)left;
    } else if (left > x) {
        m_dragStart = -1;
        s->value -= range * m_step;
    } else if (x > left + m_thumbWidth) {
        m_dragStart = -1;
        s->value += range * m_step;
    }
    clampSlider(s);
}

void cConfigListBox::onMouseMove(int x, int y)
{
    cListBox::onMouseMove(x, y);
    // Leaving the selected row drops the selection, so onKey no longer edits that row.
    if (m_hoverItem != m_selected)
        m_selected = -1;
    int absY = getAbsoluteY(), top = firstTop();
    for (auto *n = m_items.nodeAt(firstVisible()); n; n = n->next) {
        ItemData *data = n->value->data;
        if (data && data->kind == KIND_SLIDER) {
            SliderData *s = (SliderData *)data->detail;
            s->thumbHovered = isPointInRect((int)thumbLeft(s), top, (int)m_thumbWidth, (int)m_itemHeight, x, y);
        }
        top = (int)(top + m_itemHeight);
        if (top > absY + m_height)
            break;
    }
    if (m_hoverItem < 0 || !m_mouse1Down || m_dragStart <= 0)
        return;
    ListItem *item = itemAt(m_hoverItem);
    if (!item || !item->data || item->data->kind != KIND_SLIDER)
        return;
    SliderData *s = (SliderData *)item->data->detail;
    float travel = m_sliderWidth - m_thumbWidth;
    // A slider no wider than its thumb cannot be dragged.
    if (travel <= 0)
        return;
    // The inverse of thumbLeft. With the track starting at 200, 110 of travel and a range of 0 to
    // 10, a thumb at 255 grabbed at 258 and pulled to 280 gives (255 + 280 - 258 - 200) / 110 =
    // 0.7, so the value is 7. Measuring from the grab point keeps the thumb from jumping to the
    // mouse.
    s->value = s->minimum + (m_dragStart + x - m_grabX - sliderStart()) / travel * (s->maximum - s->minimum);
    clampSlider(s);
}

// The flags are cleared on rows outside the view too, so update lets their highlights fade out.
void cConfigListBox::onMouseLeave()
{
    for (auto *n = m_items.head; n; n = n->next)
        if (n->value->data && n->value->data->kind == KIND_SLIDER)
            ((SliderData *)n->value->data->detail)->thumbHovered = false;
    m_hoverItem = -1;
}

bool cConfigListBox::onKey(int key)
{
    // A separator, a row without a role and keys other than 134 and 135 fall through to the base
    // class. On a slider, 135 raises the value and 134 lowers it.
    ListItem *item = m_selected >= 0 ? itemAt(m_selected) : nullptr;
    if (item && item->data && (key == 134 || key == 135)) {
        if (item->data->kind == KIND_STATE) {
            // The arrows step states the opposite way to a slider.
            stepState(item, key == 135 ? -1 : +1);
            return true;
        }
        if (item->data->kind == KIND_SLIDER) {
            SliderData *s = (SliderData *)item->data->detail;
            float range = s->maximum - s->minimum;
            s->value += key == 135 ? range * m_step : -range * m_step;
            clampSlider(s);
            return true;
        }
    }
    return cListBox::onKey(key);
}

} // namespace kgui
