// The main frame's command hook: which function runs each command, what reaches
// the message map, the user bars, the document verbs, the Address Book's view,
// and the commands that wait for their owner.

#include "shell/tests/shell_fixture.h"

#include "data/user_file_record.h"
#include "folders/open_folder.h"
#include "framework/window_table.h"
#include "platform/ui/frames.h"
#include "platform/ui/menus.h"
#include "platform/ui/view.h"
#include "platform/ui/window_messages.h"
#include "shell/command_dispatcher.h"
#include "shell/command_owners.h"
#include "shell/menu_model.h"
#include "shell/program_state.h"
#include "shell/tests/plain_data_window.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct RouteCase {
  UINT command;
  CommandRoute route;
  const char* action;  // the table's entry; "" for the other routes
};

class CommandRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(CommandRouteTest, NamesTheFunctionThatRunsTheCommand) {
  const RouteCase& c = GetParam();
  EXPECT_EQ(RouteOfCommand(c.command), c.route) << c.command;
  const CoreCommand* entry = FindCoreCommand(c.command);
  EXPECT_STREQ(entry ? entry->action : "", c.action) << c.command;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandRouteTest,
    ::testing::Values(
        RouteCase{10017, CommandRoute::kTable, "TileSubWindows"},
        RouteCase{10018, CommandRoute::kTable, "CascadeSubWindows"},
        RouteCase{10019, CommandRoute::kTable, "ArrangeIcons"},
        RouteCase{10164, CommandRoute::kTable, "TileWindowsInRows"},
        RouteCase{10020, CommandRoute::kTable, "CloseAllDataWindows"},
        RouteCase{10169, CommandRoute::kTable, "TransferDesktopSettings"},
        RouteCase{10238, CommandRoute::kTable, "OpenAddressBookWindow"},
        RouteCase{34617, CommandRoute::kTable, "OpenEmailWindow"},
        RouteCase{10334, CommandRoute::kTable, "RefreshAllEntryRows"},
        RouteCase{10175, CommandRoute::kTable, "RunProgramDialog"},
        RouteCase{10022, CommandRoute::kTable, "SelectFolder"},
        RouteCase{10216, CommandRoute::kTable, "SelectFolder"},
        RouteCase{10023, CommandRoute::kTable, "CopyFolderCommand"},
        RouteCase{10218, CommandRoute::kTable, "CopyFolderCommand"},
        RouteCase{10040, CommandRoute::kTable, "OnLogin"},
        RouteCase{10044, CommandRoute::kTable, "RunFolderBackupCommand"},
        RouteCase{10045, CommandRoute::kTable, "RunFolderBackupCommand"},
        RouteCase{10042, CommandRoute::kTable, "RunImportExportCommand"},
        RouteCase{10178, CommandRoute::kTable, "RunSetupTransferDialog"},
        RouteCase{10182, CommandRoute::kTable, "RunSetupTransferDialog"},
        RouteCase{10258, CommandRoute::kTable, "OpenOpportunitySetup"},
        RouteCase{10186, CommandRoute::kTable, "RunUserMenuEntry"},
        RouteCase{10195, CommandRoute::kTable, "RunUserMenuEntry"},
        RouteCase{10172, CommandRoute::kTable, "MacroCommand"},
        RouteCase{33256, CommandRoute::kTable, "MacroCommand"},
        RouteCase{33227, CommandRoute::kTable, "RouteDocumentCommand"},
        RouteCase{33312, CommandRoute::kTable, "RunQuickPrintCommand"},
        RouteCase{10029, CommandRoute::kTable, "RunHelpCommand"},
        RouteCase{10036, CommandRoute::kTable, "RunHelpCommand"},
        RouteCase{10429, CommandRoute::kTable, "OnHelpToursRequest"},
        RouteCase{10049, CommandRoute::kTable, "ShowAboutBox"},
        RouteCase{10414, CommandRoute::kTable, "LaunchCompanionProgram"},
        RouteCase{33130, CommandRoute::kTable, "RunAddressBookCommand"},
        // Not in the table: the message map's and the view's.
        RouteCase{10035, CommandRoute::kBaseClass, ""},
        RouteCase{10196, CommandRoute::kBaseClass, ""},
        RouteCase{10402, CommandRoute::kBaseClass, ""},
        RouteCase{10849, CommandRoute::kBaseClass, ""},
        RouteCase{10876, CommandRoute::kBaseClass, ""},
        RouteCase{100, CommandRoute::kBaseClass, ""},
        RouteCase{133, CommandRoute::kBaseClass, ""},
        RouteCase{101, CommandRoute::kUserBar, ""},
        RouteCase{132, CommandRoute::kUserBar, ""},
        RouteCase{10850, CommandRoute::kDocumentVerb, ""},
        RouteCase{10875, CommandRoute::kDocumentVerb, ""}),
    [](const auto& info) { return std::to_string(info.param.command); });

