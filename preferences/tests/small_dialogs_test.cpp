// The run-program screen: what it starts, what an empty or failing command line
// gives, and the message that names a program that did not start.

#include "preferences/small_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/programs.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_messages.h"
#include "preferences/tests/preferences_fixture.h"

namespace {

using preferences_test::PreferencesTest;

// Puts a recorder in place of the program starter, so no case launches a real program. Each start
// is kept as the program and its arguments joined by a bar: "calc -x" is recorded as "calc|-x",
// which also shows where the command line was split.
class SmallDialogsTest : public PreferencesTest {
 protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    previousStarter_ = SetProgramStarter([this](const QString& program, const QStringList& arguments) {
      started_.push_back((QStringList{program} + arguments).join('|').toStdString());
      return startResult_;
    });
  }
  void TearDown() override {
    // The installed lambda holds a pointer to this fixture, so the earlier starter has to be back
    // before the fixture goes away.
    SetProgramStarter(previousStarter_);
    PreferencesTest::TearDown();
  }
  // Types `commandLine` into the screen once it is shown and ends it with `button`.
  static void AnswerScreen(const char* commandLine, int button) {
    // The screen blocks its caller while it is open, so the answer is queued first and runs from
    // the screen's own event loop. Call this before RunProgramDialog.
    QTimer::singleShot(0, [commandLine, button] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      ShowActive(dialog);
      auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(HWND(dialog), 102).widget());
      ASSERT_NE(edit, nullptr);
      edit->setText(QString::fromLatin1(commandLine));
      auto* end = qobject_cast<QAbstractButton*>(GetDlgItem(HWND(dialog), button).widget());
      ASSERT_NE(end, nullptr);
      end->click();
    });
  }

  std::vector<std::string> started_;
  // What the recorder reports for the next start; a start that is to fail is still recorded.
  StartResult startResult_ = StartResult::Started;

 private:
  ProgramStarter previousStarter_;
};

TEST_F(SmallDialogsTest, RunProgramStartsWhatItIsGivenOrAskedFor) {
  struct Case {
    const char* what;
    const char* given;  // null: asked on the screen
    const char* typed;
    int button;
    StartResult start;
    int result;
    std::vector<std::string> started;
    std::size_t messages;
  };
  // An empty command line starts nothing either way, but the result tells the ways apart: 1 when
  // it was given, IDOK when it was left empty on the screen.
  const Case cases[] = {
      {"given command line", "notepad \"my file.txt\"", "", IDOK, StartResult::Started, kProgramStarted,
       {"notepad|my file.txt"}, 0},
      {"given empty command line", "", "", IDOK, StartResult::Started, 1, {}, 0},
      {"typed command line", nullptr, "calc -x", IDOK, StartResult::Started, kProgramStarted, {"calc|-x"}, 0},
      {"empty after OK", nullptr, "", IDOK, StartResult::Started, IDOK, {}, 0},
      {"cancelled", nullptr, "calc", IDCANCEL, StartResult::Started, 0, {}, 0},
      {"failing start", nullptr, "nothing-here", IDOK, StartResult::Failed, kProgramNotStarted, {"nothing-here"}, 1},
  };
  for (const Case& c : cases) {
    started_.clear();
    boxes_.clear();
    startResult_ = c.start;
    // Queued only when a screen will open; otherwise the timer would stay pending and fire in a
    // later case's screen.
    if (!c.given) AnswerScreen(c.typed, c.button);
    EXPECT_EQ(RunProgramDialog(HWND(), c.given), c.result) << c.what;
    EXPECT_EQ(started_, c.started) << c.what;
    // Stops the test on a wrong count, because the next line reads the first box.
    ASSERT_EQ(boxes_.size(), c.messages) << c.what;
    if (c.messages) EXPECT_NE(boxes_[0].text.find("nothing-here"), std::string::npos) << c.what;
  }
}

}  // namespace
