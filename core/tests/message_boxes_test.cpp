/*
 * Checks which message boxes the program asks for and what it makes of the answers, with the test
 * itself giving each answer. A test calls one of the box functions; the request reaches answer_,
 * whose return value stands for the button pressed, and is kept in boxes_ with its owner, caption,
 * text and style. Because answer_ runs while the box counts as open, a test can look at the frame
 * and at AlarmCheckEnabled in that moment, or open a second box inside the first. SetUp and
 * TearDown install and remove the window seams and globals this relies on.
 */
#include "core/alarm_check_gate.h"
#include "core/error_report.h"
#include "core/main_frame_seams.h"
#include "core/tests/text_files_fixture.h"
#include "core/tool_windows.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <memory>

namespace text_files_test {
namespace {

void MakeActive(QWidget* window) {
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  // Showing and activating leave events in the queue; they must be handled before
  // GetForegroundWindow is asked, or it could still name the earlier window.
  QApplication::processEvents();
}

class MessageBoxTest : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    OpenWith();
    frame_ = std::make_unique<QWidget>();
    frame_->resize(200, 100);
    // Both sources read the member at the time of the call, so a test can change
    // frame_tool_window_ after SetUp and the next box sees it.
    SetMainFrameWindowSource([this] { return HWND(frame_.get()); });
    SetFrameToolWindowSource([this] { return HWND(frame_tool_window_); });
    AlarmCheckEnabled = true;
  }

  void TearDown() override {
    // These globals and seams outlive the fixture. They are emptied before the widgets go, so that
    // no lambda holding this is left for a later test.
    PhoneDialer = ActivityTimer = CallerIdWindow = HWND();
    SetMainFrameWindowSource({});
    SetFrameToolWindowSource({});
    SetRecordUnlockSeam({});
    tool_.reset();
    frame_.reset();
    ProgramFolderTest::TearDown();
  }

  std::unique_ptr<QWidget> frame_;
  std::unique_ptr<QWidget> tool_;  // a modeless tool window, top-level, no owner
  QWidget* frame_tool_window_ = nullptr;
};

TEST_F(MessageBoxTest, QuestionsMapTheirButtons) {
  struct Case {
    const char* name;
    std::function<int()> ask;
    int answer;
    int result;
    UINT style;
  };
  // Style bits shared by the warning questions. A row's expected style adds its button set:
  // MB_DEFBUTTON2 | 0x10000 goes in, but only MB_DEFBUTTON2 comes out in the request.
  const UINT ask = MB_TASKMODAL | MB_ICONWARNING;
  const Case cases[] = {
      {"yes", [] { return AskYesNo(32800, 0); }, IDYES, 1, ask | MB_YESNO},
      {"no", [] { return AskYesNo(32800, 0); }, IDNO, 0, ask | MB_YESNO},
      {"yes/no ended otherwise", [] { return AskYesNo(32800, 0); }, IDCANCEL, -1, ask | MB_YESNO},
      {"escape on yes/no/cancel", [] { return AskYesNoCancel(32800, 0); }, IDCANCEL, -1,
       ask | MB_YESNOCANCEL},
      {"further style bits", [] { return AskYesNoCancel(32800, MB_DEFBUTTON2 | 0x10000u); }, IDNO, 0,
       ask | MB_YESNOCANCEL | MB_DEFBUTTON2},
      {"error question", [] { return AskYesNoError(32800, 0); }, IDYES, 1,
       MB_TASKMODAL | MB_ICONERROR | MB_YESNO},
      {"ok", [] { return static_cast<int>(AskOkCancel(32800, 0)); }, IDOK, 1, ask | MB_OKCANCEL},
      {"cancel", [] { return static_cast<int>(AskOkCancel(32800, 0)); }, IDCANCEL, 0, ask | MB_OKCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each row, so that the count of one below belongs to this question alone.
    boxes_.clear();
    answer_ = [&](const MessageBoxRequest&) { return c.answer; };
    EXPECT_EQ(c.ask(), c.result);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].style, c.style);
    EXPECT_EQ(boxes_[0].caption, "Question caption");
    EXPECT_EQ(boxes_[0].text, "alpha");
  }
}

