// The search screens and their choices: status boxes, ranges refused, the leader
// and reason choosers, and the scope offered over an empty list.

#include <string>
#include <vector>

#include "core/amounts.h"
#include "core/fields/date_text.h"
#include "data/sales_process_records.h"
#include "opportunities/records/opportunity_search.h"
#include "opportunities/records/opportunity_search_screens.h"
#include "opportunities/records/tests/opportunity_fixture.h"
#include "platform/ui/messages.h"

namespace opportunity_test {
namespace {

// Drives the search dialogs through scripted steps and checks the criteria they store and the rows
// a search then leaves in the list. Most tests build criteria with Criteria(), hand a ScreenDriver
// the clicks and entries to make, run a screen and compare the criteria it filled in; the first
// calls the matcher directly with no screen. Message texts gather in the fixture's boxes, so they
// are cleared before a run whose messages count. Search screens installed by a test are shared
// state, so TearDown empties that hook before the base fixture closes down.
class SearchScreensTest : public OpportunityTest {
protected:
    void TearDown() override
    {
        // Drops what InstallOpportunitySearchScreens put in place, so that a later test does not
        // start with this one's screens.
        SetOpportunitySearchScreen({});
        OpportunityTest::TearDown();
    }
    static std::vector<std::string> ComboRows(HWND screen, int id)
    {
        std::vector<std::string> rows;
        // A negative count, which is how a combo box reports an error, skips the loop and gives an
        // empty list.
        const LRESULT count = SendDlgItemMessage(screen, id, CB_GETCOUNT);
        for (LRESULT row = 0; row < count; ++row) {
            // CB_GETLBTEXT takes no buffer size, so a row must stay under 256 characters, its
            // closing zero included.
            char text[256] = {};
            SendDlgItemMessage(screen, id, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        return rows;
    }
    static std::vector<std::string> Texts(const std::vector<OpportunityChoice>& choices)
    {
        std::vector<std::string> texts;
        // Order and repeats are kept, so comparing the result also checks sorting and that nobody
        // is listed twice.
        for (const OpportunityChoice& c : choices) texts.push_back(c.text);
        return texts;
    }
    // Takes every member out of the teams' file.
    void RemoveTeamMembers()
    {
        // The window's files are closed while the teams' file is opened on its own, and opened
        // again at the end. A failed ASSERT leaves only this helper, so the files then stay closed
        // for the rest of the test.
        CloseOpportunityWindowFiles();
        ASSERT_EQ(OpenDataFile(kSalesTeamFile, 0, "", 0, Main(), 0), 0);
        SalesTeamRecord record{};
        uint32_t length = kSalesTeamRecordSize;
        // Members are gathered first and deleted after the walk, so that no deletion disturbs the
        // position StepNextRecord goes on from.
        std::vector<SalesTeamRecord> members;
        for (int s = StepFirstRecord(kSalesTeamFile, &record, &length, Main()); s == 0;
             s = StepNextRecord(kSalesTeamFile, &record, &length, Main())) {
            // The length is passed by address and may come back changed, so it is set to the full
            // record size before the next step.
            length = kSalesTeamRecordSize;
            if (record.word2 == kMemberRecordKind) members.push_back(record);
        }
        for (SalesTeamRecord& member : members) {
            char key[256] = {};
            uint32_t size = kSalesTeamRecordSize;
            uint32_t readLength = kSalesTeamRecordSize;
            SalesTeamRecord found{};
            // The first 8 bytes of a member record serve as its key. The read below passes the
            // whole record as the key for the same reason.
            std::memcpy(key, &member, 8);
            // The record is fetched by equal key under a lock just before it is deleted, and the
            // delete is given this fresh copy.
            ASSERT_EQ(GetRecord(rm::kGetEqual, kSalesTeamFile, &found, &readLength, &member, 0, kLockWait, Main()), 0);
            ASSERT_EQ(DeleteRecord(kSalesTeamFile, &found, &size, key, 0, Main()), 0);
        }
        CloseDataFile(kSalesTeamFile, Main());
        ASSERT_EQ(OpenOpportunityWindowFiles(), 0);
    }
};

OpportunitySearchCriteria Criteria(int kind, int bits = kSearchStatusWorking)
{
    // Only the kind and the status bits are set; scope, text and ranges keep the defaults of the
    // type.
    OpportunitySearchCriteria c;
    c.kind = kind;
    c.statusBits = bits;
    return c;
}

TEST_F(SearchScreensTest, StatusBitsAmountsAndDatesMatchAsTheScreensStoreThem)
{
    OpportunityRecord r{};
    // The record starts zeroed, so its actual revenue is 0 while its forecast is 1000. The Won
    // case in the table relies on that difference.
    r.Opportunity_Forecast = 1000;
    // Index 2 is the date that a close date search compares, as the three date cases show.
    r.dateValues[2] = CalendarDate{2025, 3, 1};
    struct Case {
        const char* name;
        uint16_t status;
        OpportunitySearchCriteria criteria;
        int match;
    };
    auto amounts = [](bool fromGiven, double from, bool toGiven, double to) {
        // 0x3D holds 0x01, 0x04 and 0x08 among its bits, so New, Updated and Won all pass the
        // status test and the amount alone decides.
        OpportunitySearchCriteria c = Criteria(kSearchAmount, 0x3D);
        c.fromAmountGiven = fromGiven;
        c.fromAmount = from;
        c.toAmountGiven = toGiven;
        c.toAmount = to;
        return c;
    };
    auto dates = [](CalendarDate from, CalendarDate to) {
        OpportunitySearchCriteria c = Criteria(kSearchCloseDate);
        c.from = from;
        c.to = to;
        return c;
    };
    // Both ends of a range are included. A blank start counts as 0, while a blank end takes the
    // value of the start: 1000 with a blank end means 1000 to 1000, and 999 with a blank end
    // misses a forecast of 1000.
    const std::vector<Case> cases = {
        {"0x01 finds New", kOpportunityNew, Criteria(kSearchAll, kSearchStatusNew), 1},
        {"0x01 misses Updated", kOpportunityUpdated, Criteria(kSearchAll, kSearchStatusNew), 0},
        {"0x01 misses In Progress", kOpportunityInProgress, Criteria(kSearchAll, kSearchStatusNew), 0},
        {"0x04 misses New", kOpportunityNew, Criteria(kSearchAll, kSearchStatusWorking), 0},
        {"0x08 finds Won", kOpportunityWon, Criteria(kSearchAll, kSearchStatusWon), 1},
        {"no bit finds nothing", kOpportunityNew, Criteria(kSearchAll, 0), 0},
        {"no bit finds nothing", kOpportunityAbandoned, Criteria(kSearchAll, 0), 0},
        {"blank from, 1000: up to it", kOpportunityUpdated, amounts(false, 0, true, 1000), 1},
        {"1000, blank to: exactly it", kOpportunityUpdated, amounts(true, 1000, false, 0), 1},
        {"999, blank to: not 1000", kOpportunityUpdated, amounts(true, 999, false, 0), 0},
        {"both blank: only 0", kOpportunityUpdated, amounts(false, 0, false, 0), 0},
        {"Won: its revenue, not its forecast", kOpportunityWon, amounts(true, 1000, true, 1000), 0},
        {"1 March to 1 March", kOpportunityUpdated, dates({2025, 3, 1}, {2025, 3, 1}), 1},
        {"2 March on", kOpportunityUpdated, dates({2025, 3, 2}, {2025, 3, 9}), 0},
        {"till 28 February", kOpportunityUpdated, dates({2025, 2, 1}, {2025, 2, 28}), 0},
    };
    for (const Case& c : cases) {
        // One record serves all the cases, and only its status changes between them.
        r.Opportunity_Status = c.status;
        EXPECT_EQ(OpportunityMatchesSearch(r, c.criteria), c.match) << c.name;
    }
    // These changes come after the table, whose cases need the forecast of 1000.
    r.Opportunity_Status = kOpportunityWon;
    r.Opportunity_Actual_Revenue = 0;
    r.Opportunity_Forecast = 0;
    EXPECT_EQ(OpportunityMatchesSearch(r, amounts(false, 0, false, 0)), 1) << "both blank find an amount of 0";
    // The forecast of 100 lies outside 1000 to 2000 and the revenue of 1500 inside it, so only a
    // comparison by revenue can match.
    r.Opportunity_Actual_Revenue = 1500;
    r.Opportunity_Forecast = 100;
    EXPECT_EQ(OpportunityMatchesSearch(r, amounts(true, 1000, true, 2000)), 1) << "a Won one by its revenue";
}

TEST_F(SearchScreensTest, AmountAndDateScreensStoreTheirRangeAndRefuseAnInvertedOne)
{
    struct Case {
        const char *from, *to;
        int accepted;
        double low, high;
    };
    // The low and high columns are the amounts stored after OK, with blanks already resolved:
    // "1000" and a blank end give 1000 twice, and two blanks give 0 twice.
    const Case cases[] = {
        {"", "1000", 1, 0, 1000},
        {"1000", "", 1, 1000, 1000},
        {"", "", 1, 0, 0},
        {"2000", "1000", 0, 0, 0},
    };
    for (const Case& c : cases) {
        OpportunitySearchCriteria criteria = Criteria(kSearchAmount);
        // Without this, the message from a refused range would still be found when the next range
        // is checked.
        boxes.clear();
        ScreenDriver driver({[&](HWND s) {
            SetDlgItemText(s, 102, c.from);
            SetDlgItemText(s, 104, c.to);
            ScreenDriver::Click(s, IDOK);
        }});
        EXPECT_EQ(RunAmountRangeSearchScreen(HWND(), &criteria), c.accepted) << c.from << "-" << c.to;
        EXPECT_EQ(BoxShown("must not be greater"), c.accepted == 0) << c.from << "-" << c.to;
        // A refused range has no stored result to compare, so its low and high are not read.
        if (!c.accepted) continue;
        EXPECT_EQ(criteria.fromAmount, c.low);
        EXPECT_EQ(criteria.toAmount, c.high);
        EXPECT_EQ(criteria.statusBits, kSearchStatusWorking) << "the boxes give the bits back";
    }
    OpportunitySearchCriteria dates = Criteria(kSearchCloseDate);
    boxes.clear();
    std::string today;
    char first[64] = {}, second[64] = {};
    // The dates are typed as FormatDate writes them, so the test does not depend on one fixed date
    // layout.
    FormatDate(CalendarDate{2025, 3, 1}, first, 0);
    FormatDate(CalendarDate{2025, 3, 2}, second, 0);
    ScreenDriver driver({[&](HWND s) {
        // The starting text has to be read before the next line overwrites it.
        today = GetDlgItemText(s, 102);
        SetDlgItemText(s, 102, second);
        SetDlgItemText(s, 104, first);
        // A refusal leaves the screen open, so the same step can correct the start and press OK
        // again. The end still holds 1 March, which makes the accepted range a single day.
        ScreenDriver::Click(s, IDOK);
        EXPECT_TRUE(BoxShown("must not be greater"));
        SetDlgItemText(s, 102, first);
        CheckDlgButton(s, 106, 1);  // New too
        ScreenDriver::Click(s, IDOK);
    }});
    EXPECT_EQ(RunDateRangeSearchScreen(HWND(), &dates), 1);
    EXPECT_FALSE(today.empty()) << "the range starts as today";
    EXPECT_EQ(CompareDates(dates.from, CalendarDate{2025, 3, 1}), 0);
    EXPECT_EQ(CompareDates(dates.to, CalendarDate{2025, 3, 1}), 0);
    // The Working box came in checked from the criteria, so checking New adds a bit and does not
    // replace the other.
    EXPECT_EQ(dates.statusBits, kSearchStatusNew | kSearchStatusWorking);
}

TEST_F(SearchScreensTest, LeadersAreTheMembersOrTheUserHimselfOrEveryUserForMaster)
{
    std::string current;
    // The logged-in user is listed first and is also returned as the current choice.
    const std::vector<OpportunityChoice> members = OpportunityChoices(kSearchLeader, &current);
    EXPECT_EQ(Texts(members), (std::vector<std::string>{"ANN", "CAROL", "BOB"})) << "CAROL of two teams once";
    EXPECT_EQ(current, "ANN");
    RemoveTeamMembers();
    // Cleared so that the check below proves the second call fills it in again.
    current.clear();
    EXPECT_EQ(Texts(OpportunityChoices(kSearchLeader, &current)), (std::vector<std::string>{"ANN"}));
    EXPECT_EQ(current, "ANN");
    // The member records are already gone, so BOB and CAROL can only come from the users
    // themselves.
    LogIn("MASTER");
    std::vector<std::string> all = Texts(OpportunityChoices(kSearchLeader, &current));
    // Only presence is checked; the order of the list and further users are left open.
    for (const char* user : {"ANN", "BOB", "CAROL", "MASTER"})
        EXPECT_NE(std::find(all.begin(), all.end(), user), all.end()) << user;
    EXPECT_EQ(current, "MASTER");
    // The leader chosen on the screen is a user id.
    OpportunitySearchCriteria c = Criteria(kSearchLeader);
    ScreenDriver driver({[&](HWND s) {
        EXPECT_EQ(GetWindowText(s), "Search Opportunities by Leader");
        // The row is looked up by its text, because its index in the master's list is not fixed
        // here.
        const auto rows = ComboRows(s, 102);
        const auto bob = std::find(rows.begin(), rows.end(), "BOB");
        ASSERT_NE(bob, rows.end());
        // CB_SETCURSEL sends the dialog no selection notice, so the screen has to read the chosen
        // row later, when OK is pressed.
        SendDlgItemMessage(s, 102, CB_SETCURSEL, static_cast<WPARAM>(bob - rows.begin()));
        ScreenDriver::Click(s, IDOK);
    }});
    EXPECT_EQ(RunChoiceSearchScreen(HWND(), &c), 1);
    EXPECT_EQ(c.text, "BOB");
}

TEST_F(SearchScreensTest, TheReasonGroupOffersTheReasonsOfTheCheckedClosedStatus)
{
    // The first number groups the reasons by closed status and the last one is what the criteria
    // store when the reason is chosen.
    AddOpportunityOption(10, "Best price", 501);
    AddOpportunityOption(11, "Too slow", 502);
    AddOpportunityOption(11, "No budget", 503);
    AddOpportunityOption(12, "Project stopped", 504);
    EXPECT_EQ(Texts(OpportunityChoices(kSearchReason)),
              (std::vector<std::string>{"(choose a strategy)", "Best price", "Too slow", "No budget", "Project stopped"}));
    OpportunitySearchCriteria c = Criteria(kSearchReason);
    ScreenDriver driver({[&](HWND s) {
        // Control numbers are particular to a screen: 106 is the New box on the date screen, but
        // here it goes with the reasons of group 10.
        EXPECT_TRUE(IsDlgButtonChecked(s, 106));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, 104)));
        EXPECT_FALSE(IsDlgButtonChecked(s, 104));
        EXPECT_EQ(ComboRows(s, 102), (std::vector<std::string>{"(choose a strategy)", "Best price"}));
        ScreenDriver::Click(s, 107);  // Lost
        EXPECT_FALSE(IsDlgButtonChecked(s, 106));
        // Three rows are the prompt and the two reasons of group 11.
        EXPECT_EQ(ComboRows(s, 102).size(), 3u);
        ScreenDriver::Click(s, 107);  // cleared again
        // With no closed status checked there are no reasons to offer, so both the chooser and OK
        // are disabled.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, 102)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(s, IDOK)));
        ScreenDriver::Click(s, 107);
        // Row 0 is the prompt and row 1 "Too slow", so row 2 is "No budget", stored as 503.
        SendDlgItemMessage(s, 102, CB_SETCURSEL, 2);
        ScreenDriver::Click(s, IDOK);
    }});
    EXPECT_EQ(RunChoiceSearchScreen(HWND(), &c), 1);
    EXPECT_EQ(c.number, 503);
    // The Working bit the criteria came with is gone; the checked closed status replaces it.
    EXPECT_EQ(c.statusBits, kSearchStatusLost);
}

TEST_F(SearchScreensTest, AnEmptyListOffersNoSearchWithinItAndReplacesInstead)
{
    for (const char* id : {"A-FLEET", "B-OTHER"}) AddOpportunity({id});
    LoadOpportunityList(list, kMaskAll, false);
    // Needed before RunOpportunitySearch, which shows the screens installed here.
    InstallOpportunitySearchScreens();
    EXPECT_TRUE(HasOpportunitySearchScreen(10286)) << "every kind has its screen";
    // Within the list is chosen and remembered.
    {
        ScreenDriver driver({[&](HWND s) {
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(s, 111)));
            SetDlgItemText(s, 102, "A-");
            // CheckDlgButton changes one button and leaves its neighbours alone, so the other two
            // scopes are cleared by hand.
            CheckDlgButton(s, 110, 0);
            CheckDlgButton(s, 112, 0);
            CheckDlgButton(s, 111, 1);
            ScreenDriver::Click(s, IDOK);
        }});
        RunOpportunitySearch(list, 10274);
    }
    EXPECT_EQ(Rows(), (std::vector<std::string>{"A-FLEET"}));
    // The first two start as the opposite of what is expected, so a step that never ran would fail
    // the checks below.
    bool withinOffered = true, replace = false, within = true;
    {
        ScreenDriver driver({[&](HWND s) { within = IsDlgButtonChecked(s, 111); }});
        RunOpportunitySearch(list, 10274);
    }
    EXPECT_TRUE(within) << "the scope is remembered";
    // With no status bit nothing matches, so this run empties the list without showing a screen.
    OpportunitySearchCriteria none = Criteria(kSearchAll, 0);
    RunOpportunitySearchWith(list, none);
    ASSERT_TRUE(Rows().empty());
    {
        ScreenDriver driver({[&](HWND s) {
            // The remembered scope was within the list, but an empty list has nothing to search
            // in, so that choice is disabled and replacing is checked.
            withinOffered = IsWindowEnabled(GetDlgItem(s, 111));
            replace = IsDlgButtonChecked(s, 112);
            ScreenDriver::Click(s, IDOK);
        }});
        RunOpportunitySearch(list, 10401);
    }
    EXPECT_FALSE(withinOffered);
    EXPECT_TRUE(replace);
    // Replacing searches the stored opportunities and not the empty list, so both records come
    // back.
    EXPECT_EQ(Rows().size(), 2u) << "status only: the working ones";
}

}  // namespace
}  // namespace opportunity_test
