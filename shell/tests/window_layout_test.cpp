// The window layout: the placement texts and their sign rules, and the layout of
// a running program saved, restored and reset on its MDI client.

#include "shell/tests/shell_fixture.h"

#include "addressbook/windows/personal_window.h"
#include "addressbook/windows/split_window.h"
#include "core/registry_access.h"
#include "data/file_table.h"
#include "framework/list_window.h"
#include "framework/tab_window.h"
#include "framework/window_table.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/menus.h"
#include "platform/ui/window_messages.h"
#include "shell/favorite_workspaces.h"
#include "shell/list_settings.h"
#include "shell/window_layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Placement texts are first parsed and composed from tables of cases. The other tests arrange real
// MDI windows, save them by a command, a direct call or the program's exit, and then compare
// window geometry and stored texts after a restart, restore or reset. The fixtures build on one
// another: start in a folder, then split panes, then workspace dialogs. WholeLayoutSaved is shared
// by the process: SaveWindowStates sets it, and tests that go on with the run clear it so that
// later closings count as single saves.
constexpr std::int32_t U = kPlacementUnset;

// ---- Placement texts -------------------------------------------------------------------

struct ParseCase {
  const char* name;
  const char* text;
  // The numbers in a text run state, left, top, bottom, right, with bottom before right:
  // 10,20,220,310 is a window at 10,20 that is 300 wide and 200 high. The last number is the form,
  // 1 in current texts and 0 when an older text lacks it.
  PlacementText expected;
};

// A bad or empty field becomes 0 without shifting those behind it: in "5,x,20,,310,0,0,1" the 20
// and the 310 still land in their own places.
const ParseCase kParseCases[] = {
    {"every field", "5,10,20,220,310,4,6,1", {5, 10, 20, 220, 310, 4, 6, 1}},
    {"closed window", "-2,10,20,220,310,0,0,1", {-2, 10, 20, 220, 310, 0, 0, 1}},
    {"unset rectangle", "3,-2147483648,-2147483648,-2147483648,-2147483648,0,0,1", {3, U, U, U, U, 0, 0, 1}},
    {"older form without the last fields", "5,10,20,220,310", {5, 10, 20, 220, 310, 0, 0, 0}},
    {"nothing stored", "", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"a field that is no number", "5,x,20,,310,0,0,1", {5, 0, 20, 0, 310, 0, 0, 1}},
};

class PlacementTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PlacementTextParse, ReadsEachFieldAndMissingOnesAsZero) {
  const ParseCase& c = GetParam();
  // The case name goes into the message because the generated test name carries just an index.
  EXPECT_EQ(ParsePlacementText(c.text), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Texts, PlacementTextParse, ::testing::ValuesIn(kParseCases));

// One save of one window: what is stored before, what the window looks like now, and the text that
// must be stored after. A whole save covers the layout at one moment; a single save belongs to one
// window closing during the run.
struct ComposeCase {
  const char* name;
  bool wholeSave;
  bool open;
  std::int32_t state;  // of an open window
  const char* stored;
  const char* expected;
};

// The open window stands at 10,20 with 300 x 200 pixels.
const ComposeCase kComposeCases[] = {
    {"whole save of a shown window", true, true, 5, "-5,1,2,3,4,0,0,1", "5,10,20,220,310,0,0,1"},
    {"whole save marks a closed window's text closed", true, false, 0, "5,1,2,3,4,0,0,1", "-5,1,2,3,4,0,0,1"},
    {"whole save leaves a text already closed", true, false, 0, "-3,1,2,3,4,0,0,1", "-3,1,2,3,4,0,0,1"},
    {"whole save of a window never open", true, false, 0, "",
     "0,-2147483648,-2147483648,-2147483648,-2147483648,0,0,1"},
    {"maximised keeps its normal rectangle", true, true, 3, "5,1,2,3,4,0,0,1", "3,1,2,3,4,0,0,1"},
    {"minimised keeps the rest of an older text", true, true, 2, "5,1,2,3,4", "2,1,2,3,4"},
    {"maximised with nothing stored has no rectangle", true, true, 3, "",
     "3,-2147483648,-2147483648,-2147483648,-2147483648,0,0,1"},
    {"single save keeps a positive sign", false, true, 5, "5,1,2,3,4,0,0,1", "5,10,20,220,310,0,0,1"},
    {"single save keeps a negative sign", false, true, 5, "-5,1,2,3,4,0,0,1", "-5,10,20,220,310,0,0,1"},
    {"single save of a window new since the whole save", false, true, 5, "0,1,2,3,4,0,0,1",
     "-5,10,20,220,310,0,0,1"},
    {"single save with nothing stored", false, true, 5, "", "-5,10,20,220,310,0,0,1"},
    {"single save of a minimised window is closed", false, true, 2, "5,1,2,3,4,0,0,1", "-2,1,2,3,4,0,0,1"},
    {"single save of a maximised window is closed", false, true, 3, "5,1,2,3,4,0,0,1", "-3,1,2,3,4,0,0,1"},
};

// Combines the shell fixture with a parameter, which takes WithParamInterface because the fixture
// already brings its own test base.
class PlacementTextCompose : public ShellFixture, public ::testing::WithParamInterface<ComposeCase> {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // These cases start no program, so the text store is opened here; 0 means success.
    ASSERT_EQ(OpenTextStore(), 0);
  }
};

