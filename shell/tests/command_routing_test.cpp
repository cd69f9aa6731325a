// Commands reach the window they are chosen in, and the buttons that read the
// chosen entry (Web Page, Dial, Phone) work in the running program.
#include "shell/tests/shell_fixture.h"

#include "addressbook/list/entry_list_window.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "addressbook/windows/address_book_window.h"
#include "addressbook/windows/entry_drops.h"
#include "addressbook/windows/related_entries.h"
#include "core/programs.h"
#include "core/text_store.h"
#include "framework/base_view.h"
#include "framework/data_window_operations.h"
#include "framework/framework_seams.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/ui/menus.h"
#include "platform/ui/window_messages.h"
#include "shell/command_owners.h"
#include "shell/command_permission.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <string>
#include <vector>

namespace {

constexpr UINT kKeepMarkedOnly = 10119;
constexpr UINT kOutputEntries = 10177;
constexpr UINT kGlobalEdit = 10301;
constexpr UINT kRelateEntries = 10426;
constexpr UINT kDialEntry = 10335;
constexpr UINT kDialCurrentEntry = 10212;
constexpr UINT kPhoneButton = 32794;
constexpr UINT kMonthlyView = 33147;
constexpr UINT kDailyView = 33149;
// The words of the box that says the folder has no Web Page field.
constexpr const char* kNoWebPageFieldWords = "Web Page system user-defined field";

class CommandRoutingTest : public AddressBookShellFixture {
 protected:
  // Marks the rows at those places and makes the first of them current.
  static void MarkBookRows(std::initializer_list<size_t> places) {
    const std::vector<ItemNode*> rows = BookRows();
    for (const size_t at : places) rows[at]->flags |= kItemMarked;
    if (EntryListWindow* book = GetAddressBookListWindow()) book->SetCurrentRow(rows[*places.begin()]);
  }

