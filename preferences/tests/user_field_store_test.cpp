// Field definitions as the definitions dialog and the command layer handle them:
// numbering (also by two users at once), who lists the reserved fields, deleting
// a field with its values, the create command's bounds and the exports.

#include "preferences/user_field_store.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "data/field_definitions.h"
#include "data/field_values.h"
#include "data/new_folder.h"
#include "data/record_calls.h"
#include "framework/framework_seams.h"
#include "platform/files/tests/replacement_cuts.h"
#include "platform/recordmanager/record_manager.h"
#include "platform/ui/window_messages.h"
#include "platform/ui/owner_draw.h"
#include "preferences/field_pickers.h"
#include "preferences/tests/preferences_fixture.h"
#include "preferences/tests/user_field_child.h"

namespace {

using preferences_test::PreferencesTest;

// Runs the field definition store, its commands, exports and pickers against real data files in
// the test's folder. Set-up creates and opens the definition and field value files, and the rights
// come from rights_, which a test may change at any point. Helpers write definitions and values
// straight into the files to set a scene, or read them back to check it, while the calls under
// test go through the store. The commands leave the record they wrote in DefinitionBuffer, where
// tests find the number that was given out.
class UserFieldStoreTest : public PreferencesTest {
 protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    ASSERT_EQ(CreateMissingDataFiles(MainFileTable()), 0);
    ASSERT_EQ(OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0), 0);
    ASSERT_EQ(OpenDataFile(kFieldValueFile, 0, "", 0, MainFileTable(), 0), 0);
    rights_ = 0xFFFF;
    // Reads rights_ at the time of the call, so a change in the middle of a test counts from the
    // next command on.
    GetFrameworkSeams().rightsWord = [this](int) { return rights_; };
  }
  void TearDown() override {
    // The function holds a pointer to this fixture and must not outlive it.
    GetFrameworkSeams().rightsWord = nullptr;
    CloseDataFile(kFieldValueFile, MainFileTable());
    CloseDataFile(kDefinitionFile, MainFileTable());
    PreferencesTest::TearDown();
  }

  // Lets the store choose the number and returns it. The format holds the type in its high byte
  // and the limit in its low one, as in 0x0300 | 20 for text of 20. Usage 7 is all three of the
  // bits 1, 2 and 4. A failure is reported with EXPECT, because ASSERT cannot be used in a
  // function that returns a value.
  static uint16_t AddField(const char* name, uint16_t format, uint16_t usage = 7) {
    DefinitionRecord record;
    InitDefinitionRecord(&record);
    CopyTextField(record.name, sizeof record.name, name);
    record.valueFormat = format;
    record.appliesTo = usage;
    EXPECT_EQ(InsertNewFieldDefinition(&record), 0) << name;
    return record.fieldNumber;
  }
  // Writes the record under exactly the numbers given, past the store's numbering. This is how
  // tests leave gaps, fill reserved numbers and add table values under known sub-numbers.
  static void AddDefinition(uint16_t kind, uint16_t number, uint16_t sub, const char* name, uint16_t format = 0) {
    DefinitionRecord record;
    InitDefinitionRecord(&record);
    record.kind = kind;
    record.fieldNumber = number;
    record.subNumber = sub;
    record.valueFormat = format;
    CopyTextField(record.name, sizeof record.name, name);
    char key[256] = {};
    uint32_t length = sizeof record;
    ASSERT_EQ(InsertRecord(kDefinitionFile, &record, &length, key, 0, MainFileTable()), 0) << name;
  }
  static bool Defined(uint16_t kind, uint16_t number, uint16_t sub) {
    char key[256] = {};
    // The key is kind, number and sub-number, two bytes each, so that a field and its table values
    // are looked up in the same way.
    std::memcpy(key, &kind, 2);
    std::memcpy(key + 2, &number, 2);
    std::memcpy(key + 4, &sub, 2);
    DefinitionRecord record;
    uint32_t length = sizeof record;
    return GetRecord(rm::kGetEqual, kDefinitionFile, &record, &length, key, 0, kNoLock, MainFileTable()) == 0;
  }
  static void GiveValue(const char* entry, uint16_t field, uint16_t sub, const char* text = nullptr) {
    FieldValueRecord value;
    // Without a text this is a choice from a table, told by `sub` alone; with one it is a text
    // value, for which tests pass sub-number 0.
    InitFieldValueRecord(text ? kTextFieldValue : kClearFieldValueOnly, &value);
    CopyTextField(value.entry.IDentification, sizeof value.entry.IDentification, entry);
    value.fieldNumber = field;
    value.subNumber = sub;
    if (text) CopyTextField(value.textValue, sizeof value.textValue, text);
    char key[256] = {};
    uint32_t length = sizeof value;
    ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &length, key, 0, MainFileTable()), 0);
  }
  // The stored values of a field, walked over the whole file.
  static int ValuesOf(uint16_t field) {
    int count = 0;
    FieldValueRecord value;
    uint32_t length = sizeof value;
    char key[256] = {};
    // The key begins with the entry and not the field, so one field's values lie scattered over
    // the file and a full walk is needed. Whatever status is not 0 ends it, the end of the file
    // included.
    int status = GetRecord(rm::kGetFirst, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable());
    while (status == 0) {
      if (value.fieldNumber == field) ++count;
      // The length is handed over by address, so it is set to the full record size again before
      // the next read.
      length = sizeof value;
      status = GetRecord(rm::kGetNext, kFieldValueFile, &value, &length, key, 0, kNoLock, MainFileTable());
    }
    return count;
  }
  static std::vector<std::string> ListedNames() {
    std::vector<UserFieldRow> rows;
    // What is listed depends on the user logged in at this moment.
    EXPECT_EQ(ListUserFieldDefinitions(&rows), 0);
    std::vector<std::string> names;
    for (const UserFieldRow& row : rows) names.push_back(row.name);
    return names;
  }
  std::string TempPath(const char* name) const { return folder_ + "/" + name; }
  static std::string FileText(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A text no export writes, so that a file that was not created is told from an empty one.
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
  }

  unsigned rights_ = 0xFFFF;
};

