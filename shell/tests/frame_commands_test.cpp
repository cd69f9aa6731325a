// The commands the dispatcher works out itself: folders, help, the tilings, the
// list refresh and appearance, the opportunity set-up wizard, the holiday editor,
// layout saving and the macro guard.

#include "shell/tests/shell_fixture.h"

#include "core/desktop_settings.h"
#include "core/registry_access.h"
#include "data/exact_password.h"
#include "data/user_file_record.h"
#include "folders/folder_command.h"
#include "folders/folder_directory.h"
#include "framework/base_view.h"
#include "framework/window_table.h"
#include "platform/ui/window_messages.h"
#include "shell/command_dispatcher.h"
#include "shell/command_owners.h"
#include "shell/frame_commands.h"
#include "shell/frame_messages.h"
#include "shell/frame_tip_bars.h"
#include "shell/frame_toolbars.h"
#include "shell/help_service.h"
#include "shell/tests/plain_data_window.h"
#include "toolbars/frame_bars.h"
#include "toolbars/tip_bar.h"

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace {

// ---- Rows ------------------------------------------------------------------------------

struct RowsCase {
  const char* what;
  int windows;
  QRect area;
  // Height of one window caption in pixels. The cases fit a rule that a row needs room for four
  // captions, so with 25 a row needs 100 pixels of the area's height.
  int caption;
  std::vector<int> perRow;  // windows in each row, top first
};

class RowTilingTest : public ::testing::TestWithParam<RowsCase> {};

// Checks the tiling by its geometry: windows are grouped into rows by their top edge, and the
// count, left edge, width and height of each row are compared with the area.
TEST_P(RowTilingTest, FillsTheAreaWithTheExtraWindowsInTheBottomRows) {
  const RowsCase& c = GetParam();
  const std::vector<QRect> places = RowTiling(c.windows, c.area, c.caption);
  ASSERT_EQ(places.size(), static_cast<size_t>(c.windows)) << c.what;
  std::map<int, std::vector<QRect>> rows;
  // The map sorts by top edge, so the rows come out top first, in the order perRow is written in.
  // Within a row the places keep the order in which RowTiling returned them.
  for (const QRect& place : places) rows[place.top()].push_back(place);
  std::vector<int> perRow;
  for (const auto& [top, row] : rows) {
    perRow.push_back(static_cast<int>(row.size()));
    // The first place returned for a row has to be its leftmost one, so this fails if a row is
    // filled from the right.
    EXPECT_EQ(row.front().left(), c.area.left()) << c.what;
    for (const QRect& place : row) {
      // Whole-number division, as in the tiling: three windows across 600 are 200 wide each, two
      // across 900 are 450. The width depends on the row's own count, so windows in the fuller
      // bottom rows are narrower.
      EXPECT_EQ(place.width(), c.area.width() / static_cast<int>(row.size())) << c.what;
      EXPECT_EQ(place.height(), c.area.height() / static_cast<int>(rows.size())) << c.what;
    }
  }
  EXPECT_EQ(perRow, c.perRow) << c.what;
}

// Five windows in a height of 200 get 200 / 100 = 2 rows, and the odd one goes to the bottom: 2
// and 3. A height of 1000 has room for ten rows but three windows use three. A height of 90 has
// room for none and still gets one row. Seven in 300 make three rows of two with one left over for
// the last, and that area starts at 10, 20 to show that the offset is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowTilingTest,
    ::testing::Values(RowsCase{"five_in_two_rows", 5, QRect(0, 0, 600, 200), 25, {2, 3}},
                      RowsCase{"one_fills_the_area", 1, QRect(0, 0, 600, 400), 25, {1}},
                      RowsCase{"rows_at_most_the_windows", 3, QRect(0, 0, 600, 1000), 25, {1, 1, 1}},
                      RowsCase{"low_area_one_row", 3, QRect(0, 0, 600, 90), 25, {3}},
                      RowsCase{"seven_in_three_rows", 7, QRect(10, 20, 900, 300), 25, {2, 2, 3}}),
    [](const auto& info) { return std::string(info.param.what); });

// Both inputs that would otherwise lead to a division by zero or to windows without a size, no
// windows and an empty area, give an empty list.
TEST(RowTiling, NothingToPlaceGivesNothing) {
  EXPECT_TRUE(RowTiling(0, QRect(0, 0, 600, 200), 25).empty());
  EXPECT_TRUE(RowTiling(3, QRect(), 25).empty());
}

// ---- A started program ------------------------------------------------------------------

