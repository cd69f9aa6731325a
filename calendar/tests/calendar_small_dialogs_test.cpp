// The calendar's small screens: an appointment's alarm, the daily view's title,
// the choice of the shown user, Go To Date and deleting the appointments of a
// range of days.

#include "calendar/tests/calendar_fixture.h"

#include <QListWidget>

#include <string>
#include <vector>

#include "calendar/appointment_alarm.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/calendar_dialogs.h"
#include "addressbook/list/fixture/record_lock_child.h"
#include "core/main_timer_tick.h"
#include "tasks/alarm_check.h"
#include "platform/codepage/cp1252.h"

namespace calendar_test {
namespace {

// Drives the calendar's small modal screens through scripted handlers and checks what they return,
// show and leave in the appointment file. A ScreenDriver takes a list of handlers and gives them,
// in order, the screens that the call under test brings up; results are captured in locals and
// compared after the driver's scope ends. The tests share global state: the shown user and day in
// Calendar(), the record in AppointmentBuffer, the snooze time in MainTimer(), and the fixture's
// boxes and boxAnswer for message boxes. An appointment must be read, and so made current, before
// an alarm screen is opened on it.
constexpr int kAlarmEditButton = 102;
constexpr int kAlarmTextField = 108;
constexpr int kAlarmOffButton = 110;
constexpr int kSnoozeFortyFiveMinutes = 107;
constexpr int kAppointmentTextField = 113;
// Control ids are unique within one screen, not across them: 102 is the alarm's edit button, the
// user list and the date field, depending on the screen asked.
constexpr int kUserList = 102;
constexpr int kSmallDateField = 102;
constexpr int kSmallLastDateField = 104;
constexpr int kRefusedText = 2736;
constexpr int kIncompleteRangeMessage = 33746;

// Expected dates go through the calendar's own formatter, so the tests do not fix one date format.
std::string LongDateText(const CalendarDate& date) {
  char text[kDateTextSize] = {};
  FormatLongDate(date, text);
  return text;
}

std::string TimeText(const ClockTime& time) {
  char text[kDateTextSize] = {};
  FormatTime(time, text, 0);
  return text;
}

std::string FieldText(HWND screen, int id) { return GetDlgItemText(screen, id); }

class SmallDialogsTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this check
    // the set-up would carry on over a half-built fixture.
    if (HasFatalFailure()) return;
    // The timer state is global. A snooze left by an earlier test would still be in snoozeUntil,
    // which the test for turning the alarm off expects to be 0.
    MainTimer() = MainTimerState{};
  }
  void TearDown() override {
    MainTimer() = MainTimerState{};
    CalendarTest::TearDown();
  }

