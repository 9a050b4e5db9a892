// List boxes over the recording host: geometry, cursor, colours, configuration rows and
// key-binding rows with the command texts they build.
#include "kgui_fixture.h"
#include "kgui_lists.h"
#include <cmath>

using namespace kgui;

// Tests the plain, configuration and key-binding list boxes by sending mouse and key input through
// the viewport and reading back what the recording host was told to draw, play or print. The three
// fixtures build on each other: the plain one supplies list creation and row measurement, and the
// other two add a ready list of their own kind. Settings and bindings follow one path: values are
// loaded from the host, changed by input, and turned into console text that holds just the
// differences from the last load. That text is compared but not executed here, so loading again
// brings the old values back.
struct Lists : Gui {
    IListBox *MakeList(int count, float itemHeight = 20, int height = 100)
    {
        IListBox *list = Show(vp->createListBox(itemHeight, 0, 0, 200, height));
        for (int i = 0; i < count; i++)
            list->addItem(("item " + std::to_string(i)).c_str());
        return list;
    }
    // The interface has no access to scroll offset, hover row or direct handler calls, so the
    // tests reach the concrete class for them.
    static cListBox *C(IListBox *l) { return dynamic_cast<cListBox *>(l); }
    // The tops of the rows drawn in the foreground pass.
    std::vector<int> RowTops(IListBox *list)
    {
        // Cleared first and drawn without a whole frame, so the record holds this list's
        // foreground pass and nothing from other widgets.
        host.Clear();
        list->getWidget()->drawForeground();
        std::vector<int> tops;
        for (auto &t : host.Calls("text"))
            tops.push_back((int)t.v[1] - 5); // text of height 10 centred in rows of 20
        return tops;
    }
};

// The offset is the position times the height that does not fit: ten rows of 20 in a box of 100
// leave 100, so 0.5 gives 50. Row 2 then starts at 2 * 20 - 50 = -10 and is still drawn because
// half of it shows. Positions above 1 count as 1, and a list that fits keeps offset 0 at whatever
// position it is given.
TEST_F(Lists, ScrollGeometry)
{
    struct Case {
        int count;
        float itemHeight;
        int height;
        float position;
        float offset;
        std::vector<int> tops;
    } cases[] = {
        {10, 20, 100, 0.5f, 50, {-10, 10, 30, 50, 70, 90}},
        {10, 20, 100, 1.0f, 100, {0, 20, 40, 60, 80}},
        {10, 20, 100, 2.0f, 100, {0, 20, 40, 60, 80}},
        {5, 20, 100, 0.7f, 0, {0, 20, 40, 60, 80}}, // exactly full
        {3, 20, 100, 1.0f, 0, {0, 20, 40}},
        {0, 20, 100, 0.5f, 0, {}},
    };
    for (const Case &c : cases) {
        IListBox *list = MakeList(c.count, c.itemHeight, c.height);
        list->setFont(Font("hud"));
        C(list)->onScroll(c.position);
        EXPECT_FLOAT_EQ(C(list)->scrollOffset(), c.offset) << c.count << " @ " << c.position;
        EXPECT_EQ(RowTops(list), c.tops) << c.count << " @ " << c.position;
        // Clipping is set to the list's rectangle before the rows, since the first and last may
        // stick out, and is then switched off with four zeros so that later drawing is not cut.
        auto scissors = host.Calls("scissor");
        ASSERT_EQ(scissors.size(), 2u);
        EXPECT_EQ(scissors[0].v, (std::vector<float>{0, 0, 200, (float)c.height}));
        EXPECT_EQ(scissors[1].v, (std::vector<float>{0, 0, 0, 0}));
        // The lists of all cases lie on the same spot. Hiding this one keeps it from taking the
        // mouse and keys meant for a later list.
        list->getWidget()->setVisible(false);
    }
    // Rows of no height draw nothing and divide by nothing.
    IListBox *flat = MakeList(3, 0);
    C(flat)->onScroll(0.5f);
    Move(10, 10);
    EXPECT_TRUE(Key(133));
    Frame(0.1f);
}

