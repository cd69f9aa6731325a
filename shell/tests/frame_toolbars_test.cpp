// The frame's tool bars as the program makes them: shown at start, toggled from
// the Toolbars menu, and as the user left them at the next start.

#include "shell/tests/shell_fixture.h"

#include "platform/ui/window_messages.h"
#include "shell/frame_toolbars.h"
#include "toolbars/frame_bars.h"

#include <QMainWindow>

namespace {

using FrameToolbarsTest = ShellFixture;

TEST_F(FrameToolbarsTest, HiddenAndMovedBarsComeBackAsLeft) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  auto* standard = qobject_cast<CCrvToolBar*>(frame->Bar(360));
  auto* indicator = qobject_cast<CCrvToolBar*>(frame->Bar(200));
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(standard->isHidden());
  EXPECT_FALSE(indicator->isHidden());
  EXPECT_EQ(standard->GetName(), "Standard");

  frame->SendMessage(WM_COMMAND, 200, 0);
  EXPECT_TRUE(indicator->isHidden()) << "the Toolbars menu item hides the bar";
  frame->addToolBar(Qt::BottomToolBarArea, standard);
  Seams().saveBars(*frame);
  EXPECT_FALSE(standard->isHidden()) << "saving leaves the bars as they are";

  app_.reset();
  Pump();
  frame = Start();
  ASSERT_NE(frame, nullptr) << BoxTexts();
  standard = qobject_cast<CCrvToolBar*>(frame->Bar(360));
  indicator = qobject_cast<CCrvToolBar*>(frame->Bar(200));
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->isHidden());
  EXPECT_FALSE(standard->isHidden());
  EXPECT_EQ(frame->toolBarArea(standard), Qt::BottomToolBarArea);
  ASSERT_NE(FrameBarsOf(*frame), nullptr);
  EXPECT_TRUE(FrameBarsOf(*frame)->CustomBars().empty());
}

}  // namespace