  // An appointment of ANN's with its alarm due, made the file's current record
  // and AppointmentBuffer, as the alarm check hands it over.
  int32_t DueAlarm(const char* text, const char* entry = "") {
    const int32_t position = AddAppointment("ANN", text, kMonday, At(10, 30), At(11, 0), entry);
    // UpdateAppointment writes from AppointmentBuffer, so the new record is read into it first and
    // keeps its text, times and entry when the alarm fields change.
    EXPECT_EQ(ReadAppointmentAt(position, kNoLock), 0);
    AppointmentBuffer.alarmFlag = 1;
    AppointmentBuffer.alarmDateValue = kMonday;
    AppointmentBuffer.alarmTimeValue = At(10, 0);
    EXPECT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
    // Reads the record back after the update, so that the screen starts from what the file now
    // holds, with this record as the current one.
    EXPECT_EQ(ReadAppointmentAt(position, kNoLock), 0);
    return position;
  }
  // Reads into a record of its own, so that a check compares what the file holds and not what a
  // screen left in AppointmentBuffer.
  AppointmentRecord Stored(int32_t position) {
    AppointmentRecord record{};
    EXPECT_EQ(ReadAppointmentAt(position, kNoLock, &record), 0);
    return record;
  }
  // Sets a user's calendar scope in his record.
  void SetScope(const char* user, int scope) {
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    UserFileRecord record{};
    // The whole record is read first because the whole record is written back: the scope changes
    // and the user's other settings stay as they were.
    ASSERT_EQ(GetUserFileRecord(kUsersFile, user, kUserRecordKind, kNoLock, &record), 0);
    record.user.calendarPrivacy = static_cast<int16_t>(scope);
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(UpdateRecord(kUsersFile, &record, &length, key, 0, Main()), 0);
    CloseDataFile(kUsersFile, Main());
  }
  // Deletes for all owners by fetching the first record again after each deletion, since the next
  // one has then become the first. Any status other than 0 from the read ends the loop, which is
  // how an empty file stops it.
  void RemoveAllAppointments() {
    auto record = std::make_unique<AppointmentRecord>();
    char key[256] = {};
    uint32_t length = kAppointmentRecordSize;
    while (GetRecord(rm::kGetFirst, kAppointmentFile, record.get(), &length, key, 0, kNoLock, Main()) == 0) {
      ASSERT_EQ(DeleteRecord(kAppointmentFile, record.get(), &length, key, 0, Main()), 0);
      // Both calls take the length by pointer, so it is set to the full record size again before
      // the next read.
      length = kAppointmentRecordSize;
    }
    // The tests count message boxes, so boxes from before the clean-up must not be added to those
    // of the next case.
    boxes.clear();
  }
  static std::vector<std::string> ListItems(HWND screen, int id) {
    std::vector<std::string> items;
    const LRESULT count = SendDlgItemMessage(screen, id, LB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
      // LB_GETTEXT copies a terminated text into the buffer, so an item may have at most 63
      // characters. Going through c_str() below drops the unused zero bytes, which would otherwise
      // make the comparisons fail.
      std::string text(64, '\0');
      SendDlgItemMessage(screen, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
      items.emplace_back(text.c_str());
    }
    return items;
  }
  // With -1 the search starts at the top of the list. LB_SELECTSTRING matches the beginning of an
  // item regardless of case, so the text given must not also begin an earlier item.
  static void Select(HWND screen, int id, const std::string& item) {
    SendDlgItemMessage(screen, id, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str()));
  }
};

// ---- The appointment's alarm -----------------------------------------------------------

// A cancelled snooze choice keeps the alarm up; 45 minutes holds the checks off
// until now + 2,700 seconds.
TEST_F(SmallDialogsTest, TheAlarmsOkSnoozesAndACancelledChoiceKeepsItUp) {
  DueAlarm("Dentist");
  bool upAfterCancel = false;
  std::string shownText, shownTime, shownDate, shownEntry;
  int result = -1;
  {
    // Three screens come up, so there are three handlers: the alarm, the snooze choice that is
    // cancelled and the one that is accepted. The alarm's handler runs once and clicks OK twice,
    // with a snooze screen opening inside each click.
    ScreenDriver driver({[&](HWND alarm) {
                           shownText = FieldText(alarm, kAlarmTextField);
                           shownTime = FieldText(alarm, 104);
                           shownDate = FieldText(alarm, 106);
                           shownEntry = FieldText(alarm, 107);
                           ScreenDriver::Click(alarm, IDOK);
                           // The click returns after the snooze screen has closed, so this sees
                           // the alarm as the cancelled choice left it.
                           upAfterCancel = IsWindowVisible(alarm);
                           ScreenDriver::Click(alarm, IDOK);
                         },
                         [](HWND snooze) { ScreenDriver::Click(snooze, IDCANCEL); },
                         [](HWND snooze) {
                           ScreenDriver::Click(snooze, kSnoozeFortyFiveMinutes);
                           ScreenDriver::Click(snooze, IDOK);
                         }});
    result = ShowAppointmentAlarm({});
    EXPECT_EQ(driver.Handled(), 3);
  }
  EXPECT_EQ(shownText, "Dentist");
  EXPECT_EQ(shownTime, TimeText(At(10, 30)) + " to " + TimeText(At(11, 0)));
  EXPECT_EQ(shownDate, LongDateText(kMonday));
  // The same words as the task alarm's for an item linked to no entry.
  EXPECT_EQ(shownEntry, "(no Address Book entry)");
  EXPECT_TRUE(upAfterCancel);
  EXPECT_EQ(result, 1);
  // The clock value is in milliseconds and snoozeUntil in seconds, hence the division; 45 minutes
  // are 45 * 60 = 2700 seconds.
  EXPECT_EQ(MainTimer().snoozeUntil, kMondayTen / 1000 + 2700);
}

