// The Calendar window: opening on the daily view, closing, its view and user
// choices and the frame's commands that reach it.

#include "calendar/tests/calendar_fixture.h"
#include "core/alarm_check_gate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMdiArea>
#include <QStandardItemModel>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "calendar/calendar_window.h"
#include "calendar/week_view.h"
#include "calendar/month_view.h"
#include "calendar/month_drag.h"
#include "calendar/two_month_view.h"
#include "calendar/appointment_drag.h"
#include "calendar/day_rows.h"
#include "calendar/day_task_pane.h"
#include "calendar/day_view.h"
#include "framework/list_window.h"
#include "core/main_frame_seams.h"
#include "framework/data_window_operations.h"
#include "folders/open_folder.h"
#include "framework/window_table.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/app.h"
#include "platform/ui/document.h"
#include "platform/ui/frames.h"
#include "platform/ui/messages.h"
#include "preferences/display_pages.h"
#include "preferences/page_settings.h"
#include "preferences/preference_sheets.h"
#include "preferences/settings_page.h"

namespace calendar_test {
namespace {

constexpr std::uint16_t kStartView = 1068;

class CalendarWindowTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    if (HasFatalFailure()) return;
    FolderIsOpen = 1;
    MultiUserFolder = 1;
    // The tests below work on the daily view, which ANN starts with.
    WriteSetting(UserRecordBuffer.bytes, kStartView, 2, 1);
    app_ = std::make_unique<CWinApp>();
    main_ = new TestMainFrame;
    app_->m_pMainWnd = main_;
    app_->AddDocTemplate(CreateCalendarTemplate(144));
    main_->resize(900, 600);
    main_->show();
    SetMainFrameWindowSource([this] { return HWND(main_); });
    // The frame opens the Calendar on 10012 as the shell's opener does.
    main_->MapCommand(kOpenCalendarCommand, [this] {
      if (!OpenCalendarView()) app_->GetDocTemplates().front()->OpenDocumentFile({});
    });
    SetCalendarFrameSeams({[this](unsigned command, unsigned flags) { windowMenu.emplace_back(command, flags); },
                           [this](int page) { preferencePages.push_back(page); }});
    InstallCalendarWindowSeams();
  }
  void TearDown() override {
    if (CCalendarView* view = OpenCalendarView()) Close(view);
    SetCalendarFrameSeams({});
    SetMainFrameWindowSource({});
    delete main_;
    app_.reset();
    Pump();
    FolderIsOpen = 0;
    MultiUserFolder = 0;
    CalendarTest::TearDown();
  }

  CCalendarView* OpenWindow() {
    main_->SendMessage(WM_COMMAND, kOpenCalendarCommand);
    Pump();
    return OpenCalendarView();
  }
  static void Close(CCalendarView* view) {
    if (CFrameWnd* frame = view->GetParentFrame()) frame->SendMessage(WM_CLOSE, 0, 0);
    Pump();
  }
  // The frame's command, as from the menu or an accelerator.
  void Command(int command) {
    main_->SendMessage(WM_COMMAND, static_cast<WPARAM>(command));
    Pump();
  }
  static std::string Title(CCalendarView* view) {
    return QStringToAnsi(view->GetParentFrame()->GetWidget()->windowTitle());
  }
  static std::string LongDate(const CalendarDate& date) {
    char text[kDateTextSize] = {};
    FormatLongDate(date, text);
    return text;
  }
  static std::vector<std::string> Items(QComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(QStringToAnsi(combo->itemText(i)));
    return items;
  }

  std::unique_ptr<CWinApp> app_;
  TestMainFrame* main_ = nullptr;
  std::vector<std::pair<unsigned, unsigned>> windowMenu;
  std::vector<int> preferencePages;
};

TEST_F(CalendarWindowTest, OpensInTheStartViewOnToday) {
  const struct {
    int startView;
    int viewType;
    int comboIndex;
  } cases[] = {{0, kCalendarMonthlyView, 2}, {1, kCalendarDailyView, 0}, {2, kCalendarWeeklyView, 1},
               {3, kCalendarTwoMonthView, 3}};
  for (const auto& c : cases) {
    WriteSetting(UserRecordBuffer.bytes, kStartView, 2, c.startView);
    Calendar().currentDate = {2024, 1, 2};
    CopyTextField(Calendar().userId, kOwnerFieldSize, "BOB");
    CCalendarView* view = OpenWindow();
    ASSERT_NE(view, nullptr) << c.startView;
    EXPECT_EQ(Calendar().viewType, c.viewType) << c.startView;
    EXPECT_EQ(OpenCalendarViewType(), c.viewType);
    EXPECT_EQ(GetFrameworkSeams().calendarViewType(), c.viewType);
    EXPECT_TRUE(Calendar().viewWindow) << c.startView;
    EXPECT_EQ(CompareDates(Calendar().currentDate, kMonday), 0) << "today";
    EXPECT_STREQ(Calendar().userId, "ANN") << "the logged-in user's calendar";
    EXPECT_EQ(view->ViewTypeCombo()->currentIndex(), c.comboIndex);
    if (c.viewType == kCalendarDailyView) {
      EXPECT_EQ(Title(view), "Calendar - " + LongDate(kMonday)) << "the day and the own calendar";
    }
    Close(view);
    EXPECT_EQ(OpenCalendarView(), nullptr);
  }
}

