// The command that writes the names of the saved lists into a file of the list
// export folder, over the command language.

#include "addressbook/list/saved_list_files.h"
#include "integration/dde_commands.h"
#include "integration/tests/entry_folder_fixture.h"

#include <QDir>
#include <QFile>

#include <string>

namespace {

using integration_test::EntryFolderTest;

class ListFileCommandTest : public EntryFolderTest {
 protected:
  void SetUp() override {
    EntryFolderTest::SetUp();
    if (HasFatalFailure()) return;
    wasOpen_ = FolderIsOpen;
    FolderIsOpen = 1;
    ForgetCreatedListFiles();
    folder_ = ListExportDirectory();
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder_)));
    QFile foreign(QString::fromStdString(folder_ + "/foreign.txt"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("keep me");
  }
  void TearDown() override {
    FolderIsOpen = wasOpen_;
    ForgetCreatedListFiles();
    EntryFolderTest::TearDown();
  }

  int wasOpen_ = 0;
  std::string folder_;
};

// Faults guarded: a file the command may not make answered 1, which the caller
// showed as a data file's status text; and any full path answered -101, so a
// macro could not write the list where its user asked.
TEST_F(ListFileCommandTest, AFileThatCannotBeMadeIsTheFileArgumentsFault) {
  const std::string elsewhere = folder_ + "/../elsewhere";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(elsewhere)));
  const struct {
    const char* what;
    std::string file;
    int answer;
  } cases[] = {
      {"a file the command did not make", "foreign.txt", DdeArgumentError(2)},
      {"no file", "", DdeArgumentError(2)},
      {"a file outside the export folder", "../outside.txt", DdeArgumentError(2)},
      {"a new file", "names.txt", 0},
      {"a full path the caller names", elsewhere + "/names.txt", 0},
      {"a full path into no folder", elsewhere + "/none/names.txt", DdeArgumentError(2)},
  };
  for (const auto& c : cases) {
    DdeConversation conversation;
    conversation.topic = kApplicationTopic;
    const uint16_t status =
        ExecuteDdeCommands(conversation, HWND(), "[CreateListToFile(SavedLists," + c.file + ")]");
    EXPECT_EQ(conversation.lastError, c.answer) << c.what;
    EXPECT_EQ((status & kDdeAckPositive) != 0, c.answer == 0) << c.what;
  }
  QFile foreign(QString::fromStdString(folder_ + "/foreign.txt"));
  ASSERT_TRUE(foreign.open(QIODevice::ReadOnly));
  EXPECT_EQ(foreign.readAll().toStdString(), "keep me");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder_ + "/names.txt")));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder_ + "/../outside.txt")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(elsewhere + "/names.txt")));
}

}  // namespace
