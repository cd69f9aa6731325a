// The overlap checks before an appointment or a task is stored, the non-work-day
// question, the appointment screen's form of the checks and the free-time
// question of a series write, on the calendar's test folder (Monday 10 March
// 2025; ANN logged in).

#include "calendar/tests/calendar_fixture.h"


#include "calendar/appointment_conflicts.h"
#include "calendar/appointment_dialog.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/appointment_users.h"
#include "preferences/page_settings.h"
#include "tasks/task_buffer.h"
#include "tasks/task_dialog.h"

namespace calendar_test {
namespace {

constexpr std::uint16_t kSkipConflictChecksSetting = 1050;
constexpr CalendarDate kTuesday{2025, 3, 11};
constexpr CalendarDate kSaturday{2025, 3, 15};
constexpr int16_t kDeclined = 2;

class ConflictTest : public CalendarTest {
 protected:
  void TearDown() override {
    SetTaskCalendarSeams({});
    CalendarTest::TearDown();
  }

  // Changes a stored appointment's fields through `change`.
  void Change(int32_t position, const std::function<void(AppointmentRecord&)>& change) {
    static AppointmentRecord record;
    ASSERT_EQ(ReadAppointmentAt(position, kLockWait, &record), 0);
    change(record);
    ASSERT_EQ(UpdateAppointment(&record), 0);
    UnlockAppointments();
  }

  // Writes a setting into a user's stored record.
  void SetUserSetting(const char* name, std::uint16_t offset, std::int32_t value) {
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    static UserFileRecord record;
    ASSERT_EQ(GetUserFileRecord(kUsersFile, name, kUserRecordKind, kLockWait, &record), 0);
    WriteSetting(record.bytes, offset, 2, value);
    char key[256] = {};
    uint32_t length = kUserFileRecordSize;
    ASSERT_EQ(UpdateRecord(kUsersFile, &record, &length, key, 0, Main()), 0);
    CloseDataFile(kUsersFile, Main());
  }

