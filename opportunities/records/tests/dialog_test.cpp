// The record dialog: its results, the page saves and who may change what.

#include <string>

#include "data/extended_get.h"
#include "opportunities/records/opportunity_commands.h"
#include "opportunities/records/opportunity_dialog.h"
#include "opportunities/records/opportunity_setup_records.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "platform/ui/tabbed_dialog.h"

namespace opportunity_test {
namespace {

// Drives the record dialog through its windows and compares the opportunity file with what was
// done on the pages. A test stores an opportunity and passes steps to Run, which reads and locks
// the record, lets the ScreenDriver play the steps while the dialog is open, and unlocks. The test
// then checks the result, 1 after OK or a page save and 2 when Cancel ended it with nothing saved,
// and reads the record back with Stored. Tests that create strategies or steps open the dialog's
// files first through OpenFilesWithStrategy and close them again. Message boxes take their replies
// from the answers list.
class DialogTest : public OpportunityTest {
protected:
    // Reads the opportunity with a lock into the shared buffer, as the commands
    // do, and runs the dialog with the steps.
    int Run(const char* id, std::vector<ScreenDriver::Step> steps)
    {
        // The dialog is given no record: it works on this shared buffer, so the read below has to
        // fill it before the dialog starts.
        OpportunityRecord* record = CurrentOpportunity();
        char key[26] = {};
        CopyTextField(key, 24, id);
        uint32_t length = kOpportunityRecordSize;
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void, and Run returns the dialog's result.
        EXPECT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record, &length, key, 1, kLockWait, Main()), 0);
        // The driver has to exist before the dialog opens: RunOpportunityDialog returns only once
        // the dialog has ended, so the steps must already be waiting.
        ScreenDriver driver(std::move(steps));
        int32_t command = 0, source = 0;
        const int result = RunOpportunityDialog(HWND(), kOpportunityDialogEdit, &command, &source);
        // Releases the lock taken by the read, so that a further Run in the same test can lock the
        // same opportunity again.
        UnlockAllRecords(kOpportunityFile);
        return result;
    }
    // With the setup rights, the dialog's files open (the caller closes them) and
    // a strategy of that name made: its number, 0 when it could not be made.
    int32_t OpenFilesWithStrategy(const char* name)
    {
        const uint16_t rights = 0xF;
        // The rights are two bytes at offset 1096 of the user record. Copying them with memcpy
        // needs neither a named field nor an aligned address.
        std::memcpy(reinterpret_cast<char*>(&UserRecordBuffer.user) + 1096, &rights, sizeof rights);
        int32_t strategy = 0;
        EXPECT_EQ(OpenOpportunityDialogFiles(), 1);
        EXPECT_EQ(NewSetupRecord(SetupKind::kStrategy, name, &strategy), 0);
        return strategy;
    }
};

// Runs the dialog three times on one record. OK gives 1 even with nothing changed, and Cancel
// gives 2 as long as no page was saved.
TEST_F(DialogTest, ResultsOfOkAndCancelFollowWhetherAPageSaved)
{
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN"});
    EXPECT_EQ(Run("OPP", {[](HWND s) { ScreenDriver::Click(s, IDOK); }}), 1);
    EXPECT_EQ(Run("OPP", {[](HWND s) { ScreenDriver::Click(s, IDCANCEL); }}), 2);
    // Has to be checked before the third run, which saves a page and so turns the flag on.
    EXPECT_FALSE(OpportunityDialogChanged());
    // A page left after a change saved it: Cancel then keeps it and says so.
    std::string caption;
    EXPECT_EQ(Run("OPP", {[&](HWND s) {
                  SetDlgItemText(Page(s, kGeneralPage), kObjectiveField, "Bigger deal");
                  Page(s, kStatusPage);
                  // Read after the page switch, because it is the save on leaving the page that
                  // turns Cancel into "Close".
                  caption = GetWindowText(GetDlgItem(s, IDCANCEL));
                  ScreenDriver::Click(s, IDCANCEL);
              }}),
              1);
    EXPECT_EQ(caption, "Close");
    EXPECT_TRUE(OpportunityDialogChanged());
    EXPECT_STREQ(Stored("OPP").Opportunity_Objective, "Bigger deal");
}

