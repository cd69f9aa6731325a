// The services other code asks of the opportunities.

#include <string>
#include <vector>

#include "opportunities/records/opportunity_services.h"
#include "opportunities/records/tests/opportunity_fixture.h"

namespace opportunity_test {
namespace {

// Tests two services against stored records: collecting overdue steps and looking up display
// texts. AddStep writes link records that tie a numbered step to an opportunity by its id, and
// CollectOverdueSteps then leaves its findings in a shared item list. That list has to be reset
// before the call, and read before it is freed.
class ServicesTest : public OpportunityTest {
protected:
    void AddStep(const char* id, int32_t step, CalendarDate due, int16_t state)
    {
        auto link = std::make_unique<OpportunityLinkRecord>();
        InitOpportunityLinkRecord(link.get());
        CopyTextField(link->linkedId, 24, id);
        link->long34 = step;
        // Kind 2 marks the link as a step of the opportunity.
        link->linkKind = 2;
        OpportunityLinkFields::SetStatus(link.get(), static_cast<uint16_t>(state));
        link->firstDateValue = CalendarDate{2025, 2, 1};
        link->secondDateValue = due;
        char key[256] = {};
        uint32_t length = kOpportunityLinkRecordSize;
        ASSERT_EQ(InsertRecord(kOpportunityLinkFile, link.get(), &length, key, 1, Main()), 0);
    }
};

TEST_F(ServicesTest, OverdueStepsOfOpenVisibleOpportunitiesWithoutADebugBox)
{
    OpportunityShape marked{"BANG"};
    // An objective beginning with "!!!" must be treated like any other text; the last check of
    // this test makes sure that no message box appears for it.
    marked.objective = "!!! urgent";
    AddOpportunity(marked);
    AddOpportunity({"WON", kOpportunityWon});
    AddOpportunity({"HIDDEN", kOpportunityInProgress, 8, "BOB"});
    // Measured on 10 March, each step but the first breaks one condition, so a wrongly listed row
    // names the condition that failed.
    AddStep("BANG", 1, {2025, 3, 1}, 3338);      // nine days overdue
    AddStep("BANG", 2, {2025, 3, 1}, 3342);      // done
    AddStep("BANG", 3, {2025, 3, 20}, 3338);     // not yet due
    AddStep("BANG", 4, {0, 0, 0}, 3338);         // no due date
    AddStep("WON", 1, {2025, 3, 1}, 3338);       // closed opportunity
    AddStep("HIDDEN", 1, {2025, 3, 1}, 3338);    // not the user's to see
    ResetItemList();
    ASSERT_EQ(CollectOverdueSteps(CalendarDate{2025, 3, 10}), 1);
    std::vector<std::pair<std::string, int>> rows;
    for (ItemNode* node = GetFirstItem(); node; node = node->next) {
        // The node data is cast without a check, so the list must hold nothing but overdue steps.
        const auto* item = static_cast<const OverdueStepItem*>(node->data);
        // The id is copied into a string here because the items are freed before the comparison.
        rows.emplace_back(std::string(item->identification) + "/" + std::to_string(item->step), item->daysOverdue);
    }
    FreeItemList();
    ResetItemList();
    // From 1 March to 10 March is nine days, so the due date itself is not counted.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{{"BANG/1", 9}}));
    // The message after << is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(ServicesTest, DisplayTextsNameTheEntryAndTheTeam)
{
    // ACME is the client's id and "Acme Ltd" its name; the lookup must return the name.
    AddOpportunity({"EAST", kOpportunityInProgress, 7, "ANN", 0, 0, "ACME", "Acme Ltd", "Fleet"});
    AddOpportunity({"SOLO", kOpportunityInProgress, kSingleUserTeam, "ANN"});
    std::string entry, objective, team, factor, standing;
    ASSERT_EQ(GetOpportunityDisplayTexts(&entry, &objective, &team, &factor, &standing, "EAST", 0), 1);
    EXPECT_EQ(entry, "Acme Ltd");
    EXPECT_EQ(objective, "Fleet");
    EXPECT_EQ(team, "East");
    ASSERT_EQ(GetOpportunityDisplayTexts(&entry, &objective, &team, &factor, &standing, "SOLO", 0), 1);
    // The single user team is shown by a fixed text instead of a team's name.
    EXPECT_EQ(team, "(Single user)");
    // An id that is not stored gives 0, so callers can tell it from a found one.
    EXPECT_EQ(GetOpportunityDisplayTexts(&entry, &objective, &team, &factor, &standing, "NONE", 0), 0);
}

}  // namespace
}  // namespace opportunity_test