// A reader of the definitions export as another program reads a comma-separated
// line: a quoted part runs to its closing quote, with doubled quotes inside.
std::vector<std::vector<std::string>> ReadExportLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    // Lines are split before quotes are looked at, so a line break inside a quoted part would end
    // the line. Without a final line break the rest of the text is the last line.
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 2;
    // Begins with one empty part, so an empty line gives one part and not none.
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted) {
        // Two quotes inside a quoted part stand for one, and the second is skipped. "The ""best""
        // code" is read as The "best" code: a quote followed by another is kept once, and the last
        // one, with nothing after it, closes the part.
        if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          parts.back() += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          parts.back() += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        parts.emplace_back();
      } else {
        parts.back() += c;
      }
    }
    lines.push_back(parts);
  }
  return lines;
}

TEST_F(UserFieldStoreTest, NewFieldTakesTheLowestFreeNumberBelowTheReservedOnes) {
  // The built-in e-mail and web page fields hold 1 and 2.
  AddDefinition(kFieldDefinition, 4, 0, "Four");
  // 1, 2 and 4 are taken, so the gap at 3 is filled first and the next field goes past 4 to 5.
  EXPECT_EQ(AddField("Three", 0x0300 | 20), 3);
  EXPECT_EQ(AddField("Five", 0x0300 | 20), 5);
  // The reserved field does not stop the numbering short of it, nor is a number
  // from it handed out.
  AddDefinition(kFieldDefinition, kCategoryFieldNumber, 0, "Category");
  EXPECT_EQ(AddField("Six", 0x0300 | 20), 6);
}

