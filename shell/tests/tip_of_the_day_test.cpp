// The tip of the day: which tip shows after a move, what the dialog's end writes,
// and when the start-up showing is left out.

#include "shell/tests/shell_fixture.h"

#include "core/help_context.h"
#include "core/registry_access.h"
#include "platform/ui/window_messages.h"
#include "shell/tip_of_the_day.h"

#include <map>

namespace {

// ---- Choosing the tip --------------------------------------------------------------------

struct ChooseCase {
  const char* what;
  std::map<int, std::string> texts;  // tips not named are "0Tip n"
  // May lie outside the range of tips: 50 and 0 are valid starts that have to wrap.
  int start;
  TipDirection direction;
  int number;
  std::string text;
};

// The first character is the mark: "0" lets a tip be chosen and is cut off before it shows, so
// "0Tip 8" becomes "Tip 8".
std::string TextOf(const ChooseCase& c, int n) {
  auto found = c.texts.find(n);
  return found != c.texts.end() ? found->second : "0Tip " + std::to_string(n);
}

std::map<int, std::string> NoneQualifies() {
  std::map<int, std::string> texts;
  for (int n = 1; n <= kTipCount; ++n) texts[n] = "-Reserved " + std::to_string(n);
  return texts;
}

TEST(ChooseTipTest, WrapsSkipsAndStops) {
  // The start itself is tried first, then its neighbours in the given direction. With 8 as "-x"
  // and 9 as "xy", a forward search from 8 passes both and stops at 10. An empty text ends the
  // search instead of being skipped, so the last case stays at 9.
  const ChooseCase cases[] = {
      {"a plain tip loses its mark", {}, 7, TipDirection::kForward, 7, "Tip 7"},
      {"next from tip 49 shows tip 1", {}, 50, TipDirection::kForward, 1, "Tip 1"},
      {"previous from tip 1 shows tip 49", {}, 0, TipDirection::kBackward, 49, "Tip 49"},
      {"a number far below wraps to 49", {}, -3, TipDirection::kForward, 49, "Tip 49"},
      {"forward skips tips without the mark", {{8, "-x"}, {9, "xy"}}, 8, TipDirection::kForward, 10, "Tip 10"},
      {"backward skips them too", {{8, "-x"}, {7, "xy"}}, 8, TipDirection::kBackward, 6, "Tip 6"},
      {"forward past 49 skips to 1", {{49, "-x"}}, 49, TipDirection::kForward, 1, "Tip 1"},
      {"backward past 1 skips to 49", {{1, "-x"}, {49, "-y"}}, 1, TipDirection::kBackward, 48, "Tip 48"},
      {"an empty text met on the way leaves the area blank", {{8, "-x"}, {9, ""}}, 8, TipDirection::kForward, 9, ""},
  };
  for (const ChooseCase& c : cases) {
    const TipChoice tip = ChooseTip(c.start, c.direction, [&c](int n) { return TextOf(c, n); });
    EXPECT_EQ(tip.number, c.number) << c.what;
    EXPECT_EQ(tip.text, c.text) << c.what;
  }
}

// Guards against the search that went round for ever when no tip has the mark.
TEST(ChooseTipTest, NoTipWithTheMarkShowsTheFirstTip) {
  const std::map<int, std::string> texts = NoneQualifies();
  int reads = 0;
  for (TipDirection direction : {TipDirection::kForward, TipDirection::kBackward}) {
    const TipChoice tip = ChooseTip(20, direction, [&](int n) {
      // The call to at() below throws for a number outside 1 to kTipCount, so a read beyond the
      // tips fails the test too.
      ++reads;
      return texts.at(n);
    });
    EXPECT_EQ(tip.number, 1);
    EXPECT_EQ(tip.text, "Reserved 1");
  }
  // Both directions share the counter: each may read every tip once and then tip 1 again for the
  // fallback.
  EXPECT_LE(reads, 2 * (kTipCount + 1));
}

// ---- Showing it ------------------------------------------------------------------------------

class TipOfTheDayTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    CurrentTipState() = TipState{};
    // Takes the place of the modal dialog: it notes the shared state while the dialog counts as
    // open, then sets the box and the result as a user would. The nested call comes from inside
    // the outer showing; if it were not refused, this runner would call itself without end.
    previousRunner_ = SetTipDialogRunner([this](TipOfTheDayDialog& dialog) -> INT_PTR {
      ++shown_;
      shownUp_ = CurrentTipState().up;
      if (nested_) nestedResult_ = TipOfTheDay(nullptr, 1);
      dialog.showAtStart = boxChecked_;
      return result_;
    });
  }
  void TearDown() override {
    // The runner captures this fixture, so it must be replaced before the fixture is destroyed.
    SetTipDialogRunner(previousRunner_);
    ShellFixture::TearDown();
  }

  static int StoredFlag() {
    // The default of -7 tells a value that was never written from a stored 0 or 1.
    const std::string subKey = GetText(906);
    return ReadRegistryDword(kUserScope, subKey.c_str(), GetText(kTipShowAtStartValueText), -7);
  }

  int shown_ = 0;
  bool shownUp_ = false;
  bool nested_ = false;
  // Differs from the 0 of a refused showing, so a nested call that never ran cannot pass.
  INT_PTR nestedResult_ = -5;
  int boxChecked_ = 1;
  INT_PTR result_ = IDOK;
  TipDialogRunner previousRunner_;
};

