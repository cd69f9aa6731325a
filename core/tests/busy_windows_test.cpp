/*
 * Drives the busy window and the progress window through the dialogs and texts of the built
 * program folder and checks what a caller and its owner window see of them. A run goes from a
 * begin call through steps or polls, which report a Cancel, to an end call that leaves the owner
 * enabled and the alarm check on again. Cancel and close are sent as messages straight to the
 * window, and the pause of a finished progress window is recorded, so no test waits. The window,
 * the alarm gate and the hooks are shared by the whole process, so the fixture resets them around
 * each test.
 */
#include "core/busy_windows.h"

#include "core/alarm_check_gate.h"
#include "core/file_paths.h"
#include "core/text_store.h"
#include "platform/ui/cursors.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_runtime.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The texts and screens of the program folder the build writes; every box recorded.
class BusyWindowsTest : public ::testing::Test {
 protected:
  // The store is closed first so that it opens afresh from the built folder even if an earlier
  // test left it open. The dialog module has to be set after OpenTextStore, because
  // GetResourceModule gives no module once the store is closed.
  void SetUp() override {
    CloseTextStore();
    SetProgramFolder(CRV_PROGRAM_DIR);
    ASSERT_EQ(OpenTextStore(), 0);
    previousModule_ = SetDialogResourceModule(GetResourceModule());
    previousSink_ = SetMessageBoxAnswerSink([this](const MessageBoxRequest& request) {
      boxes.push_back(request);
      return IDOK;
    });
    // Stands in for the real pause, so a test notes the length asked for and does not sleep. The
    // lambda captures nothing and reaches the list because it is static; for the same reason the
    // list outlives a test and must be emptied here.
    SetProgressPause([](int milliseconds) { pauses.push_back(milliseconds); });
    pauses.clear();
    AlarmCheckEnabled = true;
    owner = std::make_unique<QWidget>();
  }

  // Ends whatever a test left running, as one stopped by a failed ASSERT does, while the recorder
  // still stands in for the pause. The dialog module is put back before the store closes, since
  // the store's module goes with it.
  void TearDown() override {
    CloseBusyWindow(HWND());
    EndProgress(HWND(), false);
    SetProgressPause(nullptr);
    SetMessageBoxAnswerSink(previousSink_);
    SetDialogResourceModule(previousModule_);
    CloseTextStore();
    SetProgramFolder(nullptr);
    AlarmCheckEnabled = true;
  }

  HWND Owner() { return HWND(owner.get()); }

  std::unique_ptr<QWidget> owner;
  std::vector<MessageBoxRequest> boxes;
  static inline std::vector<int> pauses;

 private:
  const ResourceModule* previousModule_ = nullptr;
  MessageBoxAnswerSink previousSink_;
};

struct CallbackLog {
  std::vector<std::pair<int, int32_t>> calls;  // code, value
  // The callback keeps a pointer to this log, so the log has to outlive the run it is handed to.
  BusyCallback Callback() {
    return [this](int code, HWND, int32_t value) { calls.emplace_back(code, value); };
  }
  std::vector<int32_t> StepValues() const {
    std::vector<int32_t> values;
    for (const auto& [code, value] : calls)
      if (code == kBusyStep) values.push_back(value);
    return values;
  }
  int Count(int code) const {
    int n = 0;
    for (const auto& c : calls) n += c.first == code;
    return n;
  }
};

// With period 50 a step calls back first at 50 + 2 and then every 51 steps: 52, 103, 154, and the
// next, 205, lies beyond the 160 steps made. A poll calls back at 51 and then every 50, so 120
// polls give 51 and 101.
TEST_F(BusyWindowsTest, PeriodSpacesTheStepCallbacksDifferentlyForStepAndPoll) {
  CallbackLog stepLog;
  ASSERT_EQ(BeginBusy(Owner(), stepLog.Callback(), 50, 3), 1);
  for (int i = 0; i < 160; ++i) ASSERT_EQ(StepBusy(HWND()), 0);
  EXPECT_EQ(stepLog.StepValues(), (std::vector<int32_t>{52, 103, 154}));
  EndBusy(Owner());

  CallbackLog pollLog;
  // The callback stores this loop counter in place of the value it is given, so the list shows
  // which poll called back. A callback from within BeginBusy would be stored as 0 and fail the
  // comparison.
  int call = 0;
  BeginBusy(Owner(), [&](int code, HWND, int32_t) { if (code == kBusyStep) pollLog.calls.emplace_back(code, call); },
            50, 3);
  for (call = 1; call <= 120; ++call) PollBusy(HWND(), -7);
  EXPECT_EQ(pollLog.StepValues(), (std::vector<int32_t>{51, 101}));
  EndBusy(Owner());

  // Period 0: every poll calls back, every step but the first.
  CallbackLog zero;
  BeginBusy(Owner(), zero.Callback(), 0, 3);
  for (int i = 0; i < 4; ++i) StepBusy(HWND());
  EXPECT_EQ(zero.StepValues(), (std::vector<int32_t>{2, 3, 4}));
  EndBusy(Owner());
}