// The alarm check finds the due appointment and shows it on its own screen; the
// snooze ends the check, so the later alarm waits.
TEST_F(SmallDialogsTest, TheAlarmCheckShowsTheDueAppointmentUntilItIsSnoozed) {
  DueAlarm("Dentist");
  DueAlarm("Physio");
  AlarmCheckCalendarSeams seams;
  // Connects the alarm check to the real alarm screen, so this test runs the search for due alarms
  // and the screen together.
  seams.showAppointmentAlarm = &ShowAppointmentAlarm;
  SetAlarmCheckCalendarSeams(seams);
  std::vector<std::string> shown;
  {
    ScreenDriver driver({[&](HWND alarm) {
                           shown.push_back(FieldText(alarm, kAlarmTextField));
                           ScreenDriver::Click(alarm, IDOK);
                         },
                         [](HWND snooze) {
                           ScreenDriver::Click(snooze, kSnoozeFortyFiveMinutes);
                           ScreenDriver::Click(snooze, IDOK);
                         }});
    CheckAlarms({});
    // One alarm and one snooze choice make two screens. Had the check gone on to Physio, there
    // would have been more.
    EXPECT_EQ(driver.Handled(), 2);
  }
  // The seams are global and are emptied here so that later tests do not get this screen.
  SetAlarmCheckCalendarSeams({});
  EXPECT_EQ(shown, std::vector<std::string>{"Dentist"});
  EXPECT_EQ(MainTimer().snoozeUntil, kMondayTen / 1000 + 2700);
}

TEST_F(SmallDialogsTest, TurningTheAlarmOffClearsItInTheFile) {
  const int32_t position = DueAlarm("Dentist");
  int result = -1;
  {
    ScreenDriver driver({[](HWND alarm) { ScreenDriver::Click(alarm, kAlarmOffButton); }});
    result = ShowAppointmentAlarm({});
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Stored(position).alarmFlag, 0);
  // SetUp cleared the timer state, so 0 shows that turning the alarm off started no snooze. The
  // result 0 above likewise differs from the 1 a snooze gives.
  EXPECT_EQ(MainTimer().snoozeUntil, 0);
}

// The edit writes the appointment and the alarm shows it as it now is; with
// another user's calendar on show the alarm cannot be edited.
TEST_F(SmallDialogsTest, TheAlarmsEditWritesTheAppointmentOnlyFromTheOwnCalendar) {
  const int32_t position = DueAlarm("Dentist");
  std::string shownAfterEdit;
  {
    ScreenDriver driver({[&](HWND alarm) {
                           ScreenDriver::Click(alarm, kAlarmEditButton);
                           // Read after the appointment screen has closed, on the same alarm
                           // screen, so it shows whether the alarm took over the edited text.
                           shownAfterEdit = FieldText(alarm, kAlarmTextField);
                         },
                         [](HWND appointment) {
                           SetDlgItemText(appointment, kAppointmentTextField, "Dentist, bring the card");
                           ScreenDriver::Click(appointment, IDOK);
                         }});
    ShowAppointmentAlarm({});
  }
  EXPECT_EQ(shownAfterEdit, "Dentist, bring the card");
  const AppointmentRecord stored = Stored(position);
  EXPECT_STREQ(stored.text, "Dentist, bring the card");
  EXPECT_STREQ(stored.owner, "ANN");

  // Changes the shown calendar while ANN stays logged in; the appointment is still hers.
  CopyTextField(Calendar().userId, kOwnerFieldSize, "BOB");
  // The edit above worked on the current record, so the appointment is read again before a second
  // alarm is opened on it.
  ASSERT_EQ(ReadAppointmentAt(position, kNoLock), 0);
  // Starts as true so that the test fails if the alarm never comes up and the handler does not
  // run.
  bool editable = true;
  {
    ScreenDriver driver({[&](HWND alarm) { editable = IsWindowEnabled(GetDlgItem(alarm, kAlarmEditButton)); }});
    ShowAppointmentAlarm({});
  }
  EXPECT_FALSE(editable);
}