// A started program whose command owners are recorders.
class CommandDispatcherTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ResetCommandOwners();
  }
  void TearDown() override {
    ResetCommandOwners();
    ClearWindowTable();
    ShellFixture::TearDown();
  }

  struct Call {
    CommandOwner owner;
    UINT command;
    LPARAM lParam;
  };

  void Record(CommandOwner owner, int answer = 1) {
    SetCommandOwner(owner, [this, owner, answer](HWND, UINT command, LPARAM lParam) {
      calls_.push_back({owner, command, lParam});
      return answer;
    });
  }

  // The command as a menu (high word 0) or an accelerator (high word 1) sends it.
  static void Send(CMainFrame* frame, UINT command, LPARAM lParam = 0, std::uint16_t high = 0) {
    SendMessage(HWND(frame), WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(command), high), lParam);
  }

  // Message-map entries of the frame that note what reaches them.
  void MapRecorders(CMainFrame* frame, std::initializer_list<UINT> commands) {
    for (const UINT command : commands) frame->MapCommand(command, [this, command] { reachedMap_.push_back(command); });
  }

  std::vector<Call> calls_;
  std::vector<UINT> reachedMap_;
};

// Every table entry whose owner runs it alone reaches that owner with its number
// and the caller's argument.
TEST_F(CommandDispatcherTest, EachOwnersCommandReachesItsOwner) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  for (UINT command = 0; command < 40000; ++command) {
    const CoreCommand* entry = FindCoreCommand(command);
    if (!entry || entry->work || entry->owner == CommandOwner::kCount) continue;
    calls_.clear();
    Record(entry->owner);
    EXPECT_TRUE(DispatchCoreCommand(*frame, command, 7)) << command;
    ASSERT_EQ(calls_.size(), 1u) << command << " " << entry->action;
    EXPECT_EQ(calls_[0].owner, entry->owner) << command;
    EXPECT_EQ(calls_[0].command, command);
    EXPECT_EQ(calls_[0].lParam, 7) << command;
    EXPECT_STREQ(CommandOwnerName(entry->owner), entry->action) << command;
  }
}

TEST_F(CommandDispatcherTest, TheHighWordOfTheCommandDoesNotCount) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  Record(CommandOwner::kFolderBackup);
  Record(CommandOwner::kInfoBox);
  for (const UINT command : {10044u, 10310u})
    for (const std::uint16_t high : {0, 1, 0x300}) Send(frame, command, 0, high);
  ASSERT_EQ(calls_.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(calls_[i].command, i < 3 ? 10044u : 10310u) << i;
}

// The menu item's state and the command's fate have one source: a command whose
// item is grayed does nothing when an accelerator (high word 1) sends it.
TEST_F(CommandDispatcherTest, ACommandRefusedInTheMenuIsRefusedByAcceleratorToo) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  ASSERT_FALSE(FolderIsOpen);
  std::vector<UINT> dispatched;
  Seams().dispatchCommand = [&](CMainFrame&, UINT command, LPARAM) {
    dispatched.push_back(command);
    return true;
  };
  QMenu* window = WindowMenuHandle;
  ASSERT_NE(window, nullptr);
  Seams().updateMenu(window);
  for (const UINT command : {10238u, 10239u, 10246u, 10257u, 34617u}) {
    QAction* item = FindMenuCommand(window, command);
    ASSERT_NE(item, nullptr) << command;
    EXPECT_FALSE(item->isEnabled()) << command;
    Send(frame, command, 0, 1);
  }
  EXPECT_TRUE(dispatched.empty());
  // An item that is offered runs by accelerator as from the menu.
  EXPECT_TRUE(FindMenuCommand(window, 10164)->isEnabled());
  Send(frame, 10164, 0, 1);
  EXPECT_EQ(dispatched, std::vector<UINT>{10164});
}