TEST_F(BusyWindowsTest, EndBusyCallsBackOnceWithTheStepNumberAndPutsEverythingBack) {
  CallbackLog log;
  ASSERT_EQ(BeginBusy(Owner(), log.Callback(), 5, 1), 1);
  const HWND window = GetBusyWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_FALSE(IsWindowEnabled(Owner()));
  EXPECT_TRUE(GetDlgItem(window, IDCANCEL).widget()->isEnabled())
      << "the disabled owner leaves the window it owns usable";
  EXPECT_FALSE(AlarmCheckEnabled) << "no alarm check while the busy window is up";
  EXPECT_EQ(GetDlgItemText(window, 102), GetText(392));
  EXPECT_EQ(GetDlgItemText(window, 104), GetText(394));
  StepBusy(HWND());
  StepBusy(HWND());
  EndBusy(Owner());
  EXPECT_EQ(log.Count(kBusyEnd), 1);
  // Two steps are too few for a step callback at period 5, and the end callback carries their
  // number, 2. The int cast gives the pair the same type as the log's entries.
  EXPECT_EQ(log.calls.back(), std::make_pair(int(kBusyEnd), int32_t{2}));
  EXPECT_FALSE(GetBusyWindow());
  // Runs Qt's deferred deletes now, as no event loop does it here; a window dropped that way would
  // otherwise still exist when IsWindow asks.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(Owner()));
  EXPECT_TRUE(AlarmCheckEnabled);

  CloseBusyWindow(Owner());
  EXPECT_EQ(log.Count(kBusyEnd), 1) << "closing a window that is gone calls nobody back";
}

// Fault guarded: a busy window begun over another left the first on the screen and
// the alarm check off for good after the end.
TEST_F(BusyWindowsTest, ASecondBeginReplacesTheFirstWindowAndKeepsTheGateToRestore) {
  ASSERT_EQ(BeginBusy(Owner(), {}, 5, 5), 1);
  const HWND first = GetBusyWindow();
  // The gate is already false at this point. If the second begin saved that value as the one to
  // restore, EndBusy would leave the alarm check off.
  ASSERT_EQ(BeginBusy(Owner(), {}, 5, 1), 1);
  EXPECT_NE(GetBusyWindow(), first);
  EXPECT_FALSE(IsWindowVisible(first));
  EndBusy(Owner());
  EXPECT_TRUE(AlarmCheckEnabled);
  EndBusy(Owner());
  EXPECT_TRUE(AlarmCheckEnabled) << "a second end keeps the gate as the first left it";
}