TEST_F(CalendarWindowTest, ClosingGivesBackTheFilesTheStateAndTheWindowCommand) {
  WriteHolidays({{kEveryYear, 12, 25, "Christmas Day"}});
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Calendar().holidayFileStatus, 0) << "the holiday file is open while the Calendar is";
  EXPECT_EQ(GetWindowTableSlot(kKindCalendar), view->GetSafeHwnd());
  const int appointmentsOpen = Main()[kAppointmentFile].openCount;
  CopyTextField(Calendar().userId, kOwnerFieldSize, "BOB");
  SetCalendarAppearance(13, 0, 0x00FF00, 0);
  windowMenu.clear();

  Close(view);
  EXPECT_EQ(OpenCalendarView(), nullptr);
  EXPECT_FALSE(GetWindowTableSlot(kKindCalendar));
  EXPECT_EQ(std::count(windowMenu.begin(), windowMenu.end(), std::make_pair(10012u, 0u)), 1)
      << "the Window menu's Calendar item is enabled again";
  EXPECT_STREQ(Calendar().userId, "ANN");
  EXPECT_NE(Calendar().holidayFileStatus, 0);
  EXPECT_EQ(Main()[kCalendarFile].openCount, 0);
  EXPECT_EQ(Main()[kAppointmentFile].openCount, appointmentsOpen - 1);
  EXPECT_FALSE(CalendarColoursCustomised());
  EXPECT_FALSE(GetFrameworkSeams().dailyCalendarWindow());
}

// Who sees whose calendar in the user combo: each user by his own scope (ANN 0,
// BOB 2, CAROL 1; MASTER's record keeps the scope a new folder gives it).
TEST_F(CalendarWindowTest, TheUserComboListsUsersByTheirOwnScope) {
  const int masterScope = [this] {
    EXPECT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    UserFileRecord master{};
    GetUserFileRecord(kUsersFile, "MASTER", kUserRecordKind, kNoLock, &master);
    CloseDataFile(kUsersFile, Main());
    return static_cast<int>(master.user.calendarPrivacy);
  }();
  const bool masterForAll = masterScope == kCalendarScopeEveryone;
  struct Case {
    const char* login;
    const char* shown;
    std::vector<std::string> listed;
    const char* selected;
  };
  std::vector<Case> cases = {
      {"ANN", "ANN", {"ANN", "BOB"}, "ANN"},
      {"ANN", "BOB", {"ANN", "BOB"}, "BOB"},
      {"ANN", "CAROL", {"ANN", "BOB"}, "ANN"},  // not listed: his own comes instead
      {"MASTER", "CAROL", {"BOB", "CAROL", "MASTER"}, "CAROL"},
      {"CAROL", "MASTER", {"BOB", "CAROL"}, "CAROL"},
      {"BOB", "ANN", {"BOB"}, "BOB"},
  };
  for (Case& c : cases) {
    if (masterForAll && std::string(c.login) != "MASTER") c.listed.push_back("MASTER");
    std::sort(c.listed.begin(), c.listed.end());
    LogIn(c.login);
    CopyTextField(Calendar().userId, kOwnerFieldSize, c.shown);
    UserRecordBuffer.user.words1028[0] = 4711;  // the read-back replaces it
    CCalendarDoc document;
    QComboBox combo;
    document.FillUserCombo(&combo);
    std::vector<std::string> listed = Items(&combo);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.listed) << c.login << " showing " << c.shown;
    EXPECT_EQ(QStringToAnsi(combo.currentText()), c.selected) << c.login << " showing " << c.shown;
    EXPECT_STREQ(Calendar().userId, c.selected) << c.login << " showing " << c.shown;
    EXPECT_EQ(document.GetListSetting(2), combo.currentIndex());
    EXPECT_STREQ(UserRecordBuffer.user.name, c.login) << "the logged-in user's record is read back";
    EXPECT_NE(UserRecordBuffer.user.words1028[0], 4711);
  }
}

TEST_F(CalendarWindowTest, ChoosingAUserShowsHisCalendar) {
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  QComboBox* users = view->UserCombo();
  ASSERT_TRUE(users->isVisibleTo(view)) << "offered in a folder with several users";
  const int bob = users->findText("BOB");
  ASSERT_GE(bob, 0);
  users->setCurrentIndex(bob);
  emit users->activated(bob);
  EXPECT_STREQ(Calendar().userId, "BOB");
  // A folder with only the master and one user offers no choice.
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
  for (const char* user : {"BOB", "CAROL", "MASTER"}) {
    auto record = std::make_unique<UserFileRecord>();
    ASSERT_EQ(GetUserFileRecord(kUsersFile, user, kUserRecordKind, 0, record.get()), 0) << user;
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(DeleteRecord(kUsersFile, record.get(), &length, key, 0, Main()), 0) << user;
  }
  CloseDataFile(kUsersFile, Main());
  view->UpdateUserComboState(0);
  EXPECT_FALSE(users->isVisibleTo(view));
}

TEST_F(CalendarWindowTest, TheViewComboOffersEveryViewAndToday) {
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  QComboBox* views = view->ViewTypeCombo();
  ASSERT_EQ(Items(views), (std::vector<std::string>{"Daily", "Weekly", "Monthly", "Bi-monthly", "Today"}));
  auto* model = qobject_cast<QStandardItemModel*>(views->model());
  ASSERT_NE(model, nullptr);
  for (int i = 0; i < views->count(); ++i) EXPECT_TRUE(model->item(i)->isEnabled()) << i;

  // Today: back to today's day, the combo on the shown view.
  Calendar().currentDate = {2025, 2, 1};
  const int today = views->findData(kCalendarTodayCommand);
  views->setCurrentIndex(today);
  emit views->activated(today);
  Pump();
  EXPECT_EQ(CompareDates(Calendar().currentDate, kMonday), 0);
  EXPECT_EQ(views->currentIndex(), 0);
  EXPECT_EQ(Calendar().viewType, kCalendarDailyView);

  // A drop-down closed without a choice: the combo shows the shown view again.
  views->showPopup();
  views->setCurrentIndex(2);
  views->hidePopup();
  EXPECT_EQ(views->currentIndex(), 0);
  EXPECT_EQ(Calendar().viewType, kCalendarDailyView);
}

