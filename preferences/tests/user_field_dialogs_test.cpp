// The definitions dialog and the new-field dialog driven offscreen: what a new
// field is stored as, and a delete that asks once and takes the values along.

#include "preferences/user_field_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "addressbook/windows/field_value_editors.h"
#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/new_folder.h"
#include "data/record_calls.h"
#include "framework/framework_seams.h"
#include "platform/codepage/cp1252.h"
#include "platform/ui/tests/test_support.h"
#include "platform/ui/window_messages.h"
#include "preferences/tests/preferences_fixture.h"
#include "preferences/user_field_store.h"

namespace {

using preferences_test::PreferencesTest;

// Drives modal dialogs offscreen against real data files. A test queues its steps with WhenShown
// and then makes the call that opens the dialog; the steps run inside that dialog's own event
// loop, work on controls by number and close it, so the call returns and the test can check.
// Set-up creates and opens the definition and field value files and grants full rights, and
// tear-down undoes this in reverse. Results are read back from the files, from the call's return
// value and from the message boxes collected in boxes_.
class UserFieldDialogsTest : public PreferencesTest {
 protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
    ASSERT_EQ(OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0), 0);
    ASSERT_EQ(OpenDataFile(kFieldValueFile, 0, "", 0, MainFileTable(), 0), 0);
    // Full rights are the default for whatever word is asked. A test that narrows them replaces
    // this function after set-up.
    GetFrameworkSeams().rightsWord = [](int) { return 0xFFFFu; };
  }
  void TearDown() override {
    // The seam is shared by the whole program, so a narrowed rights function must not reach the
    // next test.
    GetFrameworkSeams().rightsWord = nullptr;
    CloseDataFile(kFieldValueFile, MainFileTable());
    CloseDataFile(kDefinitionFile, MainFileTable());
    PreferencesTest::TearDown();
  }

  // Runs `drive` on the next modal dialog once it is shown.
  static void WhenShown(std::function<void(HWND)> drive) {
    // The timer fires once an event loop runs, which is the dialog's own, so this must be called
    // before the call that opens the dialog. `drive` is copied into the timer; what it captures by
    // reference must live until the dialog has closed.
    QTimer::singleShot(0, [drive] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      ShowActive(dialog);
      drive(HWND(dialog));
    });
  }
  static void Click(HWND dialog, int id) {
    // A failed ASSERT leaves this helper but not its caller, so the steps after it still run.
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(dialog, id).widget());
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  static void SetText(HWND dialog, int id, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(dialog, id).widget());
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromLatin1(text));
  }
  // Presses `button` of the values editor (104 Add, 105 Edit) and gives the value
  // screen that comes `text`.
  static void EnterValue(HWND editor, int button, const char* text) {
    // Queued before the click, since the click may run the value screen's loop before it returns.
    WhenShown([text](HWND value) {
      SetText(value, 102, text);
      Click(value, IDOK);
    });
    Click(editor, button);
    RunQueue(2);
  }
  static bool Defined(uint16_t number) {
    char name[32];
    // Sub-number 0 is the field itself; higher ones are its table values.
    return ReadDefinitionName(number, 0, name) == 0;
  }
};

TEST_F(UserFieldDialogsTest, NewFieldIsStoredAsChosenWithinTheStoredLimits) {
  struct Case {
    const char* what;
    int typeChoice;  // 107 Table, 108 Date, 109 Text, 110 Numeric
    const char* length;
    const char* decimals;
    // The high byte is the type and the low byte its limit: text of 200 is cut to 119 and gives
    // 0x0377, 12 decimals are cut to 10 and give 0x020A, and a table stores 0.
    uint16_t format;
  };
  const Case cases[] = {
      {"table", 107, "29", "0", 0x0000},
      {"text of 200 characters", 109, "200", "0", 0x0300 | 119},
      {"numeric with 12 decimals", 110, "29", "12", 0x0200 | 10},
  };
  for (const Case& c : cases) {
    DefinitionRecord definition;
    InitDefinitionRecord(&definition);
    // Starts as true so that the check below fails if the dialog's steps are not run.
    bool opportunityOffered = true;
    WhenShown([&](HWND dialog) {
      opportunityOffered = IsWindowEnabled(GetDlgItem(dialog, 105));
      SetText(dialog, 102, "Field");
      Click(dialog, c.typeChoice);
      // Length and decimals are filled in for every type, which shows that a table keeps nothing
      // of its length 29.
      SetText(dialog, 119, c.length);
      SetText(dialog, 121, c.decimals);
      Click(dialog, 113);  // individuals off
      Click(dialog, IDOK);
    });
    ASSERT_TRUE(RunNewUserFieldDialog(HWND(), kNewFieldFromEntry, &definition)) << c.what;
    EXPECT_FALSE(opportunityOffered) << c.what << ": an entry's new field is no opportunity field";
    EXPECT_STREQ(definition.name, "Field") << c.what;
    EXPECT_EQ(definition.valueFormat, c.format) << c.what;
    // All uses together are 7; switching individuals off takes away the 2 and leaves 5.
    EXPECT_EQ(definition.appliesTo, 1 | 4) << c.what;
  }
}

