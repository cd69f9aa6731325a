/*
 * Checks the modal folder password prompt, both called directly and through the hook the data
 * layer uses. The call blocks until the prompt closes, so each test first queues its answer with
 * AnswerWith and then asks. The queued step also notes the three texts shown, for checking
 * afterwards.
 */
#include "core/fields/field_seams.h"
#include "core/fields/folder_password.h"
#include "core/fields/tests/fields_fixture.h"
#include "core/fields/tests/widget_support.h"
#include "data/data_seams.h"
#include "platform/ui/window_messages.h"

#include <cstring>

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

class FolderPasswordTest : public FieldsTest {
 protected:
  // Types into the prompt once it runs, then presses the key.
  void AnswerWith(const QString& typed, int key) {
    // The timer fires inside the prompt's own event loop, after AnswerWith has returned; the typed
    // text is therefore captured by copy.
    QTimer::singleShot(0, [this, typed, key] {
      QWidget* prompt = QApplication::activeModalWidget();
      ASSERT_NE(prompt, nullptr);
      shownTexts.clear();
      // Read while the prompt is up, since its labels cannot be relied on once the call returns.
      for (int id : {104, 105, 106}) shownTexts.push_back(GetDlgItemText(HWND(prompt), id));
      qobject_cast<QLineEdit*>(GetDlgItem(HWND(prompt), 102).widget())->setText(typed);
      Press(key, Qt::NoModifier, {}, prompt);
    });
  }
  std::vector<std::string> shownTexts;
};

TEST_F(FolderPasswordTest, CancelGivesZeroAndAnEmptyBuffer) {
  char password[kFolderPasswordSize];
  // Filled with x and no terminator, so the empty string afterwards must have been written by the
  // call.
  std::memset(password, 'x', sizeof password);
  AnswerWith("secret", Qt::Key_Escape);
  EXPECT_EQ(AskFolderPasswordDialog(HWND(), password, sizeof password, -1, -1, -1), 0);
  EXPECT_STREQ(password, "");
}

TEST_F(FolderPasswordTest, OkGivesTheTypedPasswordAndTheTextsAsked) {
  char password[kFolderPasswordSize];
  AnswerWith("secret", Qt::Key_Return);
  EXPECT_EQ(AskFolderPasswordDialog(HWND(), password, sizeof password, 208, -1, 5943), 1);
  EXPECT_STREQ(password, "secret");
  ASSERT_EQ(shownTexts.size(), 3u);
  // The stored text is shown raw: its %s places are not filled in.
  EXPECT_EQ(shownTexts[0], "Enter a value from %s to %s.");
  EXPECT_EQ(shownTexts[1], "Type the password of the user MASTER of the folder.") << "-1 keeps the template's text";
  EXPECT_EQ(shownTexts[2], GetText(5943));
}

TEST_F(FolderPasswordTest, TheDataLayerAsksThroughTheInstalledSeam) {
  InstallFieldSeams();
  char password[kFolderPasswordSize];
  AnswerWith("abcdefghijklmnop", Qt::Key_Return);
  EXPECT_EQ(AskFolderPassword(nullptr, password, -1, -1, -1), 1);
  EXPECT_STREQ(password, "abcdefghijkl") << "twelve characters at most";
}

}  // namespace
