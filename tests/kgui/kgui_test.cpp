// The toolkit's entry, widgets, viewport and simple controls over a recording host.
#include "kgui_fixture.h"
#include "kgui_local.h"
#include <cmath>

using namespace kgui;

// These statics outlive each test and are shared by all tests in the program, so a test that reads
// the calls clears them first and sets the result it wants the recording callback to return.
std::vector<std::pair<int, int>> ActionLog::calls;
bool ActionLog::result = true;

TEST(KguiStartup, RefusesBadTablesAndStartsOver)
{
    RecordingHost host;
    ScreenInfo good = {(int32_t)sizeof(ScreenInfo), 640, 480};
    // Differs from the good screen only in its first field, the structure size, so the refusal can
    // come from nothing else.
    ScreenInfo wide = {16, 640, 480};
    ClientImports small = host.imports;
    // A copy of working imports with just the size changed. The function pointers stay valid,
    // which leaves the size check as the sole reason to refuse.
    small.size = 256;
    struct Case {
        const ClientImports *host;
        const ScreenInfo *screen;
    } refused[] = {{nullptr, &good}, {&small, &good}, {&host.imports, nullptr}, {&host.imports, &wide}};
    for (const Case &c : refused) {
        EXPECT_FALSE(kgui_startup(c.host, c.screen));
        EXPECT_EQ(kgui_getViewport(), nullptr);
    }
    // A refused start-up must not keep any host allocation, even when the screen is the bad
    // argument and the imports are good.
    EXPECT_TRUE(host.live.empty());

    ASSERT_TRUE(kgui_startup(&host.imports, &good));
    IViewport *first = kgui_getViewport();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 640);
    EXPECT_EQ(first->getHeight(), 480);
    // Baseline taken right after start-up, before any widget exists. The count after the second
    // start-up must equal it exactly, so one widget, label string, border or signal left over from
    // the first viewport would fail the test.
    size_t fresh = host.live.size();
    IButton *b = first->createButton(0, 0, 10, 10);
    b->getWidget()->setParent(first->getWidget());
    b->getLabel()->setText("some text");
    b->getPanel()->setBorder(first->createBorder());
    b->getPanel()->addAction(first->createActionSignal(nullptr));
    first->createPanel(0, 0, 5, 5); // never attached: still released
    first->createBorder();          // given to no panel: released too
    first->createActionSignal(nullptr);
    EXPECT_GT(host.live.size(), fresh);

    // A second start-up destroys the first viewport with all its widgets.
    ASSERT_TRUE(kgui_startup(&host.imports, &good));
    EXPECT_EQ(host.live.size(), fresh);
    kgui_shutdown();
    EXPECT_EQ(kgui_getViewport(), nullptr);
    EXPECT_TRUE(host.live.empty());
    // Shutting down with no viewport must do nothing. There is no assertion here: the call passes
    // by returning.
    kgui_shutdown();
}

TEST_F(Gui, ValueTypesAndSignals)
{
    // Components wrap to a byte instead of being clamped: 300 - 256 = 44, and -1 becomes 255.
    Color c(300, -1, 128, 255);
    EXPECT_EQ(c.r, 44);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 128);
    EXPECT_EQ(c.a, 255);

    host.missingTextures.insert("gone");
    EXPECT_FALSE(Texture("gone", 0).isValid());
    Texture t("here", 4, RE_BLEND_ADDITIVE);
    EXPECT_TRUE(t.isValid());
    EXPECT_EQ(t.blendMode, RE_BLEND_ADDITIVE);
    EXPECT_FALSE(Font("missing").isValid());
    EXPECT_TRUE(Font("hud", true).isValid());
    EXPECT_TRUE(Font("hud", true).shadow);

    IActionSignal *s = vp->createActionSignal(ActionLog::Record);
    ActionLog::calls.clear();
    ActionLog::result = true;
    EXPECT_TRUE(s->emit(nullptr, 7, 9));
    EXPECT_EQ(ActionLog::calls, (std::vector<std::pair<int, int>>{{7, 9}}));
    s->setCallback(nullptr);
    // With no callback the signal reports the event as not taken, so a caller goes on to whatever
    // comes next.
    EXPECT_FALSE(s->emit(nullptr, 1, 2));
    delete dynamic_cast<cActionSignal *>(s);
}

// The 4-neighbour edge of a shape: its pixels next to a pixel outside it.
static bool OnEdge(const Raster &r, int x, int y)
{
    // The first operand short-circuits, so neighbours are read just for filled pixels. The widest
    // shape used ends at x 14 and the tallest at y 11, so those reads stay inside the 20 by 20
    // raster.
    return r.At(x, y) && (!r.At(x - 1, y) || !r.At(x + 1, y) || !r.At(x, y - 1) || !r.At(x, y + 1));
}