class FrameCommandsTest : public ShellFixture {
 protected:
  // The owners are reset after the base set-up, so a test starts with no recorder left from an
  // earlier one. The broadcast codes go into broadcasts_, and a test that needs their order among
  // other steps puts its own function in this seam.
  void SetUp() override {
    ShellFixture::SetUp();
    ResetCommandOwners();
    Seams().broadcastToDataWindows = [this](int code) { broadcasts_.push_back(code); };
  }
  // Owners set by the tests refer to locals of the test body or to this fixture, and window table
  // slots can hold views that lived on the test's stack. Those locals are gone by now, so both are
  // cleared before the base class takes the program down.
  void TearDown() override {
    ResetCommandOwners();
    ClearWindowTable();
    CloseHelp();
    ShellFixture::TearDown();
  }

  // Makes this fixture the owner of a group of commands: each call is noted in calls_ and answered
  // with the given value. The lParam is kept as a bare number, so a pointer in it is good only as
  // long as the sender's argument lives.
  void Record(CommandOwner owner, int answer = 1) {
    SetCommandOwner(owner, [this, owner, answer](HWND, UINT command, LPARAM lParam) {
      calls_.push_back({owner, command, lParam});
      return answer;
    });
  }
  // Goes through the frame's window procedure as a menu choice would, unlike the tests that call
  // DispatchCoreCommand directly. The call is synchronous, so its effects can be checked on the
  // next line unless they are posted.
  static void Send(CMainFrame* frame, UINT command, LPARAM lParam = 0) {
    SendMessage(HWND(frame), WM_COMMAND, command, lParam);
  }
  // The MDI area takes ownership of the new window, so callers keep the pointer but must not
  // delete it. It is given a size and shown because the tilings work on visible windows.
  QMdiSubWindow* AddWindow(CMainFrame* frame) {
    QMdiSubWindow* child = frame->MdiClient()->addSubWindow(new QWidget);
    child->resize(200, 150);
    child->show();
    return child;
  }

  struct Call {
    CommandOwner owner;
    UINT command;
    LPARAM lParam;
  };
  std::vector<Call> calls_;
  std::vector<int> broadcasts_;
};

// Five normal windows and one icon: the icon is not tiled itself but takes its strip from the
// bottom of the area.
TEST_F(FrameCommandsTest, TilingInRowsPlacesTheWindowsAboveTheIcons) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->showNormal();
  QMdiArea* client = frame->MdiClient();
  std::vector<QMdiSubWindow*> windows;
  for (int i = 0; i < 6; ++i) windows.push_back(AddWindow(frame));
  windows[5]->showMinimized();
  const int caption = client->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[0]);
  // Sizes the frame so that its client area is 11 captions high: the difference in brackets is
  // what the frame itself takes up. Any height from 8 to just under 12 captions gives two rows, so
  // the strip lost to the icon, up to three captions, does not change the result whatever the
  // style's caption height is.
  frame->resize(900, 11 * caption + (frame->height() - client->viewport()->height()));
  // The resize has to reach the client area before the command measures it.
  QCoreApplication::processEvents();

  Send(frame, 10164);
  // Read after the tiling, so the windows are compared with the place the icon has once the
  // command is done.
  const int iconTop = windows[5]->y();
  std::map<int, int> perRow;
  for (int i = 0; i < 5; ++i) {
    EXPECT_LE(windows[i]->geometry().bottom(), iconTop) << i;
    ++perRow[windows[i]->y()];
  }
  // Fatal, because with a single row the first and last entries below would be the same one, and
  // with none there would be nothing to read.
  ASSERT_EQ(perRow.size(), 2u) << "room for two rows of four captions; caption " << caption << " client "
                               << client->viewport()->height() << " icon top " << iconTop;
  EXPECT_EQ(perRow.begin()->second, 2);
  EXPECT_EQ(perRow.rbegin()->second, 3);
}

TEST_F(FrameCommandsTest, TilingInRowsWithOnlyIconsMovesNothing) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  QMdiSubWindow* icon = AddWindow(frame);
  icon->showMinimized();
  Send(frame, 10019);
  // The place is taken after command 10019 has run, so that the comparison shows the effect of
  // 10164 alone.
  const QRect before = icon->geometry();
  Send(frame, 10164);
  EXPECT_EQ(icon->geometry(), before);
  EXPECT_TRUE(icon->isMinimized());
}

// ---- Help ------------------------------------------------------------------------------------

