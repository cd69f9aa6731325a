// The frame's data windows over a start: the folder opened and logged into at
// start, the openers' outcomes, the windows of the last run, closing the folder,
// logging in again and closing the program.

#include "shell/tests/shell_fixture.h"

#include "core/registry_access.h"
#include "data/config_file.h"
#include "data/id_counter.h"
#include "data/user_file_record.h"
#include "folders/folder_directory.h"
#include "shell/frame_messages.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class DataWindowsTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_TRUE(folders_.isValid());
  }
  void TearDown() override {
    CloseAllDataFiles();
    ShellFixture::TearDown();
  }

  std::string FolderPath(const char* name) {
    QDir(folders_.path()).mkpath(name);
    return folders_.filePath(name).toStdString();
  }

  QTemporaryDir folders_;
};

TEST_F(DataWindowsTest, AnEmptyFolderOnTheCommandLineOpensLogsInAndShowsTheAddressBook) {
  CMainFrame* frame = Start("/P:" + FolderPath("fresh"));
  ASSERT_NE(frame, nullptr) << BoxTexts();
  EXPECT_NE(FolderIsOpen, 0) << BoxTexts();
  EXPECT_TRUE(frame->IsUserLoggedIn()) << BoxTexts();
  EXPECT_STREQ(CurrentUserId, "MASTER");
  EXPECT_EQ(frame->MdiClient()->subWindowList().size(), 1) << BoxTexts();
}

}  // namespace
