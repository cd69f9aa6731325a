/*
 * Checks that F1 sends the current help context to a help target, from a managed dialog and from a
 * screen. The target is a bare widget whose window procedure collects the contexts it is sent. The
 * screen test also opens the calendar with Insert.
 */
#include "core/fields/calendar_dropdown.h"
#include "core/fields/field_sampler.h"
#include "core/fields/tests/plain_sampler_fixture.h"
#include "core/help_context.h"

#include <memory>

namespace {

inline constexpr std::uint16_t kHelpCommand = 10029;

// F1 asks the help target for the context on top; Ctrl+F1 and Shift+F1 do not.
class HelpKeyTest : public PlainSamplerTest {
 protected:
  void SetUp() override {
    PlainSamplerTest::SetUp();
    target = std::make_unique<QWidget>();
    SubclassWindow(HWND(target.get()), [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // The command is in the low word of wParam and the context in lParam.
      if (m == WM_COMMAND && LOWORD(w) == kHelpCommand) contexts.push_back(static_cast<int>(l));
      return 0;
    });
    SetHelpTarget(HWND(target.get()), kHelpCommand);
    PushHelpContext(4242);
  }
  void TearDown() override {
    // The target is withdrawn before its widget is destroyed, so no help request can reach a dead
    // window.
    SetHelpTarget(HWND(), 0);
    target.reset();
    PlainSamplerTest::TearDown();
  }
  std::unique_ptr<QWidget> target;
  std::vector<int> contexts;
};

TEST_F(HelpKeyTest, F1InAManagedDialogPostsTheHelpCommand) {
  Focus(101);
  // The modified keys come first, while the list is still empty; afterwards a single entry proves
  // that plain F1 alone was sent.
  Press(Qt::Key_F1, Qt::ControlModifier);
  Press(Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_TRUE(contexts.empty());
  Press(Qt::Key_F1);
  EXPECT_EQ(contexts, std::vector<int>{4242});
}

TEST_F(HelpKeyTest, ScreenKeysGiveHelpAndDropTheCalendarDown) {
  // The screen is given the address of these values, so they are declared before it and live until
  // it has ended.
  ScreenSamplerValues values;
  const PVSCREEN screen = LoadScreenFieldSampler(HWND(), &values);
  const HWND window = PvShowModeless(screen);
  ASSERT_TRUE(ShowActive(window.widget()));
  PvGetFieldWindow(screen, 103).widget()->setFocus();
  RunQueue();
  Press(Qt::Key_F1);
  EXPECT_EQ(contexts, std::vector<int>{4242});
  Press(Qt::Key_Insert);
  EXPECT_TRUE(IsInCalendarDropDown(PvGetFieldWindow(screen, 103), GetCalendarWindow()));
  CloseCalendarDropDown();
  PvEndScreen(screen, IDCANCEL);
  RunQueue();
}

}  // namespace