TEST(HelpContexts, FollowTheWindowKindAndTheCalendarsView) {
  struct Case {
    int kind;
    int view;
    std::uint32_t context;
  };
  // Context 0 means no topic: it is the answer for no window (-1), for a kind without help (12)
  // and for a calendar whose view is not one of the four known ones. The calendar is the kind
  // listed with several views, each having its own topic.
  const Case cases[] = {
      {-1, 0, 0},
      {kKindAddressBook, 0, 53001},
      {kKindContacts, 0, 53002},
      {kKindUserFields, 0, 53003},
      {kKindNotes, 0, 53004},
      {kKindDocuments, 0, 53005},
      {kKindCalendar, kCalendarMonthly, 53011},
      {kKindCalendar, kCalendarWeekly, 53010},
      {kKindCalendar, kCalendarDaily, 53009},
      {kKindCalendar, kCalendarTwoMonth, 53012},
      {kKindCalendar, 0, 0},
      {kKindHotlist, 0, 53007},
      {kKindJournal, 0, 53006},
      {kKindIncomeExpense, 0, 53008},
      {kKindOpportunities, 0, 53013},
      {kKindEmail, 0, 53014},
      {kKindRelatedEntries, 0, 53015},
      {12, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HelpContextOfWindowKind(c.kind, c.view), c.context) << c.kind << " " << c.view;
}

TEST_F(FrameCommandsTest, HelpCommandsShowTheirTopicInTheHelpWindow) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  struct Case {
    UINT command;
    LPARAM lParam;
    std::uint32_t topic;
  };
  // Command 10032 appears twice because its lParam matters: 0 falls back to the finder, while a
  // context number such as 53004 is shown as the topic itself.
  const Case cases[] = {
      {10029, 0, kHelpContentsTopic},    {10030, 0, kHelpContentsTopic}, {10031, 0, kHelpKeywordTopic},
      {10033, 0, kHelpOnHelpTopic},      {10036, 0, kHelpFinderTopic},   {10032, 0, kHelpFinderTopic},
      {10032, 53004, 53004},             {10034, 0, kHelpFinderTopic},
  };
  for (const Case& c : cases) {
    // Closing first sets the shown topic back to 0, so a command that does nothing cannot pass on
    // the topic of the case before it.
    CloseHelp();
    Send(frame, c.command, c.lParam);
    EXPECT_EQ(ShownHelpTopic(), c.topic) << c.command << " " << c.lParam;
  }

  // The company library has one topic for every help command.
  frame->SetLibraryOpen(true);
  // The same command showed kHelpOnHelpTopic in the table above, so the open library is what
  // changes the answer.
  Send(frame, 10033);
  EXPECT_EQ(ShownHelpTopic(), 53016u);
  frame->SetLibraryOpen(false);

  // Nothing while a print preview is up.
  CloseHelp();
  Seams().printPreviewActive = [] { return true; };
  Send(frame, 10029);
  EXPECT_EQ(ShownHelpTopic(), 0u);
}

// Closing the help window left the keyboard with no window where no window manager
// hands it back.
TEST_F(FrameCommandsTest, ClosingHelpGivesTheKeyboardBackToTheFrame) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  CloseHelp();
  Send(frame, 10029);
  ASSERT_NE(ShownHelpTopic(), 0u);
  // The window system may activate the help window later than the command returns. Until then the
  // active window is null or still the frame, so events are run for a limited number of passes
  // instead of waiting without end.
  QWidget* help = QApplication::activeWindow();
  for (int i = 0; i < 50 && (!help || help == frame); ++i) {
    QCoreApplication::processEvents();
    help = QApplication::activeWindow();
  }
  ASSERT_TRUE(help && help != frame) << "the help window takes the keyboard when it opens";
  help->close();
  // Activation comes back through events too, so this wait is bounded in the same way and the
  // check after it decides.
  for (int i = 0; i < 50 && QApplication::activeWindow() != frame; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), frame);
}

TEST_F(FrameCommandsTest, HelpTopicsComeFromTheResourceModuleWithAHeadingLine) {
  ASSERT_NE(Start(), nullptr);
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with the heading. A topic number without a heading of its own, such as 53099, gets one
  // made from the number.
  EXPECT_EQ(HelpTopicText(53004).rfind("Notes\n", 0), 0u) << HelpTopicText(53004);
  EXPECT_EQ(HelpTopicText(53099).rfind("Help Topic 53099\n", 0), 0u) << HelpTopicText(53099);
}

// ---- Folders -------------------------------------------------------------------------------------