TEST_F(CalendarWindowTest, TheFramesCommandsReachTheCalendar) {
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  // Each view command shows its view in the same window.
  for (int command : {kCalendarMonthlyView, kCalendarWeeklyView, kCalendarTwoMonthView, kCalendarDailyView}) {
    Command(command);
    EXPECT_EQ(Calendar().viewType, command) << command;
    EXPECT_EQ(view->ViewTypeCombo()->currentData().toInt(), command);
    EXPECT_TRUE(Calendar().viewWindow) << command;
    EXPECT_EQ(OpenCalendarView(), view) << command;
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  Command(10021);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], GetText(33246));
  Command(10405);
  EXPECT_EQ(preferencePages, std::vector<int>{3}) << "the Preferences on the Calendar page";
  Calendar().currentDate = {2025, 2, 1};
  Command(kCalendarTodayCommand);
  EXPECT_EQ(CompareDates(Calendar().currentDate, kMonday), 0);

  // Today from the week shows today's day, not the week's selected day.
  Calendar().currentDate = {2025, 2, 4};
  Command(kCalendarWeeklyView);
  Command(kCalendarTodayCommand);
  EXPECT_EQ(Calendar().viewType, kCalendarDailyView);
  EXPECT_EQ(CompareDates(Calendar().currentDate, kMonday), 0);
}

// The day list's drag: held at an edge it steps the day, released outside the
// list it writes nothing and comes back to the start day; released on a row it
// moves the appointment there.
TEST_F(CalendarWindowTest, DraggingADayRowStepsAtTheEdgesAndDropsOnARow) {
  const int32_t position = AddAppointment("ANN", "Review", kMonday, At(9, 0), At(10, 30));
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  HWND list = DayListWindow();
  ASSERT_TRUE(list);
  auto rowOf = [&](auto match) -> ItemNode* {
    ListWindowData* data = GetListWindowData(list);
    ItemNode* node = data->list.head;
    while (node && node->previous) node = node->previous;
    for (; node; node = node->next)
      if (match(*DayRowOf(node))) return node;
    return nullptr;
  };
  ItemNode* dragged = rowOf([&](const DayRow& r) { return r.position == position; });
  ASSERT_NE(dragged, nullptr);
  RECT area{};
  GetClientRect(list, &area);
  POINT left{-5, area.bottom / 2};
  ClientToScreen(list, &left);

  AlarmCheckEnabled = true;
  DragDayAppointment(list, 0, &dragged);
  ASSERT_TRUE(IsListDragging());
  EXPECT_FALSE(AlarmCheckEnabled) << "held off for the drag";
  FeedListDragMove(left, false);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 3, 9}), 0) << "a day back at the left edge";
  FeedListDragTick();
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 3, 8}), 0) << "and another on the timer";
  FeedListDragRelease(left, false);
  EXPECT_FALSE(IsListDragging());
  EXPECT_TRUE(AlarmCheckEnabled) << "given back";
  EXPECT_EQ(CompareDates(Calendar().currentDate, kMonday), 0) << "back on the start day";
  AppointmentRecord record{};
  ASSERT_EQ(ReadAppointmentAt(position, kNoLock, &record), 0);
  EXPECT_EQ(CompareClockTimes(record.startTimeValue, At(9, 0)), 0);

  // Dropped on the 14:00 row.
  dragged = rowOf([&](const DayRow& r) { return r.position == position; });
  ItemNode* target = rowOf([](const DayRow& r) { return r.hour == 14 && r.minute == 0; });
  ASSERT_NE(target, nullptr);
  // The window's operations store the current list into the window: its own rows
  // are made current first.
  ASSERT_TRUE(PushItemList());
  LoadListWindowList(list);
  ResetListWindowTop(list, target, false, true);
  ASSERT_TRUE(PopItemList());
  ListWindowData* data = GetListWindowData(list);
  int index = 0;
  for (ItemNode* node = target; node->previous; node = node->previous) ++index;
  POINT on{60, (index - data->top) * data->rowHeight + data->rowHeight / 2};
  ClientToScreen(list, &on);
  DragDayAppointment(list, 0, &dragged);
  FeedListDragRelease(on, false);
  Pump();
  ASSERT_EQ(ReadAppointmentAt(position, kNoLock, &record), 0);
  EXPECT_EQ(CompareClockTimes(record.startTimeValue, At(14, 0)), 0);
  EXPECT_EQ(CompareClockTimes(record.endTimeValue, At(15, 30)), 0);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The month views: the keys move the selection, and an appointment line
