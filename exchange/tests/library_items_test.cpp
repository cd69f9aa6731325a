/*
 * Checks what a transfer of library items leaves in a second folder and what it reports in its
 * counts. Most tests put items with chosen numbers and names in the open folder, and sometimes in
 * the target, run the transfer by item number, then read the target's records back inside InB. The
 * counts and the stored records are checked separately, since either could be wrong alone. The
 * reserved-field test instead calls the prepare, copy and release steps itself, so it opens and
 * closes the data files around them.
 */
#include "exchange/library_items.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/busy_windows.h"
#include "data/saved_lists.h"
#include "exchange/tests/exchange_fixture.h"
#include "platform/ui/window_messages.h"
#include "core/tests/progress_cancel.h"

namespace {

class LibraryItemsTest : public exchange_test::ExchangeTest {
 protected:
  // Writes to whichever folder is open, so the same call fills the target when made inside InB.
  // The text must fit in the record's text field, as the copy has no bound of its own.
  static void AddSaved(uint16_t kind, uint16_t number, const char* name, const char* text,
                       const char* owner = "MASTER", int16_t privateFlag = 0) {
    // Being static, the record keeps its contents between calls; it is initialised each time so
    // that a longer earlier text cannot show through.
    static SavedDefinitionRecord record;
    InitSavedDefinitionRecord(&record);
    record.kind = kind;
    record.number = number;
    CopyTextField(record.owner, sizeof record.owner, owner);
    record.privateFlag = privateFlag;
    CopyTextField(record.name, sizeof record.name, name);
    std::memcpy(record.text, text, std::strlen(text));
    // The stored length ends with the text: "columns a" gives the head size plus 9 bytes, with no
    // terminator.
    ASSERT_EQ(Insert(kSavedDefinitionFile, &record, kSavedDefinitionHeadSize + static_cast<uint32_t>(std::strlen(text))), 0);
  }
  // {number: name} of the saved definitions of a kind in the open folder.
  static std::map<int, std::string> Saved(uint16_t kind) {
    // Two records of one kind with the same number would collapse into one entry here, the later
    // one winning.
    std::map<int, std::string> out;
    for (const SavedDefinitionRecord& r : All<SavedDefinitionRecord>(kSavedDefinitionFile))
      if (r.kind == kind) out[r.number] = FieldText(r.name);
    return out;
  }
  LibraryTransferCounts Run(LibraryItemKind kind, const std::vector<int32_t>& items) {
    return TransferLibraryItems(kind, HWND(), b_ + "/", items);
  }
};

TEST_F(LibraryItemsTest, ColumnSetupsAndMacrosAlreadyThereArePresent) {
  MakeEmpty();
  InB([&] {
    AddSaved(2, 1, "Phone list", "columns b");
    AddSaved(1, 3, "Other macro", "keys b");
  });
  AddSaved(2, 1, "Phone list", "columns a");
  AddSaved(2, 2, "Mailing", "columns a2");
  AddSaved(1, 3, "Dial", "keys a");
  LibraryTransferCounts setups = Run(LibraryItemKind::kColumnSetups, {1, 2});
  EXPECT_EQ(setups.present, 1);
  EXPECT_EQ(setups.copied, 1);
  // The same number under another name gets a number of its own.
  LibraryTransferCounts macros = Run(LibraryItemKind::kMacros, {3});
  EXPECT_EQ(macros.copied, 1);
  InB([&] {
    EXPECT_EQ(Saved(2), (std::map<int, std::string>{{1, "Phone list"}, {2, "Mailing"}}));
    const auto m = Saved(1);
    // Two macros with number 3 still "Other macro" mean that "Dial" was added under another
    // number; which one is left open.
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.at(3), "Other macro");
  });
  // Again: everything is there now.
  EXPECT_EQ(Run(LibraryItemKind::kColumnSetups, {1, 2}).present, 2);
}

TEST_F(LibraryItemsTest, ADocumentTransferredTwiceIsPresentTheSecondTime) {
  MakeEmpty();
  AddDocument("", 0, "Price list", 20000);
  // Zero stands for not found, so the assertion below stops the test before it transfers a number
  // that no document has.
  int32_t number = 0;
  for (const DocumentRecord& d : All<DocumentRecord>(kDocumentFile, kDocumentHeadSize))
    if (FieldText(d.title) == "Price list") number = d.documentNumber;
  ASSERT_NE(number, 0);
  EXPECT_EQ(Run(LibraryItemKind::kDocuments, {number}).copied, 1);
  const LibraryTransferCounts again = Run(LibraryItemKind::kDocuments, {number});
  EXPECT_EQ(again.present, 1);
  EXPECT_EQ(again.copied, 0);
  InB([&] {
    int copies = 0;
    for (const DocumentRecord& d : All<DocumentRecord>(kDocumentFile, kDocumentHeadSize))
      if (FieldText(d.title) == "Price list") {
        ++copies;
        EXPECT_EQ(int32_t{d.contentsLength}, 20000);
      }
    EXPECT_EQ(copies, 1);
  });
}