// A boundary pixel belongs to the row above it: y 20 is still row 0 and y 21 is row 1, which also
// lets y 100, the bottom edge of the list, hit row 4. The same hover row serves as the keyboard
// cursor, so the mouse position decides where the arrow keys start.
TEST_F(Lists, MouseRowsAndTheKeyboardCursor)
{
    IListBox *list = MakeList(10);
    IScrollBar *bar = vp->createScrollBar(true, 0.1f, 200, 0, 20, 100);
    list->setScrollBar(bar);
    list->getPanel()->addAction(vp->createActionSignal(ActionLog::Record));
    ActionLog::result = true;
    // The log is static and outlives a single test, so it is emptied before anything is recorded.
    ActionLog::calls.clear();
    struct Row {
        int y, hover;
    } rows[] = {{0, 0}, {19, 0}, {20, 0}, {21, 1}, {99, 4}, {100, 4}};
    for (const Row &r : rows) {
        Move(10, r.y);
        EXPECT_EQ(C(list)->hoverItem(), r.hover) << r.y;
    }
    // A click outside every row clears the selection without a sound.
    list->setSelected(3);
    Move(300, 300);
    // The handler is called directly because a click sent through the viewport at 300, 300 would
    // not reach a list that ends at 200, 100.
    dynamic_cast<cPanel *>(list)->onMouse1Click();
    EXPECT_EQ(list->getSelected(), -1);
    EXPECT_TRUE(host.Sounds().empty());

    // The cursor starts on row 0. Three steps bring it to row 3, which ends at 80 and needs no
    // scrolling.
    Move(10, 5);
    for (int i = 1; i <= 3; i++)
        EXPECT_TRUE(Key(133));
    EXPECT_FLOAT_EQ(C(list)->scrollOffset(), 0);
    EXPECT_TRUE(Key(133)); // row 4 ends on the bottom edge: one row down
    EXPECT_EQ(C(list)->hoverItem(), 4);
    EXPECT_FLOAT_EQ(C(list)->scrollOffset(), 20);
    // Tab moves the cursor like the down arrow. Row 5 ends at 120 - 20 = 100, again on the bottom
    // edge, so the list moves another row to 40. The bar follows with 40 of the 100 hidden pixels,
    // which is 0.4.
    EXPECT_TRUE(Key(9));
    EXPECT_FLOAT_EQ(C(list)->scrollOffset(), 40);
    EXPECT_FLOAT_EQ(bar->getPosition(), 0.4f);
    host.Clear();
    // Enter selects the row under the cursor and reports it to the action as a left click, key
    // 178, with the row number as second value.
    EXPECT_TRUE(Key(13));
    EXPECT_EQ(list->getSelected(), 5);
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click3.wav"});
    EXPECT_EQ(ActionLog::calls, (std::vector<std::pair<int, int>>{{178, 5}}));
    for (int i = 5; i > 0; i--)
        EXPECT_TRUE(Key(132));
    EXPECT_FLOAT_EQ(C(list)->scrollOffset(), 0);
    // Asked of the list itself: the viewport may use a refused arrow to move the focus and would
    // then report the key as used.
    EXPECT_FALSE(C(list)->onKey(132)); // above the first row
    dynamic_cast<cPanel *>(list)->onMouseLeave();
    // With the mouse gone there is no hover row, so Enter has nothing to select and is refused.
    EXPECT_FALSE(C(list)->onKey(13));
    for (int i = 0; i < 10; i++)
        C(list)->onKey(133);
    EXPECT_FALSE(C(list)->onKey(133)); // past the last row: the viewport moves on

    // The wheel scrolls through the bar.
    Move(10, 50);
    // List and bar are both put back to the top, each by its own call. One wheel step then moves
    // the bar by its 0.1, and 0.1 of the 100 hidden pixels is 10.
    C(list)->onScroll(0);
    bar->setPosition(0);
    EXPECT_TRUE(Key(185));
    EXPECT_FLOAT_EQ(C(list)->scrollOffset(), 10);

    // A second bar replaces and destroys the first; a foreign object leaves none.
    size_t blocks = host.live.size();
    list->setScrollBar(vp->createScrollBar(true, 0.1f, 200, 0, 20, 100));
    EXPECT_EQ(host.live.size(), blocks);
    list->setScrollBar(nullptr);
    EXPECT_EQ(list->getScrollBar(), nullptr);
}

TEST_F(Lists, RowBackgroundsSelectionAndMarks)
{
    IListBox *list = MakeList(4);
    list->getPanel()->setSecondColor(Color(1, 0, 0, 255));
    list->setMarkedColor(Color(2, 0, 0, 255));
    list->setMarkedSelectedColor(Color(3, 0, 0, 255));
    list->setHoverColor(Color(4, 0, 0, 200));
    list->setItemMarked(0, true);
    list->setItemMarkedByText("item 1", true);
    list->setItemMarked(7, true);
    list->setSelected(1);
    list->getPanel()->setFadeSpeed(2);
    Move(10, 50); // row 2
    Frame(0.25f);
    auto colors = host.Calls("color");
    // The panel, then one colour per row that has a background.
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_NEAR(colors[1].v[0], 2 / 255.0f, 1e-6);
    EXPECT_NEAR(colors[2].v[0], 3 / 255.0f, 1e-6);
    EXPECT_NEAR(colors[3].v[0], 4 / 255.0f, 1e-6);
    EXPECT_NEAR(colors[3].v[3], 200 / 255.0f * 0.5f, 1e-6);
    Frame(0.25f);
    EXPECT_NEAR(host.Calls("color")[3].v[3], 200 / 255.0f, 1e-6);
    list->setItemMarked(1, false);
    Frame(0);
    EXPECT_NEAR(host.Calls("color")[2].v[0], 1 / 255.0f, 1e-6);
    EXPECT_TRUE(host.Calls("text").empty()); // no font, no text

    list->setSelected(4);
    EXPECT_EQ(list->getSelected(), 1);
    list->setSelected(-1);
    EXPECT_EQ(list->getSelected(), -1);

    // Clearing resets selection and hover.
    list->setSelected(2);
    list->clear();
    EXPECT_EQ(list->getSelected(), -1);
    EXPECT_EQ(C(list)->hoverItem(), -1);
    list->addItem("again");
    Move(10, 5);
    EXPECT_EQ(C(list)->hoverItem(), 0);
}