// dragged to another day moves the appointment there, or with Ctrl copies it.
TEST_F(CalendarWindowTest, MonthViewsMoveTheSelectionAndDragAppointmentLines) {
  const int32_t position = AddAppointment("ANN", "Review", kMonday, At(9, 0), At(10, 30));
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  Command(kCalendarMonthlyView);
  HWND grid = SingleMonthGrid();
  ASSERT_TRUE(grid);
  InvalidateRect(grid, nullptr, false);
  UpdateWindow(grid);
  ASSERT_EQ(SingleMonthSlots().At(10, 1), position) << "the first line of 10 March";

  RECT area{};
  GetClientRect(grid, &area);
  const MonthGridGeometry geometry = MonthGridFor(area.right, area.bottom);
  const MonthLineMetrics metrics = SingleMonthLineMetrics();
  ASSERT_GE(metrics.linesPerCell, 1);
  auto lineOf = [&](int day) {
    int row = 0, column = 0;
    EXPECT_TRUE(MonthCellOfDay(2025, 3, FirstDayOfWeek(), day, &row, &column));
    return MAKELPARAM(column * geometry.cellWidth + geometry.cellWidth / 2,
                      row * geometry.cellHeight + metrics.dayLineHeight + 2 + metrics.lineHeight / 2);
  };

  // Moved to Wednesday 12 March: the same times there. No alarm comes up meanwhile.
  AlarmCheckEnabled = true;
  ::SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, lineOf(10));
  EXPECT_TRUE(IsMonthDragging());
  EXPECT_FALSE(AlarmCheckEnabled);
  ::SendMessage(grid, WM_LBUTTONUP, 0, lineOf(12));
  EXPECT_FALSE(IsMonthDragging());
  EXPECT_TRUE(AlarmCheckEnabled);
  AppointmentRecord record{};
  ASSERT_EQ(ReadAppointmentAt(position, kNoLock, &record), 0);
  EXPECT_EQ(CompareDates(record.startDateValue, {2025, 3, 12}), 0);
  EXPECT_EQ(CompareClockTimes(record.startTimeValue, At(9, 0)), 0);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 3, 12}), 0) << "the selection follows";

  // Copied with Ctrl to Friday 14 March: both remain.
  UpdateWindow(grid);
  ::SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, lineOf(12));
  ::SendMessage(grid, WM_LBUTTONUP, MK_CONTROL, lineOf(14));
  EXPECT_EQ(StoredAppointments("ANN").size(), 2u);
  ASSERT_EQ(ReadAppointmentAt(position, kNoLock, &record), 0);
  EXPECT_EQ(CompareDates(record.startDateValue, {2025, 3, 12}), 0) << "the dragged appointment stays";

  // Released on its own day: nothing changes.
  UpdateWindow(grid);
  ::SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, lineOf(12));
  ::SendMessage(grid, WM_LBUTTONUP, 0, lineOf(12));
  EXPECT_EQ(StoredAppointments("ANN").size(), 2u);
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // Held off the right edge the view scrolls a month a tick; released outside
  // the grid it goes back to the month it started in, and nothing is written.
  UpdateWindow(grid);
  ::SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, lineOf(12));
  ASSERT_TRUE(IsMonthDragging());
  const LPARAM outside = MAKELPARAM(area.right + 20, area.bottom / 2);
  ::SendMessage(grid, WM_MOUSEMOVE, MK_LBUTTON, outside);
  MonthDragScrollTick();
  EXPECT_EQ(Calendar().currentDate.month, 4);
  ::SendMessage(grid, WM_LBUTTONUP, 0, outside);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 3, 12}), 0);
  EXPECT_EQ(StoredAppointments("ANN").size(), 2u);

  // The keys: a week on, a month back. A move within the month draws two
  // cells and keeps what the other days' lines hold.
  ::SendMessage(grid, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 3, 19}), 0);
  EXPECT_EQ(SingleMonthSlots().At(12, 1), position);
  ::SendMessage(grid, WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 2, 19}), 0);

  // The two-month view opens on February and March; Page Up in the first grid
  // on 31 March's counterpart keeps the second grid's day.
  Calendar().currentDate = {2025, 3, 31};
  Command(kCalendarTwoMonthView);
  TwoMonthState months = TwoMonthViewState();
  EXPECT_EQ(months.month1, 3);
  EXPECT_EQ(months.month2, 4);
  HWND first = TwoMonthGrid(0);
  ASSERT_TRUE(first);
  ::SendMessage(first, WM_KEYDOWN, VK_PRIOR, 0);
  months = TwoMonthViewState();
  EXPECT_EQ(months.month1, 2);
  EXPECT_EQ(months.day1, 28);
  EXPECT_EQ(months.day2, 31);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 2, 28}), 0);
  ::SendMessage(first, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 3, 31}), 0) << "Tab takes the second grid's day";
}

// Delete in the week: with a day selected only that day's appointments of the
// marked rows go, after the question that names the day. Mark All marks the
// week: Delete then asked about the selected day only and left the other days'
// appointments of the marked rows.
TEST_F(CalendarWindowTest, TheWeekDeletesInTheSelectedDayOrAfterMarkAllInEveryDay) {
  const struct {
    bool markAll;
    const char* question;
    std::vector<std::string> left;
  } cases[] = {{false, "Tue 11", {"Next week", "Thursday"}},
               // The first case's Thursday and next week's stay from before.
               {true, "every day of the week", {"Next week", "Next week"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const char* owner = "ANN";
    AddAppointment(owner, "Tuesday", {2025, 3, 11}, At(10, 0), At(11, 0));
    AddAppointment(owner, "Thursday", {2025, 3, 13}, At(10, 0), At(11, 0));
    AddAppointment(owner, "Next week", {2025, 3, 18}, At(10, 0), At(11, 0));
    ASSERT_NE(OpenWindow(), nullptr);
    Calendar().currentDate = {2025, 3, 11};
    Command(kCalendarDailyView);
    Command(kCalendarWeeklyView);
    HWND list = WeekListWindow();
    ASSERT_TRUE(list);
    EXPECT_EQ(WeekViewSelectedColumn(), 2);
    if (c.markAll) {
      Command(10080);  // Edit > Mark All
    } else {
      ListWindowData* data = GetListWindowData(list);
      ItemNode* node = data->current;
      while (node && node->previous) node = node->previous;
      for (; node; node = node->next)
        if (WeekRowOf(node)->hour == 10 && WeekRowOf(node)->minute == 0) node->flags |= kItemMarked;
    }
    boxes.clear();
    boxAnswer = IDOK;
    Command(10026);  // Delete
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.question), std::string::npos) << boxes[0];
    std::vector<std::string> left = StoredAppointments(owner);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
  }
}

