/*
 * Checks the icon bar in two ways: by calling its free functions for sizes, button order, first
 * look and drop rules with plain values, and by docking a real CCrvIconBar in a main window and
 * reading back positions, texts and hidden flags. DockedIconBar supplies the window and answers
 * the bar's hooks from its own fields, so a test sets a field and then makes the bar change mode
 * or load. Settings travel through a MemoryBarProfile, which the last test hands to two FrameBars
 * in turn to act out a restart.
 */
#include "toolbars/bar_profile.h"
#include "toolbars/frame_bars.h"
#include "toolbars/icon_bar.h"

#include <QApplication>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

// Command ids, which are also the keys for Button() and the values handed to openWindow. Some of
// the bar's functions return them as int, with -1 for none, hence the casts in the tests.
constexpr unsigned kAddressBook = 32814, kContacts = 34148, kFields = 34149, kNotes = 34150, kDocuments = 34151,
                   kOpportunities = 32825, kHotlist = 32815, kCalendar = 32816, kEmail = 34605, kJournal = 32817,
                   kExpenses = 32818, kPersonal = 32833;

// An icon bar docked in a main window, at the left (a column) or the top (a row).
struct DockedIconBar {
  // The hooks are set before the bar is docked, sized or given a mode, so those steps already get
  // the test's answers. splitter and personal are read through this at each call and may be
  // changed after construction, while the screen width is a copy. The bar starts with 32 pixel
  // pictures, no titles and mode 0.
  explicit DockedIconBar(Qt::ToolBarArea area = Qt::LeftToolBarArea, int screen = 1280) {
    window.resize(900, 700);
    bar = new CCrvIconBar(&window);
    bar->screenWidth = [screen] { return screen; };
    bar->splitterMode = [this] { return splitter; };
    bar->personalWindowMode = [this] { return personal; };
    window.addToolBar(area, bar);
    bar->SetSizeCode(kSizeExtraLarge);
    bar->SetMode(0);
    window.show();
    QApplication::processEvents();
  }
  QMainWindow window;
  // Created with window as its Qt parent, which deletes it.
  CCrvIconBar* bar = nullptr;
  bool splitter = false;
  bool personal = false;
};

// Without a title a button is the picture plus 16 wide and plus 12 high: 24 gives 40 by 36. A
// title adds 16 to the height, as in 32 + 12 + 16 = 60, except for 16 pixel pictures in a row,
// where it adds 8: 16 + 12 + 8 = 36.
TEST(IconBar, ButtonMetricsBySizeTitlesAndArrangement) {
  struct Case {
    int pixels;
    bool titles, horizontal;
    int width, height;
  } const cases[] = {
      {16, true, false, 44, 44}, {16, true, true, 44, 36}, {16, false, false, 32, 28}, {16, false, true, 32, 28},
      {24, true, false, 64, 52}, {24, false, true, 40, 36}, {32, true, true, 64, 60},   {32, false, false, 48, 44},
  };
  for (const Case& c : cases) {
    const IconButtonMetrics m = IconButtonSize(c.pixels, c.titles, c.horizontal);
    EXPECT_EQ(m.width, c.width) << c.pixels << c.titles << c.horizontal;
    EXPECT_EQ(m.height, c.height) << c.pixels << c.titles << c.horizontal;
  }
  // A row holds ten buttons, seven in split mode, five with the Personal window too.
  struct Row {
    int pixels;
    bool titles, splitter, personal;
    // The width is the number of buttons times the button width plus 10, and the height is the
    // button height plus 4: seven titled buttons of 64 by 60 give 7 * 64 + 10 = 458 by 64. At 40
    // pixels, 490 is 10 * 48 + 10, so a button there is no wider than at 32.
    QSize size;
  } const rows[] = {{32, true, false, false, {650, 64}},
                    {32, true, true, false, {458, 64}},
                    {32, true, true, true, {330, 64}},
                    {16, false, false, false, {330, 32}},
                    {24, true, false, false, {650, 56}},
                    {40, false, false, false, {490, 56}}};
  for (const Row& r : rows) {
    const int width = IconButtonSize(r.pixels, r.titles, true).width;
    EXPECT_EQ(IconBarRowSize(width, r.pixels, r.titles, r.splitter, r.personal), r.size) << r.pixels;
  }
}