TEST_F(TipOfTheDayTest, OkWithTheBoxClearedStopsTheStartupShowingOnly) {
  boxChecked_ = 0;
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  Pump();
  EXPECT_EQ(shown_, 1) << "shown once after start-up";
  EXPECT_EQ(StoredFlag(), 0);

  frame->OnTipOfTheDayRequest();
  EXPECT_EQ(shown_, 1) << "the start-up showing is switched off";
  SendMessage(HWND(frame), WM_COMMAND, 10337, 0);
  EXPECT_EQ(shown_, 2) << "the command still shows it";
}

TEST_F(TipOfTheDayTest, CancelWritesNothing) {
  ASSERT_TRUE(Start());
  Pump();
  const int afterStart = shown_;
  const std::string subKey = GetText(906);
  // The stored 1 and the cleared box make a write on cancel visible, as it would turn the 1 into
  // 0. The result changes to cancel only now, after the start-up showing.
  WriteRegistryDword(kUserScope, subKey.c_str(), GetText(kTipShowAtStartValueText), 1);
  result_ = IDCANCEL;
  boxChecked_ = 0;
  EXPECT_EQ(TipOfTheDay(nullptr, 0), IDCANCEL);
  EXPECT_EQ(shown_, afterStart + 1);
  EXPECT_EQ(StoredFlag(), 1);
}

TEST_F(TipOfTheDayTest, EachShowingMovesOnByOneAndNeverNests) {
  ASSERT_TRUE(Start());
  Pump();
  // From 12 the outer showing moves to 13; a nested one that also moved would leave 14.
  CurrentTipState().number = 12;
  nested_ = true;
  TipOfTheDay(nullptr, 1);
  EXPECT_TRUE(shownUp_);
  EXPECT_EQ(nestedResult_, 0) << "a second showing while the dialog is up does nothing";
  EXPECT_EQ(CurrentTipState().number, 13);
  EXPECT_FALSE(CurrentTipState().up);
  EXPECT_EQ(CurrentTipState().direction, TipDirection::kForward);
}

TEST_F(TipOfTheDayTest, TheFirstShowingPicksATipInRange) {
  ASSERT_TRUE(Start());
  Pump();
  CurrentTipState() = TipState{};
  TipOfTheDay(nullptr, 1);
  EXPECT_GE(CurrentTipState().number, 1);
  // The stored number may stand one past the last tip, since ChooseTip wraps such a start to tip
  // 1.
  EXPECT_LE(CurrentTipState().number, kTipCount + 1);
}

TEST_F(TipOfTheDayTest, NextAndPreviousMoveTheTipAndItsDirection) {
  ASSERT_TRUE(Start());
  Pump();
  TipOfTheDayDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Create()) << dialog.LastError();
  // Set after Create, so the moves count from a known 5: one next gives 6, then two previous give
  // 4.
  CurrentTipState().number = 5;
  SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, 101, 0);
  EXPECT_EQ(CurrentTipState().number, 6);
  EXPECT_EQ(CurrentTipState().direction, TipDirection::kForward);
  SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, 102, 0);
  SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, 102, 0);
  EXPECT_EQ(CurrentTipState().number, 4);
  EXPECT_EQ(CurrentTipState().direction, TipDirection::kBackward);
  // The dialog was created directly and not run to its end, so the test itself takes back a help
  // context it pushed.
  if (dialog.helpContextPushed) PopHelpContext();
}

}  // namespace
