#pragma once
// A new folder whose task file holds the tests' tasks, the program's own string
// module, screens and messages, the user ANN, and today Sunday 9 March 2025,
// 10:00 UTC. Every message box is answered by the test; every screen is driven
// by the steps a test gives (ScreenDriver).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/fields/date_text.h"
#include "core/fields/tests/program_dates.h"
#include "core/text_store.h"
#include "data/entry_record.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "framework/framework_seams.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_messages.h"
#include "tasks/task_buffer.h"

namespace tasks_test {

// Sunday 9 March 2025, 10:00:00 UTC.
inline constexpr int64_t kToday = int64_t{1741514400} * 1000;

// Answers the modal screens as they come, one step each: a step gets the
// screen's window and clicks, types or checks. A screen a step leaves open is
// cancelled, so that a test never waits.
class ScreenDriver {
 public:
  using Step = std::function<void(HWND screen)>;
  explicit ScreenDriver(std::vector<Step> steps) : state_(std::make_shared<State>()) {
    state_->steps = std::move(steps);
    Next(state_, 0);
  }
  ~ScreenDriver() { state_->alive = false; }
  ScreenDriver(const ScreenDriver&) = delete;
  ScreenDriver& operator=(const ScreenDriver&) = delete;
  // The screens met so far.
  int Handled() const { return state_->handled; }

  static QAbstractButton* Button(HWND screen, int id) {
    return qobject_cast<QAbstractButton*>(GetDlgItem(screen, id).widget());
  }
  static void Click(HWND screen, int id) {
    if (QAbstractButton* button = Button(screen, id)) button->click();
  }

 private:
  struct State {
    std::vector<Step> steps;
    int handled = 0;
    bool alive = true;
  };

  // A screen beyond the steps is cancelled (and counted), so that a test never
  // waits for a user.
  static void Next(std::shared_ptr<State> state, int tries) {
    QTimer::singleShot(tries == 0 ? 0 : 10, [state, tries] {
      if (!state->alive) return;
      QWidget* screen = QApplication::activeModalWidget();
      if (screen == nullptr || screen->property("crvTestHandled").toBool()) {
        // The next screen comes when the code before it has run; a screen that
        // stays up after its step (one a cancelled inner screen kept) goes.
        if (tries < 100) {
          Next(state, tries + 1);
        } else if (screen != nullptr) {
          Click(HWND(screen), IDCANCEL);
          Next(state, 0);
        }
        return;
      }
      screen->setProperty("crvTestHandled", true);
      const int index = state->handled++;
      Next(state, 0);
      if (index < static_cast<int>(state->steps.size())) state->steps[index](HWND(screen));
      QCoreApplication::processEvents();
      if (QApplication::activeModalWidget() == screen && state->handled == index + 1) Click(HWND(screen), IDCANCEL);
    });
  }

  std::shared_ptr<State> state_;
};

class TaskTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    UseProgramModules();
    if (HasFatalFailure()) return;
    previousDialogs_ = UseProgramDatesAndDialogs();
    SetClockSource([this] { return now_; });
    savedUser_ = CurrentUserId;
    CopyTextField(CurrentUserId, sizeof CurrentUserId, "ANN");
    std::memset(&UserRecordBuffer, 0, sizeof UserRecordBuffer);
    ResetFrameworkSeams();
    for (DataFileNumber file : {kEntryFile, kTaskFile}) ASSERT_EQ(Open(file), 0);
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request.text);
      return boxAnswer;
    });
  }
  void TearDown() override {
    SetMessageBoxAnswerSink(previousSink_);
    SetDialogResourceModule(previousDialogs_);
    for (DataFileNumber file : {kEntryFile, kTaskFile}) CloseDataFile(file, Main());
    CopyTextField(CurrentUserId, sizeof CurrentUserId, savedUser_.c_str());
    SetClockSource({});
    ResetFrameworkSeams();
    RecordsTest::TearDown();
  }

  // Stores a task of the user's and answers its record position.
  uint32_t AddTask(const char* text, CalendarDate date, ClockTime time, const char* entry = "",
                   bool alarm = false, CalendarDate alarmDate = {}, ClockTime alarmTime = {}) {
    InitTaskRecord(&TaskBuffer);
    CopyTextField(TaskBuffer.text, sizeof TaskBuffer.text, text);
    TaskBuffer.taskDateValue = date;
    TaskBuffer.taskTimeValue = time;
    TaskBuffer.entry = MakeEntryKey(entry, 0);
    TaskBuffer.alarmFlag = alarm;
    TaskBuffer.alarmDateValue = alarmDate;
    TaskBuffer.alarmTimeValue = alarmTime;
    EXPECT_EQ(InsertTaskBuffer(), 0);
    uint32_t position = 0;
    EXPECT_EQ(CurrentTaskPosition(&position), 0);
    return position;
  }

  // The stored tasks, as "text" in key 0 order (owner, date, time).
  std::vector<TaskRecord> StoredTasks() {
    std::vector<TaskRecord> tasks;
    auto task = std::make_unique<TaskRecord>();
    char key[256] = {};
    uint32_t length = kTaskRecordSize;
    for (int status = GetVariableRecord(rm::kGetFirst, kTaskFile, task.get(), &length, key, 0, kNoLock, Main());
         status == 0;
         status = GetVariableRecord(rm::kGetNext, kTaskFile, task.get(), &length, key, 0, kNoLock, Main())) {
      tasks.push_back(*task);
      length = kTaskRecordSize;
    }
    return tasks;
  }

  void SetNow(int64_t milliseconds) { now_ = milliseconds; }

  std::vector<std::string> boxes;
  int boxAnswer = IDOK;

 private:
  int64_t now_ = kToday;
  MessageBoxAnswerSink previousSink_;
  const ResourceModule* previousDialogs_ = nullptr;
  std::string savedUser_;
};

}  // namespace tasks_test