TEST_F(FrameCommandsTest, ACopiedFolderBecomesCurrentBetweenTheTwoFolderNotices) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  QTemporaryDir copy;
  ASSERT_TRUE(copy.isValid());
  const std::string copyPath = QDir::toNativeSeparators(copy.path()).toStdString();
  std::vector<std::string> steps;
  // Stands in for the copy dialog: it fills in the path of the new folder, as the dispatcher
  // expects from this owner, and notes whether the request carried a command. A null command means
  // the user is to be asked for the folders.
  SetCommandOwner(CommandOwner::kCopyFolder, [&](HWND, UINT command, LPARAM lParam) {
    auto* request = reinterpret_cast<CopyFolderRequest*>(lParam);
    std::snprintf(request->path, kFilePathSize, "%s", copyPath.c_str());
    steps.push_back("copy " + std::to_string(command) + (request->command ? " named" : " asked"));
    return -1;  // copied, not opened
  });
  // Notes whether a folder is open at the moment of each notice, which is what proves the order:
  // 1037 goes out while none is open and 1042 once the copy has become current.
  Seams().broadcastToDataWindows = [&](int code) {
    steps.push_back(std::to_string(code) + (FolderIsOpen ? " open" : " closed"));
  };
  Send(frame, 10023);
  EXPECT_EQ(steps, (std::vector<std::string>{"copy 10023 asked", "1037 closed", "1042 open"}));
  EXPECT_TRUE(FolderIsOpen);
  EXPECT_FALSE(frame->IsUserLoggedIn()) << "a copy not opened has no login";
  // The copy is now the open folder, so its files are closed before the second copy starts.
  CloseAllDataFiles();

  // A command from another program must name its folders.
  steps.clear();
  // Command 10217 without its argument never reaches the owner, so it cannot fall back to asking
  // the user as 10023 does.
  Send(frame, 10217, 0);
  EXPECT_TRUE(steps.empty());
  FolderCommand named({"CopyFolder", "Sales", copyPath});
  Send(frame, 10217, reinterpret_cast<LPARAM>(&named));
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps[0], "copy 10217 named");
  CloseAllDataFiles();
}

TEST_F(FrameCommandsTest, AFolderCommandThatStopsChangesNothing) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  int answer = 0;
  SetCommandOwner(CommandOwner::kCopyFolder, [&](HWND, UINT, LPARAM) { return answer; });
  ASSERT_FALSE(FolderIsOpen);
  // Starting the program may itself send notices, so pending events are run and the list is
  // emptied before the first command is judged.
  Pump();
  broadcasts_.clear();
  Send(frame, 10023);
  EXPECT_TRUE(broadcasts_.empty()) << "cancelled in the chooser";
  EXPECT_FALSE(FolderIsOpen);

  // While the document editor is linked the folder stays.
  answer = 1;
  GetCommandStateSources().editorLinked = [] { return true; };
  Send(frame, 10023);
  Send(frame, 10022);
  EXPECT_TRUE(broadcasts_.empty());
  // One box for each of the two refused commands, 10023 and 10022.
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].text.find("document editor"), std::string::npos) << BoxTexts();

  // A named folder that the folder directory does not hold is not opened.
  GetCommandStateSources().editorLinked = nullptr;
  boxes_.clear();
  // Neither a name nor a path unknown to the directory opens anything, and the second send shows
  // that a missing argument is ignored as well.
  FolderCommand unknown({"OpenFolder", "No Such Folder", "/no/such/folder/../../etc"});
  Send(frame, 10216, reinterpret_cast<LPARAM>(&unknown));
  Send(frame, 10216, 0);
  EXPECT_TRUE(broadcasts_.empty());
  EXPECT_FALSE(FolderIsOpen);
}

