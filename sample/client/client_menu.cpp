// The sample game's main menu: resume, save, load, settings, key bindings and quit, over a
// dimmed level. The settings and key-binding pages edit the engine's variables and bindings
// and apply them as console lines.
#include "client_menu.h"
#include "kgui.h"
#include <cstring>

using namespace kgui;

// Key numbers as menuView->input expects them. The host reports a click as flags, so
// Menu_MouseClick turns those into one of these: a right double click becomes 184, a plain left
// click 178.
enum { MENU_KEY_ESCAPE = 27, MENU_MOUSE1 = 178, MENU_MOUSE2 = 179, MENU_MOUSE1_DOUBLE = 183,
       MENU_MOUSE2_DOUBLE = 184 };
// The order must match the Menu_Page calls in Menu_Start, main first, then settings, then
// bindings, because setPage and getPage work with these numbers.
enum { PAGE_MAIN, PAGE_SETTINGS, PAGE_BINDINGS };

// The button callbacks receive only two ints and no user pointer, so they reach the host and the
// widgets through these statics. The widget pointers are null whenever the menu is not built.
static ClientImports menuHost;
static IViewport *menuView;
static IPanel *menuRoot;
static IPageControl *menuPages;
static IConfigListBox *menuSettings;
static IBindListBox *menuBindings;
static ILabel *menuNote;
static bool menuOpen;
static float menuTime;
// The last position handed to the viewport. It starts off the screen so that the first real cursor
// position counts as a move.
static float menuCursor[2] = {-1, -1};
// The value in_showCursor had before the menu opened. It means something only while menuOpen is
// true.
static char menuSavedCursor[16];

static const Color MENU_TEXT(230, 230, 230, 255);
static const Color MENU_LIT(255, 210, 90, 255);
// Button faces are faint; the highlight shows their colour at full strength.
static const Color MENU_FACE(70, 80, 140, 70);

// Queued for the engine's next frame: saving, loading and quitting do not run inside input.
static void Menu_Queue(const char *text)
{
    // Null or empty text, such as a page with no commands to give, queues nothing. The text goes
    // through "%s" because a percent sign in it would otherwise be read as a format.
    if (text && *text)
        menuHost.Cmd_ServerCommand_f("%s", text);
}

// Settings and bindings run at once, so the pages can read the results back.
static void Menu_Apply(const char *text)
{
    // Where the host has no Cbuf_ExecuteAll, the lines just stay queued, and a load() right after
    // this may still show the old values.
    Menu_Queue(text);
    if (menuHost.Cbuf_ExecuteAll)
        menuHost.Cbuf_ExecuteAll();
}

static void Menu_Close()
{
    // A call while closed must stop here, or it would force in_showCursor to a stale or empty
    // saved value and drop a UI focus the menu does not hold.
    if (!menuOpen)
        return;
    menuOpen = false;
    menuRoot->getWidget()->setVisible(false);
    menuHost.Cvar_ForceSet("in_showCursor", menuSavedCursor);
    menuHost.Engine_SetUIFocus(false);
}

static void Menu_Open()
{
    // A second opening would save the menu's own "1" as the cursor setting to restore, leaving the
    // cursor on after closing. The root is null until Menu_Start has built the widgets.
    if (menuOpen || !menuRoot)
        return;
    menuOpen = true;
    const char *cursor = menuHost.Cvar_GetString("in_showCursor");
    // At most 15 characters are copied into the zero-initialised static buffer. Its last byte is
    // never written, so the string stays terminated even when the value is cut.
    strncpy(menuSavedCursor, cursor ? cursor : "0", sizeof(menuSavedCursor) - 1);
    menuHost.Cvar_ForceSet("in_showCursor", "1");
    menuHost.Engine_SetUIFocus(true);
    menuPages->setPage(PAGE_MAIN);
    menuNote->setText(nullptr);
    menuRoot->getWidget()->setVisible(false);
    menuRoot->fadeIn();
}

static void Menu_ShowPage(int page)
{
    // The lists are filled again on each visit, before the page appears, since variables and
    // bindings can change elsewhere, for instance in the console. Edits left without Apply are
    // replaced by that reload.
    if (page == PAGE_SETTINGS)
        menuSettings->load();
    if (page == PAGE_BINDINGS)
        menuBindings->load();
    menuNote->setText(nullptr);
    menuPages->setPage(page);
}

static bool Menu_Resume(int, int)
{
    Menu_Close();
    return true;
}

