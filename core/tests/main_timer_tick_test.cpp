/*
 * Drives the main timer's tick by hand and checks what it sets off: the frame's timer message, the
 * alarm check, the dialer's refresh, bar repaints and tips. The tick reads its conditions from a
 * shared state, a gate flag and a set of seams, which the fixture resets and replaces. The frame
 * and the dialer are plain widgets whose messages are recorded or counted. Time has two sources
 * here: periods follow the number of ticks, while a snooze follows the fake clock.
 */
#include "core/main_timer_tick.h"

#include "core/alarm_check_gate.h"
#include "core/date_time.h"
#include "core/main_frame_seams.h"
#include "core/tool_windows.h"
#include "platform/ui/message_pump.h"
#include "platform/ui/window_messages.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A main frame that records its messages, the tool windows, and a fake clock.
class MainTimerTickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainTimer() = MainTimerState{};
    AlarmCheckEnabled = true;
    frameMessages_.clear();
    tips_.clear();
    dialerTicks_ = alarmChecks_ = 0;
    folderOpen_ = true;
    mouseDown_ = false;
    // The fake time is kept in seconds, while the clock source answers in milliseconds.
    nowSeconds_ = 1'800'000'000;
    SetClockSource([this] { return nowSeconds_ * 1000; });
    frame_ = std::make_unique<QWidget>();
    SubclassWindow(HWND(frame_.get()), [this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      frameMessages_.push_back(message);
      return 0;
    });
    SetMainFrameWindowSource([this] { return HWND(frame_.get()); });
    dialer_ = std::make_unique<QWidget>();
    SubclassWindow(HWND(dialer_.get()), [this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == kToolWindowTickMessage) ++dialerTicks_;
      return 0;
    });
    PhoneDialer = HWND(dialer_.get());
    MainTimerSeams seams;
    seams.folderOpen = [this] { return folderOpen_; };
    seams.runAlarmCheck = [this](HWND owner) {
      EXPECT_FALSE(AlarmCheckEnabled) << "the check runs with the gate closed";
      EXPECT_EQ(owner, HWND(frame_.get()));
      ++alarmChecks_;
    };
    seams.showNextSmartTip = [this](int kind) { tips_.push_back(kind); return 1; };
    seams.mouseButtonDown = [this] { return mouseDown_; };
    SetMainTimerSeams(seams);
  }

  // The seams and the sources hold lambdas that use this fixture, so they are removed before it is
  // destroyed. The alarm test also calls this itself, so it must bear being run twice.
  void TearDown() override {
    SetMainTimerSeams({});
    SetMainFrameWindowSource({});
    PhoneDialer = HWND();
    SetClockSource({});
    MainTimer() = MainTimerState{};
    AlarmCheckEnabled = true;
  }

  // The ticks run in one go, and the messages they posted are delivered after the last one.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) MainTimerTick(HWND(), WM_TIMER, kMainTimerId, 0);
    PumpWaitingMessages();
  }
  int Count(UINT message) const {
    return static_cast<int>(std::count(frameMessages_.begin(), frameMessages_.end(), message));
  }

  // Public: the tables of cases set them.
 public:
  int64_t nowSeconds_;
  std::unique_ptr<QWidget> frame_, dialer_;
  std::vector<UINT> frameMessages_;
  std::vector<int> tips_;
  int dialerTicks_ = 0;
  int alarmChecks_ = 0;
  bool folderOpen_ = true;
  bool mouseDown_ = false;
};

TEST_F(MainTimerTickTest, TheLongStepComesEverySixtySecondTickAndRunsTheAlarmCheck) {
  // The count starts at 0; 61 ticks pass without the long step, and the 62nd makes it and sets the
  // count back to 0. The dialer gets every second tick, 62 / 2 = 31.
  Tick(61);
  EXPECT_EQ(Count(WM_TIMER), 0);
  EXPECT_EQ(alarmChecks_, 0);
  Tick();
  EXPECT_EQ(Count(WM_TIMER), 1) << "the frame's own timer message on the 62nd tick";
  EXPECT_EQ(alarmChecks_, 1);
  EXPECT_TRUE(AlarmCheckEnabled);
  EXPECT_EQ(MainTimer().tickCount, 0);
  EXPECT_EQ(dialerTicks_, 31) << "the dialer is refreshed every second tick";
  Tick(62);
  EXPECT_EQ(alarmChecks_, 2);
}