// Changes one property at a time and reads the geometry with no event processing in between, so
// each setter has to lay the buttons out again before it returns.
TEST(IconBar, DockedBarTakesTheMetricsOfItsSizeAndTitles) {
  DockedIconBar docked;
  CCrvIconBar& bar = *docked.bar;
  EXPECT_FALSE(bar.IsHorizontal());
  EXPECT_EQ(bar.Metrics().width, 48);
  EXPECT_EQ(bar.Metrics().height, 44);
  bar.SetShowTitle(true);
  EXPECT_EQ(bar.Metrics().height, 60);
  // The column steps by the button height from the margins.
  EXPECT_EQ(bar.Button(kAddressBook)->geometry(), QRect(4, 4, 64, 60));
  EXPECT_EQ(bar.Button(kContacts)->pos(), QPoint(4, 64));
  bar.SetButtonSize(24);
  EXPECT_EQ(bar.Button(kAddressBook)->size(), QSize(64, 52));
  // Eleven buttons, as Personal is hidden outside split mode, plus the space at both ends: 572 +
  // 14 = 586.
  EXPECT_EQ(bar.ContentHeight(), 11 * 52 + 4 + 10);
  // On a narrow screen the column is one fixed height, whatever its buttons need.
  bar.screenWidth = [] { return 640; };
  // ContentHeight asks the screenWidth hook when it is called, so replacing the hook is enough and
  // no new layout is needed.
  EXPECT_EQ(bar.ContentHeight(), 335);
}

// Short titles need both 16 pixel pictures and a row. The test goes from small in a column to
// small in a row to large in a row, and only the middle step shortens them.
TEST(IconBar, SmallTitlesShortenInARow) {
  DockedIconBar docked;
  CCrvIconBar& bar = *docked.bar;
  bar.SetShowTitle(true);
  bar.SetButtonSize(16);
  EXPECT_EQ(bar.Button(kAddressBook)->text(), "Address Book");
  EXPECT_EQ(bar.Button(kAddressBook)->TitleLines(), 2);
  EXPECT_EQ(bar.Metrics().height, 44);
  docked.window.addToolBar(Qt::TopToolBarArea, &bar);
  // Docking at the top turns the column into a row; the events let the main window's layout settle
  // before positions are read.
  QApplication::processEvents();
  EXPECT_TRUE(bar.IsHorizontal());
  EXPECT_EQ(bar.Button(kAddressBook)->text(), "Addr...");
  EXPECT_EQ(bar.Button(kPersonal)->text(), "Pers...");
  // This is a separate short word, not the start of "User-Defined Fields", so it carries no dots.
  EXPECT_EQ(bar.Button(kFields)->text(), "Fields");
  EXPECT_EQ(bar.Button(kAddressBook)->TitleLines(), 1);
  EXPECT_EQ(bar.Metrics().height, 36);
  EXPECT_EQ(bar.Button(kContacts)->pos(), QPoint(4 + 44, 2)) << "a row steps by the button width";
  // At the larger sizes the titles are the full words in either arrangement.
  bar.SetButtonSize(32);
  EXPECT_EQ(bar.Button(kAddressBook)->text(), "Address Book");
  EXPECT_EQ(bar.Button(kFields)->text(), "User-Defined Fields");
}

// SetCurrentButton returns the id that was current before, or -1 if there was none, and unmarks
// that button: choosing Notes gives -1, then choosing Calendar gives Notes.
TEST(IconBar, OneCurrentButtonAtMost) {
  DockedIconBar docked;
  CCrvIconBar& bar = *docked.bar;
  EXPECT_EQ(bar.SetCurrentButton(kNotes), -1);
  EXPECT_TRUE(bar.Button(kNotes)->IsCurrent());
  EXPECT_EQ(bar.SetCurrentButton(kCalendar), static_cast<int>(kNotes));
  EXPECT_FALSE(bar.Button(kNotes)->IsCurrent());
  EXPECT_TRUE(bar.Button(kCalendar)->IsCurrent());
  // Related Entries has no button: none is current, and the previous id comes back.
  EXPECT_EQ(bar.SetCurrentButton(static_cast<int>(kRelatedEntriesCommand)), static_cast<int>(kCalendar));
  for (const IconButtonDefinition& definition : IconBarButtons()) EXPECT_FALSE(bar.Button(definition.command)->IsCurrent());
  EXPECT_EQ(IconBarCommandOfKind(0), static_cast<int>(kAddressBook));
  EXPECT_EQ(IconBarCommandOfKind(8), static_cast<int>(kExpenses));
  EXPECT_EQ(IconBarCommandOfKind(12), -1);
}