TEST_F(Lists, RemovedRowsLeaveTheSelectionOnItsRow)
{
    struct Case {
        int selected;
        const char *removed;
        int expected; // position of the same row afterwards, -1: none
    } cases[] = {
        {2, "a", 1}, {2, "b", 1}, {2, "c", -1}, {2, "d", 2}, {0, "b", 0}, {-1, "a", -1}, {3, "nothing", 3},
    };
    for (const Case &c : cases) {
        IListBox *list = Show(vp->createListBox(20, 0, 0, 200, 100));
        list->getPanel()->setSecondColor(Color(1, 0, 0, 255));
        list->setFont(Font("hud"));
        for (const char *t : {"a", "b", "c", "d"})
            list->addItem(t);
        list->setSelected(c.selected);
        list->removeItem(c.removed);
        EXPECT_EQ(list->getSelected(), c.expected) << c.selected << " without " << c.removed;
        // Drawn: the selected row's background sits behind the same text as before.
        host.Clear();
        list->getWidget()->drawBackground();
        list->getWidget()->drawForeground();
        int selectedTop = -1;
        std::string selectedText;
        for (auto &f : host.Calls("fill"))
            if (f.v[3] == 20)
                selectedTop = (int)f.v[1];
        for (auto &t : host.Calls("text"))
            if ((int)t.v[1] - 5 == selectedTop)
                selectedText = t.text;
        std::string before = c.selected < 0 ? "" : std::string(1, (char)('a' + c.selected));
        EXPECT_EQ(selectedText, c.expected < 0 ? "" : before) << c.selected << " without " << c.removed;
        list->getWidget()->setVisible(false);
    }
}

// Enter on a row acts as one click, also when the list's actions decline the key: the
// viewport must not activate the focused list a second time.
TEST_F(Lists, EnterOnARowActsOnce)
{
    IListBox *list = MakeList(3);
    list->getPanel()->addAction(vp->createActionSignal(ActionLog::Decline));
    ActionLog::calls.clear();
    EXPECT_TRUE(Key(9)); // the keyboard's focus: the list, its first row under the cursor
    EXPECT_TRUE(Key(9));
    host.Clear();
    EXPECT_TRUE(Key(13));
    EXPECT_EQ(list->getSelected(), 1);
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click3.wav"});
    EXPECT_EQ(ActionLog::calls, (std::vector<std::pair<int, int>>{{178, 1}}));
}

// Adds a configuration list 400 wide, with names on the left and values from the middle on. Rows
// are first added to the inner list box by name and then given a role through the configuration
// list, which finds them by that name.
struct Config : Lists {
    IConfigListBox *cfg = nullptr;
    void SetUp() override
    {
        Lists::SetUp();
        cfg = Show(vp->createConfigListBox(20, 0, 0, 400, 200));
    }
    IListBox *L() { return cfg->getListBox(); }
    // Building a std::string from a null pointer is undefined, so a missing text is given a value
    // of its own, which also keeps it apart from the empty text that means no changes.
    std::string Text() { return cfg->getCommandText() ? cfg->getCommandText() : "(null)"; }
    void ClickRow(int row) // rows are 20 high from the top
    {
        // The mouse is moved first so that the row is already hovered when the press arrives. The
        // 5 added pixels stay clear of the boundary, which would count for the row above.
        Move(10, row * 20 + 5);
        Click(10, row * 20 + 5);
    }
};