TEST_F(FrameCommandsTest, AFolderNamedByACommandOpensByItsCanonicalPathBetweenTheTwoFolderNotices) {
  // The working directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const QString workingDirectory = QDir::currentPath();
  QTemporaryDir folders;
  ASSERT_TRUE(QDir(folders.path()).mkpath("sales"));
  const std::string sales = QDir::toNativeSeparators(folders.filePath("sales")).toStdString();
  CMainFrame* frame = Start("/P:" + sales);
  ASSERT_NE(frame, nullptr) << BoxTexts();
  ASSERT_TRUE(FolderIsOpen) << BoxTexts();

  // The folder directory of this test knows the folder by its name and path.
  SaveFolderDirectoryLocation(QDir::toNativeSeparators(folders.path()).toStdString().c_str());
  ASSERT_EQ(OpenFolderDirectory(true), 0);
  // FolderEntry is the global buffer that AddFolderDirectoryEntry stores from. It is zeroed first
  // so that no field of an earlier entry goes along with the name and path.
  std::memset(&FolderEntry, 0, sizeof FolderEntry);
  std::snprintf(FolderEntry.name, sizeof FolderEntry.name, "%s", "Sales");
  std::snprintf(FolderEntry.path, sizeof FolderEntry.path, "%s", sales.c_str());
  ASSERT_EQ(AddFolderDirectoryEntry(), 0);
  CloseFolderDirectory();

  // Regression: the tip bar kept asking to open a folder while one was open.
  MainToolBar* tips = FrameBarsOf(*frame) ? FrameBarsOf(*frame)->SmartTipBar() : nullptr;
  ASSERT_NE(tips, nullptr);
  const std::string openFolderHint = SmartTipText(kFirstHintText);
  EXPECT_NE(tips->TipText(), openFolderHint) << "opened at start";

  // Command 10015 closes the folder, which both brings the hint back to the tip bar and gives the
  // open commands below a closed start.
  Send(frame, 10015);
  ASSERT_FALSE(FolderIsOpen);
  EXPECT_EQ(tips->TipText(), openFolderHint) << "closed";
  std::vector<std::string> steps;
  Seams().broadcastToDataWindows = [&](int code) {
    steps.push_back(std::to_string(code) + (FolderIsOpen ? " open" : " closed"));
  };

  // A path that only leads elsewhere is refused however it is spelt.
  FolderCommand elsewhere({"OpenFolder", "", sales + "/../other"});
  Send(frame, 10216, reinterpret_cast<LPARAM>(&elsewhere));
  EXPECT_TRUE(steps.empty());
  EXPECT_FALSE(FolderIsOpen);

  // This one resolves back to the known folder, although "reports" was never created, so the
  // spelling is worked out without needing that part on disk. The name is left empty to show that
  // the path alone finds the entry.
  FolderCommand named({"OpenFolder", "", sales + "/reports/.."});
  Send(frame, 10216, reinterpret_cast<LPARAM>(&named));
  EXPECT_EQ(steps, (std::vector<std::string>{"1037 closed", "1042 open"})) << BoxTexts();
  EXPECT_TRUE(FolderIsOpen);
  EXPECT_TRUE(frame->IsUserLoggedIn());
  // The folder is opened by the resolved path, not by the spelling given in the command.
  EXPECT_STREQ(GetCurrentFolderPath(), sales.c_str());
  EXPECT_NE(tips->TipText(), openFolderHint) << "opened again";
  // The program ends while the temporary folder and the steps list, which the broadcast seam
  // refers to, still exist. Only then are the files closed and the working directory moved back.
  app_.reset();
  CloseAllDataFiles();
  QDir::setCurrent(workingDirectory);
}

// ---- Lists ------------------------------------------------------------------------------------------

// A view that notes the messages it receives.
class RecordingView : public QWidget, public MessageHandler {
 public:
  // Answers 0 to everything and passes nothing on, so the list holds just what the view was sent,
  // in order.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back({message, wParam, lParam});
    return 0;
  }
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Message> messages;
};

// The E-mail window's view: the frame finds it by its run-time class.
class RecordingMailView : public CBaseView {
 public:
  // This string is the whole identity of the view for the frame, so it must match the name the
  // frame looks for.
  const char* RunTimeClassName() const override { return "CEmailView"; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back({message, wParam, lParam});
    return 0;
  }
  std::vector<RecordingView::Message> messages;
};

TEST_F(FrameCommandsTest, LoggingInAgainTellsTheEmailWindowOfTheNewUser) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  RecordingView mail;
  SetWindowTableSlot(kKindEmail, HWND(&mail));
  int answer = 2;  // refused
  // Replaces the login with a fixed answer, read by reference so that the loop can change it: 2 is
  // a refusal and 1 a success.
  Seams().openFolder = [&](CMainFrame&, const char*) { return answer; };
  // Only the flag is set, with no folder behind it, to get the command past the check for an open
  // folder. It is cleared at the end so that the teardown does not take a folder for open.
  FolderIsOpen = 1;
  for (const int result : {2, 1}) {
    answer = result;
    mail.messages.clear();
    Send(frame, 10040);
    // The notice may be posted rather than sent, so events are run before looking. The view can
    // receive other messages meanwhile, which is why the list is searched for 0x285E instead of
    // being compared whole.
    Pump();
    const bool told = std::any_of(mail.messages.begin(), mail.messages.end(),
                                  [](const RecordingView::Message& m) { return m.message == 0x285E; });
    EXPECT_EQ(told, result == 1) << result;
  }
  FolderIsOpen = 0;
}