// Kind 3 answers 1 and kinds 0 and 9 answer 0, yet all three disable the owner. EndBusy is
// therefore due even after a begin that returned 0.
TEST_F(BusyWindowsTest, KindsWithoutAWindowStillPumpAndReportCancel) {
  const struct {
    int kind;
    int result;
  } cases[] = {{3, 1}, {0, 0}, {9, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(BeginBusy(Owner(), {}, 5, c.kind), c.result) << c.kind;
    EXPECT_FALSE(GetBusyWindow()) << c.kind;
    EXPECT_FALSE(IsWindowEnabled(Owner())) << c.kind;
    EXPECT_EQ(StepBusy(HWND()), 0) << c.kind;
    EndBusy(Owner());
    EXPECT_TRUE(IsWindowEnabled(Owner())) << c.kind;
  }
}

TEST_F(BusyWindowsTest, CancelSetsTheFlagTheNextStepReturnsButCloseIsSwallowed) {
  ASSERT_EQ(BeginBusy(Owner(), {}, 5, 5), 1);
  const HWND window = GetBusyWindow();
  // Neither message may count as a cancel: the StepBusy that follows would then return 1.
  SendMessage(window, WM_CLOSE);
  SendMessage(window, WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_EQ(StepBusy(HWND()), 0);
  EXPECT_TRUE(IsWindowVisible(window)) << "Alt+F4 does not close a busy window";
  SendCommand(window, IDCANCEL, BN_CLICKED, GetDlgItem(window, IDCANCEL));
  EXPECT_TRUE(IsWindow(window)) << "Cancel does not end the work itself";
  EXPECT_EQ(StepBusy(HWND()), 1);
  EXPECT_EQ(PollBusy(HWND(), 0), 1);
  EndBusy(Owner());
  ASSERT_EQ(BeginBusy(Owner(), {}, 5, 5), 1);
  EXPECT_EQ(StepBusy(HWND()), 0) << "a new busy window clears the flag";
}

TEST_F(BusyWindowsTest, BusyTextLinesAndTheShowSwitch) {
  ASSERT_EQ(BeginBusy(Owner(), {}, 5, 2), 1);
  // A line is named by its number or by its control: 4 reaches control 105, while 103 is taken as
  // the control itself.
  SetBusyText(4, "12 found");
  SetBusyText(103, "line two");
  EXPECT_EQ(GetDlgItemText(GetBusyWindow(), 105), "12 found");
  EXPECT_EQ(GetDlgItemText(GetBusyWindow(), 103), "line two");
  // Both setters answer the value they replace: the period 5 given to BeginBusy, and a step count
  // still at 0.
  EXPECT_EQ(SetBusyPeriod(9), 5);
  EXPECT_EQ(SetBusyStepCount(3), 0);
  EndBusy(Owner());

  EXPECT_TRUE(SetBusyWindowShowing(false));
  ASSERT_EQ(BeginBusy(Owner(), {}, 5, 2), 1);
  EXPECT_FALSE(IsWindowVisible(GetBusyWindow())) << "with the switch off the program does not show it";
  EndBusy(Owner());
  // The switch outlives the busy window and TearDown does not touch it, so it is turned on again
  // here for the tests that follow.
  SetBusyWindowShowing(true);
}

TEST_F(BusyWindowsTest, ProgressRepaintsOnlyWhenTheWholePercentageChanges) {
  ASSERT_EQ(BeginProgressWithTitle(Owner(), false, 1000, 401), 1);
  const HWND window = GetProgressWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(GetDlgItemText(window, 102), GetText(401));
  EXPECT_FALSE(AlarmCheckEnabled);
  const HWND bar = GetDlgItem(window, 104);
  // Positions are absolute, not increments: of 1000, 10 is 1%, 11 is 1.1% and still counts as 1%,
  // and 20 is 2%.
  StepProgress(10);
  const int paints = PercentBarPaintCount(bar);
  StepProgress(11);
  EXPECT_EQ(PercentBarPaintCount(bar), paints) << "1% stays 1%";
  StepProgress(20);
  EXPECT_GT(PercentBarPaintCount(bar), paints) << "1% to 2%";
  EndProgress(Owner(), false);
  EXPECT_EQ(pauses, std::vector<int>{500}) << "the full bar is seen before it goes";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(Owner()));
  EXPECT_TRUE(AlarmCheckEnabled);
}

TEST_F(BusyWindowsTest, CancelledProgressEndsWithoutTheFullBarPause) {
  ASSERT_EQ(BeginProgress(Owner(), false, 0), 1);
  const HWND window = GetProgressWindow();
  EXPECT_EQ(StepProgress(5), 0) << "a range of 0 keeps the position at 0";
  SendCommand(window, IDCANCEL, BN_CLICKED, GetDlgItem(window, IDCANCEL));
  EXPECT_EQ(StepProgress(6), 1);
  ResetProgress(10, 401);
  EXPECT_EQ(GetDlgItemText(window, 105), GetText(401));
  // The reset after the Cancel does not bring the pause back.
  EndProgress(Owner(), false);
  EXPECT_TRUE(pauses.empty());
}

TEST_F(BusyWindowsTest, WaitCursorCallsDoNotNest) {
  HCURSOR before = SetCursor(nullptr);
  // The first call remembers the cursor in use, here none. If the second call remembered too, it
  // would keep the wait cursor, and WaitCursorOff would put that back.
  WaitCursorOn();
  WaitCursorOn();
  EXPECT_EQ(GetCursor(), LoadStandardCursor(IDC_WAIT));
  WaitCursorOff();
  EXPECT_EQ(GetCursor(), nullptr);
  // A cursor other than the remembered one is set, so that a second off which restored again would
  // be noticed.
  SetCursor(LoadStandardCursor(IDC_CROSS));
  WaitCursorOff();
  EXPECT_EQ(GetCursor(), LoadStandardCursor(IDC_CROSS)) << "a second off does nothing";
  SetCursor(before);
}

}  // namespace