TEST_F(Config, StateItemsStepAndBuildTheirLines)
{
    host.AddCvar("v", "1");
    L()->addItem("Detail");
    EXPECT_EQ(cfg->addItemState("Detail", "A"), 0);
    EXPECT_EQ(cfg->addItemState("Detail", "B"), 1);
    EXPECT_EQ(cfg->addItemStateVariable("Detail", 0, "v", "0"), 0);
    EXPECT_EQ(cfg->addItemStateVariable("Detail", 1, "v", "1"), 0);
    EXPECT_EQ(cfg->addItemStateVariable("Detail", 1, "nope", "1"), -1);
    EXPECT_EQ(cfg->addItemStateVariable("Detail", 2, "v", "1"), -1);
    EXPECT_EQ(cfg->addItemState("Missing", "A"), -1);
    EXPECT_EQ(cfg->findItemState("Detail", "B"), 1);
    EXPECT_EQ(cfg->findItemState("Detail", "b"), -1);
    cfg->load();
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "");

    host.Clear();
    ClickRow(0);
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click2.wav"});
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "v \"0\"\n");
    EXPECT_FALSE(cfg->needsRestart());
    ClickRow(0);
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "");
    // The arrows step the other way round.
    EXPECT_TRUE(Key(135));
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "v \"0\"\n");
    EXPECT_TRUE(Key(134));
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "");
    // Enter on the row steps like one click, with one sound, under the mouse or the keyboard.
    for (bool keyboard : {false, true}) {
        if (keyboard) {
            Move(500, 500);
            EXPECT_TRUE(Key(9)); // the list takes the focus, its first row the cursor
        }
        host.Clear();
        EXPECT_TRUE(Key(13));
        EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click2.wav"}) << keyboard;
        cfg->buildCommandText();
        EXPECT_EQ(Text(), "v \"0\"\n") << keyboard;
        EXPECT_TRUE(Key(13));
        cfg->buildCommandText();
        EXPECT_EQ(Text(), "") << keyboard;
    }
    Move(10, 5);

    // Moving off the selected row ends the selection.
    Move(10, 100);
    EXPECT_EQ(L()->getSelected(), -1);

    // Drawn: the name, then the current state's name in the value column.
    Move(10, 5);
    cfg->getPanel()->getWidget()->setVisible(true);
    L()->setFont(Font("hud"));
    Frame(0);
    auto texts = host.Calls("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Detail");
    EXPECT_EQ(texts[1].text, "B");
    EXPECT_EQ(texts[1].v[0], 200 + 2 * 4);
}

// States are tried in order and need all their variables to match. In the first row S0 wants a to
// be 0 and fails, S1 fits with both variables, and S2 would fit as well but comes too late. The
// second row shows that values are compared with case: X does not match x.
TEST_F(Config, LoadTakesTheFirstMatchingState)
{
    host.AddCvar("a", "1");
    host.AddCvar("b", "x");
    struct Case {
        std::vector<std::vector<std::pair<const char *, const char *>>> states;
        const char *shown;
    } cases[] = {
        {{{{"a", "0"}}, {{"a", "1"}, {"b", "x"}}, {{"a", "1"}}}, "S1"},
        {{{{"a", "2"}}, {{"b", "X"}}}, "S0"}, // nothing matches: 0 stays
        {{{{"a", "0"}}, {}}, "S1"},           // a state without variables matches at once
    };
    for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); n++) {
        std::string row = "row " + std::to_string(n);
        L()->addItem(row.c_str());
        for (size_t s = 0; s < cases[n].states.size(); s++) {
            cfg->addItemState(row.c_str(), ("S" + std::to_string(s)).c_str());
            for (auto &v : cases[n].states[s])
                cfg->addItemStateVariable(row.c_str(), (int)s, v.first, v.second);
        }
    }
    cfg->load();
    // The second row matched no state, yet nothing is written for it either, because a row counts
    // as changed only against the state it had after loading.
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "");
    L()->setFont(Font("hud"));
    Frame(0);
    auto texts = host.Calls("text");
    // Each of the three rows draws its name and then its state, so the odd entries are the states.
    ASSERT_EQ(texts.size(), 6u);
    for (size_t n = 0; n < 3; n++)
        EXPECT_EQ(texts[2 * n + 1].text, cases[n].shown) << n;
}

TEST_F(Config, DimmedRowsQuotesAndRoles)
{
    host.AddCvar("v", "1");
    L()->addItem("Row");
    L()->addItem("Plain");
    L()->addItem("Heading");
    cfg->addItemSeparator("Heading");
    cfg->addItemState("Row", "On");
    cfg->addItemState("Row", "Off");
    cfg->addItemStateVariable("Row", 0, "v", "1");
    // Put between quotes, this value would end its string early and the console would run the rest
    // as commands of its own. The row has a second, harmless line for the same variable to show
    // that one bad line does not discard the others.
    cfg->addItemStateVariable("Row", 1, "v", "0\"; quit; echo \"");
    cfg->addItemStateVariable("Row", 1, "v", "0");
    cfg->setItemDimmed("Row", true);
    cfg->setItemDimmed("Plain", true);
    cfg->load();
    ClickRow(0);
    cfg->buildCommandText();
    // The value that would close its quotes is left out; the safe one stays.
    EXPECT_EQ(Text(), "v \"0\"\n");
    EXPECT_EQ(host.debug, std::vector<std::string>{"KGUI: unsafe variable line skipped\n"});

    // The normal and selected text colours are made equal, so the brightness measured below
    // depends on dimming alone. The mouse is moved off the list for the same reason.
    L()->setFont(Font("hud"));
    L()->setTextColor(Color(200, 100, 50, 255));
    L()->setSelectedTextColor(Color(200, 100, 50, 255));
    cfg->setSeparatorColor(Color(9, 9, 9, 255));
    Move(300, 300);
    Frame(0);
    // The dimmed row's name at half brightness; the row without a role draws nothing.
    std::vector<std::pair<std::string, float>> drawn;
    // Text is drawn in the colour set last, so remembering the latest red value while walking the
    // calls gives the colour of each text. For the dimmed row, 200 is halved to 100.
    float red = -1;
    for (auto &c : host.calls) {
        if (c.fn == "color")
            red = c.v[0];
        if (c.fn == "text")
            drawn.push_back({c.text, red * 255});
    }
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].first, "Row");
    EXPECT_NEAR(drawn[0].second, 100, 1e-3);
    EXPECT_EQ(drawn[1].first, "Off");
    EXPECT_EQ(drawn[2].first, "Heading");
    EXPECT_NEAR(drawn[2].second, 9, 1e-3);

    // Misuse of a row's role is the host's fatal error.
    EXPECT_THROW(cfg->addItemScroll("Row", "v", 0, 1, false), std::runtime_error);
    EXPECT_EQ(host.errors, std::vector<std::string>{"cConfigListBox::addItemScroll for non-scroll item"});
    EXPECT_THROW(cfg->addItemState("Heading", "x"), std::runtime_error);
    cfg->clearItem("Row");
    EXPECT_EQ(cfg->findItemState("Row", "On"), -1);
}

