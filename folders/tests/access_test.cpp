// The access test, group tables and owner texts.

#include <cstring>

#include "data/entry_record.h"
#include "data/record_heads.h"
#include "folders/tests/folders_fixture.h"
#include "platform/ui/dialog_window.h"

namespace {

using folders_test::FoldersTest;

// Checks who may see a record, judged by its owner, its private flag and the user's groups. The
// fixture writes a users file with JOE and two groups, keeps it open in the second slot and loads
// group table 0 for him, and the tests ask their questions against that table. The match mode and
// the group marks are held outside the calls' arguments, so a test sets them before asking and
// resets them afterwards. Later tests resolve the owner for a target user, fill and move owner
// choices in dialog lists, and judge entries stored in the entry file.
class AccessTest : public FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    folder_ = Folder("people");
    // JOE belongs to Sales and not to Suppor, which gives the tests one group of his and one
    // foreign group. ANN is a member by name only; the test that needs her user record inserts it
    // itself.
    MakeUsersFile(folder_, 1, {{"JOE", "pw"}}, {{"Sales", {"JOE"}}, {"Suppor", {"ANN"}}});
    ASSERT_EQ(OpenDataFile(kSecondUsersSlot, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
    // The result is the last membership lookup's: JOE is not in the last group.
    EXPECT_EQ(LoadGroupTable(0, kSecondUsersSlot, "JOE"), -1);
    ASSERT_EQ(GetGroupCount(0), 2);
    // Owners that are groups are compared in their encoded form, so the keys are built once here.
    // "Suppor" takes ten bytes (a lead byte, six letters, an end byte and two digits), which fits
    // the 12 of the array.
    MakeGroupKeyName("Sales", sales_);
    MakeGroupKeyName("Suppor", support_);
  }
  void TearDown() override {
    CloseDataFile(kSecondUsersSlot, MainFileTable());
    FoldersTest::TearDown();
  }
  std::string folder_;
  char sales_[12] = {};
  char support_[12] = {};
};

TEST_F(AccessTest, AccessTable) {
  struct Case {
    const char* what;
    const char* user;
    // With 0 the record passes whatever its owner, even in mode 2.
    int privateFlag;
    const char* owner;  // "S" Sales (JOE's group), "U" Support (not his)
    // Bit 0x200 opens other owners' private records, except in mode 2 with groupAware set.
    int othersRight;
    int groupAware;
    int mode;
    int expected;
  };
  // In mode 2 with groupAware set, only marked groups count: JOE's own private record gives 0, and
  // the same record with groupAware 0 gives 1. No case marks a group, so the group-aware private
  // cases in that mode all expect 0.
  const Case cases[] = {
      {"public record of anybody", "JOE", 0, "ANN", 0, 1, 0, 1},
      {"public record in mode 2", "JOE", 0, "ANN", 0, 1, 2, 1},
      {"own private record", "JOE", 1, "JOE", 0, 1, 0, 1},
      {"another user's private record", "JOE", 1, "ANN", 0, 1, 0, 0},
      {"MASTER-owned private record, other user", "JOE", 1, "MASTER", 0, 1, 0, 0},
      {"MASTER-owned private record, MASTER", "MASTER", 1, "MASTER", 0, 1, 0, 1},
      {"MASTER-owned private record, bit 0x200", "JOE", 1, "MASTER", 0x200, 1, 0, 1},
      {"own group's record, group-aware", "JOE", 1, "S", 0, 1, 0, 1},
      {"own group's record, not group-aware", "JOE", 1, "S", 0, 0, 0, 0},
      {"other group's record", "JOE", 1, "U", 0, 1, 0, 0},
      {"other group's record with bit 0x200", "JOE", 1, "U", 0x200, 1, 0, 1},
      {"mode 2: own record, group-aware", "JOE", 1, "JOE", 0, 1, 2, 0},
      {"mode 2: bit 0x200 gives nothing", "JOE", 1, "ANN", 0x200, 1, 2, 0},
      {"mode 2: own record, not group-aware", "JOE", 1, "JOE", 0, 0, 2, 1},
      {"mode 2: own group not marked", "JOE", 1, "S", 0, 1, 2, 0},
      {"null owner matches nobody", "JOE", 1, nullptr, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* owner = c.owner;
    // The null test must come before strcmp, because the last case has no owner at all.
    if (owner && std::strcmp(owner, "S") == 0) owner = sales_;
    if (owner && std::strcmp(owner, "U") == 0) owner = support_;
    SetGroupMatchMode(c.mode);
    EXPECT_EQ(CanAccessOwner(0, c.user, c.privateFlag, owner, c.othersRight, c.groupAware), c.expected);
    // Puts the mode back as well as the marks, so a mode 2 case does not colour the next one or
    // the next test.
    ResetGroupMarks();
  }
}

TEST_F(AccessTest, MarkedGroupsAloneCountInModeTwo) {
  SetGroupMatchMode(kGroupModeMarkedOnly);
  // The group is named by its bracketed description here, not by its encoded key. With no second
  // name, Sales stays unmarked.
  MarkGroupRange("[The Suppor]", nullptr);
  // JOE is no member of Suppor, so it is the mark that lets him in, not membership.
  EXPECT_EQ(CanAccessOwner(0, "JOE", 1, support_, 0, 1), 1) << "a marked group's record passes";
  EXPECT_EQ(CanAccessOwner(0, "JOE", 1, sales_, 0, 1), 0) << "an unmarked group does not";
  // The reset returns the mode that was in force; after it membership decides again, which swaps
  // the two answers above.
  EXPECT_EQ(ResetGroupMarks(), kGroupModeMarkedOnly);
  EXPECT_EQ(CanAccessOwner(0, "JOE", 1, support_, 0, 1), 0) << "the marks are gone";
  EXPECT_EQ(CanAccessOwner(0, "JOE", 1, sales_, 0, 1), 1);
}

TEST_F(AccessTest, GroupLookups) {
  char out[40] = {};
  EXPECT_EQ(GetGroupDescription(sales_, out), 0);
  EXPECT_STREQ(out, "The Sales");
  // A short name matches without regard to case and by its beginning: "sal" finds Sales. The
  // result is the encoded key, not the description, hence the comparison of bytes.
  EXPECT_EQ(FindGroupByShortName("sal", out), 0);
  EXPECT_EQ(std::memcmp(out, sales_, 9), 0);
  // Starts the walk through the member groups that GetNextMemberGroup continues, so the order of
  // these two calls matters.
  EXPECT_EQ(GetFirstMemberGroup(out), 0);
  EXPECT_STREQ(out, "The Sales");
  EXPECT_EQ(GetNextMemberGroup(out), -1) << "JOE belongs to one group only";
  EXPECT_EQ(FindMemberGroup(0, support_, out), -1);
}

TEST_F(FoldersTest, AFolderWithoutGroupsHasNoGroupTable) {
  std::string folder = Folder("lonely");
  MakeUsersFile(folder, 0, {});
  ASSERT_EQ(OpenDataFile(kSecondUsersSlot, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  // The return value alone proves little, since SetUp gets -1 with two groups present. The lookups
  // below show that no table is there.
  EXPECT_EQ(LoadGroupTable(0, kSecondUsersSlot, "MASTER"), -1);
  char out[40] = {};
  EXPECT_EQ(GetGroupDescription("x", out), -1);
  EXPECT_EQ(StartGroupIteration(0), -1);
  CloseDataFile(kSecondUsersSlot, MainFileTable());
}

TEST(OwnerTexts, GroupOwnersAndBrackets) {
  char key[12] = {};
  MakeGroupKeyName("Sales", key);
  // The literal is split because a hex escape takes every hex digit that follows: joined, the two
  // zeros would become part of \xEB. The key is nine bytes: 1 + 5 + 1 + 2.
  const char expected[] = "\xE2Sales\xEB" "00";
  EXPECT_EQ(std::memcmp(key, expected, 9), 0);
  char name[12] = {};
  EXPECT_EQ(DecodeGroupOwner(key, name), 0);
  EXPECT_STREQ(name, "Sales");
  EXPECT_EQ(DecodeGroupOwner("JOE", name), -1);

  char out[40] = {};
  EXPECT_EQ(StripGroupBrackets("[The Sales]", out), 0);
  EXPECT_STREQ(out, "The Sales");
  // A text without brackets is reported with -1 but still copied unchanged, so the output is
  // usable either way.
  EXPECT_EQ(StripGroupBrackets("JOE", out), -1);
  EXPECT_STREQ(out, "JOE");
  // 0 means yes here, the reverse of a truth value.
  EXPECT_EQ(IsBracketedGroupName("[x]"), 0);
  EXPECT_EQ(IsBracketedGroupName("[x"), -1);
}

TEST_F(AccessTest, ResolveRecordOwnerKeepsTheOwnerForATargetWhoSeesPrivateRecords) {
  // Table 1 for the target user ANN; give ANN bit 0x200 in the target file.
  LoadGroupTable(1, kSecondUsersSlot, "ANN");
  UserFileRecord record;
  InitUserFileRecord(kUserRecordKind, &record);
  CopyTextField(record.user.name, sizeof record.user.name, "ANN");
  record.user.rights[0] = 0x200;
  char key[256] = {};
  uint32_t length = kUserFileRecordSize;
  ASSERT_EQ(InsertRecord(kSecondUsersSlot, &record, &length, key, 0, MainFileTable()), 0);
  // Mode 3 names MASTER as the owner, yet JOE stays because ANN's bit 0x200 lets her see his
  // private record.
  SetOwnerMode(3, "MASTER", nullptr, 0, 0);
  // Starts at a value that is no flag, so the 1 expected below must have been written by the call.
  int privateFlag = -1;
  char owner[12] = {};
  EXPECT_EQ(ResolveRecordOwner(1, "JOE", "ANN", &privateFlag, owner, kSecondUsersSlot), 0);
  EXPECT_STREQ(owner, "JOE");
  EXPECT_EQ(privateFlag, 1);
  SetOwnerMode(5, nullptr, nullptr, 0, 0);
  EXPECT_EQ(ResolveRecordOwner(1, "JOE", "BOB", &privateFlag, owner, kSecondUsersSlot), -1)
      << "mode 5 skips a record the target may not see";
  SetOwnerMode(4, nullptr, nullptr, 0, 0);
  // BOB has no user record and so no bit 0x200. The result 1 tells that the owner was replaced,
  // where 0 told that it was kept.
  EXPECT_EQ(ResolveRecordOwner(1, "JOE", "BOB", &privateFlag, owner, kSecondUsersSlot), 1);
  EXPECT_STREQ(owner, "MASTER");
  // Without an owner there is nothing to resolve, even in the mode that has just replaced one.
  EXPECT_EQ(ResolveRecordOwner(1, nullptr, "BOB", &privateFlag, owner, kSecondUsersSlot), -1);
  SetOwnerMode(9, nullptr, nullptr, 0, 0);
  EXPECT_EQ(ResolveRecordOwner(0, "JOE", "BOB", &privateFlag, owner, kSecondUsersSlot), -1);
}

}  // namespace

namespace {

DialogControl ListControl(int id, const char* cls) {
  DialogControl c;
  c.id = id;
  c.class_name = cls;
  c.style = WS_CHILD | WS_VISIBLE | (std::strcmp(cls, "LISTBOX") == 0 ? LBS_NOTIFY : CBS_DROPDOWNLIST);
  c.cx = 80;
  c.cy = 60;
  return c;
}

// Reads back the texts of a list box or combo box in display order. Items must be shorter than 64
// bytes, since the messages carry no buffer size.
std::vector<std::string> Items(HWND control, bool combo) {
  std::vector<std::string> items;
  LRESULT count = SendMessage(control, combo ? CB_GETCOUNT : LB_GETCOUNT);
  for (LRESULT i = 0; i < count; ++i) {
    char text[64] = {};
    SendMessage(control, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

TEST_F(AccessTest, OwnerChoicesAndMovingThemBetweenLists) {
  SetDataDirectory(folder_.c_str());
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
  std::strcpy(CurrentUserId, "JOE");
  DialogTemplate t;
  t.style = WS_POPUP;
  t.cx = 200;
  t.cy = 100;
  t.controls = {ListControl(10, "COMBOBOX"), ListControl(11, "LISTBOX"), ListControl(12, "LISTBOX")};
  HWND dialog = CreateDialogIndirectParam(t, HWND(), {}, 0);
  ASSERT_TRUE(dialog);
  HWND combo = GetDlgItem(dialog, 10);

  // JOE, passed by name, is left out of the choices, while MASTER, the other user, is listed.
  ASSERT_EQ(FillUserGroupCombo(combo, 1, true, 0, "JOE", false), 0);
  EXPECT_EQ(Items(combo, true), (std::vector<std::string>{"Public", "Deleted", "MASTER", "[The Sales]",
                                                          "[The Suppor]"}));
  // Emptied first, so that the comparison sees the second fill alone.
  SendMessage(combo, CB_RESETCONTENT);
  FillUserGroupCombo(combo, 0, false, 1, nullptr, false);
  EXPECT_EQ(Items(combo, true), (std::vector<std::string>{"[The Sales]", "JOE"}))
      << "the user's own groups and the user";
  EXPECT_EQ(FillUserGroupCombo(HWND(), 0, false, 1, nullptr, false), -1);

  HWND from = GetDlgItem(dialog, 11);
  HWND to = GetDlgItem(dialog, 12);
  FillUserGroupList(from, true, 0);
  EXPECT_EQ(Items(from, false), (std::vector<std::string>{"Public", "Deleted", "[The Sales]",
                                                          "[The Suppor]", "JOE", "MASTER"}));
  SendMessage(from, LB_RESETCONTENT);
  for (const char* item : {"ANN", "A NAME OF 12+", "JOE"})
    SendMessage(from, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // ANN moves, then the 13 characters of the next item end the run, so JOE stays behind although
  // his name would fit.
  MoveAllListItems(dialog, from, to);
  EXPECT_EQ(Items(to, false), std::vector<std::string>{"ANN"}) << "moving stops at a long item";
  // The source now holds the long item at 0 and JOE at 1, so index 1 moves JOE and leaves the long
  // item alone.
  EXPECT_EQ(MoveListItem(1, from, to), 0);
  EXPECT_EQ(Items(from, false), std::vector<std::string>{"A NAME OF 12+"});
  DestroyWindow(dialog);
  CloseDataFile(kUsersFile, MainFileTable());
}

}  // namespace

namespace {

TEST_F(AccessTest, EntriesAreTestedByTheirOwnerAndPrivateFlag) {
  SetDataDirectory(folder_.c_str());
  FileTable& table = MainFileTable();
  ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, table, 0), 0);
  ASSERT_EQ(OpenDataFile(kEntryFile, 0, "", 0, table, 0), 0);
  struct Entry {
    const char* id;
    const char* owner;
    int16_t privateFlag;
  };
  for (const Entry& e : {Entry{"ACME", "ANN", 1}, Entry{"BETA", "JOE", 1}, Entry{"OPEN", "ANN", 0}}) {
    // Sized by the table's own record length, which is why the entry file must be open before the
    // records are built.
    std::vector<uint8_t> buffer(table[kEntryFile].recordLength + 64);
    InitEntryRecord(buffer.data());
    auto* record = reinterpret_cast<EntryRecord*>(buffer.data());
    record->key = MakeEntryKey(e.id, 0);
    CopyTextField(record->owner, sizeof record->owner, e.owner);
    record->privateFlag = e.privateFlag;
    CopyTextField(record->RecType, sizeof record->RecType, "1");
    CopyTextField(record->Last_Name, sizeof record->Last_Name, e.id);
    char key[256] = {};
    uint32_t length = kEntryFilePartSize;
    ASSERT_EQ(InsertRecord(kEntryFile, record, &length, key, 0, table), 0) << e.id;
  }
  struct Case {
    const char* id;
    const char* user;
    int keyNumber;
    int expected;
  };
  // A missing entry (GONE) gives 0 rather than an error. OPEN is public and passes for JOE, but a
  // user the users file does not hold is refused even that. BETA gives the same answer with key
  // number -1 and 0.
  const Case cases[] = {
      {"ACME", "JOE", -1, 0}, {"BETA", "JOE", -1, 1}, {"OPEN", "JOE", -1, 1},
      {"BETA", "JOE", 0, 1},  {"GONE", "JOE", -1, 0}, {"OPEN", "NOBODY", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " for " + c.user);
    EXPECT_EQ(CanAccessEntry(c.id, 0, 1, 1, c.user, c.keyNumber), c.expected);
  }
  CloseDataFile(kEntryFile, table);
  CloseDataFile(kUsersFile, table);
}

}  // namespace