// Leaving the week takes its selected day; coming back to the two-month view on
// the second month of the pair shown last time shows that pair again.
TEST_F(CalendarWindowTest, SwitchingKeepsTheDayAndTheMonthPair) {
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  Calendar().currentDate = {2025, 1, 15};
  Command(kCalendarTwoMonthView);
  EXPECT_EQ(CompareDates(Calendar().twoMonthAnchor, {2025, 1, 15}), 0);
  Command(kCalendarDailyView);
  Calendar().currentDate = {2025, 2, 20};
  Command(kCalendarTwoMonthView);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 1, 15}), 0) << "January and February again";

  Command(kCalendarWeeklyView);
  EXPECT_EQ(CompareDates(WeekViewFirstDate(), {2025, 1, 13}), 0);
  EXPECT_EQ(WeekViewSelectedColumn(), 3) << "Wednesday";
  Command(kCalendarMonthlyView);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 1, 15}), 0);
  // A week opened on a Sunday runs from the Monday before, the Sunday selected.
  Calendar().currentDate = {2025, 3, 9};
  Command(kCalendarWeeklyView);
  EXPECT_EQ(CompareDates(WeekViewFirstDate(), {2025, 3, 3}), 0);
  EXPECT_EQ(WeekViewSelectedColumn(), 7);
  Command(kCalendarMonthlyView);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 3, 9}), 0);
  Calendar().currentDate = {2025, 1, 15};
  // The period buttons step the shown view's period.
  Command(34091);
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 2, 15}), 0);
  Command(kCalendarWeeklyView);
  Command(34085);
  EXPECT_EQ(CompareDates(WeekViewFirstDate(), {2025, 2, 3}), 0);
}

// Moved into the frame's tool-bar area, the view bar is the frame's copy: the four
// views as buttons, the shown one pressed, and period buttons that carry the shown
// view's own commands. Back in the window it shows its own entries again.
TEST_F(CalendarWindowTest, TheFramesCopyOfTheViewBarPressesTheShownViewAndStepsItsPeriod) {
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  QWidget* bar = view->findChild<QWidget*>(QStringLiteral("CalendarViewBar"));
  ASSERT_NE(bar, nullptr);
  const auto button = [bar](int command) { return bar->findChild<QToolButton*>(QString::number(command)); };
  const int views[] = {kCalendarDailyView, kCalendarWeeklyView, kCalendarMonthlyView, kCalendarTwoMonthView};
  for (int command : views) ASSERT_NE(button(command), nullptr) << command;
  // The bar as it shows: the pressed view and the period buttons' captions.
  const auto shown = [&] {
    std::vector<std::string> state;
    for (int command : views)
      if (!button(command)->isHidden()) state.push_back((button(command)->isChecked() ? "[" : "") + std::to_string(command));
    for (int slot : {34085, 34091}) state.push_back(QStringToAnsi(button(slot)->text()));
    return state;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(shown(), (V{"Previous Period", "Next Period"})) << "the window's own bar";
  // The shown view lies below the bar while the bar is the window's, and takes the
  // whole window once the bar has gone: no empty strip stays above it.
  const auto viewTop = [] { return Calendar().viewWindow.widget()->geometry().top(); };
  const auto viewBottom = [] { return Calendar().viewWindow.widget()->geometry().bottom(); };
  EXPECT_GT(viewTop(), 0);
  QWidget frameBar;
  frameBar.show();
  bar->setParent(&frameBar);
  bar->show();
  EXPECT_EQ(viewTop(), 0) << "the bar sits in the tool-bar area";
  EXPECT_EQ(viewBottom(), view->height() - 1);
  EXPECT_EQ(shown(), (V{"[33149", "33148", "33147", "33156", "Previous Period", "Next Period"}));
  struct Case {
    int view;
    V state;
  };
  const Case cases[] = {
      {kCalendarMonthlyView, {"33149", "33148", "[33147", "33156", "Previous Month", "Next Month"}},
      {kCalendarWeeklyView, {"33149", "[33148", "33147", "33156", "Previous Week", "Next Week"}},
      {kCalendarTwoMonthView, {"33149", "33148", "33147", "[33156", "Previous Two Months", "Next Two Months"}},
  };
  for (const Case& c : cases) {
    // A view button of the frame's copy switches as the menu's command does.
    button(c.view)->click();
    Pump();
    EXPECT_EQ(Calendar().viewType, c.view);
    EXPECT_EQ(shown(), c.state) << c.view;
  }
  Calendar().currentDate = {2025, 1, 15};
  button(kCalendarMonthlyView)->click();
  Pump();
  button(34091)->click();
  Pump();
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 2, 15}), 0) << "Next Month";
  bar->setParent(view);
  bar->show();
  EXPECT_EQ(shown(), (V{"Previous Period", "Next Period"})) << "back in the window";
  EXPECT_GT(viewTop(), 0) << "below the bar again";
}

// Leaving the week, the calendar goes on from the day selected in it, whichever
// view comes next; Today and Go To Date go to their own day all the same.
TEST_F(CalendarWindowTest, LeavingTheWeekGoesOnFromItsSelectedDay) {
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  struct Case {
    int command;
    CalendarDate shown;
  };
  const Case cases[] = {{kCalendarDailyView, {2025, 1, 17}},
                        {kCalendarMonthlyView, {2025, 1, 17}},
                        {kCalendarTwoMonthView, {2025, 1, 17}},
                        {kCalendarTodayCommand, GetTodayDate()}};
  for (const Case& c : cases) {
    Calendar().currentDate = {2025, 1, 15};
    Command(kCalendarWeeklyView);
    HWND list = WeekListWindow();
    ASSERT_TRUE(list);
    // Friday, as a click on its heading selects it.
    SortListWindow(list, GetListHeaderWindow(list), 5);
    ASSERT_EQ(WeekViewSelectedColumn(), 5);
    Command(c.command);
    EXPECT_NE(Calendar().viewType, kCalendarWeeklyView) << c.command;
    EXPECT_EQ(CompareDates(Calendar().currentDate, c.shown), 0) << c.command;
  }
}