// A value too long for one command line is left out whole, with a message; it never takes
// the line's end with it, so the next change still runs on a line of its own.
TEST_F(Config, LongValuesNeverRunIntoTheNextLine)
{
    host.AddCvar("name", "short");
    host.AddCvar("v", "1");
    const std::string longValue(600, 'x');
    L()->addItem("Name");
    L()->addItem("Detail");
    cfg->addItemState("Name", "Old");
    cfg->addItemState("Name", "Long");
    cfg->addItemStateVariable("Name", 0, "name", "short");
    cfg->addItemStateVariable("Name", 1, "name", longValue.c_str());
    cfg->addItemState("Detail", "On");
    cfg->addItemState("Detail", "Off");
    cfg->addItemStateVariable("Detail", 0, "v", "1");
    cfg->addItemStateVariable("Detail", 1, "v", "0");
    cfg->load();
    ClickRow(0);
    ClickRow(1);
    host.debug.clear();
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "v \"0\"\n");
    ASSERT_EQ(host.debug.size(), 1u);
    EXPECT_EQ(host.debug[0].rfind("KGUI: command line over 511 characters skipped: name \"xxx", 0), 0u)
        << host.debug[0];
    host.pending = Text();
    host.Execute();
    EXPECT_STREQ(host.cvars["v"]->string, "0");
    EXPECT_STREQ(host.cvars["name"]->string, "short");

    // A text that cannot take every line keeps whole lines and leaves the rest out.
    L()->clear();
    const std::string value(490, 'y');
    std::string expected;
    int left = 0;
    for (int i = 0; i < 80; i++) {
        std::string row = "row " + std::to_string(i), var = "var" + std::to_string(i);
        host.AddCvar(var.c_str(), "0");
        L()->addItem(row.c_str());
        cfg->addItemState(row.c_str(), "Zero");
        cfg->addItemState(row.c_str(), "Long");
        cfg->addItemStateVariable(row.c_str(), 0, var.c_str(), "0");
        cfg->addItemStateVariable(row.c_str(), 1, var.c_str(), value.c_str());
        std::string line = var + " \"" + value + "\"\n";
        if (expected.size() + line.size() <= 32767)
            expected += line;
        else
            left++;
    }
    ASSERT_GT(left, 0);
    cfg->load();
    Move(500, 500);
    ASSERT_TRUE(Key(9));
    for (int i = 0; i < 80; i++) {
        EXPECT_TRUE(Key(13)) << i; // "Long"
        Key(9);
    }
    host.debug.clear();
    cfg->buildCommandText();
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(host.debug.size(), (size_t)left);
    EXPECT_EQ(host.debug.back().rfind("KGUI: command text full, line skipped: var79 ", 0), 0u) << host.debug.back();
}