// The record starts with a probability of 60 and a close date, so the zeros at the end can only
// come from the clearing.
TEST_F(DialogTest, LeavingNotUsingAStrategyAsksAndClearsDatesAndProbability)
{
    OpportunityShape shape{"OPP", kOpportunityInProgress, 7, "ANN", kNotUsingStrategy, 60};
    shape.close = CalendarDate{2025, 5, 1};
    AddOpportunity(shape);
    // Replies to the two questions in order: No to the first change of strategy, Yes to the
    // second.
    answers = {IDNO, IDYES};
    EXPECT_EQ(Run("OPP", {[&](HWND s) {
                  HWND page = Page(s, kStrategyPage);
                  // CB_SETCURSEL does not notify the parent window, so the test sends
                  // CBN_SELCHANGE itself, as a user's choice would. Without it the page would not
                  // ask.
                  SendDlgItemMessage(page, kStrategyCombo, CB_SETCURSEL, 0);
                  SendMessage(page, WM_COMMAND, MAKEWPARAM(kStrategyCombo, CBN_SELCHANGE), 0);
                  // No keeps "(not using a strategy)".
                  EXPECT_EQ(static_cast<int32_t>(SendDlgItemMessage(
                                page, kStrategyCombo, CB_GETITEMDATA,
                                static_cast<WPARAM>(SendDlgItemMessage(page, kStrategyCombo, CB_GETCURSEL)))),
                            -1);
                  // The No put the old row back, so row 0 must be selected again before the second
                  // question.
                  SendDlgItemMessage(page, kStrategyCombo, CB_SETCURSEL, 0);
                  SendMessage(page, WM_COMMAND, MAKEWPARAM(kStrategyCombo, CBN_SELCHANGE), 0);
                  ScreenDriver::Click(s, IDOK);
              }}),
              1);
    EXPECT_TRUE(BoxShown("you will lose data"));
    const OpportunityRecord stored = Stored("OPP");
    // long98 holds the strategy. It was kNotUsingStrategy and becomes 0 when row 0 is saved.
    EXPECT_EQ(+stored.long98, 0);
    EXPECT_EQ(+stored.Opportunity_Probability_Of_Close, 0);
    // dateValues[2] is the close date: its year was 2025, and a year of 0 means that there is no
    // date.
    EXPECT_EQ(+stored.dateValues[2].year, 0);
}

TEST_F(DialogTest, TheStrategyPageShowsTheChosenStrategysStepsInOrderAndItsDuration)
{
    const int32_t strategy = OpenFilesWithStrategy("Direct");
    ASSERT_NE(strategy, 0);
    std::vector<uint32_t> positions(2);
    // "Close" is added first although it should be listed last, so the order of adding cannot pass
    // for the saved order. Its position goes into positions[1] and that of "Qualify" into
    // positions[0].
    for (const char* name : {"Close", "Qualify"}) {
        int32_t step = 0;
        ASSERT_EQ(NewSetupRecord(SetupKind::kStep, name, &step), 0);
        ASSERT_EQ(AddStepToStrategy(strategy, step, &positions[name[0] == 'C' ? 1 : 0]), 0);
    }
    // The order of the vector becomes the order of the steps: "Qualify" at index 0 comes first,
    // then "Close".
    ASSERT_EQ(SaveStrategyStepOrder(positions), 0);
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN", strategy});
    std::vector<std::string> steps;
    std::string duration;
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s, kStrategyPage);
        for (int row = 0; row < static_cast<int>(SendDlgItemMessage(page, kStepsList, LB_GETCOUNT)); ++row) {
            char text[100] = {};
            SendDlgItemMessage(page, kStepsList, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
            steps.push_back(text);
        }
        // Collected while the dialog is open, since its controls are gone once Cancel has closed
        // it.
        duration = GetDlgItemText(page, kDurationValue) + " " + GetDlgItemText(page, kDurationUnit);
        ScreenDriver::Click(s, IDCANCEL);
    }});
    CloseOpportunityDialogFiles();
    EXPECT_EQ(steps, (std::vector<std::string>{"Qualify", "Close"}));
    // The unit is compared with the program's own text 2516, so the test does not depend on its
    // wording.
    EXPECT_EQ(duration, "2.00 " + std::string(GetText(2516)));
}