TEST_F(UserFieldStoreTest, TwoUsersAddingAtOnceGetDifferentNumbers) {
  // Regression: the free number was probed and then inserted, so a second user
  // probing in between lost the insert to a duplicate key.
  constexpr int kEach = 15;
  // This process lets go of its files, so that the two children alone use the folder while they
  // add.
  CloseDataFile(kFieldValueFile, MainFileTable());
  CloseDataFile(kDefinitionFile, MainFileTable());
  // Both children are started first and wait for their line, so that neither is done before the
  // other has begun.
  user_field_test::FieldAdder first = user_field_test::StartFieldAdder(folder_, kEach);
  user_field_test::FieldAdder second = user_field_test::StartFieldAdder(folder_, kEach);
  ASSERT_GT(first.pid, 0);
  ASSERT_GT(second.pid, 0);
  first.Start();
  second.Start();
  std::vector<int> numbers = first.Numbers();
  const std::vector<int> more = second.Numbers();
  // The exit status is asked for after the numbers have been read to their end.
  EXPECT_EQ(first.Wait(), 0) << first.errors;
  EXPECT_EQ(second.Wait(), 0) << second.errors;
  numbers.insert(numbers.end(), more.begin(), more.end());
  // A failed add counts as -1, so 30 entries show that each child reported all its adds and the
  // next check shows that none failed.
  ASSERT_EQ(numbers.size(), 2u * kEach);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), -1), 0) << "an add failed: " << first.errors << second.errors;
  const std::set<int> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), numbers.size());
  // Opened again for the look-ups below and because tear-down closes them.
  ASSERT_EQ(OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0), 0);
  ASSERT_EQ(OpenDataFile(kFieldValueFile, 0, "", 0, MainFileTable(), 0), 0);
  for (int n : distinct) EXPECT_TRUE(Defined(kFieldDefinition, static_cast<uint16_t>(n), 0)) << n;
  // The built-ins hold 1 and 2; the added fields fill 3 onwards without a gap.
  EXPECT_EQ(*distinct.begin(), 3);
  // 2 + 30 = 32. Thirty different numbers from 3 to 32 leave no room for a gap.
  EXPECT_EQ(*distinct.rbegin(), 2 + 2 * kEach);
}

TEST_F(UserFieldStoreTest, ReservedFieldsAreListedForTheMasterUserAlone) {
  AddDefinition(kFieldDefinition, 10, 0, "Plain");
  AddDefinition(kFieldDefinition, kCategoryFieldNumber, 0, "Category");
  AddDefinition(kFieldDefinition, kLastReservedFieldNumber, 0, "Last Reserved");
  // A number in the built-in table range, which is hidden even from the master user, unlike the
  // reserved ones.
  AddDefinition(kFieldDefinition, kFirstBuiltInTableNumber + 1, 0, "Built-in Table");
  struct Case {
    const char* user;
    bool seesReserved;
  };
  for (const Case& c : {Case{"MASTER", true}, Case{"ANN", false}}) {
    LogIn(c.user);
    const std::vector<std::string> names = ListedNames();
    auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_TRUE(has("Plain")) << c.user;
    EXPECT_EQ(has("Category"), c.seesReserved) << c.user;
    EXPECT_EQ(has("Last Reserved"), c.seesReserved) << c.user;
    EXPECT_FALSE(has("Built-in Table")) << c.user;
    // The check for a single number must agree with what the list shows.
    EXPECT_EQ(MaySeeFieldNumber(kCategoryFieldNumber), c.seesReserved) << c.user;
  }
}

TEST_F(UserFieldStoreTest, DeletingATableFieldRemovesItsValuesTableAndDefinition) {
  const uint16_t region = AddField("Region", 0x0000);
  const uint16_t other = AddField("Other", 0x0000);
  AddDefinition(kTableValueDefinition, region, 2, "North");
  AddDefinition(kTableValueDefinition, region, 3, "South");
  AddDefinition(kTableValueDefinition, other, 2, "Kept");
  GiveValue("ACME", region, 2);
  GiveValue("ACME", region, 3);
  GiveValue("BETA", region, 2);
  // The same sub-number 2 under another field: a delete that went by sub-number alone would take
  // it too.
  GiveValue("BETA", other, 2);
  // Starts at -1, so that a count the call did not write is noticed.
  long deleted = -1;
  EXPECT_EQ(DeleteUserFieldWithValues(region, nullptr, &deleted), 0);
  // ACME's two values and BETA's one. The two table values and the definition are deleted as well
  // but not counted.
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(ValuesOf(region), 0);
  EXPECT_FALSE(Defined(kFieldDefinition, region, 0));
  EXPECT_FALSE(Defined(kTableValueDefinition, region, 2));
  EXPECT_FALSE(Defined(kTableValueDefinition, region, 3));
  // Another field keeps what it had.
  EXPECT_EQ(ValuesOf(other), 1);
  EXPECT_TRUE(Defined(kTableValueDefinition, other, 2));
}