TEST_F(SmallDialogsTest, GoingToTheAlarmsEntryAsksTheAccessTest) {
  const struct {
    const char* entry;
    int answer;
  } cases[] = {{"ACME", 1}, {"", 0}, {"GONE", 0}};
  for (const auto& c : cases) {
    // Each pass adds an appointment and makes it current, because GoToAlarmEntry is given no
    // appointment. Those of earlier passes stay in the file without affecting the answer.
    ASSERT_EQ(ReadAppointmentAt(AddAppointment("ANN", "Call", kMonday, At(9, 0), At(9, 30), c.entry), kNoLock), 0);
    EXPECT_EQ(GoToAlarmEntry(0), c.answer) << c.entry;
  }
}

// ---- Titles --------------------------------------------------------------------------

TEST_F(SmallDialogsTest, TheDaysTitleNamesTheShownUserAndTheHoliday) {
  // The holiday is on 11 March and kMonday is the 10th, so the cases cover a day with a holiday
  // name and one without, each for the own calendar and for BOB's.
  WriteHolidays({{kEveryYear, 3, 11, "Commonwealth Day"}});
  ASSERT_EQ(OpenHolidayFileForReading(), 0);
  const struct {
    const char* user;
    CalendarDate day;
    std::string title;
  } cases[] = {
      {"ANN", kMonday, "Calendar - " + LongDateText(kMonday)},
      {"ANN", {2025, 3, 11}, "Calendar - " + LongDateText({2025, 3, 11}) + " - Commonwealth Day"},
      {"BOB", kMonday, "Calendar - BOB - " + LongDateText(kMonday)},
      {"BOB", {2025, 3, 11}, "Calendar - BOB - " + LongDateText({2025, 3, 11}) + " - Commonwealth Day"},
  };
  for (const auto& c : cases) {
    CopyTextField(Calendar().userId, kOwnerFieldSize, c.user);
    Calendar().currentDate = c.day;
    EXPECT_EQ(FormatDayViewTitle(), c.title);
  }
}

// ---- The shown user ------------------------------------------------------------------

TEST_F(SmallDialogsTest, TheUserChoiceListsTheCalendarsTheUserMayChoose) {
  // The lists follow each owner's scope: BOB's calendar is open to all, CAROL's to MASTER alone
  // and ANN's to nobody else. ANN therefore gets herself and BOB, while MASTER gets CAROL as well
  // but not ANN.
  const struct {
    const char* login;
    std::vector<std::string> listed;
  } cases[] = {{"ANN", {"ANN", "BOB"}}, {"MASTER", {"BOB", "CAROL", "MASTER"}}};
  for (const auto& c : cases) {
    LogIn(c.login);
    // The previous case ended with BOB shown, so the shown user is set back to the one now logged
    // in, which the selection check relies on.
    ShowOwnCalendar();
    std::vector<std::string> listed;
    std::string selected;
    {
      ScreenDriver driver({[&](HWND screen) {
        listed = ListItems(screen, kUserList);
        const LRESULT index = SendDlgItemMessage(screen, kUserList, LB_GETCURSEL);
        // LB_GETCURSEL gives a negative value when nothing is selected, which would become a huge
        // index after the cast.
        if (index >= 0) selected = listed[static_cast<size_t>(index)];
        Select(screen, kUserList, "BOB");
        ScreenDriver::Click(screen, IDOK);
      }});
      EXPECT_EQ(ChooseShownUser({}), 1) << c.login;
    }
    EXPECT_EQ(listed, c.listed) << c.login;
    EXPECT_EQ(selected, c.login) << "the shown calendar is selected";
    EXPECT_STREQ(Calendar().userId, "BOB");
    EXPECT_STREQ(UserRecordBuffer.user.name, c.login) << "the logged-in user's settings are read back";
  }
}

// The list was right when it was filled; BOB keeps his calendar to himself before
// ANN chooses it.
TEST_F(SmallDialogsTest, TheUserChoiceIsRefusedForACalendarNoLongerAllowed) {
  int result = -1;
  {
    ScreenDriver driver({[&](HWND screen) {
      // Runs while the screen is open, so BOB is still listed although his record no longer allows
      // the choice. The refusal must come from a fresh look at the record on OK.
      SetScope("BOB", 0);
      Select(screen, kUserList, "BOB");
      ScreenDriver::Click(screen, IDOK);
    }});
    result = ChooseShownUser({});
  }
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(Calendar().userId, "ANN");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], FormatText(GetText(kRefusedText), "BOB"));
}