static bool Menu_Save(int, int)
{
    // Closing comes first, so the cursor setting and the UI focus are already back to the game's
    // when the queued save runs. Menu_Load keeps the same order.
    Menu_Close();
    Menu_Queue("quicksave\n");
    return true;
}

static bool Menu_Load(int, int)
{
    Menu_Close();
    Menu_Queue("quickload\n");
    return true;
}

static bool Menu_Settings(int, int)
{
    Menu_ShowPage(PAGE_SETTINGS);
    return true;
}

static bool Menu_Bindings(int, int)
{
    Menu_ShowPage(PAGE_BINDINGS);
    return true;
}

static bool Menu_Quit(int, int)
{
    // The menu stays open until the queued command runs; if the client is then shut down,
    // Menu_Stop closes it and restores the cursor setting.
    Menu_Queue("quit\n");
    return true;
}

static bool Menu_Back(int, int)
{
    Menu_ShowPage(PAGE_MAIN);
    return true;
}

// The order matters: build the command text from the edits, run it, ask about a restart, and only
// then reload the list from the resulting values. It calls load() directly because Menu_ShowPage
// would also wipe the note just set.
static bool Menu_ApplySettings(int, int)
{
    menuSettings->buildCommandText();
    Menu_Apply(menuSettings->getCommandText());
    menuNote->setText(menuSettings->needsRestart() ? "Applied; some changes take effect after a restart"
                                                   : "Applied");
    menuSettings->load();
    return true;
}

static bool Menu_ApplyBindings(int, int)
{
    menuBindings->buildCommandText();
    Menu_Apply(menuBindings->getCommandText());
    menuNote->setText("Applied");
    menuBindings->load();
    return true;
}

static Font menuFont;

// Relies on menuFont being loaded already. The position is meant relative to the parent, and the
// action is a plain function that works on the file's statics.
static IButton *Menu_Button(IWidget *parent, int x, int y, int w, int h, const char *text, ActionCallback action)
{
    IButton *b = menuView->createButton(x, y, w, h);
    if (!b)
        return nullptr;
    b->getWidget()->setParent(parent);
    b->getWidget()->setVisible(true);
    IPanel *p = b->getPanel();
    p->setColor(MENU_FACE);
    p->setCornerStyle(2);
    p->setFadeSpeed(6);
    IBorder *border = menuView->createBorder();
    border->setColor(Color(120, 130, 170, 255));
    p->setBorder(border);
    b->setHighlightTexture(Texture("kgui/highlight", 0));
    ILabel *l = b->getLabel();
    l->setFont(menuFont);
    l->setText(text);
    l->setTextColor(MENU_TEXT);
    b->setHighlightTextColor(MENU_LIT);
    p->addAction(menuView->createActionSignal(action));
    return b;
}

// Adds the page to menuPages, which must exist by now. Unlike the other widgets, the page is not
// made visible here; which page shows is left to the page control.
static IPanel *Menu_Page(int w, int h)
{
    IPanel *page = menuView->createPanel(0, 0, w, h);
    page->getWidget()->setParent(menuPages->getWidget());
    page->setFadeSpeed(5);
    menuPages->addPage(page);
    return page;
}

static void Menu_StyleList(IListBox *list)
{
    list->setFont(menuFont);
    list->setTextLayout(0); // values and keys start at their column
    list->setTextColor(MENU_TEXT);
    list->setSelectedTextColor(MENU_LIT);
    list->setHoverColor(Color(80, 90, 140, 160));
    list->getPanel()->setSecondColor(Color(60, 70, 120, 200));
    list->getPanel()->setColor(Color(10, 12, 20, 200));
    list->getPanel()->setFadeSpeed(6);
}