TEST_F(UserFieldDialogsTest, DeletingAFieldAsksOnceAndTakesItsValues) {
  DefinitionRecord region;
  InitDefinitionRecord(&region);
  CopyTextField(region.name, sizeof region.name, "Region");
  ASSERT_EQ(InsertNewFieldDefinition(&region), 0);
  ASSERT_NE(AddTableValueRecord(region.fieldNumber, "North"), 0);
  FieldValueRecord value;
  InitFieldValueRecord(kClearFieldValueOnly, &value);
  CopyTextField(value.entry.IDentification, sizeof value.entry.IDentification, "ACME");
  value.fieldNumber = region.fieldNumber;
  // 2 is the number the first table value gets from AddTableValueRecord, so ACME has chosen North.
  value.subNumber = 2;
  char key[256] = {};
  uint32_t length = sizeof value;
  ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, MainFileTable()), 0);

  std::string listed;
  WhenShown([&](HWND dialog) {
    const LRESULT count = SendDlgItemMessage(dialog, 102, LB_GETCOUNT);
    // The built-in e-mail and web page fields come first.
    SendDlgItemMessage(dialog, 102, LB_SETCURSEL, count - 1);
    // LB_SETCURSEL sends no notification, so the dialog learns of the selection only through this
    // message.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(102, LBN_SELCHANGE), 0);
    listed = std::to_string(count);
    Click(dialog, 105);
    RunQueue(2);
    Click(dialog, IDOK);
  });
  // Boxes from the set-up must not count towards the one question expected.
  boxes_.clear();
  EXPECT_EQ(RunUserFieldDefinitions(HWND()), 1);
  EXPECT_EQ(listed, "3");
  EXPECT_EQ(boxes_.size(), 1u) << "one question for the field and its values";
  EXPECT_FALSE(Defined(region.fieldNumber));
  length = sizeof value;
  std::memset(key, 0, sizeof key);
  // The key is built while `value` still holds ACME, because the read below overwrites it. The
  // bytes after the field number stay zero, so the search begins at the lowest sub-number of this
  // field.
  std::memcpy(key, &value.entry, sizeof value.entry);
  std::memcpy(key + sizeof value.entry, &region.fieldNumber, 2);
  // A greater-or-equal read may land on a later field's value, so success alone does not prove
  // that one is left.
  const bool valueLeft =
      GetRecord(rm::kGetGreaterOrEqual, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable()) == 0 &&
      value.fieldNumber == region.fieldNumber;
  EXPECT_FALSE(valueLeft);
}

// Regression: changing a stored field opened under the new-field caption.
TEST_F(UserFieldDialogsTest, FieldDialogCaptionSaysWhetherAFieldIsNewOrChanged) {
  DefinitionRecord region;
  InitDefinitionRecord(&region);
  CopyTextField(region.name, sizeof region.name, "Region");
  ASSERT_EQ(InsertNewFieldDefinition(&region), 0);
  struct Case {
    int button;  // 103 Add, 104 Edit, 107 Copy
    const char* caption;
  };
  for (const Case& c : {Case{103, "New User-Defined Field"}, Case{104, "Change User-Defined Field"},
                        Case{107, "New User-Defined Field"}}) {
    std::string caption;
    WhenShown([&](HWND dialog) {
      const LRESULT count = SendDlgItemMessage(dialog, 102, LB_GETCOUNT);
      SendDlgItemMessage(dialog, 102, LB_SETCURSEL, count - 1);
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(102, LBN_SELCHANGE), 0);
      // The inner steps wait for the field dialog, which the click below opens on top of this one.
      // They are queued here and not earlier, or they would meet the definitions dialog.
      WhenShown([&](HWND field) {
        caption = GetWindowText(field);
        // Cancelling leaves the definitions as they were, so Region is still the last row for the
        // next case.
        Click(field, IDCANCEL);
      });
      Click(dialog, c.button);
      RunQueue(2);
      Click(dialog, IDCANCEL);
    });
    RunUserFieldDefinitions(HWND());
    EXPECT_EQ(caption, c.caption) << c.button;
  }
}