// ---- Go To Date ----------------------------------------------------------------------

TEST_F(SmallDialogsTest, GoToDateOpensOnTodayAndTakesOnlyAWholeDate) {
  const CalendarDate ides{2025, 3, 15};
  const struct {
    const char* what;
    std::string typed;  // nothing typed: OK on what the screen opened with
    int button;
    int answer;
    CalendarDate date;
  } cases[] = {
      {"as opened", "-", IDOK, 1, kMonday},
      {"another day", LongDateText(ides), IDOK, 1, ides},
      {"no date", "", IDOK, 0, {2024, 1, 2}},
      {"cancelled", LongDateText(ides), IDCANCEL, 0, {2024, 1, 2}},
  };
  for (const auto& c : cases) {
    // A date none of the screens offers: finding it unchanged afterwards proves that a refused or
    // cancelled screen wrote nothing to the caller's date.
    CalendarDate date{2024, 1, 2};
    std::string opened;
    int answer = -1;
    {
      ScreenDriver driver({[&](HWND screen) {
        opened = FieldText(screen, kSmallDateField);
        // "-" leaves the field as it opened. An empty text cannot mean that, because it is itself
        // a case: it clears the field, and OK then gives 0.
        if (c.typed != "-") SetDlgItemText(screen, kSmallDateField, c.typed);
        ScreenDriver::Click(screen, c.button);
      }});
      answer = AskGoToDate({}, &date);
    }
    // The screen opens on today, 10 March 2025, and not on the 2 January 2024 passed in.
    EXPECT_EQ(opened, LongDateText(kMonday)) << c.what;
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(CompareDates(date, c.date), 0) << c.what;
  }
}

// ---- Deleting a range ----------------------------------------------------------------

class DeleteRangeTest : public SmallDialogsTest {
 protected:
  void SetUp() override {
    SmallDialogsTest::SetUp();
    if (HasFatalFailure()) return;
    AddWeek();
  }
  // Gives ANN days on both sides of the ranges used, two appointments on one day, and BOB and
  // CAROL one each on the Tuesday inside the ranges. A deletion that misses a bound or ignores the
  // owner shows up in what is left.
  void AddWeek() {
    AddAppointment("ANN", "Sunday", {2025, 3, 9}, At(9, 0), At(10, 0));
    AddAppointment("ANN", "Monday early", kMonday, At(8, 0), At(9, 0), "ACME");
    AddAppointment("ANN", "Monday late", kMonday, At(17, 0), At(18, 0));
    AddAppointment("ANN", "Wednesday", {2025, 3, 12}, At(9, 0), At(10, 0));
    AddAppointment("ANN", "Thursday", {2025, 3, 13}, At(9, 0), At(10, 0));
    AddAppointment("BOB", "Bob's Tuesday", {2025, 3, 11}, At(9, 0), At(10, 0));
    AddAppointment("CAROL", "Carol's Tuesday", {2025, 3, 11}, At(9, 0), At(10, 0));
  }
  // SetUp has already added a week and each case deletes from it, so the file is emptied before
  // the week is added again. Emptying it also clears the recorded boxes, which the count of one
  // question needs.
  void StartAgain() {
    RemoveAllAppointments();
    AddWeek();
  }
};