// The sign tells whether the window is open in the layout. With "-5,1,2,3,4,0,0,1" stored and the
// window shown normally, a whole save gives "5,10,20,220,310,0,0,1", while a single save keeps the
// minus and updates the rectangle. A single save with 0 or nothing stored gives a minus. Minimised
// and maximised windows keep the stored rectangle, and a single save of one gets a minus whatever
// was stored.
TEST_P(PlacementTextCompose, FollowsTheSignRules) {
  const ComposeCase& c = GetParam();
  // The rectangle is filled in for closed windows too, so those cases also prove that it is
  // ignored when open is false.
  PlacementText now{c.state, 10, 20, 220, 310, 0, 0, 1};
  EXPECT_EQ(ComposeKindPlacement(c.stored, now, c.open, c.wholeSave), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Saves, PlacementTextCompose, ::testing::ValuesIn(kComposeCases));

// ---- The layout of a running program ---------------------------------------------------

class WindowLayoutTest : public FolderShellFixture {
 protected:
  std::string Folder() { return FolderPath("folder"); }

  // Started in the folder with every window in a frame of its own and none open.
  CMainFrame* StartInFolder() {
    CMainFrame* frame = Start("/P:" + Folder());
    if (!frame) return nullptr;
    // The modes are set on the running program, and whatever the start opened is then closed, so
    // that windows the test opens follow these modes and not the ones in force during the start.
    app_->SetSplitterMode(0);
    app_->SetTabWindowMode(0);
    app_->SetPersonalWindowMode(0);
    frame->CloseAllDataWindows(0);
    Pump();
    // Messages from the start are dropped so that a test counts the boxes it causes itself.
    boxes_.clear();
    return frame;
  }

  // Ends the program as a user would and starts it again on the same folder. Frame and window
  // pointers taken earlier are dead afterwards, so callers fetch them again through app_, which
  // they must test because the start can fail.
  void Restart() {
    // The close message goes first, while the windows whose layout is to be saved still exist. The
    // application object is destroyed after ExitInstance, and the pumps let queued work of the old
    // instance finish before the new one starts.
    app_->Frame()->SendMessage(WM_CLOSE);
    Pump();
    app_->ExitInstance();
    app_.reset();
    Pump();
    // The data files are process-wide rather than part of app_, so they are closed here for the
    // new instance to open them afresh.
    CloseAllDataFiles();
    Start("/P:" + Folder());
    if (app_ && app_->Frame()) app_->Frame()->show();
  }

  // Null when no window of that class is open, which the tests use as their sign of a closed
  // window.
  static QMdiSubWindow* Child(CMainFrame* frame, DataFrameClass c) {
    return qobject_cast<QMdiSubWindow*>(frame->DataFrame(c));
  }

  // Reads a placement text by the number of the text that names its registry value: 909 is the
  // Address Book, 911 the categories and 912 the Notes. A missing value reads as an empty string.
  // The limit of 79 in a zeroed buffer of 80 keeps the text terminated.
  static std::string Stored(int valueText) {
    char text[80] = {};
    const std::string settings = GetText(906);
    ReadRegistryString(kUserScope, settings.c_str(), GetText(valueText), "", text, 79);
    return text;
  }

  static int Windows(CMainFrame* frame) { return static_cast<int>(frame->MdiClient()->subWindowList().size()); }
};

TEST_F(WindowLayoutTest, ArrangedWindowsComeBackAfterARestart) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  frame->OpenUserFieldsWindow();
  QMdiSubWindow* notes = Child(frame, DataFrameClass::kNotes);
  QMdiSubWindow* categories = Child(frame, DataFrameClass::kCategory);
  ASSERT_TRUE(notes && categories);
  // Position and size differ in every number from the other window's, so placements swapped
  // between the two would show.
  notes->setGeometry(30, 40, 320, 210);
  categories->setGeometry(60, 15, 280, 190);
  frame->MdiClient()->setActiveSubWindow(notes);

  Restart();
  frame = app_ ? app_->Frame() : nullptr;
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_EQ(Windows(frame), 3);
  notes = Child(frame, DataFrameClass::kNotes);
  categories = Child(frame, DataFrameClass::kCategory);
  ASSERT_TRUE(notes && categories);
  EXPECT_EQ(notes->geometry(), QRect(30, 40, 320, 210));
  EXPECT_EQ(categories->geometry(), QRect(60, 15, 280, 190));
}

// Regression: a window opened and placed during the run, behind a maximised one at
// the exit, came back filling the client instead of where the user put it.
TEST_F(WindowLayoutTest, AWindowBehindAMaximisedOneKeepsItsPlace) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  QMdiSubWindow* notes = Child(frame, DataFrameClass::kNotes);
  QMdiSubWindow* addressBook = Child(frame, DataFrameClass::kClient);
  ASSERT_TRUE(notes && addressBook);
  // The normal rectangle is set before the other window is maximised, because that rectangle is
  // what has to survive the exit.
  notes->setGeometry(30, 40, 320, 210);
  frame->MdiClient()->setActiveSubWindow(addressBook);
  addressBook->showMaximized();

  Restart();
  frame = app_ ? app_->Frame() : nullptr;
  ASSERT_NE(frame, nullptr) << BoxTexts();
  notes = Child(frame, DataFrameClass::kNotes);
  addressBook = Child(frame, DataFrameClass::kClient);
  ASSERT_TRUE(notes && addressBook);
  EXPECT_TRUE(addressBook->isMaximized());
  // 912 is the Notes text. It carries the maximised state although the Address Book was the window
  // maximised, so the geometry check below shows that its own rectangle was kept beside that
  // state.
  EXPECT_EQ(ParsePlacementText(Stored(912)).show, 3);
  EXPECT_EQ(notes->geometry(), QRect(30, 40, 320, 210));
}