// Repeats the read and lock of Run by hand, because it needs the command number and the driver's
// count of steps, which Run does not hand back.
TEST_F(DialogTest, AStepOfTheStoredStrategyOpensItsReviewAndAnActionChosenThereEndsTheDialog)
{
    const int32_t strategy = OpenFilesWithStrategy("Direct");
    ASSERT_NE(strategy, 0);
    int32_t step = 0;
    ASSERT_EQ(NewSetupRecord(SetupKind::kStep, "Qualify", &step), 0);
    uint32_t position = 0;
    ASSERT_EQ(AddStepToStrategy(strategy, step, &position), 0);
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN", strategy});
    OpportunityAnalysisSeams& analysis = GetOpportunityAnalysisSeams();
    analysis.analysisModel = true;
    int32_t reviewed = 0;
    // Stands in for the review screen: it notes which step it was opened for and asks for command
    // 33311, as if an action had been chosen there.
    analysis.reviewStrategyStep = [&reviewed](HWND, int32_t number, int32_t* command) {
        reviewed = number;
        *command = 33311;
        return 0;
    };
    bool openEnabled = false;
    OpportunityRecord* record = CurrentOpportunity();
    char key[26] = {};
    CopyTextField(key, 24, "OPP");
    uint32_t length = kOpportunityRecordSize;
    ASSERT_EQ(GetRecord(rm::kGetEqual, kOpportunityFile, record, &length, key, 1, kLockWait, Main()), 0);
    ScreenDriver driver({[&](HWND s) {
        HWND page = Page(s, kStrategyPage);
        SendDlgItemMessage(page, kStepsList, LB_SETCURSEL, 0);
        // Sent by hand because LB_SETCURSEL gives no notification. The Open button is looked at
        // after it, when the page has dealt with the selection.
        SendMessage(page, WM_COMMAND, MAKEWPARAM(kStepsList, LBN_SELCHANGE), 0);
        openEnabled = IsWindowEnabled(GetDlgItem(page, kOpenButton));
        SendMessage(page, WM_COMMAND, MAKEWPARAM(kOpenButton, BN_CLICKED), 0);
    }});
    int32_t command = 0, source = 0;
    // The steps click neither OK nor Cancel, so the dialog comes back only if the chosen action
    // ends it.
    RunOpportunityDialog(HWND(), kOpportunityDialogEdit, &command, &source);
    UnlockAllRecords(kOpportunityFile);
    CloseOpportunityDialogFiles();
    EXPECT_TRUE(openEnabled);
    // The review must get the number of the step record, not its row in the list, which is 0 here.
    EXPECT_EQ(reviewed, step);
    EXPECT_EQ(command, 33311) << "carried out after the dialog closed";
    EXPECT_EQ(driver.Handled(), 1) << "the dialog ended with the action";
}

// The two runs build on each other: the first takes a won opportunity back to in progress, and the
// second starts from that stored record and wins it again.
TEST_F(DialogTest, InProgressWithoutStrategyClearsTheProjectedCloseAndWonKeepsRevenueAndComment)
{
    OpportunityShape shape{"OPP", kOpportunityWon, 7, "ANN", kNotUsingStrategy};
    shape.close = CalendarDate{2025, 5, 1};
    AddOpportunity(shape);
    EXPECT_EQ(Run("OPP", {[&](HWND s) {
                  Check(Page(s, kStatusPage), kInProgressRadio);
                  ScreenDriver::Click(s, IDOK);
              }}),
              1);
    EXPECT_EQ(+Stored("OPP").Opportunity_Status, kOpportunityInProgress);
    EXPECT_EQ(+Stored("OPP").dateValues[2].year, 0);
    EXPECT_EQ(Run("OPP", {[&](HWND s) {
                  HWND page = Page(s, kStatusPage);
                  Check(page, kWonRadio);
                  char date[64] = {};
                  // Formatted by the program's own function, so the field can read the date back
                  // whatever date format is in use.
                  FormatDate(CalendarDate{2025, 3, 20}, date, 0);
                  SetDlgItemText(page, kCloseDateField, date);
                  SetDlgItemText(page, kRevenueField, "1200");
                  SetDlgItemText(page, kCommentField, "signed");
                  ScreenDriver::Click(s, IDOK);
              }}),
              1);
    const OpportunityRecord won = Stored("OPP");
    EXPECT_EQ(+won.Opportunity_Status, kOpportunityWon);
    EXPECT_EQ(+won.Opportunity_Actual_Revenue, 1200);
    EXPECT_STREQ(won.Opportunity_Completion_Comment, "signed");
    // The first run left the year at 0, so 2025 can only have come from the date typed in the
    // second.
    EXPECT_EQ(+won.dateValues[2].year, 2025);
}