TEST_F(LibraryItemsTest, ATableFieldThereReceivesOnlyTheValuesItLacks) {
  MakeEmpty();
  InB([&] {
    // "Region" is field 5 here and field 9 in the open folder, so the two can be matched by name
    // but not by number.
    AddField(5, "Region", 0x0000);
    AddTableValue(5, 2, "North");
    AddField(7, "Taken", 0x0314);
  });
  AddField(9, "Region", 0x0000);
  AddTableValue(9, 2, "North");
  AddTableValue(9, 3, "South");
  AddField(7, "Budget", 0x0202);   // its number is taken there by another field
  AddField(60010, "Lookup", 0x0314);  // a lookup list keeps its number
  // A table field counts by its values: "North" is present, "South" is copied, and "Budget" adds
  // one more, giving 1 and 2.
  const LibraryTransferCounts fields = Run(LibraryItemKind::kFields, {9, 7});
  EXPECT_EQ(fields.present, 1) << "North";
  EXPECT_EQ(fields.copied, 2) << "South, and Budget";
  EXPECT_EQ(Run(LibraryItemKind::kLookupLists, {60010}).copied, 1);
  InB([&] {
    std::map<std::string, int> numbers;
    std::set<std::string> values;
    for (const DefinitionRecord& d : All<DefinitionRecord>(kDefinitionFile)) {
      if (d.kind == kFieldDefinition) numbers[FieldText(d.name)] = d.fieldNumber;
      // Only values filed under 5 are gathered, so "South" must have moved from field 9 to the
      // target's own number.
      if (d.kind == kTableValueDefinition && d.fieldNumber == 5) values.insert(FieldText(d.name));
    }
    EXPECT_EQ(values, (std::set<std::string>{"North", "South"}));
    EXPECT_EQ(numbers["Region"], 5);
    EXPECT_GT(numbers["Budget"], 0);
    EXPECT_LT(numbers["Budget"], 59900);
    EXPECT_NE(numbers["Budget"], 7);
    EXPECT_EQ(numbers["Lookup"], 60010);
  });
}

TEST_F(LibraryItemsTest, ReservedFieldsGoOnlyToTheAdministrator) {
  MakeEmpty();
  AddField(59901, "Reserved one", 0x0314);
  UserRecordBuffer.user.fieldPermissions[1] = 0x0F;
  auto record = std::make_unique<UserFileRecord>();
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  // The whole record is read first because the update writes it all back; only the one permission
  // entry changes.
  ASSERT_EQ(GetUserFileRecord(kUsersFile, "MASTER", kUserRecordKind, 0, record.get()), 0);
  record->user.fieldPermissions[1] = 0x0F;
  uint32_t length = sizeof *record;
  char key[256] = {};
  // The running user's flags for field 59,901 are all set.
  ASSERT_EQ(UpdateRecord(kUsersFile, record.get(), &length, key, 0, MainFileTable()), 0);
  CloseDataFile(kUsersFile, MainFileTable());
  // The target user decides: nothing for another user, the field for the administrator.
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  ASSERT_EQ(OpenDataFile(kDefinitionFile, 0, "", 0, MainFileTable(), 0), 0);
  char user[kUserNameSize + 1] = {};
  // Must come before the copies, and the release after them; it also fills in the target's user
  // name, which the second copy uses.
  ASSERT_EQ(PrepareLibraryTarget(LibraryItemKind::kFields, HWND(), b_ + "/", user), 0);
  EXPECT_STREQ(user, "MASTER");
  LibraryTransferCounts other, master;
  CopyDefinitionToTarget(59901, "CAROL", &other);
  EXPECT_EQ(other.copied + other.present, 0);
  CopyDefinitionToTarget(59901, user, &master);
  EXPECT_EQ(master.copied, 1);
  ReleaseLibraryTarget();
  CloseDataFile(kDefinitionFile, MainFileTable());
  CloseDataFile(kUsersFile, MainFileTable());
}

// Fault guarded: the transfer showed no progress window and could not be
// cancelled. Cancel stops between items: those copied before it are there whole
// and counted, the rest are not begun.
TEST_F(LibraryItemsTest, TheProgressWindowsCancelStopsTheTransferBetweenItems) {
  MakeEmpty();
  const std::vector<int32_t> items = {1, 2, 3, 4};
  for (int32_t number : items)
    AddSaved(2, static_cast<uint16_t>(number), ("Set-up " + std::to_string(number)).c_str(), "columns");
  SetProgressPause([](int) {});
  bool progressShown = false;
  // Set up before the transfer, because Run returns only when the transfer has ended.
  core_test::CancelProgressWhenShown(&progressShown);
  const LibraryTransferCounts counts = Run(LibraryItemKind::kColumnSetups, items);
  SetProgressPause(nullptr);
  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(GetProgressWindow()) << "the progress window goes";
  // The exact count is not fixed, only that fewer than all four items were copied.
  EXPECT_LT(counts.copied, 4) << "the walk stopped";
  EXPECT_EQ(counts.present, 0);
  InB([&] {
    std::map<int, std::string> expected;
    // Items go in list order, so a count of 2 must mean exactly "Set-up 1" and "Set-up 2".
    for (int number = 1; number <= counts.copied; ++number) expected[number] = "Set-up " + std::to_string(number);
    EXPECT_EQ(Saved(2), expected) << "the items before the cancel, whole";
    for (const SavedDefinitionRecord& r : All<SavedDefinitionRecord>(kSavedDefinitionFile))
      EXPECT_EQ(std::string(r.text, 7), "columns");
  });
}

TEST_F(LibraryItemsTest, TheOpenFolderIsNoTarget) {
  MakeEmpty();
  // The added "/./" spells the same folder differently, so a plain comparison of the path texts
  // would not be enough.
  EXPECT_EQ(IsLibraryTargetCurrent(LibraryItemKind::kFields, (a_ + "/./").c_str()), 1);
  EXPECT_EQ(IsLibraryTargetCurrent(LibraryItemKind::kFields, (b_ + "/").c_str()), 0);
}

}  // namespace