TEST_F(WindowLayoutTest, RestoreCommandPutsOpenWindowsBackAndClosesTheOthers) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  QMdiSubWindow* notes = Child(frame, DataFrameClass::kNotes);
  ASSERT_NE(notes, nullptr);
  notes->setGeometry(25, 35, 300, 200);
  frame->SaveWindowStates();
  // The run goes on after this save, so the mark of a finished whole save is taken back.
  WholeLayoutSaved = 0;

  // Now the layout differs from the saved one in two ways, a moved window and an extra one, and
  // the restore command has to undo both.
  notes->setGeometry(0, 0, 100, 90);
  frame->OpenUserFieldsWindow();
  frame->SendMessage(WM_COMMAND, 10210);
  Pump();
  // The pointer from before the command is still used: an open window is moved back in place, not
  // closed and opened again.
  EXPECT_EQ(notes->geometry(), QRect(25, 35, 300, 200));
  EXPECT_EQ(Child(frame, DataFrameClass::kCategory), nullptr) << "not open when the layout was saved";
}

TEST_F(WindowLayoutTest, ClosingAWindowDuringTheRunKeepsTheSignOfItsWholeSave) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  frame->OpenUserFieldsWindow();
  frame->SaveWindowStates();
  ASSERT_EQ(WholeLayoutSaved, 1);
  // Without this the closings below would still count as part of the whole save instead of as
  // windows closed during the run.
  WholeLayoutSaved = 0;

  QMdiSubWindow* notes = Child(frame, DataFrameClass::kNotes);
  notes->setGeometry(5, 6, 250, 180);
  notes->close();
  Pump();
  const PlacementText closed = ParsePlacementText(Stored(912));
  EXPECT_EQ(closed.show, 5) << "shown normally: reopened at the next start";
  // Stored right and bottom edges lie one past the window, while this QRect constructor takes the
  // last pixel inside. Left 5 and width 250 are stored as right edge 255, hence 254 here.
  EXPECT_EQ(QRect(QPoint(closed.left, closed.top), QPoint(closed.right - 1, closed.bottom - 1)), QRect(5, 6, 250, 180));
  EXPECT_EQ(closed.form, 1);

  QMdiSubWindow* categories = Child(frame, DataFrameClass::kCategory);
  ASSERT_NE(categories, nullptr);
  categories->showMinimized();
  categories->close();
  Pump();
  // The whole save had this window open, yet closing it minimised stores a minus: a window put
  // away as an icon is not reopened.
  EXPECT_EQ(Stored(911).substr(0, 3), "-2,") << Stored(911);
}

// Fault guarded: an instance started for an automation client wrote its hidden
// windows' sizes, panes of nothing among them, and the user's next start showed the
// Notes pane alone.
TEST_F(WindowLayoutTest, AnInstanceStartedForAutomationWritesNoLayout) {
  CMainFrame* frame = Start("/P:" + Folder());
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  app_->SetSplitterMode(1);
  AppProfile& profile = app_->Profile();
  const std::string settings = GetText(906);
  // The automation pass comes first and the user's pass second. The second is the control: the
  // same steps must write all three values, or the first pass would prove nothing.
  for (const int owned : {0, 1}) {
    SCOPED_TRACE(owned ? "the user's instance" : "an automation client's instance");
    frame->OpenAddressBookWindow();
    Pump();
    ASSERT_NE(frame->DataFrame(DataFrameClass::kSplit), nullptr);
    // Both entries go to -1 and the placement value is removed, so anything found after the
    // closing was written by it.
    profile.WriteInt("Split Window", kSplitHeightEntry, -1);
    profile.WriteInt("Split Window", kSplitWidthEntry, -1);
    WriteRegistryString(kUserScope, settings.c_str(), GetText(908), nullptr);

    LayoutBelongsToUser = owned;
    frame->CloseAllDataWindows(1);
    Pump();
    // The flag is process-wide, so it goes back to the user's setting before anything can fail or
    // another test runs.
    LayoutBelongsToUser = 1;
    WholeLayoutSaved = 0;
    // Comparing two truth values checks both directions at once: a height above 0 is there exactly
    // when the layout belongs to the user.
    EXPECT_EQ(profile.GetInt("Split Window", kSplitHeightEntry, -1) > 0, owned == 1);
    EXPECT_EQ(profile.GetInt("Split Window", kSplitWidthEntry, -1) > 0, owned == 1);
    EXPECT_EQ(Stored(908).empty(), owned == 0) << Stored(908);
  }
}

