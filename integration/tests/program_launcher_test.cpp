// The launcher of programs and add-ins, and the transfer program's commands: what
// counts as an add-in, a running copy found by its executable and brought to the
// front instead of started again, the program's own copies always started, and
// Voxtrel started only when present and recent enough.

#include "integration/program_launcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/programs.h"
#include "core/registry_access.h"
#include "data/file_table.h"
#include "folders/tests/folders_fixture.h"
#include "integration/transfer_program.h"

namespace {

// The extension counts in either letter case, only at the very end, and only with something before
// it: "x.so" is an add-in, ".so" is not. A folder in front does not matter.
TEST(AddInNames, EndInTheLibraryExtensionAfterAName) {
  const struct {
    const char* command;
    bool addIn;
  } cases[] = {{"tool.so", true}, {"TOOL.SO", true}, {"x.so", true}, {".so", false}, {"tool.so.txt", false},
               {"/opt/tools/Tool.So", true}, {"tool", false}};
  for (const auto& c : cases) EXPECT_EQ(IsAddInName(c.command), c.addIn) << c.command;
}

TEST(TransferProgramVersions, FromFiveZeroZeroEightTwenty) {
  const struct {
    const char* version;
    bool fits;
  } cases[] = {{"5.0.0.819", false}, {"5.0.0.820", true}, {"5.1.0.0", true}, {"5.0.1.0", true},
               {"4.9.9.999", false}, {"", false},       {"5.0.0", false},  {"5.0.0.820 beta", false},
               {"70000.0.0.0", false}};
  for (const auto& c : cases) EXPECT_EQ(TransferProgramVersionFits(c.version), c.fits) << c.version;
}

// Swaps the launcher's two outward effects for recorders, so a test reads from `started` and
// `raised` what a launch would have done. RunCopy uses QProcess directly, so its real processes do
// not show up in `started`.
class LauncherTest : public folders_test::FoldersTest {
 protected:
  void SetUp() override {
    FoldersTest::SetUp();
    // Arguments are joined by blanks, so the one argument "a b" is recorded as "launchprobe a b"
    // and its bounds are lost. The old starter is kept for TearDown.
    previousStarter_ = SetProgramStarter([this](const QString& program, const QStringList& arguments) {
      started.push_back(program.toStdString() + (arguments.isEmpty() ? "" : " " + arguments.join(' ').toStdString()));
      return StartResult::Started;
    });
    // `raise` is read at each call, so a test can change the answer halfway.
    SetProgramWindowRaiser([this](std::int64_t process, bool) {
      raised.push_back(process);
      return raise;
    });
  }
  // The starter and raiser capture this fixture, so both must be replaced before it is destroyed.
  // The launcher is cleared as well, because one test sets it.
  void TearDown() override {
    for (QProcess* p : running_) {
      p->kill();
      p->waitForFinished(3000);
      delete p;
    }
    SetProgramWindowRaiser(nullptr);
    SetProgramStarter(previousStarter_);
    SetProgramLauncher({});
    FoldersTest::TearDown();
  }
  // A copy of sleep under the name, running for the test.
  std::int64_t RunCopy(const std::string& name) {
    // A real binary is copied because a running script would show its interpreter as the
    // executable, not this name.
    const QString path = QString::fromStdString(Folder("bin") + "/" + name);
    // QFile::copy does not overwrite, so a leftover file would make it fail.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy("/bin/sleep", path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    auto* process = new QProcess;
    process->start(path, {"30"});
    EXPECT_TRUE(process->waitForStarted(5000));
    running_.push_back(process);
    // The checks above do not stop the function. After a failed start this is 0, which a caller
    // can test for.
    return process->processId();
  }
  // A Voxtrel in the program folder that answers the version.
  void MakeVoxtrel(const std::string& version) {
    const QString path = QString::fromStdString(programFolder_ + "/Voxtrel");
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // When run, the script prints the version and ends.
    file.write(("#!/bin/sh\necho " + version + "\n").c_str());
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  }

  std::vector<std::string> started;
  std::vector<std::int64_t> raised;
  bool raise = true;

