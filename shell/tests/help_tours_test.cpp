// The help tours: what a tour file says, the order of the list, the start-up
// setting, and that a chosen tour is played once; the companion program.

#include "shell/tests/shell_fixture.h"

#include "core/programs.h"
#include "core/registry_access.h"
#include "platform/ui/window_messages.h"
#include "shell/help_tours.h"

#include <QDir>
#include <QFile>
#include <QTreeWidget>

namespace {

// Returns void because a gtest ASSERT needs that. A failed open is recorded as a failure but
// leaves only this helper; the calling test carries on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  // WriteOnly empties a file that already exists, so the same path can be written again with
  // shorter bytes and nothing of the old content remains.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// One tour file and what reading it must give. When name is nullopt the file must be refused, and
// the description, level and items of the case are not compared.
struct TourFileCase {
  const char* what;
  QByteArray bytes;
  std::optional<std::string> name;
  std::string description;
  int level;
  std::size_t items;
};

TEST(TourFileTest, ReadsTheTourWithinItsLimits) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The expected values show the reading rules. "NAME = Searching " gives "Searching", so the
  // key's case and the blanks around key and value do not matter. A missing Level reads as 0. The
  // last file is 9 bytes over the limit, "Name=Big" and its line end being added to
  // kMaxTourFileSize bytes, and is refused although it has a name.
  const TourFileCase cases[] = {
      {"a whole tour",
       "Name=Entering a contact\r\nLevel=2\r\nDescription=Adds a person\r\nItem=Open\r\nItem=Type\r\n",
       "Entering a contact", "Adds a person", 2, 2},
      {"comments and stray lines are passed over", "; a comment\nnonsense\nNAME = Searching \n", "Searching", "", 0, 0},
      {"a long name is cut", "Name=" + QByteArray(200, 'n') + "\n", std::string(kTourNameLength, 'n'), "", 0, 0},
      {"no name is no tour", "Description=Nameless\nItem=One\n", std::nullopt, "", 0, 0},
      {"an empty file is no tour", "", std::nullopt, "", 0, 0},
      {"a file far too large is refused", "Name=Big\n" + QByteArray(kMaxTourFileSize, 'x'), std::nullopt, "", 0, 0},
  };
  for (const TourFileCase& c : cases) {
    const QString path = folder.filePath("case.TUR");
    WriteFile(path, c.bytes);
    const std::optional<TourItem> tour = ReadTourFile(path.toStdString());
    // Both sides must agree on whether there is a tour, so after the skip below both optionals
    // hold a value and can be dereferenced.
    ASSERT_EQ(tour.has_value(), c.name.has_value()) << c.what;
    if (!tour) continue;
    EXPECT_EQ(tour->name, *c.name) << c.what;
    EXPECT_EQ(tour->description, c.description) << c.what;
    EXPECT_EQ(tour->level, c.level) << c.what;
    EXPECT_EQ(tour->items.size(), c.items) << c.what;
    EXPECT_EQ(tour->path, path.toStdString()) << c.what;
  }
}

class HelpToursTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    ASSERT_TRUE(folder_.isValid());
    // Programs are recorded instead of run, and each is reported as started. The function holds
    // this fixture's address, so it must not stay installed after the test.
    previousStarter_ = SetProgramStarter([this](const QString& program, const QStringList& arguments) {
      started_.push_back((program + " " + arguments.join(' ')).toStdString());
      return StartResult::Started;
    });
  }
  void TearDown() override {
    SetProgramStarter(previousStarter_);
    ShellFixture::TearDown();
  }

  // Starts the program, then takes the test's folder as the program folder.
  void StartWithToursFolder() {
    ASSERT_TRUE(Start());
    // Set after Start, so that the test's folder is the one in force when the tours, the player
    // and the companion are looked for.
    SetProgramFolder(folder_.path().toStdString().c_str());
    ASSERT_TRUE(QDir(folder_.path()).mkpath("HlpTours"));
  }
  QString Tours() const { return folder_.filePath("HlpTours"); }
  void AddTour(const char* file, const char* name) {
    WriteFile(Tours() + "/" + file, QByteArray("Name=") + name + "\nDescription=About " + name + "\n");
  }
  void AddPlayer() { WriteFile(folder_.filePath("DureRodi.exe"), "player"); }
  // The caller chooses what a missing value reads as. With -1 a test can tell "never written" from
  // a stored 0.
  static int StoredShowTours(int missing) {
    return ReadRegistryDword(kUserScope, "StartUp", "Show Tours List", missing);
  }

  QTemporaryDir folder_;
  // One string for each program started: its path, a space, then the arguments joined by spaces.
  std::vector<std::string> started_;
  ProgramStarter previousStarter_;
};

// The tours come back in reverse order of finding, so B.TUR is ahead of A.TUR. C.TUR has the right
// extension but no name and is reported in a message box; notes.txt is passed over without one,
// hence exactly one box for two files left out.
TEST_F(HelpToursTest, TheLastFileFoundIsListedFirstAndBadFilesAreLeftOut) {
  StartWithToursFolder();
  AddTour("A.TUR", "Alpha");
  AddTour("B.TUR", "Beta");
  WriteFile(Tours() + "/C.TUR", "Description=no name\n");
  WriteFile(Tours() + "/notes.txt", "Name=Not a tour file\n");
  boxes_.clear();
  const std::vector<TourItem> tours = ListTours(Tours().toStdString());
  ASSERT_EQ(tours.size(), 2u);
  EXPECT_EQ(tours[0].name, "Beta");
  EXPECT_EQ(tours[1].name, "Alpha");
  ASSERT_EQ(boxes_.size(), 1u) << BoxTexts();
  EXPECT_NE(boxes_[0].text.find("C.TUR"), std::string::npos) << BoxTexts();
}

