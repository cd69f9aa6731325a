// The user groups dialogs over a folder with security on and three users.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/fields/screen_property_sheet.h"
#include "folders/tests/folders_fixture.h"
#include "folders/user_groups.h"
#include "platform/ui/dialog_window.h"

namespace {

using folders_test::FoldersTest;

// Runs the user groups dialogs on a users file made for each test and checks what they leave in
// it. SetUp creates three users and the group "Suppor", listed as "The Suppor", and keeps the file
// open throughout, because the dialogs and the helpers both work on it. Actions are queued with
// OnDialogs before a dialog function is called, and they press buttons and read lists by control
// number. Groups reads the stored groups back, so most checks of a change rest on the file and not
// on what the dialog shows.
constexpr int kGroupList = 1254;

class UserGroupsTest : public FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    folder_ = Folder("office");
    MakeUsersFile(folder_, 1, {{"JOE", "pw"}, {"ANN", "pw"}, {"BOB", "pw"}},
                  {{"Suppor", {"MASTER", "ANN"}}});
    // OpenDataFile is given no path, so the data directory has to be set first.
    SetDataDirectory(folder_.c_str());
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
    // The member functions take a group by its key name and not by the ID a user types, so it is
    // worked out once here.
    MakeGroupKeyName("Suppor", support_);
  }
  void TearDown() override {
    // Closed before the base fixture is taken down.
    CloseDataFile(kUsersFile, MainFileTable());
    FoldersTest::TearDown();
  }

  struct Group {
    std::string description;
    std::vector<std::string> members;
    // Compares members in order as well, so both sides have to be sorted: Groups does it for the
    // file, and the expected lists are written that way.
    bool operator==(const Group&) const = default;
  };
  // The groups of file 9 in key order, each with its members sorted.
  static std::vector<Group> Groups() {
    std::vector<Group> groups;
    char key[kUserNameSize] = {};
    char description[41] = {};
    // Each call fills key and description for one group; any status other than 0 ends the walk.
    for (int status = GetFirstGroup(kUsersFile, key, description); status == 0;
         status = GetNextGroup(kUsersFile, key, description)) {
      Group group{description, {}};
      // A member key is the two-byte record kind followed by the group's key name, hence the 2 in
      // the size and in the offset below.
      char memberKey[2 + kUserNameSize] = {};
      const int16_t kind = kGroupMembersKind;
      std::memcpy(memberKey, &kind, 2);
      std::memcpy(memberKey + 2, key, kUserNameSize);
      char member[kUserNameSize + 1] = {};
      // GetFirstMember and GetNextMember return the member's slot, from which the next call goes
      // on. A negative slot means there are no more.
      for (int slot = GetFirstMember(memberKey, member); slot >= 0;
           slot = GetNextMember(slot, memberKey, member))
        group.members.push_back(member);
      std::sort(group.members.begin(), group.members.end());
      groups.push_back(group);
      // The member walk moved the file; the next group is found from its key.
      GetUserFileRecord(kUsersFile, key, kGroupRecordKind, kNoLock, nullptr);
    }
    return groups;
  }

  static std::vector<std::string> ListTexts(HWND dialog, int id) {
    std::vector<std::string> texts;
    HWND list = GetDlgItem(dialog, id);
    for (int i = 0, n = static_cast<int>(SendMessage(list, LB_GETCOUNT)); i < n; ++i) {
      char text[64] = {};
      // LB_GETTEXT is told no buffer size, so an entry and its end must fit in the 64 bytes.
      SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      texts.push_back(text);
    }
    return texts;
  }
  static void SelectText(HWND dialog, int id, const char* text) {
    auto texts = ListTexts(dialog, id);
    auto at = std::find(texts.begin(), texts.end(), text);
    ASSERT_NE(at, texts.end()) << text;
    // ListTexts keeps the order of the list, so the position found is also the index to select.
    SendMessage(GetDlgItem(dialog, id), LB_SETCURSEL, at - texts.begin());
  }
  // The fixed part of a text, before its first argument.
  static std::string Lead(int text) {
    // A text without '%' comes back whole, because find then gives npos and substr runs to the
    // end.
    std::string lead = GetText(text);
    return lead.substr(0, lead.find('%'));
  }

  std::string folder_;
  char support_[kUserNameSize] = {};
};