 private:
  ProgramStarter previousStarter_;
  // Owned here: RunCopy adds them, TearDown kills and deletes them.
  std::vector<QProcess*> running_;
};

TEST_F(LauncherTest, ARunningCopyIsBroughtToTheFrontInsteadOfStartedAgain) {
  const std::int64_t process = RunCopy("launchprobe");
  ASSERT_GT(process, 0);
  EXPECT_EQ(FindRunningProgram("LaunchProbe", ""), process) << "letter case aside";
  EXPECT_EQ(FindRunningProgram("nothing-like-it", "launchprobe"), process) << "the alternative name counts";

  EXPECT_EQ(LaunchProgramOrAddIn("launchprobe", {}, false, false, false), kProgramAlreadyRunning);
  EXPECT_EQ(raised, std::vector<std::int64_t>{process});
  EXPECT_TRUE(started.empty());

  // The first flag skips the search, so the copy that still runs is ignored. The quotes are taken
  // off the name, and 32 or more means success.
  EXPECT_GE(LaunchProgramOrAddIn("\"launchprobe\"", {"a b"}, true, false, false), 32) << "told not to look";
  EXPECT_EQ(started, std::vector<std::string>{"launchprobe a b"});

  // Where no window can be raised the program starts.
  raise = false;
  // Drops the earlier start, so that the count below is of this launch alone.
  started.clear();
  EXPECT_GE(LaunchProgramOrAddIn("launchprobe", {}, false, false, false), 32);
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(LauncherTest, TheProgramsOwnCopiesAreAlwaysStarted) {
  // The copy really runs and `raise` is true, so an empty `raised` cannot come from there being
  // nothing to find.
  RunCopy("crvwinprobe");
  EXPECT_GE(LaunchProgramOrAddIn("crvwinprobe", {}, false, false, false), 32);
  EXPECT_TRUE(raised.empty()) << "never looked for";
  EXPECT_EQ(started, std::vector<std::string>{"crvwinprobe"});
}

TEST_F(LauncherTest, AnAddInIsLoadedOnlyFromItsOwnPathOrTheProgramFolder) {
  EXPECT_EQ(LaunchProgramOrAddIn("missing.so", {}, false, false, false), 0) << "not in the program folder";
  EXPECT_EQ(LaunchProgramOrAddIn("sub/dir.so", {}, false, false, false), 0) << "no relative paths";
  EXPECT_TRUE(started.empty()) << "an add-in is never started as a program";
  // The bare extension is a program's name.
  EXPECT_GE(LaunchProgramOrAddIn(".so", {}, false, false, false), 32);
  EXPECT_EQ(started, std::vector<std::string>{".so"});
}

// The entry gets the user and the folder-open flag; 0 from it is success (32).
TEST_F(LauncherTest, AnAddInsEntryIsCalledWithTheUserAndTheFolderFlag) {
  const std::string library = programFolder_ + "/probe.so";
  ASSERT_TRUE(QFile::copy(CRV_FAKE_ADDIN, QString::fromStdString(library)));
  const std::string out = Folder("addin") + "/calls.txt";
  // Names the file the add-in's calls are read from below, so it must be set before the first
  // launch.
  qputenv("CRV_FAKE_ADDIN_OUT", QByteArray::fromStdString(out));
  const int folderWas = FolderIsOpen;
  FolderIsOpen = 1;
  EXPECT_EQ(LaunchProgramOrAddIn("probe.so", {}, false, false, false), 32) << "from the program folder";
  EXPECT_EQ(LaunchProgramOrAddIn("\"" + library + "\"", {}, false, false, false), 32) << "by its path, quoted";
  FolderIsOpen = 0;
  EXPECT_EQ(LaunchProgramOrAddIn("probe.so", {}, false, false, false), 0) << "the entry's refusal";
  FolderIsOpen = folderWas;
  qunsetenv("CRV_FAKE_ADDIN_OUT");
  QFile calls(QString::fromStdString(out));
  ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
  // The refused call is listed too, which shows that its 0 came from the entry and not from a
  // failed load.
  EXPECT_EQ(calls.readAll().toStdString(), "MASTER 1\nMASTER 1\nMASTER 0\n");
  EXPECT_TRUE(started.empty());
}

TEST_F(LauncherTest, VoxtrelStartsWhenPresentAndRecentEnough) {
  // Passes the transfer program's start on to the real launcher, which ends in the fixture's
  // recorder.
  SetProgramLauncher([](const char* file, const std::vector<std::string>& parameters) {
    return LaunchProgramOrAddIn(file, parameters, false, false, false);
  });
  const std::string settings = GetText(3256);
  const std::string value = GetText(34664);
  // 7 is a marker: any later write to the value shows up against it.
  WriteRegistryDword(kUserScope, settings.c_str(), value.c_str(), 7);

  boxes_.clear();
  LaunchTransferProgram(HWND(), kStartTransferProgramAnewCommand);
  std::string told;
  for (const auto& box : boxes_) told += box.text + "\n";
  ASSERT_EQ(boxes_.size(), 1u) << "no Voxtrel in the program folder: " << told;
  EXPECT_NE(boxes_[0].text.find("VOXTREL"), std::string::npos) << boxes_[0].text;
  EXPECT_TRUE(started.empty());

  // The rows share one registry value and their order matters. 7 outlasts the refused start and
  // the plain one, and the accepted "anew" start sets it to 0. Nothing writes 7 back in between.
  const struct {
    const char* version;
    int command;
    bool starts;
    int lastType;
  } cases[] = {{"5.0.0.819", kStartTransferProgramAnewCommand, false, 7},
               {"5.0.0.820", kStartTransferProgramCommand, true, 7},
               {"5.1.0.0", kStartTransferProgramAnewCommand, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    MakeVoxtrel(c.version);
    boxes_.clear();
    started.clear();
    LaunchTransferProgram(HWND(), c.command);
    EXPECT_EQ(started.size(), c.starts ? 1u : 0u);
    if (c.starts) {
      ASSERT_FALSE(started.empty());
      EXPECT_EQ(started[0], programFolder_ + "/Voxtrel 820");
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_NE(boxes_[0].text.find("older version"), std::string::npos);
    }
    // The default of -1 tells a missing value from a stored 0.
    EXPECT_EQ(ReadRegistryDword(kUserScope, settings.c_str(), value.c_str(), -1), c.lastType);
  }
}

}  // namespace