// A slider's step is a fraction of its range: 0.25 moves the volume by 0.25, and 0.05 moves the
// count, which runs from 0 to 10, by 0.5. The last argument of addItemScroll makes a row
// whole-numbered, which affects what is shown and written but not the value kept inside.
TEST_F(Config, SlidersStepDragClampAndWrite)
{
    host.AddCvar("s_volume", "0.5");
    host.AddCvar("r_count", "3.7");
    host.AddCvar("r_mode", "1", CVAR_LATCH_VIDEO);
    host.AddCvar("snd_khz", "22", CVAR_LATCH_SOUND);
    host.AddCvar("flat", "2");
    for (const char *row : {"Volume", "Count", "Swapped", "Khz", "Flat"})
        L()->addItem(row);
    cfg->addItemScroll("Volume", "s_volume", 0, 1, false);
    cfg->addItemScroll("Count", "r_count", 0, 10, true);
    cfg->addItemScroll("Swapped", "r_mode", 10, 0, false);
    cfg->addItemScroll("Khz", "snd_khz", 11, 44, true);
    cfg->addItemScroll("Flat", "flat", 2, 2, false);
    cfg->addItemScroll("Volume", "no_such", 5, 6, false); // no variable: nothing changes
    cConfigListBox *c = dynamic_cast<cConfigListBox *>(cfg);
    // Calls the click handler alone to select the row; no button press goes through the viewport,
    // so the slider neither steps nor starts a drag.
    auto select = [&](int row) {
        Move(10, row * 20 + 5);
        dynamic_cast<cPanel *>(cfg)->onMouse1Click();
    };

    cfg->setStep(0.25f);
    cfg->load();
    select(0);
    // From 0.5 the value goes down once and up to the end at 1. The press beyond the end is used
    // but changes nothing, and the following step down starts from exactly 1.
    struct Step {
        int key;
        float value;
    } steps[] = {{134, 0.25f}, {135, 0.5f}, {135, 0.75f}, {135, 1.0f}, {135, 1.0f}, {134, 0.75f}, {134, 0.5f},
                 {134, 0.25f}};
    for (const Step &s : steps) {
        EXPECT_TRUE(Key(s.key));
        EXPECT_FLOAT_EQ(c->sliderValue("Volume"), s.value) << s.key;
    }
    EXPECT_TRUE(host.Sounds().empty());
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "s_volume \"0.250000\"\n");
    EXPECT_FALSE(cfg->needsRestart()); // the latched rows did not change

    cfg->setStep(0.05f);
    // Throws away the volume change, since the variable itself still holds 0.5. The empty text
    // further down depends on that.
    cfg->load();
    EXPECT_FLOAT_EQ(c->sliderValue("Count"), 3.7f);
    select(1);
    // 3.7 - 0.5 = 3.2, and both are cut to 3, so there is nothing to write. Five steps up then
    // give 5.7, which is written as 5 and not rounded to 6.
    Key(134); // 3.2: still 3
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "");
    for (int i = 0; i < 5; i++)
        Key(135); // 5.7
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "r_count \"5\"\n");

    cfg->load();
    // The range was given as 10 to 0 but works as 0 to 10. Thirty steps of 0.5 are more than the 9
    // needed from the loaded 1, so the value stops at the upper end.
    select(2);
    for (int i = 0; i < 30; i++)
        Key(135);
    EXPECT_FLOAT_EQ(c->sliderValue("Swapped"), 10);
    cfg->buildCommandText();
    EXPECT_EQ(Text(), "r_mode \"10.000000\"\n");
    // A restart is reported now because the changed variable has a latch flag.
    EXPECT_TRUE(cfg->needsRestart());

    // Drag: the track starts at 400 / 2 + 2 * 4 = 208, 120 long, the thumb 10 wide.
    cfg->load();
    // At 0.5 the thumb can travel 120 - 10 = 110 and starts at 208 + 55 = 263, so a press at 265
    // holds it 2 pixels from its left edge. Dragging to 290 puts that edge at 288, and (288 - 208)
    // / 110 = 0.727.
    struct Drag {
        int press, to;
        float value;
    } drags[] = {{265, 320, 1.0f}, {265, 210, 0.0f}, {265, 290, 0.7272727f}};
    for (const Drag &d : drags) {
        // Each drag needs the thumb back at 263, or the press at 265 could miss it.
        cfg->load();
        Move(d.press, 5);
        vp->input(d.press, 5, true, 178);
        Move(d.to, 5);
        vp->input(d.to, 5, false, 178);
        EXPECT_NEAR(c->sliderValue("Volume"), d.value, 1e-5) << d.to;
    }
    // A press beside the thumb steps and does not drag.
    cfg->load();
    Move(300, 5);
    vp->input(300, 5, true, 178);
    EXPECT_FLOAT_EQ(c->sliderValue("Volume"), 0.55f);
    Move(350, 5);
    EXPECT_FLOAT_EQ(c->sliderValue("Volume"), 0.55f);
    vp->input(350, 5, false, 178);

    // Narrow sliders and empty ranges divide by nothing.
    cfg->setSliderWidth(5);
    cfg->load();
    Move(209, 85);
    vp->input(209, 85, true, 178);
    Move(260, 85);
    vp->input(260, 85, false, 178);
    EXPECT_FLOAT_EQ(c->sliderValue("Flat"), 2);
    cfg->setThumbTexture(Texture((uint16_t)5));
    cfg->setTrackTexture(Texture((uint16_t)6));
    L()->setFont(Font("hud"));
    Frame(0.1f);
    for (auto &p : host.Calls("pic"))
        for (float v : p.v)
            EXPECT_FALSE(std::isnan(v));
    std::vector<std::string> values;
    for (auto &t : host.Calls("text"))
        values.push_back(t.text);
    // The display has its own format: two decimals, or the cut whole number for Count and Khz,
    // while the written lines above carry six decimals.
    EXPECT_EQ(values, (std::vector<std::string>{"Volume", "0.50", "Count", "3", "Swapped", "1.00", "Khz", "22",
                                                "Flat", "2.00"}));
}