// CAROL is not the leader, ANN is. The controls are enabled by force so that the test reaches the
// save itself: greying alone must not be what protects the status, leader, team and strategy.
TEST_F(DialogTest, NeitherLeaderNorMasterChangesNoStatusTeamOrStrategyEvenWithControlsForcedOn)
{
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN", kNotUsingStrategy});
    LogIn("CAROL");
    EXPECT_EQ(Run("OPP", {[&](HWND s) {
                  HWND general = Page(s, kGeneralPage);
                  EnableWindow(GetDlgItem(general, kLeaderCombo), true);
                  SendDlgItemMessage(general, kLeaderCombo, CB_SETCURSEL, 1);  // CAROL
                  HWND strategy = Page(s, kStrategyPage);
                  EnableWindow(GetDlgItem(strategy, kStrategyCombo), true);
                  SendDlgItemMessage(strategy, kStrategyCombo, CB_SETCURSEL, 0);
                  HWND status = Page(s, kStatusPage);
                  EnableWindow(GetDlgItem(status, kWonRadio), true);
                  Check(status, kWonRadio);
                  // OK still ends with 1. The forbidden changes are dropped without refusing the
                  // whole save, and the stored record keeps its old values.
                  ScreenDriver::Click(s, IDOK);
              }}),
              1);
    const OpportunityRecord stored = Stored("OPP");
    EXPECT_EQ(+stored.Opportunity_Status, kOpportunityInProgress);
    EXPECT_STREQ(stored.Opportunity_Leader, "ANN");
    EXPECT_EQ(+stored.Opportunity_Team_Identification, 7);
    EXPECT_EQ(+stored.long98, kNotUsingStrategy);
    // Without the change right OK is greyed and leaving a page writes nothing.
    LogIn("ANN", kMayOpenOpportunities);
    // Starts as true, so the check below fails if the step never reads the button.
    bool okEnabled = true;
    EXPECT_EQ(Run("OPP", {[&](HWND s) {
                  SetDlgItemText(Page(s, kGeneralPage), kObjectiveField, "changed");
                  Page(s, kStatusPage);
                  okEnabled = IsWindowEnabled(GetDlgItem(s, IDOK));
                  ScreenDriver::Click(s, IDCANCEL);
              }}),
              2);
    EXPECT_FALSE(okEnabled);
    EXPECT_STRNE(Stored("OPP").Opportunity_Objective, "changed");
}

// Tries four bad amounts in three fields, first at OK and then when leaving the page, and ends
// each case by saving 1250 to show that the field still takes a number.
TEST_F(DialogTest, AnAmountThatIsNotANumberIsRefusedAndKeepsTheDialogOpen)
{
    struct Case {
        int page;
        int field;
        int32_t strategy;
        uint16_t status;
    };
    // Each row pairs a field with a strategy and status for the test: the forecast has no strategy
    // chosen, the cost is not using one, and the revenue belongs to a won opportunity.
    const Case cases[] = {
        {kGeneralPage, kForecastField, kNoStrategyChosen, kOpportunityInProgress},
        {kGeneralPage, kCostField, kNotUsingStrategy, kOpportunityInProgress},
        {kStatusPage, kRevenueField, kNotUsingStrategy, kOpportunityWon},
    };
    // Letters after digits read as 12 and a negative amount were saved without a word.
    const char* const refused[] = {"abc", "12abc", "-500", "(500)"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A record for each case, OPP1 to OPP3, so that no case starts from the amount another one
        // saved.
        const std::string id = "OPP" + std::to_string(++n);
        AddOpportunity({id.c_str(), c.status, 7, "ANN", c.strategy});
        for (const char* typed : refused) {
            SCOPED_TRACE(typed);
            // Drops the boxes of the attempt before, otherwise an old message would satisfy
            // BoxShown.
            boxes.clear();
            // Refused at OK: the dialog stays, and Cancel then ends it with nothing saved.
            EXPECT_EQ(Run(id.c_str(), {[&](HWND s) {
                          SetDlgItemText(Page(s, c.page), c.field, typed);
                          ScreenDriver::Click(s, IDOK);
                          ScreenDriver::Click(s, IDCANCEL);
                      }}),
                      2);
            EXPECT_TRUE(BoxShown("Type the amount as a number"));
        }
        // Leaving the page is refused the same way; a number then passes.
        EXPECT_EQ(Run(id.c_str(), {[&](HWND s) {
                      SetDlgItemText(Page(s, c.page), c.field, "abc");
                      // Asks for a different page than the one under test. The refusal must leave
                      // the active page where it was.
                      Page(s, c.page == kGeneralPage ? kStatusPage : kGeneralPage);
                      EXPECT_EQ(_DlgTabbedDlg_ActivePage(s), c.page);
                      SetDlgItemText(Page(s, c.page), c.field, "1250");
                      ScreenDriver::Click(s, IDOK);
                  }}),
                  1);
        const OpportunityRecord stored = Stored(id.c_str());
        // Picks the stored amount that belongs to the field typed into.
        const double amount = c.field == kForecastField ? stored.Opportunity_Forecast
                              : c.field == kCostField   ? stored.Opportunity_Cost
                                                        : stored.Opportunity_Actual_Revenue;
        EXPECT_EQ(amount, 1250);
    }
}

