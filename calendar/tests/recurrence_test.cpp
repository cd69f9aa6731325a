// Repeating appointments: the dates of each kind of series, kept as literal
// dates (checked once against the RFC 5545 rule where the two agree), and the
// writer that stores one appointment per occurrence in the owner's calendar and
// in those of the users it is shared with, on the calendar's test folder.

#include "calendar/tests/calendar_fixture.h"

#include <functional>
#include <memory>

#include "calendar/appointment_conflicts.h"
#include "calendar/appointment_file.h"
#include "calendar/appointment_sharing.h"
#include "calendar/appointment_users.h"
#include "calendar/recurrence.h"
#include "core/busy_windows.h"
#include "data/record_context.h"
#include "preferences/page_settings.h"

namespace calendar_test {
namespace {


CalendarDate D(int year, int month, int day) { return CalendarDate{year, month, day}; }

RecurrencePattern Pattern(int16_t kind, int16_t choice1, int16_t choice2, CalendarDate first, CalendarDate last) {
  RecurrencePattern pattern;
  pattern.kind = kind;
  pattern.choice1 = choice1;
  pattern.choice2 = choice2;
  pattern.firstDate = first;
  pattern.lastDate = last;
  return pattern;
}

// The dates a series is written on: its first occurrence and every next one
// that is not skipped.
std::vector<CalendarDate> SeriesDates(const RecurrencePattern& pattern) {
  std::vector<CalendarDate> dates;
  CalendarDate date = pattern.firstDate;
  if (FirstOccurrence(pattern, &date, pattern.lastDate) != 0) return dates;
  dates.push_back(date);
  for (int guard = 0; guard < 1000; ++guard) {
    int adjusted = 0;
    int skip = 0;
    if (NextOccurrence(pattern, &date, pattern.lastDate, &adjusted, &skip) != 0) break;
    if (!skip) dates.push_back(date);
  }
  return dates;
}

std::string Text(const std::vector<CalendarDate>& dates) {
  std::string text;
  for (const CalendarDate& d : dates)
    text += std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) + " ";
  return text;
}

TEST(RecurrenceDates, SeriesTable) {
  struct Case {
    const char* name;
    RecurrencePattern pattern;
    std::vector<CalendarDate> dates;
  };
  RecurrencePattern weekdays = Pattern(kRecurrenceDaily, 0, 0, D(2025, 3, 14), D(2025, 3, 19));
  weekdays.weekdaysOnly = 1;
  RecurrencePattern fromSaturday = Pattern(kRecurrenceDaily, 0, 0, D(2025, 3, 15), D(2025, 3, 18));
  fromSaturday.weekdaysOnly = 1;
  RecurrencePattern avoidWeekend = Pattern(kRecurrenceYearly, 0, 0, D(2025, 3, 15), D(2027, 12, 31));
  avoidWeekend.avoidWeekend = 1;
  const Case cases[] = {
      // BYMONTHDAY=31: the months without a 31st are left out.
      {"monthly on the 31st", Pattern(kRecurrenceMonthlyByDay, 30, 0, D(2025, 1, 31), D(2025, 8, 31)),
       {D(2025, 1, 31), D(2025, 3, 31), D(2025, 5, 31), D(2025, 7, 31), D(2025, 8, 31)}},
      {"monthly on the last day", Pattern(kRecurrenceMonthlyByDay, 31, 0, D(2024, 1, 15), D(2024, 4, 30)),
       {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30)}},
      // BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1: August and November 2025 end on a Sunday.
      {"last working day", Pattern(kRecurrenceMonthlyByDay, 31, 1, D(2025, 7, 1), D(2025, 11, 30)),
       {D(2025, 7, 31), D(2025, 8, 29), D(2025, 9, 30), D(2025, 10, 31), D(2025, 11, 28)}},
      {"third working day", Pattern(kRecurrenceMonthlyByDay, 2, 1, D(2025, 3, 10), D(2025, 6, 30)),
       {D(2025, 4, 3), D(2025, 5, 5), D(2025, 6, 4)}},
      // BYDAY=-1FR and BYDAY=2TU.
      {"last Friday", Pattern(kRecurrenceMonthlyByWeekday, 4, 5, D(2025, 3, 1), D(2025, 5, 31)),
       {D(2025, 3, 28), D(2025, 4, 25), D(2025, 5, 30)}},
      {"second Tuesday", Pattern(kRecurrenceMonthlyByWeekday, 1, 2, D(2025, 3, 12), D(2025, 5, 31)),
       {D(2025, 4, 8), D(2025, 5, 13)}},
      // Not RFC 5545, which skips the years without 29 February.
      {"yearly on 29 February", Pattern(kRecurrenceYearly, 0, 0, D(2024, 2, 29), D(2028, 12, 31)),
       {D(2024, 2, 29), D(2025, 2, 28), D(2026, 2, 28), D(2027, 2, 28), D(2028, 2, 29)}},
      // 15 March 2025 is a Saturday, 2026 a Sunday, 2027 a Monday.
      {"yearly avoiding the weekend", avoidWeekend, {D(2025, 3, 14), D(2026, 3, 16), D(2027, 3, 15)}},
      {"working days from a Friday", weekdays, {D(2025, 3, 14), D(2025, 3, 17), D(2025, 3, 18), D(2025, 3, 19)}},
      // Regression: a series of working days begun on a Saturday began on the Friday before the chosen day.
      {"working days from a Saturday", fromSaturday, {D(2025, 3, 17), D(2025, 3, 18)}},
      // FREQ=WEEKLY;BYDAY=MO from a Monday.
      {"every week on the start's weekday", Pattern(kRecurrenceWeekly, 0, 1, D(2025, 3, 10), D(2025, 3, 31)),
       {D(2025, 3, 10), D(2025, 3, 17), D(2025, 3, 24), D(2025, 3, 31)}},
      {"every third week", Pattern(kRecurrenceWeekly, 2, 1, D(2025, 3, 10), D(2025, 5, 31)),
       {D(2025, 3, 24), D(2025, 4, 14), D(2025, 5, 5), D(2025, 5, 26)}},
      {"nothing before the last date", Pattern(kRecurrenceMonthlyByDay, 30, 0, D(2025, 2, 1), D(2025, 2, 28)), {}},
      {"no last date", Pattern(kRecurrenceDaily, 0, 0, D(2025, 2, 1), D(0, 0, 0)), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(SeriesDates(c.pattern)), Text(c.dates)) << c.name;
}

TEST(RecurrenceDates, ADateWithoutOccurrenceStaysAndTheYearlyDayIsAdjusted) {
  CalendarDate date = D(2025, 2, 1);
  const RecurrencePattern none = Pattern(kRecurrenceMonthlyByDay, 30, 0, date, D(2025, 2, 28));
  EXPECT_EQ(FirstOccurrence(none, &date, none.lastDate), 1);
  EXPECT_EQ(Text({date}), Text({D(2025, 2, 1)}));
  const RecurrencePattern leap = Pattern(kRecurrenceYearly, 0, 0, D(2024, 2, 29), D(2030, 1, 1));
  date = leap.firstDate;
  int adjusted = -1, skip = -1;
  EXPECT_EQ(NextOccurrence(leap, &date, leap.lastDate, &adjusted, &skip), 0);
  EXPECT_EQ(Text({date}), Text({D(2025, 2, 28)}));
  EXPECT_EQ(adjusted, 29);
  EXPECT_EQ(skip, 0);
  date = D(2025, 1, 31);
  const RecurrencePattern monthly = Pattern(kRecurrenceMonthlyByDay, 30, 0, date, D(2025, 12, 31));
  EXPECT_EQ(NextOccurrence(monthly, &date, monthly.lastDate, &adjusted, &skip), 0);
  EXPECT_EQ(skip, 1) << "February has no 31st";
  EXPECT_EQ(Text({date}), Text({D(2025, 3, 1)}));
}

// One stored appointment as the tests look at it.
struct Stored {
  std::string owner;
  CalendarDate date;
  ClockTime start;
  CalendarDate alarmDate;
  ClockTime alarmTime;
  std::string text;
  int16_t recurrenceId;
  int16_t response;
  int32_t position;
};

class SeriesTest : public CalendarTest {
 protected:
  void TearDown() override {
    ClearAppointmentUserList();
    CalendarTest::TearDown();
  }