// The buttons that stay move up by one step, but the one that leaves goes to exactly -step. With a
// step of 44, Contacts goes from 48 to 4 and Fields from 92 to 48, while Address Book goes to -44.
// Moving it by one step as well would put it at -40 and leave its lowest 4 pixels in view.
TEST(IconBar, ScrollingMovesTheColumnByOneButton) {
  DockedIconBar docked;
  CCrvIconBar& bar = *docked.bar;
  const int step = bar.Metrics().height;
  bar.Scroll(kIconScrollDown);
  EXPECT_EQ(bar.Button(kAddressBook)->y(), -step) << "the first button leaves above the bar";
  EXPECT_EQ(bar.Button(kContacts)->y(), 4) << "the second takes the top margin";
  EXPECT_EQ(bar.Button(kFields)->y(), 4 + step);
  EXPECT_FALSE(bar.ScrollArrow(kIconScrollUp)->isHidden());
  bar.Scroll(kIconScrollUp);
  EXPECT_EQ(bar.Button(kAddressBook)->y(), 4);
  EXPECT_EQ(bar.Button(kContacts)->y(), 4 + step);
  EXPECT_EQ(bar.Button(kFields)->y(), 4 + 2 * step);
  EXPECT_TRUE(bar.ScrollArrow(kIconScrollUp)->isHidden());
}

// The untitled column needs 11 * 44 + 14 = 498 pixels, which fits a frame 700 high but not one of
// 250.
TEST(IconBar, DownArrowShowsOnlyWhenTheColumnIsCutOff) {
  DockedIconBar docked;
  CCrvIconBar& bar = *docked.bar;
  EXPECT_TRUE(bar.ScrollArrow(kIconScrollDown)->isHidden()) << "a tall frame shows every button";
  docked.window.resize(900, 250);
  QApplication::processEvents();
  EXPECT_FALSE(bar.ScrollArrow(kIconScrollDown)->isHidden());
  EXPECT_TRUE(bar.ScrollArrow(kIconScrollDown)->isEnabled());
}

// Split mode drops Contacts, Fields, Notes and Documents. With the Personal window too, Journal
// and Expenses also go and Personal closes the column. The lists need not name every button.
TEST(IconBar, SplitModeLeavesOutThePaneWindows) {
  struct Case {
    bool splitter, personal;
    std::vector<unsigned> hidden, shown;
    unsigned last;
  } const cases[] = {
      {false, false, {kPersonal}, {kContacts, kFields, kNotes, kDocuments, kJournal, kExpenses}, kExpenses},
      {true, false, {kContacts, kFields, kNotes, kDocuments, kPersonal}, {kJournal, kExpenses, kEmail}, kExpenses},
      {true, true, {kContacts, kFields, kNotes, kDocuments, kJournal, kExpenses}, {kPersonal, kHotlist}, kPersonal},
  };
  for (const Case& c : cases) {
    DockedIconBar docked;
    docked.splitter = c.splitter;
    docked.personal = c.personal;
    CCrvIconBar& bar = *docked.bar;
    // The flags are set before this call because the constructor has already laid out mode 0 with
    // both of them false.
    EXPECT_EQ(bar.SetMode(c.splitter ? 1 : 0), 0);
    for (unsigned command : c.hidden) EXPECT_TRUE(bar.Button(command)->isHidden()) << command;
    for (unsigned command : c.shown) EXPECT_FALSE(bar.Button(command)->isHidden()) << command;
    // The last button of the mode's column follows the one before it.
    const auto order = IconBarLayoutOrder(c.splitter, c.personal);
    EXPECT_EQ(order.back(), c.last);
    // The factor is size() and not size() - 1, because the button in the first place is not an
    // entry of the order. Outside split mode eleven buttons show and the order has ten entries: 4
    // + 10 * 44 = 444.
    EXPECT_EQ(bar.Button(c.last)->y(), 4 + static_cast<int>(order.size()) * bar.Metrics().height);
    // Refresh shows the buttons again and puts the mode back.
    bar.Refresh();
    for (unsigned command : c.hidden) EXPECT_TRUE(bar.Button(command)->isHidden()) << command;
  }
}

