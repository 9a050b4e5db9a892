// The simple controls: label, button, scroll bar and page control.
#include "kgui_local.h"

namespace kgui {

// Alphas below this count as invisible, so the draw passes return before they measure or draw.
static const float KG_ALPHA_EPSILON = 0.0001f;

// Moves the value by amount towards 1 when up is set and towards 0 otherwise, then clamps it to
// 0..1. From 0.9 with an amount of 0.25 it ends at 1, not 1.15, so a long frame cannot overshoot a
// fade.
static float KG_Approach(float value, bool up, float amount)
{
    value += up ? amount : -amount;
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

// Text insets scale with the screen: four units of 1/640 of its width.
static int KG_DefaultMargin()
{
    // The cast drops the fraction: a screen 1000 wide gives 6.25 and so a margin of 6.
    return (int)(KG_ScreenWidth() * 0.0015625 * 4);
}

cLabel::cLabel(int x, int y, int width, int height) : cPanel(x, y, width, height), m_margin(KG_DefaultMargin()) {}

cLabel::~cLabel()
{
    KG_FreeString(&m_text);
}

// Typing restarts from the first character even when the new text equals the old one. Without a
// text, or when the host offers no length function, the length is 0 and the next visible update
// shows the label whole.
void cLabel::setText(const char *text)
{
    KG_ReplaceString(&m_text, text);
    m_shown = 0;
    m_textLength = m_text && kgui_host.RE_GetTextLength ? kgui_host.RE_GetTextLength(m_text, false) : 0;
}

// Advances the typing effect. m_shown counts the characters shown so far, and -1 means that the
// whole text is out. At a speed of 20 and a frame time of 0.1, a text of length 5 goes through 2
// and 4, then reaches 6 and becomes -1.
void cLabel::update(float dt)
{
    cPanel::update(dt);
    if (!m_text)
        return;
    // Hiding the label, or a parent of it, rewinds even a finished text, so it types itself out
    // again when it reappears.
    if (!isVisibleInTree()) {
        m_shown = 0;
        return;
    }
    if (m_shown == -1)
        return;
    // A speed of 0 means no typing effect: the text appears at once.
    if (m_typingSpeed <= 0.0001f) {
        m_shown = -1;
        return;
    }
    // One step per frame: a frame time of 0 must not hold the frame here.
    if (m_textLength > m_shown)
        m_shown += dt * m_typingSpeed;
    if ((int)m_shown >= m_textLength)
        m_shown = -1;
}

// Alignment 0 puts the text at the top, 2 at the bottom and other values in the middle. With a
// height of 100, a text height of 20 and a margin of 4, the offsets are 4, 76 and 40. A limit of
// -1 stands for the whole text.
void cLabel::drawLabelText(const Color &color, int align, int limit)
{
    float a = getAbsoluteAlpha();
    if (!m_text || !m_font.isValid())
        return;
    int x = getAbsoluteX(), y = getAbsoluteY();
    float width = (float)(m_width - 2 * m_margin);
    // Measured with the same width and font that drawText gets below, so wrapped lines count
    // towards the height used for alignment.
    float textHeight = KG_TextBoxHeight(m_text, width, m_font.handle);
    float top;
    if (align == 0)
        top = (float)(y + m_margin);
    else if (align == 2)
        top = y + m_height - textHeight - m_margin;
    else
        top = y + (m_height - textHeight) / 2;
    setDrawColor(color, a);
    drawText(m_font, (float)(x + m_margin), top, width, m_text, m_textLayout, limit);
}

void cLabel::drawForeground()
{
    if (getAbsoluteAlpha() < KG_ALPHA_EPSILON)
        return;
    // While typing runs, the fraction in m_shown is dropped, so a character appears once it has
    // been reached in full.
    drawLabelText(m_textColor, m_verticalAlign, m_shown < 0 ? -1 : (int)m_shown);
    cPanel::drawForeground();
}

cButton::cButton(int x, int y, int width, int height) : cLabel(x, y, width, height)
{
    joinTabOrder();
}

// m_fadeSpeed is the change of alpha per unit of dt: at 4 with a dt of 0.05, a frame moves the
// highlight by 0.2 and a full fade takes about five frames.
void cButton::update(float dt)
{
    m_highlightAlpha = KG_Approach(m_highlightAlpha, m_highlighted, dt * m_fadeSpeed);
    cLabel::update(dt);
}

// The panel background goes down first, the highlight over it, and cWidget's pass last. The call
// steps over cPanel::drawBackground because drawPanelBackground has already been called here.
void cButton::drawBackground()
{
    float a = getAbsoluteAlpha();
    if (a < KG_ALPHA_EPSILON)
        return;
    drawPanelBackground(a, false);
    if (m_highlightAlpha > KG_ALPHA_EPSILON && m_highlightTexture.isValid()) {
        int x = getAbsoluteX(), y = getAbsoluteY();
        setDrawColor(Color(m_color.r, m_color.g, m_color.b, 254), m_highlightAlpha * a);
        setBlendMode(m_highlightTexture.blendMode);
        drawPicCut(m_highlightTexture, m_cornerStyle, x, y, x + m_width, y + m_height);
        // Put back at once, so that later drawing does not inherit the blend mode of the highlight
        // texture.
        setBlendMode(RE_BLEND_ALPHA);
    }
    cWidget::drawBackground();
}

// Ends in cPanel's version, not cLabel's, which would draw the text a second time. The fixed
// arguments centre a button's text and show it whole, whatever its typing state.
void cButton::drawForeground()
{
    if (getAbsoluteAlpha() < KG_ALPHA_EPSILON)
        return;
    drawLabelText(m_highlighted ? m_highlightTextColor : m_textColor, 1, -1);
    cPanel::drawForeground();
}

bool cButton::emitAction(IActionSignal *signal, int key)
{
    KG_PlaySound("kgui/click1.wav");
    return cPanel::emitAction(signal, key);
}

// A step above 1 is cut to 1, which is already the full travel of the thumb.
cScrollBar::cScrollBar(bool vertical, float step, int x, int y, int width, int height)
    : cPanel(x, y, width, height), m_vertical(vertical), m_step(step > 1 ? 1 : step)
{
    m_upGlyph = Texture(vertical ? "kgui/arrow_up" : "kgui/arrow_left", 192).handle;
    m_downGlyph = Texture(vertical ? "kgui/arrow_down" : "kgui/arrow_right", 192).handle;
    // The thumb starts out square, as long as the bar is thick.
    m_thumbSize = (float)thickness();
}

// A null target, or one that is not a cPanel, leaves m_target null; the bar then still moves but
// reports to nobody.
void cScrollBar::setTarget(IPanel *target)
{
    m_target = dynamic_cast<cPanel *>(target);
}

// Maps the position 0..1 onto the free part of the track, which excludes both square arrows and
// the thumb itself. With a length of 200 and arrows and thumb of 20, the free part is 140, so
// position 0.5 starts the thumb 90 from the bar's start.
int cScrollBar::thumbStart()
{
    int t = thickness();
    int start = (m_vertical ? getAbsoluteY() : getAbsoluteX()) + t;
    return start + (int)((length() - 2 * t - m_thumbSize) * m_position);
}

cScrollBar::Rect cScrollBar::firstArrow()
{
    int t = thickness();
    return {getAbsoluteX(), getAbsoluteY(), t, t};
}

cScrollBar::Rect cScrollBar::secondArrow()
{
    int t = thickness(), l = length();
    if (m_vertical)
        return {getAbsoluteX(), getAbsoluteY() + l - t, t, t};
    return {getAbsoluteX() + l - t, getAbsoluteY(), t, t};
}

cScrollBar::Rect cScrollBar::thumb()
{
    int t = thickness(), s = thumbStart(), size = (int)m_thumbSize;
    if (m_vertical)
        return {getAbsoluteX(), s, t, size};
    return {s, getAbsoluteY(), size, t};
}

// The target is told even when the position was already 0. From 0.05 with a step of 0.1 the
// position stops at 0.
void cScrollBar::stepUp()
{
    m_position -= m_step;
    if (m_position < 0)
        m_position = 0;
    if (m_target)
        m_target->onScroll(m_position);
}

void cScrollBar::stepDown()
{
    m_position += m_step;
    if (m_position > 1)
        m_position = 1;
    if (m_target)
        m_target->onScroll(m_position);
}

// Takes no coordinates: it relies on the hover flags from the last onMouseMove. A click on the
// thumb or on the bare track does nothing here.
void cScrollBar::onMouse1Click()
{
    if (m_upHovered) {
        KG_PlaySound("kgui/click1.wav");
        stepUp();
    } else if (m_downHovered) {
        KG_PlaySound("kgui/click1.wav");
        stepDown();
    }
}

// Returns false for keys it does not use, so the caller can offer them elsewhere. cListBox::onKey
// hands its own unused keys to this method.
bool cScrollBar::onKey(int key)
{
    if (key == 185) {
        stepDown();
        return true;
    }
    if (key == 186) {
        stepUp();
        return true;
    }
    return false;
}

// Refreshes the hover flags, then drags the thumb while the button is held. If a press found the
// thumb 70 into a free range of 140 and the mouse has moved 14 since, the position becomes 84 /
// 140 = 0.6.
void cScrollBar::onMouseMove(int x, int y)
{
    Rect a = firstArrow(), b = secondArrow(), t = thumb();
    m_upHovered = isPointInRect(a.x, a.y, a.w, a.h, x, y);
    m_downHovered = isPointInRect(b.x, b.y, b.w, b.h, x, y);
    m_thumbHovered = isPointInRect(t.x, t.y, t.w, t.h, x, y);
    if (!m_mouse1Down)
        return;
    int m = m_vertical ? y : x;
    // Measured from the state at the press, not from the last move, so the thumb does not jump to
    // the mouse and rounding does not add up.
    int newStart = m_dragStart + (m - m_dragAnchor);
    int trackStart = (m_vertical ? getAbsoluteY() : getAbsoluteX()) + thickness();
    float range = length() - 2 * thickness() - m_thumbSize;
    // A thumb that fills its track has nowhere to go.
    float position = range > 0 ? (newStart - trackStart) / range : 0;
    m_position = position < 0 ? 0 : position > 1 ? 1 : position;
    if (m_target)
        m_target->onScroll(m_position);
}

// Has to run before a dragging move, which measures from both values stored here.
void cScrollBar::onMouse1Down(int x, int y)
{
    m_dragAnchor = m_vertical ? y : x;
    m_dragStart = thumbStart();
}

void cScrollBar::onMouseLeave()
{
    m_upHovered = m_downHovered = m_thumbHovered = false;
}

// The three parts fade separately, so one can still be fading out while the next fades in.
void cScrollBar::update(float dt)
{
    float amount = dt * m_fadeSpeed;
    m_upAlpha = KG_Approach(m_upAlpha, m_upHovered, amount);
    m_downAlpha = KG_Approach(m_downAlpha, m_downHovered, amount);
    m_thumbAlpha = KG_Approach(m_thumbAlpha, m_thumbHovered, amount);
    cPanel::update(dt);
}

// The arrows use the corner cut through inset; the thumb is drawn as a plain picture.
void cScrollBar::drawHighlight(const Texture &t, float alpha, const Rect &r, float a, bool inset)
{
    if (alpha <= KG_ALPHA_EPSILON || !t.isValid())
        return;
    setDrawColor(Color(m_secondColor.r, m_secondColor.g, m_secondColor.b, 254), alpha * a);
    setBlendMode(t.blendMode);
    if (inset)
        drawPicCut(t, m_cornerStyle, r.x, r.y, r.x + r.w, r.y + r.h);
    else
        drawPic(t, r.x, r.y, r.x + r.w, r.y + r.h);
    setBlendMode(RE_BLEND_ALPHA);
}

void cScrollBar::drawBackground()
{
    float a = getAbsoluteAlpha();
    if (a < KG_ALPHA_EPSILON)
        return;
    cPanel::drawBackground();
    Rect first = firstArrow(), second = secondArrow(), th = thumb();
    setDrawColor(m_secondColor, a);
    if (m_buttonTexture.isValid()) {
        setBlendMode(m_buttonTexture.blendMode);
        drawPicCut(m_buttonTexture, m_cornerStyle, first.x, first.y, first.x + first.w, first.y + first.h);
        drawPicCut(m_buttonTexture, m_cornerStyle, second.x, second.y, second.x + second.w, second.y + second.h);
        setBlendMode(RE_BLEND_ALPHA);
    }
    if (m_thumbTexture.isValid()) {
        setBlendMode(m_thumbTexture.blendMode);
        drawPic(m_thumbTexture, th.x, th.y, th.x + th.w, th.y + th.h);
        setBlendMode(RE_BLEND_ALPHA);
    }
    drawHighlight(m_buttonHighlightTexture, m_upAlpha, first, a, true);
    drawHighlight(m_buttonHighlightTexture, m_downAlpha, second, a, true);
    drawHighlight(m_thumbHighlightTexture, m_thumbAlpha, th, a, false);
}

// The glyph colour switches at once on hover, while the highlight behind it fades.
void cScrollBar::drawForeground()
{
    float a = getAbsoluteAlpha();
    if (a < KG_ALPHA_EPSILON)
        return;
    cPanel::drawForeground();
    Rect first = firstArrow(), second = secondArrow();
    if (m_upGlyph != KGUI_NO_HANDLE) {
        setDrawColor(m_upHovered ? m_arrowHoverColor : m_arrowColor, a);
        drawPic(m_upGlyph, first.x, first.y, first.x + first.w, first.y + first.h);
    }
    if (m_downGlyph != KGUI_NO_HANDLE) {
        setDrawColor(m_downHovered ? m_arrowHoverColor : m_arrowColor, a);
        drawPic(m_downGlyph, second.x, second.y, second.x + second.w, second.y + second.h);
    }
}

cPageControl::cPageControl(int x, int y, int width, int height) : cPanel(x, y, width, height) {}

IPanel *cPageControl::page(int index)
{
    auto *n = m_pages.nodeAt(index);
    return n ? n->value : nullptr;
}

// The first page is made visible on entry; later pages keep the visibility they came with. Null
// and repeated pages are ignored.
void cPageControl::addPage(IPanel *p)
{
    if (!p || m_pages.contains(p))
        return;
    if (!m_pages.count)
        p->getWidget()->setVisible(true);
    m_pages.append(p);
}

void cPageControl::removePage(IPanel *p)
{
    m_pages.remove(p);
}

// Transitions 1 and 3 start just the fade-out here and leave the fade-in to drawForeground.
// Transition 2 runs both fades together, and other values swap the pages at once.
void cPageControl::setPage(int n)
{
    if (n == m_current)
        return;
    IPanel *current = page(m_current), *next = page(n);
    if (m_transition == 1 || m_transition == 3) {
        if (current)
            current->fadeOut();
        m_previous = m_current;
        m_current = n;
    } else if (m_transition == 2) {
        if (current)
            current->fadeOut();
        if (next)
            next->fadeIn();
        m_previous = m_current;
        m_current = n;
    } else {
        if (current)
            current->getWidget()->setVisible(false);
        m_current = n;
        // No page is leaving after a direct swap, so drawForeground must find no previous one.
        m_previous = -1;
        if (next)
            next->getWidget()->setVisible(true);
    }
}

void cPageControl::drawBackground()
{
    IPanel *previous = page(m_previous), *current = page(m_current);
    if (previous && previous->getWidget()->isVisible())
        previous->getWidget()->drawBackground();
    if (current && current->getWidget()->isVisible())
        current->getWidget()->drawBackground();
}

// Also drives transitions 1 and 3: the new page starts its fade-in here once the old one is no
// longer visible, so the change does not proceed while the control is not drawn.
void cPageControl::drawForeground()
{
    float overlay = 0;
    IPanel *current = page(m_current);
    if (m_previous >= 0) {
        IPanel *previous = page(m_previous);
        if (previous && previous->getWidget()->isVisible()) {
            if (m_transition == 3)
                overlay = 1 - previous->getAlpha();
            previous->getWidget()->drawForeground();
        } else if (m_transition == 1 || m_transition == 3) {
            // The old page has faded out: the new one comes in now.
            m_previous = -1;
            if (current)
                current->fadeIn();
        }
    }
    if (current && current->getWidget()->isVisible()) {
        // Transition 3 fades through a plain colour: a page at alpha 0.3 is covered by a fill at
        // 0.7. The fill is drawn after the pages so that it lies over them.
        if (m_transition == 3)
            overlay = 1 - current->getAlpha();
        current->getWidget()->drawForeground();
    }
    if (overlay > 0) {
        int x = getAbsoluteX(), y = getAbsoluteY();
        setDrawColor(m_secondColor, overlay);
        fillRect(x, y, x + m_width, y + m_height);
    }
}

} // namespace kgui