TEST_F(Gui, CutCornersFillEachPixelOnceAndFrameTheEdge)
{
    // The sizes sit on both sides of the limit. With a cut of 2, a width of 4 leaves nothing of
    // the top row and gives a plain rectangle, while a width of 5 still leaves one pixel. The
    // style 5 checks the clamp to 2.
    struct Case {
        int corner, w, h;
    } cases[] = {{0, 10, 10}, {1, 10, 10}, {2, 10, 10}, {2, 4, 10}, {2, 5, 10}, {1, 2, 6}, {5, 12, 8}};
    for (const Case &c : cases) {
        IPanel *p = Show(vp->createPanel(3, 2, c.w, c.h));
        p->setCornerStyle((uint8_t)c.corner);
        p->setColor(Color(255, 255, 255, 255));
        IBorder *b = vp->createBorder();
        b->setColor(Color(1, 2, 3, 255));
        p->setBorder(b);
        Frame();
        // The expected shape is built from the style read back, not the one passed in, because the
        // setter clamps it.
        int cut = p->getCornerStyle();
        EXPECT_LE(cut, 2);
        auto fills = host.Calls("fill");
        // The background's fills come first, then the border's after its colour.
        size_t split = 0;
        // Counts the fills issued before the second colour call. That number splits the fill list
        // into background and border, since both are recorded under the same name.
        for (size_t i = 0, seen = 0; i < host.calls.size(); i++) {
            if (host.calls[i].fn == "color" && ++seen == 2)
                break;
            if (host.calls[i].fn == "fill")
                split++;
        }
        Raster shape(20, 20), frame(20, 20);
        shape.Add(std::vector<HostCall>(fills.begin(), fills.begin() + split));
        frame.Add(std::vector<HostCall>(fills.begin() + split, fills.end()));
        bool plain = cut == 0 || c.w <= 2 * cut || c.h <= 2 * cut;
        for (int y = 0; y < 20; y++) {
            for (int x = 0; x < 20; x++) {
                int px = x - 3, py = y - 2;
                bool inside = px >= 0 && py >= 0 && px < c.w && py < c.h;
                int inset = 0;
                if (inside && !plain) {
                    // The row's distance from the nearer of the top and bottom edges. With a cut
                    // of 2 and a height of 10, rows 0 and 9 are inset by 2, rows 1 and 8 by 1, and
                    // rows 2 to 7 by nothing.
                    int row = py < cut ? py : c.h - 1 - py;
                    inset = row < cut ? cut - row : 0;
                }
                bool want = inside && px >= inset && px < c.w - inset;
                // The raster counts how often a pixel was filled, so comparing with exactly 1 also
                // catches overlapping fills, which would show up as darker or brighter pixels with
                // a translucent colour.
                ASSERT_EQ(shape.At(x, y), want ? 1 : 0)
                    << "corner " << c.corner << " " << c.w << "x" << c.h << " at " << px << "," << py;
                // The border is only tested for being present: its sides may share corner pixels,
                // but it must cover the whole edge and nothing else.
                ASSERT_EQ(frame.At(x, y) > 0, OnEdge(shape, x, y))
                    << "frame, corner " << c.corner << " " << c.w << "x" << c.h << " at " << px << "," << py;
            }
        }
        // The viewport keeps the panel, so it is hidden to stop its fills from being counted in
        // the next case.
        p->getWidget()->setVisible(false);
    }
}

TEST_F(Gui, AbsolutePositionAndAlphaFollowThePanelParents)
{
    IPanel *outer = Show(vp->createPanel(100, 50, 200, 200));
    IPanel *inner = Show(vp->createPanel(10, 20, 30, 30), outer->getWidget());
    EXPECT_EQ(inner->getAbsoluteX(), 110);
    EXPECT_EQ(inner->getAbsoluteY(), 70);
    // A panel without a parent has nothing to add, so its absolute position is its own.
    IPanel *loose = vp->createPanel(10, 20, 30, 30);
    EXPECT_EQ(loose->getAbsoluteX(), 10);

    // Alphas multiply down the chain: 0.5 * 0.5 with a colour alpha of 200 gives 200 / 255 * 0.25,
    // about 0.196. In the last case the parent is almost transparent, and its opaque child must
    // not be drawn either.
    struct Case {
        float outerAlpha, innerAlpha;
        bool drawn;
    } cases[] = {{0.5f, 0.5f, true}, {1, 0.2f, true}, {0.00005f, 1, false}};
    inner->setColor(Color(0, 0, 255, 200));
    for (const Case &c : cases) {
        // Both are made visible before the alphas are written, so that anything showing a panel
        // does to its alpha is overwritten by the chosen value.
        outer->getWidget()->setVisible(true);
        inner->getWidget()->setVisible(true);
        // A fade-in from a chosen alpha: update with no time keeps it where it is.
        dynamic_cast<cPanel *>(outer)->m_alpha = c.outerAlpha;
        dynamic_cast<cPanel *>(inner)->m_alpha = c.innerAlpha;
        host.Clear();
        // Draws directly, without a frame, so no update can move the alphas in between.
        vp->getWidget()->drawBackground();
        auto colors = host.Calls("color");
        if (!c.drawn) {
            EXPECT_TRUE(colors.empty());
            continue;
        }
        ASSERT_EQ(colors.size(), 2u);
        EXPECT_NEAR(colors[1].v[2], 1.0f, 1e-6);
        EXPECT_NEAR(colors[1].v[3], 200 / 255.0f * c.outerAlpha * c.innerAlpha, 1e-6);
    }
}