TEST_F(FrameCommandsTest, RefreshStepsTheFollowingListsAndSendsEveryListEvent) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  // The contacts view is both in the window table and the current entry view, which is what makes
  // it a following list. It first gets a loader step naming the main list in wParam, then the list
  // event, both with 0xFFFF in lParam.
  RecordingView contacts, main;
  SetWindowTableSlot(kKindContacts, HWND(&contacts));
  SetCurrentEntryView(HWND(&contacts));
  SetMainListView(HWND(&main));
  Send(frame, 10334);
  ASSERT_EQ(contacts.messages.size(), 2u);
  EXPECT_EQ(contacts.messages[0].message, WM_LOADER_STEP);
  EXPECT_EQ(HandleFromParam(static_cast<std::intptr_t>(contacts.messages[0].wParam)), HWND(&main));
  EXPECT_EQ(contacts.messages[0].lParam, 0xFFFF);
  EXPECT_EQ(contacts.messages[1].message, WM_LIST_EVENT);
  EXPECT_EQ(contacts.messages[1].lParam, 0xFFFF);

  // Another current-entry view only hears of the events.
  RecordingView notes;
  SetCurrentEntryView(HWND(&notes));
  Send(frame, 10334);
  ASSERT_EQ(notes.messages.size(), 1u);
  EXPECT_EQ(notes.messages[0].message, WM_LIST_EVENT);
}

TEST_F(FrameCommandsTest, ListFontsAndColoursGoToTheirOwnerAndThenToTheEmailView) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  Record(CommandOwner::kListColors);
  Record(CommandOwner::kListFont);
  Record(CommandOwner::kListFontToAll);
  // The E-mail window's view, found by its class wherever it is.
  auto* mailView = new RecordingMailView;
  mailView->setParent(frame);
  RecordingMailView& mail = *mailView;
  // Without a data window the commands have no list to work on and are refused.
  Send(frame, 10249);
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(mail.messages.empty());
  // They act on the active data window's list.
  OpenPlainDataWindow(frame);
  const std::pair<UINT, CommandOwner> cases[] = {{10247, CommandOwner::kListColors},
                                                 {10248, CommandOwner::kListColors},
                                                 {10249, CommandOwner::kListFont},
                                                 {10250, CommandOwner::kListFontToAll}};
  for (const auto& [command, owner] : cases) {
    calls_.clear();
    mail.messages.clear();
    Send(frame, command);
    // One command gives exactly one call to its owner and one message to the mail view, so a
    // command passed on twice would fail here too.
    ASSERT_EQ(calls_.size(), 1u) << command;
    EXPECT_EQ(calls_[0].owner, owner) << command;
    ASSERT_EQ(mail.messages.size(), 1u) << command;
    EXPECT_EQ(mail.messages[0].message, WM_COMMAND);
    EXPECT_EQ(mail.messages[0].wParam, command);
  }
}

// ---- Set-up ---------------------------------------------------------------------------------------

TEST_F(FrameCommandsTest, LayoutSavingSwitchesAndIsStored) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  // The setting starts switched on, so the first command turns it off and the second on again,
  // which also leaves it as it was found.
  for (const int expected : {0, 1}) {
    Send(frame, 10169);
    EXPECT_EQ(LayoutSavingEnabled, expected);
    // Starts at -1, which neither state uses, so a read that stores nothing is noticed. The null
    // arguments are the settings this test does not ask for.
    std::int32_t stored = -1;
    TransferDesktopSettings(true, nullptr, nullptr, nullptr, nullptr, nullptr, &stored);
    EXPECT_EQ(stored, expected);
  }
}