TEST_F(MessageBoxTest, BoxesFormatTheirTexts) {
  struct Case {
    const char* name;
    std::function<void()> show;
    std::string caption;
    std::string text;
    UINT icon;
  };
  // 33001 is the format "file error %d: %s", so 5 and "x" give "file error 5: x". 32800 + 0x10000
  // is 98336, whose low 16 bits are 32800 again, hence "alpha". The two-text question joins its
  // texts with the format marks left as they are.
  const Case cases[] = {
      {"info", [] { ShowInfoMessage(33001, 5, "x"); }, "Info caption", "file error 5: x", MB_ICONINFORMATION},
      {"info text", [] { ShowInfoText("%d items", 3); }, "Info caption", "3 items", MB_ICONINFORMATION},
      {"error", [] { ShowErrorMessage(33001, 6, "y"); }, "Info caption", "file error 6: y", MB_ICONERROR},
      {"text number taken as 16 bits", [] { ShowInfoMessage(32800 + 0x10000); }, "Info caption", "alpha",
       MB_ICONINFORMATION},
      {"two texts, neither formatted", [] { AskYesNoTwoTexts(32800, 33001, 0); }, "Question caption",
       "alphafile error %d: %s", MB_ICONWARNING},
      {"cut to 499", [] { ShowInfoText("%s", std::string(1000, 'z')); }, "Info caption",
       std::string(499, 'z'), MB_ICONINFORMATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    c.show();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, c.caption);
    EXPECT_EQ(boxes_[0].text, c.text);
    EXPECT_EQ(boxes_[0].style & MB_ICONMASK, c.icon);
  }
}

TEST_F(MessageBoxTest, NestedBoxesHoldOffTheAlarmCheckUntilTheOuterCloses) {
  std::vector<bool> seen;
  // Only the outer box has the text "alpha", so the inner one opens no third box and the nesting
  // ends. The four values are: outer before the inner box, inner twice, outer after it. The last
  // one shows that closing the inner box does not turn the check on early.
  answer_ = [&](const MessageBoxRequest& request) {
    seen.push_back(AlarmCheckEnabled);
    if (request.text == "alpha") ShowErrorMessage(32802);
    seen.push_back(AlarmCheckEnabled);
    return IDOK;
  };
  ShowInfoMessage(32800);
  EXPECT_EQ(seen, (std::vector<bool>{false, false, false, false}));
  EXPECT_TRUE(AlarmCheckEnabled);
}

