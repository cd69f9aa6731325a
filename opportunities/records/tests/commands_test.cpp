// New, open, delete, duplicate and update, with the rights each checks itself.

#include <functional>
#include <string>
#include <vector>

#include "core/tests/busy_test_support.h"
#include "data/extended_get.h"
#include "data/field_values.h"
#include "data/task_records.h"
#include "opportunities/records/opportunity_commands.h"
#include "opportunities/records/opportunity_dialog.h"
#include "opportunities/records/opportunity_search.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "platform/ui/tabbed_dialog.h"

namespace opportunity_test {
namespace {

// Runs the list's commands against the fixture's stored records and checks four results of each:
// the return value, the boxes shown, the rows left in the list and the records left in the files.
// The usual path is to store records, load the list so that it has rows for them, mark a row and
// call the command. A ScreenDriver must exist before a command that opens a screen, because its
// steps play the user while the command waits. The tests of records changed elsewhere alter the
// file after the list is loaded, so that the rows are out of date when the command runs.
void PressOk(HWND sheet) { ScreenDriver::Click(sheet, IDOK); }
void PressCancel(HWND sheet) { ScreenDriver::Click(sheet, IDCANCEL); }

class CommandTest : public OpportunityTest {};

TEST_F(CommandTest, NewOnContactRowLinksTheCompanyByItsName)
{
    // The row is contact 1 of ACME, yet the link must carry contact 0 and the text "Acme Ltd", not
    // "Ada Acme".
    EntryRowChoice row{"ACME", 1, "Ada Acme"};
    ScreenDriver driver({PressOk});
    ASSERT_EQ(NewOpportunityFor(list, &row), 0);
    ASSERT_EQ(driver.Handled(), 1);
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    PushItemList();
    LoadListWindowList(list);
    // The row is copied by value before PopItemList, so the checks below do not depend on a node
    // of the temporary item list.
    const OpportunityListItem made = *OpportunityRow(GetFirstItem());
    PopItemList();
    EXPECT_STREQ(made.entryId, "ACME");
    // The unary plus passes the field's value instead of the field, so EXPECT_EQ binds no
    // reference into the record.
    EXPECT_EQ(+made.entryContactNumber, 0);
    EXPECT_STREQ(made.entryText, "Acme Ltd");
    // OK without a team chosen makes it ANN's single-user opportunity.
    EXPECT_EQ(+made.team, kSingleUserTeam);
    EXPECT_STREQ(made.leader, "ANN");
    EXPECT_EQ(+made.status, kOpportunityInProgress);
}

// No ScreenDriver is set up, because each refusal must come before the dialog opens. The first two
// calls run with the fixture's rights, so their codes come from the row alone. The last uses an
// ordinary row, so only the missing right to add can refuse it.
TEST_F(CommandTest, NewIsRefusedWithoutEntryRightOrOnTheDefaultEntry)
{
    EntryRowChoice defaultRow{"DEFAULT", 0, "Default"};
    EXPECT_EQ(NewOpportunityFor(list, &defaultRow), kDefaultEntryRefused);
    EXPECT_TRUE(BoxShown("Default Entry"));
    EXPECT_EQ(NewOpportunityFor(list, nullptr), kNoCurrentEntry);
    EXPECT_TRUE(BoxShown("currently selected entry"));
    SetRights(kMayOpenOpportunities | kMayChangeOpportunities);
    EntryRowChoice row{"ACME", 0, "Acme Ltd"};
    EXPECT_EQ(NewOpportunityFor(list, &row), kRightRefused);
    EXPECT_EQ(CountRecords(kOpportunityFile), 0);
}

// Cancel returns 0 just as OK does, so the result cannot tell them apart. The counts of both files
// and the empty list show that nothing was kept.
TEST_F(CommandTest, NewThenCancelLeavesNoRecordAndNoLink)
{
    EntryRowChoice row{"BETA", 0, "Beta plc"};
    ScreenDriver driver({PressCancel});
    EXPECT_EQ(NewOpportunityFor(list, &row), 0);
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_EQ(CountRecords(kOpportunityFile), 0);
    EXPECT_EQ(CountRecords(kOpportunityLinkFile), 0);
    EXPECT_TRUE(Rows().empty());
}

// Starts each test with two rows: MINE, led by ANN, with two links, a task and a field value
// attached, and BOBS, led by BOB, with nothing attached. The list is loaded last so that it holds
// both.
class DeleteTest : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this one has to
        // stop by itself before it writes to files that may not be open.
        if (HasFatalFailure()) return;
        AddOpportunity({"MINE", kOpportunityInProgress, 7, "ANN"});
        AddOpportunity({"BOBS", kOpportunityInProgress, 0, "BOB"});
        AddLink("MINE", kCompetitorLinkKind, 11);
        AddLink("MINE", 2, 1);
        InitTaskRecord(&TaskBuffer);
        CopyTextField(TaskBuffer.linkText, sizeof TaskBuffer.linkText, "MINE");
        TaskBuffer.linkLong100 = 1;
        CopyTextField(TaskBuffer.text, sizeof TaskBuffer.text, "call");
        char key[256] = {};
        uint32_t length = kTaskRecordSize;
        ASSERT_EQ(InsertRecord(kTaskFile, &TaskBuffer, &length, key, 0, Main()), 0);
        FieldValueRecord value;
        InitFieldValueRecord(kTextFieldValue, &value);
        value.entry = MakeEntryKey("MINE", 0);
        value.fieldNumber = 7;
        CopyTextField(value.textValue, sizeof value.textValue, "gold");
        char valueKey[256] = {};
        uint32_t valueLength = kFieldValueRecordSize;
        ASSERT_EQ(InsertRecord(kFieldValueFile, &value, &valueLength, valueKey, 0, Main()), 0);
        LoadOpportunityList(list, kMaskAll, false);
    }
};

