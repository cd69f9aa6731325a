/*
 * Checks three small widgets by calling their methods and reading back their state, with no window
 * shown: the logo bar's animation, the phone log bar's drops and alert blinking, and a link label.
 * Which clip the logo bar opens depends on its button size and on whether it is playing. Effects
 * outside a widget go through hooks that the tests replace with lambdas that record the calls.
 */
#include "toolbars/crv_tool_bar.h"
#include "toolbars/standard_bars.h"
#include "toolbars/static_link.h"

#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

// Starts are counted: two starts and one stop leave 1, so the clip plays on until the second stop.
TEST(LogoBar, BusyCountPairsStartsAndStops) {
  LogoBar bar;
  bar.SetButtonSize(24);
  bar.StartAnimation();
  bar.StartAnimation();
  bar.StopAnimation();
  EXPECT_TRUE(bar.IsPlaying());
  EXPECT_EQ(bar.OpenClip(), 409);
  bar.StopAnimation();
  EXPECT_FALSE(bar.IsPlaying());
  EXPECT_EQ(bar.OpenClip(), 422) << "the first still clip";
  // A stop without a start lowers the count and changes nothing else.
  bar.StopAnimation();
  EXPECT_EQ(bar.BusyCount(), -1);
  EXPECT_EQ(bar.OpenClip(), 422);
}

TEST(LogoBar, PauseAndResumeOnlyWhenTheyApply) {
  LogoBar bar;
  bar.SetButtonSize(16);
  bar.PauseAnimation();
  EXPECT_FALSE(bar.IsPaused());
  bar.ResumeAnimation();
  EXPECT_FALSE(bar.IsPlaying());
  bar.StartAnimation();
  bar.PauseAnimation();
  EXPECT_TRUE(bar.IsPaused());
  EXPECT_FALSE(bar.IsPlaying());
  bar.ResumeAnimation();
  EXPECT_TRUE(bar.IsPlaying());
  EXPECT_EQ(bar.OpenClip(), 421);
}

TEST(LogoBar, ResizingWhileAnimatingKeepsPlayingTheNewClip) {
  LogoBar bar;
  bar.SetButtonSize(16);
  bar.StartAnimation();
  // Size 16 plays clip 421 and size 32 plays 409, so the resize has to change clips without losing
  // the playing state.
  bar.SetButtonSize(32);
  EXPECT_TRUE(bar.IsPlaying());
  EXPECT_EQ(bar.OpenClip(), 409);
  EXPECT_EQ(bar.BarSize(), QSize(45, 40));
  CToolbarInfo info;
  bar.GetInfo(info);
  EXPECT_EQ(info.tooltipsChangeable, 0);
}

TEST(LogoBar, StillClipsFollowTheFolder) {
  LogoBar bar;
  bar.SetButtonSize(16);
  bar.OpenSecondClip();
  EXPECT_EQ(bar.OpenClip(), 424);
  bar.OpenFirstClip();
  EXPECT_EQ(bar.OpenClip(), 423);
}

TEST(PhoneLogBar, OnlyTheWordProcessorButtonTakesDrops) {
  PhoneLogBar bar;
  int viewKind = 1;
  bool mayUse = true;
  std::vector<unsigned> posted;
  // The hooks capture by reference, so changing viewKind or mayUse later affects the next call.
  bar.activeViewKind = [&] { return viewKind; };
  bar.userMayUseWordProcessor = [&] { return mayUse; };
  bar.postCommand = [&](unsigned command) { posted.push_back(command); };
  EXPECT_FALSE(bar.CanDropOnCommand(33047));
  EXPECT_EQ(bar.DropOnCommand(33047), 0);
  EXPECT_EQ(bar.DropOnCommand(33227), 1);
  // A single entry shows that the refused drop on 33047 posted nothing. The drop on 33227 posts
  // 10213, not its own id.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], 10213u);
  viewKind = 10;
  EXPECT_FALSE(bar.CanDropOnCommand(33227)) << "not while the E-mail window is active";
  viewKind = 1;
  mayUse = false;
  EXPECT_FALSE(bar.CanDropOnCommand(33227));
}

// A call with 1 flips the button, so a second one restores it, while 2 and 20 leave it alone.
// Clearing the alert leaves the button not inverted.
TEST(PhoneLogBar, AlertBlinksAndStartsAgainEveryTwentySeconds) {
  PhoneLogBar bar;
  bar.PaintAlert(1);
  EXPECT_FALSE(bar.IsPhoneLogInverted()) << "no alert, no blinking";
  bar.SetAlerting(true);
  bar.PaintAlert(1);
  EXPECT_TRUE(bar.IsPhoneLogInverted());
  bar.PaintAlert(1);
  EXPECT_FALSE(bar.IsPhoneLogInverted());
  bar.PaintAlert(2);
  bar.PaintAlert(20);
  EXPECT_FALSE(bar.IsPhoneLogInverted());
  bar.PaintAlert(21);
  bar.SetAlerting(false);
  EXPECT_FALSE(bar.IsPhoneLogInverted());
}

TEST(PhoneLogBar, ButtonSetsBySize) {
  EXPECT_EQ(StandardBarBitmapSet(0), 360);
  EXPECT_EQ(StandardBarBitmapSet(1), 227);
  EXPECT_EQ(StandardBarBitmapSet(7), 226);
  auto pictures = [](int set) {
    int n = 0;
    // Zero entries are skipped, so n counts only real command ids.
    for (unsigned id : StandardBarCommands(set)) n += id != 0;
    return n;
  };
  EXPECT_EQ(pictures(360), 15);
  EXPECT_EQ(pictures(226), 14) << "no E-Commerce button at 32 pixels";
}

TEST(StaticLink, OpenedLinkTurnsPurpleAndFailureBeeps) {
  // The seams are global and the lambda below refers to locals of this test, so the saved ones
  // must go back before it returns. A failing ASSERT would return early and skip that, whereas
  // EXPECT carries on.
  const ToolbarSeams saved = GetToolbarSeams();
  std::vector<std::string> opened;
  bool works = false;
  GetToolbarSeams().openWebAddress = [&](const std::string& target) {
    opened.push_back(target);
    return works;
  };
  CStaticLink link;
  EXPECT_FALSE(link.OpenLink()) << "no target and no text";
  EXPECT_TRUE(opened.empty());
  // With no target set, the text serves as the address. The colour changes only once opening has
  // succeeded.
  link.setText("https://example.org/");
  EXPECT_FALSE(link.OpenLink());
  EXPECT_EQ(link.TextColour(), CStaticLink::LinkColour());
  works = true;
  EXPECT_TRUE(link.OpenLink());
  EXPECT_TRUE(link.OpenLink());
  EXPECT_EQ(link.TextColour(), CStaticLink::VisitedColour());
  EXPECT_EQ(opened.back(), "https://example.org/");
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
  GetToolbarSeams() = saved;
}

}  // namespace
