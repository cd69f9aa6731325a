// The frame's data windows over a start: the folder opened and logged into at
// start, the openers' outcomes, the windows of the last run, closing the folder,
// logging in again and closing the program.

#include "shell/tests/shell_fixture.h"

#include "calendar/journal_loader.h"
#include "calendar/journal_window.h"
#include "core/registry_access.h"
#include "data/config_file.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"
#include "folders/folder_directory.h"
#include "platform/ui/window_messages.h"
#include "shell/frame_messages.h"
#include "shell/open_list_choice_dialog.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>

namespace {

// Each test starts the main frame through the fixture, with a folder switch, a file or nothing on
// the command line, replaces chosen steps through Seams(), and drives the frame by its openers or
// by window messages. The outcome is read from the number of MDI windows, the message boxes
// collected in boxes_ and globals such as FolderIsOpen and UserRecordBuffer. Those globals outlive
// the frame, so the busy flags are reset around each test and tests that change a user's rights
// put the record back. Pump() stands between many actions and their checks so that queued work has
// run. Two parameterised suites reuse the fixture for the engine's version and for the ways a
// close can end.
constexpr int kRightsAddressBook = 0;
// Like kRightsAddressBook, an index into UserRecordBuffer.user.rights; the tests take a right away
// by storing 0 there.
constexpr int kRightsNotes = 4;

// Adds a start that ends with no data window open and an automatic answer to the dialog that asks
// which list to open. offered_ and preset_ carry what that dialog showed back to the test.
class DataWindowsTest : public FolderShellFixture {
 protected:
  void SetUp() override {
    FolderShellFixture::SetUp();
    // ClosePathTest cases set these globals to 1 and do not reset them. A value left over would
    // make the frame of the next test refuse to close.
    EditorRequestBusy = 0;
    MailSystemStarting = 0;
  }
  void TearDown() override {
    // Cleared before the base class tears down, because a frame that gets WM_CLOSE with either
    // flag set stays open.
    EditorRequestBusy = 0;
    MailSystemStarting = 0;
    FolderShellFixture::TearDown();
  }

  // A program started on a new folder, logged in as MASTER, with the windows in
  // frames of their own (no split window, tab window or Personal window) and none
  // open yet.
  CMainFrame* StartInFolder() {
    CMainFrame* frame = Start("/P:" + FolderPath("folder"));
    if (!frame) return nullptr;
    app_->SetSplitterMode(0);
    app_->SetTabWindowMode(0);
    app_->SetPersonalWindowMode(0);
    // The modes above are changed after the start, which may already have shown the Address Book
    // in the mode then in force. Closing that window and clearing boxes_ lets a test count windows
    // and messages from zero.
    frame->CloseAllDataWindows(0);
    Pump();
    boxes_.clear();
    return frame;
  }

  // Counts minimised windows too, so a test can tell a restored window from one opened a second
  // time.
  static int Windows(CMainFrame* frame) { return static_cast<int>(frame->MdiClient()->subWindowList().size()); }

  // Answers the next dialog 202 with the list chosen (0 Address Book, 1 Hotlist)
  // or cancels it (-1); records which choices it offered.
  void AnswerListChoice(int choice) {
    // Call this before the opener. The zero-delay timer fires only when an event loop runs, here
    // the one in which the opener waits for the dialog, so the test regains control with the
    // answer already given.
    QTimer::singleShot(0, [this, choice] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<OpenListChoiceDialog*>(w);
        if (!dialog || !dialog->isVisible()) continue;
        // What the dialog offers is read before answering, since the choice overwrites the button
        // states. preset_ becomes 0 whenever 1095 is unchecked.
        offered_ = {IsWindowEnabled(dialog->GetDlgItem(1094)), IsWindowEnabled(dialog->GetDlgItem(1095))};
        preset_ = IsDlgButtonChecked(dialog->GetSafeHwnd(), 1095) == BST_CHECKED ? 1 : 0;
        if (choice < 0) {
          dialog->OnCancel();
        } else {
          // Both buttons are set so that the preset one does not stay checked beside the chosen
          // one. With choice 1, 1094 is cleared and 1095 checked.
          CheckDlgButton(dialog->GetSafeHwnd(), 1094, choice == 0 ? BST_CHECKED : 0);
          CheckDlgButton(dialog->GetSafeHwnd(), 1095, choice == 1 ? BST_CHECKED : 0);
          dialog->OnOK();
        }
        // Leaves at the first match, so one call answers one dialog and the list of widgets is not
        // walked further after a dialog has closed.
        return;
      }
      // Queues another try for as long as no such dialog is visible, so use this only where the
      // opener is going to ask.
      AnswerListChoice(choice);  // not shown yet
    });
  }

  // First the Address Book button, second the Hotlist button; true means it could be chosen.
  std::pair<bool, bool> offered_{};
  // -1 until a dialog was answered, then 0 for the Address Book or 1 for the Hotlist, numbered as
  // in AnswerListChoice.
  int preset_ = -1;
};