// View in Address Book tests the user's access to the selected appointment's
// entry itself: a refused entry stops the schedule commands too.
TEST_F(CalendarWindowTest, ShowingTheItemsEntryTestsTheUsersAccess) {
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  MainFrameHost host;
  host.mayOpen = [](int) { return 1; };
  SetMainFrameHost(host);
  // A day list whose current item links to ACME.
  QWidget dayHost(view);
  QWidget dayList(&dayHost);
  const HWND savedFocus = Calendar().focusList;
  Calendar().focusList = HWND(&dayHost);
  SetDayItemEntrySource([](HWND, char* entry, int* contact) {
    std::strcpy(entry, "ACME");
    *contact = 0;
    return true;
  });
  std::vector<std::string> asked;
  bool allowed = false;
  GetFrameworkSeams().mayAccessEntry = [&](const std::string& id, int) {
    asked.push_back(id);
    return allowed;
  };
  EXPECT_EQ(view->IsCommandEnabled(kCalendarViewEntryCommand), 0);
  EXPECT_EQ(ShowCurrentItemInAddressBook(), 1);
  Calendar().presetTextNumber = -1;
  SendCommandToCalendar(10234);
  EXPECT_EQ(Calendar().presetTextNumber, -1) << "nothing is scheduled for an entry the user may not see";

  allowed = true;
  EXPECT_EQ(view->IsCommandEnabled(kCalendarViewEntryCommand), 1);
  EXPECT_EQ(ShowCurrentItemInAddressBook(), 0);
  EXPECT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "ACME");

  SetDayItemEntrySource(nullptr);
  Calendar().focusList = savedFocus;
  SetMainFrameHost({});
}

// View in Address Book works on the day list's current row: its entry is the one
// whose access is tested.
TEST_F(CalendarWindowTest, ViewInAddressBookTakesTheDayListsCurrentRow) {
  AddAppointment("ANN", "Visit Acme", kMonday, At(9, 0), At(10, 0), "ACME");
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  HWND list = DayListWindow();
  ASSERT_TRUE(list);
  PushItemList();
  LoadListWindowList(list);
  ItemNode* visit = nullptr;
  for (ItemNode* node = GetFirstItem(); node; node = node->next)
    if (DayRowOf(node)->position) visit = node;
  ASSERT_NE(visit, nullptr);
  visit->flags |= kItemMarked;
  *GetListWindowCurrentItemRef(list) = visit;
  PopItemList();

  MainFrameHost host;
  host.mayOpen = [](int) { return 1; };
  SetMainFrameHost(host);
  std::string asked;
  GetFrameworkSeams().mayAccessEntry = [&asked](const std::string& id, int) {
    asked = id;
    return true;
  };
  EXPECT_EQ(view->IsCommandEnabled(kCalendarViewEntryCommand), 1);
  EXPECT_EQ(asked, "ACME");

  SetMainFrameHost({});
}

// Fault guarded: with the day task pane focused, View in Address Book read the
// pane's task row as an appointment row of the day list and asked about an entry
// made of the task's bytes. The task's own entry is the one asked about and shown.
TEST_F(CalendarWindowTest, ViewInAddressBookTakesTheTaskPanesCurrentTask) {
  tasks_test::InsertTestTask("ANN", "Call Acme", kMonday, 0, MakeEntryKey("ACME", 2));
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  HWND pane = DayTaskPaneWindow();
  ASSERT_TRUE(pane);
  HWND list = GetFirstChildWindow(pane);
  ASSERT_TRUE(list);
  ItemNode** current = GetListWindowCurrentItemRef(list);
  ASSERT_TRUE(current);
  if (!*current) {
    PushItemList();
    LoadListWindowList(list);
    *current = GetFirstItem();
    PopItemList();
  }
  ASSERT_NE(*current, nullptr);
  Calendar().focusList = pane;

  MainFrameHost host;
  host.mayOpen = [](int) { return 1; };
  SetMainFrameHost(host);
  std::vector<std::pair<std::string, int>> asked;
  GetFrameworkSeams().mayAccessEntry = [&asked](const std::string& id, int contact) {
    asked.emplace_back(id, contact);
    return true;
  };
  EXPECT_EQ(view->IsCommandEnabled(kCalendarViewEntryCommand), 1);
  EntryKey chosen{};
  ASSERT_TRUE(ChosenCalendarEntry(&chosen));
  EXPECT_EQ(EntryKeyId(chosen), "ACME");
  EXPECT_EQ(chosen.Contact_Number, 2);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), std::make_pair(std::string("ACME"), 2));
  GetFrameworkSeams().mayAccessEntry = nullptr;
  SetMainFrameHost({});
}

// Fault guarded: the bar's View in Address Book button kept the state it had when
// the window opened, greyed on a linked row the user had moved to.
TEST_F(CalendarWindowTest, TheViewInAddressBookButtonFollowsTheCurrentRow) {
  AddAppointment("ANN", "Visit Acme", kMonday, At(9, 0), At(10, 0), "ACME");
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  MainFrameHost host;
  host.mayOpen = [](int) { return 1; };
  SetMainFrameHost(host);
  GetFrameworkSeams().mayAccessEntry = [](const std::string&, int) { return true; };
  QWidget* button = view->findChild<QWidget*>(QString::number(kCalendarViewEntryCommand));
  ASSERT_NE(button, nullptr);
  HWND list = DayListWindow();
  ASSERT_TRUE(list);
  view->OnViewBarNotify(kCurrentEntryChanged);
  EXPECT_FALSE(button->isEnabled()) << "8:00 holds no appointment";
  // 8:00, 8:30, then the appointment's row at 9:00.
  for (int step = 0; step < 2; ++step) {
    SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
    SendMessage(list, WM_KEYUP, VK_DOWN, 0);
  }
  Pump();
  EXPECT_TRUE(button->isEnabled());
  SetMainFrameHost({});
}