TEST_F(UserFieldDialogsTest, TableValuesEditorDeletesStoredValuesOnlyFromTheDefinitions) {
  struct Case {
    int fromLookup;
    bool storedValueKept;
  };
  // Region of the first pass stays in the file, so the second pass adds another field of that name
  // under the next number. The checks therefore go by number and not by name.
  for (const Case& c : {Case{1, true}, Case{0, false}}) {
    DefinitionRecord region;
    InitDefinitionRecord(&region);
    CopyTextField(region.name, sizeof region.name, "Region");
    ASSERT_EQ(InsertNewFieldDefinition(&region), 0);
    const uint16_t north = AddTableValueRecord(region.fieldNumber, "North");
    ASSERT_NE(north, 0);
    FieldValueRecord value;
    InitFieldValueRecord(kClearFieldValueOnly, &value);
    CopyTextField(value.entry.IDentification, sizeof value.entry.IDentification, "ACME");
    value.fieldNumber = region.fieldNumber;
    value.subNumber = north;
    char key[256] = {};
    uint32_t length = sizeof value;
    ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, MainFileTable()), 0);

    // A user without any definition right: from a lookup field the values are
    // still theirs to change.
    GetFrameworkSeams().rightsWord = [](int word) { return word == 2 ? 0x8u : 0xFFFFu; };
    WhenShown([](HWND dialog) {
      Click(dialog, 106);
      RunQueue(2);
      Click(dialog, IDCANCEL);
    });
    // Makes this field's definition the last one read before the editor starts, as before the
    // other editor runs here.
    ASSERT_EQ(ReadDefinitionName(region.fieldNumber, 0, nullptr), 0);
    boxes_.clear();
    EXPECT_EQ(RunTableValuesEditor(HWND(), c.fromLookup, region.fieldNumber, 0), 0)
        << "nothing left to choose after the only value went";
    // Regression: deleting one value asked about deleting the whole field and every
    // value entries hold for it.
    ASSERT_EQ(boxes_.size(), 1u) << c.fromLookup;
    EXPECT_EQ(boxes_[0].text.find("field"), std::string::npos) << boxes_[0].text;
    if (!c.fromLookup) {
      EXPECT_NE(boxes_[0].text.find("North"), std::string::npos) << boxes_[0].text;
    }
    char name[32];
    // The value leaves the table in both cases; what differs is whether ACME's stored choice goes
    // with it.
    EXPECT_NE(ReadDefinitionName(region.fieldNumber, north, name), 0) << c.fromLookup;
    length = sizeof value;
    std::memset(key, 0, sizeof key);
    std::memcpy(key, &value.entry, sizeof value.entry);
    std::memcpy(key + sizeof value.entry, &region.fieldNumber, 2);
    // An equal read needs the whole key: entry, field number and sub-number.
    std::memcpy(key + sizeof value.entry + 2, &north, 2);
    EXPECT_EQ(GetRecord(rm::kGetEqual, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable()) == 0,
              c.storedValueKept)
        << c.fromLookup;
  }
}

TEST_F(UserFieldDialogsTest, TableValuesEditorAnswersTheChosenValueAfterAChange) {
  DefinitionRecord region;
  InitDefinitionRecord(&region);
  CopyTextField(region.name, sizeof region.name, "Region");
  ASSERT_EQ(InsertNewFieldDefinition(&region), 0);
  ASSERT_NE(AddTableValueRecord(region.fieldNumber, "North"), 0);
  ASSERT_NE(AddTableValueRecord(region.fieldNumber, "South"), 0);
  struct Case {
    const char* what;
    bool rename;
    // The result is the chosen row counted from 1, not the value's number: South is row 1, so 2,
    // though its number is 3. 0 means that nothing was chosen.
    int result;
  };
  for (const Case& c : {Case{"cancel without a change", false, 0}, Case{"cancel after a change", true, 2}}) {
    WhenShown([&](HWND dialog) {
      SendDlgItemMessage(dialog, 103, LB_SETCURSEL, 1);
      if (c.rename) EnterValue(dialog, 105, "Southwest");
      Click(dialog, IDCANCEL);
    });
    ASSERT_EQ(ReadDefinitionName(region.fieldNumber, 0, nullptr), 0);
    EXPECT_EQ(RunTableValuesEditor(HWND(), 0, region.fieldNumber, 0), c.result) << c.what;
  }
  char name[32] = {};
  // A rename keeps the number, so entries that chose South now show Southwest.
  ASSERT_EQ(ReadDefinitionName(region.fieldNumber, 3, name), 0);
  EXPECT_STREQ(name, "Southwest");
}

// Regression: Add asked for a value of 29 characters whatever the lookup field
// holds, so the task code's list took values no three-character code keeps.
// From a lookup field the user needs no definition right, also for a built-in
// table.
TEST_F(UserFieldDialogsTest, ANewValueFromALookupFieldKeepsToTheFieldsLimit) {
  constexpr uint16_t kTaskCodeTable = 60201;
  SetTableValueTextAsker(&AskNewTableValueText);
  // Word 2 holds no right at all here; adding must work all the same.
  GetFrameworkSeams().rightsWord = [](int word) { return word == 2 ? 0u : 0xFFFFu; };
  ASSERT_EQ(AddDefaultFieldDefinition(kTaskCodeTable), 0);
  ASSERT_EQ(ReadDefinitionName(kTaskCodeTable, 0, nullptr), 0);
  WhenShown([](HWND dialog) {
    // Five characters against the limit of 3 passed to the editor below: ABC is kept.
    EnterValue(dialog, 104, "ABCDE");
    Click(dialog, IDOK);
  });
  // EXPECT and not ASSERT, so that the asker is reset on the next line even after a wrong result.
  EXPECT_EQ(RunTableValuesEditor(HWND(), 1, kTaskCodeTable, 3), 1);
  SetTableValueTextAsker(nullptr);
  char name[32] = {};
  ASSERT_EQ(ReadDefinitionName(kTaskCodeTable, 2, name), 0);
  EXPECT_STREQ(name, "ABC");
}

}  // namespace
