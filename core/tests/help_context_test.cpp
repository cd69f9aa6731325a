/*
 * Checks the stack of help contexts, the F1 command that sends the top one to a target window, and
 * the set-up of help for the mail dialogs. The target, the stack and the mail seam are shared by
 * the whole process, so the fixture sets the target before each test, which also empties the
 * stack, and clears target and seam afterwards. The F1 command travels through the event queue and
 * has to be delivered before it can be checked.
 */
#include "core/help_context.h"

#include "core/file_paths.h"
#include "platform/ui/window_messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <utility>
#include <vector>

namespace {

// A help target that records the commands it is sent.
class HelpTarget : public QWidget, public MessageHandler {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.emplace_back(wParam, lParam);
    return DefWindowProc(HWND(this), message, wParam, lParam);
  }
  std::vector<std::pair<WPARAM, LPARAM>> commands;
};

class HelpContextTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHelpTarget(HWND(&target_), kHelpCommand); }
  // The target is cleared while target_ still exists, so no later command can go to a destroyed
  // window.
  void TearDown() override {
    SetHelpTarget(HWND(), 0);
    SetMailHelpSeam({});
    SetProgramFolder(nullptr);
  }
  // Runs the F1 command and lets the queued message arrive.
  LPARAM PressF1() {
    target_.commands.clear();
    PostHelpCommand();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(target_.commands.size(), 1u);
    // Keeps a missing command from indexing an empty vector. No context can be -1, since contexts
    // are unsigned 16-bit numbers.
    if (target_.commands.empty()) return -1;
    EXPECT_EQ(target_.commands[0].first, WPARAM{kHelpCommand});
    return target_.commands[0].second;
  }

  static constexpr std::uint16_t kHelpCommand = 57670;
  HelpTarget target_;
};

// The push after the 24th is refused and leaves the top at 1000 + 24 = 1024. An empty stack
// refuses a pop and reports context 0.
TEST_F(HelpContextTest, TheStackHoldsTwentyFourContexts) {
  for (std::uint16_t i = 1; i <= 24; ++i) ASSERT_EQ(PushHelpContext(1000 + i), 0);
  EXPECT_EQ(PushHelpContext(2000), -1);
  EXPECT_EQ(TopHelpContext(), 1024);
  for (int i = 0; i < 24; ++i) ASSERT_EQ(PopHelpContext(), 0);
  EXPECT_EQ(PopHelpContext(), -1);
  EXPECT_EQ(TopHelpContext(), 0);
}

TEST_F(HelpContextTest, F1AsksTheTargetForTheContextOnTop) {
  EXPECT_EQ(PressF1(), 0);  // empty stack
  PushHelpContext(51329);
  PushHelpContext(51336);
  EXPECT_EQ(PressF1(), 51336);
  PopHelpContext();
  EXPECT_EQ(PressF1(), 51329);
  // Setting the target again empties the stack.
  SetHelpTarget(HWND(&target_), kHelpCommand);
  EXPECT_EQ(PressF1(), 0);
}

TEST_F(HelpContextTest, MailHelpGetsTheHelpFileAndTheSixDialogContexts) {
  EXPECT_EQ(InitMailHelp(HWND(&target_)), 0);  // no mail layer: nothing happens

  std::vector<std::string> files;
  std::vector<std::pair<int, std::uint16_t>> contexts;
  SetMailHelpSeam({[&](HWND window, const std::string& file) {
                     EXPECT_EQ(window, HWND(&target_));
                     files.push_back(file);
                   },
                   [&](int dialog, std::uint16_t context) { contexts.emplace_back(dialog, context); }});
  // Given without a closing slash, which the help file's path must still contain.
  SetProgramFolder("/opt/corvantix");
  EXPECT_EQ(InitMailHelp(HWND(&target_)), 0);
  EXPECT_EQ(files, std::vector<std::string>{"/opt/corvantix/CRVWIN.HLP"});
  const std::vector<std::pair<int, std::uint16_t>> expected = {
      {0, 51387}, {1, 51392}, {2, 51393}, {3, 51391}, {4, 51394}, {5, 51388}};
  EXPECT_EQ(contexts, expected);
}

}  // namespace
