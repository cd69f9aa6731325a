// The export for the report tool, read back by Python's csv module, the start of
// the tool from the settings, and the designer client with test designers.

#include "printing/tests/report_fixture.h"

#include "platform/registry/registry.h"
#include "core/busy_windows.h"
#include "printing/custom_reports.h"
#include "printing/report_designer.h"
#include "core/tests/progress_cancel.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <csignal>

#include <sys/resource.h>

#include <set>

#include <sys/stat.h>

namespace reports_test {
namespace {

// Runs the CSV export, the start of the report tool and the designer client on fixture entries,
// with the step that launches a program replaced by a recorder. SetUp installs that recorder, and
// the tests read the program and argument list it kept to see whether and how the tool would have
// run. Cell texts are compared directly, and one test has a python3 process parse a whole exported
// file. The choosers, pauses and designer factories that tests install are process-wide hooks, so
// a test that sets one clears it before it ends.
class CustomReportsTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    // An ASSERT that fails in the base SetUp only returns from that function, so the failure has
    // to be tested for here.
    if (HasFatalFailure()) return;
    SetReportProgramStarter([this](const std::string& program, const std::vector<std::string>& arguments) {
      started.push_back({program, arguments});
      // Answering true counts as a successful start, which is what lets RunCustomReport return
      // kCustomReportStarted.
      return true;
    });
  }
  void TearDown() override {
    // The recorder holds this fixture's address, so it is taken out before the fixture is
    // destroyed.
    SetReportProgramStarter({});
    ReportsTest::TearDown();
  }

  // The rows of a CSV file as Python's csv module reads them, one cell a line,
  // rows separated by a line "--".
  static std::vector<std::vector<std::string>> ReadCsvWithPython(const std::string& path) {
    QProcess python;
    // The path travels as its own argument and needs no quoting. newline='' leaves line ends to
    // the csv module, so a CR LF inside a quoted cell is not altered on the way in.
    python.start("python3", {"-c",
                             "import csv,sys\n"
                             "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                             "  for row in csv.reader(f):\n"
                             "    for cell in row: print(repr(cell))\n"
                             "    print('--')\n",
                             QString::fromStdString(path)});
    EXPECT_TRUE(python.waitForFinished(-1));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Starts with one open row, and each "--" opens the next, so one empty row is left over at the
    // end. Output of two cells, "--", one cell, "--" gives rows of 2, 1 and 0 cells, and pop_back
    // drops the last.
    std::vector<std::vector<std::string>> rows(1);
    for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
      // A cell that itself holds -- is printed with repr's quotes and is not taken for the
      // separator. Cutting one character from each end works whether repr chose single or double
      // quotes, but its escapes stay: a line end in a cell comes back as backslash sequences.
      if (line == "--") rows.emplace_back();
      else rows.back().push_back(line.mid(1, line.size() - 2).toStdString());  // repr's quotes
    }
    rows.pop_back();
    return rows;
  }

  struct Start {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::vector<Start> started;
};

TEST_F(CustomReportsTest, ValuesAreQuotedEscapedAndNeutralised) {
  const CsvColumn text{"Company", false, 6, 0};
  const CsvColumn number{"Amount", true, -1, 9};
  struct Case {
    std::string value;
    CsvColumn column;
    std::string written;
  };
  // Empty text is written as nothing, without a pair of quotes. An apostrophe goes in front of a
  // leading =, +, - or @, inside the quotes, because spreadsheets read such cells as formulas. The
  // column decides for a minus sign: -12.5 in a number column stays bare, while -x in a text
  // column becomes '-x.
  const Case cases[] = {
      {"", text, ""},
      {"Acme", text, "\"Acme\""},
      {"Say \"hi\"", text, "\"Say \"\"hi\"\"\""},   // quotes doubled, not turned into apostrophes
      {"a,b\r\nc", text, "\"a,b\r\nc\""},           // commas and line ends stay inside the quotes
      {"=SUM(A1)", text, "\"'=SUM(A1)\""},
      {"+1", text, "\"'+1\""},
      {"-x", text, "\"'-x\""},
      {"@cmd", text, "\"'@cmd\""},
      {"12", number, "12"},
      {"-12.5", number, "-12.5"},
      {"=1+1", number, "\"'=1+1\""},  // not a number: quoted and neutralised like text
      {"12", text, "\"12\""},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvValue(c.value, c.column.number), c.written) << c.value;
}