static void Menu_BuildSettings(IPanel *page, int w, int h, int row)
{
    // Two rows at the bottom of the page are left free for the Apply and Back buttons.
    IConfigListBox *cfg = menuView->createConfigListBox(row * 0.8f, 0, 0, w, h - 2 * row);
    cfg->getWidget()->setParent(page->getWidget());
    cfg->getWidget()->setVisible(true);
    IListBox *list = cfg->getListBox();
    Menu_StyleList(list);
    cfg->setSeparatorColor(Color(140, 170, 255, 255));
    cfg->setStep(0.05f);
    cfg->setTrackTexture(Texture("kgui/slider_track", 0));
    cfg->setThumbTexture(Texture("kgui/slider_thumb", 0));
    // One selectable value of a row and the one or two variables it sets. Picking "800 x 600" sets
    // both r_displayWidth and r_displayHeight; a null var2 means a single variable.
    struct State {
        const char *row, *name, *var1, *value1, *var2, *value2;
    };
    static const State states[] = {
        {"Resolution", "640 x 480", "r_displayWidth", "640", "r_displayHeight", "480"},
        {"Resolution", "800 x 600", "r_displayWidth", "800", "r_displayHeight", "600"},
        {"Resolution", "1024 x 768", "r_displayWidth", "1024", "r_displayHeight", "768"},
        {"Full screen", "Off", "r_fullscreen", "0", nullptr, nullptr},
        {"Full screen", "On", "r_fullscreen", "1", nullptr, nullptr},
        {"Sound quality", "22 kHz", "s_khz", "22", nullptr, nullptr},
        {"Sound quality", "44 kHz", "s_khz", "44", nullptr, nullptr},
        {"Doppler effect", "Off", "s_doppler", "0", nullptr, nullptr},
        {"Doppler effect", "On", "s_doppler", "1", nullptr, nullptr},
    };
    const char *rows[] = {"Display", "Resolution", "Full screen", "Frame rate limit", "Sound",
                          "Volume", "Music volume", "Sound quality", "Doppler effect"};
    // Rows are added first because the calls below refer to them by their text. A label changed
    // here must be changed in the states table and the scroll items as well.
    for (const char *r : rows)
        list->addItem(r);
    cfg->addItemSeparator("Display");
    cfg->addItemSeparator("Sound");
    for (const State &s : states) {
        // The returned number identifies the new state within its row, and ties the variables to
        // it.
        int n = cfg->addItemState(s.row, s.name);
        cfg->addItemStateVariable(s.row, n, s.var1, s.value1);
        if (s.var2)
            cfg->addItemStateVariable(s.row, n, s.var2, s.value2);
    }
    cfg->addItemScroll("Frame rate limit", "com_maxfps", 30, 240, true);
    cfg->addItemScroll("Volume", "s_volume", 0, 1, false);
    cfg->addItemScroll("Music volume", "s_musicvolume", 0, 1, false);
    menuSettings = cfg;
}

static void Menu_BuildBindings(IPanel *page, int w, int h, int row)
{
    // One row narrower than the page, which leaves the right edge for the scroll bar created below
    // at x = w - row.
    IBindListBox *binds = menuView->createBindListBox(row * 0.8f, 0, 0, w - row, h - 2 * row);
    binds->getWidget()->setParent(page->getWidget());
    binds->getWidget()->setVisible(true);
    IListBox *list = binds->getListBox();
    Menu_StyleList(list);
    binds->setSeparatorColor(Color(140, 170, 255, 255));
    binds->setCaptureColor(Color(150, 60, 40, 220));
    // A null command marks a heading, which becomes a separator instead of a bindable row.
    struct Row {
        const char *text, *command;
    };
    static const Row rows[] = {
        {"Movement", nullptr},     {"Move forward", "+forward"}, {"Move back", "+back"},
        {"Strafe left", "+moveleft"}, {"Strafe right", "+moveright"}, {"Jump", "+jump"},
        {"Game", nullptr},         {"Use", "+use"},             {"Quick save", "quicksave"},
        {"Quick load", "quickload"}, {"Screenshot", "screenshot"},
    };
    for (const Row &r : rows) {
        list->addItem(r.text);
        if (r.command)
            binds->addItemBind(r.text, r.command);
        else
            binds->addItemSeparator(r.text);
    }
    IScrollBar *bar = menuView->createScrollBar(true, 0.2f, w - row, 0, row, h - 2 * row);
    if (bar) {
        bar->getPanel()->setColor(Color(20, 24, 36, 220));
        bar->getPanel()->setSecondColor(Color(70, 80, 120, 255));
        bar->setButtonTexture(Texture("kgui/button", 0));
        bar->setThumbTexture(Texture("kgui/slider_thumb", 0));
        bar->setArrowColor(MENU_TEXT);
        bar->setArrowHoverColor(MENU_LIT);
        bar->setThumbSize((float)row);
        // A child of the list from here on: placed beside it, relative to it.
        list->setScrollBar(bar);
    }
    menuBindings = binds;
}