// Checks the text on the General page for the three states of a strategy: none chosen, not using
// one, and a real strategy.
TEST_F(DialogTest, TheGeneralPageSaysWhereTheProbabilityIsSet)
{
    const int32_t strategy = OpenFilesWithStrategy("Direct");
    ASSERT_NE(strategy, 0);
    // Only the strategy's number is needed from here on, so the files are closed before the dialog
    // runs.
    CloseOpportunityDialogFiles();
    struct Case {
        int32_t strategy;
        uint16_t probability;
        const char* shown;
    };
    const Case cases[] = {
        {kNoStrategyChosen, 0, "choose a strategy on the Strategy page"},
        {kNotUsingStrategy, 60, "60%, set with Opportunity Analysis"},
        {strategy, 40, "40%, worked out by the strategy's Opportunity Analysis"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "OPP" + std::to_string(++n);
        AddOpportunity({id.c_str(), kOpportunityInProgress, 7, "ANN", c.strategy, c.probability});
        std::string shown;
        Run(id.c_str(), {[&](HWND s) {
            shown = GetDlgItemText(Page(s, kGeneralPage), kProbabilityText);
            ScreenDriver::Click(s, IDCANCEL);
        }});
        // Looks for the phrase inside the text, so wording around it may change. The whole text is
        // printed when it is missing.
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    }
    // Choosing "(not using a strategy)" tells at once who sets it.
    std::string chosen;
    // OPP1 was stored with no strategy chosen and a probability of 0, which is why 0% is expected
    // after the change.
    Run("OPP1", {[&](HWND s) {
        HWND page = Page(s, kStrategyPage);
        // Row 1 is "(not using a strategy)"; row 0 stands for no strategy chosen.
        SendDlgItemMessage(page, kStrategyCombo, CB_SETCURSEL, 1);
        SendMessage(page, WM_COMMAND, MAKEWPARAM(kStrategyCombo, CBN_SELCHANGE), 0);
        chosen = GetDlgItemText(Page(s, kGeneralPage), kProbabilityText);
        ScreenDriver::Click(s, IDCANCEL);
    }});
    EXPECT_NE(chosen.find("0%, set with Opportunity Analysis"), std::string::npos) << chosen;
}

// Switches the status three times within one run and notes the reasons and the hint after each
// switch.
TEST_F(DialogTest, AnEmptyReasonListSaysWhereMasterSetsReasonsUp)
{
    AddOpportunity({"OPP", kOpportunityInProgress, 7, "ANN", kNotUsingStrategy});
    // The one reason in the file counts for lost opportunities, so the list is empty for Won and
    // has one row for Lost.
    AddOpportunityOption(11, "Too slow");
    struct Seen {
        int reasons;
        std::string hint;
    };
    std::vector<Seen> seen;
    Run("OPP", {[&](HWND s) {
        HWND page = Page(s, kStatusPage);
        for (int radio : {kWonRadio, kLostRadio, kInProgressRadio}) {
            Check(page, radio);
            seen.push_back({static_cast<int>(SendDlgItemMessage(page, kReasonCombo, CB_GETCOUNT)),
                            GetDlgItemText(page, kNoReasonsText)});
        }
        ScreenDriver::Click(s, IDCANCEL);
    }});
    // Fatal, because the lines below index the vector: 0 is Won, 1 is Lost and 2 is in progress.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].reasons, 0);
    EXPECT_NE(seen[0].hint.find("MASTER adds them under File, Preferences, on the Opportunity page"), std::string::npos)
        << seen[0].hint;
    EXPECT_EQ(seen[1].reasons, 1);
    EXPECT_EQ(seen[1].hint, "");
    // In progress shows no hint, whatever its list holds.
    EXPECT_EQ(seen[2].hint, "");
}

}  // namespace
}  // namespace opportunity_test