TEST_F(WindowLayoutTest, ResetLeavesTheAddressBookFillingTheClientAndForgetsThePlacements) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  frame->OpenUserFieldsWindow();
  frame->SaveWindowStates();
  WholeLayoutSaved = 0;
  // Makes sure that there is a placement to forget, as the empty texts at the end would otherwise
  // prove nothing.
  ASSERT_FALSE(Stored(912).empty());

  // The command asks first. Cancel must leave both the open windows and the stored texts as they
  // are.
  answer_ = [](const MessageBoxRequest&) { return IDCANCEL; };
  frame->SendMessage(WM_COMMAND, 10225);
  Pump();
  EXPECT_EQ(Windows(frame), 3) << "cancelled: nothing changes";
  EXPECT_FALSE(Stored(912).empty());

  // Without an answer function the fixture's default reply applies, and with it the reset goes
  // ahead.
  answer_ = nullptr;
  frame->SendMessage(WM_COMMAND, 10225);
  Pump();
  ASSERT_EQ(Windows(frame), 1);
  QMdiSubWindow* addressBook = Child(frame, DataFrameClass::kClient);
  ASSERT_NE(addressBook, nullptr);
  // The Address Book gets the client's size as an ordinary rectangle at 0,0.
  EXPECT_EQ(addressBook->geometry(), QRect(QPoint(0, 0), frame->MdiClient()->viewport()->size()));
  for (const int value : {909, 911, 912, 918, 919}) EXPECT_EQ(Stored(value), "") << value;
}

TEST_F(WindowLayoutTest, SaveAndCloseAllStoresTheLayoutAndClosesEveryWindow) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  frame->SendMessage(WM_COMMAND, 10293);
  Pump();
  EXPECT_EQ(Windows(frame), 0);
  // The command ends its own whole save, since the program runs on and windows closed later must
  // save themselves again.
  EXPECT_EQ(WholeLayoutSaved, 0);
  // A plus although the window is closed by now: the layout is taken before the windows close, and
  // closing them does not turn the sign.
  EXPECT_EQ(Stored(912).substr(0, 2), "5,");
}

TEST_F(WindowLayoutTest, TheFirstStoresValuesAreStillRead) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  // The first store kept the open mark in the program key and wrote 1 for shown.
  const std::string settings = GetText(906);
  // The current place of the open mark is emptied, so it can be found just in the program key,
  // which the null subkey below stands for.
  WriteRegistryString(kUserScope, settings.c_str(), GetText(918), nullptr);
  WriteRegistryDword(kUserScope, nullptr, GetText(918), 1);
  // Left 12, top 14, bottom 214 and right 314 make a window 302 wide and 200 high. The state 1 has
  // to be read as shown normally.
  WriteRegistryString(kUserScope, settings.c_str(), GetText(912), "1,12,14,214,314,1,1,1");
  WriteRegistryString(kUserScope, settings.c_str(), GetText(909), "1,0,0,300,400,1,1,1");
  frame->OpenStartupWindows();
  Pump();
  QMdiSubWindow* notes = Child(frame, DataFrameClass::kNotes);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->geometry(), QRect(12, 14, 302, 200));
  ASSERT_NE(Child(frame, DataFrameClass::kClient), nullptr);
  EXPECT_EQ(Child(frame, DataFrameClass::kClient)->geometry(), QRect(0, 0, 400, 300));
}

// ---- The split and Personal windows in a layout ----------------------------------------

class SplitLayoutTest : public WindowLayoutTest {
 protected:
  // Started in the folder in the split window mode, the Personal window holding the
  // Journal and Income/Expense, and no window open.
  CMainFrame* StartSplit() {
    CMainFrame* frame = Start("/P:" + Folder());
    if (!frame) return nullptr;
    app_->SetSplitterMode(1);
    app_->SetPersonalWindowMode(1);
    frame->CloseAllDataWindows(0);
    Pump();
    boxes_.clear();
    frame->show();
    return frame;
  }

  // Null when no split window is open, like Child above.
  static CCrvSplitWnd* Split(CMainFrame* frame) {
    return dynamic_cast<CCrvSplitWnd*>(frame->DataFrame(DataFrameClass::kSplit));
  }
  static CPersonalTabWindowWnd* Personal(CMainFrame* frame) {
    return dynamic_cast<CPersonalTabWindowWnd*>(frame->DataFrame(DataFrameClass::kPersonalTabWindow));
  }
  // -1 covers both a window without tabs and tabs without an active page, so it never equals a
  // real index.
  static int RightTab(CCrvSplitWnd* split) {
    int index = -1;
    return split->RightTabs() && split->RightTabs()->GetActivePage(&index) ? index : -1;
  }

  // What a drag of the two splitter bars leaves.
  static void DragPanes(CCrvSplitWnd* split, int height, int width) {
    auto* upper = qobject_cast<QSplitter*>(split->widget());
    ASSERT_NE(upper, nullptr);
    auto* lower = qobject_cast<QSplitter*>(upper->widget(1));
    ASSERT_NE(lower, nullptr);
    // The outer splitter stacks the upper pane over an inner splitter that holds the two columns.
    // Sizes are read first because the new ones must keep the same total: rows of 200 and 230
    // dragged to 150 become 150 and 280. With another total QSplitter would spread the difference
    // and the pane would miss its exact pixel.
    const QList<int> rows = upper->sizes(), columns = lower->sizes();
    upper->setSizes({height, rows[0] + rows[1] - height});
    lower->setSizes({width, columns[0] + columns[1] - width});
  }

