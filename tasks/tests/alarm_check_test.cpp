// The alarm check on the user's due task alarms: the dialogs it shows, a snooze,
// an alarm turned off, and what it leaves as it found it.

#include "tasks/alarm_check.h"
#include "tasks/tests/task_fixture.h"

#include "core/alarm_check_gate.h"
#include "core/main_timer_tick.h"
#include "data/appointment_records.h"

namespace tasks_test {
namespace {

constexpr int kAlarmOffButton = 110;
constexpr int kEditButton = 102;
constexpr int kTimeField = 105;
constexpr int kSnoozeTenMinutes = 103;

// Gives each test a fixed set of alarms around 10:00 and drives the real dialogs. User, due time
// and order are all covered by the same five tasks.
class AlarmCheckTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so it has to be checked here
    // before the fixture is used.
    if (HasFatalFailure()) return;
    MainTimer() = MainTimerState{};
    MainTimerSeams seams;
    // Both seams answer so that the timer step is free to run the check: a folder is open and no
    // mouse button is held.
    seams.folderOpen = [] { return true; };
    seams.mouseButtonDown = [] { return false; };
    SetMainTimerSeams(seams);
    InstallAlarmCheck();
    AlarmCheckEnabled = true;
    // Three alarms due by 10:00 today, one of another user, one not due yet.
    first_ = AddTask("first", {2025, 3, 9}, {11, 0, 0}, "", true, {2025, 3, 9}, {9, 0, 0});
    AddTask("second", {2025, 3, 9}, {12, 0, 0}, "", true, {2025, 3, 9}, {9, 30, 0});
    AddTask("third", {2025, 3, 9}, {13, 0, 0}, "", true, {2025, 3, 9}, {10, 0, 0});
    // One minute after the test's 10:00, so it must stay hidden until the clock moves on.
    AddTask("later", {2025, 3, 9}, {14, 0, 0}, "", true, {2025, 3, 9}, {10, 1, 0});
    // Tasks are added under the current user, hence the switch to BOB and back. Bob's alarm at
    // 8:00 is the earliest of all and would head the list if the user were ignored.
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "BOB");
    AddTask("bob's", {2025, 3, 9}, {9, 0, 0}, "", true, {2025, 3, 9}, {8, 0, 0});
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "ANN");
  }
  void TearDown() override {
    SetMainTimerSeams({});
    MainTimer() = MainTimerState{};
    TaskTest::TearDown();
  }

  // The texts of the task alarms a check shows, each closed without a choice.
  std::vector<std::string> AlarmsShown(const std::function<void()>& run) {
    std::vector<std::string> shown;
    // Six steps are more than the four alarms a test here expects at most, so a surplus alarm is
    // recorded in the list and makes the comparison fail.
    std::vector<ScreenDriver::Step> steps(6, [&shown](HWND screen) {
      shown.push_back(GetDlgItemText(screen, 108));
      ScreenDriver::Click(screen, IDCANCEL);
    });
    ScreenDriver driver(steps);
    run();
    return shown;
  }

  // One long step of the main timer: the alarm check when nothing holds it off.
  static void LongTimerStep() {
    // Setting the count directly brings on the long step with a single tick, without waiting.
    MainTimer().tickCount = 61;
    MainTimerTick({}, 0, kMainTimerId, 0);
  }

  // Position of the "first" record, kept so that tests can read it back from the file after a
  // check.
  uint32_t first_ = 0;
};

