// The date and time chooser: the slot arithmetic, the busy marks of a user's
// week, and the screen as the appointment screen, the answer screen and the
// frame's command use it.

#include "calendar/tests/calendar_fixture.h"

#include <memory>
#include <string>
#include <vector>

#include "calendar/appointment_dialog.h"
#include "calendar/date_time_chooser.h"
#include "calendar/recurrence.h"
#include "data/task_records.h"
#include "platform/ui/window_messages.h"
#include "tasks/task_buffer.h"

namespace calendar_test {
namespace {

// Checks the choosing of a day and time range in a week grid at three levels: plain slot
// arithmetic, busy marks worked out from stored appointments and tasks, and the opened screens
// driven by messages. A slot index counts steps from 0:00 and a column counts days from Monday,
// and marks and selections use the same numbering. The screen tests fill a request or the shared
// AppointmentBuffer, give a ScreenDriver the actions to take, and then make the call that opens
// the screen. What the actions read from the controls is kept in local variables and compared
// after that call has returned.
constexpr CalendarDate kChooserTuesday{2025, 3, 11};
constexpr CalendarDate kWednesday{2025, 3, 12};
constexpr CalendarDate kThursday{2025, 3, 13};
constexpr int kMondayColumn = 0, kTuesdayColumn = 1, kWednesdayColumn = 2, kThursdayColumn = 3;
constexpr int kSaturdayColumn = 5, kSundayColumn = 6;
constexpr int kHalfHour = 30;
constexpr int kLookOnlyCaption = 5960;

// Counts half-hour slots from midnight, and whole division takes a time inside a slot down to that
// slot's start: 10:30 gives 630 / 30 = 21. Cases with another slot length must give their index
// directly.
int Slot(int hour, int minute) { return (hour * 60 + minute) / kHalfHour; }

// The marks lie slot by slot with seven day columns in each, so Tuesday 9:00 is element 18 * 7 + 1
// = 127. Neither index is checked, so the size of the marks has to be known first.
bool Busy(const ChooserMarks& marks, int slot, int column) { return marks[static_cast<size_t>(slot) * 7 + column] != 0; }

class ChooserTest : public CalendarTest {
 protected:
  // A task of owner's at a time; its record position.
  int32_t AddTimedTask(const char* owner, const char* text, CalendarDate date, ClockTime time, int completed = 0) {
    // The record is initialised before its fields are set, and the stored length is taken from the
    // finished record, so fields have to be filled in before TaskStoredLength is called.
    auto task = std::make_unique<TaskRecord>();
    InitTaskRecord(task.get());
    CopyTextField(task->owner, sizeof task->owner, owner);
    CopyTextField(task->text, sizeof task->text, text);
    task->taskDateValue = date;
    task->taskTimeValue = time;
    task->taskFlag = static_cast<uint16_t>(completed);
    uint32_t length = TaskStoredLength(*task);
    char key[256] = {};
    // EXPECT is used because an ASSERT macro cannot return from a function that has a result.
    EXPECT_EQ(InsertRecord(kTaskFile, task.get(), &length, key, 0, Main()), 0);
    int32_t position = 0;
    // The length variable is used for both calls, so it is set to the size of a position before
    // the position of the task just inserted is asked for.
    length = sizeof position;
    GetRecordPosition(kTaskFile, &position, &length, key, 0, Main());
    return position;
  }
  // Goes through the shared AppointmentBuffer: read at the position with a lock, change three
  // fields, write back, unlock. Whatever the buffer held before is lost. A failed ASSERT leaves
  // this helper, but the calling test runs on.
  void ChangeAppointment(int32_t position, int16_t completed, uint16_t group, int16_t response) {
    ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
    AppointmentBuffer.completed = completed;
    AppointmentBuffer.shareGroup = group;
    AppointmentBuffer.response = response;
    ASSERT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
    UnlockAppointments();
  }
  // Marks a single user's half-hour week from kMonday. The vector is passed in empty and gets its
  // size from MarkBusyForUser; skip is the record position of an appointment to leave out.
  ChooserMarks MarksOf(const char* user, int32_t skip = 0) {
    ChooserMarks marks;
    MarkBusyForUser(user, kMonday, skip, kHalfHour, &marks);
    return marks;
  }
};

// The choice written back: the upper slot's start and the end after the lower
// slot, 0:00 stored as 0:01 and 24:00 as 23:59, no end for a one-slot caller.
TEST(ChooserArithmetic, TheSelectionBecomesTheDayAndTimes) {
  // A selection is column, starting slot and signed extension. With {Monday, 20, -3} the slots run
  // from 17 to 20, so the start is 17 * 30 = 510 minutes (8:30) and the end is 21 * 30 = 630
  // minutes (10:30).
  struct Case {
    const char* what;
    ChooserSelection selection;
    int minutes;
    bool endField;
    CalendarDate date;
    ClockTime start, end;
  } cases[] = {
      {"upwards from 10:00 over three slots", {kMondayColumn, Slot(10, 0), -3}, 30, true, kMonday, At(8, 30), At(10, 30)},
      {"downwards from 10:00 over two slots", {kTuesdayColumn, Slot(10, 0), 2}, 30, true, kChooserTuesday, At(10, 0), At(11, 30)},
      {"the first slot of the day", {kThursdayColumn, 0, 0}, 30, true, kThursday, At(0, 1), At(0, 30)},
      {"the last slot of the day", {kWednesdayColumn, 47, 0}, 30, true, kWednesday, At(23, 30), At(23, 59)},
      {"a quarter-hour slot", {kMondayColumn, 37, 0}, 15, true, kMonday, At(9, 15), At(9, 30)},
      {"one slot only keeps the end", {kSundayColumn, Slot(14, 0), 0}, 30, false, {2025, 3, 16}, At(14, 0), At(7, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChooserRequest request;
    request.endField = c.endField;
    // 7:07 lies on no slot border, so it can still be there afterwards only if the end was left
    // alone, which the case without an end field expects.
    request.end = At(7, 7);
    // The date comes from the week's Monday plus the column: column 3 gives 13 March. With
    // 15-minute slots, index 37 is 555 minutes, or 9:15.
    ASSERT_TRUE(StoreChooserSelection(kMonday, c.selection, c.minutes, &request));
    EXPECT_EQ(CompareDates(request.date, c.date), 0);
    EXPECT_EQ(request.start.hour * 60 + request.start.minute, c.start.hour * 60 + c.start.minute);
    EXPECT_EQ(request.end.hour * 60 + request.end.minute, c.end.hour * 60 + c.end.minute);
  }
  // A default selection holds no chosen slot. The store must then report false and leave the
  // request at its initial state, in which the year is -1.
  ChooserRequest untouched;
  EXPECT_FALSE(StoreChooserSelection(kMonday, ChooserSelection{}, 30, &untouched));
  EXPECT_EQ(untouched.date.year, -1);
}

TEST(ChooserArithmetic, RowsWeekAndOpeningRow) {
  // A day has 1440 minutes, so half-hour slots give 1440 / 30 = 48 rows and five-minute slots give
  // 288.
  EXPECT_EQ(ChooserSlotCount(30), 48);
  EXPECT_EQ(ChooserSlotCount(5), 288);
  EXPECT_EQ(ChooserInitialFirstRow(30, false, {}), 16);           // 8:00
  EXPECT_EQ(ChooserInitialFirstRow(60, false, {}), 5);            // 5:00
  // 6:40 is 400 minutes, and 400 / 30 rounds down to row 13, the row of 6:30, so the start is
  // visible when the grid opens.
  EXPECT_EQ(ChooserInitialFirstRow(30, true, At(6, 40)), 13);     // an earlier start
  EXPECT_EQ(ChooserInitialFirstRow(30, true, At(15, 0)), 16);     // a later one does not move it
  EXPECT_EQ(CompareDates(ChooserWeekStart({2025, 3, 9}), CalendarDate{2025, 3, 3}), 0);  // a Sunday
  EXPECT_EQ(CompareDates(ChooserWeekStart(kMonday), kMonday), 0);
  // Weeks begin on Monday even across a year's end: 1 January 2026 is a Thursday, three days after
  // 29 December 2025.
  EXPECT_EQ(CompareDates(ChooserWeekStart({2026, 1, 1}), CalendarDate{2025, 12, 29}), 0);
}

// What marks a slot busy, and what leaves it free.
TEST_F(ChooserTest, AppointmentsTimedTasksAndNonWorkDaysMarkTheWeek) {
  // Ends at 10:30, which is where slot 21 begins. The end is exclusive, so slots 18 to 20 are
  // expected busy and slot 21 free.
  AddAppointment("ANN", "Review", kChooserTuesday, At(9, 0), At(10, 30));
  AddAppointment("ANN", "Call", kWednesday, At(14, 0), At(14, 0));
  ChangeAppointment(AddAppointment("ANN", "Done", kMonday, At(11, 0), At(12, 0)), 1, 0, 0);
  // The arguments after the position are completed, share group and response. With a group set,
  // response 2 leaves the time free, while response 1 on the next line keeps it busy.
  ChangeAppointment(AddAppointment("ANN", "Declined", kMonday, At(15, 0), At(16, 0)), 0, 7, 2);
  ChangeAppointment(AddAppointment("ANN", "Accepted", kMonday, At(17, 0), At(17, 30)), 0, 8, 1);
  // The position is kept because MarksOf gets it below as the appointment to leave out.
  const int32_t answered = AddAppointment("ANN", "Being answered", kThursday, At(13, 0), At(14, 0));
  AddAppointment("BOB", "Bob's", kThursday, At(9, 0), At(10, 0));
  AddTimedTask("ANN", "Ring back", kThursday, At(11, 0));
  AddTimedTask("ANN", "Finished", kThursday, At(12, 0), 1);
  // A task time of 0:00 counts as no time at all, so this task must not mark the first slot of
  // Thursday.
  AddTimedTask("ANN", "Untimed", kThursday, At(0, 0));

  const ChooserMarks marks = MarksOf("ANN", answered);
  // Stops the test on a wrong size, since Busy indexes the vector without a range check.
  ASSERT_EQ(marks.size(), 48u * 7);
  struct Case {
    const char* what;
    int slot, column;
    bool busy;
  } cases[] = {
      {"an appointment's first slot", Slot(9, 0), kTuesdayColumn, true},
      {"its last slot", Slot(10, 0), kTuesdayColumn, true},
      {"the slot its end opens", Slot(10, 30), kTuesdayColumn, false},
      {"before it", Slot(8, 30), kTuesdayColumn, false},
      {"a zero-length appointment's start slot", Slot(14, 0), kWednesdayColumn, true},
      {"a completed appointment", Slot(11, 0), kMondayColumn, false},
      {"a declined shared copy", Slot(15, 0), kMondayColumn, false},
      {"an accepted shared copy", Slot(17, 0), kMondayColumn, true},
      {"the appointment left out", Slot(13, 0), kThursdayColumn, false},
      {"another user's appointment", Slot(9, 0), kThursdayColumn, false},
      {"a timed undone task", Slot(11, 0), kThursdayColumn, true},
      {"a completed task", Slot(12, 0), kThursdayColumn, false},
      {"a task at 0:00", 0, kThursdayColumn, false},
      {"Saturday at noon", Slot(12, 0), kSaturdayColumn, true},
      {"Sunday's first slot", 0, kSundayColumn, true},
      {"Sunday's last slot", 47, kSundayColumn, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Busy(marks, c.slot, c.column), c.busy) << c.what;

  // The caller's further users add theirs; the buffers stay as they were.
  AppointmentBuffer.text[0] = 'Z';
  // This request names no appointment to leave out, so ANN's 13:00 on Thursday, free in the marks
  // above, is busy now. BOB's 9:00 is added to the same grid.
  ChooserRequest request;
  request.userId = "ANN";
  const ChooserMarks both = ComputeBusyMarks(request, {"BOB"}, kMonday, kHalfHour);
  EXPECT_TRUE(Busy(both, Slot(9, 0), kThursdayColumn));
  EXPECT_TRUE(Busy(both, Slot(13, 0), kThursdayColumn));
  EXPECT_EQ(AppointmentBuffer.text[0], 'Z');
}

// The screen opened by the appointment screen: it opens on the start's week
// and column, a drag upwards over three slots and OK write 8:30 to 10:30.
TEST_F(ChooserTest, ADragUpwardsAndOkWriteTheChosenTimes) {
  ChooserRequest request;
  request.date = kWednesday;
  request.start = At(10, 0);
  request.startGiven = true;
  request.userId = "ANN";
  std::string shownDay;
  // The driver has to exist before ChooseDateTime is called, because that call returns after the
  // screen has closed. The day text is read inside the action while its control still exists.
  ScreenDriver driver({[&](HWND screen) {
    shownDay = GetDlgItemText(screen, kChooserDayText);
    HWND grid = GetDlgItem(screen, kChooserGrid);
    // Three steps up take the moving edge from slot 20 to slot 17, while the slot of 10:00 stays
    // in the selection and sets the end at 10:30.
    for (int i = 0; i < 3; ++i) SendMessage(grid, kChooserDragKey, VK_UP, 0);
    ScreenDriver::Click(screen, IDOK);
  }});
  ASSERT_EQ(ChooseDateTime(HWND(), &request), 1);
  EXPECT_EQ(driver.Handled(), 1);
  char wednesday[kDateTextSize] = {};
  FormatLongDate(kWednesday, wednesday);
  EXPECT_EQ(shownDay, wednesday);
  EXPECT_EQ(CompareDates(request.date, kWednesday), 0);
  EXPECT_EQ(request.start.hour * 60 + request.start.minute, 8 * 60 + 30);
  EXPECT_EQ(request.end.hour * 60 + request.end.minute, 10 * 60 + 30);
}

// Look only (the answer screen): OK is disabled, the caption says so, the week
// buttons do nothing and the request is not written.
TEST_F(ChooserTest, LookOnlyShowsTheWeekAndChoosesNothing) {
  ChooserRequest request;
  request.date = kThursday;
  request.start = At(13, 0);
  request.startGiven = true;
  request.userId = "ANN";
  request.interactive = false;
  // Both start as true, so the expectations below also fail if the action on the screen never ran.
  bool okEnabled = true, weekButtonEnabled = true;
  std::string caption;
  ScreenDriver driver({[&](HWND screen) {
    okEnabled = IsWindowEnabled(GetDlgItem(screen, IDOK));
    weekButtonEnabled = IsWindowEnabled(GetDlgItem(screen, kChooserNextWeek));
    caption = GetWindowText(screen);
    // The drag key goes straight to the grid although OK is disabled; the start hour checked at
    // the end shows that the request kept its 13:00.
    SendMessage(GetDlgItem(screen, kChooserGrid), kChooserDragKey, VK_UP, 0);
    ScreenDriver::Click(screen, IDCANCEL);
  }});
  EXPECT_EQ(ChooseDateTime(HWND(), &request), 0);
  EXPECT_FALSE(okEnabled);
  EXPECT_FALSE(weekButtonEnabled);
  EXPECT_EQ(caption, GetText(kLookOnlyCaption));
  EXPECT_EQ(request.start.hour, 13);
}

// On its own (the frame's command) the chooser lists the folder's users with
// the logged-in one selected, and steps through the weeks.
TEST_F(ChooserTest, OnItsOwnTheFolderUsersAreListedAndTheWeeksStep) {
  // The request below carries no date, user or start, so the chooser takes its week from the
  // calendar's current date.
  Calendar().currentDate = kThursday;
  ChooserRequest request;
  std::vector<std::string> selected;
  int listed = 0;
  std::string dayAfterStep;
  ScreenDriver driver({[&](HWND screen) {
    HWND list = GetDlgItem(screen, kChooserUsersList);
    listed = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    // LB_GETSEL gives a positive value for a selected item, 0 for an unselected one and -1 on
    // error, hence the test for greater than 0.
    for (int item = 0; item < listed; ++item)
      if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(item), 0) > 0) {
        char id[32] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(id));
        selected.emplace_back(id);
      }
    // Stepping goes to the Monday of the next week, 17 March, and not seven days on from Thursday
    // to the 20th.
    ScreenDriver::Click(screen, kChooserNextWeek);
    dayAfterStep = GetDlgItemText(screen, kChooserDayText);
    ScreenDriver::Click(screen, IDCANCEL);
  }});
  EXPECT_EQ(ChooseDateTime(HWND(), &request), 0);
  EXPECT_EQ(listed, 4);  // MASTER, ANN, BOB, CAROL
  EXPECT_EQ(selected, std::vector<std::string>{"ANN"});
  char nextMonday[kDateTextSize] = {};
  FormatLongDate(CalendarDate{2025, 3, 17}, nextMonday);
  EXPECT_EQ(dayAfterStep, nextMonday);
}

// The appointment screen's Free Time button opens the chooser on the typed
// date and puts the choice (the next day, 10:00 to 12:00) into its fields.
TEST_F(ChooserTest, TheAppointmentScreenTakesTheChoiceIntoItsFields) {
  InitAppointmentRecord(&AppointmentBuffer);
  CopyTextField(AppointmentBuffer.owner, sizeof AppointmentBuffer.owner, "ANN");
  AppointmentBuffer.startDateValue = kChooserTuesday;
  AppointmentBuffer.startTimeValue = At(10, 0);
  AppointmentBuffer.endTimeValue = At(11, 0);
  std::string date, start, end;
  bool buttonEnabled = false;
  RecurrencePattern pattern;
  ScreenDriver driver({[&](HWND screen) {
                         buttonEnabled = IsWindowEnabled(GetDlgItem(screen, 123));
                         // The click opens the chooser from inside this action, and the second
                         // action runs before the click returns. The fields must therefore be read
                         // after it, when the choice has been put into them.
                         ScreenDriver::Click(screen, 123);
                         date = GetDlgItemText(screen, 103);
                         start = GetDlgItemText(screen, 105);
                         end = GetDlgItemText(screen, 107);
                         ScreenDriver::Click(screen, IDCANCEL);
                       },
                       [&](HWND chooser) {
                         HWND grid = GetDlgItem(chooser, kChooserGrid);
                         // The right arrow moves the choice from Tuesday to Wednesday at 10:00.
                         // Three steps down then extend it from slot 20 to slot 23, whose end is
                         // 24 * 30 = 720 minutes, or 12:00.
                         SendMessage(grid, WM_KEYDOWN, VK_RIGHT, 0);
                         for (int i = 0; i < 3; ++i) SendMessage(grid, kChooserDragKey, VK_DOWN, 0);
                         ScreenDriver::Click(chooser, IDOK);
                       }});
  RunAppointmentDialog(HWND(), 0, 0, 0, &pattern, "ANN", 0, 0);
  EXPECT_TRUE(buttonEnabled);
  char day[kDateTextSize] = {}, from[kDateTextSize] = {}, to[kDateTextSize] = {};
  // The expected texts come from the program's formatting functions, so the comparison does not
  // depend on a date or time format written into the test.
  FormatLongDate(kWednesday, day);
  FormatTime(At(10, 0), from, 0);
  FormatTime(At(12, 0), to, 0);
  EXPECT_EQ(date, day);
  EXPECT_EQ(start, from);
  EXPECT_EQ(end, to);
}

}  // namespace
}  // namespace calendar_test