// The frame's Complete command completes the day list's current appointment and
// asks for a follow-up, as the list's own event does.
TEST_F(CalendarWindowTest, TheFramesCompleteCommandCompletesTheCurrentAppointment) {
  AddAppointment("ANN", "Visit Acme", kMonday, At(9, 0), At(10, 0));
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  HWND list = DayListWindow();
  ASSERT_TRUE(list);
  for (int step = 0; step < 2; ++step) {
    SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
    SendMessage(list, WM_KEYUP, VK_DOWN, 0);
  }
  // The follow-up question: no.
  tasks_test::ScreenDriver driver({[](HWND screen) { tasks_test::ScreenDriver::Click(screen, 101); }});
  view->OnCommand(10151, 0);
  EXPECT_EQ(driver.Handled(), 1);
  PushItemList();
  LoadListWindowList(list);
  const DayRow* visit = nullptr;
  for (ItemNode* node = GetFirstItem(); node; node = node->next)
    if (DayRowOf(node)->position) visit = DayRowOf(node);
  PopItemList();
  ASSERT_NE(visit, nullptr);
  EXPECT_NE(visit->completed, 0);
}

// The menus ask the view which commands it runs: the ones of later steps have no
// handler and show greyed with their reason.
TEST_F(CalendarWindowTest, TheViewSpeaksOnlyForTheCommandsItRuns) {
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  const struct {
    int command;
    bool handled;
  } cases[] = {{kCalendarDailyView, true},    {kCalendarTodayCommand, true},  {10405, true},
               {10021, true},                 {kCalendarWeeklyView, true},    {kCalendarMonthlyView, true},
               {kCalendarTwoMonthView, true}, {kCalendarGoToDateCommand, true}, {kCalendarChooseUserCommand, true},
               {kDayTaskPaneCommand, true}};
  for (const auto& c : cases) {
    CCmdUI probe(static_cast<UINT>(c.command));
    EXPECT_EQ(view->OnCmdMsg(static_cast<UINT>(c.command), CN_UPDATE_COMMAND_UI, &probe, true), c.handled)
        << c.command;
  }
  CCmdUI daily(kCalendarDailyView);
  view->OnCmdMsg(kCalendarDailyView, CN_UPDATE_COMMAND_UI, &daily, false);
  EXPECT_TRUE(daily.enabled);
  EXPECT_EQ(daily.checked, 1) << "the shown view is checked";
}