TEST_F(UserFieldStoreTest, AValueAddedByCommandLeavesTheNumberOfADeletedValuesStoredChoices) {
  // Regression: the first free number was taken again, and entries that still
  // held the deleted value showed the new one instead.
  ASSERT_EQ(CreateUserFieldFromCommand({"CREATE", "Table", "Region"}), 0);
  for (const char* value : {"North", "South", "East"}) ASSERT_EQ(AddTableValueFromCommand({"ADD", "Region", value}), 0);
  // The buffer holds the value added last, whose field number is that of its table.
  const uint16_t region = DefinitionBuffer.fieldNumber;
  // By command North, South and East got 1, 2 and 3, so ACME chose South.
  GiveValue("ACME", region, 2);
  long deleted = -1;
  // Takes South out of the table but leaves ACME's stored choice. East, deleted next, was chosen
  // by no entry, which is the difference the two adds below depend on.
  ASSERT_EQ(DeleteTableValue(region, 2, false, &deleted), 0);
  ASSERT_EQ(DeleteTableValue(region, 3, false, &deleted), 0);
  ASSERT_EQ(AddTableValueFromCommand({"ADD", "Region", "West"}), 0);
  EXPECT_EQ(DefinitionBuffer.subNumber, 3) << "3 is free: nothing chose it";
  ASSERT_EQ(AddTableValueFromCommand({"ADD", "Region", "Central"}), 0);
  EXPECT_EQ(DefinitionBuffer.subNumber, 4) << "2 is still chosen by ACME";
  EXPECT_FALSE(Defined(kTableValueDefinition, region, 2));
}

TEST_F(UserFieldStoreTest, AnEntryIsOfferedTheFieldsOfItsKindThatItCanStillTake) {
  // The usage bits decide who is offered a field: 2 for kind '2', 1 for kind '1' and 4 for kind
  // '3'. Region has 3 and so goes to the first two, and Everyone has 7 and goes to all three. Kind
  // '5' is offered all but the opportunity field, and kind '4' none.
  AddField("Birthday", 0x0100, 2);
  const uint16_t region = AddField("Region", 0x0000, 3);
  AddField("Revenue", 0x0202, 1);
  const uint16_t nickname = AddField("Nickname", 0x0300 | 20, 2);
  AddField("Deal size", 0x0202, kOpportunityFieldUsage);
  AddField("Everyone", 0x0300 | 20, 7);
  GiveValue("SMITH", nickname, 0, "Bob");
  // A table field can hold several values for one entry, so Region is still offered to SMITH,
  // while the text field Nickname is not.
  GiveValue("SMITH", region, 2);
  struct Case {
    char kind;
    const char* entry;
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      // The new folder's own two fields apply to every kind.
      {'2', "SMITH", {"E-mail Address", "Web Page", "Birthday", "Region", "Everyone"}},  // Nickname is held
      {'2', "JONES", {"E-mail Address", "Web Page", "Birthday", "Region", "Nickname", "Everyone"}},
      {'1', "ACME", {"E-mail Address", "Web Page", "Region", "Revenue", "Everyone"}},
      {'3', "ACME", {"E-mail Address", "Web Page", "Everyone"}},
      {'5', "ACME", {"E-mail Address", "Web Page", "Birthday", "Region", "Revenue", "Nickname", "Everyone"}},
      {'4', "ACME", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + c.entry);
    std::vector<UserFieldRow> rows;
    ASSERT_EQ(FieldsToAddToEntry(c.kind, c.entry, 0, &rows), 0);
    std::vector<std::string> names;
    for (const UserFieldRow& row : rows) names.push_back(row.name);
    // The order counts too: fields come by number, which here is the order they were added in.
    EXPECT_EQ(names, c.offered);
  }
  EXPECT_TRUE(EntryHoldsFieldValue("SMITH", 0, region, 2));
  EXPECT_FALSE(EntryHoldsFieldValue("SMITH", 0, region, 3));
  // The same name with 1 in place of 0 is another holder, so SMITH's own value does not count for
  // it.
  EXPECT_FALSE(EntryHoldsFieldValue("SMITH", 1, region, 2)) << "a contact of the entry";
}

