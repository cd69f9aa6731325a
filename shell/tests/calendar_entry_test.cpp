// The Calendar and the Address Book of a running program: the daily view's
// chosen appointment names its entry in Search > View <name> in Address Book,
// which brings that entry up in the Address Book; with no appointment chosen the
// item is greyed and says why.
#include "shell/tests/shell_fixture.h"

#include "addressbook/entry/entry_dependants.h"
#include "addressbook/list/entry_list_window.h"
#include "addressbook/list/entry_refresh.h"
#include "addressbook/list/entry_rows.h"
#include "calendar/calendar_state.h"
#include "calendar/calendar_window.h"
#include "calendar/day_rows.h"
#include "core/date_time.h"
#include "data/id_counter.h"
#include "framework/data_window_operations.h"
#include "framework/item_list.h"
#include "framework/list_window.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/menus.h"
#include "platform/ui/window_messages.h"
#include "shell/data_window_submenus.h"
#include "shell/command_permission.h"
#include "shell/menu_model.h"
#include "tasks/hotlist_range.h"
#include "tasks/hotlist_rows.h"
#include "tasks/tests/task_test_records.h"

#include <QMdiSubWindow>
#include <QMenuBar>

#include <string>
#include <vector>

namespace {

constexpr UINT kViewInAddressBook = 33378;
constexpr int kNoEntryChosenReason = 36953;

class CalendarEntryTest : public AddressBookShellFixture {
 protected:
  static std::string BookRowId() {
    EntryListWindow* book = GetAddressBookListWindow();
    ItemNode* row = book ? book->CurrentRow() : nullptr;
    return row && row->data ? RowEntryId(row->data).c_str() : std::string();
  }

  // The day list's row holding an appointment (with), or the first row without one.
  static bool ChooseDayRow(bool withAppointment) {
    HWND list = GetKindListWindow(kKindCalendar);
    if (!list || !PushItemList()) return false;
    ItemNode* chosen = nullptr;
    if (LoadListWindowList(list))
      for (ItemNode* n = GetFirstItem(); n && !chosen; n = n->next)
        if (const DayRow* row = DayRowOf(n); row && (row->position != 0) == withAppointment) chosen = n;
    PopItemList();
    if (!chosen) return false;
    *GetListWindowCurrentItemRef(list) = chosen;
    return true;
  }

  // The Search menu's View in Address Book item as the menu shows it now.
  QAction* ViewInAddressBookItem() {
    for (QAction* top : frame_->menuBar()->actions()) {
      QMenu* popup = top->menu();
      if (!popup || QStringToAnsi(top->text()) != "&Search") continue;
      emit popup->aboutToShow();
      return FindMenuCommand(popup, kViewInAddressBook);
    }
    return nullptr;
  }
};

// Fault guarded: the Calendar never offered Search > View <name> in Address
// Book, whatever appointment was chosen; and with the Address Book closed the
// command showed nothing.
TEST_F(CalendarEntryTest, TheChosenAppointmentsEntryIsViewedInTheAddressBook) {
  const std::vector<ItemNode*> rows = BookRows();
  const std::string id = RowEntryId(rows.back()->data).c_str();
  const uint16_t contact = RowContactNumber(rows.back()->data);
  ASSERT_NE(id, BookRowId()) << "the entry is not the Address Book's current row yet";
  std::string name;
  ASSERT_TRUE(ReadVisibleEntryName(id, contact, &name));

  frame_->OpenCalendarWindow();
  Pump();
  SendMessage(GetActiveView(), WM_COMMAND, kCalendarDailyView, 0);
  Pump();
  ASSERT_EQ(Calendar().viewType, kCalendarDailyView);
  tasks_test::InsertTestAppointment(CurrentUserId, "Visit", Calendar().currentDate, {9, 0, 0}, {10, 0, 0},
                                    MakeEntryKey(id.c_str(), contact));
  SendMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD_DAY, 0, 0);
  Pump();

  // Nothing chosen: the item is there, greyed, with its reason.
  ASSERT_TRUE(ChooseDayRow(false));
  QAction* item = ViewInAddressBookItem();
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());
  EXPECT_EQ(item->property(kGrayedReasonProperty).toInt(), kNoEntryChosenReason);

  // The appointment chosen: its entry by name, and the command shows it.
  ASSERT_TRUE(ChooseDayRow(true));
  item = ViewInAddressBookItem();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_EQ(QStringToAnsi(item->text()), "View " + name.substr(0, 31) + " in &Address Book");
  // The Address Book closed: the command opens it on the entry, in front.
  QWidget* book = GetMainListView().widget();
  ASSERT_NE(book, nullptr);
  while (book && !qobject_cast<QMdiSubWindow*>(book)) book = book->parentWidget();
  ASSERT_NE(book, nullptr);
  book->close();
  Pump();
  ASSERT_EQ(GetAddressBookListWindow(), nullptr);
  ASSERT_EQ(CurrentCommandState().activeWindowKind, kKindCalendar);
  SendMessage(HWND(frame_), WM_COMMAND, kViewInAddressBook, 0);
  Pump();
  EXPECT_EQ(BookRowId(), id);
  EXPECT_EQ(CurrentCommandState().activeWindowKind, kKindAddressBook);
}


// Fault guarded: with the Address Book closed, View in Address Book in the
// Hotlist and the E-mail list did nothing; with it open the entry changed behind
// the Hotlist.
TEST_F(CalendarEntryTest, TheHotlistViewsItsTasksEntryInTheAddressBookOpenedIfNeedBe) {
  const std::vector<ItemNode*> rows = BookRows();
  const std::string id = RowEntryId(rows.back()->data).c_str();
  const uint16_t contact = RowContactNumber(rows.back()->data);
  ASSERT_NE(id, BookRowId());
  for (const bool bookOpen : {false, true}) {
    SCOPED_TRACE(bookOpen ? "the Address Book open" : "the Address Book closed");
    if (!bookOpen) {
      QWidget* book = GetMainListView().widget();
      while (book && !qobject_cast<QMdiSubWindow*>(book)) book = book->parentWidget();
      if (book) book->close();
      Pump();
    }
    ASSERT_EQ(GetAddressBookListWindow() != nullptr, bookOpen);
    frame_->OpenHotlistWindow();
    Pump();
    // The task file is open once the Hotlist is.
    if (!bookOpen)
      tasks_test::InsertTestTask(CurrentUserId, "Call back", GetTodayDate(), 0, MakeEntryKey(id.c_str(), contact));
    SendMessage(GetActiveView(), WM_COMMAND, kRefreshHotlistCommand, 0);
    // The Hotlist builds its rows in idle time.
    for (int pass = 0; pass < 50; ++pass) {
      Pump();
      app_->OnIdle(0);
      app_->OnIdle(1);
    }
    HWND list = GetKindListWindow(kKindHotlist);
    ASSERT_NE(list, nullptr);
    ItemNode* task = nullptr;
    if (PushItemList()) {
      if (LoadListWindowList(list))
        for (ItemNode* n = GetFirstItem(); n && !task; n = n->next)
          if (HotlistRowHasEntry(n)) task = n;
      PopItemList();
    }
    ASSERT_NE(task, nullptr) << "the task is listed with its entry";
    *GetListWindowCurrentItemRef(list) = task;
    ASSERT_EQ(CurrentCommandState().activeWindowKind, kKindHotlist);
    SendMessage(HWND(frame_), WM_COMMAND, kViewInAddressBook, 0);
    Pump();
    EXPECT_EQ(BookRowId(), id);
    EXPECT_EQ(CurrentCommandState().activeWindowKind, kKindAddressBook);
  }
}

}  // namespace