// The rights and restrictions that grey an item refuse its command whichever way
// it comes, before the dispatcher passes it to its owner.
TEST_F(CommandDispatcherTest, RightsAndRestrictionsRefuseOwnersCommandsFromAnySource) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  const UserFileRecord saved = UserRecordBuffer;
  const int16_t savedExchange = UserValue1566;
  auto setRights = [](int16_t value) {
    for (int16_t& word : UserRecordBuffer.user.rights) word = value;
    // The opportunity set-up and opportunity rights words of the user record.
    for (const size_t offset : {size_t{1096}, size_t{1098}})
      std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + offset, &value, sizeof value);
  };
  struct Case {
    UINT command;
    CommandOwner owner;
  };
  const Case cases[] = {
      {10258, CommandOwner::kOpportunitySetup}, {10305, CommandOwner::kDeleteNotesByDate},
      {10306, CommandOwner::kDeleteDocumentsByDate}, {10055, CommandOwner::kUserFieldDefinitions},
      {10042, CommandOwner::kImportExport},     {10178, CommandOwner::kSetupTransfer},
      {10182, CommandOwner::kSetupTransfer},
  };
  for (const Case& c : cases) Record(c.owner);
  FolderIsOpen = 1;
  frame->SetUserLoggedIn(true);
  struct State {
    const char* what;
    int16_t rights;
    int16_t exchange;
    bool runs;
  };
  for (const State& state : {State{"no rights", 0, 0, false}, State{"every right", -1, 0, true},
                             State{"output restricted", -1, 1, true}}) {
    setRights(state.rights);
    UserValue1566 = state.exchange;
    for (const Case& c : cases) {
      // The transfers to another folder go by the output restriction, the others
      // by the rights words.
      const bool transfer = c.command >= 10178 && c.command <= 10182;
      const bool expected = transfer ? state.exchange == 0 : state.runs;
      for (const std::uint16_t high : {0, 1}) {
        calls_.clear();
        Send(frame, c.command, 0, high);
        EXPECT_EQ(calls_.size(), expected ? 1u : 0u) << state.what << " " << c.command << " high word " << high;
      }
    }
  }
  FolderIsOpen = 0;
  UserRecordBuffer = saved;
  UserValue1566 = savedExchange;
}

TEST_F(CommandDispatcherTest, ACommandWaitingForItsOwnerIsTakenAndGreyed) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  // The wizards' owner is not there (as in a program built without the bar).
  SetCommandOwner(CommandOwner::kWizards, nullptr);
  EXPECT_FALSE(CMainFrame::HasCommandHandler(10336));
  MapRecorders(frame, {10336});
  Send(frame, 10336);
  EXPECT_TRUE(reachedMap_.empty()) << "a table command never goes on to the map";

  Record(CommandOwner::kWizards);
  EXPECT_TRUE(CMainFrame::HasCommandHandler(10336));
  EXPECT_TRUE(CMainFrame::HasCommandHandler(10020)) << "the frame's own work needs no owner";
  EXPECT_FALSE(CMainFrame::HasCommandHandler(10849));
}

// Fault guarded: the map's handler of 10040 ran besides (or instead of) the login
// of the dispatcher.
TEST_F(CommandDispatcherTest, LoginNeverReachesTheMessageMap) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  int logins = 0;
  Seams().openFolder = [&](CMainFrame&, const char* path) {
    EXPECT_STREQ(path, "") << "logging in again names no folder";
    ++logins;
    return 2;
  };
  MapRecorders(frame, {10040});
  FolderIsOpen = 1;
  Send(frame, 10040);
  FolderIsOpen = 0;
  EXPECT_EQ(logins, 1);
  EXPECT_TRUE(reachedMap_.empty());
}

