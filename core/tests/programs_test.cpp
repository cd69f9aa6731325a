/*
 * Checks how programs are started, how command lines are split, which addresses and files may be
 * opened, and how the program for a file type is found. In most tests a request passes through the
 * real code up to the starter, opener or launcher, where a recording function takes the place of
 * the real one. One test goes on to the desktop's own handler, with a recorder as the program that
 * opens the file, and the file-type tests read a registry in a temporary folder.
 */
#include "core/programs.h"
#include "platform/desktop/tests/recording_handler.h"

#include "core/file_paths.h"
#include "platform/registry/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Started {
  QString program;
  QStringList arguments;
};

// Records what would have been started or opened instead of doing it.
class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Set functions return what was installed before, which TearDown needs to put back. The
    // recorder reads start_result_ at each call, so a test can change the outcome after SetUp.
    previous_starter_ = SetProgramStarter([this](const QString& program, const QStringList& arguments) {
      started_.push_back({program, arguments});
      return start_result_;
    });
    previous_opener_ = SetUrlOpener([this](const QUrl& address) {
      opened_.push_back(address);
      return true;
    });
    // Without a launcher, opening a document goes straight to the opener; a test that wants one
    // sets its own.
    previous_launcher_ = SetProgramLauncher({});
  }
  void TearDown() override {
    // The recorders hold this, so they must be replaced before the fixture is destroyed.
    SetProgramStarter(previous_starter_);
    SetUrlOpener(previous_opener_);
    SetProgramLauncher(previous_launcher_);
  }

  std::vector<Started> started_;
  std::vector<QUrl> opened_;
  StartResult start_result_ = StartResult::Started;

 private:
  ProgramStarter previous_starter_;
  UrlOpener previous_opener_;
  ProgramLauncher previous_launcher_;
};

TEST_F(ProgramsTest, AnArgumentWithBlanksAndShellCharactersStaysOneArgument) {
  const std::string hostile = "a b; rm -rf / | cat $HOME `id` \"q\" & y > out";
  EXPECT_EQ(RunProgram("C:\\Tools\\app.exe", {hostile, "second"}, 1), kProgramStarted);
  ASSERT_EQ(started_.size(), 1u);
  // The program's path loses its drive and gets forward slashes. The arguments are compared
  // unchanged, quotes and blanks included.
  EXPECT_EQ(started_[0].program, QStringLiteral("/Tools/app.exe"));
  ASSERT_EQ(started_[0].arguments.size(), 2);
  EXPECT_EQ(started_[0].arguments[0], QString::fromStdString(hostile));
  EXPECT_EQ(started_[0].arguments[1], QStringLiteral("second"));
}

TEST_F(ProgramsTest, RunProgramAnswersInTheStartersNumbering) {
  struct Case { StartResult result; int answer; };
  const Case cases[] = {{StartResult::Started, kProgramStarted},
                        {StartResult::AlreadyRunning, 32},
                        {StartResult::Failed, kProgramNotStarted}};
  for (const auto& c : cases) {
    start_result_ = c.result;
    EXPECT_EQ(RunProgram("app", {}, 1), c.answer);
  }
  // The rows above did reach the starter. Emptying the list lets the check below prove that an
  // empty program name and a blank command line never get that far.
  started_.clear();
  EXPECT_EQ(RunProgram("", {}, 1), kProgramNotStarted);
  EXPECT_EQ(RunCommandLine("   ", 1), kProgramNotStarted);
  EXPECT_TRUE(started_.empty());
}

TEST_F(ProgramsTest, CommandLinesAreSplitNotPutThroughAShell) {
  EXPECT_EQ(RunCommandLine("\"C:\\Program Files\\x.exe\" \"a;b|c\" $(id) && reboot", 1), kProgramStarted);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, QStringLiteral("/Program Files/x.exe"));
  // Quotes only group words here. The characters $( ) and && have no meaning and arrive as
  // ordinary text, so "reboot" is just the fourth argument.
  EXPECT_EQ(started_[0].arguments,
            (QStringList{QStringLiteral("a;b|c"), QStringLiteral("$(id)"), QStringLiteral("&&"),
                         QStringLiteral("reboot")}));
}