TEST_F(Gui, FadesTakeOneOverTheFadeSpeed)
{
    // Each step adds 0.125 * speed, for example 0.25 at speed 2, which needs 4 steps. These
    // amounts are exact in binary, so the end values can be compared for equality.
    struct Case {
        float speed;
        int steps; // of 0.125 s to reach the end
    } cases[] = {{1.0f, 8}, {2.0f, 4}, {4.0f, 2}};
    for (const Case &c : cases) {
        IPanel *p = vp->createPanel(0, 0, 10, 10);
        p->getWidget()->setParent(vp->getWidget());
        p->setFadeSpeed(c.speed);
        p->fadeIn();
        EXPECT_TRUE(p->getWidget()->isVisible());
        for (int i = 0; i < c.steps - 1; i++)
            Frame(0.125f);
        // One step short of the end the panel must still be partly transparent, which catches a
        // fade that runs too fast.
        EXPECT_LT(p->getAlpha(), 1.0f);
        Frame(0.125f);
        EXPECT_EQ(p->getAlpha(), 1.0f);
        EXPECT_TRUE(p->isShown());
        p->fadeOut();
        // The shown state flips as soon as the fade-out is requested, while the widget becomes
        // invisible at the end of the fade. Callers must not treat the two as the same.
        EXPECT_FALSE(p->isShown());
        for (int i = 0; i < c.steps; i++)
            Frame(0.125f);
        EXPECT_EQ(p->getAlpha(), 0.0f);
        EXPECT_FALSE(p->getWidget()->isVisible());
    }
}

TEST_F(Gui, PanelSettersAndTextureCoordinates)
{
    IPanel *p = Show(vp->createPanel(0, 0, 10, 10));
    p->setCornerStyle(5);
    EXPECT_EQ(p->getCornerStyle(), 2);
    p->setCornerStyle(0);
    p->setTexture(Texture((uint16_t)7, RE_BLEND_ADDITIVE));
    // An offset of 0.00005 counts as none and takes the whole-picture call, while 0.0002 needs the
    // sub-picture call. The last row checks that going back to zero restores the simple path.
    struct Case {
        float ou, ov;
        const char *drawn;
    } cases[] = {{0.00005f, 0, "pic"}, {0.0002f, 0, "subpic"}, {0, 0, "pic"}};
    for (const Case &c : cases) {
        p->setTexCoordScale(1, 1);
        p->setTexCoordOffset(c.ou, c.ov);
        Frame();
        EXPECT_EQ(host.Calls("pic").size() + host.Calls("subpic").size(), 1u);
        EXPECT_EQ(host.Calls(c.drawn).size(), 1u) << c.ou;
        auto blends = host.Calls("blend");
        ASSERT_EQ(blends.size(), 3u); // the frame's, the texture's, back to alpha
        EXPECT_EQ(blends[1].v[0], RE_BLEND_ADDITIVE);
        EXPECT_EQ(blends[2].v[0], RE_BLEND_ALPHA);
    }
    size_t before = host.live.size();
    // The panel owns its border: the second call must free the first border, and null must free
    // the second, or the live count would stay above the baseline.
    p->setBorder(vp->createBorder());
    p->setBorder(vp->createBorder());
    p->setBorder(nullptr);
    EXPECT_EQ(host.live.size(), before);
    EXPECT_EQ(p->getBorder(), nullptr);
}

// Implements the interface without deriving from cWidget, so the cast inside setParent fails on
// it.
struct ForeignWidget : IWidget {
    IWidget *getParent() override { return nullptr; }
    void setParent(IWidget *) override {}
    bool isVisible() override { return true; }
    void setVisible(bool) override {}
    void drawForeground() override {}
    void drawBackground() override {}
    void update(float) override {}
};