  // The split window at a size of its own with dragged panes and the User-Defined
  // Fields tab, and the Personal window on its Income/Expense tab.
  void Arrange(CMainFrame* frame, const QRect& splitPlace, int height, int width) {
    frame->OpenAddressBookWindow();
    frame->OpenJournalWindow();
    Pump();
    CCrvSplitWnd* split = Split(frame);
    CPersonalTabWindowWnd* personal = Personal(frame);
    ASSERT_TRUE(split && personal) << BoxTexts();
    // The size comes before the drag, since resizing the window afterwards would share the change
    // out among the panes.
    split->setGeometry(splitPlace);
    Pump();
    DragPanes(split, height, width);
    // A pane's minimum size could have stopped the drag short, so the starting point is checked
    // before anything is saved from it.
    ASSERT_EQ(split->UpperPaneHeight(), height);
    ASSERT_EQ(split->LeftColumnWidth(), width);
    split->SelectKindTab(kKindUserFields);
    personal->setGeometry(90, 70, 360, 240);
    personal->SelectTab(kPersonalSelectExpenses);
    Pump();
  }
};

TEST_F(SplitLayoutTest, PanesAndTabsComeBackAfterARestartAndGoWithAReset) {
  CMainFrame* frame = StartSplit();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  const QRect splitPlace(10, 20, 640, 480);
  Arrange(frame, splitPlace, 150, 190);
  // User-Defined Fields is tab 1, which differs from the 0 that a reset gives, so a restored tab
  // cannot be mistaken for the default.
  ASSERT_EQ(RightTab(Split(frame)), 1);

  // split and personal are fetched again below; the windows that Arrange placed belong to the old
  // instance.
  Restart();
  frame = app_ ? app_->Frame() : nullptr;
  ASSERT_NE(frame, nullptr) << BoxTexts();
  Pump();
  CCrvSplitWnd* split = Split(frame);
  CPersonalTabWindowWnd* personal = Personal(frame);
  ASSERT_TRUE(split && personal) << "both were open at the exit";
  EXPECT_EQ(split->geometry(), splitPlace);
  EXPECT_EQ(split->UpperPaneHeight(), 150);
  EXPECT_EQ(split->LeftColumnWidth(), 190);
  EXPECT_EQ(RightTab(split), 1);
  EXPECT_EQ(personal->geometry(), QRect(90, 70, 360, 240));
  EXPECT_EQ(personal->GetActiveTabKind(), kPersonalExpensesKind);

  frame->SendMessage(WM_COMMAND, 10225);
  Pump();
  split = Split(frame);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(Personal(frame), nullptr) << "the main list window alone stays open";
  EXPECT_EQ(split->geometry(), QRect(QPoint(0, 0), frame->MdiClient()->viewport()->size()));
  QWidget* client = split->widget();
  // The default panes are half the height and a third of the width. Three pixels of tolerance
  // allow for the splitter bar and for rounding.
  EXPECT_NEAR(split->UpperPaneHeight(), client->height() / 2, 3);
  EXPECT_NEAR(split->LeftColumnWidth(), client->width() / 3, 3);
  EXPECT_EQ(RightTab(split), 0);
  // Regression: the reset's first tab took the active view from the list.
  EXPECT_EQ(split->GetActiveView(), split->FindChildView("CClientView"));
  // The reset also forgets these two values, so the next start does not bring the old arrangement
  // back.
  for (const int value : {5686, 6115}) EXPECT_EQ(Stored(value), "") << value;
}

TEST_F(SplitLayoutTest, TheRestoreCommandPutsThePanesBackAsSaved) {
  CMainFrame* frame = StartSplit();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  Arrange(frame, QRect(0, 0, 600, 440), 120, 160);
  frame->SaveWindowStates();
  WholeLayoutSaved = 0;

  CCrvSplitWnd* split = Split(frame);
  // Panes, tab and active view are all changed from what was saved, so none of the checks below
  // can pass by the command doing nothing.
  DragPanes(split, 200, 250);
  split->SelectKindTab(kKindNotes);
  CView* list = split->FindChildView("CClientView");
  // The list is made active just before the restore, because selecting the saved tab again could
  // take the keyboard away from it.
  split->SetActiveView(list);
  frame->SendMessage(WM_COMMAND, 10210);
  Pump();
  // Regression: each restore moved the left column a pixel to the left.
  EXPECT_EQ(split->UpperPaneHeight(), 120);
  EXPECT_EQ(split->LeftColumnWidth(), 160);
  EXPECT_EQ(RightTab(split), 1);
  EXPECT_EQ(split->GetActiveView(), list) << "the restored tab leaves the keyboard in the list";
}

TEST_F(SplitLayoutTest, AWorkspaceKeepsItsOwnPanesAndPersonalTab) {
  CMainFrame* frame = StartSplit();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  Arrange(frame, QRect(5, 5, 620, 460), 130, 170);
  // Stored while the panes are at 130 and 170; everything changed after this must not reach the
  // workspace.
  SaveWorkspace(*frame, "Split", "Split", 0);

  // The program's own panes and tab differ from the workspace's.
  CCrvSplitWnd* split = Split(frame);
  DragPanes(split, 210, 240);
  split->SelectKindTab(kKindNotes);
  Personal(frame)->SelectTab(kPersonalSelectJournal);
  // Writes the changed panes and tab as the program's own layout, so two different layouts are
  // stored when the workspace is used.
  frame->SaveWindowStates();
  WholeLayoutSaved = 0;
  frame->CloseAllDataWindows(0);
  Pump();

  UseWorkspace(*frame, WorkspaceLayoutPath("Split"), 1, 1);
  Pump();
  split = Split(frame);
  CPersonalTabWindowWnd* personal = Personal(frame);
  ASSERT_TRUE(split && personal) << "the workspace opens both";
  EXPECT_EQ(split->geometry(), QRect(5, 5, 620, 460));
  EXPECT_EQ(split->UpperPaneHeight(), 130);
  EXPECT_EQ(split->LeftColumnWidth(), 170);
  EXPECT_EQ(RightTab(split), 1);
  EXPECT_EQ(personal->geometry(), QRect(90, 70, 360, 240));
  EXPECT_EQ(personal->GetActiveTabKind(), kPersonalExpensesKind);
  AppProfile& profile = app_->Profile();
  // Using a workspace reads its own file without writing over the program's settings: the height
  // is still the dragged 210, not the workspace's 130, and the tab is still the Journal's 0.
  EXPECT_EQ(profile.GetInt("Split Window", "Client Hotlist View Height", -1), 210) << "the program's own stay";
  EXPECT_EQ(profile.GetInt("Personal Window", "Active Tab", -1), 0);
}