TEST_F(DataWindowsTest, AnEmptyFolderOnTheCommandLineOpensLogsInAndShowsTheAddressBook) {
  Seams().splitWindowBuilt = [] { return true; };
  // Start is called directly because StartInFolder would turn splitter mode off and close the very
  // window checked here.
  CMainFrame* frame = Start("/P:" + FolderPath("fresh"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_NE(FolderIsOpen, 0) << BoxTexts();
  EXPECT_TRUE(frame->IsUserLoggedIn()) << BoxTexts();
  EXPECT_STREQ(CurrentUserId, "MASTER");
  EXPECT_TRUE(boxes_.empty()) << BoxTexts();
  ASSERT_EQ(Windows(frame), 1) << "the first start shows the Address Book";
  EXPECT_NE(frame->DataFrame(DataFrameClass::kSplit), nullptr) << "in splitter mode, as the split window";
}

// Fault guarded: a folder opened from the command line was forgotten, so a plain
// start after it opened no folder at all.
TEST_F(DataWindowsTest, AFolderOpenedFromTheCommandLineIsTheOneAPlainStartOpensNext) {
  CMainFrame* frame = Start("/P:" + FolderPath("named"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  ASSERT_TRUE(frame->IsUserLoggedIn()) << BoxTexts();
  char path[300] = {}, name[80] = {};
  // The test saves no default itself, so the path read here can only match if the start recorded
  // the folder named by the switch.
  ReadDefaultDirectory(path, name, sizeof path, sizeof name);
  EXPECT_EQ(std::string(path), FolderPath("named"));
}

TEST_F(DataWindowsTest, AFolderNobodyLoggedInToStaysOutOfTheNextStart) {
  // A default is stored beforehand so that the checks can tell a record left alone from one
  // replaced by the refused folder.
  SaveDefaultDirectory(FolderPath("kept").c_str(), "Kept");
  // As used in these tests, openFolder returns 0 for a folder opened without a login, 1 for a
  // completed login and 2 for an opening that failed or was cancelled.
  Seams().openFolder = [](CMainFrame&, const char*) { return 0; };
  ASSERT_NE(Start("/P:" + FolderPath("refused")), nullptr);
  char path[300] = {}, name[80] = {};
  ReadDefaultDirectory(path, name, sizeof path, sizeof name);
  EXPECT_EQ(std::string(path), FolderPath("kept"));
  EXPECT_STREQ(name, "Kept");
}

// Regression: a first start on a new machine left the user at "No Address Book
// folder is open." with nothing offered.
TEST_F(DataWindowsTest, AFirstStartWithNoFolderAnywhereOffersToMakeOne) {
  const UnattendedMode mode = SetUnattendedMode(UnattendedMode::kOff);
  Seams().runHelpTours = [](CMainFrame&, int) {};
  Seams().runTipOfTheDay = [](CMainFrame&) {};
  std::vector<UINT> commands;
  Seams().dispatchCommand = [&](CMainFrame&, UINT command, LPARAM) {
    commands.push_back(command);
    return command == 10023;
  };
  // Accepts the offer; accepting it must dispatch command 10023 exactly once.
  answer_ = [](const MessageBoxRequest&) { return IDYES; };
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  Pump();
  // Put back ahead of the checks on boxes, because a failing ASSERT leaves the test at once and
  // the mode is not local to it.
  SetUnattendedMode(mode);
  ASSERT_EQ(boxes_.size(), 1u) << BoxTexts();
  EXPECT_NE(boxes_[0].text.find("make your first folder"), std::string::npos) << BoxTexts();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), 10023u), 1) << "File > New Address Book Folder";
}

// A folder kept from an earlier run that cannot be opened now is no first start.
TEST_F(DataWindowsTest, AStartWhoseKeptFolderFailsOffersNoFirstFolder) {
  Seams().runHelpTours = [](CMainFrame&, int) {};
  Seams().runTipOfTheDay = [](CMainFrame&) {};
  const UnattendedMode mode = SetUnattendedMode(UnattendedMode::kOff);
  SaveDefaultDirectory(FolderPath("gone").c_str(), "Gone");
  Seams().openFolder = [](CMainFrame&, const char*) { return 2; };
  ASSERT_NE(Start(), nullptr);
  Pump();
  SetUnattendedMode(mode);
  // A message about the folder that failed is allowed, so each box is searched for the offer's
  // words. No box at all passes as well.
  for (const auto& box : boxes_) EXPECT_EQ(box.text.find("first folder"), std::string::npos) << box.text;
}

// The steps share one frame and build on each other. Step 1 leaves the data files closed, step 2
// sets the directory again, and step 3 leaves the Hotlist open, so the Calendar opened in step 4
// makes two windows.
TEST_F(DataWindowsTest, OpenerOutcomes) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  const UserFileRecord userRecord = UserRecordBuffer;

  // 1. No folder: the message, and nothing opens.
  CloseAllDataFiles();
  frame->OpenCalendarWindow();
  EXPECT_EQ(Windows(frame), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("do not currently have an open Address Book folder"), std::string::npos);
  boxes_.clear();

  // 2. A data directory without a login: nothing opens and the status line says why.
  SetDataDirectory(FolderPath("folder").c_str());
  // Only the login flag is cleared; the user record keeps its rights, so the refusal comes from
  // the missing login.
  frame->SetUserLoggedIn(false);
  frame->OpenCalendarWindow();
  EXPECT_EQ(Windows(frame), 0);
  EXPECT_TRUE(boxes_.empty()) << BoxTexts();
  EXPECT_EQ(frame->StatusPaneText(0), GetText(kNoUserLoggedInText));
  frame->SetUserLoggedIn(true);

  // 3. No right: nothing opens and nothing is said.
  UserRecordBuffer.user.rights[kRightsNotes] = 0;
  // With the Hotlist open, the Notes opener has no need to ask for a list first, and the count of
  // 1 must then stay unchanged.
  frame->OpenHotlistWindow();
  ASSERT_EQ(Windows(frame), 1);
  frame->OpenNotesWindow();
  EXPECT_EQ(Windows(frame), 1);
  EXPECT_TRUE(boxes_.empty()) << BoxTexts();
  UserRecordBuffer = userRecord;

  // 4. Open already: brought to the front, not opened twice; a minimised one is restored.
  frame->OpenCalendarWindow();
  auto* calendar = qobject_cast<QMdiSubWindow*>(frame->DataFrame(DataFrameClass::kCalendar));
  ASSERT_NE(calendar, nullptr);
  frame->OpenHotlistWindow();
  EXPECT_EQ(Windows(frame), 2);
  calendar->showMinimized();
  // The Hotlist was opened last and the Calendar is minimised, so the command has to restore the
  // Calendar and also make it the active window, with the count still 2.
  frame->SendMessage(WM_COMMAND, 32771);
  EXPECT_EQ(Windows(frame), 2);
  EXPECT_FALSE(calendar->isMinimized());
  EXPECT_EQ(frame->MdiClient()->activeSubWindow(), calendar);
}