TEST_F(Gui, SetParentRefusesNullForeignWidgetsAndCycles)
{
    IPanel *a = Show(vp->createPanel(0, 0, 10, 10));
    IPanel *b = Show(vp->createPanel(0, 0, 10, 10), a->getWidget());
    IPanel *c = Show(vp->createPanel(0, 0, 10, 10), b->getWidget());
    ForeignWidget foreign;
    // The chain is a, then b, then c. Putting a under c would close a loop through a grandchild,
    // and putting it under itself is the shortest loop. Walking up the parents would never end in
    // either case.
    struct Case {
        IWidget *parent;
        const char *message;
    } cases[] = {
        {nullptr, "KGUI: setParent(NULL), ignored\n"},
        {&foreign, "KGUI: setParent failed, cannot cast from IWidget to cWidget\n"},
        {c->getWidget(), "KGUI: setParent would make a cycle, ignored\n"},
        {a->getWidget(), "KGUI: setParent would make a cycle, ignored\n"},
    };
    for (const Case &k : cases) {
        host.debug.clear();
        a->getWidget()->setParent(k.parent);
        EXPECT_EQ(host.debug, std::vector<std::string>{k.message});
        // A refused call must leave the old link untouched, not detach the widget first and then
        // give up.
        EXPECT_EQ(a->getWidget()->getParent(), vp->getWidget());
    }
    // Moving a subtree keeps it whole and draws it once.
    c->getWidget()->setParent(a->getWidget());
    EXPECT_EQ(c->getWidget()->getParent(), a->getWidget());
    Frame();
    // One fill for each of the three panels. If c were still listed under its old parent b as
    // well, it would be drawn twice and the count would be 4.
    EXPECT_EQ(host.Calls("fill").size(), 3u);
}

