// The alarm check on the user's due task alarms: the dialogs it shows, a snooze,
// an alarm turned off, and what it leaves as it found it.

#include "tasks/alarm_check.h"
#include "tasks/tests/task_fixture.h"

#include "core/alarm_check_gate.h"
#include "core/main_timer_tick.h"

namespace tasks_test {
namespace {

constexpr int kAlarmOffButton = 110;
constexpr int kEditButton = 102;
constexpr int kTimeField = 105;
constexpr int kSnoozeTenMinutes = 103;

class AlarmCheckTest : public TaskTest {
 protected:
  void SetUp() override {
    TaskTest::SetUp();
    if (HasFatalFailure()) return;
    MainTimer() = MainTimerState{};
    MainTimerSeams seams;
    seams.folderOpen = [] { return true; };
    seams.mouseButtonDown = [] { return false; };
    SetMainTimerSeams(seams);
    InstallAlarmCheck();
    AlarmCheckEnabled = true;
    // Three alarms due by 10:00 today, one of another user, one not due yet.
    first_ = AddTask("first", {2025, 3, 9}, {11, 0, 0}, "", true, {2025, 3, 9}, {9, 0, 0});
    AddTask("second", {2025, 3, 9}, {12, 0, 0}, "", true, {2025, 3, 9}, {9, 30, 0});
    AddTask("third", {2025, 3, 9}, {13, 0, 0}, "", true, {2025, 3, 9}, {10, 0, 0});
    AddTask("later", {2025, 3, 9}, {14, 0, 0}, "", true, {2025, 3, 9}, {10, 1, 0});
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
    MainTimer().tickCount = 61;
    MainTimerTick({}, 0, kMainTimerId, 0);
  }

  uint32_t first_ = 0;
};

TEST_F(AlarmCheckTest, ShowsTheUsersDueAlarmsInTheOrderOfTheirMoments) {
  EXPECT_EQ(AlarmsShown([] { CheckAlarms({}); }), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(AlarmCheckTest, SnoozingTheFirstOfThreeHoldsTheOtherTwo) {
  std::vector<std::string> shown;
  {
    ScreenDriver driver({[&shown](HWND screen) {
                           shown.push_back(GetDlgItemText(screen, 108));
                           ScreenDriver::Click(screen, IDOK);
                         },
                         [](HWND screen) {
                           ScreenDriver::Click(screen, kSnoozeTenMinutes);
                           ScreenDriver::Click(screen, IDOK);
                         }});
    LongTimerStep();
    EXPECT_EQ(driver.Handled(), 2);
  }
  EXPECT_EQ(shown, std::vector<std::string>{"first"});
  EXPECT_EQ(MainTimer().snoozeUntil, kToday / 1000 + 600);
  SetNow(kToday + 599 * 1000);
  EXPECT_TRUE(AlarmsShown(LongTimerStep).empty()) << "nothing while the snooze lasts";
  SetNow(kToday + 600 * 1000);
  EXPECT_EQ(AlarmsShown(LongTimerStep), (std::vector<std::string>{"first", "second", "third", "later"}));
}

TEST_F(AlarmCheckTest, ACancelledSnoozeKeepsTheAlarmUp) {
  bool stillUp = false;
  {
    ScreenDriver driver({[&stillUp](HWND screen) {
                           ScreenDriver::Click(screen, IDOK);
                           stillUp = IsWindowVisible(screen);
                         },
                         [](HWND screen) { ScreenDriver::Click(screen, IDCANCEL); }});
    CheckAlarms({});
  }
  EXPECT_TRUE(stillUp);
  EXPECT_EQ(MainTimer().snoozeUntil, 0);
}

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
  EXPECT_EQ(AlarmsShown([] { CheckAlarms({}); }), (std::vector<std::string>{"second", "third"}));
  ASSERT_EQ(ReadTaskAt(first_, kNoLock), 0);
  EXPECT_EQ(TaskBuffer.alarmFlag, 0);
}

TEST_F(AlarmCheckTest, LeavesTheSharedTaskAndTheFilesPlaceAsItFoundThem) {
  ASSERT_EQ(ReadTaskAt(first_, kNoLock, 2), 0);
  std::strcpy(TaskBuffer.text, "being edited");
  const TaskRecord edited = TaskBuffer;
  AlarmsShown([] { CheckAlarms({}); });
  EXPECT_TRUE(SameTaskContents(TaskBuffer, edited));
  uint32_t position = 0;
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
  EXPECT_TRUE(AlarmsShown([] { CheckAlarms({}); }).empty()) << "not tried again in the same folder";
  CloseDataFile(kEntryFile, Main());
  SetDataDirectory(DataPath().c_str());
  ASSERT_EQ(Open(kEntryFile), 0);
  EXPECT_EQ(AlarmsShown([] { CheckAlarms({}); }).size(), 3u);
  ASSERT_EQ(Open(kTaskFile), 0);
}

}  // namespace
}  // namespace tasks_test