// One row led by someone else refuses the whole batch: MINE is ANN's own, but both records stay.
// The marks survive the refusal, so MASTER deletes the same two rows without marking them again.
TEST_F(DeleteTest, RowLedByAnotherUserIsRefusedUnlessMaster)
{
    SelectRow("MINE", true);
    SelectRow("BOBS", true);
    EXPECT_EQ(DeleteMarkedOpportunities(list), -1);
    EXPECT_TRUE(BoxShown("only opportunities that you lead"));
    EXPECT_EQ(CountRecords(kOpportunityFile), 2);
    LogIn("MASTER");
    // Forgets the refusal's boxes, so the question checked below must come from the second call.
    boxes.clear();
    ScreenDriver driver({PressOk});
    EXPECT_EQ(DeleteMarkedOpportunities(list), 0);
    EXPECT_EQ(driver.Handled(), 1);  // the warning, then the question box
    EXPECT_TRUE(BoxShown("Delete the marked opportunities?"));
    EXPECT_EQ(CountRecords(kOpportunityFile), 0);
    EXPECT_TRUE(Rows().empty());
}

// The delete runs under the busy window that counts what went; its Cancel stops
// it before the next opportunity, which stays with its row.
TEST_F(DeleteTest, CancellingTheBusyWindowKeepsTheOpportunitiesNotReached)
{
    LogIn("MASTER");
    SelectRow("MINE", true);
    SelectRow("BOBS", true);
    ScreenDriver driver({PressOk});
    // Cancel is pressed once the fourth line of the busy window reads "1 found". One of the two
    // opportunities has gone by then, so one record and one row remain, and the command still
    // returns 0.
    BusyCancelPress press([](const std::vector<std::string>& lines) { return lines[3] == "1 found"; });
    EXPECT_EQ(DeleteMarkedOpportunities(list), 0);
    EXPECT_TRUE(press.Pressed());
    EXPECT_EQ(press.Titles(), std::vector<std::string>{"Searching."});
    EXPECT_EQ(CountRecords(kOpportunityFile), 1);
    EXPECT_EQ(Rows().size(), 1u);
}

// MINE is led by the user who is logged in, so the rule about leaders would let it go. Only the
// missing delete right can give the -1.
TEST_F(DeleteTest, WithoutTheDeleteRightNothingGoesEvenWhenCalledDirectly)
{
    SetRights(kMayOpenOpportunities | kMayAddOpportunities | kMayChangeOpportunities);
    SelectRow("MINE", true);
    EXPECT_EQ(DeleteMarkedOpportunities(list), -1);
    EXPECT_EQ(CountRecords(kOpportunityFile), 2);
}

