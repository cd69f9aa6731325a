// The folder's system defaults: the database number's rule, who makes the
// Category field, and what OK writes into the SYSTEM record.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "data/field_definitions.h"
#include "data/new_folder.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_messages.h"
#include "preferences/system_defaults.h"
#include "preferences/tests/preferences_fixture.h"

namespace {

// Spaces around the digits are accepted, but a sign, a trailing letter or empty text is not. The
// upper limit is 4294967295, so 4294967296 is refused, as is a number far too long for any integer
// type. The reserved number is refused although its neighbour 4294967290 and the maximum both
// pass.
TEST(DatabaseNumber, IsAPositive32BitNumberButTheReservedOne) {
  struct Case {
    const char* text;
    bool accepted;
    unsigned long number;
  };
  const Case cases[] = {
      {"1", true, 1},
      {" 4711 ", true, 4711},
      {"4294967295", true, 4294967295ul},
      {"4294967290", true, 4294967290ul},
      {"4294967291", false, 0},  // the record manager's own
      {"4294967296", false, 0},
      {"0", false, 0},
      {"", false, 0},
      {"-5", false, 0},
      {"12a", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    unsigned long number = 0;
    EXPECT_EQ(ParseDatabaseNumber(c.text, &number), c.accepted);
    if (c.accepted) EXPECT_EQ(number, c.number);
  }
}

class SystemDefaults : public preferences_test::PreferencesTest {
 protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    // Both tests below read records through the main file table, so the data files have to exist
    // before a screen opens.
    ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
  }

  // Runs the screen; `answer` acts on it once it is shown and ends it.
  static int Run(std::function<void(HWND)> answer) {
    // Queued before the modal call below, which returns only when the screen ends. The answer
    // therefore has to close the screen on every path, and its captures by reference stay valid
    // because Run does not return earlier.
    QTimer::singleShot(0, [answer] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      ShowActive(dialog);
      answer(HWND(dialog));
    });
    return RunSystemDefaultsDialog(HWND());
  }
  static QAbstractButton* Button(HWND dialog, int id) {
    return qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
  }
};

TEST_F(SystemDefaults, OnlyTheAdministratorMakesTheCategoryField) {
  LogIn("ANN");
  // Called without the screen, so this shows that the refusal does not depend on a disabled
  // button.
  EXPECT_EQ(CreateCategoryField(), 0) << "refused in the operation itself";
  // Starts as true so that the check after the run passes only if the answer really ran and found
  // the button disabled.
  bool offered = true;
  EXPECT_EQ(Run([&](HWND dialog) {
              offered = IsWindowEnabled(GetDlgItem(dialog, 107));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
              Button(dialog, IDCANCEL)->click();
            }),
            IDCANCEL);
  EXPECT_FALSE(offered);
  EXPECT_NE(DefinitionExists(kCategoryFieldNumber), 1);

  LogIn("MASTER");
  EXPECT_EQ(Run([&](HWND dialog) {
              Button(dialog, 107)->click();  // the question is answered OK
              // The field is made at the click and not at OK, so from here the screen can only be
              // left with OK.
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 107))) << "made once";
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL))) << "nothing to take back";
              Button(dialog, IDOK)->click();
            }),
            IDOK);
  EXPECT_EQ(DefinitionExists(kCategoryFieldNumber), 1);
}

TEST_F(SystemDefaults, OkWritesTheAdministratorsChangesAndKeepsUnchangedWords) {
  // A stored word the boxes have no state for stays unless its box is changed.
  {
    UserFileRecord system;
    // The record is read with a lock, changed, written back and then unlocked, so that the screens
    // opened below do not meet a lock left by this setup.
    ASSERT_EQ(GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kLockWait, &system), 0);
    system.system.transferWord = 7;
    // Starts at 0 so that the click on the logging box is a real change, which the one accepted
    // case must store as 1.
    system.system.changeLogging = 0;
    uint32_t length = kUserFileRecordSize;
    char key[64] = {};
    ASSERT_EQ(UpdateRecord(kUsersFile, &system, &length, key, 0, MainFileTable()), 0);
    UnlockAllRecords(kUsersFile, MainFileTable());
  }
  struct Case {
    const char* user;
    const char* number;
    int result;
  };
  // The case that writes comes last, so both refused cases run against the record as set up. The
  // -1 is only a mark for "the screen stays open"; Run itself then gives IDCANCEL, because the
  // answer has to cancel the screen.
  const Case cases[] = {{"ANN", "1234", IDCANCEL}, {"MASTER", "4294967291", -1}, {"MASTER", "1234", IDOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.number);
    LogIn(c.user);
    const UserFileRecord before = StoredUser("MASTER");
    UserFileRecord systemBefore;
    ASSERT_EQ(GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kNoLock, &systemBefore), 0);
    bool stayed = false;
    const int result = Run([&](HWND dialog) {
      qobject_cast<QLineEdit*>(GetDlgItem(dialog, 103).widget())->setText(c.number);
      Button(dialog, 106)->click();  // change logging on; the question is answered OK
      // ANN's OK button is disabled, so her case falls through to the cancel below.
      if (IsWindowEnabled(GetDlgItem(dialog, IDOK))) Button(dialog, IDOK)->click();
      // An accepted OK has already closed the screen, so it is no longer the active modal widget.
      // Cancel is clicked only if it is still there.
      stayed = dialog == HWND(QApplication::activeModalWidget());
      if (stayed) Button(dialog, IDCANCEL)->click();
    });
    // Read again from the file, so the checks see what was stored and not what the screen showed.
    UserFileRecord system;
    ASSERT_EQ(GetUserFileRecord(kUsersFile, "SYSTEM", kSystemRecordKind, kNoLock, &system), 0);
    if (c.result == -1) {
      EXPECT_TRUE(stayed) << "a reserved number keeps the screen";
      EXPECT_EQ(result, IDCANCEL);
    } else {
      EXPECT_EQ(result, c.result);
    }
    if (c.result == IDOK) {
      EXPECT_EQ(static_cast<uint32_t>(system.system.databaseNumber), 1234u);
      EXPECT_EQ(system.system.changeLogging, 1);
    } else {
      EXPECT_EQ(system.system.databaseNumber, systemBefore.system.databaseNumber);
      EXPECT_EQ(system.system.changeLogging, systemBefore.system.changeLogging);
    }
    // Holds in each case, also after the accepted OK: saving the number and the logging box must
    // not turn the 7 into a state the transfer box knows.
    EXPECT_EQ(system.system.transferWord, 7) << "its box was not changed";
  }
}

}  // namespace