TEST_F(UserFieldStoreTest, TheTableValuesPickerShowsWhatTheEntryHoldsCheckedAndShut) {
  const uint16_t region = AddField("Region", 0x0000);
  AddDefinition(kTableValueDefinition, region, 2, "North");
  AddDefinition(kTableValueDefinition, region, 3, "South");
  GiveValue("ACME", region, 3);
  // Set near the end of the dialog's steps, so a run in which they did not happen, or stopped
  // early, fails.
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    const HWND self(dialog);
    const HWND list = GetDlgItem(self, kTableValuesList);
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(GetDlgItemText(self, kTableValuesName), "Region");
    EXPECT_EQ(GetDlgItemText(self, kTableValuesSummary), "South\r\n");
    // A click on North checks it and the summary follows; South stays checked.
    RECT item;
    // The row's own rectangle gives the height to click at, so the test does not depend on how
    // tall a row is drawn.
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const auto y = static_cast<std::uint16_t>((item.top + item.bottom) / 2);
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, y));
    SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(60, y));
    EXPECT_EQ(GetDlgItemText(self, kTableValuesSummary), "North\r\nSouth\r\n");
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    const auto y2 = static_cast<std::uint16_t>((item.top + item.bottom) / 2);
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, y2));
    SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(60, y2));
    // South comes from the stored values, so this click changes nothing. The picker over an
    // editor's list, tested further down, does allow it.
    EXPECT_EQ(GetDlgItemText(self, kTableValuesSummary), "North\r\nSouth\r\n") << "a held value cannot be unchecked";
    seen = true;
    SendCommand(self, IDCANCEL, BN_CLICKED, GetDlgItem(self, IDCANCEL));
  });
  EXPECT_EQ(ShowTableFieldValuesDialog(HWND(), region, "Region", "ACME", 0), 0);
  EXPECT_TRUE(seen);
  // The one value is South from the start of the test; North was checked but not written.
  EXPECT_EQ(ValuesOf(region), 1) << "Cancel stores nothing";
}

// Clicks row `row` of a check list where its check box is.
void ClickCheckRow(HWND list, int row) {
  RECT item;
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  // The middle of the row, cut to 16 bits because MAKELPARAM packs both coordinates into one
  // number.
  const auto y = static_cast<std::uint16_t>((item.top + item.bottom) / 2);
  SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, y));
  SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(60, y));
}