// Adds a key-binding list with a heading and three commands, over a host where A and B move
// forward and D moves back. The bindings are in place before the rows are added, as the tests see
// these keys without calling load().
struct Binds : Lists {
    IBindListBox *binds = nullptr;
    void SetUp() override
    {
        Lists::SetUp();
        const char *names[] = {"A", "B", "C", "D", "E"};
        for (int i = 0; i < 5; i++)
            host.keyNames[65 + i] = names[i];
        host.keyNames[178] = "MOUSE1";
        host.keyNames[179] = "MOUSE2";
        host.bindings = {{65, "+forward"}, {66, "+forward"}, {68, "+back"}};
        binds = Show(vp->createBindListBox(20, 0, 0, 400, 200));
        for (const char *row : {"Movement", "Forward", "Back", "Jump"})
            binds->getListBox()->addItem(row);
        binds->addItemSeparator("Movement");
        binds->addItemBind("Forward", "+forward");
        binds->addItemBind("Back", "+back");
        binds->addItemBind("Jump", "+jump");
        binds->getListBox()->setFont(Font("hud"));
    }
    std::string Build()
    {
        binds->buildCommandText();
        return binds->getCommandText() ? binds->getCommandText() : "(null)";
    }
    // The first click selects the row and the second starts the capture. A row that is already
    // selected gets one click, since a further one would itself be captured as MOUSE1. The assert
    // leaves just this helper when it fails, not the calling test.
    void Capture(int row)
    {
        Move(10, row * 20 + 5);
        if (binds->getListBox()->getSelected() != row)
            Click(10, row * 20 + 5);
        Click(10, row * 20 + 5);
        ASSERT_EQ(dynamic_cast<cBindListBox *>(binds)->captureIndex(), row);
    }
    std::vector<std::string> KeyColumn()
    {
        Frame(0);
        std::vector<std::string> out;
        // Names are drawn in the left half and keys in the right half of the 400 pixels, so the x
        // position tells them apart. Rows without a key add nothing.
        for (auto &t : host.Calls("text"))
            if (t.v[0] > 200)
                out.push_back(t.text);
        return out;
    }
};

// A command holds two keys. Capturing a third drops the older one and moves the other up, so A, B
// becomes B, C. The text lists the unbinds before the binds because a key can be in both: if
// unbind B came after bind B, it would undo the new binding.
TEST_F(Binds, CaptureReplacesTheOlderKeyAndBuildsUnbindsFirst)
{
    EXPECT_EQ(KeyColumn(), (std::vector<std::string>{"A, B", "D"}));
    EXPECT_EQ(Build(), "");
    host.Clear();
    Capture(1);
    EXPECT_EQ(host.Sounds(), (std::vector<std::string>{"kgui/click3.wav", "kgui/click1.wav"}));
    EXPECT_EQ(KeyColumn(), (std::vector<std::string>{"???", "D"}));
    host.Clear();
    EXPECT_TRUE(Key(67));
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click2.wav"});
    EXPECT_EQ(KeyColumn(), (std::vector<std::string>{"B, C", "D"}));
    EXPECT_EQ(Build(), "unbind A\nunbind B\nbind B \"+forward\"\nbind C \"+forward\"\n");

    // B moves to Back; Forward's C moves up to first.
    Capture(2);
    EXPECT_TRUE(Key(66));
    EXPECT_EQ(KeyColumn(), (std::vector<std::string>{"C", "D, B"}));
    EXPECT_EQ(Build(), "unbind A\nunbind B\nbind C \"+forward\"\nbind B \"+back\"\n");

    // The bindings as the console left them: loading makes the next build empty.
    host.bindings = {{67, "+forward"}, {68, "+back"}, {66, "+back"}};
    binds->load();
    EXPECT_EQ(Build(), "");
}

// Shows what ends a capture: a key the row already has, Escape, a new key or mouse button, and a
// click on another row. The first two leave the bindings unchanged.
TEST_F(Binds, CaptureEndsOnOwnKeysEscapeMouseAndOtherRows)
{
    cBindListBox *b = dynamic_cast<cBindListBox *>(binds);
    Capture(2);
    host.Clear();
    EXPECT_TRUE(Key(68)); // its own key: no change, no sound
    EXPECT_EQ(b->captureIndex(), -1);
    EXPECT_TRUE(host.Sounds().empty());
    Capture(2);
    EXPECT_TRUE(Key(27));
    EXPECT_EQ(b->captureIndex(), -1);
    EXPECT_EQ(Build(), "");

    Capture(3);
    // While a row captures, a click on it is not a selection but a key to bind, here 178.
    Click(10, 65); // left click on the capturing row
    EXPECT_EQ(b->bindData("Jump")->first, 178);
    Capture(3);
    Click(10, 65, 179);
    EXPECT_EQ(b->bindData("Jump")->first, 178);
    EXPECT_EQ(b->bindData("Jump")->second, 179);
    // Jump had no keys when it was loaded, so there is nothing to unbind.
    EXPECT_EQ(Build(), "bind MOUSE1 \"+jump\"\nbind MOUSE2 \"+jump\"\n");

    Capture(3);
    Move(10, 25);
    Click(10, 25); // another row: capture ends, that row is selected
    EXPECT_EQ(b->captureIndex(), -1);
    EXPECT_EQ(binds->getListBox()->getSelected(), 1);
    Capture(1);
    EXPECT_TRUE(Key(13)); // Enter is a key like any other while capturing
    EXPECT_EQ(b->captureIndex(), -1);

    // With nothing selected and nothing under the mouse a click only sounds.
    binds->getListBox()->setSelected(-1);
    // Leaving clears the hover row. The handler is then called directly, because moving the mouse
    // over the list to click it would bring a hover row back.
    dynamic_cast<cPanel *>(binds)->onMouseLeave();
    host.Clear();
    dynamic_cast<cPanel *>(binds)->onMouse1Click();
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click1.wav"});
    EXPECT_EQ(b->captureIndex(), -1);
}

