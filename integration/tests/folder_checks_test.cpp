// The folder checks other programs may ask for by path: the security switch and a
// user's password, with a wait after each failure that doubles per user and
// folder (the waits are recorded, never slept).

#include "folders/tests/folders_fixture.h"
#include "integration/automation_object.h"
#include "integration/failed_check_delay.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class FolderChecksTest : public folders_test::FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    FailedChecks().Reset();
    FailedChecks().SetWait([this](std::chrono::milliseconds wait) { waits_.push_back(wait); });
  }
  void TearDown() override {
    FailedChecks().SetWait(nullptr);
    FailedChecks().Reset();
    FoldersTest::TearDown();
  }

  std::vector<std::chrono::milliseconds> waits_;
};

TEST_F(FolderChecksTest, SecurityIsReadOnlyFromAFolderOfThisGeneration) {
  const std::string open = Folder("open");
  const std::string secure = Folder("secure");
  MakeUsersFile(open, 0, {{"JOE", "Secret"}});
  MakeUsersFile(secure, 1, {{"JOE", "Secret"}});
  EXPECT_EQ(CheckFolderSecurityByPath(open), 0);
  EXPECT_EQ(CheckFolderSecurityByPath(secure), 1);
  EXPECT_EQ(CheckFolderSecurityByPath(secure + "/../secure"), 1) << "taken in its canonical form";
  EXPECT_EQ(CheckFolderSecurityByPath(std::string(300, 'x')), -34) << "a path too long";
  EXPECT_EQ(CheckFolderSecurityByPath(Folder("empty")), -35) << "no folder of this generation";
  EXPECT_EQ(CheckFolderSecurityByPath(open + "/missing"), 0);
}

TEST_F(FolderChecksTest, RightsComeOnlyWithTheRightPasswordAndFailuresWaitLonger) {
  const std::string secure = Folder("secure");
  const std::string open = Folder("open");
  MakeUsersFile(secure, 1, {{"JOE", "Secret"}});
  MakeUsersFile(open, 0, {{"JOE", "Secret"}});
  int16_t rights[6] = {7, 7, 7, 7, 7, 7};

  EXPECT_FALSE(ValidateFolderUserByPath(secure, "JOE", "wrong", rights));
  EXPECT_EQ(rights[0], 7) << "no rights after a failure";
  EXPECT_FALSE(ValidateFolderUserByPath(secure, "joe", "guess", rights));
  EXPECT_FALSE(ValidateFolderUserByPath(secure + "/.", "JOE", "again", rights)) << "the same folder";
  EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{500ms, 1000ms, 2000ms}));
  // Another user's failures count on their own.
  EXPECT_FALSE(ValidateFolderUserByPath(secure, "ANN", "x", rights));
  EXPECT_EQ(waits_.back(), 500ms);

  // The login's letter-case rule; a success forgets the user's failures.
  EXPECT_TRUE(ValidateFolderUserByPath(secure, "joe", "secret", rights));
  EXPECT_EQ(rights[0], 0x00FF);
  EXPECT_FALSE(ValidateFolderUserByPath(secure, "JOE", "wrong", rights));
  EXPECT_EQ(waits_.back(), 500ms);

  // Without security any password of a user there is good.
  rights[0] = 7;
  EXPECT_TRUE(ValidateFolderUserByPath(open, "JOE", "anything", rights));
  EXPECT_EQ(rights[0], 0x00FF);

  // The waits stop growing at their cap.
  for (int i = 0; i < 10; ++i) ValidateFolderUserByPath(secure, "BOB", "x", rights);
  EXPECT_EQ(waits_.back(), FailedCheckDelay::kCap);
}

}  // namespace