TEST_F(FrameCommandsTest, OpportunitySetupRunsItsWizardOnlyWhenDueAndOnlyFromTheProgramFolder) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  QTemporaryDir program, data;
  ASSERT_TRUE(QDir(program.path()).mkpath("Wizards"));
  ASSERT_TRUE(QDir(data.path()).mkpath("Wizards"));
  // Only live wizard libraries count: not one switched off, nor a Windows library.
  for (const QString& file : {program.path() + "/Wizards/ZIRWiz.so", program.path() + "/Wizards/MailWiz.so",
                              program.path() + "/Wizards/OffWiz.so_", program.path() + "/Wizards/OldWiz.dll",
                              data.path() + "/Wizards/PlantedWiz.so", program.path() + "/Wizards/Readme.txt"}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  SetProgramFolder(QDir::toNativeSeparators(program.path()).toStdString().c_str());
  SetCurrentFolderPath(QDir::toNativeSeparators(data.path()).toStdString().c_str());
  const std::vector<std::string> wizards = ProgramWizardFiles();
  ASSERT_EQ(wizards.size(), 2u);
  EXPECT_NE(wizards[0].find("MailWiz.so"), std::string::npos) << wizards[0];
  EXPECT_NE(wizards[1].find("ZIRWiz.so"), std::string::npos) << wizards[1];

  Record(CommandOwner::kOpportunitySetup);
  std::vector<std::string> started;
  // Fills all three places where the user record holds something of the password: the plain field,
  // its hash and the exact hash. The handler below checks that none of them reaches the wizard.
  std::strcpy(UserRecordBuffer.user.password, "secret");
  std::strcpy(UserRecordBuffer.user.passwordHash, "$argon2id$v=19$hash");
  ASSERT_EQ(SetUserExactPassword(&UserRecordBuffer.user, "Secret"), 0);
  SetCommandOwner(CommandOwner::kWizardStart, [&](HWND, UINT, LPARAM lParam) {
    const auto* request = reinterpret_cast<const WizardStartRequest*>(lParam);
    started.emplace_back(request->path);
    // The outside library never sees the password or its hash.
    const auto* user = static_cast<const UserFileRecord*>(request->userRecord);
    EXPECT_STREQ(user->user.password, "XXXXXXXXXXX");
    EXPECT_STREQ(user->user.passwordHash, "");
    // Regression: the hash of the password as typed went out with the copy.
    const char* exact = reinterpret_cast<const char*>(&user->user) + kUserExactPasswordHashOffset;
    EXPECT_TRUE(std::all_of(exact, exact + kUserExactPasswordHashSize, [](char c) { return c == 0; }));
    EXPECT_FALSE(UserPasswordMatchesExactly(&user->user, "Secret"));
    // The rest of the record does go out: the copy still says who the user is.
    EXPECT_STREQ(user->user.name, UserRecordBuffer.user.name);
    return 1;
  });
  struct Case {
    const char* what;
    int showWizard;  // -1: the key is missing
    bool wizard;
  };
  // The order matters: the first case needs the registry value to be missing, and the later ones
  // write it. A missing value counts as due, just like 1, and only 0 holds the wizard back.
  for (const Case& c : {Case{"no key", -1, true}, Case{"shown already", 0, false}, Case{"asked again", 1, true}}) {
    if (c.showWizard >= 0) WriteRegistryDword(kUserScope, "Wizards\\ZirStratLib", "ShowWizard", c.showWizard);
    EXPECT_EQ(OpportunityWizardDue(), c.wizard) << c.what;
    started.clear();
    calls_.clear();
    DispatchCoreCommand(*frame, 10258, 0);
    EXPECT_EQ(started.size(), c.wizard ? 1u : 0u) << c.what;
    if (!started.empty()) {
      EXPECT_NE(started[0].find("ZIRWiz.so"), std::string::npos);
    }
    EXPECT_EQ(calls_.size(), 1u) << c.what << ": the set-up opens in every case";
  }
  // The program folder, the current folder path and the user record are global, so they are put
  // back for the tests that follow.
  SetProgramFolder(CRV_PROGRAM_DIR);
  SetCurrentFolderPath("");
  std::memset(UserRecordBuffer.user.password, 0, sizeof UserRecordBuffer.user.password);
  std::memset(UserRecordBuffer.user.passwordHash, 0, sizeof UserRecordBuffer.user.passwordHash);
  ClearUserExactPassword(&UserRecordBuffer.user);
}

TEST_F(FrameCommandsTest, TheHolidayEditorWaitsUntilTheCalendarIsClosed) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  Record(CommandOwner::kHolidayEditor);
  QWidget calendar;
  // A filled calendar slot is what counts as an open calendar, so a plain widget is enough here.
  SetWindowTableSlot(kKindCalendar, HWND(&calendar));
  Send(frame, 10428);
  EXPECT_TRUE(calls_.empty());
  EXPECT_NE(BoxTexts().find("Please close the calendar and try again."), std::string::npos) << BoxTexts();
  // An empty handle in the slot stands for the closed calendar, and the same command now reaches
  // its owner.
  SetWindowTableSlot(kKindCalendar, HWND());
  Send(frame, 10428);
  EXPECT_EQ(calls_.size(), 1u);
}

// ---- Macros --------------------------------------------------------------------------------------

struct MacroCase {
  const char* what;
  MacroRecorderState state;
  UINT command;
  bool passed;
  // The command the owner receives, which differs from the one sent when a recording has to be
  // ended first. It is 0 where nothing is passed.
  UINT passedCommand;
};