// Regression: the data-window menu had none of the layout commands nor the
// workspaces, so with a window open the user could reach none of them.
TEST_F(WindowLayoutTest, TheLayoutCommandsAreInBothFrameMenus) {
  ASSERT_NE(Start(), nullptr) << BoxTexts();
  const struct {
    const char* menu;
    // A pointer to a member function lets one loop fetch either menu from the running application.
    QMenu* (CMainApp::*get)() const;
    std::vector<UINT> commands;
  } kMenus[] = {
      {"start menu", &CMainApp::InitMenu, {10169, 10210, 10225}},
      {"data-window menu", &CMainApp::ClientListMenu, {10169, 10210, 10225, 10404}},
  };
  for (const auto& m : kMenus) {
    // Smart pointers have no ->* operator, hence get(). The parentheses are needed because the
    // call would otherwise bind before ->*.
    QMenu* menu = (app_.get()->*m.get)();
    ASSERT_NE(menu, nullptr) << m.menu;
    for (const UINT command : m.commands) EXPECT_NE(FindMenuCommand(menu, command), nullptr) << m.menu << " " << command;
  }
}

// ---- The list font command -------------------------------------------------------------

class FontAnswer : public CommonDialogSink {
 public:
  // Answers the font dialog at once, so the command runs without a user. Weight 700 is bold and
  // shows up as the final 1 in the stored text.
  std::optional<FontChoice> AnswerFont(const FontDialogRequest&) override {
    FontChoice font;
    font.faceName = "DejaVu Sans Mono";
    font.pointSize = 11;
    font.weight = 700;
    return font;
  }
};

TEST_F(WindowLayoutTest, TheListFontCommandReachesEveryOpenList) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  frame->OpenUserFieldsWindow();
  // The handles are taken before the command and reused after it, so the font has to reach the
  // existing lists, not ones made anew.
  const HWND lists[] = {GetKindListWindow(kKindNotes), GetKindListWindow(kKindUserFields)};
  for (HWND list : lists) ASSERT_TRUE(list);

  FontAnswer answer;
  // The sink is a local object, so the previous one is put back as soon as the command has
  // returned.
  CommonDialogSink* previous = SetCommonDialogSink(&answer);
  frame->SendMessage(WM_COMMAND, 10250);
  SetCommonDialogSink(previous);
  for (HWND list : lists) {
    char face[40] = {};
    // One property call serves two kinds of result: for the face, buffer holds the address the
    // name is written to, while for the size the number itself is written into the variable.
    std::intptr_t buffer = reinterpret_cast<std::intptr_t>(face), size = 0;
    GetListWindowProperty(list, kPropertyFace, 0, &buffer);
    GetListWindowProperty(list, kPropertySize, 0, &size);
    EXPECT_STREQ(face, "DejaVu Sans Mono");
    EXPECT_EQ(size, 11);
  }
  char stored[256] = {};
  const std::string subKey = GetText(2048);
  ReadRegistryString(kUserScope, subKey.c_str(), GetText(2054), "", stored, 254);
  // Face, point size and a mark for bold, in one text.
  EXPECT_STREQ(stored, "DejaVu Sans Mono,11,1") << "kept for the next start";
}

// Regression: a list made after its font was chosen came up in the default font
// (after a restart too): the lists did not load their stored look when made.
TEST_F(WindowLayoutTest, AListMadeLaterTakesTheStoredFont) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  FontAnswer answer;
  CommonDialogSink* previous = SetCommonDialogSink(&answer);
  frame->SendMessage(WM_COMMAND, 10250);
  SetCommonDialogSink(previous);
  // Closing the windows destroys the lists that received the font directly, so the new ones can
  // have it just from the stored settings.
  frame->CloseAllDataWindows(0);
  Pump();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  frame->OpenUserFieldsWindow();
  // The User-Defined Fields list was not open when the font was chosen, so it has never been given
  // the font by the command.
  for (const int kind : {kKindAddressBook, kKindNotes, kKindUserFields}) {
    const HWND list = GetKindListWindow(kind);
    ASSERT_TRUE(list) << kind;
    char face[40] = {};
    std::intptr_t buffer = reinterpret_cast<std::intptr_t>(face), size = 0;
    GetListWindowProperty(list, kPropertyFace, 0, &buffer);
    GetListWindowProperty(list, kPropertySize, 0, &size);
    EXPECT_STREQ(face, "DejaVu Sans Mono") << kind;
    EXPECT_EQ(size, 11) << kind;
  }
}

// ---- Favourite workspaces --------------------------------------------------------------