TEST_F(DeleteTest, DeleteRemovesLinksTasksAndTheRecord)
{
    SelectRow("MINE", true);
    std::string warning;
    ScreenDriver driver({[&](HWND screen) {
        // The text is read before OK is pressed, while the screen still exists.
        warning = GetDlgItemText(screen, 102);
        PressOk(screen);
    }});
    EXPECT_EQ(DeleteMarkedOpportunities(list), 0);
    EXPECT_EQ(warning, "The marked opportunity will be deleted.");
    EXPECT_FALSE(OpportunityStored("MINE"));
    EXPECT_TRUE(OpportunityStored("BOBS"));
    EXPECT_TRUE(LinksOf("MINE").empty());
    // SetUp stored one task, and it belonged to MINE, so an empty file is proof enough.
    EXPECT_EQ(CountRecords(kTaskFile), 0);
    auto value = std::make_unique<FieldValueRecord>();
    uint32_t length = kFieldValueRecordSize;
    int values = 0;
    // Walks the whole field value file record by record, so a value left behind is found without
    // knowing its key.
    for (int s = StepFirstRecord(kFieldValueFile, value.get(), &length, Main()); s == 0;
         s = StepNextRecord(kFieldValueFile, value.get(), &length, Main())) {
        // Comparing five characters takes in the terminator after "MINE", so an identification
        // such as "MINE2" does not count. The value SetUp stored under field 7 would count if it
        // were still there.
        if (std::strncmp(value->entry.IDentification, "MINE", 5) == 0 && value->fieldNumber != 0xFFFF) ++values;
        // The length goes to the calls by address, so it is set to the full size again before the
        // next step.
        length = kFieldValueRecordSize;
    }
    EXPECT_EQ(values, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"BOBS"}));
}

// With two rows the warning uses the plural and the number, where a single row gives "The marked
// opportunity". Cancelling here returns -1 and the question box never comes up. MASTER is needed
// because BOBS would otherwise be refused before the warning.
TEST_F(DeleteTest, WarningCountsSeveralAndItsCancelStopsBeforeTheQuestion)
{
    LogIn("MASTER");
    SelectRow("MINE", true);
    SelectRow("BOBS", true);
    std::string warning;
    ScreenDriver driver({[&](HWND screen) {
        warning = GetDlgItemText(screen, 102);
        PressCancel(screen);
    }});
    EXPECT_EQ(DeleteMarkedOpportunities(list), -1);
    EXPECT_EQ(warning, "The 2 marked opportunities will be deleted.");
    EXPECT_FALSE(BoxShown("Delete the marked opportunities?"));
    EXPECT_EQ(CountRecords(kOpportunityFile), 2);
}

TEST_F(CommandTest, OpenOfAnOpportunityDeletedElsewhereSaysSo)
{
    AddOpportunity({"GONE"});
    LoadOpportunityList(list, kMaskAll, false);
    SelectRow("GONE");
    auto record = std::make_unique<OpportunityRecord>();
    char key[26] = {};
    CopyTextField(key, 24, "GONE");
    uint32_t length = kOpportunityRecordSize;
    // The record is deleted straight from the file after the list was loaded, as another user
    // would do it. The row stays marked, so the command finds the loss only when it reads the
    // record.
    ASSERT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kLockWait, Main()), 0);
    length = kOpportunityRecordSize;
    ASSERT_EQ(DeleteRecord(kOpportunityFile, record.get(), &length, key, 1, Main()), 0);
    EXPECT_EQ(EditOpportunity(list), 4);
    EXPECT_TRUE(BoxShown("no longer exists"));
}

