// Widgets and panels: the tree, fades, backgrounds, borders and action signals.
#include "kgui_local.h"

namespace kgui {

// Panels whose combined alpha is below this are not drawn, and neither is anything below them.
static const float KG_ALPHA_EPSILON = 0.0001f;

cWidget::cWidget() {}

cWidget::~cWidget()
{
    // Each child unlinks itself from this list as it goes.
    while (m_children.head) {
        cWidget *child = m_children.head->value;
        delete child;
    }
    // This removal is also what lets the loop above come to an end when the parent is the one
    // deleting its children.
    if (m_parent)
        m_parent->m_children.remove(this);
}

IWidget *cWidget::getParent()
{
    return m_parent;
}

// Null does not detach a widget; it is reported and ignored, as are foreign types and cycles.
// Setting the present parent again changes nothing, so the widget keeps its place in the drawing
// order.
void cWidget::setParent(IWidget *parent)
{
    if (!parent) {
        kgui_host.debug_printf("KGUI: setParent(NULL), ignored\n");
        return;
    }
    if (parent == static_cast<IWidget *>(m_parent))
        return;
    cWidget *p = dynamic_cast<cWidget *>(parent);
    if (!p) {
        kgui_host.debug_printf("KGUI: setParent failed, cannot cast from IWidget to cWidget\n");
        return;
    }
    // A widget below itself would be drawn and destroyed without end.
    for (cWidget *w = p; w; w = w->m_parent) {
        if (w == this) {
            kgui_host.debug_printf("KGUI: setParent would make a cycle, ignored\n");
            return;
        }
    }
    if (m_parent)
        m_parent->m_children.remove(this);
    // m_parent is set only once the new parent's list holds the widget, so both sides agree. If
    // the append fails, the widget is left without a parent, not with its old one.
    m_parent = nullptr;
    if (p->m_children.contains(this) || p->m_children.append(this))
        m_parent = p;
}

bool cWidget::isVisible()
{
    return m_visible;
}

void cWidget::setVisible(bool visible)
{
    m_visible = visible;
}

void cWidget::drawForeground()
{
    for (auto *n = m_children.head; n; n = n->next)
        if (n->value->isVisible())
            n->value->drawForeground();
}

void cWidget::drawBackground()
{
    for (auto *n = m_children.head; n; n = n->next)
        if (n->value->isVisible())
            n->value->drawBackground();
}

// Unlike drawing, this visits hidden children too, so that cPanel::update() can drop the hover of
// a panel that has just been hidden.
void cWidget::update(float dt)
{
    for (auto *n = m_children.head; n; n = n->next)
        n->value->update(dt);
}

// Looks at the m_visible flag of the widget and all its ancestors. A panel that is fading out
// keeps the flag until its alpha reaches 0, so it still counts as visible.
bool cWidget::isVisibleInTree()
{
    for (cWidget *w = this; w; w = w->m_parent)
        if (!w->m_visible)
            return false;
    return true;
}

cPanel::cPanel(int x, int y, int width, int height) : m_width(width), m_height(height), m_x(x), m_y(y) {}

cPanel::~cPanel()
{
    setBorder(nullptr);
    // The panel owns the signals added to it, so one signal must not be added to two panels: it
    // would be deleted twice. removeAction() gives a signal back without deleting it.
    for (auto *n = m_actions.head; n; n = n->next)
        delete dynamic_cast<cActionSignal *>(n->value);
    m_actions.clear();
    if (kgui_viewport)
        kgui_viewport->forgetPanel(this);
}

IWidget *cPanel::getWidget()
{
    return static_cast<cWidget *>(this);
}

// Ends a running fade at once, with flag, state and alpha in agreement. update() calls it at the
// end of a fade, which also trims an overshoot: 1.05 becomes 1.
void cPanel::setVisible(bool visible)
{
    m_visible = visible;
    m_state = visible ? STATE_SHOWN : STATE_HIDDEN;
    m_alpha = visible ? 1.0f : 0.0f;
}

// Adds up the offsets of the panels above: a panel at 10 inside one at 100 lies at 110. The sum
// stops at the first parent for which asPanel() gives null.
int cPanel::getAbsoluteX()
{
    cPanel *p = m_parent ? m_parent->asPanel() : nullptr;
    return m_x + (p ? p->getAbsoluteX() : 0);
}

int cPanel::getAbsoluteY()
{
    cPanel *p = m_parent ? m_parent->asPanel() : nullptr;
    return m_y + (p ? p->getAbsoluteY() : 0);
}

float cPanel::getAbsoluteAlpha()
{
    cPanel *p = m_parent ? m_parent->asPanel() : nullptr;
    return m_alpha * (p ? p->getAbsoluteAlpha() : 1.0f);
}

IBorder *cPanel::getBorder()
{
    return m_border;
}

// Takes ownership of the new border and deletes the old one; null just removes it. The early
// return keeps a border that is set a second time from being deleted and then stored.
void cPanel::setBorder(IBorder *border)
{
    if (m_border == border && border)
        return;
    delete dynamic_cast<cBorder *>(m_border);
    m_border = dynamic_cast<cBorder *>(border);
    if (m_border)
        m_border->setPanel(this);
}

// Starts from the present alpha, so a fade-out turned round midway does not jump. The flag must be
// set at once, since a hidden panel is not drawn.
void cPanel::fadeIn()
{
    m_visible = true;
    m_state = STATE_FADING_IN;
}

// m_visible stays true so that the panel is drawn while it fades; update() clears it at the end.
void cPanel::fadeOut()
{
    m_state = STATE_FADING_OUT;
}

bool cPanel::addAction(IActionSignal *signal)
{
    // A second entry of the same signal would be deleted twice by the destructor, so a duplicate
    // counts as success and is not added.
    if (m_actions.contains(signal))
        return true;
    return m_actions.append(signal);
}

bool cPanel::removeAction(IActionSignal *signal)
{
    return m_actions.remove(signal);
}

static bool KG_Differs(float a, float b)
{
    return a - b >= 0.0001f || b - a >= 0.0001f;
}

void cPanel::setTexCoordScale(float u, float v)
{
    m_texScale[0] = u;
    m_texScale[1] = v;
    // The flag covers scale and offset together and is false for scale 1 with offset 0, where
    // drawPanelBackground() can use the plain picture call.
    m_customTexCoords = KG_Differs(m_texScale[0], 1) || KG_Differs(m_texScale[1], 1) ||
                        KG_Differs(m_texOffset[0], 0) || KG_Differs(m_texOffset[1], 0);
}

void cPanel::setTexCoordOffset(float u, float v)
{
    m_texOffset[0] = u;
    m_texOffset[1] = v;
    // Passes the unchanged scale back in to work out m_customTexCoords again with the new offset.
    setTexCoordScale(m_texScale[0], m_texScale[1]);
}

// The first signal whose emit returns true consumes the key; signals after it are not asked.
bool cPanel::fireActions(int key)
{
    for (auto *n = m_actions.head; n; n = n->next)
        if (n->value && emitAction(n->value, key))
            return true;
    return false;
}

bool cPanel::isShownInTree()
{
    if (!isShown())
        return false;
    cPanel *p = m_parent ? m_parent->asPanel() : nullptr;
    return p ? p->isShownInTree() : true;
}

bool cPanel::emitAction(IActionSignal *signal, int key)
{
    return signal->emit(this, key, 0);
}

void cPanel::joinTabOrder()
{
    if (kgui_viewport)
        m_tabIndex = kgui_viewport->takeTabIndex();
    m_tabStop = true;
}

void cPanel::update(float dt)
{
    // With m_fadeSpeed 2 and dt 0.125 the alpha grows by 0.25 per call, so a full fade takes four
    // calls.
    if (m_state == STATE_FADING_IN) {
        if (m_alpha < 1)
            m_alpha += dt * m_fadeSpeed;
        if (m_alpha >= 1)
            setVisible(true);
    } else if (m_state == STATE_FADING_OUT) {
        if (m_alpha > 0)
            m_alpha -= dt * m_fadeSpeed;
        if (m_alpha <= 0)
            setVisible(false);
    }
    // The viewport's input() passes over invisible panels, so a hovered panel that gets hidden
    // would otherwise miss its leave event.
    if (!isShownInTree() && m_hover) {
        m_hover = false;
        onMouseLeave();
    }
    cWidget::update(dt);
}

void cPanel::drawPanelBackground(float a, bool texCoords)
{
    int x = getAbsoluteX(), y = getAbsoluteY();
    setDrawColor(m_color, a);
    if (!m_texture.isValid()) {
        fillCutRect(m_cornerStyle, x, y, x + m_width, y + m_height);
        return;
    }
    setBlendMode(m_texture.blendMode);
    if (texCoords && m_customTexCoords)
        drawSubPicCut(m_texture, m_cornerStyle, x, y, x + m_width, y + m_height, m_texScale, m_texOffset);
    else
        drawPicCut(m_texture, m_cornerStyle, x, y, x + m_width, y + m_height);
    // Later drawing counts on the alpha blending set in cViewport::frame(), so the texture's own
    // mode must not outlast this panel.
    setBlendMode(RE_BLEND_ALPHA);
}

void cPanel::drawBackground()
{
    float a = getAbsoluteAlpha();
    if (a < KG_ALPHA_EPSILON)
        return;
    drawPanelBackground(a, true);
    cWidget::drawBackground();
}

void cPanel::drawForeground()
{
    if (getAbsoluteAlpha() < KG_ALPHA_EPSILON)
        return;
    // The border belongs to the foreground pass, so it covers the backgrounds of child panels but
    // lies under their foregrounds.
    if (m_border)
        m_border->draw();
    cWidget::drawForeground();
}

cBorder::~cBorder()
{
    if (kgui_viewport)
        kgui_viewport->forgetBorder(this);
}

// Position, size, corner style and alpha are read from the panel at each draw, so the frame
// follows a panel that moves or fades.
void cBorder::draw()
{
    if (!m_panel) {
        kgui_host.debug_printf("KGUI: border with no panel!\n");
        return;
    }
    setDrawColor(m_color, m_panel->getAbsoluteAlpha());
    int x = m_panel->getAbsoluteX(), y = m_panel->getAbsoluteY();
    drawCutFrame(m_panel->getCornerStyle(), x, y, x + m_panel->getWidth(), y + m_panel->getHeight());
}

} // namespace kgui