  // The first occurrence as the appointment screen's caller stores it, in
  // AppointmentBuffer and current in the file: 9:00 to 10:00, the alarm 15
  // minutes before.
  int32_t StoreFirst(const RecurrencePattern& pattern, CalendarDate date, int16_t id, const char* text,
                     int16_t group = 0, const char* owner = "ANN") {
    InitAppointmentRecord(&AppointmentBuffer);
    AppointmentRecord& a = AppointmentBuffer;
    CopyTextField(a.owner, sizeof a.owner, owner);
    CopyTextField(a.text, sizeof a.text, text);
    a.startDateValue = date;
    a.endDateValue = date;
    a.startTimeValue = At(9, 0);
    a.endTimeValue = At(10, 0);
    a.alarmFlag = 1;
    a.alarmDateValue = date;
    a.alarmTimeValue = At(8, 45);
    a.shareGroup = static_cast<uint16_t>(group);
    a.response = group != 0 ? 1 : 0;
    a.recurrenceId = id;
    a.recurrenceKind = pattern.kind;
    a.recurrenceChoice1 = pattern.choice1;
    a.recurrenceChoice2 = pattern.choice2;
    a.weekdaysOnly = pattern.weekdaysOnly;
    a.avoidWeekend = pattern.avoidWeekend;
    a.seriesFirstDate = PackStoredDate(pattern.firstDate);
    a.seriesLastDate = PackStoredDate(pattern.lastDate);
    int32_t position = 0;
    EXPECT_EQ(InsertAppointment(&AppointmentBuffer, &position), 0);
    return position;
  }