// The copy keeps the team but starts again as new, with its cost at 0. Of the two links only the
// competitor is copied, with its entry and comment, and it gets a number of its own in place of
// 11.
TEST_F(CommandTest, DuplicateWithoutStrategyGivesANewOneWithItsCompetitors)
{
    AddOpportunity({"SOURCE", kOpportunityWon, 7, "ANN", kNotUsingStrategy, 80});
    AddLink("SOURCE", kCompetitorLinkKind, 11, "BETA");
    AddLink("SOURCE", 2, 1);
    LoadOpportunityList(list, kMaskAll, false);
    SelectRow("SOURCE");
    ASSERT_EQ(DuplicateOpportunity(list), 0);
    PushItemList();
    LoadListWindowList(list);
    std::string copyId;
    // The copy's identification is not known beforehand, so it is taken from the row that is not
    // SOURCE. If there is none, copyId stays empty and the ASSERT below ends the test.
    for (ItemNode* node = GetFirstItem(); node; node = node->next)
        if (std::string(OpportunityRow(node)->identification) != "SOURCE") copyId = OpportunityRow(node)->identification;
    PopItemList();
    ASSERT_FALSE(copyId.empty());
    const OpportunityRecord copy = Stored(copyId.c_str());
    EXPECT_EQ(+copy.Opportunity_Status, kOpportunityNew);
    EXPECT_EQ(+copy.long98, 0);
    EXPECT_EQ(+copy.Opportunity_Cost, 0);
    EXPECT_EQ(+copy.Opportunity_Team_Identification, 7);
    const std::vector<OpportunityLinkRecord> links = LinksOf(copyId.c_str());
    // Stops the test on an empty result, since the checks below read links[0].
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(+links[0].linkKind, kCompetitorLinkKind);
    EXPECT_NE(+links[0].long34, 11);
    EXPECT_STREQ(reinterpret_cast<const char*>(links[0].unused44), "BETA");
    EXPECT_STREQ(links[0].text, "comment");
    SetRights(kMayOpenOpportunities);
    EXPECT_EQ(DuplicateOpportunity(list), kRightRefused);
}

TEST_F(CommandTest, UpdateRemovesRowsDeletedElsewhere)
{
    AddOpportunity({"STAYS"});
    AddOpportunity({"GOES"});
    LoadOpportunityList(list, kMaskAll, false);
    auto record = std::make_unique<OpportunityRecord>();
    char key[26] = {};
    CopyTextField(key, 24, "GOES");
    uint32_t length = kOpportunityRecordSize;
    ASSERT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record.get(), &length, key, 1, kLockWait, Main()), 0);
    length = kOpportunityRecordSize;
    ASSERT_EQ(DeleteRecord(kOpportunityFile, record.get(), &length, key, 1, Main()), 0);
    // The result counts the rows whose record is gone: GOES gives 1. A row dropped only because of
    // its filter is not counted, as the status test further down shows.
    EXPECT_EQ(UpdateOpportunities(list), 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"STAYS"}));
    EXPECT_TRUE(BoxShown("1 opportunities no longer exist"));
}

}  // namespace
}  // namespace opportunity_test