// The key-binding list draws the keys from 0.65 of its width on and cuts them at its edge,
// where the scroll bar stands: the frame is made wide enough (up to the screen's width) for
// a long pair of key names there, with half a row to spare.
static int Menu_FrameWidth(int sw, int row)
{
    // For a 1024 x 768 screen, row is 38 and three fifths of the width is 614. If the sample text
    // measures 200, wanted is (200 + 19) / 0.35 = 625, plus 114, so 739. The list then gets 625,
    // and its last 35% is about 219. Without a measurement, keys stays 0 and the three fifths
    // normally win.
    int w = sw * 3 / 5;
    float keys = 0;
    if (menuHost.RE_GetTextSize && menuFont.isValid())
        menuHost.RE_GetTextSize("MOUSE1, RIGHTARROW", false, (int16_t)menuFont.handle, &keys, nullptr);
    // list = inner - row = w - 3 rows
    int wanted = (int)((keys + row / 2) / 0.35f) + 3 * row;
    if (wanted > w)
        w = wanted;
    // At least half a row stays free on either side of the centred frame, even if long key names
    // then get cut.
    return w < sw - row ? w : sw - row;
}

void Menu_Start(const ClientImports *imports, const ScreenInfo *screen)
{
    // An earlier menu is taken down while menuHost still holds the functions it was opened with,
    // since closing it restores the cursor through them.
    Menu_Stop();
    menuHost = *imports;
    // On failure menuView stays null, which turns drawing, keys and mouse calls into no-ops.
    if (!kgui_startup(imports, screen))
        return;
    menuView = kgui_getViewport();
    menuFont = Font("console/console_font", true);
    Font titleFont("gameui/screen_font", true);
    int sw = screen->width, sh = screen->height;
    // All sizes derive from this one: a twentieth of the screen height, but at least 16 pixels so
    // that text keeps some room on low screens.
    int row = sh / 20 > 16 ? sh / 20 : 16;

    // Covers the whole screen in translucent black, which dims the level. Everything else hangs
    // below it, so showing or hiding this panel does so for the entire menu. It is not shown here;
    // Menu_Open does that.
    menuRoot = menuView->createPanel(0, 0, sw, sh);
    menuRoot->getWidget()->setParent(menuView->getWidget());
    menuRoot->setColor(Color(0, 0, 0, 150));
    menuRoot->setFadeSpeed(5);

    // The title, the pages (their last row the Apply and Back buttons), then two rows for the
    // note under the buttons: "Applied; some changes take effect after a restart" may wrap.
    int w = Menu_FrameWidth(sw, row), h = row * 15;
    IPanel *frame = menuView->createPanel((sw - w) / 2, (sh - h) / 2, w, h);
    frame->getWidget()->setParent(menuRoot->getWidget());
    frame->getWidget()->setVisible(true);
    frame->setColor(Color(16, 18, 28, 235));
    frame->setCornerStyle(2);
    IBorder *border = menuView->createBorder();
    border->setColor(Color(90, 100, 150, 255));
    frame->setBorder(border);

    ILabel *title = menuView->createLabel(0, row / 2, w, row);
    title->getWidget()->setParent(frame->getWidget());
    title->getWidget()->setVisible(true);
    title->setFont(titleFont);
    title->setTextColor(MENU_LIT);
    title->setText("Dravikon");
    title->setTypingSpeed(20);

    // With row 38 the frame is 570 high, the pages start at 76 and are 570 - 76 - 95 = 399 high.
    // The note then takes 475 to 551, leaving half a row below it.
    int inner = w - 2 * row, pagesTop = row * 2, pagesHeight = h - pagesTop - row * 5 / 2;
    menuPages = menuView->createPageControl(row, pagesTop, inner, pagesHeight);
    menuPages->getWidget()->setParent(frame->getWidget());
    menuPages->getWidget()->setVisible(true);
    menuPages->setTransition(2);

    IPanel *main = Menu_Page(inner, pagesHeight);
    struct Item {
        const char *text;
        ActionCallback action;
    } items[] = {{"Resume", Menu_Resume},       {"Save", Menu_Save},          {"Load", Menu_Load},
                 {"Settings", Menu_Settings}, {"Key bindings", Menu_Bindings}, {"Quit", Menu_Quit}};
    // Six buttons one and a half rows apart must fit the page: with row 38 the last starts at 285
    // and ends at 332, within 399.
    int bw = inner / 2, step = row * 3 / 2;
    for (int i = 0; i < 6; i++)
        Menu_Button(main->getWidget(), (inner - bw) / 2, i * step, bw, row + row / 4, items[i].text, items[i].action);

    IPanel *settings = Menu_Page(inner, pagesHeight);
    Menu_BuildSettings(settings, inner, pagesHeight, row);
    IPanel *bindings = Menu_Page(inner, pagesHeight);
    Menu_BuildBindings(bindings, inner, pagesHeight, row);
    // The buttons end flush with the page bottom, below the list, and the two halves leave about
    // one row between them.
    int by = pagesHeight - row - row / 4, half = inner / 2 - row / 2;
    Menu_Button(settings->getWidget(), 0, by, half, row + row / 4, "Apply", Menu_ApplySettings);
    Menu_Button(settings->getWidget(), inner - half, by, half, row + row / 4, "Back", Menu_Back);
    Menu_Button(bindings->getWidget(), 0, by, half, row + row / 4, "Apply", Menu_ApplyBindings);
    Menu_Button(bindings->getWidget(), inner - half, by, half, row + row / 4, "Back", Menu_Back);

    menuNote = menuView->createLabel(row, pagesTop + pagesHeight, inner, 2 * row);
    menuNote->getWidget()->setParent(frame->getWidget());
    menuNote->getWidget()->setVisible(true);
    menuNote->setVerticalAlign(0); // a second line goes down, away from the buttons
    menuNote->setFont(menuFont);
    menuNote->setTextColor(Color(170, 200, 170, 255));
}