TEST_F(DataWindowsTest, TheJournalOpensInAFrameOfItsOwnOnListAllAndClosesWithTheFolder) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->SendMessage(WM_COMMAND, 32779);
  Pump();
  // Calls the loader until it returns 0. The limit of 1000 calls keeps a loader that never
  // finishes from hanging the test.
  for (int guard = 0; guard < 1000 && FreeJournalLoader(1); ++guard) {
  }
  // The cast gives null for a missing frame and also for a frame of another class held under
  // kDiary.
  auto* journal = dynamic_cast<CDiaryWnd*>(frame->DataFrame(DataFrameClass::kDiary));
  ASSERT_NE(journal, nullptr) << "the Journal's own window, not the notice";
  CDiaryView* view = OpenJournalView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetParentFrame(), journal);
  EXPECT_EQ(view->GetDiaryDocument()->Filter(), kJournalListAll);
  EXPECT_TRUE(frame->HasCommandHandler(kJournalSearchText)) << "the active Journal runs its searches";
  EXPECT_TRUE(boxes_.empty()) << BoxTexts();
  frame->SendMessage(WM_COMMAND, 10015);
  Pump();
  EXPECT_EQ(frame->DataFrame(DataFrameClass::kDiary), nullptr);
  // The view must be given up along with its frame, or later callers would get a pointer to a view
  // that is gone.
  EXPECT_EQ(OpenJournalView(), nullptr);
}

