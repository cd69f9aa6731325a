// The exact-text password check beside the folded one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "data/exact_password.h"
#include "data/user_file_record.h"

namespace {

struct ExactCase {
  const char* typed;
  bool exact;
  bool folded;
};

TEST(ExactPassword, SetPasswordKeepsBothFormsAndOnlyTheExactOneTellsCaseApart) {
  UserFileRecord user;
  InitUserFileRecord(kUserRecordKind, &user);
  // Eleven characters: the longest password a user record holds.
  ASSERT_EQ(SetUserPassword(&user, "Secret12345"), 0);
  const ExactCase cases[] = {
      {"Secret12345", true, true},
      {"SECRET12345", false, true},
      {"Secret1234", false, false},
      {"", false, false},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(UserPasswordMatchesExactly(&user, c.typed), c.exact);
    EXPECT_EQ(UserPasswordMatches(&user, c.typed), c.folded);
  }
  // Nothing in the clear.
  const char* bytes = reinterpret_cast<const char*>(&user);
  EXPECT_EQ(std::search(bytes, bytes + sizeof user, "Secret", "Secret" + 6), bytes + sizeof user);
}

TEST(ExactPassword, OlderRecordsAreComparedAsTheyWereStored) {
  UserFileRecord user;
  InitUserFileRecord(kUserRecordKind, &user);
  CopyTextField(user.user.password, sizeof user.user.password, "Old");
  EXPECT_TRUE(UserPasswordMatchesExactly(&user, "Old"));
  EXPECT_FALSE(UserPasswordMatchesExactly(&user, "OLD"));
  EXPECT_FALSE(UserPasswordMatchesExactly(&user, "Old1"));
  EXPECT_FALSE(UserPasswordMatchesExactly(&user, "Ol"));

  // Only the folded hash (written before the exact one was kept): that one decides.
  InitUserFileRecord(kUserRecordKind, &user);
  ASSERT_EQ(SetUserPassword(&user, "Abc"), 0);
  ClearUserExactPassword(&user);
  EXPECT_TRUE(UserPasswordMatchesExactly(&user, "abc"));
  EXPECT_FALSE(UserPasswordMatchesExactly(&user, "abd"));
}

}  // namespace
