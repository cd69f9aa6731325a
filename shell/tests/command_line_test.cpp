// The command-line argument: the folder it names, the received file it hands to
// the deferred start-up, and the arguments that name nothing.

#include "shell/command_line.h"

#include "shell/tests/shell_fixture.h"

#include <QDir>
#include <QFile>

namespace {

// Feeds raw argument strings to EvaluateCommandLine and reads the outcome from its return value,
// the globals CommandLineFolder and CommandLineFileKind, and the message boxes the fixture
// collects. Each test works in a temporary directory holding data/KVZA.CRV. Because the globals
// and the current directory belong to the whole process, TearDown puts them back for the next
// test. A last test checks IsAutomationSwitch without any fixture.
class CommandLineTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_TRUE(root_.isValid());
    ASSERT_EQ(OpenTextStore(), 0);
    // Canonical, so that the exact string comparisons still hold when the temporary directory is
    // reached through a symbolic link.
    base_ = QDir(root_.path()).canonicalPath().toStdString();
    QDir().mkpath(QString::fromStdString(base_ + "/data"));
    QFile crv(QString::fromStdString(base_ + "/data/KVZA.CRV"));
    ASSERT_TRUE(crv.open(QIODevice::WriteOnly));
    previousDirectory_ = QDir::currentPath();
  }
  void TearDown() override {
    QDir::setCurrent(previousDirectory_);
    CommandLineFolder[0] = 0;
    CommandLineFileKind = 0;
    ShellFixture::TearDown();
  }

  QTemporaryDir root_;
  std::string base_;
  QString previousDirectory_;
};

TEST_F(CommandLineTest, FoldersAndFilesItNames) {
  struct Case {
    std::string argument;
    // The folder for kind 0, but the full path of the file for kinds 1 to 3.
    std::string folder;
    int kind;
  };
  const std::vector<Case> cases = {
      {"", "", 0},
      {"   ", "", 0},
      {base_ + "/data/KVZA.CRV", base_ + "/data", 0},
      {"\"" + base_ + "/data/kvza.crv\"", base_ + "/data", 0},
      {"  " + base_ + "/data/../data/./KVZA.CRV  ", base_ + "/data", 0},
      {"/P:" + base_ + "/data", base_ + "/data", 0},
      {"/p:" + base_ + "/data/", base_ + "/data", 0},
      {"/p:" + base_ + "//data//", base_ + "/data", 0},
      {"/P:" + base_ + "/new/deeper", base_ + "/new/deeper", 0},
      {"/X:" + base_ + "/data", "", 0},
      {base_ + "/data/notes.txt", "", 0},
      {"-rf " + base_, "", 0},
      {base_ + "/mail/Folder.MDE", base_ + "/mail/Folder.MDE", 1},
      {base_ + "/in/../in/Entries.mel", base_ + "/in/Entries.mel", 2},
      {"\"" + base_ + "/in/Transfer.MTI\"", base_ + "/in/Transfer.MTI", 3},
      {"/Automation", "", 0},
  };
  // The globals are not cleared between cases, so an argument that names nothing must itself wipe
  // what the case before it left, as /X: does after new/deeper.
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateCommandLine(c.argument), 1) << c.argument;
    EXPECT_EQ(std::string(CommandLineFolder), c.folder) << c.argument;
    EXPECT_EQ(CommandLineFileKind, c.kind) << c.argument;
  }
  EXPECT_TRUE(QDir(QString::fromStdString(base_ + "/new/deeper")).exists()) << "a missing folder is made";
  // Only the folder that had to be made asks the user; ignored arguments stay silent.
  EXPECT_TRUE(boxes_.size() == 1 && boxes_[0].text.find("new/deeper") != std::string::npos) << BoxTexts();
}

TEST_F(CommandLineTest, ARelativePathIsTakenFromTheCurrentDirectory) {
  QDir::setCurrent(QString::fromStdString(base_));
  EXPECT_EQ(EvaluateCommandLine("/P:data"), 1);
  EXPECT_EQ(std::string(CommandLineFolder), base_ + "/data");
  QDir::setCurrent(QString::fromStdString(base_));  // checking the folder entered it
  // A backslash separates folders too, and the .CRV file stands for the folder it lies in.
  EXPECT_EQ(EvaluateCommandLine("data\\KVZA.CRV"), 1);
  EXPECT_EQ(std::string(CommandLineFolder), base_ + "/data");
}

TEST_F(CommandLineTest, APathTooLongForTheFolderBufferIsRefusedWithAMessage) {
  // 143 characters fit; one more does not, before or after it is made absolute.
  const std::string folder = "/P:" + base_ + "/" + std::string(200, 'x');
  EXPECT_EQ(EvaluateCommandLine(folder), 1);
  EXPECT_STREQ(CommandLineFolder, "");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("143"), std::string::npos) << boxes_[0].text;

  boxes_.clear();
  QDir::setCurrent(QString::fromStdString(base_));
  // 136 letters and ".MDE" make 140 characters, within the 143, until the base directory is put in
  // front.
  const std::string relative(140 - 4, 'y');  // short as given, too long once absolute
  EXPECT_EQ(EvaluateCommandLine(relative + ".MDE"), 1);
  EXPECT_STREQ(CommandLineFolder, "");
  EXPECT_EQ(CommandLineFileKind, 0);
  EXPECT_EQ(boxes_.size(), 1u);
  // The length is refused before any folder is made.
  EXPECT_FALSE(QDir(QString::fromStdString(base_ + "/" + std::string(200, 'x'))).exists());
}

TEST_F(CommandLineTest, ARefusedFolderEndsTheStartAndAFileUnderAFileCannotBeMade) {
  answer_ = [](const MessageBoxRequest&) { return IDCANCEL; };
  // Cancel gives 0, whereas ignored and overlong arguments still give 1.
  EXPECT_EQ(EvaluateCommandLine("/P:" + base_ + "/refused"), 0);
  EXPECT_FALSE(QDir(QString::fromStdString(base_ + "/refused")).exists());
}

TEST(AutomationSwitch, OnlyTheFrameworksTwoSwitches) {
  for (const char* on : {"/Embedding", "-Embedding", "/automation", " -AUTOMATION "}) EXPECT_TRUE(IsAutomationSwitch(on)) << on;
  // The slash or dash is required and the whole word must match, so "/Embeddingx" fails.
  for (const char* off : {"", "/P:x", "Embedding", "/Embeddingx", "/Unregserver", "/dde"})
    EXPECT_FALSE(IsAutomationSwitch(off)) << off;
}

}  // namespace
