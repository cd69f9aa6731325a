// The searches: which opportunities match, and the scopes of a run.

#include <string>
#include <vector>

#include "opportunities/records/opportunity_search.h"
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

// Checks the matching rule on a record in memory, then runs searches over a loaded list to see how
// the scope changes the rows. The first test calls OpportunityMatchesSearch directly, changing one
// criterion or field at a time. The second stores opportunities, loads and marks them, and passes
// criteria straight to RunOpportunitySearchWith, so no screen is involved. Its two runs build on
// each other: the second adds to what the first left.
TEST_F(OpportunityTest, MatchingFollowsStatusBitsVisibilityAndKind)
{
    OpportunityRecord r{};
    r.Opportunity_Status = kOpportunityUpdated;
    CopyTextField(r.Opportunity_Objective, 254, "Fleet renewal");
    CopyTextField(r.Client_Identification, 24, "ACME");
    CopyTextField(r.Opportunity_Leader, kOwnerFieldSize, "BOB");
    // The forecast of 800 is what the amount cases compare, since the status is not Won.
    r.Opportunity_Forecast = 800;
    struct Case {
        const char* name;
        OpportunitySearchCriteria criteria;
        int match;
    };
    // The default bits accept an Updated record, so a case that keeps them is decided by its kind
    // alone.
    auto make = [](int kind, int bits = kSearchStatusWorking) {
        OpportunitySearchCriteria c;
        c.kind = kind;
        c.statusBits = bits;
        return c;
    };
    std::vector<Case> cases;
    cases.push_back({"0x04 finds Updated", make(kSearchAll), 1});
    cases.push_back({"0x01 misses Updated", make(kSearchAll, kSearchStatusNew), 0});
    auto objective = make(kSearchObjective);
    objective.text = "fleet";
    cases.push_back({"objective begins, any case", objective, 1});
    auto entry = make(kSearchEntryName);
    entry.text = "Acme";
    cases.push_back({"entry name begins", entry, 1});
    auto leader = make(kSearchLeader);
    leader.text = "BOB";
    cases.push_back({"leader equal", leader, 1});
    // The range becomes 0 to 1000, which holds 800. With only the start given below, it becomes
    // 1000 to 1000, which does not.
    auto upTo = make(kSearchAmount);
    upTo.toAmountGiven = true;
    upTo.toAmount = 1000;
    cases.push_back({"blank from, to 1000: up to it", upTo, 1});
    auto exactly = make(kSearchAmount);
    exactly.fromAmountGiven = true;
    exactly.fromAmount = 1000;
    cases.push_back({"from 1000, blank to: exactly it", exactly, 0});
    // Two blanks mean 0 to 0, so a forecast of 800 is not found.
    cases.push_back({"both blank: nothing", make(kSearchAmount), 0});
    auto unknown = make(99);
    cases.push_back({"any other kind: nothing", unknown, 0});
    for (const Case& c : cases) EXPECT_EQ(OpportunityMatchesSearch(r, c.criteria), c.match) << c.name;
    r.Opportunity_Status = kOpportunityInProgress;
    EXPECT_EQ(OpportunityMatchesSearch(r, make(kSearchAll)), 1) << "0x04 finds In Progress too";
    // The status still matches, so the 0 comes from visibility alone. This stays last because it
    // would hide the record from the checks above.
    r.Opportunity_Team_Identification = 8;  // ANN is not in team 8
    EXPECT_EQ(OpportunityMatchesSearch(r, make(kSearchAll)), 0);
}

TEST_F(OpportunityTest, WithinTheListKeepsAtMostTheMarkedRows)
{
    for (const char* id : {"A-FLEET", "B-FLEET", "C-FLEET", "D-OTHER"}) AddOpportunity({id});
    LoadOpportunityList(list, kMaskAll, false);
    SelectRow("A-FLEET", true);
    SelectRow("D-OTHER", true);
    OpportunitySearchCriteria within;
    within.kind = kSearchAll;
    // All four records match this kind, so the two rows that go are dropped only because they are
    // not marked.
    within.scope = kScopeWithinList;
    RunOpportunitySearchWith(list, within);
    std::vector<std::string> rows = Rows();
    // Sorted because the order of rows after a search is not what is being checked.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"A-FLEET", "D-OTHER"}));
    // Adding to the list takes only what is not listed yet.
    OpportunitySearchCriteria add;
    add.kind = kSearchObjective;
    // C-FLEET left the list in the first run, so finding it shows that adding searches the stored
    // opportunities and not the rows on display. The kind compares objectives, so the stored
    // objective begins with the id.
    add.text = "C-";
    add.scope = kScopeAddToList;
    RunOpportunitySearchWith(list, add);
    rows = Rows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"A-FLEET", "C-FLEET", "D-OTHER"}));
}

}  // namespace
}  // namespace opportunity_test