TEST_F(MainTimerTickTest, TheAlarmCheckWaitsForItsConditions) {
  const struct {
    const char* what;
    std::function<void(MainTimerTickTest&)> set;
  } cases[] = {
      {"gate closed (a box or busy window is up)", [](MainTimerTickTest&) { AlarmCheckEnabled = false; }},
      {"no folder open", [](MainTimerTickTest& t) { t.folderOpen_ = false; }},
      {"alarms off", [](MainTimerTickTest&) { MainTimer().alarmsOn = 0; }},
      {"alarms suppressed", [](MainTimerTickTest&) { MainTimer().alarmsSuppressed = 1; }},
      {"a drag in progress", [](MainTimerTickTest& t) { t.mouseDown_ = true; }},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh fixture, and its condition is set afterwards because SetUp
    // would overwrite it. The frame still gets its timer message, so these conditions hold back
    // the alarm check alone.
    SetUp();
    c.set(*this);
    Tick(62);
    EXPECT_EQ(Count(WM_TIMER), 1) << c.what;
    EXPECT_EQ(alarmChecks_, 0) << c.what;
    TearDown();
  }
}

TEST_F(MainTimerTickTest, ASnoozeHoldsTheCheckOffUntilItHasPassed) {
  MainTimer().snoozeUntil = nowSeconds_ + 300;
  // The ten long steps run at 0, 31, and so on up to 279 seconds, all before the snooze ends at
  // 300. The clock then stands at 310, so the next long step clears the snooze and runs the check
  // at once.
  for (int step = 0; step < 10; ++step) {
    Tick(62);
    nowSeconds_ += 31;
  }
  EXPECT_EQ(alarmChecks_, 0);
  EXPECT_NE(MainTimer().snoozeUntil, 0);
  Tick(62);
  EXPECT_EQ(MainTimer().snoozeUntil, 0) << "the first long step after it clears it";
  EXPECT_EQ(alarmChecks_, 1);
}

TEST_F(MainTimerTickTest, BarRepaintsArePostedOnTheirPeriodsEvenWhileAFolderOpens) {
  // While a folder opens the tick does not advance the count, so the test sets each value itself.
  MainTimer().folderOpening = 1;
  MainTimer().tickCount = 3;
  MainTimer().barRepaintRequest = 1;
  Tick();
  EXPECT_EQ(Count(kRepaintFrameBarsMessage), 0) << "3 is no multiple of 8";
  MainTimer().tickCount = 8;
  Tick();
  EXPECT_EQ(Count(kRepaintFrameBarsMessage), 1);
  EXPECT_EQ(MainTimer().barRepaintRequest, 0);
  // At 30 the request is already 0 and 30 is no multiple of 8, so the second message comes from
  // barRepaintDone being 0. Posting it sets that flag to 1.
  MainTimer().barRepaintDone = 0;
  MainTimer().tickCount = 30;
  Tick();
  EXPECT_EQ(Count(kRepaintFrameBarsMessage), 2);
  EXPECT_EQ(MainTimer().barRepaintDone, 1);
  EXPECT_EQ(dialerTicks_, 0) << "while a folder opens the tick stops after the repaints";
  EXPECT_EQ(MainTimer().tickCount, 30);
}

// The tip needs a count of its own, since tickCount returns to 0 every 62 ticks: 1200 ticks are 19
// long steps and 22 more. The fake clock stands still here, so elapsed time plays no part.
TEST_F(MainTimerTickTest, TheTipComesEveryTwelveHundredTicks) {
  Tick(1199);
  EXPECT_TRUE(tips_.empty());
  Tick();
  EXPECT_EQ(tips_, std::vector<int>{1});
  Tick(1199);
  EXPECT_EQ(tips_.size(), 1u);
  Tick();
  EXPECT_EQ(tips_.size(), 2u);
}

}  // namespace