TEST_F(DeleteRangeTest, DeletesTheShownUsersAppointmentsOfTheDaysAfterOneQuestion) {
  // The last three lists are what must remain. In the first case 12 to 10 March is turned round to
  // 10 to 12 March: both Monday appointments and Wednesday's go, Sunday and Thursday stay, and so
  // does Bob's Tuesday, which is in the range but not in the shown calendar.
  const struct {
    const char* what;
    const char* shown;
    CalendarDate first, last;
    int answer;
    int result;
    std::string question;
    std::vector<std::string> ann, bob, carol;
  } cases[] = {
      {"two days, given backwards",
       "ANN",
       {2025, 3, 12},
       kMonday,
       IDOK,
       1,
       "Delete every appointment in the calendar of ANN from " + LongDateText(kMonday) + " to " +
           LongDateText({2025, 3, 12}) + "?",
       {"Sunday", "Thursday"},
       {"Bob's Tuesday"},
       {"Carol's Tuesday"}},
      {"one day",
       "ANN",
       kMonday,
       kMonday,
       IDOK,
       1,
       "Delete every appointment in the calendar of ANN on " + LongDateText(kMonday) + "?",
       {"Sunday", "Wednesday", "Thursday"},
       {"Bob's Tuesday"},
       {"Carol's Tuesday"}},
      {"the question cancelled",
       "ANN",
       kMonday,
       {2025, 3, 13},
       IDCANCEL,
       0,
       "Delete every appointment in the calendar of ANN from " + LongDateText(kMonday) + " to " +
           LongDateText({2025, 3, 13}) + "?",
       {"Sunday", "Monday early", "Monday late", "Wednesday", "Thursday"},
       {"Bob's Tuesday"},
       {"Carol's Tuesday"}},
      {"BOB lets every user choose his calendar",
       "BOB",
       kMonday,
       {2025, 3, 13},
       IDOK,
       1,
       "Delete every appointment in the calendar of BOB from " + LongDateText(kMonday) + " to " +
           LongDateText({2025, 3, 13}) + "?",
       {"Sunday", "Monday early", "Monday late", "Wednesday", "Thursday"},
       {},
       {"Carol's Tuesday"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartAgain();
    CopyTextField(Calendar().userId, kOwnerFieldSize, c.shown);
    // The answer the confirmation box will get. It has to be set before the call, which asks and
    // deletes in one go.
    boxAnswer = c.answer;
    EXPECT_EQ(DeleteAppointmentsInRange(c.first, c.last), c.result);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], c.question);
    EXPECT_EQ(StoredAppointments("ANN"), c.ann);
    EXPECT_EQ(StoredAppointments("BOB"), c.bob);
    EXPECT_EQ(StoredAppointments("CAROL"), c.carol);
  }
}

// CAROL lets only MASTER choose her calendar: however ANN came to show it, the
// range is refused before anything is asked.
TEST_F(DeleteRangeTest, AnotherUsersCalendarIsDeletedOnlyWhereHisScopeAllows) {
  CopyTextField(Calendar().userId, kOwnerFieldSize, "CAROL");
  EXPECT_EQ(DeleteAppointmentsInRange(kMonday, {2025, 3, 13}), 0);
  // The one box is the refusal itself, so the question about deleting was never put.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], FormatText(GetText(kRefusedText), "CAROL"));
  EXPECT_EQ(StoredAppointments("CAROL"), std::vector<std::string>{"Carol's Tuesday"});
}

TEST_F(DeleteRangeTest, ARangeWithoutAWholeDateIsRefusedAndLosesNothing) {
  // A zero date has no day, month or year. The range is refused with its own message, although the
  // other end is a whole date.
  EXPECT_EQ(DeleteAppointmentsInRange({0, 0, 0}, {2025, 3, 13}), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], GetText(kIncompleteRangeMessage));
  // Five is the number of appointments AddWeek gives ANN.
  EXPECT_EQ(StoredAppointments("ANN").size(), 5u);
}

// The screen opens on the given day for both ends and deletes what it shows.
TEST_F(DeleteRangeTest, TheScreenOpensOnTheDayAndDeletesTheRangeChosen) {
  std::string first, last;
  int result = -1;
  {
    ScreenDriver driver({[&](HWND screen) {
      first = FieldText(screen, kSmallDateField);
      last = FieldText(screen, kSmallLastDateField);
      // Changes the last day alone, so the range runs from the opened Monday to Wednesday 12 March
      // and leaves Sunday and Thursday.
      SetDlgItemText(screen, kSmallLastDateField, LongDateText({2025, 3, 12}));
      ScreenDriver::Click(screen, IDOK);
    }});
    result = RunDeleteAppointmentsDialog({}, kMonday);
  }
  EXPECT_EQ(first, LongDateText(kMonday));
  EXPECT_EQ(last, LongDateText(kMonday));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(StoredAppointments("ANN"), (std::vector<std::string>{"Sunday", "Thursday"}));
}