TEST(CommandLines, SplitByTheQuotingRulesOfRegisteredCommands) {
  struct Case { const char* line; std::vector<std::string> parts; };
  const Case cases[] = {
      {"\"C:\\Program Files\\App\\app.exe\" \"%1\"", {"C:\\Program Files\\App\\app.exe", "%1"}},
      {"prog a  b", {"prog", "a", "b"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog a\\\"b", {"prog", "a\"b"}},
      {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},
      {"prog C:\\dir\\ x", {"prog", "C:\\dir\\", "x"}},
      {"prog \"\"", {"prog", ""}},
      {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
      {"C:\\dir\\prog.exe", {"C:\\dir\\prog.exe"}},
      {"  prog  ", {"prog"}},
      {"\tprog\targ", {"prog", "arg"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.parts) << c.line;
}

TEST_F(ProgramsTest, OnlyWebMailAndExistingFilesOpen) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString document = folder.filePath(QStringLiteral("letter.txt"));
  {
    // Opening for writing creates the empty file, and the end of the block closes it; a path to a
    // file opens only if the file exists.
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct Case { std::string text; bool opened; QUrl address; };
  const Case cases[] = {
      {"https://example.com/a?b=c", true, QUrl(QStringLiteral("https://example.com/a?b=c"))},
      {"HTTP://example.com", true, QUrl(QStringLiteral("http://example.com"))},
      {"mailto:sales@example.com", true, QUrl(QStringLiteral("mailto:sales@example.com"))},
      {"www.example.com", true, QUrl(QStringLiteral("http://www.example.com"))},
      {document.toStdString(), true, QUrl::fromLocalFile(document)},
      {"file:///etc/passwd", false, {}},
      {"javascript:alert(1)", false, {}},
      {"ftp://example.com", false, {}},
      {"smb://server/share", false, {}},
      {"C:\\missing\\letter.doc", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    opened_.clear();
    EXPECT_EQ(OpenWithShell(c.text.c_str()), c.opened) << c.text;
    if (c.opened) {
      ASSERT_EQ(opened_.size(), 1u) << c.text;
      EXPECT_EQ(opened_[0], c.address) << c.text;
    } else {
      EXPECT_TRUE(opened_.empty()) << c.text;
    }
  }
  EXPECT_TRUE(started_.empty()) << "opening never starts a program directly";
}

// Fault guarded: the web commands and the address buttons opened any existing
// local file (a .desktop file among them) as a file: address.
TEST_F(ProgramsTest, WebAddressesOnlyOpenAsAddresses) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string launcher = folder.filePath(QStringLiteral("run.desktop")).toStdString();
  {
    QFile file(QString::fromStdString(launcher));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const std::pair<std::string, bool> cases[] = {
      {"http://example.com", true},  {"HTTPS://example.com/x", true}, {"mailto:a@b.c", true},
      {" https://x.y ", true},       {"http://", false},              {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},     {"C:\\Windows\\calc.exe", false}, {"javascript:alert(1)", false},
      {"www.example.com", true},     {"", false},                     {launcher, false},
  };
  for (const auto& [text, web] : cases) {
    opened_.clear();
    // Both functions must agree on every text; if they drift apart, a caller that asks first would
    // offer an address that then does not open.
    EXPECT_EQ(IsWebAddress(text), web) << text;
    EXPECT_EQ(OpenWebAddress(text.c_str()), web) << text;
    EXPECT_EQ(opened_.size(), web ? 1u : 0u) << text;
  }
  EXPECT_FALSE(OpenWebAddress(nullptr));
}

TEST_F(ProgramsTest, OpenDocumentFileTriesTheLauncherFirst) {
  QTemporaryDir folder;
  const QString document = folder.filePath(QStringLiteral("plan.txt"));
  {
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const std::string path = document.toStdString();
  struct Case { bool has_launcher; int launched; size_t opened; };
  // The launcher's answer 33 counts as a start, so the opener is not asked; after 31 the opener
  // gets the file. The row without a launcher has to stay last: it removes the lambda, which
  // refers to variables of the loop, before the call below the loop.
  const Case cases[] = {{true, 33, 0}, {true, 31, 1}, {false, 0, 1}};
  for (const auto& c : cases) {
    opened_.clear();
    std::vector<std::string> seen_parameters;
    if (c.has_launcher) {
      SetProgramLauncher([&](const char*, const std::vector<std::string>& parameters) {
        seen_parameters = parameters;
        return c.launched;
      });
    } else {
      SetProgramLauncher({});
    }
    // Succeeds in each row, whichever way the file is opened; the size of opened_ tells the two
    // ways apart.
    EXPECT_TRUE(OpenDocumentFile(path.c_str(), {"/p"}));
    EXPECT_EQ(opened_.size(), c.opened);
    if (c.has_launcher) {
      EXPECT_EQ(seen_parameters, std::vector<std::string>{"/p"});
    }
  }
  EXPECT_FALSE(OpenDocumentFile(""));
}

// Fault guarded: files and addresses opened through QDesktopServices, which
// answered false on a machine without xdg-utils and on the offscreen platform.
TEST(DesktopPrograms, FilesAndAddressesOpenWithTheDesktopsProgram) {
  // This test has no fixture, so no recording opener is installed and the call goes all the way to
  // a handler program.
  RecordingHandler recorder;
  const std::string file = recorder.MakeFile("minutes of 3 May.crvsample").string();
  EXPECT_TRUE(OpenWithShell(file.c_str()));
  // The blanks in the file name must not split it: the handler gets the whole path as its only
  // argument.
  EXPECT_EQ(recorder.Arguments(), std::vector<std::string>{file});
  // Without this, the second check could pass on the arguments left from the first call.
  recorder.Forget();
  EXPECT_TRUE(OpenDocumentFile(file.c_str()));
  EXPECT_EQ(recorder.Arguments(), std::vector<std::string>{file});
  const std::string missing = (recorder.folder() / "gone.crvsample").string();
  EXPECT_FALSE(OpenWithShell(missing.c_str()));
}

TEST(CommandLines, ExtractProgramPathFindsTheProgramPart) {
  struct Case { const char* line; const char* program; };
  // A quoted program comes back without its quotes when nothing or one argument follows. With two
  // arguments, as in /p /q, the whole line comes back unchanged, and so does an empty pair of
  // quotes. An unquoted program ends at the first blank.
  const Case cases[] = {
      {"\"C:\\Program Files\\a.exe\" \"%1\"", "C:\\Program Files\\a.exe"},
      {"\"C:\\Program Files\\a.exe\"", "C:\\Program Files\\a.exe"},
      {"\"C:\\x y\\a.exe\" /p", "C:\\x y\\a.exe"},
      {"\"C:\\x y\\a.exe\" /p /q", "\"C:\\x y\\a.exe\" /p /q"},
      {"notepad.exe %1", "notepad.exe"},
      {"notepad.exe", "notepad.exe"},
      {"\"\"", "\"\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractProgramPath(c.line), c.program) << c.line;
  // Only the program part is looked up on the disk: /bin/sh counts as existing although "-c x"
  // follows it.
  EXPECT_TRUE(ProgramPathExists("/bin/sh -c x"));
  EXPECT_FALSE(ProgramPathExists("\"/no/such program\" arg"));
}

// File-type registrations in a registry of the test's own.
class FileTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    // Has to come before the Set calls, which write to whatever registry folder is current at that
    // moment.
    SetRegistryFolder(folder_.path());
    // The two ways to register a type: .txt names the class txtfile, which holds the command and
    // the icon, while .log has its command directly below the extension and no class.
    Set("Software\\Classes\\.txt", "txtfile");
    Set("Software\\Classes\\txtfile\\shell\\open\\command", "\"C:\\Edit\\edit.exe\" \"%1\"");
    Set("Software\\Classes\\txtfile\\DefaultIcon", "\"C:\\icons.dll\",3");
    Set("Software\\Classes\\.log\\shell\\open\\command", "viewer %1");
  }
  void TearDown() override { SetRegistryFolder(QString()); }
  // Writes the default value of a key, creating the key if needed. The length includes the ending
  // zero, as REG_SZ data expects. A failed ASSERT in here leaves only this function, not the test.
  void Set(const char* path, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const unsigned char*>(value),
                            static_cast<std::uint32_t>(std::strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  QTemporaryDir folder_;
};

TEST_F(FileTypesTest, ProgramsAreFoundThroughTheClassOrDirectlyBelowTheExtension) {
  struct Case { const char* file; bool found; const char* command; };
  // Only the leading quote is taken off, so the closing one stays in the middle of the command,
  // and callers must be ready for that. An .exe file is its own program, whatever the case of its
  // extension, and needs no registration.
  const Case cases[] = {
      {"C:\\docs\\letter.txt", true, "C:\\Edit\\edit.exe\" \"%1\""},  // leading quote dropped
      {"trace.log", true, "viewer %1"},
      {"C:\\Tools\\app.exe", true, "C:\\Tools\\app.exe"},
      {"C:\\Tools\\APP.Exe", true, "C:\\Tools\\APP.Exe"},
      {"picture.xyz", false, ""},
      {"noextension", false, ""},
  };
  for (const auto& c : cases) {
    char command[kMaxPathLength] = "";
    EXPECT_EQ(FindProgramForFile(c.file, command), c.found) << c.file;
    if (c.found) {
      EXPECT_STREQ(command, c.command) << c.file;
    }
  }
  char out[kMaxPathLength] = "";
  EXPECT_TRUE(GetFileTypeIcon(".txt", out));
  // The icon text is treated like a command: the first quote is gone, while the second one and the
  // icon number remain.
  EXPECT_STREQ(out, "C:\\icons.dll\",3");
  EXPECT_FALSE(GetFileTypeIcon(".log", out)) << "no class";
  // The two lookups do not stand in for each other: .log is found only directly and .txt only
  // through its class.
  EXPECT_FALSE(GetOpenCommandViaClass(".log", out));
  EXPECT_TRUE(GetOpenCommandDirect(".log", out));
  EXPECT_FALSE(GetOpenCommandDirect(".txt", out));
  EXPECT_FALSE(GetOpenCommandDirect("..\\x", out)) << "an extension is one key name";
}

}  // namespace