  std::vector<Stored> StoredRecords(const std::function<bool(const Stored&)>& keep = {}) {
    std::vector<Stored> records;
    auto record = std::make_unique<AppointmentRecord>();
    char key[256] = {};
    uint32_t length = kAppointmentRecordSize;
    for (int status = GetRecord(rm::kGetFirst, kAppointmentFile, record.get(), &length, key, 0, kNoLock, Main());
         status == 0; status = GetRecord(rm::kGetNext, kAppointmentFile, record.get(), &length, key, 0, kNoLock, Main())) {
      length = kAppointmentRecordSize;
      Stored s{std::string(record->owner, strnlen(record->owner, sizeof record->owner)),
               record->startDateValue,
               record->startTimeValue,
               record->alarmDateValue,
               record->alarmTimeValue,
               record->text,
               record->recurrenceId,
               record->response,
               CurrentAppointmentPosition()};
      if (!keep || keep(s)) records.push_back(s);
    }
    return records;
  }
  // "owner day text" of each occurrence of the series, in key order.
  std::vector<std::string> Series(int16_t id) {
    std::vector<std::string> lines;
    for (const Stored& s : StoredRecords([id](const Stored& s) { return s.recurrenceId == id; }))
      lines.push_back(s.owner + " " + std::to_string(s.date.month) + "-" + std::to_string(s.date.day) + " " + s.text);
    return lines;
  }