// The moments are 9:00, 9:30 and 10:00. The last is due in the very minute of the check, while
// "later" and Bob's task are left out.
TEST_F(AlarmCheckTest, ShowsTheUsersDueAlarmsInTheOrderOfTheirMoments) {
  EXPECT_EQ(AlarmsShown([] { CheckAlarms({}); }), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(AlarmCheckTest, SnoozingTheFirstOfThreeHoldsTheOtherTwo) {
  std::vector<std::string> shown;
  {
    // The first step answers the alarm with OK, which opens the snooze screen; the second picks
    // ten minutes there and confirms.
    ScreenDriver driver({[&shown](HWND screen) {
                           shown.push_back(GetDlgItemText(screen, 108));
                           ScreenDriver::Click(screen, IDOK);
                         },
                         [](HWND screen) {
                           ScreenDriver::Click(screen, kSnoozeTenMinutes);
                           ScreenDriver::Click(screen, IDOK);
                         }});
    LongTimerStep();
    // Two screens in all, the alarm and the snooze, so "second" and "third" were not shown.
    EXPECT_EQ(driver.Handled(), 2);
  }
  EXPECT_EQ(shown, std::vector<std::string>{"first"});
  // kToday is in milliseconds and snoozeUntil in seconds, hence the division; 600 is the ten
  // minutes.
  EXPECT_EQ(MainTimer().snoozeUntil, kToday / 1000 + 600);
  SetNow(kToday + 599 * 1000);
  EXPECT_TRUE(AlarmsShown(LongTimerStep).empty()) << "nothing while the snooze lasts";
  // The snooze is over at exactly 600 seconds. It is then 10:10, so the alarm of 10:01 has become
  // due as well and four are shown.
  SetNow(kToday + 600 * 1000);
  EXPECT_EQ(AlarmsShown(LongTimerStep), (std::vector<std::string>{"first", "second", "third", "later"}));
}

TEST_F(AlarmCheckTest, ACancelledSnoozeKeepsTheAlarmUp) {
  bool stillUp = false;
  {
    ScreenDriver driver({[&stillUp](HWND screen) {
                           ScreenDriver::Click(screen, IDOK);
                           // Relies on Click returning only after the nested snooze screen has
                           // been cancelled by the second step.
                           stillUp = IsWindowVisible(screen);
                         },
                         [](HWND screen) { ScreenDriver::Click(screen, IDCANCEL); }});
    CheckAlarms({});
  }
  EXPECT_TRUE(stillUp);
  // Zero means that no snooze was set.
  EXPECT_EQ(MainTimer().snoozeUntil, 0);
}

// The task moves from 11:00 to 23:00 and its alarm from 9:00 to 21:00, so the second check at
// 10:00 no longer shows it.
TEST_F(AlarmCheckTest, AnEditThatMovesTheTaskLaterMovesItsAlarm) {
  {
    ScreenDriver driver({[](HWND screen) { ScreenDriver::Click(screen, kEditButton); },
                         [](HWND screen) {
                           SetDlgItemText(screen, kTimeField, "23:00");
                           ScreenDriver::Click(screen, IDOK);
                         }});
    CheckAlarms({});
  }
  EXPECT_EQ(AlarmsShown([] { CheckAlarms({}); }), (std::vector<std::string>{"second", "third"}));
  ASSERT_EQ(ReadTaskAt(first_, kNoLock), 0);
  EXPECT_EQ(TaskBuffer.taskTimeValue.hour, 23);
  EXPECT_EQ(TaskBuffer.alarmTimeValue.hour, 21) << "the lead of two hours stays";
  EXPECT_EQ(TaskBuffer.alarmFlag, 1);
}

TEST_F(AlarmCheckTest, AnAlarmTurnedOffLetsTheNextOneAppearAtOnce) {
  std::vector<std::string> shown;
  std::vector<ScreenDriver::Step> steps{[&shown](HWND screen) {
    shown.push_back(GetDlgItemText(screen, 108));
    ScreenDriver::Click(screen, kAlarmOffButton);
  }};
  // One step more than the two alarms still expected, so that a repeated alarm would be recorded
  // too.
  for (int i = 0; i < 3; ++i)
    steps.push_back([&shown](HWND screen) {
      shown.push_back(GetDlgItemText(screen, 108));
      ScreenDriver::Click(screen, IDCANCEL);
    });
  {
    ScreenDriver driver(steps);
    CheckAlarms({});
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", "third"}));
  // Closing "second" and "third" without a choice left their alarms on; only the one turned off is
  // gone.
  EXPECT_EQ(AlarmsShown([] { CheckAlarms({}); }), (std::vector<std::string>{"second", "third"}));
  ASSERT_EQ(ReadTaskAt(first_, kNoLock), 0);
  EXPECT_EQ(TaskBuffer.alarmFlag, 0);
}

TEST_F(AlarmCheckTest, LeavesTheSharedTaskAndTheFilesPlaceAsItFoundThem) {
  ASSERT_EQ(ReadTaskAt(first_, kNoLock, 2), 0);
  // The changed text exists only in memory. A check that restored the buffer by reading the record
  // again would lose it and fail here.
  std::strcpy(TaskBuffer.text, "being edited");
  const TaskRecord edited = TaskBuffer;
  AlarmsShown([] { CheckAlarms({}); });
  EXPECT_TRUE(SameTaskContents(TaskBuffer, edited));
  uint32_t position = 0;
  // Asked over key 2, the key the record was read with: the record, the key and the buffer must
  // all survive the check's own walk through the file.
  ASSERT_EQ(CurrentTaskPosition(&position, 2), 0);
  EXPECT_EQ(position, first_);
  EXPECT_EQ(MainFileTable()[kTaskFile].currentKeyNumber, 2);
}

// Fault guarded: one failed open of the task file stopped the alarm checks for
// the rest of the run, whatever folder was opened afterwards.
TEST_F(AlarmCheckTest, TheTaskFileIsTriedAgainAfterAFolderIsOpened) {
  CloseDataFile(kTaskFile, Main());
  const std::string path = MainFileTable()[kTaskFile].path;
  // A folder in the file's place: the file cannot be opened, nor made anew.
  std::filesystem::rename(path, path + ".away");
  std::filesystem::create_directory(path);
  EXPECT_TRUE(AlarmsShown([] { CheckAlarms({}); }).empty());
  std::filesystem::remove(path);
  std::filesystem::rename(path + ".away", path);
  // The file is back in place, yet the earlier failure is remembered until a folder is opened.
  EXPECT_TRUE(AlarmsShown([] { CheckAlarms({}); }).empty()) << "not tried again in the same folder";
  CloseDataFile(kEntryFile, Main());
  // Setting the directory counts as opening a folder even though the path is the same, and it
  // lifts the remembered failure.
  SetDataDirectory(DataPath().c_str());
  ASSERT_EQ(Open(kEntryFile), 0);
  EXPECT_EQ(AlarmsShown([] { CheckAlarms({}); }).size(), 3u);
  // Puts back the open task file that the test closed at its start.
  ASSERT_EQ(Open(kTaskFile), 0);
}


// The calendar's screens stand in as seams that note the appointment they were
// shown on; the test says how each answers.
class AlarmCheckOrderTest : public AlarmCheckTest {
 protected:
  void SetUp() override {
    AlarmCheckTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(kAppointmentFile), 0);
    // The seams are static functions without access to the test object, so they reach its log
    // through this pointer.
    shownLog = &shown_;
    snoozeOn = "";
    // The requests are dated years before the appointment alarms and a week apart, which fixes the
    // order among them.
    AddAppointment("ANN", "request one", kRequest, {2006, 5, 1}, {9, 0, 0});
    AddAppointment("ANN", "request two", kRequest, {2006, 5, 8}, {9, 0, 0});
    AddAppointment("BOB", "bob's request", kRequest, {2006, 5, 1}, {9, 0, 0});
    AddAppointment("ANN", "standup", kAlarm, {2025, 3, 9}, {9, 15, 0});
    AddAppointment("ANN", "review", kAlarm, {2025, 3, 9}, {9, 45, 0});
    // "lunch" is not due at 10:00. "no alarm" below has a moment that is past but state 0, so
    // neither may appear.
    AddAppointment("ANN", "lunch", kAlarm, {2025, 3, 9}, {12, 0, 0});
    AddAppointment("BOB", "bob's alarm", kAlarm, {2025, 3, 9}, {8, 0, 0});
    AddAppointment("ANN", "no alarm", 0, {2025, 3, 9}, {8, 0, 0});
    AlarmCheckCalendarSeams seams;
    seams.answerSharedAppointment = &Answer;
    seams.showAppointmentAlarm = &ShowAlarm;
    SetAlarmCheckCalendarSeams(seams);
  }
  void TearDown() override {
    // The seams go first, so nothing can call them once the log pointer is null.
    SetAlarmCheckCalendarSeams({});
    shownLog = nullptr;
    CloseDataFile(kAppointmentFile, Main());
    AlarmCheckTest::TearDown();
  }

  // Values of an appointment's alarmFlag: an alarm to show, or a request waiting for an answer.
  static constexpr uint16_t kAlarm = 1;
  static constexpr uint16_t kRequest = 2;

  static void AddAppointment(const char* owner, const char* text, uint16_t state, CalendarDate alarmDate,
                             ClockTime alarmTime) {
    static AppointmentRecord a;
    InitAppointmentRecord(&a);
    CopyTextField(a.owner, sizeof a.owner, owner);
    CopyTextField(a.text, sizeof a.text, text);
    a.startDateValue = a.endDateValue = {2025, 3, 20};
    a.startTimeValue = {14, 0, 0};
    a.alarmFlag = state;
    a.alarmDateValue = alarmDate;
    a.alarmTimeValue = alarmTime;
    uint32_t length = kAppointmentFilePart;
    char key[256] = {};
    EXPECT_EQ(InsertRecord(kAppointmentFile, &a, &length, key, 0, MainFileTable()), 0);
  }

  // Answering "request one" gives it an alarm that is due at once; the check
  // must still reach it among the appointment alarms.
  static int Answer(HWND) {
    shownLog->push_back("answer " + std::string(AppointmentBuffer.text));
    if (std::string(AppointmentBuffer.text) == "request one") {
      AppointmentBuffer.alarmFlag = kAlarm;
      AppointmentBuffer.alarmDateValue = {2025, 3, 9};
      // 9:20 falls between "standup" at 9:15 and "review" at 9:45, so the new alarm must turn up
      // between those two.
      AppointmentBuffer.alarmTimeValue = {9, 20, 0};
      uint32_t length = kAppointmentFilePart;
      char key[256] = {};
      EXPECT_EQ(UpdateRecord(kAppointmentFile, &AppointmentBuffer, &length, key, 0, MainFileTable()), 0);
    }
    return 1;
  }
  static int ShowAlarm(HWND) {
    shownLog->push_back("alarm " + std::string(AppointmentBuffer.text));
    // 1 reports a snooze, 0 an alarm that was closed; only the text named in snoozeOn is snoozed.
    return snoozeOn == AppointmentBuffer.text ? 1 : 0;
  }

  // What the check showed, the task alarms each closed without a choice.
  std::vector<std::string> Check() {
    shown_.clear();
    // The seams write to shown_ while the check runs; the task texts are gathered separately and
    // added once it has returned.
    std::vector<std::string> tasks = AlarmsShown([] { CheckAlarms({}); });
    for (const std::string& task : tasks) shown_.push_back("task " + task);
    return shown_;
  }

  static inline std::vector<std::string>* shownLog = nullptr;
  static inline std::string snoozeOn;
  std::vector<std::string> shown_;
};

// "request one" appears twice: first to be answered, then as the alarm that its answer created.
TEST_F(AlarmCheckOrderTest, AnswerRequestsComeFirstThenAppointmentAlarmsThenTaskAlarms) {
  EXPECT_EQ(Check(), (std::vector<std::string>{"answer request one", "answer request two", "alarm standup",
                                               "alarm request one", "alarm review", "task first", "task second",
                                               "task third"}));
}

// The requests are answered before any alarm, so they still appear; "review" and the task alarms
// do not.
TEST_F(AlarmCheckOrderTest, ASnoozedAppointmentAlarmEndsTheCheck) {
  snoozeOn = "standup";
  EXPECT_EQ(Check(), (std::vector<std::string>{"answer request one", "answer request two", "alarm standup"}));
}

TEST_F(AlarmCheckOrderTest, LeavesTheAppointmentBufferAndTheFilesPlaceAsItFoundThem) {
  char key[256] = {};
  uint32_t length = kAppointmentRecordSize;
  // Stands on the last record and then changes only the buffer, so both the place in the file and
  // the unsaved text can be compared afterwards.
  ASSERT_EQ(GetRecord(rm::kGetLast, kAppointmentFile, &AppointmentBuffer, &length, key, 0, kNoLock, Main()), 0);
  std::strcpy(AppointmentBuffer.text, "being edited");
  const AppointmentRecord edited = AppointmentBuffer;
  int32_t before = 0;
  length = sizeof before;
  ASSERT_EQ(GetRecordPosition(kAppointmentFile, &before, &length, key, 0, Main()), 0);
  Check();
  EXPECT_EQ(std::memcmp(&AppointmentBuffer, &edited, sizeof edited), 0);
  int32_t after = 0;
  // The length is passed by address and may have been changed by the call before, so it is set
  // anew each time.
  length = sizeof after;
  ASSERT_EQ(GetRecordPosition(kAppointmentFile, &after, &length, key, 0, Main()), 0);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace tasks_test
