/*
 * Checks how paths in the Windows style, with drive letters, UNC shares and backslashes, are taken
 * apart, turned into native paths and used on the real file system. The first tests work on
 * strings alone. The later ones share a fixture that makes a temporary folder, calls the function
 * under test with the Windows form of a path, and then looks at the result through Qt or stat with
 * the native form. The fixture also records the message boxes, so a test can check both the return
 * code and what the user was told. The UNC root, the program folder, the current folder and TMPDIR
 * outlive a single call, so tests that change them put them back.
 */
#include "core/file_paths.h"

#include "text_files_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {

// A path and the four parts expected from it. An empty string means the part is absent, and in
// each row the four parts joined give the path again, separators included.
struct SplitCase {
  const char* path;
  const char* drive;
  const char* folder;
  const char* name;
  const char* extension;
};

// The drive of a share is the host and the share name, without the separator that follows. The
// extension starts at the last dot after the last separator: "archive.tar.gz" gives ".gz", while
// "dir\sub.d/name" has none, because its dot belongs to the folder.
TEST(PathParsing, SplitPathTakesDriveLettersAndUncSharesAsTheDrive) {
  const SplitCase cases[] = {
      {"\\\\srv\\share\\dir\\file.txt", "\\\\srv\\share", "\\dir\\", "file", ".txt"},
      {"//srv/share/dir/file.txt", "//srv/share", "/dir/", "file", ".txt"},
      {"\\\\srv/share\\file", "\\\\srv/share", "\\", "file", ""},
      {"\\\\srv\\share", "\\\\srv\\share", "", "", ""},
      {"C:\\Data\\KVZA.CRV", "C:", "\\Data\\", "KVZA", ".CRV"},
      {"c:/data/kvza.crv", "c:", "/data/", "kvza", ".crv"},
      {"C:file.txt", "C:", "", "file", ".txt"},
      {"dir\\sub.d/name", "", "dir\\sub.d/", "name", ""},
      {"archive.tar.gz", "", "", "archive.tar", ".gz"},
      {"/usr/lib/", "", "/usr/lib/", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    char drive[kMaxPathLength], folder[kMaxPathLength], name[kMaxPathLength], extension[kMaxPathLength];
    SplitPath(c.path, drive, folder, name, extension);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(extension, c.extension) << c.path;
    // GetFileName works in place, so the path is copied into a writable buffer first. It leaves
    // the name without folder and extension: "C:\Data\KVZA.CRV" becomes "KVZA", and "/usr/lib/"
    // becomes an empty string.
    char file_name[kMaxPathLength];
    std::strcpy(file_name, c.path);
    GetFileName(file_name);
    EXPECT_STREQ(file_name, c.name) << c.path;
  }
  SplitPath("C:\\x.y", nullptr, nullptr, nullptr, nullptr);  // every part may be left out
}

// One leading separator only makes a rooted path, so "\srv" is not UNC. Empty and null paths are
// accepted and answer false.
TEST(PathParsing, UncPathsBeginWithTwoSeparatorsOfEitherKind) {
  struct Case { const char* path; bool unc; };
  const Case cases[] = {{"\\\\srv\\share", true}, {"//srv/share", true}, {"\\/srv", true},
                        {"\\srv", false},          {"C:\\", false},       {"", false},
                        {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(IsUncPath(c.path), c.unc) << (c.path ? c.path : "null");
}

// "C:\Data" becomes absolute, but "c:data\x" becomes the relative "data/x", since no separator
// follows the drive. The byte 0xFC comes out as U+00FC, so the input is read as single-byte text
// and not as UTF-8.
TEST(PathParsing, NativePathsDropTheDriveAndPutSharesUnderTheUncRoot) {
  struct Case { const char* path; const char16_t* native; };
  const Case cases[] = {
      {"C:\\Data\\KVZA.CRV", u"/Data/KVZA.CRV"},
      {"c:data\\x", u"data/x"},
      {"\\\\srv\\share\\dir\\f.txt", u"/mnt/srv/share/dir/f.txt"},
      {"//srv/share", u"/mnt/srv/share"},
      {"relative\\path", u"relative/path"},
      {"/home/u/x", u"/home/u/x"},
      {"M\xFCller\\a", u"M\u00FCller/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(NativePath(c.path), QString::fromUtf16(c.native)) << c.path;
  // A root given with a closing slash must not lead to a double slash in the result. The setting
  // stays in force for later calls, which is why /mnt is put back at the end.
  SetUncRoot(QStringLiteral("/net/"));
  EXPECT_EQ(NativePath("\\\\srv\\share\\x"), QStringLiteral("/net/srv/share/x"));
  SetUncRoot(QStringLiteral("/mnt"));
}

// The answer ends in exactly one separator. A missing one is added in the kind the path already
// uses: "/opt/crv" gets a slash, "C:\Crv" a backslash. Null and the empty string both return to
// the executable's folder.
TEST(ProgramFolder, IsTheExecutablesFolderUnlessSet) {
  char folder[kMaxPathLength];
  SetProgramFolder(nullptr);
  EXPECT_EQ(std::string(GetProgramFolder(folder)),
            QCoreApplication::applicationDirPath().toStdString() + "/");
  struct Case { const char* set; const char* answer; };
  const Case cases[] = {{"/opt/crv", "/opt/crv/"}, {"/opt/crv/", "/opt/crv/"},
                        {"C:\\Crv", "C:\\Crv\\"},  {"C:\\Crv\\", "C:\\Crv\\"}};
  for (const auto& c : cases) {
    SetProgramFolder(c.set);
    EXPECT_STREQ(GetProgramFolder(folder), c.answer);
    EXPECT_EQ(GetProgramFolderPath(), c.answer);
  }
  SetProgramFolder("");
  EXPECT_EQ(GetProgramFolderPath(), QCoreApplication::applicationDirPath().toStdString() + "/");
}

// A temporary folder named with backslashes, as the program's own paths are.
class FolderTest : public text_files_test::ProgramFolderTest {
 protected:
  // The string module and the messages are written before OpenTextStore is called, so the store
  // opens on these short texts, and the tests compare the boxes with them. Clearing boxes_ last
  // makes each test count only its own boxes.
  void SetUp() override {
    ProgramFolderTest::SetUp();
    WriteModule(kStringModuleFile, {{16, "cannot create"},
                                    {415, "create %s?"},
                                    {1008, "cannot open %s"},
                                    {1975, "Create Folder"},
                                    {4014, "denied %s"}});
    WriteModule(kResourceModuleFile, text_files_test::kResources);
    WriteMessages(text_files_test::MessagesOf(text_files_test::kMessages));
    ASSERT_EQ(OpenTextStore(), 0);
    ASSERT_TRUE(work_.isValid());
    saved_current_ = QDir::currentPath();
    boxes_.clear();
  }
  // The current folder belongs to the whole process. It is restored here, before the destructor of
  // work_ deletes the temporary folder that a test may have entered.
  void TearDown() override {
    QDir::setCurrent(saved_current_);
    ProgramFolderTest::TearDown();
  }
  // With the temporary folder /tmp/t, "a/b" becomes "C:\tmp\t\a\b". Dropping the drive and turning
  // the separators leads back to the same file. An empty argument gives the folder itself with a
  // closing backslash.
  std::string Windows(const QString& relative) const {
    QString path = work_.path() + QLatin1Char('/') + relative;
    return "C:" + path.replace(QLatin1Char('/'), QLatin1Char('\\')).toStdString();
  }
  // The same place in native form, for checks through Qt that do not depend on the path code under
  // test.
  QString Native(const QString& relative) const { return work_.path() + QLatin1Char('/') + relative; }
  // Makes an empty file; its folder must exist already. A failed ASSERT here leaves only this
  // helper, and the test goes on.
  void Touch(const QString& relative) {
    QFile file(Native(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }

  QTemporaryDir work_;
  QString saved_current_;
};

// A pattern counts as existing when at least one entry matches it. Folders count as well, with or
// without a closing separator, and a native path is taken as readily as a Windows one.
TEST_F(FolderTest, FileExistsMatchesFilesFoldersAndWildcards) {
  Touch(QStringLiteral("KVZA.CRV"));
  ASSERT_TRUE(QDir(work_.path()).mkdir(QStringLiteral("sub")));
  struct Case { std::string path; bool exists; };
  const Case cases[] = {
      {Windows(QStringLiteral("KVZA.CRV")), true}, {Windows(QStringLiteral("KVZ?.CRV")), true},
      {Windows(QStringLiteral("*.CRV")), true},    {Windows(QStringLiteral("*.DAT")), false},
      {Windows(QStringLiteral("sub")), true},      {Windows(QStringLiteral("sub\\")), true},
      {Windows(QStringLiteral("missing")), false}, {Native(QStringLiteral("KVZA.CRV")).toStdString(), true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.path.c_str()), c.exists) << c.path;
}

// The second argument means quiet: true creates without asking. A result of 0 means the folder
// exists afterwards, whether it was made now or was there before.
TEST_F(FolderTest, CreateDirectoryPathMakesEveryMissingLevelAndLeavesTheCurrentFolder) {
  const QString current = QDir::currentPath();
  const std::string deep = Windows(QStringLiteral("a\\b/c"));
  EXPECT_EQ(CreateDirectoryPath(deep.c_str(), true), 0);
  EXPECT_TRUE(QFileInfo(Native(QStringLiteral("a/b/c"))).isDir());
  EXPECT_EQ(QDir::currentPath(), current);
  EXPECT_TRUE(boxes_.empty());

  // An existing folder: no question.
  EXPECT_EQ(CreateDirectoryPath(deep.c_str(), false), 0);
  EXPECT_TRUE(boxes_.empty());

  // A relative path counts from the current folder at every level.
  ASSERT_TRUE(QDir::setCurrent(work_.path()));
  EXPECT_EQ(CreateDirectoryPath("rel\\x\\y", true), 0);
  EXPECT_TRUE(QFileInfo(Native(QStringLiteral("rel/x/y"))).isDir());
  // The current folder is reported with symbolic links resolved, so it is compared with the
  // canonical form of the temporary folder.
  EXPECT_EQ(QDir::currentPath(), QDir(work_.path()).canonicalPath());
}

// Cancelling gives 1 and leaves the disk unchanged, OK gives 0 and makes the folder. Each case has
// a folder named after its answer, so one case cannot find the folder of another.
TEST_F(FolderTest, CreateDirectoryPathAsksUnlessQuiet) {
  struct Case { int answer; int result; bool made; };
  const Case cases[] = {{IDCANCEL, 1, false}, {IDOK, 0, true}};
  for (const auto& c : cases) {
    const QString relative = QStringLiteral("asked%1").arg(c.answer);
    const std::string path = Windows(relative);
    answer_ = [&c](const MessageBoxRequest&) { return c.answer; };
    boxes_.clear();
    EXPECT_EQ(CreateDirectoryPath(path.c_str(), false), c.result);
    ASSERT_EQ(boxes_.size(), 1u);
    // The question is text 415 with the path exactly as the caller passed it, backslashes
    // included.
    EXPECT_EQ(boxes_[0].text, "create " + path + "?");
    EXPECT_EQ(QFileInfo(Native(relative)).isDir(), c.made);
  }
}

// Quiet leaves out the question but not the error: a level that cannot be made still shows one
// box, text 16 under caption 1975, and the result is 1.
TEST_F(FolderTest, CreateDirectoryPathReportsALevelThatCannotBeMade) {
  Touch(QStringLiteral("blocker"));  // a file where a folder should be
  const std::string path = Windows(QStringLiteral("blocker\\inner"));
  EXPECT_EQ(CreateDirectoryPath(path.c_str(), true), 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "cannot create");
  EXPECT_EQ(boxes_[0].caption, "Create Folder");
}

TEST_F(FolderTest, ChangeDirectoryReportsAFolderItCannotEnter) {
  EXPECT_EQ(ChangeDirectory(Windows(QString()).c_str()), 0);
  // Native of an empty string ends in a slash and currentPath does not, hence the added one.
  EXPECT_EQ(QDir::currentPath() + QLatin1Char('/'), Native(QString()));
  const std::string missing = Windows(QStringLiteral("missing"));
  EXPECT_EQ(ChangeDirectory(missing.c_str()), 1);
  // One box after two calls shows that the successful change was silent.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "cannot open " + missing);
}

TEST_F(FolderTest, CreateFolderMakesOneLevelOnly) {
  EXPECT_TRUE(CreateFolder(Windows(QStringLiteral("one")).c_str()));
  // The parent "two" is missing, so the call fails. The last check then shows that the failed call
  // did not leave "two" behind.
  EXPECT_FALSE(CreateFolder(Windows(QStringLiteral("two\\three")).c_str()));
  EXPECT_TRUE(SetCurrentFolder(Windows(QStringLiteral("one")).c_str()));
  EXPECT_FALSE(SetCurrentFolder(Windows(QStringLiteral("two")).c_str()));
}

TEST_F(FolderTest, TemporaryNamesAreUniqueAndTakenWhenNumberedByTheSystem) {
  // TMPDIR points to the test's folder during the three calls and is restored before any check. A
  // null value means that it was not set, so it is removed again instead of being set to an empty
  // text.
  const QByteArray saved = qgetenv("TMPDIR");
  qputenv("TMPDIR", work_.path().toLocal8Bit());
  char first[kMaxPathLength], second[kMaxPathLength], given[kMaxPathLength];
  // Number 0 asks for a free number and creates the file to reserve the name. Only three
  // characters of the prefix count, so "KVZABC" also gives KVZ and the two names must differ by
  // number. A given number is written in hexadecimal: "KV" with 0x1A2B gives KV1A2B.TMP.
  MakeTempFileName("KVZ", 0, first);
  MakeTempFileName("KVZABC", 0, second);
  MakeTempFileName("KV", 0x1A2B, given);
  if (saved.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", saved);

  const QRegularExpression pattern(QRegularExpression::escape(work_.path()) +
                                   QStringLiteral("/KVZ[0-9A-F]{1,4}\\.TMP"));
  EXPECT_TRUE(pattern.match(QString::fromLocal8Bit(first)).hasMatch()) << first;
  EXPECT_TRUE(pattern.match(QString::fromLocal8Bit(second)).hasMatch()) << second;
  EXPECT_STRNE(first, second);
  EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(first)));
  EXPECT_EQ(QString::fromLocal8Bit(given), work_.path() + QStringLiteral("/KV1A2B.TMP"));
  EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(given))) << "a given number creates nothing";
}

TEST_F(FolderTest, ReadOnlyModeTwoClearsEveryWriteBit) {
  Touch(QStringLiteral("file.dat"));
  const std::string path = Windows(QStringLiteral("file.dat"));
  struct stat status;
  EXPECT_EQ(SetFileReadOnly(path.c_str(), 2), 0);
  ASSERT_EQ(::stat(Native(QStringLiteral("file.dat")).toLocal8Bit().constData(), &status), 0);
  // Octal 0222 covers the write bits of owner, group and others: a file of mode 0644 has to end as
  // 0444. Mode 0 must give back at least the owner's bit.
  EXPECT_EQ(status.st_mode & 0222, 0u);
  EXPECT_EQ(SetFileReadOnly(path.c_str(), 0), 0);
  ASSERT_EQ(::stat(Native(QStringLiteral("file.dat")).toLocal8Bit().constData(), &status), 0);
  EXPECT_NE(status.st_mode & S_IWUSR, 0u);
  // Failure is reported as the errno value itself, not as -1.
  EXPECT_EQ(SetFileReadOnly(Windows(QStringLiteral("missing")).c_str(), 2), ENOENT);
}

TEST_F(FolderTest, ShortAndLongFormsNeedAnExistingPath) {
  Touch(QStringLiteral("file.dat"));
  const std::string path = Windows(QStringLiteral("file.dat"));
  char short_path[kMaxPathLength], long_path[kMaxPathLength];
  // The length of the temporary folder's path depends on the machine, so the short form is checked
  // only where it fits. Passing null for it, as below, asks for the long form alone and avoids the
  // limit.
  if (path.size() <= 79) {
    EXPECT_EQ(GetShortAndLongPath(path.c_str(), short_path, long_path), 0);
    EXPECT_EQ(std::string(short_path), path);
  }
  EXPECT_EQ(GetShortAndLongPath(path.c_str(), nullptr, long_path), 0);
  EXPECT_EQ(std::string(long_path), path);
  EXPECT_EQ(GetShortAndLongPath(Windows(QStringLiteral("missing")).c_str(), short_path, long_path), ENOENT);

  // A short form longer than 79 characters is refused, never cut to another name.
  const QString deep = QStringLiteral("a_rather_long_folder_name/another_rather_long_folder_name");
  ASSERT_TRUE(QDir(work_.path()).mkpath(deep));
  const std::string long_one = Windows(deep);
  // Makes sure the case tests what it should: the two folder names with their separator take 57
  // characters, and "C:" and one more separator add 3, so the temporary folder's path must have at
  // least 20.
  ASSERT_GT(long_one.size(), 79u);
  EXPECT_EQ(GetShortAndLongPath(long_one.c_str(), short_path, long_path), ENAMETOOLONG);
  // After the refusal the short form is empty, while the long form is still filled in.
  EXPECT_STREQ(short_path, "");
  EXPECT_EQ(std::string(long_path), long_one);
}

TEST(FileVersion, FilesHaveNoVersionResource) {
  // Starting from 7 shows that a failing call sets both numbers to zero and does not leave them as
  // they were.
  uint32_t high = 7, low = 7;
  EXPECT_FALSE(GetFileVersion("/bin/sh", &high, &low));
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(low, 0u);
}

}  // namespace