TEST_F(UserFieldStoreTest, TheTableValuesPickerOverAnEditorsValuesChangesOnlyThatList) {
  const uint16_t region = AddField("Region", 0x0000);
  AddDefinition(kTableValueDefinition, region, 2, "North");
  AddDefinition(kTableValueDefinition, region, 3, "South");
  AddDefinition(kTableValueDefinition, region, 4, "West");
  // Builds a value as if the editor had loaded it from the file: `stored` is set and the stored
  // sequence equals the current one. State 0 means checked and 1 means unchecked.
  auto value = [&](uint16_t sub, const char* text, int state) {
    EditorFieldValue v;
    v.fieldNumber = region;
    v.type = kTableValue;
    v.name = "Region";
    v.sequence = sub;
    v.text = text;
    v.state = state;
    v.stored = true;
    v.storedSequence = sub;
    return v;
  };
  // South is held; West was unchecked earlier in the same editor.
  EditorFieldValues pending = {value(3, "South", 0), value(4, "West", 1)};
  // Filled inside the dialog and compared afterwards; it stays empty, and the check fails, if the
  // steps are not run.
  std::string shown;
  QTimer::singleShot(0, [&] {
    const HWND self(QApplication::activeModalWidget());
    const HWND list = GetDlgItem(self, kTableValuesList);
    shown = GetDlgItemText(self, kTableValuesSummary);
    ClickCheckRow(list, 0);  // North on
    ClickCheckRow(list, 1);  // South off: an unsaved choice may be taken back
    SendCommand(self, IDOK, BN_CLICKED, GetDlgItem(self, IDOK));
  });
  EXPECT_EQ(ShowPendingTableValuesDialog(HWND(), region, "Region", &pending), 0);
  EXPECT_EQ(shown, "South\r\n");
  std::map<uint16_t, int> states;
  // Kept by sequence, so the check does not depend on where in the list the picker puts North.
  for (const EditorFieldValue& v : pending) states[v.sequence] = v.state;
  // North (2) was added as checked, South (3) went from 0 to 1, and West (4) stays at 1. An
  // unchecked value keeps its place in the list with its state changed and is not removed.
  const std::map<uint16_t, int> expected = {{2, 0}, {3, 1}, {4, 1}};
  EXPECT_EQ(states, expected);
  EXPECT_EQ(ValuesOf(region), 0) << "the picker stores nothing; the editor does on its OK";
}

TEST_F(UserFieldStoreTest, DeletingIsWholeOrNothingWhenCancelledOrAValueIsHeld) {
  // Regression: values were deleted one by one until one was held, leaving the
  // field half emptied.
  const uint16_t code = AddField("Code", 0x0300 | 20);
  GiveValue("ACME", code, 0, "A1");
  GiveValue("BETA", code, 0, "B1");
  GiveValue("GAMMA", code, 0, "C1");
  long deleted = -1;
  // A cancel after the second value: nothing goes.
  EXPECT_EQ(DeleteUserFieldWithValues(code, [](long count) { return count < 2; }, &deleted), -1);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(ValuesOf(code), 3);
  EXPECT_TRUE(Defined(kFieldDefinition, code, 0));

  // Another user holds the last value: nothing goes either.
  char block[kPositionBlockSize] = {};
  char path[256] = {};
  std::strcpy(path, MainFileTable()[kFieldValueFile].path);
  char owner[1] = {};
  uint32_t length = 0;
  ASSERT_EQ(CallRecordManager(rm::kOpen, block, owner, &length, path, 0), 0);
  FieldValueRecord value;
  InitFieldValueRecord(kClearFieldValueOnly, &value);
  CopyTextField(value.entry.IDentification, sizeof value.entry.IDentification, "GAMMA");
  char key[256] = {};
  // Entry and field number are enough for an equal read here, because a text value has sub-number
  // 0 and the rest of the key is zero.
  std::memcpy(key, &value.entry, sizeof value.entry);
  std::memcpy(key + sizeof value.entry, &code, 2);
  length = sizeof value;
  // Reads GAMMA's value and keeps it locked. It is the last in key order, so a delete that went
  // value by value would have lost ACME and BETA before it met the lock.
  ASSERT_EQ(CallRecordManager(rm::kGetEqual + rm::kMultipleLockNoWaitBias, block, &value, &length, key, 0), 0);
  EXPECT_EQ(DeleteUserFieldWithValues(code, nullptr, &deleted), rm::kStatusRecordLocked);
  EXPECT_EQ(ValuesOf(code), 3);
  EXPECT_TRUE(Defined(kFieldDefinition, code, 0));
  length = 0;
  // Closing lets go of the lock, so the same delete goes through below.
  CallRecordManager(rm::kClose, block, owner, &length, key, 0);

  EXPECT_EQ(DeleteUserFieldWithValues(code, nullptr, &deleted), 0);
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(ValuesOf(code), 0);
}

