#pragma once
// A folder with security on, the administrator and three users, opened as the
// current folder with its users file; the program's own texts and screens.

#include <cstring>
#include <string>

#include "data/extended_get.h"
#include "data/id_counter.h"
#include "data/record_calls.h"
#include "data/user_file_record.h"
#include "folders/tests/folders_fixture.h"
#include "preferences/settings_page.h"

namespace preferences_test {

class PreferencesTest : public folders_test::FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    folder_ = Folder("office");
    MakeUsersFile(folder_, 1, {{"ANN", "annpw"}, {"BOB", "bobpw"}, {"JOE", "joepw"}}, {{"Sales", {"ANN", "BOB"}}});
    SetDataDirectory(folder_.c_str());
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, MainFileTable(), 0), 0);
    FolderIsOpen = 1;
    LogIn("MASTER");
  }
  void TearDown() override {
    UnlockAllRecords(kUsersFile, MainFileTable());
    CloseDataFile(kUsersFile, MainFileTable());
    FolderIsOpen = 0;
    FoldersTest::TearDown();
  }

  // The user is logged in: his id is current and his record in the buffer,
  // locked as the sheets' runner leaves it.
  void LogIn(const char* id) {
    UnlockAllRecords(kUsersFile, MainFileTable());
    std::memset(CurrentUserId, 0, sizeof CurrentUserId);
    std::strcpy(CurrentUserId, id);
    SetEditedUserId(id);
    ASSERT_EQ(GetUserFileRecord(kUsersFile, id, kUserRecordKind, kLockWait, nullptr), 0) << id;
  }

  static UserFileRecord StoredUser(const char* id) {
    UserFileRecord record;
    EXPECT_EQ(GetUserFileRecord(kUsersFile, id, kUserRecordKind, kNoLock, &record), 0) << id;
    return record;
  }
  static bool UserExists(const char* id) {
    UserFileRecord record;
    return GetUserFileRecord(kUsersFile, id, kUserRecordKind, kNoLock, &record) == 0;
  }

  std::string folder_;
};

}  // namespace preferences_test