struct KeyNameCase {
  const char* name;
  std::vector<std::string> existing;  // key names already stored
  const char* typed;
  const char* expected;
};

// A taken name grows instead of having its number replaced: "Sales" is tried, then "Sales0", then
// "Sales01", the second attempt adding its 1 to the text that failed. Backslashes become @ first,
// since a backslash would separate registry keys, so a typed "North@South" can collide with a key
// made from "North\South".
const KeyNameCase kKeyNameCases[] = {
    {"a free name is its own key", {}, "Sales", "Sales"},
    {"a taken name gets 0", {"Sales"}, "Sales", "Sales0"},
    {"each further attempt appends to the last", {"Sales", "Sales0"}, "Sales", "Sales01"},
    {"a backslash becomes @", {}, "North\\South", "North@South"},
    {"@ typed where a backslash made the key", {"North@South"}, "North@South", "North@South0"},
    {"a name differing only in case is taken", {"Sales"}, "sales", "sales0"},
};

class WorkspaceKeyNames : public ShellFixture, public ::testing::WithParamInterface<KeyNameCase> {};

TEST_P(WorkspaceKeyNames, AreFreeKeysOfTheRegistry) {
  const KeyNameCase& c = GetParam();
  // The program's registry key is named by its texts, which a started program has.
  ASSERT_NE(Start(), nullptr);
  // The existing keys go through the real registry functions, so the check passed to the name
  // maker is tested along with it.
  for (const std::string& key : c.existing) WriteWorkspaceProperties(key, key, 0);
  EXPECT_EQ(MakeWorkspaceKeyName(c.typed, &WorkspaceKeyExists), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Names, WorkspaceKeyNames, ::testing::ValuesIn(kKeyNameCases));

TEST_F(WindowLayoutTest, AWorkspaceBringsBackItsWindows) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  QMdiSubWindow* notes = Child(frame, DataFrameClass::kNotes);
  ASSERT_NE(notes, nullptr);
  notes->setGeometry(40, 30, 330, 220);
  // Name and key are given separately: the name keeps the backslash the user typed, while the key
  // holds the @ in its place.
  SaveWorkspace(*frame, "Sales\\North", "Sales@North", 0);
  EXPECT_EQ(WholeLayoutSaved, 0) << "a workspace leaves the closing saves alone";

  const std::vector<WorkspaceEntry> stored = ReadWorkspaces();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].keyName, "Sales@North");
  EXPECT_EQ(stored[0].name, "Sales\\North");
  EXPECT_EQ(stored[0].doNotResizeFrame, 0);

  // One saved window is closed and one that was not saved is opened, so using the workspace has to
  // both open and close.
  notes->close();
  Pump();
  frame->OpenUserFieldsWindow();
  UseWorkspace(*frame, WorkspaceLayoutPath("Sales@North"), 1, 0);
  Pump();
  notes = Child(frame, DataFrameClass::kNotes);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->geometry(), QRect(40, 30, 330, 220));
  EXPECT_EQ(Child(frame, DataFrameClass::kCategory), nullptr);

  EXPECT_TRUE(DeleteWorkspace("Sales@North"));
  EXPECT_TRUE(ReadWorkspaces().empty());
  // The return value tells whether there was a workspace to remove, so a second deletion is
  // reported as false.
  EXPECT_FALSE(DeleteWorkspace("Sales@North")) << "nothing left to delete";
}

// ---- The workspace dialogs as the user drives them -------------------------------------

constexpr int kWorkspaceList = 1267;
constexpr int kAddButton = 1269;
constexpr int kDeleteButton = 4;
// Belongs to the name dialog, while the list and the two buttons belong to the workspaces dialog.
// Having this control or not is how the tests tell the two apart.
constexpr int kNameField = 1000;

// Runs `act` on the next modal dialog that has the control `id`, once it shows; a
// dialog that never comes ends the one on top so that the test goes on to fail.
void OnDialogWith(int id, std::function<void(HWND)> act, int tries = 5000) {
  // Must be called before the dialog is opened, as the opening call blocks until the dialog ends.
  // The timer fires inside the dialog's own event loop and queues itself again while the wanted
  // dialog is not on top, for instance while the workspaces dialog still covers for the name
  // dialog.
  QTimer::singleShot(0, [id, act, tries] {
    QWidget* top = QApplication::activeModalWidget();
    if (top && GetDlgItem(HWND(top), id)) {
      act(HWND(top));
    } else if (tries > 0) {
      OnDialogWith(id, act, tries - 1);
    } else {
      ADD_FAILURE() << "no dialog with control " << id;
      // Ending the dialog lets the blocked call return; otherwise the test would hang instead of
      // failing.
      if (top) EndDialog(HWND(top), IDCANCEL);
    }
  });
}

// The click is handled before this returns. When the button opens a modal dialog, that means after
// the dialog has ended.
void Click(HWND dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// A dialog whose window is gone counts as ended too, so the answer holds whether or not the object
// outlives its closing.
bool Ended(HWND dialog) {
  auto* window = qobject_cast<DialogWindow*>(dialog.widget());
  return !window || window->isEnded();
}

std::vector<std::string> Listed(HWND dialog) {
  const HWND list = GetDlgItem(dialog, kWorkspaceList);
  std::vector<std::string> names;
  const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT));
  for (int i = 0; i < count; ++i) {
    // Zeroed again for each row, so no rest of a longer name can follow a shorter one.
    char text[kWorkspaceNameLength + 2] = {};
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    names.push_back(text);
  }
  return names;
}