TEST_F(MessageBoxTest, ToolWindowDisablesTheFrameWhileABoxIsUp) {
  enum Tool { kNone, kDialer, kTimer, kCallerId, kFrameTool, kClosedDialer };
  struct Case {
    const char* name;
    Tool tool;
    bool frame_enabled_before;
    bool enabled_during;
    bool enabled_after;
  };
  const Case cases[] = {
      {"no tool window", kNone, true, true, true},
      {"phone dialer", kDialer, true, false, true},
      {"activity timer", kTimer, true, false, true},
      {"caller-ID window", kCallerId, true, false, true},
      {"the frame's tool window", kFrameTool, true, false, true},
      {"a dialer that was closed", kClosedDialer, true, true, true},
      {"frame disabled by someone else stays so", kDialer, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts with a fresh tool window and no global naming one, so a row cannot pass on
    // what the row before it left behind.
    tool_ = std::make_unique<QWidget>();
    PhoneDialer = ActivityTimer = CallerIdWindow = HWND();
    frame_tool_window_ = nullptr;
    switch (c.tool) {
      case kNone: break;
      case kDialer: PhoneDialer = tool_.get(); break;
      case kTimer: ActivityTimer = tool_.get(); break;
      case kCallerId: CallerIdWindow = tool_.get(); break;
      case kFrameTool: frame_tool_window_ = tool_.get(); break;
      case kClosedDialer:
        // The window is destroyed while PhoneDialer still refers to it; such a dialer must count
        // as no dialer, and the frame stays enabled.
        PhoneDialer = tool_.get();
        tool_.reset();
        break;
    }
    frame_->setEnabled(c.frame_enabled_before);
    MakeActive(frame_.get());
    // The owner check inside the answer means something only if the frame really is the foreground
    // window.
    ASSERT_EQ(GetForegroundWindow(), HWND(frame_.get()));
    bool enabled_during = true;
    answer_ = [&](const MessageBoxRequest& request) {
      // Read while the box is up; once ShowInfoMessage has returned, the frame is already in its
      // final state.
      enabled_during = frame_->isEnabled();
      EXPECT_EQ(request.owner, HWND(frame_.get()));
      return IDOK;
    };
    ShowInfoMessage(32800);
    EXPECT_EQ(enabled_during, c.enabled_during);
    EXPECT_EQ(frame_->isEnabled(), c.enabled_after);
  }
}

// Regression: a box opened inside another (a report raised while one is up) must
// not make the outer box forget to enable the frame again.
TEST_F(MessageBoxTest, NestedBoxWithAToolWindowEnablesTheFrameAgain) {
  tool_ = std::make_unique<QWidget>();
  PhoneDialer = tool_.get();
  MakeActive(frame_.get());
  answer_ = [&](const MessageBoxRequest& request) {
    if (request.text == "alpha") ShowErrorMessage(32802);
    // Runs twice: in the inner box, and in the outer one after the inner has closed. The second
    // run fails if the inner box enables the frame too soon.
    EXPECT_FALSE(frame_->isEnabled());
    return IDOK;
  };
  ShowInfoMessage(32800);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(frame_->isEnabled());
}

TEST_F(MessageBoxTest, OwnerIsTheFramesOwnWindowButNeverAToolWindow) {
  auto dialog = std::make_unique<QDialog>(frame_.get());
  tool_ = std::make_unique<QWidget>();
  PhoneDialer = tool_.get();
  frame_->show();
  struct Case {
    const char* name;
    QWidget* foreground;
    QWidget* owner;
  };
  // The dialer is in front in the last row, yet the frame must own the box. The dialog in the
  // second row has frame_ as its parent and is accepted as owner itself.
  const Case cases[] = {
      {"the frame", frame_.get(), frame_.get()},
      {"a dialog the frame owns", dialog.get(), dialog.get()},
      {"the phone dialer", tool_.get(), frame_.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeActive(c.foreground);
    ASSERT_EQ(GetForegroundWindow(), HWND(c.foreground));
    boxes_.clear();
    ShowInfoMessage(32800);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, HWND(c.owner));
  }
  // The dialog is also a child of frame_, which deletes its children. It has to be gone before
  // TearDown destroys the frame, or it would be deleted twice.
  dialog.reset();
}

TEST_F(MessageBoxTest, ShowMessageAndUnlock) {
  std::vector<int> unlocked;
  SetRecordUnlockSeam([&](int file) { unlocked.push_back(file); });
  // With -1 there is no record to unlock: the box is shown but the seam is not called. With 5 the
  // seam gets exactly that number.
  ShowMessageAndUnlock(32800, -1);
  EXPECT_TRUE(unlocked.empty());
  ShowMessageAndUnlock(32800, 5);
  EXPECT_EQ(unlocked, std::vector<int>{5});
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "alpha");
}

TEST_F(MessageBoxTest, DialogCreateFailureIsSystemModalWithoutOwner) {
  // An active frame is at hand as a possible owner, so the empty owner below is the function's own
  // choice.
  MakeActive(frame_.get());
  ReportDialogCreateFailure();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(boxes_[0].owner);
  EXPECT_EQ(boxes_[0].caption, "dialog caption");
  EXPECT_EQ(boxes_[0].text, "dialog failed");
  EXPECT_EQ(boxes_[0].style, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

}  // namespace
}  // namespace text_files_test