// Enter acts as one click: the first selects the row, the second starts the capture, and
// the key after that is the row's.
TEST_F(Binds, EnterOnARowActsOnce)
{
    cBindListBox *b = dynamic_cast<cBindListBox *>(binds);
    Move(500, 500);
    EXPECT_TRUE(Key(9)); // focus: the list, cursor on "Movement"
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(Key(9)); // "Jump"
    host.Clear();
    EXPECT_TRUE(Key(13));
    EXPECT_EQ(binds->getListBox()->getSelected(), 3);
    EXPECT_EQ(b->captureIndex(), -1);
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click3.wav"});
    EXPECT_FALSE(Key(27)); // nothing to end: Escape is the client's
    host.Clear();
    EXPECT_TRUE(Key(13));
    EXPECT_EQ(b->captureIndex(), 3);
    EXPECT_EQ(host.Sounds(), std::vector<std::string>{"kgui/click1.wav"});
    EXPECT_TRUE(Key(69));
    EXPECT_EQ(b->bindData("Jump")->first, 69);
    EXPECT_EQ(Build(), "bind E \"+jump\"\n");
}

// Removing rows keeps the capture on its row; removing the capturing row ends it, and the
// next key goes to no row.
TEST_F(Binds, RemovedRowsKeepOrEndTheCapture)
{
    cBindListBox *b = dynamic_cast<cBindListBox *>(binds);
    Capture(2); // "Back"
    binds->getListBox()->removeItem("Forward");
    EXPECT_EQ(b->captureIndex(), 1);
    EXPECT_EQ(binds->getListBox()->getSelected(), 1);
    EXPECT_EQ(KeyColumn(), std::vector<std::string>{"???"});
    binds->getListBox()->removeItem("Movement");
    EXPECT_EQ(b->captureIndex(), 0);
    binds->getListBox()->removeItem("Back");
    EXPECT_EQ(b->captureIndex(), -1);
    EXPECT_EQ(binds->getListBox()->getSelected(), -1);
    Move(10, 5); // "Jump" is the first row now
    Key(69);
    EXPECT_EQ(b->bindData("Jump")->first, 0);
    EXPECT_EQ(Build(), "");
    EXPECT_EQ(KeyColumn(), std::vector<std::string>{});
}

// A binding too long for a command line is left out whole; the next one keeps its line.
TEST_F(Binds, LongCommandsNeverRunIntoTheNextLine)
{
    const std::string command = "echo " + std::string(600, 'z');
    binds->getListBox()->addItem("Long");
    binds->addItemBind("Long", command.c_str());
    Capture(4);
    EXPECT_TRUE(Key(69));
    Capture(3);
    EXPECT_TRUE(Key(67));
    host.debug.clear();
    EXPECT_EQ(Build(), "bind C \"+jump\"\n");
    ASSERT_EQ(host.debug.size(), 1u);
    EXPECT_EQ(host.debug[0].rfind("KGUI: command line over 511 characters skipped: bind E \"echo zzz", 0), 0u);
    host.pending = binds->getCommandText();
    host.Execute();
    EXPECT_EQ(host.bindings[67], "+jump");
    EXPECT_EQ(host.bindings.count(69), 0u);
}

// The quotation marks inside the command would close the quoted argument of the bind line. The
// capture itself works, but the line is left out with a debug message, so the text stays empty.
TEST_F(Binds, CommandsThatCouldBreakTheirQuotesAreLeftOut)
{
    binds->getListBox()->addItem("Evil");
    binds->addItemBind("Evil", "say \"hi\"; quit");
    Capture(4);
    EXPECT_TRUE(Key(69));
    EXPECT_EQ(Build(), "");
    EXPECT_EQ(host.debug, std::vector<std::string>{"KGUI: unsafe binding line skipped\n"});
    // Forward already has the role of a bound command and cannot become a heading as well.
    EXPECT_THROW(binds->addItemSeparator("Forward"), std::runtime_error);
    EXPECT_EQ(host.errors, std::vector<std::string>{"cBindListBox::addItemSeparator for non-separator item"});
}