// A daily series from Monday to Wednesday at 9:00 among plain appointments; the
// occurrence question is answered by the test.
class SeriesRangeTest : public SmallDialogsTest {
 protected:
  static constexpr int16_t kSeries = 41;
  void SetUp() override {
    SmallDialogsTest::SetUp();
    if (HasFatalFailure()) return;
    AddWeek();
    // Stands in for the occurrence question, so no screen opens for it. The function captures
    // nothing and works through the static members: it counts the calls and returns the test's
    // answer, 0 to cancel, 1 for this occurrence, 2 for the whole series.
    SetSharingScreenAnswers(SharingScreenAnswers{
        nullptr, [](HWND, const char*, const CalendarDate&, const ClockTime&, int*) {
          ++asked;
          return answer;
        }});
  }
  // Puts a plain appointment before the series, at 8:00 on Monday, one after it on Thursday, and
  // one on Friday outside the range the tests delete. The position of the first is kept anew each
  // time, since the records are created again.
  void AddWeek() {
    plainMonday_ = AddAppointment("ANN", "Plain Monday", kMonday, At(8, 0), At(8, 30));
    AddStandUpSeries("ANN", kSeries);
    AddAppointment("ANN", "Thursday", {2025, 3, 13}, At(9, 0), At(10, 0));
    AddAppointment("ANN", "Friday", {2025, 3, 14}, At(9, 0), At(10, 0));
    asked = 0;
  }
  void TearDown() override {
    // The replaced question is global state, so it is taken back before the base fixture goes.
    SetSharingScreenAnswers(SharingScreenAnswers{});
    SmallDialogsTest::TearDown();
  }

  static inline int asked = 0;
  // Static, and not reset by SetUp, so a test must set it before it deletes anything.
  static inline int answer = 0;
  int32_t plainMonday_ = 0;
};

TEST_F(SeriesRangeTest, TheSeriesQuestionDecidesForOneOccurrenceOrTheWholeSeries) {
  // Answers 1 and 2 leave the same appointments, and the number of questions tells them apart:
  // three for Monday to Wednesday one by one, one for the series. On a cancel, Plain Monday at
  // 8:00 has already gone when the 9:00 occurrence asks, and the run stops there, so Thursday
  // stays.
  const struct {
    const char* what;
    int answer;
    int asked;
    std::vector<std::string> left;
  } cases[] = {
      {"each occurrence alone", 1, 3, {"Friday"}},
      // What was deleted before the cancel stays deleted.
      {"cancelled", 0, 1, {"Stand-up", "Stand-up", "Stand-up", "Thursday", "Friday"}},
      {"the whole series", 2, 1, {"Friday"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    answer = c.answer;
    asked = 0;
    // The result is 1 in the cancelled case too, where one appointment had been deleted before the
    // question.
    EXPECT_EQ(DeleteAppointmentsInRange(kMonday, {2025, 3, 13}), 1);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(StoredAppointments("ANN"), c.left);
    // Restores the full week for the next case; SetUp supplied it for the first.
    RemoveAllAppointments();
    AddWeek();
  }
}

// After the whole series went the run looks again from the first day: the record
// another user holds, met there a second time, is passed over, and the series is
// asked about once.
TEST_F(SeriesRangeTest, ARecordMetAgainAfterTheSeriesWentIsPassedOver) {
  // Holds the record of Plain Monday, the first one the run meets, for as long as the deletion
  // lasts.
  record_lock_test::RecordLockHolder holder(Main()[kAppointmentFile].path, plainMonday_);
  // Without the lock in place the run would simply delete the record and the test would prove
  // nothing about passing over it.
  ASSERT_TRUE(holder.Held()) << holder.error();
  answer = 2;
  EXPECT_EQ(DeleteAppointmentsInRange(kMonday, {2025, 3, 13}), 1);
  EXPECT_EQ(holder.Stop(), 0);
  EXPECT_EQ(asked, 1);
  // The held record survives and Friday lies outside the range; the series and Thursday are gone,
  // so the run went on past the held record. The outer parentheses keep the macro from splitting
  // its arguments at the comma inside the braces.
  EXPECT_EQ(StoredAppointments("ANN"), (std::vector<std::string>{"Plain Monday", "Friday"}));
}

}  // namespace
}  // namespace calendar_test
