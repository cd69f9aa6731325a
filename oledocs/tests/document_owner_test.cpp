// Owner texts given for documents, on a folder with the users ANN (logged in)
// and BOB and the group SALES ("Sales Team") of ANN's and OTHERS ("Others") of
// BOB's.

#include "oledocs/document_owner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/tests/records_fixture.h"
#include "data/user_file_record.h"
#include "folders/access.h"
#include "folders/owner_lists.h"
#include "oledocs/tests/document_users.h"

namespace {

class DocumentOwnerTest : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    if (HasFatalFailure()) return;
    std::strcpy(CurrentUserId, "ANN");
    static UserFileRecord record;
    ASSERT_NO_FATAL_FAILURE(document_test::OpenUsersAnnAndBob(record));
    const std::pair<const char*, const char*> groups[] = {{"Sales Team", "ANN"}, {"Others", "BOB"}};
    for (const auto& [description, member] : groups) {
      char groupKey[12] = {};
      const std::string name = description[0] == 'S' ? "SALES" : "OTHERS";
      ASSERT_EQ(AddGroupRecord(kUsersFile, &record, description, name.c_str(), groupKey), 0);
      ASSERT_EQ(AddGroupMember(kUsersFile, &record, groupKey, member), 0);
    }
    ASSERT_EQ(LoadGroupTable(kCurrentGroupTable, kUsersFile, "ANN"), 0);
    ASSERT_EQ(GetUserFileRecord(kUsersFile, "ANN", kUserRecordKind, kNoLock, nullptr), 0);
  }
  void TearDown() override {
    EXPECT_TRUE(ReportedStatuses().empty());
    ClearGroupTable(kCurrentGroupTable);
    CloseDataFile(kUsersFile, Main());
    RecordsTest::TearDown();
  }
};

TEST_F(DocumentOwnerTest, OwnerTextsAreJudged) {
  struct Case {
    const char* text;
    int privateFlag;
    bool fixedOwners;
    int expected;
  };
  const Case cases[] = {
      {"", 1, false, kOwnerNotFound},  // empty is 0 even when private
      {"", 1, true, kOwnerNotFound},
      {"NOBODY", 0, false, kOwnerNotFound},
      {"BOB", 0, false, kOwnerIsUser},
      {"BOB", 1, false, kOwnerNotAllowed},  // BOB's private records are not ANN's to see
      {"ANN", 1, false, kOwnerIsUser},
      {"BOB", 0, true, kOwnerIsUserFixedOwners},
      {"ANN", 1, true, kPrivateNotAllowed},
      {"Sales Team", 1, false, kOwnerIsGroupByDescription},
      {"Others", 1, false, kOwnerNotAllowed},
  };
  for (const Case& c : cases) {
    if (c.fixedOwners) UserRecordBuffer.user.rights[0] |= kRightFixedOwners;
    else UserRecordBuffer.user.rights[0] &= ~kRightFixedOwners;
    EXPECT_EQ(CheckDocumentOwner(c.text, c.privateFlag), c.expected)
        << c.text << " private " << c.privateFlag << " fixed " << c.fixedOwners;
  }
  // The logged-in user's record stays in the buffer.
  EXPECT_STREQ(UserRecordBuffer.user.name, "ANN");
}

TEST_F(DocumentOwnerTest, AGroupStandsForItsName) {
  char candidate[13];
  ASSERT_EQ(CheckDocumentOwner("Sales Team", 1, candidate), kOwnerIsGroupByDescription);
  char description[64] = {};
  EXPECT_EQ(GetGroupDescription(candidate, description), 0);
  EXPECT_STREQ(description, "Sales Team");
  // The group's name given as the text names the same group.
  const std::string name = candidate;
  EXPECT_EQ(CheckDocumentOwner(name.c_str(), 1, candidate), kOwnerIsGroupByName);
  EXPECT_EQ(name, candidate);
}

}  // namespace
