// Sales teams and visibility, the list's options, loading, sorting and texts.

#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/tests/busy_test_support.h"
#include "opportunities/records/opportunity_search.h"
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

// The two rows for team 7 under ANN differ only in the user: CAROL is a member and sees the
// opportunity, BOB is neither member nor leader and does not.
TEST_F(OpportunityTest, VisibilityFollowsTeamLeaderAndMembership)
{
    struct Case {
        const char* user;
        uint16_t team;
        const char* leader;
        int visible;
    } cases[] = {
        {"BOB", 0, "ANN", 1},                 // team 0: everybody's
        {"MASTER", 8, "BOB", 1},              // the administrator sees every team
        {"MASTER", kSingleUserTeam, "ANN", 1},
        {"ANN", kSingleUserTeam, "ANN", 1},   // single user: the leader only
        {"BOB", kSingleUserTeam, "ANN", 0},
        {"CAROL", 7, "ANN", 1},               // a member of team 7
        {"CAROL", 8, "BOB", 0},               // but not of team 8
        {"BOB", 7, "ANN", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpportunityVisible(c.user, c.team, c.leader), c.visible) << c.user << " team " << c.team;
}

TEST_F(OpportunityTest, SingleUserTeamNameLeavesTheTeamFileAlone)
{
    // The files are closed first so that the open count starts at 0; it is still 0 after the
    // single-user name, which is built from the leader alone.
    CloseOpportunityWindowFiles();
    ASSERT_EQ(+Main()[kSalesTeamFile].openCount, 0);
    std::string name;
    EXPECT_EQ(GetSalesTeamName(kSingleUserTeam, "BOB", &name), 0);
    EXPECT_EQ(name, "Single User Opportunity for BOB");
    EXPECT_EQ(+Main()[kSalesTeamFile].openCount, 0);
    EXPECT_EQ(GetSalesTeamName(7, "ANN", &name), 0);
    EXPECT_EQ(name, "East");
    // The name still holds "East" from the call before, so the empty text shows that a missing
    // team clears it.
    EXPECT_EQ(GetSalesTeamName(42, "ANN", &name), rm::kStatusKeyNotFound);
    EXPECT_EQ(name, "");
    // Opens again what the test closed, so that it ends with the files as it found them.
    ASSERT_EQ(OpenOpportunityWindowFiles(), 0);
}

TEST_F(OpportunityTest, ListOptionsFollowTheRights)
{
    // Opening alone gives 0x611. The right to delete adds the bits 0x24, making 0x635, and the
    // right to add brings a further 0x42, making 0x677.
    EXPECT_EQ(OpportunityListOptions(kMayOpenOpportunities), 0x611u);
    EXPECT_EQ(OpportunityListOptions(kMayOpenOpportunities | kMayAddOpportunities | kMayDeleteOpportunities), 0x677u);
    EXPECT_EQ(OpportunityListOptions(kMayOpenOpportunities | kMayDeleteOpportunities), 0x635u);
}

class LoadedOpportunities : public OpportunityTest {
protected:
    void SetUp() override
    {
        OpportunityTest::SetUp();
        if (HasFatalFailure()) return;
        // Every status for everybody; each team's and each leader's.
        const char* ids[6] = {"ALL-NEW", "ALL-UPD", "ALL-PROG", "ALL-WON", "ALL-LOST", "ALL-ABAN"};
        // The status is the index into the names, so their order must follow the status numbers 0
        // to 5.
        for (uint16_t status = 0; status < 6; ++status) AddOpportunity({ids[status], status});
        AddOpportunity({"EAST-UPD", kOpportunityUpdated, 7});
        AddOpportunity({"WEST-PROG", kOpportunityInProgress, 8, "BOB"});
        AddOpportunity({"ANN-ONLY", kOpportunityNew, kSingleUserTeam, "ANN"});
        AddOpportunity({"BOB-ONLY", kOpportunityUpdated, kSingleUserTeam, "BOB"});
        // Status 9 lies outside 0 to 5; the row is expected under no filter, not even the one for
        // all.
        AddOpportunity({"BAD-STATUS", 9});
    }
    // Loads without the busy window and sorts the row names, so the tests compare which rows are
    // shown and not their order.
    std::vector<std::string> Loaded(int mask)
    {
        LoadOpportunityList(list, mask, false);
        std::vector<std::string> rows = Rows();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(LoadedOpportunities, FiltersShowWhatTheUserMaySee)
{
    using V = std::vector<std::string>;
    // The working filter takes the new, updated and in-progress rows. WEST-PROG is missing because
    // team 8 is not this user's, and BOB-ONLY because it belongs to its leader.
    EXPECT_EQ(Loaded(kMaskMyWorking), (V{"ALL-NEW", "ALL-PROG", "ALL-UPD", "ANN-ONLY", "EAST-UPD"}));
    EXPECT_EQ(Loaded(kMaskUpdated), (V{"ALL-UPD", "EAST-UPD"}));
    EXPECT_EQ(Loaded(kMaskAll), (V{"ALL-ABAN", "ALL-LOST", "ALL-NEW", "ALL-PROG", "ALL-UPD", "ALL-WON", "ANN-ONLY",
                                   "EAST-UPD"}));
    LogIn("BOB");
    // The same records for another user: BOB gains WEST-PROG and his own row, and loses EAST-UPD
    // and ANN-ONLY.
    EXPECT_EQ(Loaded(kMaskMyWorking), (V{"ALL-NEW", "ALL-PROG", "ALL-UPD", "BOB-ONLY", "WEST-PROG"}));
    EXPECT_EQ(Loaded(kMaskUpdated), (V{"ALL-UPD", "BOB-ONLY"}));
}

// Loading with the busy window shows the sorting kind; its Cancel ends the walk
// with the rows read so far.
TEST_F(LoadedOpportunities, TheBusyLoadAndANewSearchShowTheSortingWindowAndStopOnCancel)
{
    OpportunitySearchCriteria everything;
    everything.scope = kScopeNewList;
    // Both ways of filling the list go through the same checks.
    for (const auto& run : std::vector<std::function<void()>>{
             [this] { LoadOpportunityList(list, kMaskAll, true); },
             [this, everything] { RunOpportunitySearchWith(list, everything); }}) {
        // Set up before the run, since the load does not return until it is over. The condition
        // accepts whatever the window shows, so Cancel is pressed at the first chance.
        BusyCancelPress press([](const std::vector<std::string>&) { return true; });
        run();
        EXPECT_TRUE(press.Pressed());
        EXPECT_EQ(press.Titles(), std::vector<std::string>{"Sorting the list."});
        EXPECT_FALSE(GetBusyWindow());
        // A complete load gives this user 8 rows, so fewer means that Cancel cut it short.
        EXPECT_LT(Rows().size(), 8u);
    }
}

TEST_F(LoadedOpportunities, KeepMarkedLeavesOnlyTheMarkedRows)
{
    LoadOpportunityList(list, kMaskAll, false);
    SelectRow("ALL-WON", true);
    SelectRow("EAST-UPD", true);
    KeepMarkedOpportunities(list);
    std::vector<std::string> rows = Rows();
    // Sorted because only the set of remaining rows matters here.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"ALL-WON", "EAST-UPD"}));
}

TEST_F(OpportunityTest, NewRowShowsNoCloseDate)
{
    OpportunityRecord record{};
    // Entry 2 of the dates is the one column 5 shows. It is filled in from the start, so the blank
    // cell comes from the new status and not from a missing date.
    record.dateValues[2] = CalendarDate{2025, 4, 1};
    record.Opportunity_Status = kOpportunityNew;
    OpportunityListItem* row = MakeOpportunityListItemFrom(record, 1);
    EXPECT_EQ(OpportunityCellText(*row, 5), "");
    row->status = kOpportunityInProgress;
    EXPECT_NE(OpportunityCellText(*row, 5), "");
    // A year of 0 counts as no date, whatever the status.
    row->dates[2].year = 0;
    EXPECT_EQ(OpportunityCellText(*row, 5), "");
    // This row never joined the item list, so the test frees it itself.
    FreeMemory(row);
}

TEST_F(OpportunityTest, RatingSortPutsUnratedFirstThenProbabilityDown)
{
    // The first two rows are rated and differ in probability; the next two are unrated, one for
    // its new status and one for having no strategy. The twins differ only in name and position.
    struct RowShape {
        const char* name;
        uint16_t status;
        int32_t strategy;
        uint16_t probability;
        uint32_t position;
    } shapes[] = {
        {"rated-40", kOpportunityInProgress, 3, 40, 1},
        {"rated-90", kOpportunityInProgress, 3, 90, 2},
        {"new-with-strategy", kOpportunityNew, 3, 99, 3},
        {"no-strategy", kOpportunityInProgress, 0, 99, 4},
        {"twin-low", kOpportunityWon, 3, 10, 5},
        {"twin-high", kOpportunityWon, 3, 10, 6},
    };
    ResetItemList();
    // The comparison reads the sort column from shared state, so it is set before the sort.
    SetItemSortColumn(3);
    for (const RowShape& shape : shapes) {
        OpportunityRecord record{};
        record.Opportunity_Status = shape.status;
        record.long98 = shape.strategy;
        record.Opportunity_Probability_Of_Close = shape.probability;
        CopyTextField(record.Opportunity_Objective, 254, shape.name);
        // The rows pass to the item list here and are released by FreeItemList at the end.
        ASSERT_TRUE(AppendOpportunityItem(MakeOpportunityListItemFrom(record, shape.position)));
    }
    // The unrated rows come first, then 90, 40 and the twins at 10, position 6 before 5. The new
    // row stands before the one without strategy although its position is lower, so those two do
    // not count as equal.
    SortItemList(&CompareOpportunityItems);
    std::vector<std::string> order;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) order.push_back(OpportunityRow(node)->objective);
    // Equal rows (the twins differ in nothing the columns show) go by record
    // position, the higher first.
    EXPECT_EQ(order, (std::vector<std::string>{"new-with-strategy", "no-strategy", "rated-90", "rated-40",
                                               "twin-high", "twin-low"}));
    // The item list is shared state, so it is emptied and reset for whatever runs next.
    FreeItemList();
    ResetItemList();
}

TEST_F(OpportunityTest, LoadingDotsRunOnAcrossLoadsAndWrapAfterTwelve)
{
    // The temporary string lives until the end of the whole statement, so its pointer stays valid
    // during the call.
    for (int i = 0; i < 100; ++i) AddOpportunity({("OPP-" + std::to_string(i)).c_str()});
    // One load of 100 records shows the dots four times: 1, 2, 3 and 4.
    LoadOpportunityList(list, kMaskAll, false);
    // The count carries on from the load's 4, so this call shows 5 dots. Seven more bring it to
    // 12, and the one after starts again at 1.
    EXPECT_EQ(NextLoadingDotsText(true), "Loading.....");
    for (int i = 0; i < 7; ++i) NextLoadingDotsText(true);
    EXPECT_EQ(NextLoadingDotsText(true), "Loading.");
}

TEST_F(OpportunityTest, TeamChooserAnswersTeamAndLeader)
{
    // Each row gives the button to press and the expected answer. A team without a leader answers
    // leader 0, and Cancel sets both numbers to 0 instead of leaving what the caller passed.
    struct Case {
        const char* name;
        bool offerSingle;
        int32_t startTeam;
        std::function<void(HWND)> step;
        int result;
        int32_t team, leader;
    } cases[] = {
        {"single-user row", true, 0, [](HWND s) { ScreenDriver::Click(s, IDOK); }, 1, 65535, 0},
        {"team with leader", false, 7, [](HWND s) { ScreenDriver::Click(s, IDOK); }, 1, 7, 1},
        {"team without leader", false, 8, [](HWND s) { ScreenDriver::Click(s, IDOK); }, 1, 8, 0},
        {"cancel", false, 7, [](HWND s) { ScreenDriver::Click(s, IDCANCEL); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // 99 is no expected leader, so it shows that every way out of the screen, Cancel included,
        // writes one.
        int32_t team = c.startTeam, leader = 99;
        std::string members;
        // The driver must exist before the chooser opens, because its step runs while the chooser
        // is waiting. It reads the first member before the click, which closes the screen.
        ScreenDriver driver({[&](HWND screen) {
            HWND memberList = GetDlgItem(screen, kTeamMemberList);
            if (SendMessage(memberList, LB_GETCOUNT, 0, 0) > 0) {
                char text[128] = {};
                SendMessage(memberList, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
                members = text;
            }
            c.step(screen);
        }});
        // Only zero or not zero is compared, since the chooser's exact result does not matter
        // here.
        EXPECT_EQ(ChooseSalesTeam(HWND(), &team, &leader, c.offerSingle) != 0, c.result != 0) << c.name;
        EXPECT_EQ(team, c.team) << c.name;
        EXPECT_EQ(leader, c.leader) << c.name;
        if (std::string(c.name) == "single-user row") EXPECT_EQ(members, "ANN");
        if (std::string(c.name) == "team with leader") EXPECT_EQ(members, "ANN (leader)");
    }
}

}  // namespace
}  // namespace opportunity_test