  static void Command(HWND to, UINT command) { SendMessage(to, WM_COMMAND, command, 0); }
};

// Fault guarded: Opportunities > Edit > Keep Marked Only emptied the Address
// Book's list (its marked rows only) and left the Opportunities list alone.
TEST_F(CommandRoutingTest, KeepMarkedOnlyKeepsTheAddressBookListWhenChosenInOpportunities) {
  MarkBookRows({1});
  const size_t before = BookRows().size();
  frame_->OpenOpportunitiesWindow();
  Pump();
  ASSERT_EQ(CurrentCommandState().activeWindowKind, kKindOpportunities);
  Command(HWND(frame_), kKeepMarkedOnly);
  Pump();
  EXPECT_EQ(BookRows().size(), before) << "the Address Book's rows stay";

  // In the Address Book itself the command keeps its marked rows.
  frame_->OpenAddressBookWindow();
  Pump();
  ASSERT_EQ(CurrentCommandState().activeWindowKind, kKindAddressBook);
  Command(HWND(frame_), kKeepMarkedOnly);
  Pump();
  EXPECT_EQ(BookRows().size(), 1u);
}

// Fault guarded: the marks of the Calendar's monthly view, which has no rows,
// counted as run whenever the Address Book was open (its list was taken for the
// month view's), though nothing ran them there.
TEST_F(CommandRoutingTest, TheMarksOfTheMonthViewLeaveTheAddressBookAlone) {
  frame_->OpenCalendarWindow();
  Pump();
  Command(GetActiveView(), kMonthlyView);
  Pump();
  ASSERT_TRUE(CurrentCommandState().calendarNoList);
  const auto marked = [] {
    size_t n = 0;
    for (ItemNode* row : BookRows()) n += (row->flags & kItemMarked) ? 1 : 0;
    return n;
  };
  const struct {
    UINT command;
    const char* name;
  } kMarks[] = {{10080, "Mark All"}, {10081, "Invert Marks"}, {10083, "Mark"}};
  for (const auto& mark : kMarks) {
    Command(HWND(frame_), mark.command);
    Pump();
    EXPECT_EQ(marked(), 0u) << mark.name;
    EXPECT_FALSE(CMainFrame::HasCommandHandler(mark.command)) << mark.name;
  }
  Command(GetActiveView(), kDailyView);
  Pump();
}

// Fault guarded: File > Output Entries stood greyed in the Contacts window and
// nothing ran it there; it transfers the marked rows' entries as the Address
// Book's does.
TEST_F(CommandRoutingTest, OutputEntriesInContactsTransfersTheMarkedRows) {
  static HWND transferred;
  transferred = HWND();
  const AddressBookTransferHandler previous = GetAddressBookTransferHandler();
  SetAddressBookTransferHandler([](int, HWND list, ItemNode*, std::intptr_t, std::intptr_t) { transferred = list; });
  MarkBookRows({0});
  SendMessage(GetWindowTableSlot(kKindAddressBook), WM_LIST_EVENT, 0, 0);
  frame_->OpenContactsWindow();
  const HWND contacts = GetKindListWindow(kKindContacts);
  ASSERT_TRUE(contacts);
  const auto firstRow = [contacts]() -> ItemNode* {
    const ListWindowData* data = GetListWindowData(contacts);
    return data ? data->list.head : nullptr;
  };
  for (int pass = 0; pass < 200 && !firstRow(); ++pass) {
    Pump();
    app_->OnIdle(0);
    app_->OnIdle(1);
  }
  ASSERT_NE(firstRow(), nullptr);
  ASSERT_EQ(CurrentCommandState().activeWindowKind, kKindContacts);
  firstRow()->flags |= kItemMarked;
  QAction* output = nullptr;
  for (QAction* top : frame_->menuBar()->actions())
    if (QMenu* popup = top->menu()) {
      emit popup->aboutToShow();
      if (QAction* found = FindMenuCommand(popup, kOutputEntries)) output = found;
    }
  ASSERT_NE(output, nullptr) << "File > Output Entries";
  EXPECT_TRUE(output->isEnabled());
  Command(HWND(frame_), kOutputEntries);
  Pump();
  SetAddressBookTransferHandler(previous);
  EXPECT_EQ(transferred, contacts);
}

// Fault guarded: Global Edit from the Contacts or Related Entries window went to
// the Address Book's list; those windows run it on their own rows.
TEST_F(CommandRoutingTest, GlobalEditBelongsToTheWindowItIsChosenIn) {
  for (void (CMainFrame::*open)() : {&CMainFrame::OpenContactsWindow, &CMainFrame::OpenRelatedEntriesWindow}) {
    (frame_->*open)();
    Pump();
    EXPECT_TRUE(CMainFrame::ActiveViewClaimsCommand(kGlobalEdit)) << CurrentCommandState().activeWindowKind;
  }
  frame_->OpenAddressBookWindow();
  Pump();
  EXPECT_TRUE(CMainFrame::HasCommandHandler(kGlobalEdit));
}

// Fault guarded: Edit > Relate Entries had no handler. The other marked row is
// related to the current one, as when it is dropped on it.
TEST_F(CommandRoutingTest, RelateEntriesRelatesTheTwoMarkedEntries) {
  // Without the Related Entries window no properties screen follows the link.
  MarkBookRows({2, 3});
  const std::vector<ItemNode*> rows = BookRows();
  const std::string target = RowEntryId(rows[2]->data).c_str(), related = RowEntryId(rows[3]->data).c_str();
  const uint16_t targetContact = RowContactNumber(rows[2]->data), relatedContact = RowContactNumber(rows[3]->data);
  ASSERT_TRUE(CMainFrame::HasCommandHandler(kRelateEntries));
  Command(HWND(frame_), kRelateEntries);
  Pump();
  LinkId link{};
  EXPECT_TRUE(AreEntriesLinked(related.c_str(), relatedContact, target.c_str(), targetContact, &link)) << BoxTexts();
}

// Fault guarded: Entry > Dial <entry>... (10335) opened the entry's web page; it
// runs the phone dialer on the current entry.
TEST_F(CommandRoutingTest, DialRunsThePhoneDialerNotTheWebPage) {
  std::vector<UINT> dialled;
  SetCommandOwner(CommandOwner::kPhoneDialer, [&dialled](HWND, UINT command, LPARAM) {
    dialled.push_back(command);
    return 0;
  });
  std::vector<QUrl> opened;
  const UrlOpener previous = SetUrlOpener([&opened](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  MarkBookRows({0});
  Command(GetActiveView(), kDialEntry);
  Pump();
  SetUrlOpener(previous);
  EXPECT_EQ(dialled, std::vector<UINT>{kDialCurrentEntry});
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(BoxTexts().find(kNoWebPageFieldWords), std::string::npos) << BoxTexts();
}

// Fault guarded: the Web Page button always said the folder had no web page
// field: the field, its text and the access test were never filled outside tests.
TEST_F(CommandRoutingTest, TheWebPageButtonReadsTheChosenEntrysField) {
  const FrameworkSeams& seams = GetFrameworkSeams();
  ASSERT_TRUE(seams.webPageField && seams.mayViewFieldDefinition && seams.entryFieldText && seams.mayAccessEntry);
  const int field = seams.webPageField();
  ASSERT_NE(field, 0) << "the folder has its web page field";
  EXPECT_TRUE(seams.mayViewFieldDefinition(field));
  MarkBookRows({0});
  ItemNode* row = BookRows()[0];
  const std::string id = RowEntryId(row->data).c_str();
  EXPECT_TRUE(seams.mayAccessEntry(id, RowContactNumber(row->data)));
  EXPECT_FALSE(seams.mayAccessEntry("NO SUCH ENTRY", 0));
  Command(GetActiveView(), kCommandWebPage);
  Pump();
  EXPECT_EQ(BoxTexts().find(kNoWebPageFieldWords), std::string::npos) << BoxTexts();
}

// Fault guarded: the Action bar's Phone button was always grayed (the state never
// said the active window's document had a kind), and the Calendar's month views
// reported no window kind, so their Edit items were missing.
TEST_F(CommandRoutingTest, PhoneAndTheMonthViewsKnowTheirWindow) {
  EXPECT_TRUE(CommandPermission(kPhoneButton, CurrentCommandState()).allowed);
  frame_->OpenCalendarWindow();
  Pump();
  Command(GetActiveView(), kMonthlyView);
  Pump();
  const CommandState month = CurrentCommandState();
  EXPECT_EQ(month.activeWindowKind, kKindCalendar);
  EXPECT_TRUE(month.calendarNoList);
  EXPECT_TRUE(CommandPermission(kPhoneButton, month).allowed);
  Command(GetActiveView(), kDailyView);
  Pump();
}

}  // namespace