TEST_F(DataWindowsTest, AWindowThatFollowsTheEntryAsksForTheAddressBookOrHotlistFirst) {
  struct Case {
    const char* what;
    int answer;             // -1 cancel, 0 Address Book, 1 Hotlist
    bool addressBookRight;
    DataFrameClass opened;  // besides Notes
    // With 0 the checks on opened are skipped, so the class listed in the cancelled case has no
    // effect.
    int windows;
  };
  const Case cases[] = {
      {"cancelled: nothing opens", -1, true, DataFrameClass::kHotlist, 0},
      {"the Hotlist, then Notes", 1, true, DataFrameClass::kHotlist, 2},
      {"the Address Book, then Notes", 0, true, DataFrameClass::kClient, 2},
      {"without the Address Book right the Hotlist is preset", 1, false, DataFrameClass::kHotlist, 2},
  };
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  const UserFileRecord userRecord = UserRecordBuffer;
  for (const Case& c : cases) {
    // Each case needs an empty frame, since a list already open would make the question
    // unnecessary, and the full rights, since an earlier case may have removed one. In the last
    // case right 0 is cleared: the dialog offers {false, true} with 1 preset, and answer 1 gives
    // the Hotlist and Notes, two windows.
    frame->CloseAllDataWindows(0);
    UserRecordBuffer = userRecord;
    if (!c.addressBookRight) UserRecordBuffer.user.rights[kRightsAddressBook] = 0;
    AnswerListChoice(c.answer);
    frame->OpenNotesWindow();
    EXPECT_EQ(Windows(frame), c.windows) << c.what;
    EXPECT_EQ(offered_, std::make_pair(c.addressBookRight, true)) << c.what;
    EXPECT_EQ(preset_, c.addressBookRight ? 0 : 1) << c.what;
    if (c.windows) {
      EXPECT_NE(frame->DataFrame(c.opened), nullptr) << c.what;
      EXPECT_NE(frame->DataFrame(DataFrameClass::kNotes), nullptr) << c.what;
    }
  }
  UserRecordBuffer = userRecord;
}

TEST_F(DataWindowsTest, TheEmailOpenerNeedsAFolderBeforeItStartsTheMailSystem) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  // After the start, which installs the mail library's own opener.
  int starts = 0;
  Seams().startMailSystem = [&](CMainFrame&) {
    // Checked from inside the start because that is when the flag must be 1; once the opener
    // returns it must be 0 again.
    EXPECT_EQ(MailSystemStarting, 1);
    // The comma expression counts the call and returns 1 whatever the count is.
    return ++starts, 1;
  };
  CloseAllDataFiles();
  frame->OpenEmailWindow();
  EXPECT_EQ(starts, 0) << "fault guarded: the mail system started before the folder check";
  EXPECT_EQ(boxes_.size(), 1u);

  SetDataDirectory(FolderPath("folder").c_str());
  frame->OpenEmailWindow();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(MailSystemStarting, 0);
  EXPECT_NE(frame->DataFrame(DataFrameClass::kEmail), nullptr);
  frame->OpenEmailWindow();
  EXPECT_EQ(starts, 1) << "an open E-mail window needs no second start";
}