  static bool Says(const std::string& box, const char* words) { return box.find(words) != std::string::npos; }

};

// An appointment from S2 to E2 collides with S1 to E1 when both start together
// or one starts inside the other; its end is not part of it.
TEST_F(ConflictTest, OverlapTable) {
  struct Case {
    const char* name;
    ClockTime existingStart, existingEnd;
    ClockTime start, end;
    bool asked;
  } const cases[] = {
      {"ends as the other starts", At(11, 0), At(12, 0), At(10, 0), At(11, 0), false},
      {"an instant inside", At(10, 30), At(10, 30), At(10, 0), At(11, 0), true},
      {"runs across the start", At(9, 0), At(10, 30), At(10, 0), At(11, 0), true},
      {"the same start, no length", At(10, 0), At(10, 0), At(10, 0), At(11, 0), true},
      {"ended before", At(9, 0), At(10, 0), At(10, 0), At(11, 0), false},
      {"an instant against a span", At(9, 0), At(10, 0), At(9, 30), At(9, 30), true},
      {"an instant at the span's end", At(9, 0), At(10, 0), At(10, 0), At(10, 0), false},
  };
  boxAnswer = IDCANCEL;
  CalendarDate day = kMonday;
  for (const Case& c : cases) {
    AddAppointment("ANN", c.name, day, c.existingStart, c.existingEnd);
    boxes.clear();
    EXPECT_EQ(CheckAppointmentConflicts(1, 0, day, c.start, c.end, "ANN", 0, 0), c.asked ? 1 : 0) << c.name;
    ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u) << c.name;
    if (c.asked) {
      EXPECT_TRUE(Says(boxes[0], "There is already an appointment on")) << boxes[0];
    }
    // Each case on a working day of its own.
    AddDaysToCalendarDate(&day, DayOfWeek(day.year, day.month, day.day) == 5 ? 3 : 1);
  }
  boxAnswer = IDOK;
  boxes.clear();
  EXPECT_EQ(CheckAppointmentConflicts(1, 0, kTuesday, At(10, 0), At(11, 0), "ANN", 0, 0), 0) << "OK keeps the time";
  EXPECT_EQ(boxes.size(), 1u);
}

// Completed appointments and declined copies do not hold their time; the
// checked appointment's own record and copies are passed over unless a drag
// copies it.
TEST_F(ConflictTest, WhatIsPassedOver) {
  const int32_t done = AddAppointment("ANN", "done", kMonday, At(10, 0), At(11, 0));
  Change(done, [](AppointmentRecord& r) { r.completed = 1; });
  const int32_t declined = AddAppointment("ANN", "declined", kTuesday, At(10, 0), At(11, 0));
  Change(declined, [](AppointmentRecord& r) {
    r.shareGroup = 7;
    r.response = kDeclined;
  });
  const int32_t shared = AddAppointment("ANN", "shared", kMonday, At(14, 0), At(15, 0));
  Change(shared, [](AppointmentRecord& r) { r.shareGroup = 9; });
  const int32_t own = AddAppointment("ANN", "own", kMonday, At(16, 0), At(17, 0));
  boxAnswer = IDCANCEL;
  struct Case {
    const char* name;
    int16_t group;
    CalendarDate date;
    ClockTime start;
    int self;
    int copyMode;
    int result;
  } const cases[] = {
      {"completed", 0, kMonday, At(10, 0), 0, 0, 0},
      {"declined copy", 0, kTuesday, At(10, 0), 0, 0, 0},
      {"own record", 0, kMonday, At(16, 0), 1, 0, 0},
      {"own record, not self", 0, kMonday, At(16, 0), 0, 0, 1},
      {"own record while a drag copies", 0, kMonday, At(16, 0), 1, 1, 1},
      {"own group", 9, kMonday, At(14, 0), 1, 0, 0},
      {"another group", 8, kMonday, At(14, 0), 1, 0, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ReadAppointmentAt(own, kNoLock), 0);
    Calendar().appointmentCopyMode = c.copyMode;
    boxes.clear();
    EXPECT_EQ(CheckAppointmentConflicts(1, c.group, c.date, c.start, At(c.start.hour, 30), "ANN", c.self, 0),
              c.result)
        << c.name;
    if (c.result && c.group != 0) {
      EXPECT_TRUE(Says(boxes.at(0), "ANN already has an appointment")) << boxes.at(0);
    }
    EXPECT_EQ(CurrentAppointmentPosition(), own) << c.name << ": the current record stays";
  }
  Calendar().appointmentCopyMode = 0;
}

// A task's time against the owner's appointments, from the task screen through
// the seam the calendar fills.
TEST_F(ConflictTest, ATaskAtTheStartOfAnAppointmentAsksTheTaskQuestion) {
  AddAppointment("ANN", "meeting", kMonday, At(9, 0), At(9, 30));
  boxAnswer = IDCANCEL;
  EXPECT_EQ(CheckTaskScreenConflicts(kMonday, At(9, 0), "ANN", false), 0) << "no calendar seam: tasks only";
  EXPECT_TRUE(boxes.empty());
  TaskCalendarSeams seams;
  seams.checkAppointmentConflicts = &CheckAppointmentConflicts;
  SetTaskCalendarSeams(seams);
  EXPECT_EQ(CheckTaskScreenConflicts(kMonday, At(9, 0), "ANN", false), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Says(boxes[0], "Keep the task at this time")) << boxes[0];
  boxes.clear();
  EXPECT_EQ(CheckTaskScreenConflicts(kMonday, At(9, 30), "ANN", false), 0) << "the appointment has ended";
  EXPECT_TRUE(boxes.empty());
}

// The non-work-day question comes first; Cancel ends the check before any
// appointment is looked at. The days are those of the calendar's user.
TEST_F(ConflictTest, ANonWorkDayIsAskedAboutFirst) {
  AddAppointment("ANN", "weekend", kSaturday, At(10, 0), At(11, 0));
  boxAnswer = IDCANCEL;
  EXPECT_EQ(CheckAppointmentConflicts(1, 0, kSaturday, At(10, 0), At(11, 0), "ANN", 0, 0), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Says(boxes[0], "is not a working day for ANN")) << boxes[0];
  boxes.clear();
  answers = {IDOK, IDCANCEL};
  EXPECT_EQ(CheckAppointmentConflicts(1, 0, kSaturday, At(10, 0), At(11, 0), "ANN", 0, 0), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(Says(boxes[1], "There is already an appointment")) << boxes[1];

  // BOB does not work on Mondays; ANN does, and her settings stay in force.
  SetUserSetting("BOB", kNonWorkDaysSet, 1);
  for (int slot = 0; slot < 7; ++slot) SetUserSetting("BOB", kNonWorkDays + 2 * slot, slot == 1 ? 1 : -1);
  boxes.clear();
  boxAnswer = IDCANCEL;
  EXPECT_EQ(CheckAppointmentConflicts(1, 0, kMonday, At(10, 0), At(11, 0), "ANN", 0, 0), 0);
  EXPECT_EQ(CheckAppointmentConflicts(1, 0, kMonday, At(10, 0), At(11, 0), "BOB", 0, 0), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Says(boxes[0], "for BOB")) << boxes[0];
  EXPECT_EQ(CheckAppointmentConflicts(1, 0, kSaturday, At(10, 0), At(11, 0), "BOB", 0, 0), 0)
      << "BOB works on Saturdays";
  EXPECT_STREQ(UserRecordBuffer.user.name, "ANN");
}

// The switch is the logged-in user's Calendar page setting: it comes with his
// login, and a forced check asks all the same.
TEST_F(ConflictTest, TheNoChecksSettingIsTheLoggedInUsersOwn) {
  AddAppointment("ANN", "meeting", kMonday, At(10, 0), At(11, 0));
  SetUserSetting("CAROL", kSkipConflictChecksSetting, 1);
  boxAnswer = IDCANCEL;
  LogIn("CAROL");
  EXPECT_TRUE(SkipConflictChecks());
  EXPECT_EQ(CheckAppointmentConflicts(1, 0, kMonday, At(10, 0), At(11, 0), "ANN", 0, 0), 0);
  EXPECT_EQ(CheckAppointmentAndTaskConflicts(kMonday, At(10, 0), At(11, 0), "ANN", 1, 0, 0, 1), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(CheckAppointmentConflicts(1, 0, kMonday, At(10, 0), At(11, 0), "ANN", 0, 1), 1) << "forced";
  LogIn("ANN");
  EXPECT_FALSE(SkipConflictChecks());
  EXPECT_EQ(CheckAppointmentAndTaskConflicts(kMonday, At(10, 0), At(11, 0), "ANN", 1, 0, 0, 0), 1);
}

// The appointment screen's form: a declined copy does not block OK, the
// appointment's own copies do not count, a chosen user's calendar names him,
// and the user's tasks are checked after his appointments.
TEST_F(ConflictTest, TheAppointmentScreensCheck) {
  const int32_t declined = AddAppointment("ANN", "declined", kMonday, At(10, 0), At(11, 0));
  Change(declined, [](AppointmentRecord& r) {
    r.shareGroup = 7;
    r.response = kDeclined;
  });
  const int32_t edited = AddAppointment("ANN", "edited", kMonday, At(14, 0), At(15, 0));
  Change(edited, [](AppointmentRecord& r) { r.shareGroup = 5; });
  const int32_t copy = AddAppointment("BOB", "edited", kMonday, At(14, 0), At(15, 0));
  Change(copy, [](AppointmentRecord& r) { r.shareGroup = 5; });
  AddAppointment("BOB", "his own", kMonday, At(10, 0), At(11, 0));
  boxAnswer = IDCANCEL;

  AppointmentDialogCheck check;
  check.date = kMonday;
  check.start = At(10, 0);
  check.end = At(11, 0);
  check.calendarUser = "ANN";
  check.selectedUsers = {"BOB"};
  EXPECT_EQ(CheckAppointmentDialogConflicts(check, 1), 0) << "a declined copy";
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(CheckAppointmentDialogConflicts(check, 2), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Says(boxes[0], "BOB already has an appointment")) << boxes[0];

  // The stored appointment moved within its hour: its own copies are passed over.
  boxes.clear();
  check.start = At(14, 30);
  check.end = At(15, 30);
  check.stored = true;
  check.storedPosition = edited;
  check.shareGroupAtOpening = 5;
  EXPECT_EQ(CheckAppointmentDialogConflicts(check, 2), 0);
  EXPECT_TRUE(boxes.empty());
  check.shareGroupAtOpening = 0;
  check.storedPosition = declined;
  EXPECT_EQ(CheckAppointmentDialogConflicts(check, 1), 1) << "a record of another group counts";

  // A start after the end: the end is taken as the start.
  boxes.clear();
  check = AppointmentDialogCheck{};
  check.date = kMonday;
  check.calendarUser = "ANN";
  check.start = At(12, 0);
  check.end = At(9, 0);
  EXPECT_EQ(CheckAppointmentDialogConflicts(check, 1), 0);
  EXPECT_TRUE(boxes.empty());

  // Then the tasks of the day.
  InitTaskRecord(&TaskBuffer);
  CopyTextField(TaskBuffer.text, sizeof TaskBuffer.text, "call");
  TaskBuffer.taskDateValue = kMonday;
  TaskBuffer.taskTimeValue = At(12, 15);
  ASSERT_EQ(InsertTaskBuffer(), 0);
  check.end = At(13, 0);
  EXPECT_EQ(CheckAppointmentDialogConflicts(check, 1), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Says(boxes[0], "task")) << boxes[0];
}

// The screen's OK asks before a new appointment takes a time already taken, and
// Cancel keeps the screen; a stored one edited without a new day or start is
// not asked about again.
TEST_F(ConflictTest, TheAppointmentScreensOkAsks) {
  AddAppointment("ANN", "taken", kMonday, At(10, 0), At(11, 0));
  InitAppointmentRecord(&AppointmentBuffer);
  AppointmentBuffer.startDateValue = kMonday;
  AppointmentBuffer.startTimeValue = At(10, 0);
  AppointmentBuffer.endTimeValue = At(10, 30);
  bool stayed = false;
  {
    ScreenDriver driver({[&](HWND screen) {
      SetDlgItemText(screen, 113, "clash");
      boxAnswer = IDCANCEL;
      ScreenDriver::Click(screen, IDOK);
      stayed = IsWindowVisible(screen);
      boxAnswer = IDOK;
      ScreenDriver::Click(screen, IDOK);
    }});
    RecurrencePattern pattern;
    EXPECT_EQ(RunAppointmentDialog(HWND(), 0, 0, kAppointmentEntryNew, &pattern, "ANN", 1, 0), 1);
  }
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(Says(boxes[0], "ANN already has an appointment")) << boxes[0];
  int32_t position = 0;
  ASSERT_EQ(InsertAppointment(&AppointmentBuffer, &position), 0);

  boxes.clear();
  ASSERT_EQ(ReadAppointmentAt(position, kLockWait), 0);
  {
    ScreenDriver driver({[&](HWND screen) {
      SetDlgItemText(screen, 113, "clash, renamed");
      ScreenDriver::Click(screen, IDOK);
    }});
    RecurrencePattern pattern;
    EXPECT_EQ(RunAppointmentDialog(HWND(), 0, 1, kAppointmentEntryEdit, &pattern, "ANN", 1, 0), 1);
  }
  UnlockAppointments();
  EXPECT_TRUE(boxes.empty());
}

// The series writer's question: a declined copy holds its time here; rewriting
// a series passes over its own occurrences; Yes, No and Cancel answer 1, 0, -1.
TEST_F(ConflictTest, TheFreeTimeQuestionOfASeriesWrite) {
  const int32_t declined = AddAppointment("ANN", "declined", kMonday, At(10, 0), At(11, 0));
  Change(declined, [](AppointmentRecord& r) {
    r.shareGroup = 7;
    r.response = kDeclined;
    r.recurrenceId = 12;
  });
  InitAppointmentRecord(&AppointmentBuffer);
  AppointmentBuffer.startDateValue = kMonday;
  AppointmentBuffer.startTimeValue = At(10, 30);
  AppointmentBuffer.endTimeValue = At(11, 30);
  for (const auto& [answer, result] : {std::pair{IDYES, 1}, std::pair{IDNO, 0}, std::pair{IDCANCEL, -1}}) {
    boxes.clear();
    boxAnswer = answer;
    EXPECT_EQ(CheckUserFreeTime(0, 1), result) << answer;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Says(boxes[0], "Choose Yes to add this one anyway, No to leave this day out")) << boxes[0];
  }
  boxes.clear();
  EXPECT_EQ(CheckUserFreeTime(1, 1), -1);
  EXPECT_TRUE(Says(boxes.at(0), "ANN already has an appointment")) << boxes.at(0);

  boxes.clear();
  AppointmentBuffer.recurrenceId = 12;
  EXPECT_EQ(CheckUserFreeTime(0, 0), 1) << "an occurrence of the series being rewritten";
  AppointmentBuffer.recurrenceId = 13;
  AppointmentBuffer.shareGroup = 7;
  EXPECT_EQ(CheckUserFreeTime(1, 0), 1) << "a copy of the same group";
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(CheckUserFreeTime(0, 1), -1) << "a new series";
  SetSkipConflictChecks(true);
  EXPECT_EQ(CheckUserFreeTime(0, 1), 1) << "checks off";
  EXPECT_EQ(CheckUserFreeTime(1, 1), -1) << "another user's calendar is checked all the same";
  SetSkipConflictChecks(false);
}

// A dragged copy of an appointment without copies elsewhere becomes private and
// is checked at its new place.
TEST_F(ConflictTest, AMovedAppointmentIsCheckedAtItsNewPlace) {
  AddAppointment("ANN", "there", kTuesday, At(9, 0), At(10, 0));
  boxAnswer = IDCANCEL;
  int16_t group = 4;
  Calendar().appointmentCopyMode = 1;
  EXPECT_EQ(PrepareMovedSharedAppointment(kMonday, At(9, 0), kTuesday, At(9, 0), At(9, 30), "ANN", &group), 1);
  EXPECT_EQ(group, 0);
  ASSERT_EQ(boxes.size(), 1u);
  group = 4;
  Calendar().appointmentCopyMode = 0;
  boxes.clear();
  EXPECT_EQ(PrepareMovedSharedAppointment(kMonday, At(9, 0), kTuesday, At(11, 0), At(12, 0), "ANN", &group), 0);
  EXPECT_EQ(group, 4) << "a move keeps its group";
  EXPECT_TRUE(boxes.empty());
}

// With copies elsewhere, the copy question decides whose calendars are checked
// at the new place: all copies asks each holder's too, and a holder's Cancel
// leaves no list of holders behind.
TEST_F(ConflictTest, AMovedSharedAppointmentChecksTheHoldersItTakesAlong) {
  WriteSetting(UserRecordBuffer.bytes, 1058, 2, 1);
  for (const char* user : {"ANN", "BOB"}) {
    const int32_t position = AddAppointment(user, "shared", kMonday, At(9, 0), At(10, 0));
    Change(position, [](AppointmentRecord& r) { r.shareGroup = 40; });
  }
  AddAppointment("BOB", "busy", kTuesday, At(11, 0), At(12, 0));
  static int scope = 0;
  SetSharingScreenAnswers(SharingScreenAnswers{[](HWND, int) { return scope; }, nullptr, nullptr});
  boxAnswer = IDCANCEL;
  struct Case {
    int scope;
    int result;
    size_t asked;
  } const cases[] = {{1, 0, 0}, {2, 1, 1}, {0, 1, 0}};
  for (const Case& c : cases) {
    scope = c.scope;
    boxes.clear();
    int16_t group = 40;
    EXPECT_EQ(PrepareMovedSharedAppointment(kMonday, At(9, 0), kTuesday, At(11, 0), At(11, 30), "ANN", &group),
              c.result)
        << c.scope;
    EXPECT_EQ(group, 40) << c.scope;
    ASSERT_EQ(boxes.size(), c.asked) << c.scope;
    if (c.asked) {
      EXPECT_TRUE(Says(boxes[0], "BOB already has an appointment")) << boxes[0];
    }
    EXPECT_TRUE(AppointmentUsers().empty()) << c.scope;
  }
  scope = 2;
  boxAnswer = IDOK;
  int16_t group = 40;
  EXPECT_EQ(PrepareMovedSharedAppointment(kMonday, At(9, 0), kTuesday, At(11, 0), At(11, 30), "ANN", &group), 0);
  ASSERT_EQ(AppointmentUsers().size(), 1u) << "the holders whose copies follow";
  EXPECT_EQ(AppointmentUsers()[0].userId, "BOB");
  ClearAppointmentUserList();
  SetSharingScreenAnswers(SharingScreenAnswers{});
}

}  // namespace
}  // namespace calendar_test