class MacroGuardTest : public FrameCommandsTest, public ::testing::WithParamInterface<MacroCase> {};

TEST_P(MacroGuardTest, StoredMacrosWaitForThePlayerAndEndARecording) {
  const MacroCase& c = GetParam();
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  Record(CommandOwner::kMacroCommand);
  // Fixes the recorder's state for the whole test, whatever the command does.
  GetCommandStateSources().macroRecorder = [&] { return c.state; };
  FolderCommand arguments({"Weekly Report"});
  // Command 10219 takes its macro name from the argument object, while the other commands are sent
  // with 0.
  DispatchCoreCommand(*frame, c.command, c.command == 10219 ? reinterpret_cast<LPARAM>(&arguments) : 0);
  ASSERT_EQ(calls_.size(), c.passed ? 1u : 0u) << c.what;
  if (!c.passed) return;
  EXPECT_EQ(calls_[0].command, c.passedCommand) << c.what;
  // True only for a command that was turned into 10172: choosing or running a stored macro during
  // a recording. Where 10172 itself was sent, its lParam is not checked.
  if (c.passedCommand == 10172 && c.command != 10172) {
    EXPECT_EQ(calls_[0].lParam, 2) << "lParam 2 ends the recording";
  }
}

constexpr MacroRecorderState kIdle{};
constexpr MacroRecorderState kPlaying{true, false, false};
constexpr MacroRecorderState kPaused{false, true, false};
constexpr MacroRecorderState kRecording{false, false, true};

// Playing or paused, a stored macro is dropped. Recording, 33256 and 10219 arrive as 10172. The
// record and play commands, 10172 and 10173, go through unchanged in the states tried here.
INSTANTIATE_TEST_SUITE_P(
    States, MacroGuardTest,
    ::testing::Values(MacroCase{"run_named_idle", kIdle, 10219, true, 10219},
                      MacroCase{"run_named_while_playing", kPlaying, 10219, false, 0},
                      MacroCase{"choose_while_paused", kPaused, 33256, false, 0},
                      MacroCase{"choose_while_recording", kRecording, 33256, true, 10172},
                      MacroCase{"run_named_while_recording", kRecording, 10219, true, 10172},
                      MacroCase{"record_while_playing", kPlaying, 10172, true, 10172},
                      MacroCase{"play_while_recording", kRecording, 10173, true, 10173}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FrameCommandsTest, AMacroNameFromACommandIsCheckedAsTheMacroListChecksOne) {
  struct Case {
    std::string name;
    std::string canonical;  // "" refused
  };
  // Blanks and tabs at the ends are removed first, so a name of spaces is refused like an empty
  // one. The limit is 31 characters: 31 pass and 32 are refused, not cut short. A control
  // character inside the name refuses it.
  const Case cases[] = {
      {"Weekly", "Weekly"},
      {"  Weekly Report\t", "Weekly Report"},
      {std::string(31, 'M'), std::string(31, 'M')},
      {std::string(32, 'M'), ""},
      {"", ""},
      {"   ", ""},
      {"Bad\x01Name", ""},
      {"Line\nBreak", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CanonicalMacroName(c.name), c.canonical) << c.name;

  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  std::vector<std::string> names;
  // Command 33256 opens the macro list and carries no name, so its lParam must not be read as
  // text. For the other commands the text is copied at once, as it belongs to the sender.
  SetCommandOwner(CommandOwner::kMacroCommand, [&](HWND, UINT command, LPARAM lParam) {
    names.emplace_back(command == 33256 ? "(the macro list)" : reinterpret_cast<const char*>(lParam));
    return 1;
  });
  const std::string tooLong(40, 'x');
  Send(frame, 10256, reinterpret_cast<LPARAM>(" Weekly "));
  Send(frame, 10256, reinterpret_cast<LPARAM>(tooLong.c_str()));
  // No name at all is dropped quietly by 10256, just like the name of 40 characters before it.
  Send(frame, 10256, 0);
  FolderCommand longArgument({tooLong});
  // A name that is too long does not turn into a choice from the list: nothing is passed on.
  Send(frame, 10219, reinterpret_cast<LPARAM>(&longArgument));
  // RunMacro with empty parentheses lets the user choose.
  FolderCommand emptyArgument({""});
  Send(frame, 10219, reinterpret_cast<LPARAM>(&emptyArgument));
  // Five commands were sent and two got through: the trimmed name from the first and the macro
  // list from the last.
  EXPECT_EQ(names, (std::vector<std::string>{"Weekly", "(the macro list)"}));
}

}  // namespace