TEST_F(DataWindowsTest, TheWindowsOfTheLastRunComeBack) {
  Seams().splitWindowBuilt = [] { return true; };
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  frame->OpenHotlistWindow();
  frame->OpenNotesWindow();
  frame->OpenCalendarWindow();
  // Adds no window but makes the Hotlist active although the Calendar was opened last, so the
  // check after the restore proves that the active window is remembered and not just the order of
  // opening.
  frame->OpenHotlistWindow();  // the active one
  ASSERT_EQ(Windows(frame), 3);
  // Leaves the three windows as the layout that OpenStartupWindows brings back below.
  frame->CloseAllDataWindows(1);
  Pump();
  ASSERT_EQ(Windows(frame), 0);

  frame->OpenStartupWindows();
  EXPECT_EQ(Windows(frame), 3);
  for (DataFrameClass c : {DataFrameClass::kHotlist, DataFrameClass::kNotes, DataFrameClass::kCalendar})
    EXPECT_NE(frame->DataFrame(c), nullptr) << static_cast<int>(c);
  EXPECT_EQ(frame->MdiClient()->activeSubWindow(), frame->DataFrame(DataFrameClass::kHotlist));

  // Closing while no data window is open stores nothing new: the windows of the
  // previous close come back.
  frame->CloseAllDataWindows(0);
  Pump();
  frame->SaveWindowStates();
  frame->OpenStartupWindows();
  EXPECT_EQ(Windows(frame), 3);

  // With no layout stored the Address Book opens.
  frame->CloseAllDataWindows(0);
  Pump();
  const std::string settings = GetText(906);
  // The null value removes the stored layout. One window then opens instead of three, as kClient
  // and not kSplit because StartInFolder turned splitter mode off.
  WriteRegistryString(kUserScope, settings.c_str(), GetText(918), nullptr);
  frame->OpenStartupWindows();
  EXPECT_EQ(Windows(frame), 1);
  EXPECT_NE(frame->DataFrame(DataFrameClass::kClient), nullptr);
}

TEST_F(DataWindowsTest, ClosingAndStartingAgainBringsBackTheSameWindows) {
  const std::string folder = FolderPath("again");
  CMainFrame* frame = Start("/P:" + folder);
  ASSERT_NE(frame, nullptr);
  frame->OpenCalendarWindow();
  // The Address Book shown by the start and the Calendar.
  ASSERT_EQ(Windows(frame), 2);
  frame->SendMessage(WM_CLOSE);
  Pump();
  // Plays the end of the program through to the destruction of app_, so the second start has to
  // rebuild both windows from what the close stored. The data files are closed as well, so that it
  // begins without an open folder.
  app_->ExitInstance();
  app_.reset();
  Pump();
  CloseAllDataFiles();

  frame = Start("/P:" + folder);
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_EQ(Windows(frame), 2);
  EXPECT_NE(frame->DataFrame(DataFrameClass::kSplit), nullptr) << "the Address Book as the split window";
  EXPECT_NE(frame->DataFrame(DataFrameClass::kCalendar), nullptr);
}

struct EngineCase {
  const char* name;
  int version;
  bool runs;
  const char* message;  // part of the box shown, or "" for none
};

class EngineVersionTest : public DataWindowsTest, public ::testing::WithParamInterface<EngineCase> {};

TEST_P(EngineVersionTest, TheEngineDecidesWhetherTheStartGoesOn) {
  const EngineCase& c = GetParam();
  Seams().recordManagerVersion = [&] { return c.version; };
  int tours = 0;
  Seams().runHelpTours = [&](CMainFrame&, int) { ++tours; };
  CMainFrame* frame = Start();
  Pump();
  // Asks for the live frames instead of testing the returned pointer, so a frame that was made and
  // then destroyed counts as a start that did not go on.
  EXPECT_EQ(LiveMainFrames(), c.runs ? 1 : 0);
  EXPECT_EQ(tours, c.runs ? 1 : 0) << "the help tours follow the start";
  if (c.message[0]) {
    ASSERT_EQ(boxes_.size(), 1u) << BoxTexts();
  } else {
    EXPECT_TRUE(boxes_.empty()) << BoxTexts();
  }
  if (c.runs) {
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FolderIsOpen, 0);
    // Zero shows that the start ran to its end and did not merely create the frame.
    EXPECT_EQ(frame->StartupRunning(), 0);
  }
}