TEST_F(CustomReportsTest, ExportReadsBackWithPythonsCsvModule) {
  // This name has its formula after other text, so it must come back without an apostrophe; the
  // next entry begins with = and must gain one.
  AddEntry("QUOTE", 0, '1', "Say \"hi\", =HYPERLINK(1)", "");
  AddEntry("FORMULA", 0, '1', "=2+2", "");
  std::string path;
  ASSERT_TRUE(ExportEntriesToCsv({Entry("ACME", 0, ""), Entry("QUOTE", 0, ""), Entry("FORMULA", 0, "")}, &path));
  const auto rows = ReadCsvWithPython(path);
  // One heading row and three entries make 4. This is an ASSERT because the lines below index into
  // the rows.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3][6], "'=2+2") << "a formula is shown as text";
  EXPECT_EQ(rows[0][3], "Last Name");
  EXPECT_EQ(rows[0].back(), "Region") << "the user-defined field is a column";
  EXPECT_EQ(rows[1][6], "Acme Tools");
  EXPECT_EQ(rows[1][23], "ACME");
  EXPECT_EQ(rows[1].back(), "North");
  EXPECT_EQ(rows[2][6], "Say \"hi\", =HYPERLINK(1)");
  // A comma or quote written without protection would split a cell and make its row longer than
  // the headings.
  for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size());
}

// Regression: a company's name stood in the Last Name column and the Private
// column held 0 or 1; the columns hold what the merge fields of their names give.
TEST_F(CustomReportsTest, BuiltInColumnsHoldTheMergeFieldsOfTheirNames) {
  const std::vector<CsvColumn> columns = {{"Last Name", false, 3, 0}, {"Company", false, 6, 0},
                                          {"Private", false, 24, 0}, {"City", false, 11, 0}};
  struct Case {
    const char* name;
    char kind;
    int16_t privateFlag;
    std::vector<std::string> values;
  };
  // The values stand in the order of the columns above: Last Name, Company, Private, City.
  const Case cases[] = {
      {"a public company", '1', 0, {"", "Acme Tools", "Public", "Springfield"}},
      {"a private company", '1', 1, {"", "Acme Tools", "Private", "Springfield"}},
      {"an individual", '2', 0, {"Acme Tools", "", "Public", "Springfield"}},
  };
  for (const Case& c : cases) {
    EntryRecord entry;
    InitEntryRecord(&entry);
    entry.key = MakeEntryKey("NEWONE", 0);
    entry.RecType[0] = c.kind;
    entry.nameKind[0] = c.kind == '1' ? 'C' : 'I';
    entry.privateFlag = c.privateFlag;
    // Both kinds keep their name in this one field. Kind '1' must show it under Company and kind
    // '2' under Last Name, with the other column empty.
    CopyTextField(entry.Last_Name, sizeof entry.Last_Name, "Acme Tools");
    CopyTextField(entry.city, sizeof entry.city, "Springfield");
    EXPECT_EQ(EntryCsvValues(entry, columns), c.values) << c.name;
  }
}

// Regression: the export went to one fixed name in the shared temporary folder,
// where another user could read it or plant a link in its place.
TEST_F(CustomReportsTest, EachExportIsANewFileOfTheUsersPrivateFolder) {
  std::string first, second;
  ASSERT_TRUE(ExportEntriesToCsv({Entry("ACME", 0, "")}, &first));
  ASSERT_TRUE(ExportEntriesToCsv({Entry("ACME", 0, "")}, &second));
  EXPECT_NE(first, second);
  const QFileInfo file(QString::fromStdString(first));
  EXPECT_EQ(file.absolutePath().toStdString(), PrivateTemporaryFolder());
  struct stat folder {};
  ASSERT_EQ(stat(PrivateTemporaryFolder().c_str(), &folder), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: 0700 admits the owner
  // alone.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(folder.st_uid, getuid());
}

TEST_F(CustomReportsTest, TheToolStartsFromTheSettingsWithAnArgumentList) {
  // No program set: nothing is exported or started.
  EXPECT_EQ(RunCustomReport({true, "", {Entry("ACME", 0, "")}}), kCustomReportNoTool);
  const std::string program = (QDir::tempPath() + "/crv-tool-test").toStdString();
  {
    // An empty file is enough, since the recorder never runs it. The inner block closes it before
    // the settings name it.
    QFile tool(QString::fromStdString(program));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
  }
  ASSERT_TRUE(WriteReportToolSettings({program, "AutoNew.mac"}));
  std::string path;
  // With true the first argument is the macro file from the settings, followed by the exported
  // file; with false, on the next line, it is the report's own path.
  EXPECT_EQ(RunCustomReport({true, "", {Entry("ACME", 0, "")}}, &path), kCustomReportStarted);
  EXPECT_EQ(RunCustomReport({false, "/reports/sales; rm -rf ~.rpt", {Entry("ACME", 0, "")}}), kCustomReportStarted);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].program, program);
  EXPECT_EQ(started[0].arguments, (std::vector<std::string>{"AutoNew.mac", path}));
  EXPECT_EQ(started[1].arguments.front(), "/reports/sales; rm -rf ~.rpt") << "one argument, never a shell line";
  // Regression: a failed export started the tool all the same, on an old file.
  EXPECT_EQ(RunCustomReport({true, "", {}}), kCustomReportNoExport);
  // Still the two starts from above: a request without entries ends before the starter is called.
  EXPECT_EQ(started.size(), 2u);
  QFile::remove(QString::fromStdString(program));
}