// Can be called when nothing was built or twice in a row. Closing must precede kgui_shutdown
// because it still uses menuRoot. The pointers are cleared afterwards since the entry points test
// menuView and menuRoot to see whether a menu exists.
void Menu_Stop()
{
    if (menuOpen)
        Menu_Close();
    if (menuView)
        kgui_shutdown();
    menuView = nullptr;
    menuRoot = nullptr;
    menuPages = nullptr;
    menuSettings = nullptr;
    menuBindings = nullptr;
    menuNote = nullptr;
}

bool Menu_IsOpen()
{
    return menuOpen;
}

void Menu_Draw(float frametime)
{
    if (!menuView)
        return;
    // The engine has no mouse-move call for the client yet: follow the cursor here.
    if (menuOpen && menuHost.IN_GetCursorPos) {
        float x = 0, y = 0;
        menuHost.IN_GetCursorPos(&x, &y);
        // Only a changed position is passed on; Menu_MouseMove records it for the next comparison.
        if (x != menuCursor[0] || y != menuCursor[1])
            Menu_MouseMove((int)x, (int)y);
    }
    // The clock and the viewport advance even while the menu is closed.
    menuTime += frametime;
    menuView->frame(menuTime, frametime);
}

bool Menu_KeyPress(int x, int y, int key)
{
    if (!menuView)
        return false;
    // While closed, Escape is the one key taken, and it opens the menu. Any other key returns
    // false, so the caller can see it was not used.
    if (!menuOpen) {
        if (key != MENU_KEY_ESCAPE)
            return false;
        Menu_Open();
        return true;
    }
    // The widgets get the key first, so one that uses Escape itself keeps it from also leaving the
    // page.
    if (menuView->input(x, y, true, key))
        return true;
    // Escape nobody took: a sub-page goes back, the main page resumes the game.
    if (key == MENU_KEY_ESCAPE) {
        if (menuPages->getPage() != PAGE_MAIN)
            Menu_ShowPage(PAGE_MAIN);
        else
            Menu_Close();
    }
    // The game's own bindings wait while the menu is open.
    return true;
}

bool Menu_MouseClick(int x, int y, bool down, bool doubleClick, bool right)
{
    if (!menuView || !menuOpen)
        return false;
    int key = right ? (doubleClick ? MENU_MOUSE2_DOUBLE : MENU_MOUSE2) : (doubleClick ? MENU_MOUSE1_DOUBLE : MENU_MOUSE1);
    // Releases are passed on as well as presses. The result is ignored: while the menu is open a
    // click beside any widget still counts as taken.
    menuView->input(x, y, down, key);
    return true;
}

bool Menu_MouseMove(int x, int y)
{
    if (!menuView || !menuOpen)
        return false;
    menuCursor[0] = (float)x;
    menuCursor[1] = (float)y;
    // Key 0 with down false stands for a pure move, carrying only the position.
    menuView->input(x, y, false, 0);
    return true;
}
