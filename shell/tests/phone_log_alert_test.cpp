// The Phone Log button of the running program's Standard bar while calls wait to
// be looked at.

#include "core/date_time.h"
#include "framework/data_window_operations.h"
#include "shell/frame_toolbars.h"
#include "shell/tests/shell_fixture.h"
#include "toolbars/frame_bars.h"

namespace {

class PhoneLogAlert : public FolderShellFixture {
 protected:
  void TearDown() override {
    SetClockSource({});
    FolderShellFixture::TearDown();
  }
  static void At(int second) {
    SetClockSource([second] { return int64_t{1797242400000} + second * int64_t{1000}; });
  }
};

// Regression: nothing made the button blink: the timer's paint reached no bar and
// no one could set the alert.
TEST_F(PhoneLogAlert, TheButtonBlinksWhileSetAndIsPlainEveryTwentySecondsAndAfterwards) {
  CMainFrame* frame = Start("/P:" + FolderPath("folder"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  FrameBars* bars = FrameBarsOf(*frame);
  ASSERT_NE(bars, nullptr);
  PhoneLogBar* standard = bars->Standard();
  ASSERT_NE(standard, nullptr);

  At(1);
  PaintPhoneLogAlert();
  EXPECT_FALSE(standard->IsPhoneLogInverted()) << "no alert, no blink";
  SetPhoneLogAlert(1);
  PaintPhoneLogAlert();
  EXPECT_TRUE(standard->IsPhoneLogInverted());
  At(2);
  PaintPhoneLogAlert();
  EXPECT_FALSE(standard->IsPhoneLogInverted());
  At(3);
  PaintPhoneLogAlert();
  EXPECT_TRUE(standard->IsPhoneLogInverted());
  At(40);
  PaintPhoneLogAlert();
  EXPECT_FALSE(standard->IsPhoneLogInverted()) << "plain on the twentieth second";
  At(41);
  PaintPhoneLogAlert();
  ASSERT_TRUE(standard->IsPhoneLogInverted());
  SetPhoneLogAlert(0);
  EXPECT_FALSE(standard->IsPhoneLogInverted()) << "plain at once when the alert ends";
  PaintPhoneLogAlert();
  EXPECT_FALSE(standard->IsPhoneLogInverted());
}

}  // namespace