  void ShareWith(std::initializer_list<const char*> users) {
    WriteSetting(UserRecordBuffer.bytes, kShareAppointmentsSetting, 2, 1);
    ClearAppointmentUserList();
    for (const char* user : users)
      ASSERT_EQ(AppendAppointmentUser(AppointmentUser{user, 0, false}), 0) << user;
  }

};

// A new series: one record per occurrence after the one the caller stored, the
// same series number, each alarm as far before its start as the first's.
TEST_F(SeriesTest, ANewSeriesWritesOneAppointmentPerOccurrence) {
  RecurrencePattern pattern = Pattern(kRecurrenceDaily, 0, 0, D(2025, 3, 14), D(2025, 3, 19));
  pattern.weekdaysOnly = 1;
  StoreFirst(pattern, D(2025, 3, 14), 21, "stand-up");
  const AppointmentRecord before = AppointmentBuffer;
  EXPECT_EQ(SaveAppointmentForUsers(kSeriesRefreshCalendar, 1, HWND(), pattern, 0, HWND(), At(9, 0)), 1);
  EXPECT_EQ(Series(21), (std::vector<std::string>{"ANN 3-14 stand-up", "ANN 3-17 stand-up", "ANN 3-18 stand-up",
                                                  "ANN 3-19 stand-up"}));
  for (const Stored& s : StoredRecords([](const Stored& s) { return s.recurrenceId == 21; })) {
    EXPECT_EQ(CompareDates(s.alarmDate, s.date), 0);
    EXPECT_EQ(CompareClockTimes(s.alarmTime, At(8, 45)), 0);
  }
  EXPECT_EQ(std::memcmp(&before, &AppointmentBuffer, sizeof before), 0) << "the caller's appointment is kept";
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(GetBusyWindow(), HWND());

  pattern.kind = kRecurrenceNone;
  EXPECT_EQ(SaveAppointmentForUsers(kSeriesRefreshCalendar, 1, HWND(), pattern, 0, HWND(), At(9, 0)), 0);
}

// The owner's answers when a date of the series is taken: Yes writes it, No
// leaves it out, Cancel ends the write.
TEST_F(SeriesTest, TheFreeTimeQuestionPerDate) {
  struct Case {
    int answer;
    CalendarDate first;
    CalendarDate taken;
    std::vector<int> days;
  } const cases[] = {
      {IDYES, D(2025, 3, 3), D(2025, 3, 5), {3, 4, 5, 6}},
      {IDNO, D(2025, 3, 10), D(2025, 3, 12), {10, 11, 13}},
      {IDCANCEL, D(2025, 3, 17), D(2025, 3, 19), {17, 18}},
  };
  int16_t id = 30;
  for (const Case& c : cases) {
    AddAppointment("ANN", "taken", c.taken, At(9, 30), At(10, 30));
    CalendarDate last = c.first;
    AddDaysToCalendarDate(&last, 3);
    const RecurrencePattern pattern = Pattern(kRecurrenceDaily, 0, 0, c.first, last);
    StoreFirst(pattern, c.first, ++id, "daily");
    boxes.clear();
    boxAnswer = c.answer;
    EXPECT_EQ(SaveAppointmentForUsers(kSeriesRefreshCalendar, 1, HWND(), pattern, 0, HWND(), At(9, 0)), 1);
    std::vector<int> days;
    for (const Stored& s : StoredRecords([id](const Stored& s) { return s.recurrenceId == id; }))
      days.push_back(s.date.day);
    EXPECT_EQ(days, c.days) << c.answer;
    EXPECT_EQ(boxes.size(), 1u) << c.answer;
  }
}

// Rewriting a series changes the stored occurrences only: a deleted one is not
// made again, and one another user holds is left as it was and counted once at
// the end.
TEST_F(SeriesTest, ARewrittenSeriesLeavesALockedOccurrenceAsItWas) {
  const RecurrencePattern pattern = Pattern(kRecurrenceWeekly, 0, 1, D(2025, 3, 10), D(2025, 3, 31));
  StoreFirst(pattern, D(2025, 3, 10), 41, "weekly");
  ASSERT_EQ(SaveAppointmentForUsers(kSeriesRefreshCalendar, 1, HWND(), pattern, 0, HWND(), At(9, 0)), 1);
  const std::vector<Stored> written = StoredRecords([](const Stored& s) { return s.recurrenceId == 41; });
  ASSERT_EQ(written.size(), 4u);
  static AppointmentRecord gone;
  ASSERT_EQ(ReadAppointmentAt(written[2].position, kLockWait, &gone), 0);
  ASSERT_EQ(DeleteAppointment(&gone), 0);

  RecordContext other;
  ASSERT_EQ(OpenDataFile(kAppointmentFile, 0, "", 0, other.Table(), 0), 0);
  static AppointmentRecord held;
  std::memcpy(&held, &written[3].position, sizeof written[3].position);
  uint32_t length = kAppointmentRecordSize;
  char key[256] = {};
  ASSERT_EQ(GetRecordDirect(kAppointmentFile, &held, &length, key, 0, kLockNoWait, other.Table()), 0);

  // The occurrence of 17 March is changed in the screen and stored by its caller.
  ASSERT_EQ(ReadAppointmentAt(written[1].position, kLockWait), 0);
  CopyTextField(AppointmentBuffer.text, sizeof AppointmentBuffer.text, "weekly, later");
  AppointmentBuffer.startTimeValue = At(11, 0);
  AppointmentBuffer.endTimeValue = At(12, 0);
  AppointmentBuffer.alarmTimeValue = At(10, 30);
  ASSERT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
  boxes.clear();
  EXPECT_EQ(SaveAppointmentForUsers(kSeriesRefreshCalendar, 0, HWND(), StoredRecurrencePattern(AppointmentBuffer), 0,
                                    HWND(), At(9, 0)),
            1);
  EXPECT_EQ(Series(41), (std::vector<std::string>{"ANN 3-10 weekly, later", "ANN 3-17 weekly, later",
                                                  "ANN 3-31 weekly"}));
  const Stored first = StoredRecords([](const Stored& s) { return s.recurrenceId == 41; }).at(0);
  EXPECT_EQ(CompareClockTimes(first.alarmTime, At(10, 30)), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("were left as they were: 1"), std::string::npos) << boxes[0];
  UnlockAppointments();
  CloseDataFile(kAppointmentFile, other.Table());
}

// A yearly series whose first anniversary falls on a Saturday: its chosen day
// is the one kept, so the writer, a rewrite and the deletion of the whole series
// all meet the same dates and leave nothing behind.
TEST_F(SeriesTest, AYearlySeriesIsRewrittenAndDeletedOnTheDatesItWasWrittenOn) {
  RecurrencePattern pattern = Pattern(kRecurrenceYearly, 0, 0, D(2025, 3, 15), D(2027, 12, 31));
  pattern.avoidWeekend = 1;
  CalendarDate first = pattern.firstDate;
  ASSERT_EQ(FirstOccurrence(pattern, &first, pattern.lastDate), 0);
  StoreFirst(pattern, first, 71, "anniversary");
  ASSERT_EQ(SaveAppointmentForUsers(kSeriesRefreshCalendar, 1, HWND(), pattern, 0, HWND(), At(9, 0)), 1);
  EXPECT_EQ(Series(71), (std::vector<std::string>{"ANN 3-14 anniversary", "ANN 3-16 anniversary",
                                                  "ANN 3-15 anniversary"}));

  const std::vector<Stored> written = StoredRecords([](const Stored& s) { return s.recurrenceId == 71; });
  ASSERT_EQ(ReadAppointmentAt(written[2].position, kLockWait), 0);
  CopyTextField(AppointmentBuffer.text, sizeof AppointmentBuffer.text, "renamed");
  ASSERT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
  EXPECT_EQ(SaveAppointmentForUsers(kSeriesRefreshCalendar, 0, HWND(), StoredRecurrencePattern(AppointmentBuffer), 0,
                                    HWND(), At(9, 0)),
            1);
  UnlockAppointments();
  EXPECT_EQ(Series(71), (std::vector<std::string>{"ANN 3-14 renamed", "ANN 3-16 renamed", "ANN 3-15 renamed"}));

  SetSharingScreenAnswers(SharingScreenAnswers{
      nullptr, [](HWND, const char*, const CalendarDate&, const ClockTime&, int*) { return 2; }, nullptr});
  ASSERT_EQ(ReadAppointmentAt(written[1].position, kLockWait), 0);
  int deleted = 0;
  EXPECT_EQ(DeleteAppointmentWithCopies("ANN", HWND(), HWND(), kDeleteBusyNone, &deleted, &AppointmentBuffer), 1);
  UnlockAppointments();
  SetSharingScreenAnswers(SharingScreenAnswers{});
  EXPECT_EQ(deleted, 3);
  EXPECT_TRUE(Series(71).empty());
}

// Shared: a copy per listed user and date; the owner's occurrences are
// accepted, the copies unanswered. A listed user's Cancel ends the whole write,
// as the owner's does.
TEST_F(SeriesTest, ASharedSeriesGivesEachListedUserACopyPerDate) {
  ShareWith({"BOB", "CAROL"});
  if (HasFatalFailure()) return;
  const RecurrencePattern pattern = Pattern(kRecurrenceWeekly, 0, 1, D(2025, 3, 10), D(2025, 3, 24));
  StoreFirst(pattern, D(2025, 3, 10), 51, "review", 77);
  EXPECT_EQ(SaveAppointmentForUsers(kSeriesRefreshCalendar, 1, HWND(), pattern, 77, HWND(), At(9, 0)), 1);
  EXPECT_EQ(Series(51), (std::vector<std::string>{"ANN 3-10 review", "ANN 3-17 review", "ANN 3-24 review",
                                                  "BOB 3-17 review", "BOB 3-24 review", "CAROL 3-17 review",
                                                  "CAROL 3-24 review"}));
  for (const Stored& s : StoredRecords([](const Stored& s) { return s.recurrenceId == 51; }))
    EXPECT_EQ(s.response, s.owner == "ANN" ? 1 : 0) << s.owner;
  EXPECT_TRUE(AppointmentUsers().empty()) << "the list is used up";

  // BOB's time on the second date is held by a copy he declined; he cancels.
  const int32_t declined = AddAppointment("BOB", "declined", D(2025, 4, 7), At(9, 0), At(9, 30));
  static AppointmentRecord record;
  ASSERT_EQ(ReadAppointmentAt(declined, kLockWait, &record), 0);
  record.shareGroup = 5;
  record.response = 2;
  ASSERT_EQ(UpdateAppointment(&record), 0);
  UnlockAppointments();
  ShareWith({"BOB", "CAROL"});
  const RecurrencePattern later = Pattern(kRecurrenceWeekly, 0, 1, D(2025, 3, 31), D(2025, 4, 14));
  StoreFirst(later, D(2025, 3, 31), 52, "planning", 78);
  boxes.clear();
  boxAnswer = IDCANCEL;
  EXPECT_EQ(SaveAppointmentForUsers(kSeriesRefreshCalendar, 1, HWND(), later, 78, HWND(), At(9, 0)), 1);
  EXPECT_EQ(Series(52), (std::vector<std::string>{"ANN 3-31 planning"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("BOB already has an appointment"), std::string::npos) << boxes[0];
}

// A rewritten shared series leaves the occurrences of users no longer listed
// out: theirs at the series' start go, other users' stay.
TEST_F(SeriesTest, DeselectedUsersLoseTheirOccurrences) {
  ShareWith({"CAROL"});
  if (HasFatalFailure()) return;
  const RecurrencePattern pattern = Pattern(kRecurrenceDaily, 0, 0, D(2025, 3, 10), D(2025, 3, 11));
  for (const char* user : {"ANN", "BOB", "CAROL"}) {
    StoreFirst(pattern, D(2025, 3, 10), 61, user, 0, user);
  }
  const int32_t later = AddAppointment("BOB", "at ten", D(2025, 3, 11), At(10, 0), At(11, 0));
  static AppointmentRecord record;
  ASSERT_EQ(ReadAppointmentAt(later, kLockWait, &record), 0);
  record.recurrenceId = 61;
  ASSERT_EQ(UpdateAppointment(&record), 0);
  UnlockAppointments();
  RemoveSeriesOfDeselectedUsers("ANN", 61, At(9, 0));
  std::vector<std::string> left;
  for (const Stored& s : StoredRecords([](const Stored& s) { return s.recurrenceId == 61; }))
    left.push_back(s.owner + " " + s.text);
  EXPECT_EQ(left, (std::vector<std::string>{"ANN ANN", "BOB at ten", "CAROL CAROL"}));
}

}  // namespace
}  // namespace calendar_test