TEST_F(HelpToursTest, TheDialogSelectsTheFirstRowAndKeepsTheStartupSetting) {
  StartWithToursFolder();
  AddTour("A.TUR", "Alpha");
  AddTour("B.TUR", "Beta");
  HelpToursDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Create()) << dialog.LastError();
  ASSERT_NE(dialog.TourList(), nullptr);
  ASSERT_EQ(dialog.TourList()->topLevelItemCount(), 2);
  EXPECT_EQ(dialog.TourList()->currentItem(), dialog.TourList()->topLevelItem(0));
  EXPECT_EQ(dialog.TourList()->topLevelItem(0)->text(0), "Beta");
  // Unchecks the start-up box and then leaves by Cancel: the setting is stored even so. Reading it
  // back with -1 as the default proves that the 0 was really written.
  CheckDlgButton(dialog.GetSafeHwnd(), 1334, 0);
  SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(StoredShowTours(-1), 0);
}

struct StartupCase {
  const char* what;
  int stored;  // -1: nothing stored
  int startup;
  bool tours;
  bool endsAtOnce;
};

// Only a showing at start-up may end by itself. With 0 stored, startup 1 ends the dialog at once
// while startup 0 keeps it open; an empty tours folder makes the same difference.
TEST_F(HelpToursTest, TheStartupShowingEndsWhenSwitchedOffOrEmpty) {
  StartWithToursFolder();
  const StartupCase cases[] = {
      {"switched off, after start-up", 0, 1, true, true},
      {"switched off, the command", 0, 0, true, false},
      {"nothing stored, after start-up", -1, 1, true, false},
      {"no tours, after start-up", 1, 1, false, true},
      {"no tours, the command", 1, 0, false, false},
  };
  for (const StartupCase& c : cases) {
    // The folder is emptied for each case, or the A.TUR of an earlier case would still be listed
    // in those meant to have no tours.
    QDir(Tours()).removeRecursively();
    QDir(folder_.path()).mkpath("HlpTours");
    if (c.tours) AddTour("A.TUR", "Alpha");
    if (c.stored >= 0) WriteRegistryDword(kUserScope, "StartUp", "Show Tours List", c.stored);
    else WriteRegistryDword(kUserScope, "StartUp", "Show Tours List", 1);
    HelpToursDialog dialog(nullptr);
    // Must be set before Create, which is where the dialog decides whether to end at once.
    dialog.startup = c.startup;
    ASSERT_TRUE(dialog.Create()) << c.what;
    EXPECT_EQ(dialog.isEnded(), c.endsAtOnce) << c.what;
    // Opened by command with no tours, the dialog stays but its View button, 1337, is disabled as
    // there is nothing to play.
    if (!c.tours && !c.endsAtOnce) {
      EXPECT_FALSE(IsWindowEnabled(dialog.GetDlgItem(1337))) << c.what;
    }
  }
}

// Guards against a tour played twice: once by View and again as the dialog ended.
TEST_F(HelpToursTest, AChosenTourIsPlayedOnce) {
  StartWithToursFolder();
  AddTour("A.TUR", "Alpha");
  AddPlayer();
  // Replaces the showing of the dialog with a fixed sequence: View is pressed, then OnOK is
  // called. Both could start the chosen tour, and RunHelpTours could do so again on IDOK, yet one
  // start in all is expected.
  const HelpToursRunner previous = SetHelpToursRunner([](HelpToursDialog& dialog) -> INT_PTR {
    if (!dialog.Create()) return -1;
    SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, 1337, 0);
    dialog.OnOK();
    return IDOK;
  });
  RunHelpTours(nullptr, 0);
  // Put back before the first ASSERT, so that a failing check cannot leave the replacement in
  // place for later tests.
  SetHelpToursRunner(previous);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_NE(started_[0].find("DureRodi.exe"), std::string::npos);
  EXPECT_NE(started_[0].find("A.TUR"), std::string::npos);
}

TEST_F(HelpToursTest, WithoutThePlayerNothingStarts) {
  StartWithToursFolder();
  AddTour("A.TUR", "Alpha");
  HelpToursDialog dialog(nullptr);
  ASSERT_TRUE(dialog.Create());
  // Cleared after Create, so the single box counted below comes from pressing View. AddPlayer is
  // not called here, which is what makes the start fail.
  boxes_.clear();
  SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, 1337, 0);
  EXPECT_TRUE(started_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("reinstall"), std::string::npos) << BoxTexts();
}

TEST_F(HelpToursTest, TheCompanionProgramStartsOrIsReportedMissing) {
  StartWithToursFolder();
  std::string path;
  // The path is filled in even when the result is 0, and the check on the message box relies on
  // that: the box must name the place that was searched.
  EXPECT_EQ(FindCompanionProgram(path), 0);
  boxes_.clear();
  LaunchCompanionProgram({});
  EXPECT_TRUE(started_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find(path), std::string::npos) << BoxTexts();

  ASSERT_TRUE(QDir(folder_.path()).mkpath("Companion"));
  WriteFile(folder_.filePath("Companion/crvcompanion"), "program");
  // The search looks at the disk on each call, so the file just written is found without a
  // restart. The failed launch above recorded nothing, which leaves one start to count.
  EXPECT_EQ(FindCompanionProgram(path), 1);
  LaunchCompanionProgram({});
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_NE(started_[0].find("crvcompanion"), std::string::npos);
}

}  // namespace