TEST_F(UserFieldStoreTest, CreateCommandKeepsItsArgumentsWithinTheStoredBounds) {
  using A = FieldCommandArguments;
  struct Case {
    const char* what;
    A arguments;
    int status;
    uint16_t format;
    uint16_t usage;
  };
  // Text without a length gets 29, 200 is cut to 119 and 12 decimals to 10. A date's low byte is 1
  // when it is annual and 0 when it has its year. Usage is 7 unless individuals are switched off
  // with "0", which leaves 5. When several arguments are wrong, the first one is reported.
  const Case cases[] = {
      {"text without a length", A{"CREATE", "Text", "Notes A"}, 0, 0x0300 | 29, 7},
      {"text of 200", A{"CREATE", "text", "Notes B", "200"}, 0, 0x0300 | 119, 7},
      {"numeric with 12 decimals", A{"CREATE", "Numeric", "Amount", "12"}, 0, 0x0200 | 10, 7},
      {"annual date", A{"CREATE", "Date", "Birthday", "1", "1"}, 0, 0x0100 | 1, 7},
      // Regression: any number was stored as the attribute byte of a date.
      {"annual date given as 12", A{"CREATE", "Date", "Renewal", "0", "12"}, 0, 0x0100 | 1, 7},
      {"a date with its year", A{"CREATE", "Date", "Signed", "0", "0"}, 0, 0x0100, 7},
      {"table without individuals", A{"CREATE", "Table", "Region", {}, {}, {}, "0"}, 0, 0x0000, 5},
      {"bad type before a missing name", A{"CREATE", "Colour"}, kCommandBadFirstArgument, 0, 0},
      {"missing name", A{"CREATE", "Table"}, kCommandBadSecondArgument, 0, 0},
  };
  for (const Case& c : cases) {
    const int status = CreateUserFieldFromCommand(c.arguments);
    EXPECT_EQ(status, c.status) << c.what;
    // A refused command has stored nothing to compare, so the format and usage of those cases are
    // just fillers.
    if (status) continue;
    EXPECT_EQ(DefinitionBuffer.valueFormat, c.format) << c.what;
    EXPECT_EQ(DefinitionBuffer.appliesTo, c.usage) << c.what;
    EXPECT_TRUE(Defined(kFieldDefinition, DefinitionBuffer.fieldNumber, 0)) << c.what;
  }
  // Takes away the insert right alone, so the refusal can come from nothing else.
  rights_ = 0xFFFF & ~kFieldInsertRight;
  EXPECT_EQ(CreateUserFieldFromCommand(A{"CREATE", "Text", "Refused"}), kCommandNotAllowed);
}