// A program file the tool settings can name.
class ToolProgram {
 public:
  // The path member is declared further down but has its initial value before this body runs.
  ToolProgram() {
    QFile tool(QString::fromStdString(path));
    EXPECT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
  }
  ~ToolProgram() { QFile::remove(QString::fromStdString(path)); }
  // The process id keeps test runs going on at the same time from sharing, and removing, one file.
  const std::string path = (QDir::tempPath() + "/crv-tool-" + QString::number(getpid())).toStdString();
};

// Regression: without a report tool the command did nothing and said nothing, and
// nothing let the user name the tool.
TEST_F(CustomReportsTest, AMissingToolIsNamedAndTheUserMayChooseIt) {
  ToolProgram tool;
  struct Case {
    const char* name;
    std::string configured;
    std::string chosen;
    bool found;
    const char* said;  // the start of the message, or null for none
  };
  // An empty choice stands for a user who picks nothing.
  const Case cases[] = {
      {"none configured, none chosen", "", "", false, "Corvantix cannot locate the report tool."},
      {"a missing program", "/no/such/tool", "", false, "Corvantix cannot locate the report tool's program, '/no/such/tool'"},
      {"none configured, one chosen", "", tool.path, true, "Corvantix cannot locate the report tool."},
      {"configured and there", tool.path, "", true, nullptr},
  };
  for (const Case& c : cases) {
    // Written anew for each case, because a chosen program is stored and would otherwise carry
    // over into the next one.
    ASSERT_TRUE(WriteReportToolSettings({c.configured, "AutoNew.mac"}));
    int asked = 0;
    SetCustomReportFileChooser([&](HWND, int purpose) {
      ++asked;
      EXPECT_EQ(purpose, kChooseReportTool);
      return c.chosen;
    });
    boxes_.clear();
    ReportToolSettings found;
    EXPECT_EQ(LocateReportTool(HWND(), &found), c.found) << c.name;
    if (c.said) {
      ASSERT_EQ(boxes_.size(), 1u) << c.name;
      // rfind with position 0 can match only at the start of the text, so a result of 0 means the
      // message begins with these words.
      EXPECT_EQ(boxes_[0].text.rfind(c.said, 0), 0u) << c.name << ": " << boxes_[0].text;
      EXPECT_EQ(asked, 1) << c.name;
    } else {
      EXPECT_TRUE(boxes_.empty()) << c.name;
    }
    if (c.found) EXPECT_EQ(ReadReportToolSettings().program, tool.path) << c.name << ": the choice is kept";
  }
  // The menu command stops there, having said so.
  ASSERT_TRUE(WriteReportToolSettings({"", ""}));
  SetCustomReportFileChooser([](HWND, int) { return std::string(); });
  boxes_.clear();
  EXPECT_EQ(RunCustomReportCommand(HWND(), HWND()), 0);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(started.empty());
  SetCustomReportFileChooser({});
}

