#pragma once
// A new folder for the calendar's tests: the program's own string module,
// screens and messages; the users ANN (calendar scope 0), BOB (2, every user)
// and CAROL (1, MASTER only) beside MASTER; ANN logged in; three Address Book
// entries; appointments and holidays as a test adds them; today Monday 10 March
// 2025, 10:00 UTC. Every message box is answered and recorded; modal screens are
// driven by tasks_test::ScreenDriver.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calendar/appointment_file.h"
#include "calendar/calendar_rights.h"
#include "calendar/calendar_settings.h"
#include "calendar/calendar_state.h"
#include "core/date_time.h"
#include "core/fields/date_text.h"
#include "core/fields/tests/program_dates.h"
#include "core/text_store.h"
#include "data/appointment_records.h"
#include "data/creation_parameters.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "framework/framework_seams.h"
#include "framework/window_table.h"
#include "platform/recordmanager/record_manager_codes.h"
#include "platform/recordmanager/record_manager_layouts.h"
#include "platform/ui/frames.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "tasks/tests/task_fixture.h"
#include "tasks/tests/task_test_records.h"

namespace calendar_test {

// The user settings of the non-work days: seven slots from kNonWorkDays, two bytes
// apart, and the flag that says they were set.
inline constexpr std::uint16_t kNonWorkDays = 1570;
inline constexpr std::uint16_t kNonWorkDaysSet = 1588;
// The user setting that lists whom a user's new appointments are shared with.
inline constexpr std::uint16_t kShareAppointmentsSetting = 1058;

// A main frame of the tests' own, for the windows that need one.
class TestMainFrame : public CMDIFrameWnd {};

// Runs the posted messages, and the deletions of closed windows, which would
// otherwise come in a later test's event loop.
inline void Pump() {
  for (int i = 0; i < 5; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

using tasks_test::ScreenDriver;

// Monday 10 March 2025, 10:00:00 UTC.
inline constexpr int64_t kMondayTen = int64_t{1741600800} * 1000;
inline constexpr CalendarDate kMonday{2025, 3, 10};

inline ClockTime At(int hour, int minute) { return ClockTime{hour, minute, 0}; }

class CalendarTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    // The file table takes its names (the holiday file's among them) from the
    // program's string module.
    SetDataDirectory(DataPath().c_str());
    previousDialogs_ = UseProgramDatesAndDialogs();
    SetClockSource([this] { return now_++; });
    ResetFrameworkSeams();
    SecurityOn = 0;
    ClearWindowTable();
    InsertTestUser("ANN", 0);
    InsertTestUser("BOB", kCalendarScopeEveryone);
    InsertTestUser("CAROL", kCalendarScopeMaster);
    LogIn("ANN");
    for (DataFileNumber file : kFiles) ASSERT_EQ(Open(file), 0);
    InsertTestEntry("ACME", 0, "Acme Ltd");
    InsertTestEntry("BETA", 0, "Beta plc");
    InsertTestEntry("GAMMA", 0, "Gamma Inc");
    Calendar() = CalendarState{};
    Calendar().currentDate = kMonday;
    ShowOwnCalendar();
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request.text);
      if (answers.empty()) return boxAnswer;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    SetMessageBoxAnswerSink(previousSink_);
    SetDialogResourceModule(previousDialogs_);
    ClearWindowTable();
    CloseHolidayFileForReading();
    for (DataFileNumber file : kFiles) CloseDataFile(file, Main());
    std::strcpy(CurrentUserId, "MASTER");
    Calendar() = CalendarState{};
    SetClockSource({});
    ResetFrameworkSeams();
    RecordsTest::TearDown();
  }

  // Makes the user the logged-in one, his record in the shared user buffer.
  void LogIn(const char* name) {
    CopyTextField(CurrentUserId, sizeof CurrentUserId, name);
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    ASSERT_EQ(GetUserFileRecord(kUsersFile, name, kUserRecordKind, kNoLock, nullptr), 0);
    CloseDataFile(kUsersFile, Main());
  }

  // An appointment of owner's calendar; its record position.
  int32_t AddAppointment(const char* owner, const char* text, CalendarDate date, ClockTime start, ClockTime end,
                         const char* entry = "") {
    return tasks_test::InsertTestAppointment(owner, text, date, start, end, MakeEntryKey(entry, 0));
  }

  // "Stand-up" from 9:00 to 9:15 on Monday, Tuesday and Wednesday in owner's
  // calendar: the occurrences of the daily series `series` of those days, in the
  // share group `group` (0: none).
  void AddStandUpSeries(const char* owner, int16_t series, int16_t group = 0) {
    for (int day = 10; day <= 12; ++day) {
      const int32_t position = AddAppointment(owner, "Stand-up", {2025, 3, day}, At(9, 0), At(9, 15));
      ASSERT_EQ(ReadAppointmentAt(position, kLockNoWait), 0);
      AppointmentBuffer.shareGroup = static_cast<uint16_t>(group);
      AppointmentBuffer.recurrenceId = series;
      AppointmentBuffer.recurrenceKind = 0;
      AppointmentBuffer.seriesFirstDate = PackStoredDate(CalendarDate{2025, 3, 10});
      AppointmentBuffer.seriesLastDate = PackStoredDate(CalendarDate{2025, 3, 12});
      ASSERT_EQ(UpdateAppointment(&AppointmentBuffer), 0);
      UnlockAppointments();
    }
  }

  // The appointments stored in owner's calendar, as their texts in key order.
  std::vector<std::string> StoredAppointments(const char* owner) {
    std::vector<std::string> texts;
    auto record = std::make_unique<AppointmentRecord>();
    char key[256] = {};
    uint32_t length = kAppointmentRecordSize;
    for (int status = GetRecord(rm::kGetFirst, kAppointmentFile, record.get(), &length, key, 0, kNoLock, Main());
         status == 0; status = GetRecord(rm::kGetNext, kAppointmentFile, record.get(), &length, key, 0, kNoLock, Main())) {
      if (std::strncmp(record->owner, owner, sizeof record->owner) == 0) texts.emplace_back(record->text);
      length = kAppointmentRecordSize;
    }
    return texts;
  }

  // Writes the program folder's holiday file: {year (9999 every year), month,
  // day, text} each.
  struct Holiday {
    int year, month, day;
    const char* text;
  };
  void WriteHolidays(const std::vector<Holiday>& holidays) {
    ASSERT_EQ(CreateHolidayFile(Main()[kCalendarFile].path), 0);
    ASSERT_EQ(OpenDataFile(kCalendarFile, 0, "", 0, Main(), 0), 0);
    for (const Holiday& h : holidays) {
      HolidayRecord record{};
      record.date = MakeHolidayDate(h.year, h.month, h.day);
      CopyTextField(record.text, sizeof record.text, h.text);
      char key[256] = {};
      uint32_t size = kHolidayRecordSize;
      EXPECT_EQ(InsertRecord(kCalendarFile, &record, &size, key, 0, Main()), 0) << h.text;
    }
    CloseDataFile(kCalendarFile, Main());
  }

  void SetNow(int64_t milliseconds) { now_ = milliseconds; }

  static constexpr DataFileNumber kFiles[] = {kEntryFile, kTaskFile, kAppointmentFile};
  std::vector<std::string> boxes;
  // The answers to the next boxes in turn; boxAnswer once they are used up.
  std::deque<int> answers;
  int boxAnswer = IDOK;

 private:
  int64_t now_ = kMondayTen;
  MessageBoxAnswerSink previousSink_;
  const ResourceModule* previousDialogs_ = nullptr;
};

}  // namespace calendar_test