// The list is selected by position, so the name is looked up first. A name that is not listed
// fails here and leaves the selection alone.
void Select(HWND dialog, const std::string& name) {
  const std::vector<std::string> names = Listed(dialog);
  const auto at = std::find(names.begin(), names.end(), name);
  ASSERT_NE(at, names.end()) << name;
  SendMessage(GetDlgItem(dialog, kWorkspaceList), LB_SETCURSEL, at - names.begin());
}

class WorkspaceDialogsTest : public WindowLayoutTest {
 protected:
  // Add... with `name` typed into the name dialog; a refused name is cancelled.
  // Whether the name was taken.
  bool Add(HWND workspaces, const std::string& name) {
    bool taken = false;
    // Queued before the click on Add, which returns when the name dialog has ended. That is also
    // why the lambda may hold a reference to taken.
    OnDialogWith(kNameField, [name, &taken](HWND dialog) {
      SetDlgItemText(dialog, kNameField, name);
      Click(dialog, IDOK);
      // A refused name leaves the dialog open after OK. It is then cancelled, as the click on Add
      // could not return otherwise.
      taken = Ended(dialog);
      if (!taken) Click(dialog, IDCANCEL);
    });
    Click(workspaces, kAddButton);
    return taken;
  }
};

TEST_F(WorkspaceDialogsTest, AddListUseAndDeleteThroughTheDialogs) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->show();
  frame->OpenAddressBookWindow();
  frame->OpenNotesWindow();
  QMdiSubWindow* notes = Child(frame, DataFrameClass::kNotes);
  ASSERT_NE(notes, nullptr);
  notes->setGeometry(35, 25, 310, 215);

  // Names the name dialog refuses, and two it takes: one with a backslash, one
  // differing from it only in case.
  const struct {
    const char* typed;
    // Compared with the beginning of the box's text, so whatever follows the sentence does not
    // matter.
    const char* message;  // null: taken
  } kNames[] = {
      {"Sales\\North", nullptr},
      {"", "Workspace name is a required field."},
      {"Sales\\North", "A Workspace with that name already exists."},
      {"sales\\north", nullptr},
  };
  // The whole conversation is queued first and runs inside the command below, which does not
  // return until the workspaces dialog ends.
  OnDialogWith(kWorkspaceList, [&](HWND workspaces) {
    EXPECT_TRUE(Listed(workspaces).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(workspaces, IDOK))) << "nothing to use";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(workspaces, kDeleteButton)));
    for (const auto& n : kNames) {
      boxes_.clear();
      // Taken has to match the absence of a message, so a name accepted by mistake fails as surely
      // as one refused by mistake.
      EXPECT_EQ(Add(workspaces, n.typed), n.message == nullptr) << n.typed;
      if (n.message) {
        ASSERT_EQ(boxes_.size(), 1u) << n.typed;
        EXPECT_EQ(boxes_[0].text.substr(0, std::strlen(n.message)), n.message);
      }
    }
    EXPECT_EQ(Listed(workspaces), (std::vector<std::string>{"Sales\\North", "sales\\north"}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(workspaces, IDOK)));
    Click(workspaces, IDCANCEL);
  });
  // 0 reports that no workspace was put to use, though two were added; after Use Now the command
  // gives 1.
  EXPECT_EQ(RunFavoriteWorkspacesCommand(*frame), 0);

  // The windows change; Use Now brings the saved ones back.
  notes->close();
  Pump();
  frame->OpenUserFieldsWindow();
  OnDialogWith(kWorkspaceList, [&](HWND workspaces) {
    Select(workspaces, "Sales\\North");
    Click(workspaces, IDOK);
  });
  EXPECT_EQ(RunFavoriteWorkspacesCommand(*frame), 1);
  Pump();
  notes = Child(frame, DataFrameClass::kNotes);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->geometry(), QRect(35, 25, 310, 215));
  EXPECT_EQ(Child(frame, DataFrameClass::kCategory), nullptr);

  std::vector<std::string> keys;
  for (const WorkspaceEntry& e : ReadWorkspaces()) keys.push_back(e.keyName);
  std::sort(keys.begin(), keys.end());
  // "sales\north" first turns into "sales@north", which is taken because keys ignore case, so it
  // gets the 0. In byte order the capital S sorts first.
  EXPECT_EQ(keys, (std::vector<std::string>{"Sales@North", "sales@north0"})) << "key names ignore case";

  OnDialogWith(kWorkspaceList, [&](HWND workspaces) {
    EXPECT_EQ(Listed(workspaces).size(), 2u) << "listed again at the next opening";
    Select(workspaces, "sales\\north");
    Click(workspaces, kDeleteButton);
    EXPECT_EQ(Listed(workspaces), std::vector<std::string>{"Sales\\North"});
    // No selection is made before this second click, so after a deletion the dialog must have
    // selected a remaining row by itself.
    Click(workspaces, kDeleteButton);
    EXPECT_TRUE(Listed(workspaces).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(workspaces, IDOK)));
    Click(workspaces, IDCANCEL);
  });
  EXPECT_EQ(RunFavoriteWorkspacesCommand(*frame), 0);
  // The deletions took effect at once: closing the dialog with Cancel does not bring the
  // workspaces back.
  EXPECT_TRUE(ReadWorkspaces().empty());
}

}  // namespace
