// The viewport: root of the widget tree, the factories, the frame and input routing with
// hover and tab focus.
#include "kgui_local.h"

namespace kgui {

cViewport::cViewport(const ScreenInfo &screen) : m_screen(screen) {}

cViewport::~cViewport()
{
    // Children unlink themselves from the panel list as they are destroyed; what is left
    // was never attached below the viewport and would otherwise be lost.
    while (m_children.head)
        delete m_children.head->value;
    // Starting at any leftover panel, climbs to the topmost parent, so a loose tree goes as a
    // whole, with plain widgets above the panel that this list does not hold.
    while (m_panels.head) {
        cWidget *root = m_panels.head->value;
        while (root->parentWidget())
            root = root->parentWidget();
        delete root;
    }
    // Must come after the trees: a panel deletes its own border and signals in its destructor, so
    // freeing these two lists first would make the panels delete the same objects again. What
    // remains here was given to no panel.
    while (m_borders.head)
        delete m_borders.head->value;
    while (m_signals.head)
        delete m_signals.head->value;
}

IPanel *cViewport::createPanel(int x, int y, int width, int height)
{
    return track(new cPanel(x, y, width, height));
}

IBorder *cViewport::createBorder()
{
    // A border that cannot be entered in m_borders is deleted at once and the caller gets null,
    // because the destructor finds borders that belong to no panel only through this list.
    cBorder *border = new cBorder();
    if (border && !m_borders.append(border)) {
        delete border;
        return nullptr;
    }
    return border;
}

IScrollBar *cViewport::createScrollBar(bool vertical, float step, int x, int y, int width, int height)
{
    return track(new cScrollBar(vertical, step, x, y, width, height));
}

IPageControl *cViewport::createPageControl(int x, int y, int width, int height)
{
    return track(new cPageControl(x, y, width, height));
}

IActionSignal *cViewport::createActionSignal(ActionCallback callback)
{
    cActionSignal *signal = new cActionSignal(callback);
    if (signal && !m_signals.append(signal)) {
        delete signal;
        return nullptr;
    }
    return signal;
}

IButton *cViewport::createButton(int x, int y, int width, int height)
{
    return track(new cButton(x, y, width, height));
}

ILabel *cViewport::createLabel(int x, int y, int width, int height)
{
    return track(new cLabel(x, y, width, height));
}

// The time is stored even while the viewport is hidden, but fades then stand still because
// update() is skipped. Updating first lets the drawing use this frame's alpha. All backgrounds are
// drawn before the first foreground, so text and borders lie above the background of every panel.
void cViewport::frame(float time, float dt)
{
    m_time = time;
    if (!m_visible)
        return;
    setBlendMode(RE_BLEND_ALPHA);
    update(dt);
    drawBackground();
    drawForeground();
}

// Called after an action has run, since the action may have hidden the panel or an ancestor.
// cPanel::update() would drop the hover on the next frame, but not the focus, which would then
// point at a hidden panel.
void cViewport::leaveIfHidden(cPanel *panel)
{
    if (panel->isShownInTree())
        return;
    if (panel->m_hover) {
        panel->m_hover = false;
        panel->onMouseLeave();
    }
    if (panel->m_tabStop && panel->m_tabIndex >= 0 && panel->m_tabIndex == m_focus)
        m_focus = -1;
}

// Offers one event to the visible panels in list order until one consumes it; overlapping panels
// are not sorted by depth. Key 0 is a mouse move, 178 and 179 are the two buttons. Handlers run in
// the middle of the list walk, so they must not delete the current panel.
bool cViewport::input(int x, int y, bool down, int key)
{
    if (!m_panels.count)
        return false;
    bool seen = false;
    for (auto *n = m_panels.head; n; n = n->next) {
        cPanel *p = n->value;
        if (!p->isVisibleInTree())
            continue;
        seen = true;
        int ax = p->getAbsoluteX(), ay = p->getAbsoluteY();
        // Both edges count as inside: a panel at 10 with width 20 takes x from 10 to 30.
        bool inside = ax <= x && x <= ax + p->m_width && ay <= y && y <= ay + p->m_height;
        bool focusable = p->m_tabStop && p->m_tabIndex >= 0;
        if (key == 0) {
            if (inside) {
                if (!p->m_hover) {
                    p->m_hover = true;
                    p->onMouseEnter();
                }
                // With overlapping focusable panels the last one in the list keeps the focus.
                if (focusable)
                    m_focus = p->m_tabIndex;
                p->onMouseMove(x, y);
            } else {
                if (p->m_hover) {
                    p->m_hover = false;
                    p->onMouseLeave();
                }
                // The comparison matters when the newly entered panel comes earlier in the list:
                // m_focus already names that one, and the panel being left must not wipe it. A
                // focus set by keyboard also ends here once the mouse moves outside its panel.
                if (focusable && p->m_tabIndex == m_focus)
                    m_focus = -1;
            }
        } else if (key == 178 || key == 179) {
            bool left = key == 178;
            bool &held = left ? p->m_mouse1Down : p->m_mouse2Down;
            if (inside && down) {
                if (!held) {
                    held = true;
                    if (left)
                        p->onMouse1Down(x, y);
                    else
                        p->onMouse2Down(x, y);
                }
                // The click comes with the press, not the release. A repeated down event clicks
                // again, but onMouse1Down or onMouse2Down runs once until the button is let go.
                if (left)
                    p->onMouse1Click();
                else
                    p->onMouse2Click();
                if (p->fireActions(key)) {
                    leaveIfHidden(p);
                    return true;
                }
            } else if (held) {
                held = false;
                if (left)
                    p->onMouse1Up(x, y);
                else
                    p->onMouse2Up(x, y);
            }
        } else if (key == 183 || key == 184) {
            if (inside && down && p->fireActions(key))
                return true;
        } else if (p->m_hover) {
            if (p->onKey(key))
                return true;
            if (key == 27 && p->onCancel())
                return true;
        }
    }
    if (!seen)
        return false;
    switch (key) {
    case 9:
    case 133:
    case 135:
        return moveFocus(true);
    case 132:
    case 134:
        return moveFocus(false);
    case 13:
        return activateFocus();
    default:
        return false;
    }
}

// Cycles through 0 to m_nextTabIndex inclusive. With m_nextTabIndex 3, forward from no focus (-1)
// gives 0, 1, 2, 3, 0; backward from -1 gives 3. Values without a usable panel are passed over by
// moveFocus().
void cViewport::stepFocus(bool forward)
{
    if (forward) {
        m_focus++;
        if (m_focus > m_nextTabIndex)
            m_focus = 0;
    } else {
        m_focus--;
        if (m_focus < 0)
            m_focus = m_nextTabIndex;
    }
}

// Moves the highlight in one walk: panels with the candidate index are entered, those with the
// previous index are left. Returns false when no visible tab stop has the candidate index.
bool cViewport::highlightCandidate(int candidate, int previous)
{
    bool found = false;
    for (auto *n = m_panels.head; n; n = n->next) {
        cPanel *p = n->value;
        if (!p->isVisibleInTree() || !p->m_tabStop || p->m_tabIndex < 0)
            continue;
        if (p->m_tabIndex == candidate) {
            if (!p->m_hover) {
                p->m_hover = true;
                p->onMouseEnter();
            }
            found = true;
        } else if (previous >= 0 && p->m_tabIndex == previous && p->m_hover) {
            // The control that keeps the focus keeps its highlight.
            p->m_hover = false;
            p->onMouseLeave();
        }
    }
    return found;
}

bool cViewport::moveFocus(bool forward)
{
    if (m_nextTabIndex == 0)
        return false;
    int previous = m_focus;
    stepFocus(forward);
    int first = m_focus;
    // Ends at the latest when the cycle is back at its first value. With m_nextTabIndex 3, focus
    // on 2 and only panels 0 and 2 visible, forward tries 3, then lands on 0.
    for (;;) {
        if (highlightCandidate(m_focus, previous))
            return true;
        stepFocus(forward);
        if (m_focus == first)
            return false;
    }
}

// Acts as a left click on the focused panel: its actions receive key 178, just as from the mouse,
// but no down or up event is sent. If the action hides the panel only the hover is cleared;
// m_focus stays as the starting point for the next move.
bool cViewport::activateFocus()
{
    if (m_focus < 0)
        return false;
    for (auto *n = m_panels.head; n; n = n->next) {
        cPanel *p = n->value;
        if (!p->isVisibleInTree() || !p->m_tabStop || p->m_tabIndex != m_focus)
            continue;
        p->onMouse1Click();
        if (p->fireActions(178)) {
            if (!p->isShownInTree() && p->m_hover) {
                p->m_hover = false;
                p->onMouseLeave();
            }
            return true;
        }
    }
    return false;
}

} // namespace kgui