TEST_F(CalendarWindowTest, ScheduleCommandsOpenTheCalendarForTheCurrentEntry) {
  const struct {
    int command;
    int presetText;
  } cases[] = {{10234, 2298}, {10311, 2298}, {10300, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(OpenCalendarView(), nullptr);
    // Whatever screen the new appointment brings up is cancelled.
    ScreenDriver driver({});
    Calendar().presetTextNumber = -1;
    SendCommandToCalendar(c.command);
    EXPECT_EQ(Calendar().presetTextNumber, c.presetText) << c.command;
    CCalendarView* view = OpenCalendarView();
    ASSERT_NE(view, nullptr) << c.command << ": the Calendar opens";
    Pump();
    Close(view);
  }
}

// Choose User shows the chosen calendar, names it in the title and in the bar's
// user choice; Go To Date opens on today whatever day is shown.
TEST_F(CalendarWindowTest, ChooseUserAndGoToDateShowTheCalendarChosen) {
  AddAppointment("BOB", "Bob's review", kMonday, At(9, 0), At(10, 0));
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  {
    ScreenDriver driver({[](HWND screen) {
      SendDlgItemMessage(screen, 102, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BOB"));
      ScreenDriver::Click(screen, IDOK);
    }});
    Command(kCalendarChooseUserCommand);
    EXPECT_EQ(driver.Handled(), 1);
  }
  EXPECT_STREQ(Calendar().userId, "BOB");
  EXPECT_EQ(Title(view), "Calendar - BOB - " + LongDate(kMonday));
  EXPECT_EQ(QStringToAnsi(view->UserCombo()->currentText()), "BOB");
  HWND list = DayListWindow();
  ASSERT_TRUE(list);
  PushItemList();
  LoadListWindowList(list);
  int appointments = 0;
  for (ItemNode* node = GetFirstItem(); node; node = node->next) appointments += DayRowOf(node)->position ? 1 : 0;
  PopItemList();
  EXPECT_EQ(appointments, 1) << "BOB's day is shown";

  Calendar().currentDate = {2025, 2, 1};
  std::string opened;
  {
    ScreenDriver driver({[&opened](HWND screen) {
      opened = GetDlgItemText(screen, 102);
      SetDlgItemText(screen, 102, LongDate({2025, 3, 14}));
      ScreenDriver::Click(screen, IDOK);
    }});
    Command(kCalendarGoToDateCommand);
  }
  EXPECT_EQ(opened, LongDate(kMonday)) << "the screen opens on today";
  EXPECT_EQ(CompareDates(Calendar().currentDate, {2025, 3, 14}), 0);
  EXPECT_EQ(Title(view), "Calendar - BOB - " + LongDate({2025, 3, 14}));
}

// Delete on a day row without an appointment offers the appointments of a range
// of days, from the shown day on.
TEST_F(CalendarWindowTest, DeleteOnAnEmptyRowDeletesARangeOfDays) {
  AddAppointment("ANN", "Standup", kMonday, At(14, 0), At(14, 30));
  AddAppointment("ANN", "Planning", {2025, 3, 11}, At(9, 0), At(10, 0));
  AddAppointment("ANN", "Retro", {2025, 3, 12}, At(9, 0), At(10, 0));
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  std::string first;
  {
    ScreenDriver driver({[&first](HWND screen) {
      first = GetDlgItemText(screen, 102);
      SetDlgItemText(screen, 104, LongDate({2025, 3, 11}));
      ScreenDriver::Click(screen, IDOK);
    }});
    Command(10026);
    EXPECT_EQ(driver.Handled(), 1) << "8:00 holds no appointment";
  }
  EXPECT_EQ(first, LongDate(kMonday));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(StoredAppointments("ANN"), std::vector<std::string>{"Retro"});
}

// The Calendar page of the Preferences, applied while the Calendar is open, as
// from the main window's Preferences command.
class CalendarPreferencesTest : public CalendarWindowTest {
 protected:
  void SetUp() override {
    CalendarWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    SetEditedUserId("ANN");
    InstallDisplayPages();
  }
  void TearDown() override {
    for (PrefPage page : {PrefPage::kFormat, PrefPage::kCalendar, PrefPage::kHistory}) UnregisterPreferencePage(page);
    SetCalendarSettingsFollower({});
    UnlockAllRecords(kUsersFile, Main());
    CloseDataFile(kUsersFile, Main());
    CalendarWindowTest::TearDown();
  }
  // Clicks the boxes on the Calendar page and presses OK.
  void ApplyCalendarPage(std::initializer_list<int> boxes) {
    CPrefSheet sheet(nullptr, 3);
    ASSERT_TRUE(sheet.Create());
    HWND screen;
    for (QObject* child : sheet.GetActivePage()->children())
      if (auto* w = qobject_cast<QWidget*>(child)) screen = HWND(w);
    ASSERT_TRUE(GetDlgItem(screen, 132)) << "the Calendar page is up";
    for (int id : boxes) {
      auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(screen, id).widget());
      ASSERT_NE(box, nullptr) << id;
      box->click();
    }
    SendCommand(HWND(&sheet), IDOK, BN_CLICKED, GetDlgItem(HWND(&sheet), IDOK));
    ASSERT_EQ(sheet.result(), IDOK);
  }
  static int ColumnWidth(HWND list, int column) {
    const ListColumn* columns = GetListColumnEdges(list);
    return columns[column].rightEdge - columns[column - 1].rightEdge;
  }
};

// The week shows the working week, its non-work days and holidays as soon as
// the page is applied, not when the view is next built; the day's title drops
// its holiday as well.
TEST_F(CalendarPreferencesTest, TheOpenViewsFollowTheCalendarPageAtOnce) {
  WriteHolidays({{2025, 3, 12, "Trade Fair"}});
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  Command(kCalendarWeeklyView);
  HWND list = WeekListWindow();
  ASSERT_TRUE(list);
  constexpr int kWednesday = 3, kSaturday = 6, kSunday = 7;
  ASSERT_GT(ColumnWidth(list, kSaturday), 0);
  ASSERT_EQ(GetListColumnEdges(list)[kWednesday].textColour, 0x0000FFu) << "the fair's day is red";

  ApplyCalendarPage({132});  // the week leaves the non-work days out
  EXPECT_EQ(ColumnWidth(list, kSaturday), 0);
  EXPECT_EQ(ColumnWidth(list, kSunday), 0);
  ApplyCalendarPage({129});  // Saturday becomes a work day
  EXPECT_GT(ColumnWidth(list, kSaturday), 0);
  EXPECT_EQ(GetListColumnEdges(list)[kSaturday].textColour, 0xFF0000u);
  EXPECT_EQ(ColumnWidth(list, kSunday), 0);
  ApplyCalendarPage({111});  // holidays hidden
  EXPECT_EQ(GetListColumnEdges(list)[kWednesday].textColour, 0xFF0000u);

  Command(kCalendarDailyView);
  Calendar().currentDate = {2025, 3, 12};
  ::SendMessage(Calendar().viewWindow, WM_CALENDAR_RELOAD_DAY, 0, 0);
  EXPECT_EQ(Title(view), "Calendar - " + LongDate({2025, 3, 12}));
  ApplyCalendarPage({111});  // holidays shown again
  EXPECT_NE(Title(view).find("Trade Fair"), std::string::npos) << Title(view);
}

// An open month or two-month view kept its old first day of the week, work days
// and holidays until the month was changed: its grids were not painted again.
TEST_F(CalendarPreferencesTest, AnOpenMonthViewFollowsTheCalendarPageAtOnce) {
  WriteHolidays({{2025, 3, 12, "Trade Fair"}});
  CCalendarView* view = OpenWindow();
  ASSERT_NE(view, nullptr);
  const auto picture = [](HWND grid) { return grid.widget()->grab().toImage(); };
  struct Change {
    int box;
    const char* what;
  } const changes[] = {{135, "Monday first"}, {129, "Saturday a work day"}, {111, "holidays hidden"}};
  for (int kind : {kCalendarMonthlyView, kCalendarTwoMonthView}) {
    Command(kind);
    const auto grid = [kind] { return kind == kCalendarMonthlyView ? SingleMonthGrid() : TwoMonthGrid(0); };
    ASSERT_TRUE(grid());
    for (const Change& c : changes) {
      SCOPED_TRACE(std::to_string(kind) + " " + c.what);
      const QImage before = picture(grid());
      ApplyCalendarPage({c.box});
      const QImage after = picture(grid());
      EXPECT_NE(after, before);
      // What the view shows is what it shows when opened afresh.
      Command(kCalendarDailyView);
      Command(kind);
      EXPECT_EQ(picture(grid()), after);
    }
    // The next view starts from Sunday first, Saturday off and holidays shown.
    ApplyCalendarPage({134, 129, 111});
  }
}

}  // namespace
}  // namespace calendar_test