TEST_F(UserGroupsTest, NewGroupNameRules) {
  struct Case {
    const char* what;
    const char* id;
    const char* name;
    int refusal;         // text number of the box, 0 when the group is added
    bool reshown;        // the add dialog comes again after the refusal
    const char* stored;  // the description written
  };
  // The rules look at the name without its brackets: "[Sales]" is stored as "Sales", and
  // "[Deleted]" is refused like "DELETED". A name or ID that another group has is refused in a
  // different way from the rest: the add dialog closes and a new one opens.
  const Case cases[] = {
      {"accepted", "Sales", "Sales people", 0, false, "Sales people"},
      {"brackets are dropped", "Sales", "[Sales]", 0, false, "Sales"},
      {"no ID", "", "Sales", 160, false, nullptr},
      {"no name", "Sales", "", 159, false, nullptr},
      {"the public owner's label", "Sales", "public", 161, false, nullptr},
      {"Deleted", "Sales", "DELETED", 161, false, nullptr},
      {"Deleted in brackets", "Sales", "[Deleted]", 161, false, nullptr},
      {"a user's id", "Sales", "BOB", 153, false, nullptr},
      {"another group's name in other letter case", "Sales", "the suppor", 184, true, nullptr},
      {"another group's ID", "Suppor", "Help desk", 185, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    const std::vector<Group> before = Groups();
    int result = 0;
    std::vector<DialogAction> actions = {
        [&](HWND groups) {
          // Button 11 opens the add dialog and returns when that is over, including one shown
          // again. Only then does 8 close the groups dialog.
          Press(groups, 11);
          Press(groups, 8);
        },
        [&](HWND add) {
          Type(add, 1257, c.id);
          Type(add, 1258, c.name);
          Press(add, IDOK);
          // For these refusals the same dialog stays up and needs a Cancel. A reshown one is
          // cancelled by the extra action below instead.
          if (c.refusal && !c.reshown) Press(add, IDCANCEL);
        },
    };
    if (c.reshown) {
      actions.push_back([&](HWND again) {
        // The refused name is still in the new dialog, so the user can correct it.
        EXPECT_EQ(Text(again, 1258), c.name);
        Press(again, IDCANCEL);
      });
    }
    OnDialogs(actions);
    result = RunUserGroupsDialog(HWND(), "MASTER");
    EXPECT_TRUE(AllDialogsHandled());
    if (c.refusal) {
      ASSERT_EQ(boxes_.size(), 1u);
      // Only the part before the first argument is compared, as the box shows the text with its
      // arguments filled in.
      EXPECT_EQ(boxes_[0].text.rfind(Lead(c.refusal), 0), 0u) << boxes_[0].text;
      EXPECT_EQ(Groups(), before);
      EXPECT_EQ(result, IDCANCEL);
      continue;
    }
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(result, IDOK);
    // The master user is the new group's only member.
    std::vector<Group> expected = before;
    expected.push_back({c.stored, {"MASTER"}});
    std::vector<Group> after = Groups();
    // The new group was put at the end of expected, while Groups returns key order, so both are
    // sorted by description before they are compared.
    std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.description < b.description; });
    std::sort(after.begin(), after.end(), [](auto& a, auto& b) { return a.description < b.description; });
    EXPECT_EQ(after, expected);
    char key[kUserNameSize] = {};
    MakeGroupKeyName("Sales", key);
    // Accepted cases all use the ID "Sales", so its key finds the new group. Without the deletion
    // the next case would start with one group too many.
    ASSERT_EQ(DeleteGroup(key), 0);
  }
  EXPECT_TRUE(AllDialogsHandled());
}