TEST_F(UserFieldStoreTest, ExportedDefinitionsAndValuesReadBackExactly) {
  // Regression: names holding a comma or a quote were written bare, so a reader
  // split them into more parts than there were.
  const FieldCommandArguments create[] = {
      {"CREATE", "Table", "Size, Colour"},
      {"CREATE", "Text", "The \"best\" code", "40"},
      {"CREATE", "Date", "Since"},
  };
  for (const auto& arguments : create) ASSERT_EQ(CreateUserFieldFromCommand(arguments), 0);
  AddDefinition(kFieldDefinition, kCategoryFieldNumber, 0, "Category");
  // The field is found although the case of its name differs.
  for (const char* value : {"Small, Red", "Large \"XL\"", "Medium"})
    ASSERT_EQ(AddTableValueFromCommand({"ADD", "size, colour", value}), 0) << value;

  const std::string definitions = TempPath("fields.txt");
  ASSERT_EQ(ExportUserFieldDefinitions({"EXPORT", definitions}), 0);
  const std::vector<std::vector<std::string>> expected = {
      {"E-mail Address", "Text"}, {"Web Page", "Text"},   {"Size, Colour", "Table"},
      {"The \"best\" code", "Text"}, {"Since", "Date"}, {"Category", "Table"}};
  const auto lines = ReadExportLines(FileText(definitions));
  ASSERT_EQ(lines.size(), expected.size()) << FileText(definitions);
  // The two built-in fields count towards the number of lines, but their text is not compared.
  for (std::size_t i = 2; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;

  const std::string values = TempPath("values.txt");
  ASSERT_EQ(ExportTableFieldValues({"EXPORT", "Size, Colour", values}), 0);
  // Values are written one to a line without quoting, since a line holds nothing else, and in the
  // order of their numbers: by name, Large would come first.
  EXPECT_EQ(FileText(values), "Small, Red\r\nLarge \"XL\"\r\nMedium\r\n");

  // A user without the reserved numbers exports no reserved field.
  LogIn("ANN");
  ASSERT_EQ(ExportUserFieldDefinitions({"EXPORT", definitions}), 0);
  // Of the six lines only Category is lost, which leaves five. The export replaces the earlier
  // file of the same name.
  EXPECT_EQ(ReadExportLines(FileText(definitions)).size(), expected.size() - 1);
}

// Regression: an export was written over the file of its name in place, so a crash
// while it was written left neither the old file nor the new one.
TEST_F(UserFieldStoreTest, AnExportCutWhileWrittenIsTheOldFileOrTheNewOneWhole) {
  ASSERT_EQ(CreateUserFieldFromCommand({"CREATE", "Table", "Region"}), 0);
  for (const char* value : {"North", "South", "East"}) ASSERT_EQ(AddTableValueFromCommand({"ADD", "Region", value}), 0);
  const std::string definitions = TempPath("fields.txt");
  // The old text differs from what the export writes, so the old file and the new one can be told
  // apart after a cut.
  ExpectEveryCutLeavesAWholeFile(definitions, "Older,Text\r\n",
                                 [&] { EXPECT_EQ(ExportUserFieldDefinitions({"EXPORT", definitions}), 0); });
  const std::string values = TempPath("values.txt");
  ExpectEveryCutLeavesAWholeFile(values, "West\r\n",
                                 [&] { EXPECT_EQ(ExportTableFieldValues({"EXPORT", "Region", values}), 0); });
}

TEST_F(UserFieldStoreTest, ExportReportsMissingArgumentsAndShortWrites) {
  ASSERT_EQ(CreateUserFieldFromCommand({"CREATE", "Table", "Region"}), 0);
  ASSERT_EQ(AddTableValueFromCommand({"ADD", "Region", "North"}), 0);
  EXPECT_EQ(DefinitionBuffer.subNumber, 1) << "values by command count from 1";
  // The status names the argument at fault: an unknown table is the first one, a missing path the
  // second.
  EXPECT_EQ(AddTableValueFromCommand({"ADD", "Nowhere", "North"}), kCommandBadFirstArgument);
  ASSERT_EQ(AddTableValueFromCommand({"ADD", "Region", "South"}), 0);
  EXPECT_EQ(DefinitionBuffer.subNumber, 2);
  EXPECT_EQ(ExportUserFieldDefinitions({"EXPORT"}), kCommandBadFirstArgument);
  EXPECT_EQ(ExportTableFieldValues({"EXPORT", "Region"}), kCommandBadSecondArgument);
  EXPECT_EQ(ExportTableFieldValues({"EXPORT", "Nowhere", TempPath("none.txt")}), kCommandBadFirstArgument);
  // A built-in table's name gives an empty file.
  EXPECT_EQ(ExportTableFieldValues({"EXPORT", "Cities List", TempPath("cities.txt")}), 0);
  // FileText gives "<missing>" for a file that is not there, so this also shows that the file was
  // created.
  EXPECT_EQ(FileText(TempPath("cities.txt")), "");
  // Regression: a write the device refused still answered success.
  if (QFile::exists("/dev/full")) {
    EXPECT_EQ(ExportUserFieldDefinitions({"EXPORT", "/dev/full"}), kCommandWriteFailed);
    EXPECT_EQ(ExportTableFieldValues({"EXPORT", "Region", "/dev/full"}), kCommandWriteFailed);
  }
  // Comes last, because from here on the user has no rights.
  rights_ = 0;
  EXPECT_EQ(ExportUserFieldDefinitions({"EXPORT", TempPath("fields.txt")}), kCommandNotAllowed);
}

}  // namespace
