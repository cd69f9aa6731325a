// CONFIG.KVZ, its lines, and the folder named on the command line.

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/config_file.h"
#include "data_fixture.h"

namespace {

using data_test::DataTest;

class ConfigFileTest : public DataTest {
 protected:
  // The file is opened without Qt's text mode, so CR, LF and Ctrl-Z reach the disk exactly as
  // given. Opening it write-only empties it first, so the cases of a loop do not add up, and the
  // destructor closes it before the caller goes on to read it.
  void WriteConfig(const std::string& bytes) {
    QFile file(QString::fromStdString(DataPath() + "/CONFIG.KVZ"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  // The folder has to exist, because a line naming a missing one is reported instead of followed.
  // The result has no closing slash, so expected paths add "/KVZU.CRV" themselves.
  std::string MakeFolder(const std::string& name) {
    QDir(QString::fromStdString(DataPath())).mkpath(QString::fromStdString(name));
    return DataPath() + "/" + name;
  }
  std::string PathOf(DataFileNumber file) { return MainFileTable()[file].path; }
};

TEST_F(ConfigFileTest, KeyLinesMoveTheirFilesWithThePathAsWritten) {
  std::string users = MakeFolder("SharedUsers");
  std::string notes = MakeFolder("notes");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"CR LF, equals sign, lower-case key", "kvzu=" + users + "\r\nKVZN;" + notes + "\r\n"},
      {"LF alone", "kvzu " + users + "\nKVZN = " + notes + "\n"},
      {"Ctrl-Z ends the file", "KVZU=" + users + "\r\nKVZN=" + notes + "\r\n\x1AKVZN=/nowhere\r\n"},
      {"empty lines between", "\r\n\r\nKVZU=" + users + "\r\n\nKVZN=" + notes},
  };
  // In the Ctrl-Z case the line behind the mark would be the later KVZN line and so would win;
  // finding notes in the path shows that reading stopped at the mark. No case names KVZC, so the
  // entry file stays in the data folder.
  for (const auto& c : cases) {
    WriteConfig(c.text);
    boxes_.clear();
    SetDataDirectory(DataPath().c_str());
    EXPECT_EQ(PathOf(kUsersFile), users + "/KVZU.CRV") << c.name;
    EXPECT_EQ(PathOf(kNoteFile), notes + "/KVZN.CRV") << c.name;
    EXPECT_EQ(PathOf(kEntryFile), DataPath() + "/KVZC.CRV") << c.name;
    EXPECT_TRUE(boxes_.empty()) << c.name;
  }
}

TEST_F(ConfigFileTest, TheLaterOfTwoLinesWins) {
  std::string first = MakeFolder("first");
  std::string second = MakeFolder("second");
  WriteConfig("KVZC=" + first + "\r\nKVZC=" + second + "\r\n");
  SetDataDirectory(DataPath().c_str());
  EXPECT_EQ(PathOf(kEntryFile), second + "/KVZC.CRV");
}

TEST_F(ConfigFileTest, LinesNamingNoFolderAreReportedAndSkipped) {
  QFile plain(QString::fromStdString(DataPath() + "/plain.txt"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const struct {
    std::string line;
    std::string message;
  } cases[] = {
      {"KVZU=" + DataPath() + "/plain.txt", "line 2 of CONFIG.KVZ: " + DataPath() +
                                                "/plain.txt is not a folder"},
      {"KVZU=" + DataPath() + "/missing", "line 2 of CONFIG.KVZ: " + DataPath() +
                                              "/missing does not exist"},
  };
  for (const auto& c : cases) {
    WriteConfig("KVZX\r\n" + c.line + "\r\n");  // a line without a path is skipped quietly
    boxes_.clear();
    SetDataDirectory(DataPath().c_str());
    EXPECT_EQ(PathOf(kUsersFile), DataPath() + "/KVZU.CRV");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.message);
  }
}

TEST_F(ConfigFileTest, UsersDirectoryFromTheFirstUsersLine) {
  std::string users = MakeFolder("U1");
  std::string other = MakeFolder("U2");
  // KVZU stands twice here and the first one is expected, unlike in the file table, where the
  // later of two lines wins.
  WriteConfig("KVZC=" + other + "\nKVZU=" + users + "\nKVZU=" + other + "\n");
  char directory[kFilePathSize];
  // The buffer goes in holding the data folder and comes back holding the users folder with a
  // slash at its end.
  std::strcpy(directory, DataPath().c_str());
  ReadUsersDirectory(directory);
  EXPECT_EQ(std::string(directory), users + "/");
}

// A tmpfile stream is binary, so line ends are not translated before ReadConfigLine sees them. The
// rewind is required between writing and reading the same stream.
std::vector<std::string> LinesOf(const std::string& bytes, int size) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  std::vector<std::string> lines;
  std::vector<char> buffer(static_cast<size_t>(size));
  while (ReadConfigLine(buffer.data(), size, file)) lines.emplace_back(buffer.data());
  std::fclose(file);
  return lines;
}

TEST(ConfigLines, EachLineEndsInOneLineFeed) {
  const struct {
    std::string bytes;
    int size;
    std::vector<std::string> lines;
  } cases[] = {
      {"A=1\r\nB=2\r\n", 265, {"A=1\n", "B=2\n"}},
      {"A=1\nB=2", 265, {"A=1\n", "B=2"}},
      {"A=1\r\n\r\nB=2\r\n", 265, {"A=1\n", "\n", "B=2\n"}},
      {"A=1\r\n\x1A" "B=2\r\n", 265, {"A=1\n"}},
      {"ABCDEFGHIJ", 5, {"ABCD", "EFGH", "IJ"}},  // no line end: pieces of size - 1
      {"", 265, {}},
  };
  // With size 5 a piece holds four characters and the terminator, so ten letters come back as 4, 4
  // and 2. In the Ctrl-Z case the literal is split because B is a hex digit and would otherwise
  // join the escape.
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.bytes, c.size), c.lines) << c.bytes;
}