namespace opportunity_test {
namespace {

// The two commands edit different parts of the record, 33342 the probability and 33341 the dates.
// Saving the probability also moves the status from new to in progress.
TEST_F(CommandTest, WithoutAStrategyTheAnalysisAndSummaryEditTheRecordItself)
{
    AddOpportunity({"OWN", kOpportunityNew, 7, "ANN", kNotUsingStrategy, 20});
    LoadOpportunityList(list, kMaskAll, false);
    SelectRow("OWN");
    {
        // A refused OK leaves the same screen open, so one step can enter 101, be turned down, and
        // then enter 75. The block ends this driver before the next one is made.
        ScreenDriver driver({[](HWND s) {
                                 SetDlgItemText(s, 1000, "101");
                                 ScreenDriver::Click(s, IDOK);  // refused: stays open
                                 SetDlgItemText(s, 1000, "75");
                                 ScreenDriver::Click(s, IDOK);
                             }});
        EXPECT_EQ(RunStepSummaryOrAnalysis(list, 33342), 1);
    }
    EXPECT_TRUE(BoxShown("from 0 to 100"));
    EXPECT_EQ(+Stored("OWN").Opportunity_Probability_Of_Close, 75);
    EXPECT_EQ(+Stored("OWN").Opportunity_Status, kOpportunityInProgress);
    // A start after the close date moves the close date to it.
    char start[64] = {}, close[64] = {};
    // The dates are typed as FormatDate writes them, so the test does not fix a date format. Both
    // fall on the first of a month in 2025, which is why the month alone tells June from May
    // below.
    FormatDate(CalendarDate{2025, 6, 1}, start, 0);
    FormatDate(CalendarDate{2025, 5, 1}, close, 0);
    {
        ScreenDriver driver({[&](HWND s) {
                                 SetDlgItemText(s, 1000, start);
                                 SetDlgItemText(s, 1258, close);
                                 ScreenDriver::Click(s, IDOK);
                             }});
        EXPECT_EQ(RunStepSummaryOrAnalysis(list, 33341), 1);
    }
    const OpportunityRecord stored = Stored("OWN");
    EXPECT_EQ(+stored.dateValues[0].month, 6);
    EXPECT_EQ(+stored.dateValues[2].month, 6);
    EXPECT_EQ(+stored.dateValues[1].month, 6);  // the first close date becomes Original Close
}

TEST_F(CommandTest, ARowWhoseStatusItsFilterNoLongerShowsLeavesTheListAfterAnEdit)
{
    AddOpportunity({"FIRST"});
    AddOpportunity({"SECOND"});
    const auto search = [this] {
        OpportunitySearchCriteria criteria;
        // 0x3F sets the six lowest status bits. The abandoned row still matches this search, so it
        // must stay in the list.
        criteria.statusBits = 0x3F;
        RunOpportunitySearchWith(list, criteria);
    };
    // Each case has its own way of loading the list, because the filter used there decides whether
    // the edited row stays. A row that stays although closed is expected behind SECOND, while one
    // still in progress comes before it.
    struct Case {
        const char* filter;
        std::function<void()> load;
        int radio;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"my working, won", [this] { LoadOpportunityList(list, kMaskMyWorking, false); }, kWonRadio, {"SECOND"}},
        {"my working, lost", [this] { LoadOpportunityList(list, kMaskMyWorking, false); }, kLostRadio, {"SECOND"}},
        {"my working, still in progress", [this] { LoadOpportunityList(list, kMaskMyWorking, false); },
         kInProgressRadio, {"FIRST", "SECOND"}},
        {"all", [this] { LoadOpportunityList(list, kMaskAll, false); }, kWonRadio, {"SECOND", "FIRST"}},
        {"search results", search, kAbandonedRadio, {"SECOND", "FIRST"}},
    };
    // As the user or another one changes it: the record itself.
    const auto setStatus = [this](const char* id, uint16_t status) {
        // This is the shared current record, not a copy, so each call replaces what was in it.
        OpportunityRecord* record = CurrentOpportunity();
        char key[26] = {};
        CopyTextField(key, 24, id);
        uint32_t length = kOpportunityRecordSize;
        ASSERT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record, &length, key, 1, kLockWait, Main()), 0);
        record->Opportunity_Status = status;
        length = kOpportunityRecordSize;
        ASSERT_EQ(UpdateRecord(kOpportunityFile, record, &length, key, 1, Main()), 0);
        UnlockAllRecords(kOpportunityFile);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // The case before may have closed FIRST. It has to be in progress again before the list is
        // loaded, or the filter for working opportunities would leave it out and there would be no
        // row to select.
        setStatus("FIRST", kOpportunityInProgress);
        c.load();
        SelectRow("FIRST");
        ScreenDriver driver({[&](HWND s) {
            Check(Page(s, kStatusPage), c.radio);
            PressOk(s);
        }});
        EXPECT_EQ(EditOpportunity(list), 0);
        EXPECT_EQ(Rows(), c.rows);
    }
    // Update drops a row another user has closed meanwhile, without calling it gone.
    setStatus("FIRST", kOpportunityInProgress);
    LoadOpportunityList(list, kMaskMyWorking, false);
    // The change comes after loading, so the list still shows SECOND when Update starts.
    setStatus("SECOND", kOpportunityLost);
    boxes.clear();
    // SECOND leaves the list but its record still exists, so the count is 0 and no box reports it
    // missing.
    EXPECT_EQ(UpdateOpportunities(list), 0);
    EXPECT_EQ(Rows(), std::vector<std::string>{"FIRST"});
    EXPECT_FALSE(BoxShown("no longer exist"));
}

}  // namespace
}  // namespace opportunity_test