TEST_F(UserGroupsTest, MembersAreWrittenOnlyWhereTheyChanged) {
  struct Case {
    const char* what;
    // Button 9 takes the selected user out of the group and 11 puts one in.
    std::vector<std::pair<int, const char*>> moves;  // button, user
    int button;
    std::vector<std::string> members;
  };
  const Case cases[] = {
      // A member written again would show twice; one removed and added again
      // would lose its place.
      {"out and back in", {{9, "ANN"}, {11, "ANN"}}, IDOK, {"ANN", "MASTER"}},
      {"one added", {{11, "JOE"}}, IDOK, {"ANN", "JOE", "MASTER"}},
      {"one removed", {{9, "ANN"}}, IDOK, {"MASTER"}},
      {"cancelled", {{9, "ANN"}, {11, "BOB"}}, IDCANCEL, {"ANN", "MASTER"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnDialogs({[&](HWND members) {
      EXPECT_EQ(Text(members, 1261), "The Suppor");
      for (auto [button, user] : c.moves) {
        // The user is selected in the list he leaves: 102 holds those outside the group, 107 its
        // members.
        SelectText(members, button == 11 ? 102 : 107, user);
        Press(members, button);
      }
      Press(members, c.button);
    }});
    EXPECT_EQ(RunGroupMembersDialog(HWND(), support_, "The Suppor"), c.button);
    ASSERT_EQ(Groups().size(), 1u);
    EXPECT_EQ(Groups()[0].members, c.members);
    // Back to the members the case started from.
    RemoveGroupMember(support_, "JOE");
    if (c.members == std::vector<std::string>{"MASTER"}) {
      UserFileRecord record;
      ASSERT_EQ(AddGroupMember(kUsersFile, &record, support_, "ANN"), 0);
    }
  }
}

TEST_F(UserGroupsTest, AddGroupBringsInTheOtherGroupsMembersAndEmptyUsersDisableAdding) {
  UserFileRecord record;
  char key[kUserNameSize] = {};
  ASSERT_EQ(AddGroupRecord(kUsersFile, &record, "Field", "Field", key), 0);
  ASSERT_EQ(AddGroupMember(kUsersFile, &record, key, "JOE"), 0);
  ASSERT_EQ(AddGroupMember(kUsersFile, &record, key, "BOB"), 0);
  OnDialogs({[&](HWND members) {
    EXPECT_EQ(ListTexts(members, 106), std::vector<std::string>{"Field"});
    // Nothing is selected first: "Field" is the only other group, and the button takes it as it
    // stands.
    Press(members, 13);
    // JOE and BOB join ANN and MASTER, which makes everyone a member. With nobody left to add,
    // list 102 is empty and both adding buttons are disabled.
    EXPECT_EQ(ListTexts(members, 107), (std::vector<std::string>{"ANN", "BOB", "JOE", "MASTER"}));
    EXPECT_TRUE(ListTexts(members, 102).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(members, 11)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(members, 13)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(members, 9)));
    Press(members, IDOK);
  }});
  EXPECT_EQ(RunGroupMembersDialog(HWND(), support_, "The Suppor"), IDOK);
  // Index 1, because "Field" comes before "Suppor" in key order.
  EXPECT_EQ(Groups()[1].members, (std::vector<std::string>{"ANN", "BOB", "JOE", "MASTER"}));
}

TEST_F(UserGroupsTest, RenamingKeepsTheIdAndRefusesAnotherGroupsName) {
  UserFileRecord record;
  char key[kUserNameSize] = {};
  ASSERT_EQ(AddGroupRecord(kUsersFile, &record, "Field", "Field", key), 0);
  OnDialogs({
      [&](HWND groups) {
        SelectText(groups, kGroupList, "The Suppor");
        Press(groups, 12);
        // Runs after the two actions below, since button 12 returns only when the rename is
        // finished.
        EXPECT_EQ(ListTexts(groups, kGroupList), (std::vector<std::string>{"Field", "Help desk"}));
        Press(groups, 8);
      },
      [&](HWND properties) {
        EXPECT_EQ(Text(properties, 1257), "Suppor");
        // "FIELD" differs from the other group's name in letter case only and is refused with 184,
        // after which the properties dialog opens again.
        Type(properties, 1258, "FIELD");
        Press(properties, IDOK);
      },
      [&](HWND again) {
        Type(again, 1258, "[Help desk]");
        Press(again, IDOK);
      },
  });
  EXPECT_EQ(RunUserGroupsDialog(HWND(), "MASTER"), IDOK);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind(Lead(184), 0), 0u);
  // The group is still second: its key comes from the ID, which renaming leaves alone.
  EXPECT_EQ(Groups()[1].description, "Help desk");
  EXPECT_EQ(DialogHelpBlocked, 1);
}

TEST_F(UserGroupsTest, DeletingTheLastGroupDisablesItsButtons) {
  // One answer for each press of button 9: the first is cancelled and keeps the group, the second
  // confirms and deletes it.
  answers_ = {IDCANCEL, IDOK};
  OnDialogs({[&](HWND groups) {
    Press(groups, 9);  // the loss of records not confirmed
    EXPECT_EQ(ListTexts(groups, kGroupList).size(), 1u);
    Press(groups, 9);
    EXPECT_TRUE(ListTexts(groups, kGroupList).empty());
    for (int button : {12, 10, 9}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(groups, button))) << button;
    // Adding a group needs none to be selected, so button 11 stays enabled with the list empty.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(groups, 11)));
    Press(groups, 8);
  }});
  EXPECT_EQ(RunUserGroupsDialog(HWND(), "MASTER"), IDOK);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(Groups().empty());
}

TEST_F(UserGroupsTest, OtherUsersSeeTheGroupsOfTheChosenUser) {
  UserFileRecord record;
  char key[kUserNameSize] = {};
  ASSERT_EQ(AddGroupRecord(kUsersFile, &record, "Field", "Field", key), 0);
  ASSERT_EQ(AddGroupMember(kUsersFile, &record, key, "JOE"), 0);
  struct Case {
    const char* user;
    std::vector<std::string> groups;
  };
  const Case cases[] = {{"ANN", {"The Suppor"}}, {"JOE", {"Field"}}, {"BOB", {}}};
  // The current user decides which dialog opens, and the argument whose groups it shows. JOE is
  // not the master user, so he gets the membership dialog, for ANN and BOB as well as for himself.
  std::strcpy(CurrentUserId, "JOE");
  // Set to 1 beforehand, so that the 0 seen inside the dialog and the 1 after it show the value
  // being cleared for the dialog and then put back.
  DialogHelpBlocked = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    OnDialogs({[&](HWND membership) {
      EXPECT_EQ(DialogHelpBlocked, 0);
      EXPECT_EQ(Text(membership, 1000), c.user);
      EXPECT_EQ(ListTexts(membership, kGroupList), c.groups);
      Press(membership, IDCANCEL);
    }});
    RunUserGroupsDialog(HWND(), c.user);
    EXPECT_EQ(DialogHelpBlocked, 1);
  }
  EXPECT_TRUE(AllDialogsHandled());
}

}  // namespace