TEST(IconBar, DroppedRowsAreTakenByRightsAndSource) {
  IconDropFacts email;
  email.sourceKind = 10;
  // Both bits are set in each word: 0x1 lets the user open the window, and 0x2 lets them add to
  // it. The refusals below therefore come from the source and not from missing rights.
  email.addressBook = email.fields = email.fieldValues = email.notes = email.documents = email.opportunities = 0x3;
  for (unsigned command : {kNotes, kFields, kOpportunities, kCalendar})
    EXPECT_FALSE(IconButtonAcceptsDrop(command, email)) << command;
  EXPECT_TRUE(IconButtonAcceptsDrop(kHotlist, email));
  EXPECT_TRUE(IconButtonAcceptsDrop(kAddressBook, email));
  EXPECT_FALSE(IconButtonAcceptsDrop(kJournal, email));
  EXPECT_FALSE(IconButtonAcceptsDrop(kPersonal, email));

  // Rows for one button mostly differ in a single fact, which then decides. Notes needs the right
  // to add, Contacts from E-mail needs the Related Entries tab, Documents from E-mail also needs
  // items in the address book, and E-mail needs an open mail store. Calendar and Hotlist accept
  // with no rights at all.
  struct Case {
    unsigned command;
    int source;
    unsigned rights;  // every word
    bool hasItems, relatedTab, mailOpen;
    bool accepted;
  } const cases[] = {
      {kNotes, 1, 0x3, false, false, false, true},
      {kNotes, 1, 0x1, false, false, false, false},  // may open the window but not add to it
      {kContacts, 11, 0x3, false, false, false, false},
      {kContacts, 1, 0x3, false, false, false, true},
      {kContacts, 10, 0x3, true, true, false, true},
      {kContacts, 10, 0x3, true, false, false, false},
      {kDocuments, 10, 0x3, true, true, false, true},
      {kDocuments, 10, 0x3, false, true, false, false},
      {kEmail, 1, 0, false, false, true, true},
      {kEmail, 1, 0, false, false, false, false},
      {kEmail, 3, 0x3, false, false, true, false},
      {kCalendar, 2, 0, false, false, false, true},
      {kHotlist, -1, 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    IconDropFacts f;
    f.sourceKind = c.source;
    f.addressBook = f.fields = f.fieldValues = f.notes = f.documents = f.opportunities = c.rights;
    f.addressBookHasItems = c.hasItems;
    f.relatedEntriesTab = c.relatedTab;
    f.mailStoreOpen = c.mailOpen;
    EXPECT_EQ(IconButtonAcceptsDrop(c.command, f), c.accepted) << c.command << " from " << c.source;
  }
}

TEST(IconBar, ButtonsAnswerTheDragMessagesAndOpenTheirWindows) {
  DockedIconBar docked;
  CCrvIconBar& bar = *docked.bar;
  std::vector<unsigned> opened;
  int handedOn = 0;
  bar.openWindow = [&](unsigned command) { opened.push_back(command); };
  bar.passDropOn = [&] { ++handedOn; };
  // The window argument is ignored: each query sees an E-mail source, which Notes refuses and
  // Hotlist takes.
  bar.dropFacts = [](HWND) {
    IconDropFacts f;
    f.sourceKind = 10;
    return f;
  };
  EXPECT_EQ(SendMessage(HWND(bar.Button(kNotes)), WM_DRAG_QUERY_DROP, 0, 0), 0);
  EXPECT_EQ(SendMessage(HWND(bar.Button(kHotlist)), WM_DRAG_QUERY_DROP, 0, 0), 1);
  EXPECT_EQ(SendMessage(HWND(bar.Button(kHotlist)), WM_DRAG_DROP, 0, 0), 1);
  EXPECT_EQ(handedOn, 1);
  bar.Button(kCalendar)->click();
  // Hotlist is listed once although it was both queried and dropped on, so the query opened
  // nothing.
  EXPECT_EQ(opened, (std::vector<unsigned>{kHotlist, kCalendar}));
}

TEST(IconBar, ShowTitleIsStoredAndOnlyTheExactWordTurnsItOn) {
  struct Case {
    const char* stored;
    bool titles;
  } const cases[] = {{"Yes", true}, {"yes", false}, {"No", false}, {"", false}};
  for (const Case& c : cases) {
    MemoryBarProfile profile;
    profile.WriteInt("Toolbars-Summary", "Bars", 1);
    // 154 is the icon bar's id, which ties the section Toolbars-Bar0 to this bar.
    profile.WriteInt("Toolbars-Bar0", "BarID", 154);
    profile.WriteString("Toolbars-Bar0", "Show Title", c.stored);
    DockedIconBar docked;
    // Starting from the opposite value means that a load which left the flag alone would fail.
    docked.bar->SetShowTitle(!c.titles);
    docked.bar->LoadSettings(profile, "Toolbars");
    EXPECT_EQ(docked.bar->IsShowTitle(), c.titles) << c.stored;
    docked.bar->SaveSettings(profile, "Toolbars");
    // Saving writes the flag and not the text that was read, so "yes" and the empty string both
    // become "No".
    EXPECT_EQ(profile.GetString("Toolbars-Bar0", "Show Title", ""), c.titles ? "Yes" : "No");
    CToolbarInfo info;
    docked.bar->GetInfo(info);
    EXPECT_EQ(info.showTitle, c.titles ? 1 : 0);
  }
}

// Outside split mode 640 gives 24 pixels without titles, 800 adds the titles and 1024 goes up to
// 32 pixels. Split mode gives 32 with titles even at 640.
TEST(IconBar, FirstStartLookFollowsTheScreenAndSplitMode) {
  struct Case {
    bool splitter;
    int screen, pixels;
    bool titles;
  } const cases[] = {{false, 640, 24, false}, {false, 800, 24, true}, {false, 1024, 32, true},
                     {true, 640, 32, true}};
  for (const Case& c : cases) {
    const IconBarLook look = IconBarFirstLook(c.splitter, c.screen);
    EXPECT_EQ(look.pixels, c.pixels) << c.screen;
    EXPECT_EQ(look.titles, c.titles) << c.screen;
    DockedIconBar docked(Qt::LeftToolBarArea, c.screen);
    docked.splitter = c.splitter;
    // With nothing stored, loading falls back on the first look, which has to replace the size and
    // title setting left by the constructor.
    docked.bar->LoadSettings(MemoryBarProfile(), "Toolbars");
    EXPECT_EQ(docked.bar->ButtonPixels(), c.pixels) << c.screen;
    EXPECT_EQ(docked.bar->IsShowTitle(), c.titles) << c.screen;
  }
}

// The inner block destroys the first window and its bars before the second pair is built, so only
// the profile can carry the dock area and the title setting across.
TEST(IconBar, FrameDocksItAtTheLeftAndItsPlaceSurvivesARestart) {
  MemoryBarProfile profile;
  {
    QMainWindow window;
    window.resize(900, 700);
    FrameBars bars(window);
    ASSERT_TRUE(bars.CreateToolbars(profile, "Toolbars"));
    bars.LoadToolbarState(profile, "Toolbars");
    window.show();
    QApplication::processEvents();
    ASSERT_NE(bars.IconBar(), nullptr);
    EXPECT_EQ(bars.FindBar(154), bars.IconBar());
    EXPECT_EQ(window.toolBarArea(bars.IconBar()), Qt::LeftToolBarArea);
    EXPECT_EQ(bars.IconBar()->GetName(), "Icon Bar");
    window.addToolBar(Qt::BottomToolBarArea, bars.IconBar());
    bars.IconBar()->SetShowTitle(false);
    bars.SaveToolbarState(profile, "Toolbars");
  }
  QMainWindow window;
  window.resize(900, 700);
  FrameBars bars(window);
  ASSERT_TRUE(bars.CreateToolbars(profile, "Toolbars"));
  bars.LoadToolbarState(profile, "Toolbars");
  EXPECT_EQ(window.toolBarArea(bars.IconBar()), Qt::BottomToolBarArea);
  EXPECT_FALSE(bars.IconBar()->IsShowTitle());
  // isHidden tells whether the bar itself was hidden, so it can be checked although this second
  // window is never shown.
  EXPECT_FALSE(bars.IconBar()->isHidden());
}

}  // namespace