TEST_F(Gui, HiddenHoveredPanelLeavesOnTheNextUpdate)
{
    IPanel *outer = Show(vp->createPanel(0, 0, 100, 100));
    IButton *button = Show(vp->createButton(10, 10, 20, 20), outer->getWidget());
    Move(15, 15);
    EXPECT_TRUE(button->isHighlighted());
    // The parent is hidden, not the button, and no mouse event follows. The update has to notice
    // by itself that the hovered button is no longer visible through its ancestors.
    outer->getWidget()->setVisible(false);
    Frame(0.01f);
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(Gui, TabArrowsAndEnterMoveAndUseTheFocus)
{
    IButton *b[3];
    for (int i = 0; i < 3; i++) {
        b[i] = Show(vp->createButton(0, 40 * i, 30, 30));
        b[i]->getPanel()->addAction(vp->createActionSignal(ActionLog::Record));
    }
    // Gives one digit per button, so a single comparison proves both that the right one is lit and
    // that the others are not.
    auto lit = [&] {
        std::string s;
        for (IButton *x : b)
            s += x->isHighlighted() ? '1' : '0';
        return s;
    };
    ActionLog::calls.clear();
    ActionLog::result = true;
    EXPECT_FALSE(Key(13)); // no focus yet
    // Keys 9, 133 and 135 step forward, 132 and 134 step back, and both directions wrap: 132 goes
    // from the first button to the last, and 133 from the last to the first.
    struct Step {
        int key;
        bool used;
        const char *lit;
    } steps[] = {{9, true, "100"}, {9, true, "010"}, {132, true, "100"}, {132, true, "001"}, {133, true, "100"},
                 {135, true, "010"}, {134, true, "100"}};
    for (const Step &s : steps) {
        EXPECT_EQ(Key(s.key), s.used) << s.key;
        EXPECT_EQ(lit(), s.lit) << s.key;
    }
    EXPECT_TRUE(Key(13));
    // Key 13 reaches the action as 178, the code the tests below send for a press, so an action
    // need not tell the two apart.
    EXPECT_EQ(ActionLog::calls, (std::vector<std::pair<int, int>>{{178, 0}}));

    // A hidden control is skipped.
    b[1]->getWidget()->setVisible(false);
    EXPECT_TRUE(Key(9));
    // The focus was on the first button, so skipping the hidden second one lands on the third.
    EXPECT_EQ(lit(), "001");
    // The mouse takes the focus too: leaving the focused control clears it.
    Move(5, 5);
    Move(500, 500);
    EXPECT_EQ(lit(), "000");
    ActionLog::calls.clear();
    EXPECT_FALSE(Key(13));
    EXPECT_TRUE(ActionLog::calls.empty());
}

TEST_F(Gui, TheOnlyTabStopKeepsItsHighlightOnTab)
{
    // The search for the next stop wraps round to the same button. Clearing the old highlight
    // after setting the new one would leave it dark.
    IButton *only = Show(vp->createButton(0, 0, 30, 30));
    EXPECT_TRUE(Key(9));
    EXPECT_TRUE(only->isHighlighted());
    EXPECT_TRUE(Key(9));
    EXPECT_TRUE(only->isHighlighted());
}

static bool HideSender(int, int);
// The callback receives just two integers, so the panel to hide is passed through this static. It
// must be set before the click.
static IPanel *hideTarget;
static bool HideSender(int, int)
{
    hideTarget->getWidget()->setVisible(false);
    return true;
}

TEST_F(Gui, ClicksReachTheFirstPanelThatTakesThem)
{
    IButton *first = Show(vp->createButton(0, 0, 50, 50));
    IButton *second = Show(vp->createButton(20, 20, 50, 50));
    first->getPanel()->addAction(vp->createActionSignal(ActionLog::Record));
    second->getPanel()->addAction(vp->createActionSignal(ActionLog::Decline));
    // The point lies in both buttons, 0 to 50 and 20 to 70. Hover is not exclusive, so both light
    // up, while a key press stops at the first panel whose action takes it.
    Move(30, 30);
    EXPECT_TRUE(first->isHighlighted());
    EXPECT_TRUE(second->isHighlighted());
    EXPECT_FALSE(vp->input(30, 30, false, 0)); // movement is never consumed

    // When the first button takes the key there is one call. When it declines, the second button
    // is tried too, giving two calls, and the input is reported as unused.
    struct Case {
        int key;
        bool firstTakes;
        std::vector<std::pair<int, int>> calls;
    } cases[] = {{178, true, {{178, 0}}}, {179, true, {{179, 0}}}, {183, true, {{183, 0}}},
                 {184, false, {{184, 0}, {184, 0}}}, {178, false, {{178, 0}, {178, 0}}}};
    for (const Case &c : cases) {
        ActionLog::result = c.firstTakes;
        ActionLog::calls.clear();
        EXPECT_EQ(vp->input(30, 30, true, c.key), c.firstTakes) << c.key;
        EXPECT_EQ(ActionLog::calls, c.calls) << c.key;
    }
    // Outside every panel only the button-up bookkeeping happens.
    ActionLog::calls.clear();
    EXPECT_FALSE(vp->input(300, 300, true, 178));
    EXPECT_TRUE(ActionLog::calls.empty());

    // An action that hides its own panel leaves it without hover and focus.
    IButton *hider = Show(vp->createButton(200, 200, 20, 20));
    hideTarget = hider->getPanel();
    hider->getPanel()->addAction(vp->createActionSignal(HideSender));
    Move(205, 205);
    EXPECT_TRUE(hider->isHighlighted());
    EXPECT_TRUE(Click(205, 205));
    EXPECT_FALSE(hider->isHighlighted());
    // An index of -1 means that nothing has the focus.
    EXPECT_EQ(dynamic_cast<cViewport *>(vp)->focusIndex(), -1);
}

// A panel that logs the handler calls the viewport makes.
struct ProbePanel : cPanel {
    std::vector<std::string> *log;
    bool cancel = false;
    ProbePanel(std::vector<std::string> *l) : cPanel(0, 0, 50, 50), log(l) {}
    void onMouse1Down(int x, int y) override { log->push_back("down " + std::to_string(x)); }
    void onMouse1Up(int x, int y) override { log->push_back("up " + std::to_string(x)); }
    void onMouse1Click() override { log->push_back("click"); }
    bool onKey(int key) override
    {
        log->push_back("key " + std::to_string(key));
        return false;
    }
    bool onCancel() override
    {
        log->push_back("cancel");
        return cancel;
    }
    bool emitAction(IActionSignal *, int key) override
    {
        log->push_back("action");
        return false;
    }
};

TEST_F(Gui, PressInsideReleaseOutsideAndEscapeOrder)
{
    std::vector<std::string> log;
    ProbePanel *a = new ProbePanel(&log), *b = new ProbePanel(&log);
    cViewport *v = dynamic_cast<cViewport *>(vp);
    for (ProbePanel *p : {a, b}) {
        // These panels are made with new instead of a create function, so the viewport learns of
        // them through this call.
        v->track(p);
        Show(static_cast<IPanel *>(p));
        // Gives emitAction something to run for. The callback can be null because the override
        // logs and never emits.
        p->addAction(vp->createActionSignal(nullptr));
    }
    vp->input(10, 10, true, 178);
    // The release is outside both 50 by 50 panels, yet each must get its button-up, or a pressed
    // or dragging control would stay stuck.
    vp->input(90, 90, false, 178);
    EXPECT_EQ(log, (std::vector<std::string>{"down 10", "click", "action", "down 10", "click", "action", "up 90",
                                             "up 90"}));
    log.clear();
    Move(10, 10);
    // Only b cancels. Each panel is offered the key first and the cancel second, and a declining
    // both lets b take it.
    b->cancel = true;
    EXPECT_TRUE(Key(27));
    EXPECT_EQ(log, (std::vector<std::string>{"key 27", "cancel", "key 27", "cancel"}));
}

TEST_F(Gui, FrameWhileHiddenOnlyKeepsTheTime)
{
    Show(vp->createPanel(0, 0, 10, 10));
    vp->getWidget()->setVisible(false);
    host.Clear();
    vp->frame(12.5f, 0.1f);
    // The clock advances although nothing is updated or drawn, so timing is right when the
    // interface is shown again.
    EXPECT_EQ(vp->getTime(), 12.5f);
    EXPECT_TRUE(host.calls.empty());
    vp->getWidget()->setVisible(true);
    vp->frame(13, 0.1f);
    EXPECT_EQ(host.Calls("fill").size(), 1u);
}

TEST_F(Gui, LabelTypesOncePerFrameAndAgainWhenShown)
{
    ILabel *label = Show(vp->createLabel(0, 0, 200, 40));
    label->setFont(Font("hud"));
    label->setText("abcdefghijklmnopqrstuvwxy"); // 25 characters
    label->setTypingSpeed(10);
    label->setVerticalAlign(0);
    // The fifth value of a text call is the character limit, where -1 means no limit. The result
    // -100 marks a frame without exactly one text call, and no expected limit can match it.
    auto limit = [&] {
        auto texts = host.Calls("text");
        return texts.size() == 1 ? (int)texts[0].v[4] : -100;
    };
    // The limit is the elapsed time multiplied by 10 characters a second: 5 after 0.5 s, 10 after
    // 1 s, 20 after 2 s. At 2.5 s all 25 characters are reached and the limit is dropped.
    struct Step {
        float dt;
        int limit;
    } steps[] = {{0, 0}, {0.5f, 5}, {0.5f, 10}, {1.0f, 20}, {0.5f, -1}, {0.5f, -1}};
    for (const Step &s : steps) {
        Frame(s.dt);
        EXPECT_EQ(limit(), s.limit) << s.dt;
    }
    auto text = host.Calls("text")[0];
    EXPECT_EQ(text.v[0], 4); // margin = 640 / 160
    EXPECT_EQ(text.v[1], 4);
    EXPECT_EQ(text.v[2], 200 - 8);
    EXPECT_EQ(text.text, "abcdefghijklmnopqrstuvwxy");
    label->getWidget()->setVisible(false);
    Frame(0.1f);
    label->getWidget()->setVisible(true);
    Frame(0.5f);
    // Typing starts over on showing, and the 0.1 s frame spent hidden does not count: 0.5 s gives
    // 5, where 0.6 s would give 6.
    EXPECT_EQ(limit(), 5);

    // Without a font there is no text, but the border still draws.
    label->setFont(Font());
    IBorder *border = vp->createBorder();
    label->getPanel()->setBorder(border);
    Frame(0.1f);
    EXPECT_TRUE(host.Calls("text").empty());
    // One fill for the panel's background and one for each side of the border.
    EXPECT_EQ(host.Calls("fill").size(), 1u + 4u);
}

TEST_F(Gui, LabelTextMayBeSetFromItself)
{
    ILabel *label = Show(vp->createLabel(0, 0, 200, 40));
    label->setFont(Font("hud"));
    // At this speed a frame of 0.1 s allows 100 characters, more than the longest text here.
    label->setTypingSpeed(1000);
    // Each row works on the text left by the one before: skipping 6 gives "world", then skipping 2
    // gives "rld". The argument points into the label's own buffer, so the new copy must be made
    // before the old one is freed.
    struct Case {
        int skip; // -1: null
        const char *text;
    } cases[] = {{0, "Hello world"}, {6, "world"}, {2, "rld"}, {0, "rld"}, {-1, nullptr}};
    label->setText("Hello world");
    for (const Case &c : cases) {
        label->setText(c.skip < 0 ? nullptr : label->getText() + c.skip);
        if (!c.text) {
            EXPECT_EQ(label->getText(), nullptr);
            continue;
        }
        ASSERT_NE(label->getText(), nullptr);
        EXPECT_STREQ(label->getText(), c.text);
        // The typing effect counts the new copy's characters: all shown after one frame.
        Frame(0.1f);
        auto texts = host.Calls("text");
        ASSERT_EQ(texts.size(), 1u) << c.text;
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(texts[0].v[4], -1) << c.text;
    }
}

TEST_F(Gui, ButtonHighlightFadesAndEveryTriedSignalClicks)
{
    IButton *b = Show(vp->createButton(0, 0, 40, 20));
    b->getPanel()->setFadeSpeed(4);
    b->getPanel()->setColor(Color(10, 20, 30, 255));
    b->setHighlightTexture(Texture((uint16_t)9));
    b->getLabel()->setFont(Font("hud"));
    b->getLabel()->setText("Go");
    b->getLabel()->setTextColor(Color(1, 1, 1, 255));
    b->setHighlightTextColor(Color(2, 2, 2, 255));
    cButton *cb = dynamic_cast<cButton *>(b);
    Move(5, 5);
    Frame(0.125f);
    // A fade speed of 4 over 0.125 s adds 0.5, so two frames light the highlight fully and a
    // single frame of 0.25 s clears it.
    EXPECT_FLOAT_EQ(cb->highlightAlpha(), 0.5f);
    Frame(0.125f);
    EXPECT_FLOAT_EQ(cb->highlightAlpha(), 1.0f);
    auto pics = host.Calls("pic");
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_EQ(pics[0].v[6], 9);
    auto colors = host.Calls("color");
    ASSERT_GE(colors.size(), 3u);
    EXPECT_NEAR(colors[1].v[0], 10 / 255.0f, 1e-6); // the panel's colour at alpha 254
    EXPECT_NEAR(colors[1].v[3], 254 / 255.0f, 1e-6);
    EXPECT_NEAR(colors[2].v[0], 2 / 255.0f, 1e-6); // highlighted text colour
    EXPECT_EQ(host.Calls("text")[0].v[4], -1);
    Move(100, 100);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(cb->highlightAlpha(), 0.0f);

    // The declining signal comes first so that the second is tried as well. The sound belongs to
    // each attempt, not to the click as a whole, hence two of them.
    b->getPanel()->addAction(vp->createActionSignal(ActionLog::Decline));
    b->getPanel()->addAction(vp->createActionSignal(ActionLog::Record));
    ActionLog::result = true;
    host.Clear();
    EXPECT_TRUE(Click(5, 5));
    EXPECT_EQ(host.Sounds(), (std::vector<std::string>{"kgui/click1.wav", "kgui/click1.wav"}));
    for (auto &s : host.Calls("sound"))
        EXPECT_EQ(s.v, (std::vector<float>{1, 1}));
}

TEST_F(Gui, BorderWithoutPanelSaysSo)
{
    IBorder *border = vp->createBorder();
    border->draw();
    EXPECT_EQ(host.debug, std::vector<std::string>{"KGUI: border with no panel!\n"});
    delete dynamic_cast<cBorder *>(border);
}

// A panel that records the positions a scroll bar reports.
struct ScrollTarget : cPanel {
    std::vector<float> seen;
    ScrollTarget() : cPanel(0, 0, 1, 1) {}
    void onScroll(float p) override { seen.push_back(p); }
};

TEST_F(Gui, ScrollBarDragWheelAndArrows)
{
    IScrollBar *bar = Show(vp->createScrollBar(true, 0.5f, 100, 0, 20, 200));
    ScrollTarget *target = new ScrollTarget();
    dynamic_cast<cViewport *>(vp)->track(target);
    Show(static_cast<IPanel *>(target));
    bar->setTarget(target);
    EXPECT_EQ(bar->getThumbSize(), 20);
    EXPECT_EQ(host.textureHandles.count("kgui/arrow_up"), 1u);
    EXPECT_EQ(host.textureHandles.count("kgui/arrow_down"), 1u);

    // Track 160, the thumb travels 140: 70 pixels of drag is half way.
    struct Drag {
        int from, to;
        float position;
    } drags[] = {{30, 100, 0.5f}, {100, 30, 0.0f}, {30, 400, 1.0f}};
    // After the reset the thumb covers 20 to 40. The first drag gives 70 / 140 = 0.5, the second
    // starts off the thumb and must not go below 0, and the third moves 370 pixels and is clamped
    // to 1.
    for (const Drag &d : drags) {
        bar->setPosition(0);
        Move(110, d.from);
        vp->input(110, d.from, true, 178);
        Move(110, std::min(d.to, 200));
        // The pointer itself stops at the bar's end and the rest goes straight to the bar's
        // handler, so the overshoot arrives whether or not the viewport forwards it.
        if (d.to > 200)
            dynamic_cast<cPanel *>(bar)->onMouseMove(110, d.to);
        vp->input(110, d.to, false, 178);
        EXPECT_FLOAT_EQ(bar->getPosition(), d.position) << d.from << " -> " << d.to;
    }
    target->seen.clear();
    bar->setPosition(0);
    Move(110, 100);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(Key(185));
    // The reset to 0 came after the log was cleared and is absent here, so setting the position
    // from code does not notify the target. A step at the end does notify it again, with the same
    // 1.0.
    EXPECT_EQ(target->seen, (std::vector<float>{0.5f, 1.0f, 1.0f}));
    EXPECT_TRUE(Key(186));
    EXPECT_FLOAT_EQ(bar->getPosition(), 0.5f);

    host.Clear();
    // The arrows take 20 pixels at each end, so 5 hits the first and 195 the second. Each click
    // moves the bar by its step of 0.5.
    Move(110, 5); // the first arrow
    Click(110, 5);
    EXPECT_FLOAT_EQ(bar->getPosition(), 0.0f);
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click1.wav"});
    Move(110, 195);
    Click(110, 195);
    EXPECT_FLOAT_EQ(bar->getPosition(), 0.5f);

    // A thumb filling the whole track cannot divide by its empty travel.
    bar->setThumbSize(160);
    Move(110, 60);
    vp->input(110, 60, true, 178);
    Move(110, 90);
    EXPECT_EQ(bar->getPosition(), 0.0f);
    vp->input(110, 90, false, 178);
    // Two arrows leave no room for a track in 10 pixels, so the drag must not produce a NaN from a
    // zero or negative travel.
    IScrollBar *tiny = Show(vp->createScrollBar(false, 3, 0, 300, 10, 10));
    Move(5, 305);
    vp->input(5, 305, true, 178);
    Move(8, 305);
    EXPECT_FALSE(std::isnan(tiny->getPosition()));
    EXPECT_TRUE(Key(185));
    EXPECT_EQ(tiny->getPosition(), 1.0f); // a step above 1 is 1
}

TEST_F(Gui, PageControlSwitchesAtOnceOrThroughItsColour)
{
    IPageControl *pc = Show(vp->createPageControl(0, 0, 100, 100));
    pc->getPanel()->setSecondColor(Color(0, 0, 0, 255));
    IPanel *pages[2];
    for (int i = 0; i < 2; i++) {
        pages[i] = vp->createPanel(0, 0, 100, 100);
        pages[i]->getWidget()->setParent(pc->getWidget());
        pc->addPage(pages[i]);
    }
    // Adding a page a second time must not disturb which page is showing.
    pc->addPage(pages[0]);
    EXPECT_TRUE(pages[0]->getWidget()->isVisible());
    EXPECT_FALSE(pages[1]->getWidget()->isVisible());
    pc->setPage(1);
    EXPECT_FALSE(pages[0]->getWidget()->isVisible());
    EXPECT_TRUE(pages[1]->getWidget()->isVisible());
    EXPECT_EQ(pc->getPage(), 1);

    // With this transition the old page fades out completely before the new one fades in. The
    // second colour covers them with 1 minus the current page's alpha.
    pc->setTransition(3);
    pc->setPage(0);
    auto overlay = [&] {
        auto colors = host.Calls("color");
        // The second colour is black, so a red component of 0 identifies it. The last host call
        // must also be a fill, otherwise the frame ended without an overlay.
        auto fills = host.Calls("fill");
        // The overlay is the last fill when there is one, after the second colour.
        if (colors.empty() || fills.empty() || colors.back().v[0] != 0 || host.calls.back().fn != "fill")
            return 0.0f;
        return colors.back().v[3];
    };
    Frame(0.25f);
    EXPECT_NEAR(overlay(), 0.25f, 1e-5); // old page at 0.75
    Frame(0.5f);
    EXPECT_NEAR(overlay(), 0.75f, 1e-5);
    // The old page had 0.25 left, so this step takes it to 0, hides it and shows the new page. The
    // next 0.5 s brings that page to 0.5.
    Frame(0.5f); // old page gone: the new one starts to fade in
    EXPECT_FALSE(pages[1]->getWidget()->isVisible());
    EXPECT_TRUE(pages[0]->getWidget()->isVisible());
    Frame(0.5f);
    EXPECT_NEAR(overlay(), 0.5f, 1e-5);
    Frame(0.5f);
    Frame(0.1f);
    // Once the new page is opaque no overlay is drawn, and the helper returns exactly 0.
    EXPECT_EQ(overlay(), 0.0f);
    EXPECT_EQ(pages[0]->getAlpha(), 1.0f);
}