// 614 is refused and 615 accepted, which pins the limit from both sides. A negative answer also
// stops the start with a box, while 0 stops it without one.
INSTANTIATE_TEST_SUITE_P(Versions, EngineVersionTest,
                         ::testing::Values(EngineCase{"usable", 615, true, ""},
                                           EngineCase{"too_old", 614, false, "version"},
                                           EngineCase{"not_present", -1002, false, "engine"},
                                           EngineCase{"no_answer", 0, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataWindowsTest, TheStartGoesOnPastAMailedFolderItCannotUnpack) {
  const std::string file = folders_.filePath("incoming.MDE").toStdString();
  // Makes an empty file. The temporary QFile closes it at the end of the statement, before the
  // start tries to read it.
  QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
  CMainFrame* frame = Start(file);
  ASSERT_NE(frame, nullptr);
  Pump();
  EXPECT_EQ(LiveMainFrames(), 1);
  ASSERT_EQ(boxes_.size(), 1u) << BoxTexts();
  EXPECT_NE(boxes_[0].text.find("not a package"), std::string::npos) << BoxTexts();
  EXPECT_EQ(FolderIsOpen, 0) << "the file names no folder";
}

TEST_F(DataWindowsTest, AFolderOpenedWithoutALoginOpensNoWindow) {
  Seams().openFolder = [](CMainFrame&, const char*) { return 0; };
  CMainFrame* frame = Start("/P:" + FolderPath("nobody"));
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(FolderIsOpen, 0) << "the data directory is set";
  EXPECT_FALSE(frame->IsUserLoggedIn());
  EXPECT_EQ(Windows(frame), 0);
  EXPECT_EQ(frame->StatusPaneText(0), GetText(kNoUserLoggedInText));
  // The command still reaches the opener, which must refuse without a box, as the status line
  // already gives the reason.
  frame->SendMessage(WM_COMMAND, 32771);
  EXPECT_EQ(Windows(frame), 0);
  EXPECT_TRUE(boxes_.empty()) << BoxTexts();
}

TEST_F(DataWindowsTest, ClosingTheFolderClosesItsWindowsAndClearsTheDefaultFolder) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr);
  frame->OpenCalendarWindow();
  EXPECT_EQ(frame->frameMenu(), app_->ClientListMenu()) << "a data window brings the data-window menu";
  // Stores a default first so that closing the folder has something to clear.
  SaveDefaultDirectory(FolderPath("folder").c_str(), "Folder");

  EditorRequestBusy = 1;
  // The same command is sent twice. With the flag set it must leave the folder open and show one
  // box; with the flag cleared it must go through.
  frame->SendMessage(WM_COMMAND, 10015);
  EXPECT_NE(FolderIsOpen, 0) << "refused while the editor's request runs";
  EXPECT_EQ(boxes_.size(), 1u);
  EditorRequestBusy = 0;

  frame->SendMessage(WM_COMMAND, 10015);
  EXPECT_EQ(FolderIsOpen, 0);
  EXPECT_EQ(Windows(frame), 0);
  EXPECT_EQ(frame->frameMenu(), app_->InitMenu()) << "without data windows the start menu comes back";
  EXPECT_FALSE(frame->IsUserLoggedIn());
  // Filled with "x" so that the empty strings expected below must have been written by
  // ReadDefaultDirectory.
  char path[300] = "x", name[80] = "x";
  ReadDefaultDirectory(path, name, sizeof path, sizeof name);
  EXPECT_STREQ(path, "");
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(GetCurrentFolderPath(), "");
}

TEST_F(DataWindowsTest, LoggingInAgainClosesTheWindowsTheNewUserMayNotOpen) {
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr);
  frame->OpenHotlistWindow();
  frame->OpenNotesWindow();
  frame->OpenCalendarWindow();
  ASSERT_EQ(Windows(frame), 3);
  std::vector<int> codes;
  std::vector<int> windowsAtReload;
  Seams().broadcastToDataWindows = [&](int code) {
    if (code != 1035) return;  // the idle passes' view-bar notices
    codes.push_back(code);
    // Recorded during the broadcast because the order cannot be seen afterwards: 0 means Notes was
    // already gone when 1035 went out.
    windowsAtReload.push_back(frame->DataFrame(DataFrameClass::kNotes) ? 1 : 0);
  };

  // A cancelled login keeps the user and every window.
  Seams().openFolder = [](CMainFrame&, const char* path) { return path[0] ? 1 : 2; };
  // The replaced opener returns 2 only for an empty path. Keeping all windows without a reload
  // therefore also shows that the login is requested with an empty path.
  frame->SendMessage(WM_COMMAND, 32829);
  Pump();
  EXPECT_EQ(Windows(frame), 3);
  EXPECT_TRUE(codes.empty());
  EXPECT_TRUE(frame->IsUserLoggedIn());

  // A user without the Notes right: Notes closes, the others reload after it.
  const UserFileRecord userRecord = UserRecordBuffer;
  Seams().openFolder = [](CMainFrame&, const char*) {
    // Changes the global record during the login, as a user with fewer rights would, so the frame
    // must check its open windows after openFolder returns and not before.
    UserRecordBuffer.user.rights[kRightsNotes] = 0;
    return 1;
  };
  frame->SendMessage(WM_COMMAND, 10040);
  Pump();
  EXPECT_EQ(frame->DataFrame(DataFrameClass::kNotes), nullptr);
  EXPECT_NE(frame->DataFrame(DataFrameClass::kHotlist), nullptr);
  EXPECT_NE(frame->DataFrame(DataFrameClass::kCalendar), nullptr);
  EXPECT_EQ(codes, std::vector<int>{1035});
  EXPECT_EQ(windowsAtReload, std::vector<int>{0}) << "the reload comes after the windows were closed";
  UserRecordBuffer = userRecord;
}