// Regression: the export could not be cancelled and a failed write was not
// reported; neither starts the tool.
TEST_F(CustomReportsTest, TheExportShowsProgressMayBeCancelledAndReportsWriteFailures) {
  ToolProgram tool;
  ASSERT_TRUE(WriteReportToolSettings({tool.path, ""}));
  SetProgressPause([](int) {});
  // 200 rows that each carry the quoted company name, 12 bytes, come to at least 2400 bytes, well
  // past the 600 byte limit set further down.
  std::vector<ReportEntry> many(200, Entry("ACME", 0, ""));

  // Cancel in the progress window, once it is up.
  bool progressShown = false;
  // Has to be arranged beforehand, since RunCustomReport returns only when the export is over.
  core_test::CancelProgressWhenShown(&progressShown);
  CustomReportOptions options{true, "", many, true};
  EXPECT_EQ(RunCustomReport(options), kCustomReportCancelled);
  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(GetProgressWindow()) << "the progress window goes";

  // A file size limit makes the writes fail as a full disk does.
  struct rlimit previous {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
  // with an error the export can report.
  const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  small.rlim_cur = 600;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const QDir folder(QString::fromStdString(PrivateTemporaryFolder()));
  // Counted first because exports of other tests may still lie in this folder.
  const qsizetype filesBefore = folder.entryList({"crvrpt-*"}, QDir::Files).size();
  std::string error;
  const int result = RunCustomReport({true, "", many, false}, nullptr, &error);
  // The limit covers every file the process writes, test output included, so it is lifted before
  // any check can print. The signal follows second, so that no write can meet the limit with the
  // default action back in force.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousSignal);
  EXPECT_EQ(result, kCustomReportWriteFailed);
  EXPECT_FALSE(error.empty());
  // Covers both halves of the test, the cancelled export and the failed one.
  EXPECT_TRUE(started.empty());
  // Nothing half-written is left behind.
  EXPECT_EQ(folder.entryList({"crvrpt-*"}, QDir::Files).size(), filesBefore);
  SetProgressPause(nullptr);
}

// ---- The designer client ------------------------------------------------------------

class TestDesigner : public ReportDesigner {
 public:
  // The counter belongs to the test and is shared by the designers it registers, so it must
  // outlive them.
  TestDesigner(std::set<std::string> methods, int* calls) : methods_(std::move(methods)), calls_(calls) {}
  bool Offers(const std::string& method) const override { return methods_.count(method) != 0; }
  bool FileNew(DesignerObject* application, DesignerObject* record, HWND, bool, int) override {
    ++*calls_;
    return application && record && false;  // this designer's FileNew always answers 0
  }
  bool FileEdit(DesignerObject* application, DesignerObject* record, HWND, DesignerObject*, int value) override {
    ++*calls_;
    // True needs both companion objects as well as the value 0, so a successful call shows that
    // the driver passed them on.
    return application && record && value == 0;
  }
  bool FileReport(DesignerObject*, DesignerObject*, HWND, DesignerObject*, bool flag, int) override {
    ++*calls_;
    // Would answer true for the flag the test passes, so a false from the driver means this was
    // not reached.
    return flag;
  }

 private:
  std::set<std::string> methods_;
  int* calls_;
};

TEST_F(CustomReportsTest, DesignerMethodsAreCalledOnlyWhenOffered) {
  int calls = 0;
  int companions = 0;
  // Only the first factory counts, so one made pair shows as 1.
  SetDesignerCompanionFactories(
      [&] {
        ++companions;
        return std::make_unique<DesignerObject>();
      },
      [&] { return std::make_unique<DesignerObject>(); });
  RegisterReportDesigner("Test.Designer", [&] {
    return std::make_unique<TestDesigner>(std::set<std::string>{"FileNew", "FileEdit"}, &calls);
  });
  RegisterReportDesigner("Edit.Only", [&] { return std::make_unique<TestDesigner>(std::set<std::string>{"FileEdit"}, &calls); });
  RegisterReportDesigner("Nothing", [&] { return std::make_unique<TestDesigner>(std::set<std::string>{}, &calls); });
  {
    ReportDesignerDriver driver;
    EXPECT_FALSE(driver.Connect("Unknown.Designer"));
    EXPECT_FALSE(driver.Connect("Nothing"));
    ASSERT_TRUE(driver.Connect("Test.Designer"));
    EXPECT_FALSE(driver.HasCompanions()) << "made on the first call";
    EXPECT_FALSE(driver.FileNew(HWND(), true, 0)) << "the designer's FileNew returns 0";
    EXPECT_TRUE(driver.FileEdit(HWND(), nullptr, 0));
    EXPECT_FALSE(driver.FileReport(HWND(), nullptr, true, 0)) << "not offered: the designer is not called";
    // One call each for FileNew and FileEdit. FileNew counts although it answered false, while
    // FileReport adds nothing.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(companions, 1) << "once per driver";
  }
  ReportDesignerDriver editOnly;
  ASSERT_TRUE(editOnly.Connect("Edit.Only"));
  EXPECT_FALSE(editOnly.FileNew(HWND(), true, 0));
  EXPECT_EQ(calls, 2);
  // The factories refer to local variables of this test, so they are replaced by empty ones before
  // it returns.
  SetDesignerCompanionFactories({}, {});
  for (const char* id : {"Test.Designer", "Edit.Only", "Nothing"}) RegisterReportDesigner(id, {});
}

TEST_F(CustomReportsTest, TheDesignerIsNamedByTheUsersSettings) {
  // Starting from an empty id shows that the value read back below comes from the setting just
  // made.
  EXPECT_EQ(ConfiguredDesignerProgramId(), "");
  ASSERT_TRUE(SetConfiguredDesignerProgramId("Reports.Designer"));
  EXPECT_EQ(ConfiguredDesignerProgramId(), "Reports.Designer");
}

}  // namespace
}  // namespace reports_test
