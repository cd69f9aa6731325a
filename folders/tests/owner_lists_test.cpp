// The owner lists: what a combo offers and selects for a record's owner, and
// which choices are taken back.

#include <cstring>

#include "data/id_counter.h"
#include "data/record_heads.h"
#include "folders/owner_lists.h"
#include "folders/tests/folders_fixture.h"
#include "framework/framework_seams.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/messages.h"

namespace {

using folders_test::FoldersTest;

// Checks the owner combo against a real combo box in a small dialog, with JOE as the current user
// and member of one of two groups. SetUp opens the users file, loads the group table from it and
// routes the rights query to rights_, and TearDown undoes this. The tests fill the combo for a
// record's owner and private flag, pick a row by its text and read back the owner and flag it
// stands for.
class OwnerListsTest : public FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    folder_ = Folder("owners");
    // ANN is no user of this folder, only a member of the second group, so she serves as the other
    // user and Suppor as a group JOE is not in.
    MakeUsersFile(folder_, 1, {{"JOE", "pw"}}, {{"Sales", {"JOE"}}, {"Suppor", {"ANN"}}});
    ASSERT_EQ(OpenDataFile(kSecondUsersSlot, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
    // Reads the groups through the slot, so it must follow the open above.
    LoadGroupTable(0, kSecondUsersSlot, "JOE");
    // A group owns a record under a key name made at run time. The case tables therefore write
    // SALES or SUPPORT, and the tests swap in these buffers.
    MakeGroupKeyName("Sales", sales_);
    MakeGroupKeyName("Suppor", support_);
    std::strcpy(CurrentUserId, "JOE");
    // The lambda reads rights_ at each call, so a test can change it after SetUp. It holds this,
    // so TearDown resets the seams before the object goes.
    GetFrameworkSeams().rightsWord = [this](int word) { return word == 0 ? rights_ : 0u; };
    DialogTemplate t;
    t.style = WS_POPUP;
    t.cx = 200;
    t.cy = 100;
    DialogControl c;
    c.id = 10;
    c.class_name = "COMBOBOX";
    c.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST;
    c.cx = 80;
    c.cy = 60;
    t.controls = {c};
    dialog_ = CreateDialogIndirectParam(t, HWND(), {}, 0);
    ASSERT_TRUE(dialog_);
    combo_ = GetDlgItem(dialog_, 10);
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    ResetFrameworkSeams();
    CloseDataFile(kSecondUsersSlot, MainFileTable());
    FoldersTest::TearDown();
  }
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    for (LRESULT i = 0; i < SendMessage(combo_, CB_GETCOUNT); ++i) {
      char text[64] = {};
      SendMessage(combo_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    return items;
  }
  std::string Selected() {
    char text[64] = {};
    SendMessage(combo_, CB_GETLBTEXT, SendMessage(combo_, CB_GETCURSEL), reinterpret_cast<LPARAM>(text));
    return text;
  }
  void Select(const std::string& text) {
    // Starting at -1 searches from the first row. A text that is not in the list yields CB_ERR,
    // which clears the selection instead of choosing a wrong row.
    SendMessage(combo_, CB_SETCURSEL,
                SendMessage(combo_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
  }

  std::string folder_;
  char sales_[12] = {};
  char support_[12] = {};
  unsigned rights_ = 0;
  HWND dialog_;
  HWND combo_;
};

// Another user's name is added only when the record is private to that user, and the list is then
// disabled. A private record of a foreign group shows that group even with group mode off.
TEST_F(OwnerListsTest, OffersAndSelects) {
  struct Case {
    const char* name;
    const char* owner;  // "SALES"/"SUPPORT" stand for the group references
    int privateFlag;
    int groupMode;
    std::vector<std::string> items;
    std::string selected;
    bool enabled;
  } cases[] = {
      {"NewRecord", "", 0, 1, {"Public", "JOE", "[The Sales]"}, "Public", true},
      {"OwnPrivate", "JOE", 1, 1, {"Public", "JOE", "[The Sales]"}, "JOE", true},
      {"PublicOfAnotherUserStaysPublic", "ANN", 0, 1, {"Public", "JOE", "[The Sales]"}, "Public", true},
      {"PrivateOfAnotherUser", "ANN", 1, 1, {"Public", "JOE", "ANN", "[The Sales]"}, "ANN", false},
      {"OwnGroup", "SALES", 1, 1, {"Public", "JOE", "[The Sales]"}, "[The Sales]", true},
      {"GroupModeOffHidesGroups", "", 0, 0, {"Public", "JOE"}, "Public", true},
      {"OtherGroupPrivate", "SUPPORT", 1, 0, {"Public", "JOE", "[The Suppor]"}, "[The Suppor]", false},
  };
  for (const Case& c : cases) {
    const char* owner = std::strcmp(c.owner, "SALES") == 0 ? sales_ : std::strcmp(c.owner, "SUPPORT") == 0 ? support_ : c.owner;
    // The same combo is filled again for each case, so the exact comparison of the rows also
    // proves that old ones are removed.
    ASSERT_EQ(FillOwnerCombo(combo_, owner, c.privateFlag, c.groupMode), 0);
    EXPECT_EQ(Items(), c.items) << c.name;
    EXPECT_EQ(Selected(), c.selected) << c.name;
    EXPECT_EQ(IsWindowEnabled(combo_), c.enabled) << c.name;
  }
}

// JOE's own private record would leave the list enabled, as the OwnPrivate case shows, so only the
// right can disable it here.
TEST_F(OwnerListsTest, FixedOwnersRightDisablesTheList) {
  rights_ = kRightFixedOwners;
  FillOwnerCombo(combo_, "JOE", 1, 1);
  EXPECT_FALSE(IsWindowEnabled(combo_));
}

TEST_F(OwnerListsTest, ReadsTheChoiceAsOwnerAndFlag) {
  struct Case {
    const char* choice;
    std::string owner;
    int privateFlag;
  } cases[] = {{"Public", "JOE", 0}, {"JOE", "JOE", 1}, {"[The Sales]", "SALES", 1}};
  FillOwnerCombo(combo_, "", 0, 1);
  for (const Case& c : cases) {
    Select(c.choice);
    char owner[13] = {};
    // Neither valid value, so the 0 expected for Public must have been written by the call.
    int privateFlag = -1;
    ASSERT_EQ(ReadOwnerCombo(combo_, owner, &privateFlag), 0);
    EXPECT_EQ(std::string(owner), c.owner == "SALES" ? std::string(sales_) : c.owner) << c.choice;
    EXPECT_EQ(privateFlag, c.privateFlag) << c.choice;
  }
}

// Owner and flag go in with the record's old values and are replaced only if the choice counts as
// a change. Public on a public record of ANN would read as JOE with flag 0, yet ANN is kept.
TEST_F(OwnerListsTest, ChoiceKeepsTheOwnerOfAnotherUser) {
  struct Case {
    const char* name;
    const char* owner;
    int privateFlag;
    const char* choice;
    bool changed;
    std::string newOwner;
    int newFlag;
  } cases[] = {
      {"OwnToPublic", "JOE", 1, "Public", true, "JOE", 0},
      {"OwnToGroup", "JOE", 1, "[The Sales]", true, "SALES", 1},
      {"OthersPrivateStays", "ANN", 1, "Public", false, "ANN", 1},
      {"OthersPublicKeptPublic", "ANN", 0, "Public", false, "ANN", 0},
      {"OthersPublicTakenOver", "ANN", 0, "JOE", true, "JOE", 1},
  };
  for (const Case& c : cases) {
    FillOwnerCombo(combo_, c.owner, c.privateFlag, 1);
    // The selection is set by message, which works on a disabled list too. So Public can be picked
    // for ANN's private record, and the choice must be taken back.
    Select(c.choice);
    char owner[13] = {};
    std::strcpy(owner, c.owner);
    int privateFlag = c.privateFlag;
    EXPECT_EQ(ReadOwnerComboChoice(combo_, owner, &privateFlag), c.changed) << c.name;
    EXPECT_EQ(std::string(owner), c.newOwner == "SALES" ? std::string(sales_) : c.newOwner) << c.name;
    EXPECT_EQ(privateFlag, c.newFlag) << c.name;
  }
}

}  // namespace