TEST_F(ConfigFileTest, FolderOnTheCommandLine) {
  std::string target = DataPath() + "/Sales";
  const struct {
    std::string argument;
    std::string folder;
    int action;
  } cases[] = {
      {"/P:" + target + "/", target, 0},
      {"/p:" + target, target, 0},
      {"  \"" + target + "/SALES.CRV\"  ", target, 0},
      {target + "/sales.crv", target, 0},
      {"X.MEL", "", 2},
      {"x.mde", "", 1},
      {"X.MTI", "", 3},
      {"report.txt", "", 0},
  };
  for (const auto& c : cases) {
    char folder[kFilePathSize];
    // Starting at -1 shows that the parser writes the action even when it is 0. The folder buffer
    // is likewise not preset, so an expected empty string has to come from the parser.
    int action = -1;
    EXPECT_EQ(ParseFolderArgument(folder, c.argument.c_str(), &action), 1) << c.argument;
    EXPECT_EQ(std::string(folder), c.folder) << c.argument;
    EXPECT_EQ(action, c.action) << c.argument;
  }
  // Nothing in this test creates the Sales folder, so its existence shows that parsing the
  // argument made it.
  EXPECT_TRUE(QDir(QString::fromStdString(target)).exists());
}

// Kept outside the test so that the lambda can write to it without a capture.
std::string lastTitle;

TEST_F(ConfigFileTest, MainWindowTitleWithAndWithoutAFolder) {
  // The expected captions match the fixture's strings 404, with the folder name in place of %s,
  // and 405, which has no place for one.
  SetMainWindowTitleSeam([](const char* caption) { lastTitle = caption; });
  SetMainWindowTitle("Sales");
  EXPECT_EQ(lastTitle, "Corvantix - Sales");
  SetMainWindowTitle("");
  EXPECT_EQ(lastTitle, "Corvantix");
  SetMainWindowTitleSeam(nullptr);
}

}  // namespace