struct CloseCase {
  const char* name;
  // Runs once the Calendar is open and just before WM_CLOSE, so that it affects the close and not
  // the start.
  std::function<void()> arrange;
  // When this is true, hidden and windowsKept are not checked, since no frame is left to ask.
  bool closes;        // the frame is gone
  bool hidden;        // the frame stays, hidden
  bool windowsKept;   // the data window stays open
  int boxes;
};

class ClosePathTest : public DataWindowsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosePathTest, TheMainWindowsClose) {
  const CloseCase& c = GetParam();
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr);
  frame->OpenCalendarWindow();
  int barsSaved = 0;
  Seams().saveBars = [&](CMainFrame&) { ++barsSaved; };
  c.arrange();
  // Turns null when the frame is destroyed, so it can be tested after Pump(). The plain pointer is
  // used again only in the branch where the frame must have survived.
  QPointer<CMainFrame> watched = frame;
  frame->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_EQ(watched.isNull() || LiveMainFrames() == 0, c.closes);
  EXPECT_EQ(static_cast<int>(boxes_.size()), c.boxes) << BoxTexts();
  if (!c.closes) {
    ASSERT_FALSE(watched.isNull());
    EXPECT_EQ(frame->isHidden(), c.hidden);
    EXPECT_EQ(Windows(frame), c.windowsKept ? 1 : 0);
  }
  // Must be back at 0 on every path, including those that leave the frame open.
  EXPECT_EQ(WholeLayoutSaved, 0);
}

// The first five cases leave the Calendar open, and of these only the two where the editor is busy
// show a box. Automation keeps the frame but hides it with its data windows closed. The last case
// arranges nothing and ends the program.
INSTANTIATE_TEST_SUITE_P(
    Paths, ClosePathTest,
    ::testing::Values(
        CloseCase{"while_the_mail_system_starts", [] { MailSystemStarting = 1; }, false, false, true, 0},
        CloseCase{"shift_saves_only", [] { Seams().shiftHeld = [] { return true; }; }, false, false, true, 0},
        CloseCase{"while_an_editor_request_runs", [] { EditorRequestBusy = 1; }, false, false, true, 1},
        CloseCase{"while_the_editor_walks_a_list", [] { Seams().editorWalksList = [] { return true; }; }, false, false,
                  true, 1},
        CloseCase{"the_editor_closes_first", [] { Seams().notifyDocumentEditor = [] { return 1; }; }, false, false,
                  true, 0},
        CloseCase{"hidden_for_automation", [] { Seams().automationHoldsProgram = [] { return true; }; }, false, true,
                  false, 0},
        CloseCase{"ends", [] {}, true, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataWindowsTest, TheFramesDestructionReleasesInOrder) {
  std::vector<std::string> steps;
  Seams().closeHelp = [&] { steps.push_back("help"); };
  Seams().stopMacroRecorder = [&](int, int) { steps.push_back("macro recorder"); };
  Seams().dbTerminate = [&] { steps.push_back("dbase"); };
  Seams().shutdownTelephony = [&] { steps.push_back("telephony"); };
  CMainFrame* frame = StartInFolder();
  ASSERT_NE(frame, nullptr);
  // Drops any step recorded during the start, so the list holds those of the destruction alone.
  steps.clear();
  frame->SendMessage(WM_CLOSE);
  Pump();
  // Comparing whole vectors checks the order and also that each step runs exactly once.
  EXPECT_EQ(steps, (std::vector<std::string>{"help", "macro recorder", "dbase", "telephony"}));
  EXPECT_EQ(FolderIsOpen, 0) << "the data files are closed";
  // The global must be empty afterwards, or code that looks there for the main window would find a
  // destroyed one.
  EXPECT_FALSE(MainFrameWindow);
}

}  // namespace
