// The folder summary, user list and user-defined field reports on a small folder.

#include "printing/tests/report_fixture.h"

#include "printing/field_report.h"
#include "printing/folder_reports.h"

namespace reports_test {
namespace {

// Adds a users file to the folder that ReportsTest builds, then runs the reports on both. The base
// has to be set up first, because the users file is opened and filled on top of it, and the users
// file is closed before the base clears up. Some tests call the counting functions directly;
// others print and search the text of the PDF. The user list also depends on the global
// CurrentUserId, which its test changes from round to round.
class FolderReportsTest : public ReportsTest {
 protected:
  void SetUp() override {
    ReportsTest::SetUp();
    // A fatal failure in the base leaves only the base's SetUp, so it has to be asked for here
    // before more is built on it.
    if (HasFatalFailure()) return;
    // A new users file holds the administrator already.
    ASSERT_EQ(OpenDataFile(kUsersFile, 0, GetUsersFileOwnerName(), 0, Main(), 0), 0);
    AddUser(kUserRecordKind, "ANN");
    // The literal is split before "00" because a hex escape takes all the hex digits that follow
    // it: "\xEB00" would be read as one character.
    AddUser(kGroupRecordKind, "\xE2SALES\xEB" "00", "Sales team");
    // The members stand in a record of their own, under the same name as the group and told apart
    // by its kind.
    AddUser(kGroupMembersKind, "\xE2SALES\xEB" "00", "", {"ANN"});
  }
  void TearDown() override {
    CloseDataFile(kUsersFile, Main());
    ReportsTest::TearDown();
  }
  void AddUser(int16_t kind, const char* name, const char* description = "",
               std::vector<const char*> members = {}) {
    auto record = std::make_unique<UserFileRecord>();
    // Zeroing matters: the name is copied without a terminator, and unused member slots have to
    // read as empty.
    std::memset(record.get(), 0, sizeof *record);
    record->head.kind = kind;
    std::memcpy(record->head.name, name, std::min(std::strlen(name), sizeof record->head.name));
    // The description is written for group records alone, while members are written for whatever
    // kind the caller gives, so they belong with kGroupMembersKind.
    if (kind == kGroupRecordKind) CopyTextField(record->group.description, sizeof record->group.description, description);
    for (size_t i = 0; i < members.size(); ++i)
      CopyTextField(record->members.members[i], kUserNameSize, members[i]);
    uint32_t length = kUserFileRecordSize;
    char key[256] = {};
    ASSERT_EQ(InsertRecord(kUsersFile, record.get(), &length, key, 0, Main()), 0);
  }
};

TEST_F(FolderReportsTest, SummaryCountsEntriesByTheKindTheyFollow) {
  AddEntry("AAA", 1, '3', "Orphan", "");  // before any company or individual: counted nowhere
  AddEntry("BETA", 1, '3', "Brown", "Betty");
  AddNote("ANN", 0, 0, {2026, 12, 1}, 8, "a journal note");  // the writer's own: not counted
  FolderSummaryCounts counts;
  ASSERT_TRUE(CollectFolderSummaryCounts(&counts));
  // ANN and the administrator; the group and its members record do not count as users.
  EXPECT_EQ(counts.users, 2u);
  EXPECT_EQ(counts.groups, 1u);
  // ACME and GAMMA are the companies and BETA the individual. A contact is counted by the entry it
  // follows: Smith comes after ACME, Betty after BETA.
  EXPECT_EQ(counts.companies, 2u);
  EXPECT_EQ(counts.companyContacts, 1u);
  EXPECT_EQ(counts.individuals, 1u);
  EXPECT_EQ(counts.individualContacts, 1u);
  EXPECT_EQ(counts.fieldValues, 1u);
  EXPECT_EQ(counts.notes, 5u);
  EXPECT_EQ(counts.documents, 1u);
}

TEST_F(FolderReportsTest, SummaryPrintsItsCounts) {
  ASSERT_EQ(PrintFolderSummaryReport(HWND(), ReportOutput{}), 0);
  const std::string text = PdfText();
  const std::pair<const char*, int> lines[] = {
      {"Number of Users:", 2}, {"Number of Companies:", 2}, {"Number of Individuals:", 1}, {"Number of Notes:", 5}};
  for (const auto& [label, count] : lines) {
    // The label is matched literally, and \\s* lets its number stand on the next line of the
    // extracted text.
    const QRegularExpression line(QRegularExpression::escape(label) + "\\s*(\\d+)");
    const auto match = line.match(QString::fromStdString(text));
    // Stops here when the label is missing, since an unmatched capture would convert to 0 and look
    // like a count.
    ASSERT_TRUE(match.hasMatch()) << label << "\n" << text;
    EXPECT_EQ(match.captured(1).toInt(), count) << label;
  }
}

// Regression: the user list was offered to any id the collating sequence took for
// the administrator's.
TEST_F(FolderReportsTest, UserListOnlyForTheAdministratorExactly) {
  struct Case {
    const char* user;
    bool printed;
  };
  // MASTER comes last on purpose: each round first removes the PDF, and the text read after the
  // loop is the one this round prints.
  for (const Case& c : {Case{"master", false}, Case{"ANN", false}, Case{"MASTER", true}}) {
    std::filesystem::remove(pdf);
    std::strcpy(CurrentUserId, c.user);
    EXPECT_EQ(IsAdministrator(), c.printed) << c.user;
    // A refusal shows as a result other than 0 and, on the next line, as no PDF at all.
    EXPECT_EQ(PrintUserListReport(HWND(), ReportOutput{}) == 0, c.printed) << c.user;
    EXPECT_EQ(std::filesystem::exists(pdf), c.printed) << c.user;
  }
  const std::string text = PdfText();
  for (const char* what : {"ANN", "MASTER", "Sales team", "SALES"}) EXPECT_NE(text.find(what), std::string::npos) << what;
}

TEST_F(FolderReportsTest, FieldReportCountsUsage) {
  DefinitionRecord d;
  InitDefinitionRecord(&d);
  d.kind = 1;
  d.fieldNumber = 2;
  d.valueFormat = 0;  // a table field without values
  d.appliesTo = 5;    // companies and contacts
  CopyTextField(d.name, sizeof d.name, "Rating");
  uint32_t length = kDefinitionRecordSize;
  char key[256] = {};
  ASSERT_EQ(InsertRecord(kDefinitionFile, &d, &length, key, 0, Main()), 0);
  EXPECT_EQ(CountFieldUsage(3, 1, 0, false), 1u);
  // The arguments begin with the value format and the field number, here those of the record just
  // inserted. No entry holds a value for it.
  EXPECT_EQ(CountFieldUsage(0, 2, 0, false), 0u);
  ASSERT_EQ(PrintFieldReport(HWND(), ReportOutput{}), 0);
  const std::string text = PdfText();
  // These are regular expressions: the closing \\b in the pattern for 1 insists on the singular,
  // since "records" has no word boundary after the d.
  for (const char* what : {"Region", "Rating", "Companies, Contacts", "None", "\\b1\\s+record\\b", "\\b0\\s+records",
                           "Usage Summary"})
    EXPECT_TRUE(QString::fromStdString(text).contains(QRegularExpression(what))) << what << "\n" << text;
}

}  // namespace
}  // namespace reports_test