TEST_F(CommandDispatcherTest, UserBarButtonsRunOnTheirBarElseReachTheMap) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  // The custom buttons act on the active data window.
  OpenPlainDataWindow(frame);
  QWidget bar;
  SetCommandOwner(CommandOwner::kUserBarButton, [&](HWND, UINT command, LPARAM lParam) {
    if (HandleFromParam(lParam) != HWND(&bar)) return 0;
    calls_.push_back({CommandOwner::kUserBarButton, command, lParam});
    return 1;
  });
  MapRecorders(frame, {101, 132});
  Send(frame, 101, HandleToParam(HWND(&bar)));
  Send(frame, 132, HandleToParam(HWND(&bar)), 1);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].command, 101u);
  EXPECT_EQ(calls_[1].command, 132u);
  EXPECT_TRUE(reachedMap_.empty());

  QWidget other;
  Send(frame, 101, 0);
  Send(frame, 132, HandleToParam(HWND(&other)));
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(reachedMap_, (std::vector<UINT>{101, 132}));
}

TEST_F(CommandDispatcherTest, DocumentVerbsShowTheCurrentDocumentAndTheirNeighboursReachTheMap) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  Record(CommandOwner::kShowCurrentDocument);
  MapRecorders(frame, {10849, 10850, 10875, 10876});
  for (const UINT command : {10849u, 10850u, 10875u, 10876u}) Send(frame, command);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].command, 0u) << "verb 0";
  EXPECT_EQ(calls_[1].command, 25u) << "verb 25";
  EXPECT_EQ(reachedMap_, (std::vector<UINT>{10849, 10876}));
}

// A view that answers message 1080 as the Address Book's does.
class AddressBookViewStandIn : public QWidget, public MessageHandler {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_ADDRESS_BOOK_COMMAND) return DefWindowProc(HWND(this), message, wParam, lParam);
    commands.push_back(static_cast<UINT>(wParam));
    return wParam == 10100 ? 0 : -1;
  }
  std::vector<UINT> commands;
};

TEST_F(CommandDispatcherTest, CoreCommandsNobodyElseTakesGoToTheAddressBookView) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  AddressBookViewStandIn view;
  SetWindowTableSlot(kKindAddressBook, HWND(&view));
  MapRecorders(frame, {10101, 10102});
  Send(frame, 10100);  // an Address Book command
  Send(frame, 10101);  // the map's
  Send(frame, 10103);  // nobody's: the view declines it
  Send(frame, 20000);  // outside the core's numbers
  EXPECT_EQ(view.commands, (std::vector<UINT>{10100, 10103}));
  EXPECT_EQ(reachedMap_, (std::vector<UINT>{10101}));

  // The menus offer what the list engine runs, while its view is open.
  GetCommandStateSources().addressBookCommand = [](UINT command) { return command == 10100; };
  EXPECT_TRUE(CoreCommandAvailable(10100));
  EXPECT_FALSE(CoreCommandAvailable(10103));
  SetWindowTableSlot(kKindAddressBook, HWND());
  EXPECT_FALSE(CoreCommandAvailable(10100));
}

// Fault guarded: View > All Entries stayed greyed as not available although the
// Address Book's list runs it.
TEST_F(CommandDispatcherTest, AllEntriesRunsInTheOpenAddressBookView) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  const UserFileRecord saved = UserRecordBuffer;
  for (int16_t& word : UserRecordBuffer.user.rights) word = -1;
  FolderIsOpen = 1;
  frame->SetUserLoggedIn(true);
  const auto offered = [] { return BuildMenuModel(CurrentCommandState(), &CMainFrame::HasCommandHandler).Item(33130); };

  EXPECT_EQ(offered().reason, RefusalReason::kAddressBookClosed) << "no Address Book yet";
  AddressBookViewStandIn view;
  QWidget list(&view);
  Send(frame, 33130);
  EXPECT_TRUE(view.commands.empty());

  SetWindowTableSlot(kKindAddressBook, HWND(&view));
  EXPECT_TRUE(offered().enabled);
  for (const std::uint16_t high : {0, 1}) Send(frame, 33130, 0, high);
  EXPECT_EQ(view.commands, (std::vector<UINT>{33130, 33130})) << "from the menu and from the keys";

  FolderIsOpen = 0;
  UserRecordBuffer = saved;
}

}  // namespace
